// The controller's operations: each hands its state to the subsystem that does the work and
// takes the results back into the controller's fields.
#include "app/TUpdater.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "app/TRunRollback.h"
#include "config/LoadSettings.h"
#include "config/UpdaterSettings.h"
#include "database/DatabaseProbe.h"
#include "libs/Finally.h"
#include "libs/THttpClient.h"
#include "libs/Utilities.h"
#include "packages/PackageCache.h"
#include "packages/PackageDownload.h"
#include "packages/PackageFiles.h"
#include "packages/TDBUpdateCommands.h"
#include "packages/UnpackPackages.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"
#include "web/ClientReport.h"
#include "web/TNewVersionException.h"
#include "web/UpdateCheck.h"
#include "web/WebLogin.h"

#include <QFileInfo>

// --- settings file

void TUpdater::LoadSettings() {
  TLoadedSettings settings{FDBParameters,    FServerURL,    FCheckURL, FDownloadURL,
                           FFirebirdFolder,  FCommonFolder, FUseGbak,  FSkipNonExistingScriptCommands,
                           FCheckEmptyFiles, FVerifyBackup, FRehearse, THttpClient::ProxySetting(),
                           FTrustedKeys};
  // Loading writes into the struct built above from the current fields, so any value it leaves
  // untouched keeps its present one; TakeSettings is the closing step passed to Finally, so
  // whatever loading set before it failed is still taken back.
  Finally([&] { ::LoadSettings(srvConfig, settings, ibDB, *this); }, [&] { TakeSettings(settings); });
}

void TUpdater::TakeSettings(const TLoadedSettings& settings) {
  FDBParameters = settings.DBParameters;
  FServerURL = settings.ServerURL;
  FCheckURL = settings.CheckURL;
  FDownloadURL = settings.DownloadURL;
  FFirebirdFolder = settings.FirebirdFolder;
  FCommonFolder = settings.CommonFolder;
  // An empty common folder clears the scratch mark folder rather than building an update path from
  // nothing.
  FServices.SetScratchMarkFolder(FCommonFolder.isEmpty() ? QString() : MakeUpdatePath(FCommonFolder));
  FUseGbak = settings.UseGbak;
  FSkipNonExistingScriptCommands = settings.SkipNonExistingScriptCommands;
  FCheckEmptyFiles = settings.CheckEmptyFiles;
  FVerifyBackup = settings.VerifyBackup;
  FRehearse = settings.Rehearse;
  FTrustedKeys = settings.TrustedKeys;
  // The proxy is set on THttpClient itself, not on one client, so it holds for every request made
  // afterwards.
  THttpClient::SetProxySetting(settings.Proxy);
}

// --- database probe

void TUpdater::ProbeDatabase() {
  TDatabaseState state;
  // Reset first, so a probe that throws leaves 0 users rather than an earlier count; the count
  // below runs only when the probe succeeded.
  FUsersConnected = 0;
  Finally([&] { ::ProbeDatabase(ibDB, state, *this); },
          [&] {
            FServerVersion = state.ServerVersion;
            FPackageNumber = state.PackageNumber;
            FMetadataMajor = state.MetadataMajor;
            FMetadataMinor = state.MetadataMinor;
            FEdition = state.Edition;
            FShutdownMode = state.ShutdownMode;
          });
  FUsersConnected = CountConnectedUsers();
  WriteLog(Format(Msg::UsersConnectedFmt, {FUsersConnected}));
}

void TUpdater::WithJournal(const QString& kind, const std::function<void()>& body) {
  // A journal is kept only while this controller holds a run lock, since the journal lives in the
  // updates folder. A nested call finds FJournal set and writes into the outer journal.
  if (!FRunLock || FJournal) {
    body();  // no updates folder to keep a journal in, or within a run that keeps its own
    return;
  }
  FJournal = std::make_unique<TRunJournal>(MakeUpdatePath(FCommonFolder),
                                           TJournalFields{{QStringLiteral("kind"), kind}} + JournalStartFields());
  Finally(body, [this] {
    // The journal is moved out of FJournal before it is ended, so the field is already empty if
    // End throws and the next WithJournal starts a new journal.
    std::unique_ptr<TRunJournal> journal = std::move(FJournal);
    journal->End(QStringLiteral("ended"), QString(), false);
  });
}

void TUpdater::RollbackLastRun() { TRunRollback(*this).Run(); }

void TUpdater::BackupRestoreCycle() {
  FServices.BackupRestoreCycle();
  RefreshShutdownMode();
}

void TUpdater::ShutdownCommand() {
  FServices.ShutdownCommand();
  RefreshShutdownMode();
}

void TUpdater::OnlineCommand() {
  FServices.OnlineCommand();
  RefreshShutdownMode();
}

void TUpdater::RefreshShutdownMode() {
  // A failed open or read is swallowed on purpose, and RefreshStatus below still runs, so the view
  // is redrawn with the last known mode.
  try {
    ibDB.Open();
    FShutdownMode = ::ReadShutdownMode(ibDB);
    ibDB.Close();
  } catch (const std::exception&) {
    // Not attachable (a full shutdown, the server gone): the state stays as last known.
  }
  RefreshStatus(true);
}

void TUpdater::ReadDatabaseVersion() {
  TDatabaseState state;
  // The state is seeded with the current values, so a read that fills only some of them leaves the
  // others as they were.
  state.PackageNumber = FPackageNumber;
  state.MetadataMajor = FMetadataMajor;
  state.MetadataMinor = FMetadataMinor;
  Finally([&] { ::ReadDatabaseVersion(ibDB, state); },
          [&] {
            FPackageNumber = state.PackageNumber;
            FMetadataMajor = state.MetadataMajor;
            FMetadataMinor = state.MetadataMinor;
          });
}

int TUpdater::CountConnectedUsers() { return ::CountConnectedUsers(ibDB); }

// --- update server requests

void TUpdater::CheckForUpdates() {
  // The offer fields are cleared before asking, so a failed check leaves no offer from an earlier
  // one standing.
  FAvailablePackageNumber = 0;
  FServerMetadataMajor = 0;
  FServerMetadataMinor = 0;
  FMetadataUpdateRequired = false;
  FServerMessage.clear();
  TServerOffer offer;
  try {
    offer = ::CheckForUpdates(*this, FServerURL, FCheckURL, Installed());
  } catch (const TNewVersionException&) {
    // A newer updater version marks the close as confirmed, so the window can close without
    // asking; the exception still goes on to the caller.
    FCloseConfirmed = true;
    throw;
  }
  FAvailablePackageNumber = offer.AvailablePackageNumber;
  FServerMetadataMajor = offer.MetadataMajor;
  FServerMetadataMinor = offer.MetadataMinor;
  FMetadataUpdateRequired = offer.MetadataUpdateRequired;
  FServerMessage = offer.Message;
}

int TUpdater::WebLogin(const QString& serverURL) { return ::WebLogin(serverURL, Prompts()); }

void TUpdater::ReportClientVersion(int accountId) {
  ::ReportClientVersion(*this, ibDB, FServerURL, accountId, Installed());
}

// --- package pipeline

void TUpdater::DownloadPackages(bool unattended) {
  ::DownloadPackages(
      *this, FDownloadURL, FEdition, FPackageNumber, FAvailablePackageNumber, unattended,
      [this](const QString& source, const QString& target) { MoveFile(source, target); }, FTrustedKeys);
}

bool TUpdater::CanDeletePath(const QString& path) { return ::CanDeletePath(path, *this); }

void TUpdater::DeleteFolder(const QString& folder) { ::DeleteFolder(folder, *this); }

void TUpdater::UnpackPackages(const QString& unpackFolder) {
  ::UnpackPackages(*this, FPackageNumber, FAvailablePackageNumber, unpackFolder, FPackages, FTrustedKeys);
}

// --- installation

TInstallSettings TUpdater::InstallSettings(bool rehearsal, const TResumeState& resume) const {
  return {FCommonFolder,
          FDBParameters,
          FSkipNonExistingScriptCommands,
          {FMetadataMajor, FMetadataMinor},
          FMetadataUpdateRequired,
          FVerifyBackup,
          rehearsal,
          {},
          resume};
}

TPackageInstaller TUpdater::Installer() {
  return TPackageInstaller(*this, *this, ibDB, FCopies, InstallSettings(false, FResume));
}

TJournalFields TUpdater::JournalStartFields() const {
  // FRunLock must be set here; WithJournal, the only caller shown, checks this first. The holder
  // fields are read back from the lock file.
  const TRunLock::THolder self = TRunLock::ReadHolder(FRunLock->Path());
  return {{QStringLiteral("host"), self.Host},
          {QStringLiteral("user"), self.User},
          {QStringLiteral("pid"), QString::number(self.Pid)},
          {QStringLiteral("database"), ibDB.DBName()}};
}

TResumeState TUpdater::PendingResume() {
  // The rehearsal does what the run would do: it resumes as the run would.
  if (FJournal) return FResume;
  try {
    return TResumeState::FromJournal(
        TRunJournal::Read(MakeUpdatePath(FCommonFolder) + QLatin1String(TRunJournal::LastFileName)),
        ::ReadCreationStamp(ibDB));
  } catch (const std::exception&) {
    return {};
  }
}

TUpdateRehearsal TUpdater::Rehearsal() {
  return TUpdateRehearsal(*this, FServices, InstallSettings(true, PendingResume()));
}

bool TUpdater::Install(const QString& tempFolder, bool unattended, TInstallServices& services) {
  // A metadata update needs the database updates of the packages to be there at all.
  if (!FPackages.empty())
    FMetadataUpdateRequired =
        FMetadataUpdateRequired &&
        QFileInfo(AppendCharIfMissing(tempFolder, QLatin1Char(PathDelim)) + QStringLiteral("updDB")).isDir();
  TPackageInstaller installer = Installer();
  bool cancelled = false;
  FInstallWarnings.clear();
  // The warnings and the shutdown mode are taken back even when the installation throws, so the
  // view shows what the partial run left.
  Finally([&] { cancelled = installer.Install(tempFolder, unattended, FPackages, services); },
          [&] {
            FInstallWarnings = installer.Warnings();
            RefreshShutdownMode();  // the installation brought the database online if it shut it down
          });
  // True means the installation was cancelled, not that it succeeded; RunUpdate uses it to skip
  // the "all installed" message.
  return cancelled;
}

TMetadataVersion TUpdater::RereadDatabaseVersion() {
  ReadDatabaseVersion();
  RefreshStatus(true);
  return {FMetadataMajor, FMetadataMinor};
}

int TUpdater::RecountConnectedUsers() {
  FUsersConnected = CountConnectedUsers();
  return FUsersConnected;
}

void TUpdater::RunScriptCommand(const QString& scriptPath) {
  StartLog();
  WithErrorLine([&] {
    // The order matters: settings give the common folder that recovery and the run lock need, and
    // the probe fills the state that RefreshStatus shows.
    LoadSettings();
    RecoverInterruptedRun();
    ProbeDatabase();
    RefreshStatus(false);
    // The script runs under the run lock, so it cannot overlap an update run on the same
    // installation.
    WithRunLock([&] {
      // Asked for by name: a missing script is an error here, whatever the updates skip.
      if (!Installer().RunScript(scriptPath)) throw Exception(Format(Msg::ScriptFileMissingFmt, {scriptPath}));
    });
  });
}

void TUpdater::ClearCache() {
  ::ClearPackageCache(*this, [this] { FView.FlagsChanged(); });
}
