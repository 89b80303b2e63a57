#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The settings file's keys one by one, for the command line: each key by its path below
// "configuration" (for example "hv/medical/path"), its value as the program takes it, and a
// change of one key that keeps every other key of the file.

struct TSettingsEntry {
  QString Key;    // "internet/server"
  QString Value;  // as in effect: the stored text, else the default a missing key reads as
  bool Stored = false;
  bool Secret = false;  // a password: never shown, never taken as an argument
};

// Every key of the settings file in the file's order; the password plain. Raises when the
// file cannot be read. A missing file is created with defaults first.
QList<TSettingsEntry> ReadSettingsEntries(const QString& fileName);

// The keys that SetSettingsValue accepts.
QStringList SettingsKeyNames();
// True for a key (with or without "configuration/") that holds a password.
bool IsSecretSettingsKey(const QString& key);

// Writes one key (with or without the leading "configuration/") in its place in the file, with
// every other key (known to this version or not) unchanged, saved over the file as the settings dialog saves it:
// owner-only, replaced in one step. The password is stored scrambled, the server address with a trailing
// "/", Booleans as TRUE or FALSE, the dialect as a whole number, the proxy as a usable proxy
// address without a password (or "none", or empty for the environment's), the trusted keys as
// minisign public keys separated by one blank. Returns the key's full path.
// Raises for an unknown key, a value of the wrong kind, or a file that cannot be written.
QString SetSettingsValue(const QString& fileName, const QString& key, const QString& value);
