// Installation of the run's packages (stage 4): the pre-check of the database updates, the
// question about the other users, shutdown and backup, the packages one by one with their
// numbers recorded, the backup/restore cycle, and the database online again.
#include "packages/TPackageInstaller.h"

#include "Messages.h"
#include "config/UpdaterSettings.h"
#include "database/TInstallServices.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbScriptRunner.h"
#include "libs/Finally.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "packages/ProgramExecution.h"
#include "packages/ScriptExecution.h"
#include "packages/TDBUpdateCommands.h"
#include "platform/Exception.h"
#include "platform/FileCopy.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Adds the path separator unless the folder already ends with one.
QString WithDelim(const QString& folder) { return AppendCharIfMissing(folder, QLatin1Char(PathDelim)); }

}  // namespace

// Host, control, database and copies are held by reference and must outlive the installer; the
// settings are copied, so Metadata changes made during the run stay in this object.
TPackageInstaller::TPackageInstaller(TOperationHost& host, TInstallControl& control, TFbDatabase& database,
                                     TFileCopies& copies, const TInstallSettings& settings)
    : FHost(host), FControl(control), ibDB(database), FCopies(copies), FSettings(settings) {}

bool TPackageInstaller::Install(const QString& tempFolder, bool unattended, const TPackageList& packages,
                                TInstallServices& services) {
  const QString updateFolder = WithDelim(tempFolder);
  FHost.SetStage(4);
  // Two steps per package, one on entry and one after its number is recorded, plus four: three
  // packages give a maximum of 10.
  FHost.SetStageMax(4, 2 * int(packages.size()) + 4);
  // An empty list warns, logs and completes the stage, and returns false, as nothing was refused.
  if (packages.empty()) {
    FHost.Prompts().MessageDlg(Msg::NoPackagesToInstall, TMsgDlgType::mtWarning, mbOK, mbOK);
    FHost.WriteLog(Msg::NoPackagesToInstall);
    FHost.CompleteStage();
    return false;
  }
  // The count includes this connection, which is why more than one means other users below.
  FUsersConnected = FControl.RecountConnectedUsers();

  bool anyNeedBackup = false, anyNeedLogout = false;
  // Without a required metadata update no block is checked, so neither a backup nor a logout is
  // asked for.
  if (FSettings.MetadataUpdateRequired)
    for (const auto& package : packages)
      for (const QString& name : package->DBUpdates) {
        bool needBackup = false, needLogout = false;
        // A missing command file raises here, before anything in the database is changed.
        CheckPackage(updateFolder, name, needBackup, needLogout);
        anyNeedBackup = anyNeedBackup || needBackup;
        anyNeedLogout = anyNeedLogout || needLogout;
      }
  FHost.HideProgress();

  bool forceDisconnect = false;
  // Asks only when some pending block needs a logout and someone else is attached; the count shown
  // leaves out this connection. Refusing returns true with nothing changed.
  if (anyNeedLogout && FUsersConnected > 1) {
    if (FHost.Prompts().MessageDlg(Format(Msg::ForceCloseUsersFmt, {FUsersConnected - 1}), TMsgDlgType::mtWarning,
                                   mbYes | mbNo, mbYes) != mrYes)
      return true;
    forceDisconnect = true;
  }

  bool databaseShutDown = false;
  // Runs inside FinallyKeepFirst below; databaseShutDown is shared by capture so the clean-up
  // knows whether this run shut the database down.
  auto body = [&] {
    // The stop check comes before EndInterruptible, so a pending close still ends the run while
    // nothing has been changed.
    FControl.StopIfCloseRequested();
    FControl.EndInterruptible();
    if (anyNeedBackup) {
      services.ShutdownDatabase();
      databaseShutDown = true;
      FHost.StepStage();
      if (FUsersConnected > 0)
        FHost.WriteLog(Format(Msg::UsersConnectedIgnoringFmt, {FUsersConnected}), TLogColor::clRed);
      // The backup is skipped only when attended and the user declines it and then confirms
      // skipping, whose default is No; unattended runs always back up.
      bool backup = true;
      if (!unattended &&
          FHost.Prompts().MessageDlg(Format(Msg::ReadyToBackupFmt, {ibDB.DBName()}), TMsgDlgType::mtConfirmation,
                                     mbYes | mbNo, mbYes) != mrYes &&
          FHost.Prompts().MessageDlg(Format(Msg::SkipBackupFmt, {ibDB.DBName()}), TMsgDlgType::mtWarning, mbYes | mbNo,
                                     mbNo) == mrYes) {
        FHost.WriteLog(Format(Msg::BackupSkippedFmt, {ibDB.DBName()}), TLogColor::clRed);
        backup = false;
      }
      if (backup) {
        services.BackupDatabase(true, true, QString());
        // Nothing is changed before the backup is known to restore into this very database.
        if (FSettings.VerifyBackup)
          services.VerifyBackup(QString());
        else
          FHost.WriteLog(Msg::BackupNotVerified);
      }
    }
    // Shutdown also disconnects the others when a logout was agreed to but no backup was needed.
    if (forceDisconnect && !databaseShutDown) {
      services.ShutdownDatabase();
      databaseShutDown = true;
    }
    for (const auto& package : packages) {
      FControl.StopIfCloseRequested();  // the packages before are installed and recorded
      FHost.StepStage();
      FHost.WriteLog(Format(Msg::InstallingPackageFmt, {package->Number}), TLogColor::clBlue);
      Journal(QStringLiteral("package"), {{QStringLiteral("number"), QString::number(package->Number)}});
      for (const QString& name : package->DBUpdates) {
        FHost.ShowProgressAndLog(Format(Msg::InstallingMetadataFmt, {name, package->Number}));
        try {
          // EAbort passes through unchanged; any other error is rethrown in a message naming the
          // package number, which ends the whole run.
          InstallMetaData(updateFolder, name);
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          throw Exception(Format(Msg::PackageFailedFmt, {package->Number, e.Message()}));
        }
        FHost.HideProgress();
      }
      if (package->HasUpdates()) {
        FHost.WriteLog(Msg::CopyUpdateFiles);
        for (const QString& name : package->Updates) {
          FHost.ShowProgressAndLog(Format(Msg::UpdateFilesFmt, {name}));
          // Files move only after all of the package's database updates have run.
          InstallNewPackageFiles(updateFolder, name);
        }
      } else {
        FHost.WriteLog(Msg::NoUpdateFiles);
      }
      // The files that came with the package are on disk before the package counts as installed.
      if (package->HasUpdates()) SyncFileSystemOf(MakeUpdatePath(FSettings.CommonFolder));
      FHost.WriteLog(Format(Msg::SetPackageNumberFmt, {ibDB.DBName(), package->Number}));
      // Recorded only after the database updates and files, and journalled right after; statements
      // that fail inside are only logged, so the run goes on.
      UpdatePackageNumber(package->Number);
      Journal(QStringLiteral("recorded"), {{QStringLiteral("package"), QString::number(package->Number)}});
      // Refreshes the settings' version before the next package's blocks are compared with it.
      FSettings.Metadata = FControl.RereadDatabaseVersion();
      FHost.StepStage();
    }
    // The closing backup and restore happen only if a backup was called for at the start, and are
    // asked about unless unattended.
    if (anyNeedBackup && (unattended || FHost.Prompts().MessageDlg(Msg::BackupRestoreAfterUpdate, TMsgDlgType::mtCustom,
                                                                   mbYes | mbNo, mbYes) == mrYes)) {
      services.BackupDatabase(true, false, QString());
      FHost.StepStage();
      services.RestoreDatabase(true);
    }
    FHost.CompleteStage();
  };
  // Brings the database online only when this run shut it down, whichever way the body ends; the
  // last callable writes a failure of that clean-up in red.
  FinallyKeepFirst(
      body,
      [&] {
        if (databaseShutDown) services.BringDatabaseOnline();
      },
      [this](const std::exception& e) {
        FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
      });
  // Reached once the body has finished; false because the users were not refused.
  return false;
}

void TPackageInstaller::InstallMetaData(const QString& updateFolder, const QString& package) {
  const QString folder = DBUpdateFolder(updateFolder, package);
  TDBUpdateCommands file;
  file.LoadFromFile(folder + QLatin1String(DBUCommandFileName));
  const QStringList& lines = file.Lines();
  const int count = file.Count();
  auto trimmed = [&](int i) { return TrimDBULine(lines[i]); };
  int i = 0;
  // A header on the last line has no commands and is not visited.
  while (i < count - 1) {
    FHost.ShowProgress(Msg::ProcessMetadataUpdate, true, Msg::ApplyingUpdateCaption, i, count);
    if (!trimmed(i).startsWith(QLatin1Char('#'))) {
      ++i;
      continue;
    }
    const TMetadataVersion block = ParseHeaderVersion(lines[i]);
    int index = 0;  // the command's place in its block, as the journal names it
    ++i;
    // Skips flags, blanks and comments between the header and the first command; flags matter only
    // to the pre-check.
    while (i < count &&
           (trimmed(i).isEmpty() || trimmed(i).startsWith(QLatin1Char('@')) || trimmed(i).startsWith(QLatin1Char(';'))))
      ++i;
    while (i < count && !trimmed(i).startsWith(QLatin1Char('#'))) {
      // Leading blanks stay in the command; the trimmed form is used only for the tests.
      QString command = lines[i];
      while (!command.isEmpty() && command.back().isSpace()) command.chop(1);  // not part of the name
      // Comments between commands take no index, so the journal's index counts only the commands
      // reached.
      if (trimmed(i).startsWith(QLatin1Char(';'))) {
        ++i;
        continue;
      }
      // Checked before each command: a script that raises the version to the block's or past it
      // ends the block early, and the outer loop then scans on to the next header.
      if (!(FSettings.Metadata < block)) break;
      // Blank lines reach here as commands and take an index too. Example: the third command of
      // "#3.2" journals ("pkg", "3.2", 2, name).
      const TResumeState::TCommand journalled{package, Format("%d.%d", {block.Major, block.Minor}), index++, command};
      // Commands an earlier run finished are logged and skipped, yet the version is still reread
      // after them.
      if (FSettings.Resume.CommandDone(journalled))
        FHost.WriteLog(Format(Msg::ResumeCommandSkippedFmt, {command, package}), TLogColor::clMaroon);
      else
        RunCommand(folder, updateFolder, package, journalled);
      FSettings.Metadata = FControl.RereadDatabaseVersion();
      ++i;
    }
  }
}

void TPackageInstaller::Journal(const QString& step, const TJournalFields& fields) {
  // A rehearsal works on a copy: nothing of it may count for the live database's runs.
  if (!FSettings.Rehearsal) FHost.Record(step, fields);
}

void TPackageInstaller::RunCommand(const QString& folder, const QString& updateFolder, const QString& package,
                                   const TResumeState::TCommand& journalled) {
  const QString& command = journalled.Name;
  FHost.WriteLog(Format(Msg::PreparsedCommandFmt, {command}));
  // The start is journalled before anything runs and "command-done" only at the end; a throw
  // leaves the start without its end.
  Journal(QStringLiteral("command"), journalled.Fields());
  // Kept in the closing journal entry: "done", "missing", "not rehearsed", "exit N" or "unknown".
  QString result = QStringLiteral("done");
  switch (CommandKind(command)) {
    case TDBUCommandKind::Sql: {
      TFbScriptError failed;
      bool ran = false;
      // The first callable asks the resume state whether an earlier run committed a statement; the
      // second journals each commit, as "ddl-committed" when the statement was committed alone.
      const TScriptCommits commits{
          [&](int statement) { return FSettings.Resume.StatementCommitted(journalled, statement); },
          [&](int statement, bool alone) {
            Journal(alone ? QStringLiteral("ddl-committed") : QStringLiteral("committed"),
                    journalled.Fields() << qMakePair(QStringLiteral("statement"), QString::number(statement)));
          }};
      try {
        ran = ::RunScript(FHost, ibDB, FSettings.DBParameters, FSettings.SkipNonExistingScriptCommands,
                          folder + command, &failed, QDir(updateFolder).relativeFilePath(folder + command), &commits,
                          FSettings.ScriptDatabase);
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // The outcome is reported before the error leaves, so the failed command also reaches
        // CommandEnded; failed is read for the statement and line.
        FControl.CommandEnded({package, command, TCommandResult::Failed, failed, ExceptionMessage(e)});
        // The error names where it happened, for standard error and the box as for the log.
        throw Exception(failed.StatementNo > 0
                            ? Format(Msg::ScriptCommandFailedFmt,
                                     {package, command, failed.StatementNo, failed.Line, ExceptionMessage(e)})
                            : Format(Msg::CommandFailedFmt, {package, command, ExceptionMessage(e)}));
      }
      // A script that did not run becomes a warning and is reported as Skipped, without stopping
      // the run.
      if (!ran) {
        FWarnings << Format(Msg::WarningScriptSkippedFmt, {command, package});
        result = QStringLiteral("missing");
      }
      FControl.CommandEnded({package, command, ran ? TCommandResult::Applied : TCommandResult::Skipped});
      break;
    }
    case TDBUCommandKind::Program: {
      QString programFile, parameters;
      SplitProgramCommand(command, programFile, parameters);
      // In a rehearsal programs are never started; the command counts as not rehearsed.
      if (FSettings.Rehearsal) {
        FHost.WriteLog(Format(Msg::NotRehearsedProgramFmt, {programFile}), TLogColor::clMaroon);
        FControl.CommandEnded({package, command, TCommandResult::NotRehearsed});
        result = QStringLiteral("not rehearsed");
        break;
      }
      int exitCode = 0;
      try {
        exitCode = RunProgram(programFile, folder, parameters, updateFolder);
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        throw Exception(Format(Msg::CommandFailedFmt, {package, programFile, ExceptionMessage(e)}));
      }
      // A non-zero exit code is only a warning and the command still counts as applied; exit 3
      // journals "exit 3".
      if (exitCode != 0) FWarnings << Format(Msg::WarningProgramExitFmt, {programFile, package, exitCode});
      FControl.CommandEnded({package, command, TCommandResult::Applied});
      result = QStringLiteral("exit %1").arg(exitCode);
      break;
    }
    // Blank command lines fall here too; they are logged and ignored.
    case TDBUCommandKind::Unknown:
      FHost.WriteLog(Format(Msg::UnknownExtensionFmt, {command}));
      FControl.CommandEnded({package, command, TCommandResult::Ignored});
      result = QStringLiteral("unknown");
      break;
  }
  Journal(QStringLiteral("command-done"), journalled.Fields() << qMakePair(QStringLiteral("result"), result));
}

void TPackageInstaller::MoveIntoCommonFolder(const QString& source, const QString& target) {
  QString kept;
  // A kept path is asked for only when there is a journal and the target already exists; otherwise
  // nothing is kept.
  if (TRunJournal* journal = FHost.Journal(); journal && QFileInfo::exists(target)) kept = journal->KeptPathFor(target);
  const QString keptName =
      kept.isEmpty() ? QString() : TRunJournal::KeptName(MakeUpdatePath(FSettings.CommonFolder), target);
  // The move and the kept name, empty when nothing is kept, are journalled before any file is
  // touched.
  Journal(QStringLiteral("move"), {{QStringLiteral("target"), target}, {QStringLiteral("kept"), keptName}});
  // The first file kept for a place is the one from before the runs a rollback undoes; a file
  // an earlier, resumed run put there is simply replaced.
  if (!kept.isEmpty() && !QFileInfo::exists(kept)) {
    // The kept file's folder may not exist yet.
    ForceDirectoryPath(QFileInfo(kept).path());
    FCopies.Move(target, kept);
  }
  FCopies.Move(source, target);
}

void TPackageInstaller::InstallNewPackageFiles(const QString& updateFolder, const QString& package) {
  // The content folder updFiles/<package> and the script file updFiles/<package>.upd sit side by
  // side below the unpack folder.
  const QString source = WithDelim(updateFolder) + QStringLiteral("updFiles") + QLatin1Char(PathDelim);
  const QString contentFolder = source + package;
  const QString scriptFile = package + QStringLiteral(".upd");
  const QString destination = MakeUpdatePath(FSettings.CommonFolder);
  // The content first: the script file announces a folder that is complete by then.
  if (QFileInfo(contentFolder).isDir()) {
    FHost.WriteLog(Format(Msg::UpdateContentFmt, {package}));
    MoveFolder(contentFolder, destination + package);
  }
  // A package may bring content, a script file, both or neither; a missing one is passed over
  // silently.
  if (QFileInfo::exists(source + scriptFile)) {
    FHost.WriteLog(Format(Msg::ScriptFileFmt, {scriptFile}));
    MoveIntoCommonFolder(source + scriptFile, destination + scriptFile);
  }
}

void TPackageInstaller::MoveFolder(const QString& source, const QString& target) {
  FHost.WriteLog(Format(Msg::MoveFolderFmt, {source, target}));
  // A missing source is logged and otherwise ignored.
  if (!QFileInfo(source).isDir()) return;
  ForceDirectoryPath(target);
  if (!QFileInfo(target).isDir()) throw Exception(Format(Msg::DestinationNotCreatedFmt, {target}));
  // Name order fixes the order of the moves and of their journal entries; hidden and system files
  // are included.
  const QFileInfoList entries =
      QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    // Only files directly in the folder move; subfolders and their contents stay behind.
    if (entry.isDir()) continue;
    const QString from = WithDelim(source) + entry.fileName();
    // Files CanDeletePath turns down stay in the source.
    if (CanDeletePath(from, FHost)) MoveIntoCommonFolder(from, WithDelim(target) + entry.fileName());
  }
}

void TPackageInstaller::UpdatePackageNumber(int number) {
  auto close = [this] {
    try {
      if (ibDB.Connected()) ibDB.Close();
    } catch (...) {
      // The number is recorded or its failure logged; a failed detach changes neither.
    }
  };
  // Without a connection the package is not recorded: the run stops here rather than go on
  // as if it were.
  Finally(
      [&] {
        // An existing connection is reused, and is closed afterwards as well.
        if (!ibDB.Connected()) ibDB.Open();
        // Both statements are tried in turn; a failure of the first does not keep the second from
        // running.
        for (const char* statement : {Msg::PackageNumberSql, Msg::PackageInstalledSql}) {
          const QString sql = Format(statement, {number});
          try {
            ibDB.Execute(sql);
          } catch (const std::exception& e) {
            FHost.WriteLog(Format(Msg::PackageNumberFailedFmt, {sql, ExceptionMessage(e)}), TLogColor::clRed);
          }
        }
      },
      close);
}

void TPackageInstaller::CheckPackage(const QString& updateFolder, const QString& package, bool& needBackup,
                                     bool& needLogout) {
  // The outputs are reset first, so they read false if the check raises.
  needBackup = false;
  needLogout = false;
  const TPackageCheck check =
      ::CheckPackage(updateFolder, package, FSettings.Metadata,
                     [this](const QString& text, bool showBar, const QString& caption, int position, int max) {
                       FHost.ShowProgress(text, showBar, caption, position, max);
                     });
  needBackup = check.NeedBackup;
  needLogout = check.NeedLogout;
}

bool TPackageInstaller::RunScript(const QString& scriptPath) {
  // Calls the runner with only the host, database and settings, without the journal and commit
  // arguments RunCommand passes.
  return ::RunScript(FHost, ibDB, FSettings.DBParameters, FSettings.SkipNonExistingScriptCommands, scriptPath);
}

int TPackageInstaller::RunProgram(const QString& programFile, const QString& folder, const QString& parameters,
                                  const QString& updateFolder) {
  // The program also gets the common folder and the database.
  return ::RunProgram(FHost, programFile, folder, parameters, updateFolder, FSettings.CommonFolder, ibDB);
}
