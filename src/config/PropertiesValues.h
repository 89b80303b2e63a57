#pragma once
#include <QString>
#include <QStringList>

// What the settings dialog edits, as the dialog shows it: the settings file's keys with the
// database server and folder joined into one path text, the password plain. The window's
// form and the command line's config verb read and write the file through these functions,
// so both keep the same keys, order and rules.
struct TPropertiesValues {
  QString URL;
  QString DownloadPath;
  QString Proxy;          // the proxy to the update server: an address, "none", or "" (environment)
  QString ProxyPassword;  // plain
  QString FBPath;
  bool UseGbak = false;
  bool CheckEmpty = false;
  bool VerifyBackup = true;  // the backup before an update is test-restored and compared
  bool Rehearse = false;     // an update is rehearsed on a copy of the database first
  QString HVDBFolder;
  QString DBPath;  // server, a colon, the database folder with its separator
  QString User;
  QString Password;  // plain
  // Edited only by the advanced dialog.
  QString DatabaseName;
  int Dialect = 0;
  QString Charset;
  QString LibraryName;
  // Read only: what could not be read ("key: ... shown instead"), each line for the dialog.
  QStringList Unreadable;
};

// The settings file the dialog edits: the Updater's data folder + "WebUpdate.conf".
QString PropertiesFileName();

// The values of the settings file FileName, creating the data folder and a default file when
// they are missing. A value not read keeps its fallback: a missing file or key silently, a
// file that does not load or a value that does not convert with a line in Unreadable.
TPropertiesValues ReadPropertiesValues(const QString& fileName);

// Writes the dialog's keys into the file FileName, each where the file has it (new ones at the
// end of their section), keeping every other key of the file as it stands; the file is
// replaced in one step and owner-only. Raises "Can not save changes..." when the file
// cannot be written (the old file stays as it was), and refuses a password that the file's
// code page cannot hold and a proxy address no request could use. A password written in the
// proxy address is stored as the proxy's password, the address without it.
void SavePropertiesValues(const QString& fileName, const TPropertiesValues& values);

// The grey info line: database name, dialect, character set and client library.
QString PropertiesInfoText(const TPropertiesValues& values);

// The database path with its separator: "\" when it holds one, otherwise "/".
QString PropertiesDatabaseFolder(const TPropertiesValues& values);
// True when the connection test has everything it needs (none of the five values blank).
bool CanTestConnection(const TPropertiesValues& values);
// Attaches to the database the values name and detaches again; the success text, or the
// connection error raised (TTestConnectionException with the client library's message).
QString TestPropertiesConnection(const TPropertiesValues& values);

// Takes the common folder and the medical database's connection text (without the file name)
// from the product's legacy setup INI IniFile. False, with Values unchanged, when the file
// does not exist; the INI reader's errors are raised.
bool ImportLegacyIni(const QString& iniFile, TPropertiesValues& values);
