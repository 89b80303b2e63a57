/*
 * Drives the command line's view of the settings file from one table of known keys, each with a
 * section, a name, a kind and the text a missing key reads as. A key is named by its section path
 * below "configuration/" plus its name, and FindKey accepts that name with or without the root.
 * ReadSettingsEntries loads the file, or creates it first, and reports every table key in table
 * order with its stored text or its default. SetSettingsValue converts and checks the value by its
 * kind through StoredText before the file is opened, then rewrites that one key in place.
 */
#include "config/SettingsEntries.h"

#include "Messages.h"
#include "config/UpdaterSettings.h"
#include "libs/AESCryptographic.h"
#include "libs/ProxyChoice.h"
#include "libs/TXMLConfig.h"
#include "libs/TrustedKeys.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TIniFile.h"

#include <QFileInfo>

namespace {

// The kind decides how StoredText converts a value and whether an entry is treated as secret.
enum class TKind { Text, Boolean, Integer, Password, URL, Proxy, PublicKeys };

struct TKey {
  const char* Section;
  const char* Name;
  TKind Kind;
  const char* Default;  // what a missing key reads as
};

// In the order in which a new settings file holds them.
constexpr TKey kKeys[] = {
    {SettingsKeys::Internet, "server", TKind::URL, ""},
    {SettingsKeys::Internet, "download", TKind::Text, ""},
    {SettingsKeys::Firebird, "firebird", TKind::Text, ""},
    {SettingsKeys::Firebird, "usegbak", TKind::Boolean, "FALSE"},
    {SettingsKeys::Other, "skipnonexistingscriptcommands", TKind::Boolean, "TRUE"},
    {SettingsKeys::Other, "checkemptyfiles", TKind::Boolean, "FALSE"},
    {SettingsKeys::Other, "verifybackup", TKind::Boolean, "TRUE"},
    {SettingsKeys::Other, "rehearse", TKind::Boolean, "FALSE"},
    {SettingsKeys::HV, "commonfolder", TKind::Text, ""},
    {SettingsKeys::Medical, "server", TKind::Text, ""},
    {SettingsKeys::Medical, "path", TKind::Text, ""},
    {SettingsKeys::Medical, "database", TKind::Text, ""},
    {SettingsKeys::Medical, "user", TKind::Text, ""},
    {SettingsKeys::Medical, "password", TKind::Password, ""},
    {SettingsKeys::Medical, "charset", TKind::Text, "NONE"},
    {SettingsKeys::Medical, "dialect", TKind::Integer, "1"},
    {SettingsKeys::Medical, "library", TKind::Text, "gds32.dll"},
    {SettingsKeys::Internet, "proxy", TKind::Proxy, ""},
    {SettingsKeys::Internet, "proxypassword", TKind::Password, ""},
    {SettingsKeys::Internet, "publickeys", TKind::PublicKeys, ""},
};

const QString kRoot = QStringLiteral("configuration/");

// Removes kRoot.size() characters without checking, so every section is expected to begin with
// "configuration/"; for example "configuration/internet" + "/server" gives "internet/server".
QString KeyName(const TKey& key) {
  return (QString::fromLatin1(key.Section) + QLatin1Char('/') + key.Name).mid(kRoot.size());
}

// A linear, case-sensitive search of the table; a name not in the table returns nullptr.
const TKey* FindKey(const QString& name) {
  const QString bare = name.startsWith(kRoot) ? name.mid(kRoot.size()) : name;
  for (const TKey& key : kKeys)
    if (KeyName(key) == bare) return &key;
  return nullptr;
}

// A missing file is created with its folder and defaults, and is then loaded like any other file,
// so a load error still raises.
void LoadOrCreate(TXMLConfig& config) {
  if (!QFileInfo::exists(config.FileName())) {
    ForceDirectoryPath(QFileInfo(config.FileName()).absolutePath());
    CreateDefaultSettings(config);
  }
  config.Load(false);
}

// The text a value is stored as; raises when it is not of the key's kind.
QString StoredText(const TKey& key, const QString& value) {
  const QString full = QString::fromLatin1(key.Section) + QLatin1Char('/') + key.Name;
  switch (key.Kind) {
    case TKind::URL: return AppendCharIfMissing(value, QLatin1Char('/'));
    case TKind::Password: {
      bool fits = true;
      const QString scrambled = ScramblePasswordText(value, &fits);
      if (!fits) throw Exception(QString::fromUtf8(Msg::PasswordNotWindows1252));
      return scrambled;
    }
    case TKind::Boolean: {
      // "true" and "false" are accepted in any case, and whole numbers map to nonzero → TRUE and 0
      // → FALSE (for example "2" → TRUE); any other text, such as "yes", raises.
      if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return TXMLConfig::BoolText(true);
      if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return TXMLConfig::BoolText(false);
      int number = 0;
      if (TryParseInteger(value, number)) return TXMLConfig::BoolText(number != 0);
      throw Exception(Format(Msg::CliConfigNotBooleanFmt, {value, full}));
    }
    case TKind::Integer: {
      int number = 0;
      if (!TryParseInteger(value, number)) throw Exception(Format(Msg::CliConfigNotIntegerFmt, {value, full}));
      // The number is written out again, so for example "01" is stored as "1".
      return QString::number(number);
    }
    case TKind::Proxy: {
      const QString address = value.trimmed();
      // The trimmed text is returned, so "  NONE " is stored as "NONE" and all-blank text as
      // empty.
      if (address.isEmpty() || address.compare(QLatin1String(kProxyNone), Qt::CaseInsensitive) == 0) return address;
      // Unlike the settings dialog, which moves a password typed in the address into
      // proxypassword, the command line refuses it.
      if (!ProxyAddressPassword(address).isEmpty())
        throw Exception(QString::fromUtf8(Msg::CliConfigProxyPasswordInAddress));
      ParseProxyAddress(address);  // raises for what no request could use
      return address;
    }
    // The keys are parsed and then written back out, so the stored text is the form
    // TrustedKeysText produces.
    case TKind::PublicKeys: return TrustedKeysText(ParseTrustedKeys(value));  // raises for a bad key
    case TKind::Text: break;
  }
  return value;
}

}  // namespace

QStringList SettingsKeyNames() {
  QStringList names;
  for (const TKey& key : kKeys) names << KeyName(key);
  return names;
}

bool IsSecretSettingsKey(const QString& name) {
  const TKey* key = FindKey(name);
  return key && key->Kind == TKind::Password;
}

QList<TSettingsEntry> ReadSettingsEntries(const QString& fileName) {
  TXMLConfig config(fileName);
  LoadOrCreate(config);
  QList<TSettingsEntry> entries;
  for (const TKey& key : kKeys) {
    const QVariant stored = config.ReadValue(QString::fromLatin1(key.Section), QString::fromLatin1(key.Name));
    // A null stored value means the key is missing, so Stored is false and Value keeps the table
    // default.
    TSettingsEntry entry{KeyName(key), QString::fromLatin1(key.Default), !stored.isNull()};
    if (entry.Stored) entry.Value = stored.toString();
    entry.Secret = key.Kind == TKind::Password;
    if (entry.Secret) entry.Value = ScramblePasswordText(entry.Value);
    entries << entry;
  }
  return entries;
}

QString SetSettingsValue(const QString& fileName, const QString& keyName, const QString& value) {
  const TKey* target = FindKey(keyName);
  if (!target)
    throw Exception(Format(Msg::CliConfigUnknownKeyFmt, {keyName, SettingsKeyNames().join(QStringLiteral(", "))}));
  // The value is converted and checked before the file is loaded, so an unknown key or a bad value
  // never rewrites it.
  const QString text = StoredText(*target, value);

  TXMLConfig config(fileName);
  LoadOrCreate(config);
  config.SetOwnerOnly(true);  // the file holds the database password
  // Every other key stays as the file has it, in its place, also one this version does not know.
  config.BeginRewrite();
  bool saved = false;
  try {
    config.ReplaceString(QString::fromLatin1(target->Section), QString::fromLatin1(target->Name), text);
    saved = config.Save(false);
  } catch (...) {
    config.EndWrite();
    throw;
  }
  config.EndWrite();
  if (!saved) throw Exception(Format(Msg::CannotSaveChangesFmt, {fileName}));
  // Returns the full path including "configuration/", even when the caller left the root off.
  return QString::fromLatin1(target->Section) + QLatin1Char('/') + target->Name;
}
