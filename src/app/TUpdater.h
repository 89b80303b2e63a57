#pragma once
#include "app/TRunLogFile.h"
#include "app/TUpdaterView.h"
#include "config/TDBParameters.h"
#include "database/TDatabaseServices.h"
#include "database/TInstallServices.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TFileCopies.h"
#include "libs/TOperationHost.h"
#include "libs/TRunLockScope.h"
#include "libs/TXMLConfig.h"
#include "libs/TrustedKeys.h"
#include "packages/TInstallControl.h"
#include "packages/TPackage.h"
#include "packages/TPackageInstaller.h"
#include "packages/TResumeState.h"
#include "packages/TUpdateRehearsal.h"
#include "packages/UpdatePlan.h"
#include "web/InstalledVersion.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct TLoadedSettings;
class TTerminationSignals;

// Where the update check stands: the status shows its result only once it completed.
enum class TCheckState { NotChecked, Checking, Failed, Completed };
class TRunLock;

// The controller: holds the program's state (settings, the database's and the server's
// versions, the run's packages, the busy flags), runs the startup sequence and the status,
// and composes the operations of the subsystems: the database services (TDatabaseServices),
// the installer (TPackageInstaller) and the update run (TUpdateRun), to which it is the host
// (run log, progress, prompts, event processing, flags, run lock). It reaches the person only
// through its view; the window and the command line are two such views, and they talk to the
// controller only. One thread: the view's event processing at every log line and progress
// step lets timers and clicks run in the middle of work, and the flags Ready, Updating and
// ServiceRunning keep work from overlapping.
class TUpdater : public TOperationHost, public TRunLockScope, private TInstallControl {
public:
  explicit TUpdater(TUpdaterView& view);
  ~TUpdater() override;
  TUpdater(const TUpdater&) = delete;
  TUpdater& operator=(const TUpdater&) = delete;

  TUpdaterView& View() const { return FView; }

  // --- run log: every line is shown by the view and stored in this start's log file
  void StartLog();
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override;
  void Trace(const QString& text) override;
  const QString& LogFileName() const { return FLog.FileName(); }
  const QStringList& LogLines() const { return FLog.Lines(); }

  // --- what operations use of the view
  TPrompts& Prompts() override { return FView.Prompts(); }
  void SetStage(int n) override { FView.SetStage(n); }
  void StepStage() override { FView.StepStage(); }
  void CompleteStage() override { FView.CompleteStage(); }
  void SetStageMax(int n, int max) override { FView.SetStageMax(n, max); }
  void ShowProgress(const QString& text, bool showBar = false, const QString& caption = QString(), int position = 0,
                    int max = 0) override;
  void HideProgress() override { FView.HideProgress(); }
  void ShowTransferProgress(const QString& text, const QString& caption, qint64 received, qint64 total) override {
    FView.TransferProgress(text, caption, received, total);
    ProcessMessages();
  }
  // Raises EAbort once when a close was asked for while nothing ran, ending the running handler;
  // also touches the run lock while one is held.
  void ProcessMessages() override;

  // --- startup and status
  // The startup sequence: new log, settings, database probe, update check. Sets Ready on
  // success; logs "Error: ..." in red and raises on failure (TNewVersionException when the
  // server demands a newer Updater; CloseConfirmed is then set). Without CheckForUpdates the
  // sequence ends after the database probe (what the database commands of the command line need).
  void RunStartup(bool checkForUpdates = true);
  // The Check command: the update check, then the status.
  void Check();
  // The idle refresh: recount the users (with a shorter connect timeout) and show the status.
  // A failure is logged in red once and shown in the status; no error is raised, and the
  // refresh is retried at IdleRefreshInterval until a count succeeds.
  void RefreshUsers();
  static constexpr int IdleRefreshMs = 3000;
  static constexpr int IdleRetryMs = 30000;
  // Seconds the idle count waits for the database server: the window does not answer meanwhile.
  static constexpr int IdleConnectTimeout = 5;
  // Milliseconds until the next idle refresh: longer while the count fails.
  int IdleRefreshInterval() const;
  bool UsersRefreshFailed() const { return !FUsersRefreshError.isEmpty(); }
  const QString& UsersRefreshError() const { return FUsersRefreshError; }
  TCheckState CheckState() const { return FCheckState; }
  // Tells the view the status changed, then processes events.
  void RefreshStatus(bool keepDetail);
  bool PackagesAvailable() const { return FPackageNumber < FAvailablePackageNumber; }
  // What this start found and did about an earlier update run that did not end (red lines);
  // empty when there was none. Cleared when a new update run starts.
  const QStringList& InterruptedRun() const { return FInterruptedRun; }
  static QString EditionName(int index);
  // The progress detail line of the status: what the server offers, or that nothing is.
  QString StatusDetail() const;

  // --- flags; every change is announced to the view at once
  bool Ready() const { return FReady; }
  bool Updating() const { return FUpdating; }
  bool ServiceRunning() const { return FServiceDepth > 0; }
  bool Busy() const override { return FUpdating || ServiceRunning(); }
  TRunJournal* Journal() override { return FJournal.get(); }
  bool CloseConfirmed() const { return FCloseConfirmed; }
  void SetUpdating(bool value);
  // Nests: the flag holds until the outermost service has ended, so a command made of several
  // services (the backup/restore cycle) counts as one step.
  void SetServiceRunning(bool value) override;

  // --- ending on SIGTERM or SIGINT
  // Each program calls it once at its start; from then on both signals reach RequestClose.
  void HandleTerminationSignals();
  // When nothing runs, sets CloseConfirmed, ends the running handler at its next event
  // processing and asks the view to close; while an update or a service runs, says in red
  // that the program closes when the running step has ended, and does so when the busy flag
  // clears. An update run stops early where that leaves nothing half-done: before it has
  // changed anything, and between two packages (the database online again).
  void RequestClose(int signal);
  bool ClosePending() const { return FCloseSignal != 0; }
  int CloseSignal() const { return FCloseSignal; }

  // --- state as the views show it
  const QString& CommonFolder() const { return FCommonFolder; }
  QString DatabaseName() const { return ibDB.DBName(); }
  const QString& ServerURL() const { return FServerURL; }
  const QString& ServerVersion() const { return FServerVersion; }
  const QString& ServerMessage() const { return FServerMessage; }
  int Edition() const { return FEdition; }
  int UsersConnected() const { return FUsersConnected; }
  int PackageNumber() const { return FPackageNumber; }
  int AvailablePackageNumber() const { return FAvailablePackageNumber; }
  int MetadataMajor() const { return FMetadataMajor; }
  int MetadataMinor() const { return FMetadataMinor; }
  int ServerMetadataMajor() const { return FServerMetadataMajor; }
  int ServerMetadataMinor() const { return FServerMetadataMinor; }
  bool MetadataUpdateRequired() const { return FMetadataUpdateRequired; }
  const TPackageList& Packages() const { return FPackages; }

  // --- operations
  // FPackageNumber, FMetadataMajor and FMetadataMinor from the database's version row.
  void ReadDatabaseVersion();
  // The web login; the account identifier, or 0 when the user cancelled.
  int WebLogin(const QString& serverURL);
  // Sends the installation's versions to the update server; a refusal is only logged.
  void ReportClientVersion(int accountId);
  // Download of the missing packages into the package cache (stage 2).
  void DownloadPackages(bool unattended);
  // Moves one file (also across file systems), replacing Target, with copy progress shown.
  void MoveFile(const QString& source, const QString& target) { FCopies.Move(source, target); }
  bool CanDeletePath(const QString& path);
  void DeleteFolder(const QString& folder);
  // Unpack of the run's packages into UnpackFolder, rebuilding FPackages (stage 3).
  void UnpackPackages(const QString& unpackFolder);
  // "Delete cache files".
  void ClearCache();

  // --- database services (TDatabaseServices): the menu commands and the operations
  TDatabaseServices& Services() { return FServices; }
  bool VerboseBackup() const { return FServices.VerboseBackup(); }
  void SetVerboseBackup(bool value) { FServices.SetVerboseBackup(value); }
  void BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) {
    FServices.BackupDatabase(unattended, keepDatedCopy, fileName);
  }
  void RestoreDatabase(bool unattended) { FServices.RestoreDatabase(unattended); }
  void ShutdownDatabase() { FServices.ShutdownDatabase(); }
  void BringDatabaseOnline() { FServices.BringDatabaseOnline(); }
  void BackupCommand() { FServices.BackupCommand(); }
  void RestoreCommand() { FServices.RestoreCommand(); }
  void BackupRestoreCycle();
  // Reads the shutdown mode again and shows it (after a shutdown or online command).
  void RefreshShutdownMode();
  void ShutdownCommand();
  void OnlineCommand();
  // The database's shutdown mode as the probe or the last shutdown/online command found it
  // (0 online); ShutdownStateText says what brings it online.
  int ShutdownMode() const { return FShutdownMode; }
  void ShowConnectedUsers() { FServices.ShowConnectedUsers(); }
  // "Roll back the last update" (TRunRollback): the installation as before the last update run.
  void RollbackLastRun();

  // --- installation (TPackageInstaller, made for each call with the settings and versions now)
  TPackageInstaller Installer();
  // A new log, the settings and the database probe, then one SQL script as an update runs
  // it; an error is written as "Error: ..." in red and raised.
  void RunScriptCommand(const QString& scriptPath);
  // Installs the run's packages from the unpack folder TempFolder (stage 4), with the database
  // shut down and backed up through Services when a database update requires it, and brought
  // online on every way out. True when the user refused to disconnect the other users.
  bool Install(const QString& tempFolder, bool unattended, TInstallServices& services);
  // What the last installation went on past (failed installer programs, skipped scripts);
  // empty when it plainly succeeded.
  const QStringList& InstallWarnings() const { return FInstallWarnings; }
  // Records the package as installed; a failing statement is written in red and skipped, a
  // database that cannot be connected raises its error.
  void UpdatePackageNumber(int number) { Installer().UpdatePackageNumber(number); }

  // --- the update run (TUpdateRun): login, download, unpack, install, version report;
  // Unattended: no metadata warning, no questions about cached packages or the backup.
  void RunUpdate(bool unattended);
  // Runs body holding the installation's run lock (one update, service or reset at a time);
  // raises, with a red line, when another live run holds it.
  void WithRunLock(const std::function<void()>& body) override;
  void WithJournal(const QString& kind, const std::function<void()>& body) override;
  // Logs in, downloads and unpacks like the update run, then works out what the run would do;
  // changes neither the database nor the common folder.
  TUpdatePlan PlanUpdate();
  // Logs in, downloads and unpacks like the update run, then rehearses the pending database
  // updates on a copy of the database, the report also in the run log; Keep keeps the copy.
  // Changes neither the database nor the common folder nor the recorded package.
  TRehearsalReport RehearseUpdate(bool keep);
  // The next runs rehearse before they install, whatever other/rehearse says (update --rehearse).
  void SetRehearseFirst(bool value) { FRehearse = FRehearse || value; }
  bool RehearseFirst() const { return FRehearse; }
  // The rehearsal, made for each call with the settings and versions now.
  // What the next run would take over from an earlier one that did not succeed.
  TResumeState PendingResume();
  // The settings and versions now, for the installer or (Rehearsal) the rehearsal.
  TInstallSettings InstallSettings(bool rehearsal, const TResumeState& resume) const;
  // The first fields of a journal: the run lock's holder (held) and the database.
  TJournalFields JournalStartFields() const;
  TUpdateRehearsal Rehearsal();

  // --- package number reset (app/ResetPackageNumber.cpp)
  // The new-number dialog, starting at Start; the number chosen, or 0 when cancelled.
  int AskNewPackageNumber(int start);
  // "Reset Package number": asks the new number; when it differs, records it in the database
  // under the run lock (a red line first), re-reads the database's version and runs the update
  // check again. Cancel or the same number changes nothing and writes nothing.
  void ResetPackageNumber();

  // --- settings (app/EditSettings.cpp)
  // The settings dialog with its common-folder row; true when it saved a new settings file,
  // after which the startup sequence is to run again. Nothing while an update or a service runs.
  bool EditSettings();

protected:
  // Startup steps (replaceable by tests).
  virtual void LoadSettings();
  virtual void ProbeDatabase();
  virtual void CheckForUpdates();
  virtual int CountConnectedUsers();

  TInstalledVersion Installed() const { return {FPackageNumber, FMetadataMajor, FMetadataMinor, FEdition}; }
  void SetReady(bool value);

  TUpdaterView& FView;
  TRunLogFile FLog;

  // Settings
  QString FCommonFolder;
  QString FServerURL;
  QString FCheckURL;
  QString FDownloadURL;
  QString FFirebirdFolder;
  bool FUseGbak = false;
  bool FCheckEmptyFiles = false;
  bool FVerifyBackup = true;
  bool FRehearse = false;           // the run rehearses on a copy of the database before it installs
  QList<TTrustedKey> FTrustedKeys;  // the keys packages must be signed with; none: not checked
  bool FSkipNonExistingScriptCommands = false;
  QStringList FInstallWarnings;
  TXMLConfig srvConfig;                                      // the settings file WebUpdate.conf
  TDBParameters FDBParameters{QStringLiteral("gds32.dll")};  // applied to ibDB by LoadSettings
  TFbDatabase ibDB;                                          // connection of the medical database

  // Database and server versions
  QString FServerVersion;
  int FEdition = 0;
  int FShutdownMode = 0;
  int FPackageNumber = 0;
  int FMetadataMajor = 0;
  int FMetadataMinor = 0;
  int FServerMetadataMajor = 0;
  int FServerMetadataMinor = 0;
  int FUsersConnected = 0;
  QString FServerMessage;
  bool FMetadataUpdateRequired = false;
  int FAvailablePackageNumber = 0;

  // Flags
  bool FCloseConfirmed = false;
  bool FUpdating = false;
  int FServiceDepth = 0;
  bool FReady = false;

  // The operations' parts that live as long as the controller
  TFileCopies FCopies{*this};  // file moves and copies with their progress
  TDatabaseServices FServices{*this, *this, ibDB, FCopies};

  // The current run
  TPackageList FPackages;                 // the run's packages in ascending number; owns them
  std::unique_ptr<TRunLock> FRunLock;     // held while an update run works on the installation
  std::unique_ptr<TRunJournal> FJournal;  // from the unpack to the end of an update run
  TResumeState FResume;                   // what the run takes over from an earlier one that did not end
  QStringList FInterruptedRun;
  void TakeRunLock(const QString& updatesFolder);

private:
  void TakeSettings(const TLoadedSettings& settings);
  friend class TUpdateRun;    // the run chain: the run lock and the interruptible stretch
  friend class TRunRecovery;  // the services and the folders an interrupted run left
  // Makes safe what an earlier run that did not end left (TRunRecovery), after the settings.
  void RecoverInterruptedRun();
  // Runs Body; an error is written as the red "Error: ..." line of the run log, then passed on.
  void WithErrorLine(const std::function<void()>& body);
  // What the installer asks of the run (TInstallControl).
  TMetadataVersion RereadDatabaseVersion() override;
  int RecountConnectedUsers() override;
  // Ends the update run with EAbort when a close was asked for: called where stopping leaves
  // no package half-installed.
  void StopIfCloseRequested() override;
  // From here on a close request waits for the run's end or its next stop point.
  void EndInterruptible() override { FInterruptible = FAbortPending = false; }
  // CheckForUpdates with CheckState kept and the status shown before and after.
  void RunUpdateCheck();
  void BusyChanged();

  TCheckState FCheckState = TCheckState::NotChecked;
  QString FUsersRefreshError;  // why the last idle count failed; empty after a good one
  std::unique_ptr<TTerminationSignals> FSignals;
  int FCloseSignal = 0;
  bool FAbortPending = false;
  // While an update run has changed nothing yet (login, download, unpack, its questions), a
  // close request ends it at the next event processing as it ends an idle handler.
  bool FInterruptible = false;
};
