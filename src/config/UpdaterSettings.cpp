/*
 * Builds the Updater's default settings file from the legacy setup INI, and supplies small helpers
 * that derive the server URLs, the updates folder and temporary file names. CreateDefaultSettings
 * finds the INI through the recorded install location and writes every default key between
 * BeginWrite and EndWrite, which are paired even when a write raises. The URL helpers normalise
 * slashes, so callers may pass the server and download texts with or without trailing "/".
 */
#include "config/UpdaterSettings.h"

#include "Messages.h"
#include "config/InstallLocation.h"
#include "config/THVSetupIni.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "libs/Utilities.h"
#include "platform/ShellFolders.h"
#include "platform/TempNames.h"

#include <QFile>

namespace {
const char* const TempFilePrefix = "$hv";
}  // namespace

QString DefaultDatabasePassword() { return QStringLiteral("quillbar"); }

void CreateDefaultSettings(TXMLConfig& config) {
  const QString location = ReadInstallLocation();
  // A recorded folder without its trailing separator still names the file inside it.
  const QString iniName = location.isEmpty()
                              ? QString::fromLatin1(Msg::LegacyIniFileName)
                              : AppendCharIfMissing(location, QLatin1Char(PathDelim)) + Msg::LegacyIniFileName;
  // The INI is read with defaults, so a missing file or key still provides the common folder,
  // connection, charset, dialect and library.
  const THVSetupIni ini(iniName, true);
  // The Firebird default instance folder, or the root alone when the machine names none.
  const QString firebird = AppendCharIfMissing(GetFirebirdFolder(), QLatin1Char(PathDelim));

  using namespace SettingsKeys;
  config.SetOwnerOnly(true);  // the file holds the database password
  config.BeginWrite();
  try {
    config.WriteString(Internet, "server", QString::fromLatin1(Msg::DefaultUpdateServer));
    config.WriteString(Internet, "download", QString::fromLatin1(Msg::DefaultDownloadName));
    config.WriteString(Firebird, "firebird", firebird);
    config.WriteBool(Firebird, "usegbak", false);
    config.WriteBool(Other, "skipnonexistingscriptcommands", false);
    config.WriteBool(Other, "checkemptyfiles", false);
    config.WriteBool(Other, "verifybackup", true);
    config.WriteBool(Other, "rehearse", false);
    config.WriteString(HV, "commonfolder", ini.GetCommonFolder());
    config.WriteString(Medical, "server", ini.MedicalServer);
    config.WriteString(Medical, "path", ini.GetMedicalPath());
    config.WriteString(Medical, "database", ini.DBNameMedical);
    config.WriteString(Medical, "user", QString::fromLatin1(Msg::DefaultDatabaseUser));
    // The password is stored scrambled, the same form that ReadPropertiesValues unscrambles.
    config.WriteString(Medical, "password", ScramblePasswordText(DefaultDatabasePassword()));
    config.WriteString(Medical, "charset", ini.Charset);
    config.WriteInteger(Medical, "dialect", ini.Dialect);
    config.WriteString(Medical, "library", ini.LibraryName);
    config.Save(false);
  } catch (...) {
    config.EndWrite();
    throw;
  }
  config.EndWrite();
}

QString GetTempFileNameIn(const QString& folder) {
  // An empty folder means the system temporary folder.
  const QString name =
      CreateTempFileName(folder.isEmpty() ? GetTempFolder() : folder, QString::fromLatin1(TempFilePrefix));
  if (name.isEmpty()) return QString();
  // Any file at the returned name is deleted, so the caller gets the name alone; an empty name
  // means no name could be made.
  QFile::remove(name);
  return name;
}

QString MakeCheckURL(const QString& server, const QString& download) {
  // Example: server "srv" and download "upd/" give "srv/upd/", then the trailing slash is dropped,
  // giving "srv/upd.aspx".
  QString url = AppendCharIfMissing(server, QLatin1Char('/')) + download;
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url + QStringLiteral(".aspx");
}

QString MakeDownloadURL(const QString& server, const QString& download) {
  // Example: "srv" and "upd" give "srv/upd/"; input already ending in "/" is not doubled.
  return AppendCharIfMissing(server, QLatin1Char('/')) + AppendCharIfMissing(download, QLatin1Char('/'));
}

QString MakeUpdatePath(const QString& commonFolder) {
  return AppendCharIfMissing(commonFolder, QLatin1Char(PathDelim)) + Msg::UpdatesFolderName + QLatin1Char(PathDelim);
}

QString NormalizeDatabasePath(const QString& path) {
  // Uses the same separator rule as the dialog's database folder: "C:\GDBMED" → "C:\GDBMED\",
  // "/srv/db" → "/srv/db/".
  return AppendCharIfMissing(path, path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/'));
}
