// Installation of the run's packages (stage 4): the pre-check of the database updates, the
// question about the other users, shutdown and backup, the packages one by one with their
// numbers recorded, the backup/restore cycle, and the database online again.
#include "app/TUpdater.h"

#include "Messages.h"
#include "config/UpdaterSettings.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/Utilities.h"
#include "packages/ProgramExecution.h"
#include "packages/TDBUpdateCommands.h"
#include "packages/TInstallServices.h"
#include "platform/ShellFolders.h"
#include "libs/Finally.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithDelim(const QString& folder) { return AppendCharIfMissing(folder, QLatin1Char(PathDelim)); }

}  // namespace

// Returns true only when the user declines to disconnect the other users, before anything is shut
// down or installed; every other path returns false, including the case with no packages.
bool TUpdater::Install(const QString& tempFolder, bool unattended, TInstallServices& services) {
  const QString updateFolder = WithDelim(tempFolder);
  SetStage(4);
  // Two steps per package plus four: 3 packages give a maximum of 10.
  SetStageMax(4, 2 * int(FPackages.size()) + 4);
  if (FPackages.empty()) {
    Prompts().MessageDlg(Msg::NoPackagesToInstall, TMsgDlgType::mtWarning, mbOK, mbOK);
    WriteLog(Msg::NoPackagesToInstall);
    CompleteStage();
    return false;
  }
  FUsersConnected = CountConnectedUsers();
  // Without an updDB folder in the unpacked update, the pre-check below is skipped and both flags
  // stay false.
  FMetadataUpdateRequired = FMetadataUpdateRequired && QFileInfo(updateFolder + QStringLiteral("updDB")).isDir();

  bool anyNeedBackup = false, anyNeedLogout = false;
  // A single database update of any package that needs a backup or a logout sets that flag for the
  // whole run.
  if (FMetadataUpdateRequired)
    for (const auto& package : FPackages)
      for (const QString& name : package->DBUpdates) {
        bool needBackup = false, needLogout = false;
        CheckPackage(updateFolder, name, needBackup, needLogout);
        anyNeedBackup = anyNeedBackup || needBackup;
        anyNeedLogout = anyNeedLogout || needLogout;
      }
  HideProgress();

  bool forceDisconnect = false;
  // The message gets FUsersConnected - 1, so with 3 connections it names 2; a single connection
  // raises no question.
  if (anyNeedLogout && FUsersConnected > 1) {
    if (Prompts().MessageDlg(Format(Msg::ForceCloseUsersFmt, {FUsersConnected - 1}), TMsgDlgType::mtWarning,
                             mbYes | mbNo, mbYes) != mrYes)
      return true;
    forceDisconnect = true;
  }

  bool databaseShutDown = false;
  auto body = [&] {
    StopIfCloseRequested();
    EndInterruptible();
    if (anyNeedBackup) {
      services.ShutdownDatabase();
      databaseShutDown = true;
      StepStage();
      if (FUsersConnected > 0) WriteLog(Format(Msg::UsersConnectedIgnoringFmt, {FUsersConnected}), TLogColor::clRed);
      bool backup = true;
      // An attended run skips the backup only after two answers: anything but Yes to the backup,
      // then Yes to skipping it. Every unattended run backs up.
      if (!unattended &&
          Prompts().MessageDlg(Format(Msg::ReadyToBackupFmt, {ibDB.DBName()}), TMsgDlgType::mtConfirmation,
                               mbYes | mbNo, mbYes) != mrYes &&
          Prompts().MessageDlg(Format(Msg::SkipBackupFmt, {ibDB.DBName()}), TMsgDlgType::mtWarning, mbYes | mbNo,
                               mbNo) == mrYes) {
        WriteLog(Format(Msg::BackupSkippedFmt, {ibDB.DBName()}), TLogColor::clRed);
        backup = false;
      }
      if (backup) services.BackupDatabase(true, true, QString());
    }
    // A forced disconnect still needs the shutdown when no backup was needed, because the backup
    // branch is otherwise where the shutdown happens.
    if (forceDisconnect && !databaseShutDown) {
      services.ShutdownDatabase();
      databaseShutDown = true;
    }
    for (const auto& package : FPackages) {
      StopIfCloseRequested();  // the packages before are installed and recorded
      StepStage();
      WriteLog(Format(Msg::InstallingPackageFmt, {package->Number}), TLogColor::clBlue);
      for (const QString& name : package->DBUpdates) {
        ShowProgressAndLog(Format(Msg::InstallingMetadataFmt, {name, package->Number}));
        InstallMetaData(updateFolder, name);
        HideProgress();
      }
      if (package->HasUpdates()) {
        WriteLog(Msg::CopyUpdateFiles);
        for (const QString& name : package->Updates) {
          ShowProgressAndLog(Format(Msg::UpdateFilesFmt, {name}));
          InstallNewPackageFiles(updateFolder, name);
        }
      } else {
        WriteLog(Msg::NoUpdateFiles);
      }
      // The number is recorded only after this package's metadata and files are installed.
      WriteLog(Format(Msg::SetPackageNumberFmt, {ibDB.DBName(), package->Number}));
      UpdatePackageNumber(package->Number);
      ReadDatabaseVersion();
      RefreshStatus(true);
      StepStage();
    }
    // The backup and restore cycle runs only when a backup was needed; unattended runs do it
    // without asking.
    if (anyNeedBackup &&
        (unattended || Prompts().MessageDlg(Msg::BackupRestoreAfterUpdate, TMsgDlgType::mtCustom, mbYes | mbNo, mbYes) == mrYes)) {
      services.BackupDatabase(true, false, QString());
      StepStage();
      services.RestoreDatabase(true);
    }
    CompleteStage();
  };
  // A database shut down by the body is brought online again whether the body completes or raises.
  Finally(body, [&] {
    if (databaseShutDown) services.BringDatabaseOnline();
  });
  return false;
}

// Walks the command file in blocks. A line starting with '#' is a header whose version is parsed;
// blank, '@' and ';' lines after it are skipped; then each command up to the next header runs as
// an SQL script or a program. After each command the version is reread, so the next comparison
// sees that command's effect.
void TUpdater::InstallMetaData(const QString& updateFolder, const QString& package) {
  const QString folder = DBUpdateFolder(updateFolder, package);
  TDBUpdateCommands file;
  file.LoadFromFile(folder + QLatin1String(DBUCommandFileName));
  const QStringList& lines = file.Lines();
  const int count = file.Count();
  auto trimmed = [&](int i) { return TrimDBULine(lines[i]); };
  int i = 0;
  // A header on the last line has no commands after it, so the loop ends before that line.
  while (i < count - 1) {
    ShowProgress(Msg::ProcessMetadataUpdate, true, Msg::ApplyingUpdateCaption, i, count);
    if (!trimmed(i).startsWith(QLatin1Char('#'))) {
      ++i;
      continue;
    }
    const TMetadataVersion block = ParseHeaderVersion(lines[i]);
    ++i;
    while (i < count && (trimmed(i).isEmpty() || trimmed(i).startsWith(QLatin1Char('@')) || trimmed(i).startsWith(QLatin1Char(';'))))
      ++i;
    while (i < count && !trimmed(i).startsWith(QLatin1Char('#'))) {
      const QString command = lines[i];
      if (trimmed(i).startsWith(QLatin1Char(';'))) {
        ++i;
        continue;
      }
      // Once the database's version is not below the block's, the rest of the block is skipped: i
      // stays here, and the outer loop steps over non-header lines up to the next header.
      if (!(TMetadataVersion{FMetadataMajor, FMetadataMinor} < block)) break;
      WriteLog(Format(Msg::PreparsedCommandFmt, {command}));
      switch (CommandKind(command)) {
        case TDBUCommandKind::Sql: RunScript(folder + command); break;
        case TDBUCommandKind::Program: {
          QString programFile, parameters;
          SplitProgramCommand(command, programFile, parameters);
          RunProgram(programFile, folder, parameters, updateFolder);
          break;
        }
        case TDBUCommandKind::Unknown: WriteLog(Format(Msg::UnknownExtensionFmt, {command})); break;
      }
      ReadDatabaseVersion();
      RefreshStatus(true);
      ++i;
    }
  }
}

// The script file and the content folder are both optional; each one that exists moves from
// updFiles into the update path built from FCommonFolder.
void TUpdater::InstallNewPackageFiles(const QString& updateFolder, const QString& package) {
  const QString source = WithDelim(updateFolder) + QStringLiteral("updFiles") + QLatin1Char(PathDelim);
  const QString contentFolder = source + package;
  const QString scriptFile = package + QStringLiteral(".upd");
  const QString destination = MakeUpdatePath(FCommonFolder);
  if (QFileInfo::exists(source + scriptFile)) {
    WriteLog(Format(Msg::ScriptFileFmt, {scriptFile}));
    MoveFile(source + scriptFile, destination + scriptFile);
  }
  if (QFileInfo(contentFolder).isDir()) {
    WriteLog(Format(Msg::UpdateContentFmt, {package}));
    MoveFolder(contentFolder, destination + package);
  }
}

// Moves only the top-level files of Source that CanDeletePath allows; subfolders and Source itself
// stay. A Source that is not a folder only gets the log line.
void TUpdater::MoveFolder(const QString& source, const QString& target) {
  WriteLog(Format(Msg::MoveFolderFmt, {source, target}));
  if (!QFileInfo(source).isDir()) return;
  ForceDirectoryPath(target);
  if (!QFileInfo(target).isDir()) throw Exception(Format(Msg::DestinationNotCreatedFmt, {target}));
  const QFileInfoList entries =
      QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) continue;
    const QString from = WithDelim(source) + entry.fileName();
    if (CanDeletePath(from)) MoveFile(from, WithDelim(target) + entry.fileName());
  }
}

// Runs the two statements independently, so a failure of the first is logged in red and the second
// still runs. The connection is opened if needed and closed afterwards even if it was open before;
// errors while closing are swallowed.
void TUpdater::UpdatePackageNumber(int number) {
  auto close = [this] {
    try {
      if (ibDB.Connected()) ibDB.Close();
    } catch (...) {
    }
  };
  try {
    if (!ibDB.Connected()) ibDB.Open();
    for (const char* statement : {Msg::PackageNumberSql, Msg::PackageInstalledSql}) {
      const QString sql = Format(statement, {number});
      try {
        ibDB.Execute(sql);
      } catch (const std::exception& e) {
        WriteLog(Format(Msg::PackageNumberFailedFmt, {sql, ExceptionMessage(e)}), TLogColor::clRed);
      }
    }
  } catch (const std::exception& e) {
    // Not even connected: the old number stays and the next run installs the package again.
    WriteLog(Format(Msg::PackageNumberFailedFmt, {Format(Msg::PackageNumberSql, {number}), ExceptionMessage(e)}),
             TLogColor::clRed);
  }
  close();
}
