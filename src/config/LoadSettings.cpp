/*
 * Loads the Updater's XML settings into the settings record and the database object. Defaults are
 * written first when the file is missing or a reset marker exists. It then checks the common
 * folder, the writability of the update path and, if enabled, gbak, throwing an Exception that
 * names the failing folder. Log lines report each step. CreateFailureReason runs only after a
 * default save left no file, to obtain the system's own error text.
 */
#include "config/LoadSettings.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/UpdaterSettings.h"
#include "database/fb/TFbDatabase.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// The system's reason why nothing can be created in Folder: creating its first missing part,
// or a probe file in it, fails again and tells why.
QString CreateFailureReason(QString folder) {
  // Without the trailing delimiter, QFileInfo::path() steps to the real parent instead of
  // returning the same folder.
  if (folder.endsWith(QLatin1Char(PathDelim))) folder.chop(1);
  QString missing;
  // Walks up to the first existing ancestor; e.g. for /a/b/c where only /a exists, missing ends as
  // /a/b, the topmost absent part.
  for (QString path = folder; !path.isEmpty() && !QFileInfo::exists(path); path = QFileInfo(path).path())
    missing = path;
  // Cleared so a probe that unexpectedly succeeds reports code 0 rather than a stale error.
  errno = 0;
  if (!missing.isEmpty()) {
    // A successful mkdir is undone at once; the reason comes from errno of the failed attempt.
    if (::mkdir(QFile::encodeName(missing).constData(), 0777) == 0) ::rmdir(QFile::encodeName(missing).constData());
    return SystemErrorText(errno);
  }
  const QByteArray probe = QFile::encodeName(folder + QLatin1Char(PathDelim) + QStringLiteral(".create-test"));
  // O_EXCL keeps an existing file from being opened or truncated; a created probe file is removed
  // straight away.
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.constData());
  }
  return SystemErrorText(errno);
}

}  // namespace

void LoadSettings(TXMLConfig& srvConfig, TLoadedSettings& settings, TFbDatabase& database, TRunLog& log) {
  const QString dataFolder = GetUpdaterDataFolder();
  srvConfig.SetFileName(dataFolder + Msg::SettingsFileName);
  // A missing file is recreated from defaults.
  bool recreate = !QFileInfo::exists(srvConfig.FileName());
  const QString resetMarker = dataFolder + Msg::ResetMarkerFileName;
  if (QFileInfo::exists(resetMarker)) {
    // Its presence alone asks for the defaults; its content is not read.
    log.WriteLog(QString::fromLatin1(Msg::SettingsResetting), TLogColor::clGreen);
    recreate = true;
    // Removed so the reset applies to this run only.
    QFile::remove(resetMarker);
  }
  if (recreate) {
    log.WriteLog(Format(Msg::ConfigFileCreatingFmt, {srvConfig.FileName()}), TLogColor::clRed);
    ForceDirectoryPath(dataFolder);
    CreateDefaultSettings(srvConfig);
    // Its save reports nothing; reading a file that is not there would only say "No such file".
    if (!QFileInfo::exists(srvConfig.FileName()))
      throw Exception(Format(Msg::SettingsFileCreateErrorFmt, {QString::fromLatin1(Msg::SettingsFileName), dataFolder,
                                                               CreateFailureReason(dataFolder)}));
  }
  log.WriteLog(Format(Msg::ConfigFileReadingFmt, {srvConfig.FileName()}));
  srvConfig.Load(false);

  using namespace SettingsKeys;
  TDBParameters& db = settings.DBParameters;
  db.Path = NormalizeDatabasePath(srvConfig.ReadString(Medical, "path", QString()));
  db.Server = srvConfig.ReadString(Medical, "server", QString());
  db.Database = srvConfig.ReadString(Medical, "database", QString());
  db.UserName = srvConfig.ReadString(Medical, "user", QString());
  // Both passwords are run through ScramblePasswordText before use.
  db.Password = ScramblePasswordText(srvConfig.ReadString(Medical, "password", QString()));
  db.Charset = srvConfig.ReadString(Medical, "charset", QStringLiteral("NONE"));
  db.Dialect = srvConfig.ReadInteger(Medical, "dialect", 1);
  db.LibraryName = srvConfig.ReadString(Medical, "library", QStringLiteral("gds32.dll"));
  db.AssignTo(&database);

  settings.ServerURL = srvConfig.ReadString(Internet, "server", QString());
  const QString download = srvConfig.ReadString(Internet, "download", QString());
  // The check and download URLs are both derived from the same server and download values.
  settings.CheckURL = MakeCheckURL(settings.ServerURL, download);
  settings.DownloadURL = MakeDownloadURL(settings.ServerURL, download);
  settings.Proxy.Setting = srvConfig.ReadString(Internet, "proxy", QString());
  settings.Proxy.Password = ScramblePasswordText(srvConfig.ReadString(Internet, "proxypassword", QString()));
  settings.TrustedKeys = ParseTrustedKeys(srvConfig.ReadString(Internet, "publickeys", QString()));

  settings.FirebirdFolder = srvConfig.ReadString(Firebird, "firebird", QString());
  settings.UseGbak = srvConfig.ReadBool(Firebird, "usegbak", false);
  settings.SkipNonExistingScriptCommands = srvConfig.ReadBool(Other, "skipnonexistingscriptcommands", true);
  settings.CheckEmptyFiles = srvConfig.ReadBool(Other, "checkemptyfiles", false);
  settings.VerifyBackup = srvConfig.ReadBool(Other, "verifybackup", true);
  settings.Rehearse = srvConfig.ReadBool(Other, "rehearse", false);
  const QString common = settings.CommonFolder = srvConfig.ReadString(HV, "commonfolder", QString());

  // AppendCharIfMissing gives exactly one delimiter before the marker name, whether or not the
  // setting ends with one.
  const QString marker = AppendCharIfMissing(common, QLatin1Char(PathDelim)) + Msg::CommonFolderMarkerFileName;
  // An empty folder would send the marker test to the file-system root.
  if (common.isEmpty() || !QFileInfo(marker).isFile())
    throw Exception(Format(Msg::InvalidCommonFolderFmt, {common, Msg::ProductName}));

  const QString updatePath = MakeUpdatePath(common);
  log.WriteLog(Format(Msg::SettingUpdatePathFmt, {updatePath}));
  ForceDirectoryPath(updatePath);
  // An empty name from GetTempFileNameIn is taken to mean nothing can be created in the update
  // path.
  if (GetTempFileNameIn(updatePath).isEmpty()) throw Exception(Format(Msg::UpdatePathReadOnlyFmt, {updatePath}));
  log.WriteLog(Format(Msg::ValidCommonFolderFmt, {Msg::ProductName, common}), TLogColor::clGreen);

  if (settings.UseGbak) {
    const QString firebird = AppendCharIfMissing(settings.FirebirdFolder, QLatin1Char(PathDelim));
    // With gbak enabled, the gbak file must exist under bin in the Firebird folder, or loading
    // fails.
    if (!QFileInfo(firebird + QStringLiteral("bin") + QLatin1Char(PathDelim) + QStringLiteral("gbak")).isFile())
      throw Exception(Format(Msg::GbakNotFoundFmt, {firebird}));
    log.WriteLog(Format(Msg::FirebirdFoundFmt, {settings.FirebirdFolder}), TLogColor::clGreen);
  } else {
    // Without gbak, the Firebird folder is not checked at all.
    log.WriteLog(QString::fromLatin1(Msg::BackupUsesServices));
  }
}
