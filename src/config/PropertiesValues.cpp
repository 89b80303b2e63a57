/*
 * Reads and writes the Updater's settings file on behalf of the settings dialog and the command
 * line's config verb, turning the file's split keys into the dialog's joined values and back.
 * ReadPropertiesValues creates the folder and a default file when needed, then reads each key
 * separately and records any failure in Unreadable. SavePropertiesValues checks the passwords and
 * proxy before touching the file, then rewrites only the dialog's keys in place, with BeginRewrite
 * and EndWrite always paired. The remaining functions build the info line and the database folder,
 * and run a connection test from the same values.
 */
#include "config/PropertiesValues.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/THVSetupIni.h"
#include "config/UpdaterSettings.h"
#include "database/TestConnection.h"
#include "libs/AESCryptographic.h"
#include "libs/ProxyChoice.h"
#include "libs/TXMLConfig.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QFileInfo>

namespace {

// The database folder of a stored path, or of the path text, with its separator.
QString WithSeparator(const QString& path) {
  return AppendCharIfMissing(path, path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/'));
}

}  // namespace

QString PropertiesFileName() { return GetUpdaterDataFolder() + Msg::SettingsFileName; }

TPropertiesValues ReadPropertiesValues(const QString& fileName) {
  // These four fallbacks survive only when the file fails to load, because the early return below
  // skips the reads that would otherwise replace them.
  TPropertiesValues v;
  v.URL = QString::fromLatin1(Msg::DefaultUpdateServer);
  v.DBPath = QString::fromLatin1(Msg::PropertiesDefaultDBPath);
  v.User = QString::fromLatin1(Msg::DefaultDatabaseUser);
  v.Password = DefaultDatabasePassword();  // the same text a new file holds

  const QString folder = QFileInfo(fileName).absolutePath();
  // The folder is created before the file is opened, so that CreateDefaultSettings can write the
  // new file into it.
  if (!QFileInfo(folder).isDir()) ForceDirectoryPath(folder);
  TXMLConfig srvConfig(fileName);
  try {
    if (!QFileInfo::exists(fileName)) CreateDefaultSettings(srvConfig);
  } catch (const std::exception&) {
    // The dialog opens all the same, with its fallback texts.
  }

  using namespace SettingsKeys;
  // This value is kept only when Load raises; on a successful load the firebird key's text
  // replaces it below.
  v.FBPath = AppendCharIfMissing(GetFirebirdFolder(), QLatin1Char(PathDelim));
  try {
    srvConfig.Load(false);
  } catch (const std::exception& e) {
    v.Unreadable << ExceptionMessage(e);
    return v;
  }
  // Each key on its own: one value that does not convert leaves the others as they are, and
  // the dialog says which one it shows a fallback for.
  auto unreadable = [&](const char* section, const char* key, const QString& shown) {
    // Strips the "configuration/" root from the section, so a section written as
    // configuration/internet with the key server gives "internet/server" in the message.
    const QString path = QString::fromLatin1(section).mid(int(qstrlen("configuration/"))) + QLatin1Char('/') + key;
    v.Unreadable << Format(
        Msg::PropertiesUnreadableFmt,
        {path, srvConfig.ReadValue(QString::fromLatin1(section), QString::fromLatin1(key)).toString(), shown});
  };
  // Fallback defaults to false; verifybackup passes true so that it matches the default a new file
  // is given.
  auto readBool = [&](const char* section, const char* key, bool& target, bool fallback = false) {
    try {
      target = srvConfig.ReadBool(section, key, fallback);
    } catch (const std::exception&) {
      target = fallback;
      unreadable(section, key, TXMLConfig::BoolText(fallback));
    }
  };
  v.URL = srvConfig.ReadString(Internet, "server", QString::fromLatin1(Msg::DefaultUpdateServer));
  v.DownloadPath = srvConfig.ReadString(Internet, "download", QString::fromLatin1(Msg::DefaultDownloadName));
  v.Proxy = srvConfig.ReadString(Internet, "proxy", QString());
  // The same call that scrambles on save turns the stored text back into plain text here.
  v.ProxyPassword = ScramblePasswordText(srvConfig.ReadString(Internet, "proxypassword", QString()));
  v.FBPath = srvConfig.ReadString(Firebird, "firebird", QString());
  readBool(Firebird, "usegbak", v.UseGbak);
  readBool(Other, "checkemptyfiles", v.CheckEmpty);
  readBool(Other, "verifybackup", v.VerifyBackup, true);
  readBool(Other, "rehearse", v.Rehearse);
  v.HVDBFolder = srvConfig.ReadString(HV, "commonfolder", QString());
  const QString path = WithSeparator(srvConfig.ReadString(Medical, "path", QString()));
  v.DBPath = Format("%s:%s", {srvConfig.ReadString(Medical, "server", QString()), path});
  v.DatabaseName = srvConfig.ReadString(Medical, "database", QString());
  v.LibraryName = srvConfig.ReadString(Medical, "library", QString());
  try {
    // Dialect is the only integer key; if it does not convert, it shows 0 and adds a line to
    // Unreadable rather than stopping the read.
    v.Dialect = srvConfig.ReadInteger(Medical, "dialect", 0);
  } catch (const std::exception&) {
    v.Dialect = 0;
    unreadable(Medical, "dialect", QStringLiteral("0"));
  }
  v.Charset = srvConfig.ReadString(Medical, "charset", QString());
  v.User = srvConfig.ReadString(Medical, "user", QString());
  v.Password = ScramblePasswordText(srvConfig.ReadString(Medical, "password", QString()));
  return v;
}

void SavePropertiesValues(const QString& fileName, const TPropertiesValues& v) {
  // Both passwords are checked, and the proxy parsed, before the file is opened, so a refused
  // value leaves the file untouched.
  bool fits = true;
  const QString scrambled = ScramblePasswordText(v.Password, &fits);
  if (!fits) throw Exception(QString::fromUtf8(Msg::PasswordNotWindows1252));
  const QString proxy = ProxyAddressWithoutPassword(v.Proxy.trimmed());
  const QString typed = ProxyAddressPassword(v.Proxy.trimmed());  // typed into the address
  // A password typed inside the proxy address takes precedence over the separate field, and the
  // address is stored without it.
  const QString proxyPassword = typed.isEmpty() ? v.ProxyPassword : typed;
  // Empty (use the environment) and "none" are not proxy addresses, so they skip parsing.
  if (!proxy.isEmpty() && proxy.compare(QLatin1String(kProxyNone), Qt::CaseInsensitive) != 0)
    ParseProxyAddress(proxy);  // raises: the dialog stays open
  const QString proxyScrambled = ScramblePasswordText(proxyPassword, &fits);
  if (!fits) throw Exception(QString::fromUtf8(Msg::PasswordNotWindows1252));

  const qsizetype colon = v.DBPath.indexOf(QLatin1Char(':'));
  const QString server = colon < 0 ? QString() : v.DBPath.left(colon);
  const QString path = colon < 0 ? v.DBPath : v.DBPath.mid(colon + 1);

  using namespace SettingsKeys;
  ForceDirectoryPath(QFileInfo(fileName).absolutePath());
  TXMLConfig srvConfig(fileName);
  try {
    if (QFileInfo::exists(fileName)) srvConfig.Load(false);
  } catch (const std::exception&) {
    // A file that does not parse is replaced by the dialog's keys alone, as it always was.
  }
  srvConfig.SetOwnerOnly(true);  // the file holds the database password
  // The dialog's keys replace their values where they stand; every key the dialog does not
  // show stays as the file has it (a later program version's keys, the skip switch).
  srvConfig.BeginRewrite();
  bool saved = false;
  try {
    srvConfig.ReplaceString(Internet, "server", AppendCharIfMissing(v.URL, QLatin1Char('/')));
    srvConfig.ReplaceString(Internet, "download", v.DownloadPath);
    srvConfig.ReplaceString(Firebird, "firebird", v.FBPath);
    srvConfig.ReplaceString(Firebird, "usegbak", TXMLConfig::BoolText(v.UseGbak));
    srvConfig.ReplaceString(HV, "commonfolder", v.HVDBFolder);
    srvConfig.ReplaceString(Medical, "server", server);
    srvConfig.ReplaceString(Medical, "path", path);
    srvConfig.ReplaceString(Medical, "database", v.DatabaseName);
    srvConfig.ReplaceString(Medical, "user", v.User);
    srvConfig.ReplaceString(Medical, "password", scrambled);
    srvConfig.ReplaceString(Medical, "charset", v.Charset);
    srvConfig.ReplaceString(Medical, "dialect", QString::number(v.Dialect));
    srvConfig.ReplaceString(Medical, "library", v.LibraryName);
    srvConfig.ReplaceString(Other, "checkemptyfiles", TXMLConfig::BoolText(v.CheckEmpty));
    srvConfig.ReplaceString(Other, "verifybackup", TXMLConfig::BoolText(v.VerifyBackup));
    srvConfig.ReplaceString(Other, "rehearse", TXMLConfig::BoolText(v.Rehearse));
    // Without a proxy the file is as files without one always were.
    if (proxy.isEmpty())
      srvConfig.RemoveKey(Internet, "proxy");
    else
      srvConfig.ReplaceString(Internet, "proxy", proxy);
    if (proxyPassword.isEmpty())
      srvConfig.RemoveKey(Internet, "proxypassword");
    else
      srvConfig.ReplaceString(Internet, "proxypassword", proxyScrambled);
    // Save reports failure as false instead of raising; the error for that case is thrown only
    // after EndWrite.
    saved = srvConfig.Save(false);
  } catch (...) {
    srvConfig.EndWrite();
    throw;
  }
  srvConfig.EndWrite();
  if (!saved) throw Exception(Format(Msg::CannotSaveChangesFmt, {fileName}));
}

QString PropertiesInfoText(const TPropertiesValues& v) {
  return Format(Msg::PropertiesInfoFmt, {v.DatabaseName, v.Dialect, v.Charset, v.LibraryName});
}

QString PropertiesDatabaseFolder(const TPropertiesValues& v) { return WithSeparator(v.DBPath); }

bool CanTestConnection(const TPropertiesValues& v) {
  // The values are trimmed first, so a value of only spaces counts as blank and disables the test.
  for (const QString* text : {&v.LibraryName, &v.DatabaseName, &v.User, &v.Password, &v.DBPath})
    if (text->trimmed().isEmpty()) return false;
  return true;
}

QString TestPropertiesConnection(const TPropertiesValues& v) {
  const QString database = PropertiesDatabaseFolder(v) + v.DatabaseName;
  TestDatabaseConnection(v.User, v.Password, database, v.LibraryName, QString());
  return Format(Msg::SuccessfullyConnectedFmt, {database});
}

bool ImportLegacyIni(const QString& iniFile, TPropertiesValues& v) {
  // The INI is read whole when it is constructed, with the product's defaults, so its reader can
  // raise before Exists is checked.
  const THVSetupIni ini(iniFile, true);
  if (!ini.Exists()) return false;
  v.HVDBFolder = ini.GetCommonFolder();
  // False leaves out the database file name; DatabaseName and every other value stay as they were.
  v.DBPath = ini.GetMedicalConnectionText(false);
  return true;
}
