// The main window's reading of the settings file WebUpdate.conf.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/UpdaterSettings.h"
#include "libs/AESCryptographic.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/Utilities.h"
#include "platform/ShellFolders.h"

#include <QFile>
#include <QFileInfo>

// Creates the settings file first when it is missing or the reset marker exists, then reads it
// into the database parameters, the two URLs and the flags. It throws when the common folder is
// invalid, when the update folder cannot be written, or when gbak is chosen but not found.
void TfrmMain::LoadSettings() {
  const QString dataFolder = GetUpdaterDataFolder();
  srvConfig.SetFileName(dataFolder + Msg::SettingsFileName);
  bool recreate = !QFileInfo::exists(srvConfig.FileName());
  const QString resetMarker = dataFolder + Msg::ResetMarkerFileName;
  if (QFileInfo::exists(resetMarker)) {
    // Its presence alone asks for the defaults; its content is not read.
    WriteLog(QString::fromLatin1(Msg::SettingsResetting), TLogColor::clGreen);
    recreate = true;
    // The marker is removed before the defaults are written, so each marker causes a single reset.
    QFile::remove(resetMarker);
  }
  if (recreate) {
    WriteLog(Format(Msg::ConfigFileCreatingFmt, {srvConfig.FileName()}), TLogColor::clRed);
    // On a first start the data folder may not exist yet, and the new settings file is written
    // into it.
    ForceDirectoryPath(dataFolder);
    CreateDefaultSettings(srvConfig);
  }
  WriteLog(Format(Msg::ConfigFileReadingFmt, {srvConfig.FileName()}));
  // The result of Load is not checked here; each read below passes its own default.
  srvConfig.Load(false);

  using namespace SettingsKeys;
  FDBParameters.Path = NormalizeDatabasePath(srvConfig.ReadString(Medical, "path", QString()));
  FDBParameters.Server = srvConfig.ReadString(Medical, "server", QString());
  FDBParameters.Database = srvConfig.ReadString(Medical, "database", QString());
  FDBParameters.UserName = srvConfig.ReadString(Medical, "user", QString());
  // The file keeps the password scrambled, so ScramblePasswordText is applied before the value is
  // used.
  FDBParameters.Password = ScramblePasswordText(srvConfig.ReadString(Medical, "password", QString()));
  FDBParameters.Charset = srvConfig.ReadString(Medical, "charset", QStringLiteral("NONE"));
  FDBParameters.Dialect = srvConfig.ReadInteger(Medical, "dialect", 1);
  FDBParameters.LibraryName = srvConfig.ReadString(Medical, "library", QStringLiteral("gds32.dll"));
  FDBParameters.AssignTo(&ibDB);

  FServerURL = srvConfig.ReadString(Internet, "server", QString());
  const QString download = srvConfig.ReadString(Internet, "download", QString());
  // Both URLs come from the same two values: server "srv" with download "upd/" gives
  // "srv/upd.aspx" and "srv/upd/".
  FCheckURL = MakeCheckURL(FServerURL, download);
  FDownloadURL = MakeDownloadURL(FServerURL, download);

  FFirebirdFolder = srvConfig.ReadString(Firebird, "firebird", QString());
  FUseGbak = srvConfig.ReadBool(Firebird, "usegbak", false);
  FSkipNonExistingScriptCommands = srvConfig.ReadBool(Other, "skipnonexistingscriptcommands", true);
  FCheckEmptyFiles = srvConfig.ReadBool(Other, "checkemptyfiles", false);
  FCommonFolder = srvConfig.ReadString(HV, "commonfolder", QString());

  // The marker file must sit directly in the common folder; AppendCharIfMissing adds the separator
  // only when it is absent.
  const QString marker = AppendCharIfMissing(FCommonFolder, QLatin1Char(PathDelim)) + Msg::CommonFolderMarkerFileName;
  // An empty folder would send the marker test to the file-system root.
  if (FCommonFolder.isEmpty() || !QFileInfo(marker).isFile())
    throw Exception(Format(Msg::InvalidCommonFolderFmt, {FCommonFolder, Msg::ProductName}));

  const QString updatePath = MakeUpdatePath(FCommonFolder);
  WriteLog(Format(Msg::SettingUpdatePathFmt, {updatePath}));
  ForceDirectoryPath(updatePath);
  // GetTempFileNameIn creates and deletes a probe file, so an empty name means nothing could be
  // created in the update folder.
  if (GetTempFileNameIn(updatePath).isEmpty()) throw Exception(Format(Msg::UpdatePathReadOnlyFmt, {updatePath}));
  WriteLog(Format(Msg::ValidCommonFolderFmt, {Msg::ProductName, FCommonFolder}), TLogColor::clGreen);

  if (FUseGbak) {
    const QString firebird = AppendCharIfMissing(FFirebirdFolder, QLatin1Char(PathDelim));
    // gbak is looked up as bin/gbak under the Firebird folder, with no extension added.
    if (!QFileInfo(firebird + QStringLiteral("bin") + QLatin1Char(PathDelim) + QStringLiteral("gbak")).isFile())
      throw Exception(Format(Msg::GbakNotFoundFmt, {firebird}));
    WriteLog(Format(Msg::FirebirdFoundFmt, {FFirebirdFolder}), TLogColor::clGreen);
  } else {
    WriteLog(QString::fromLatin1(Msg::BackupUsesServices));
  }
}
