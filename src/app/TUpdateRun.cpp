/*
 * Drives the update run as nested Guarded layers. Run sets the busy flag and ends the journal by
 * outcome; RunSteps takes the lock and logs in. DownloadAndInstall, UnpackAndInstall and
 * InstallAndReport each add one layer, so on every way out the clean-ups run innermost first:
 * version report, unpack-folder removal, then journal and lock release. FUnpackFolder is shared by
 * the unpack, the journal, the installation and the clean-ups. Plan and Rehearse reuse login,
 * download and unpack without lock or journal; only Rehearse marks the controller busy.
 */
#include "app/TUpdateRun.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "app/TUpdater.h"
#include "config/UpdaterSettings.h"
#include "database/DatabaseProbe.h"
#include "libs/Finally.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFileInfo>

void TUpdateRun::Guarded(const std::function<void()>& body, const std::function<void()>& cleanUp) {
  FinallyKeepFirst(
      body,
      [&] {
        // The interruptible stretch ends before any clean-up. A close request made during the
        // clean-up therefore waits instead of raising EAbort partway through it.
        U.EndInterruptible();
        cleanUp();
      },
      [this](const std::exception& e) {
        // Only a failing clean-up reaches this handler, and it logs the failure in red.
        U.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
      });
}

void TUpdateRun::Run(bool unattended) {
  // With nothing to install, no flag changes and nothing is cleared.
  if (!U.PackagesAvailable()) return;
  U.SetUpdating(true);
  U.FInstallWarnings.clear();
  U.FInterruptedRun.clear();
  Guarded(
      [&] {
        try {
          RunSteps(unattended);
        } catch (const EAbort&) {
          // A close request ends the journal as "stopped" and any other error as "failed". Before
          // BeginJournal no journal exists, so EndJournal does nothing.
          EndJournal(QStringLiteral("stopped"), QString());
          throw;
        } catch (const std::exception& e) {
          EndJournal(QStringLiteral("failed"), ExceptionMessage(e));
          throw;
        }
      },
      [&] {
        // The journal object is dropped before the lock is released.
        U.FJournal.reset();
        U.FRunLock.reset();
        U.SetUpdating(false);
        U.HideProgress();
      });
}

void TUpdateRun::RunSteps(bool unattended) {
  const QString updatesFolder = MakeUpdatePath(U.FCommonFolder);
  RequireWritableFolder(updatesFolder);
  // The lock is taken before the login and before the journal. The recovery in BeginJournal relies
  // on this.
  U.TakeRunLock(updatesFolder);
  U.FInterruptible = true;  // until the installation starts to change anything
  if (!unattended) WarnAboutMetadataChanges();
  const int accountId = Login();
  bool cancelled = false;
  // From the download on, an error is also the run log's "Error:" line.
  U.WithErrorLine([&] { cancelled = DownloadAndInstall(accountId, unattended); });
  // The run has ended before the closing box: a run left at the box is not a cut-off one.
  EndJournal(cancelled                      ? QStringLiteral("cancelled")
             : U.FInstallWarnings.isEmpty() ? QStringLiteral("success")
                                            : QStringLiteral("warnings"),
             U.FInstallWarnings.join(QLatin1Char('\n')));
  if (cancelled) return;
  if (U.FInstallWarnings.isEmpty()) {
    U.Prompts().MessageDlg(Msg::AllUpdatesInstalled, TMsgDlgType::mtInformation, mbOK, mbOK);
    return;
  }
  // Installed, but not everything went as the package meant: never shown as plain success.
  const QString message = Format(Msg::AllUpdatesInstalledWithWarningsFmt, {U.FInstallWarnings.join(QLatin1Char('\n'))});
  U.WriteLog(message, TLogColor::clMaroon);
  U.Prompts().MessageDlg(message, TMsgDlgType::mtWarning, mbOK, mbOK);
}

void TUpdateRun::RequireWritableFolder(const QString& updatesFolder) {
  // The folder is probed by creating a temporary file name in it. An empty name means the folder
  // is not writable.
  if (!GetTempFileNameIn(updatesFolder).isEmpty()) return;
  const QString message = Format(Msg::InstallPathNotWritableFmt, {updatesFolder});
  U.WriteLog(message, TLogColor::clRed);
  throw Exception(message);
}

void TUpdateRun::WarnAboutMetadataChanges() {
  if (!U.FMetadataUpdateRequired) return;
  U.WriteLog(Msg::MetadataChangesWarning, TLogColor::clRed);
  if (U.Prompts().MessageDlg(Msg::MetadataChangesWarning, TMsgDlgType::mtWarning, mbOK | mbAbort, mbOK) == mrAbort)
    throw Exception(Msg::AbortedByUser);
}

int TUpdateRun::Login() {
  U.ShowProgressAndLog(Format(Msg::LoginGroupFmt, {Msg::ProductName}));
  const int accountId = U.WebLogin(U.FServerURL);
  // WebLogin returns 0 on cancel, so a cancel surfaces here as an authentication error.
  if (accountId < 1) throw Exception(Msg::AuthenticationError);
  return accountId;
}

bool TUpdateRun::DownloadAndInstall(int accountId, bool unattended) {
  bool cancelled = false;
  Guarded(
      [&] {
        U.DownloadPackages(unattended);
        cancelled = UnpackAndInstall(accountId, unattended);
      },
      [] {});
  // The status refresh is skipped when the body raised.
  U.RefreshStatus(false);
  return cancelled;
}

bool TUpdateRun::UnpackAndInstall(int accountId, bool unattended) {
  bool cancelled = false;
  Guarded(
      [&] {
        // The folder is set before BeginJournal so that the journal's "unpack" field names it.
        FUnpackFolder = NewUnpackFolder();
        BeginJournal();
        U.UnpackPackages(FUnpackFolder);
        if (U.FRehearse) RehearseBeforeInstall();
        cancelled = InstallAndReport(accountId, unattended);
      },
      [&] {
        // An empty name means this run never made a folder, so there is nothing to delete.
        if (!FUnpackFolder.isEmpty()) U.DeleteFolder(FUnpackFolder);
      });
  return cancelled;
}

bool TUpdateRun::InstallAndReport(int accountId, bool unattended) {
  bool cancelled = false;
  // The server hears of the versions reached whatever the installation did.
  Guarded([&] { cancelled = U.Install(FUnpackFolder, unattended, U.Services()); },
          [&] { U.ReportClientVersion(accountId); });
  return cancelled;
}

void TUpdateRun::BeginJournal() {
  const QString updatesFolder = MakeUpdatePath(U.FCommonFolder);
  // The earlier journal is recovered only here, with the lock held. A journal file still present
  // afterwards means recovery failed, so this run refuses to start.
  U.RecoverInterruptedRun();  // under this run's lock: a journal left now is a cut-off run's
  if (QFileInfo::exists(updatesFolder + QLatin1String(TRunJournal::FileName)))
    throw Exception(Msg::RecoveryIncompleteStopsRun);
  QString created;
  try {
    // If the creation stamp cannot be read, "created" stays empty and the installation step
    // reports the cause.
    created = ReadCreationStamp(U.ibDB);
  } catch (const std::exception&) {
    // Not known: nothing is taken over from an earlier run; the installation says why it fails.
  }
  U.FJournal = std::make_unique<TRunJournal>(
      updatesFolder, U.JournalStartFields() +
                         TJournalFields{{QStringLiteral("created"), created},
                                        {QStringLiteral("unpack"), FUnpackFolder},
                                        {QStringLiteral("installed"), QString::number(U.FPackageNumber)},
                                        {QStringLiteral("available"), QString::number(U.FAvailablePackageNumber)}});
  // The last run's journal and the creation stamp decide what is resumed. Only a non-empty resume
  // takes over the last run's kept folder, and the carried records are then copied into the new
  // journal.
  U.FResume =
      TResumeState::FromJournal(TRunJournal::Read(updatesFolder + QLatin1String(TRunJournal::LastFileName)), created);
  if (!U.FResume.Empty()) U.FJournal->TakeOverLastRunFolder();
  for (const TJournalRecord& record : U.FResume.Carried()) U.FJournal->Carry(record);
}

void TUpdateRun::EndJournal(const QString& result, const QString& message) {
  if (!U.FJournal) return;
  try {
    U.FJournal->End(result, message);
  } catch (const std::exception& e) {
    U.WriteLog(ExceptionMessage(e), TLogColor::clRed);
  }
  // The resume state is cleared even when writing the end record failed.
  U.FResume = TResumeState();
}

QString TUpdateRun::NewUnpackFolder() {
  // A name whose folder this run did not make is never used, nor deleted afterwards.
  QString folder;
  if (!CreateTempFolder(folder)) folder.clear();
  // Empty, blank and lone-backslash names are refused, so DeleteFolder never receives them.
  if (folder.trimmed().isEmpty() || folder.trimmed() == QStringLiteral("\\"))
    throw Exception(Msg::FailedToCreateTempFolder);
  return folder;
}

TUpdatePlan TUpdateRun::Plan() {
  TUpdatePlan plan;
  // With nothing available, the plan reports the same version as both start and end.
  plan.From = plan.To = {U.FMetadataMajor, U.FMetadataMinor};
  if (!U.PackagesAvailable()) return plan;
  Login();
  U.DownloadPackages(true);
  Finally(
      [&] {
        FUnpackFolder = NewUnpackFolder();
        U.UnpackPackages(FUnpackFolder);
        plan = ::PlanUpdate(
            FUnpackFolder, U.FPackages, {U.FMetadataMajor, U.FMetadataMinor}, U.FMetadataUpdateRequired,
            U.CountConnectedUsers(),
            [this](const QString& text, bool showBar, const QString& caption, int position, int max) {
              U.ShowProgress(text, showBar, caption, position, max);
            },
            U.PendingResume());
      },
      [&] {
        // The unpack folder is deleted and the progress hidden whether or not planning succeeded.
        if (!FUnpackFolder.isEmpty()) U.DeleteFolder(FUnpackFolder);
        U.HideProgress();
      });
  return plan;
}

void TUpdateRun::RehearseBeforeInstall() {
  const TRehearsalReport report = U.Rehearsal().Rehearse(FUnpackFolder, U.FPackages, false);
  if (report.Failed) throw Exception(Format(Msg::RehearsalStopsRunFmt, {report.Failure}));
}

TRehearsalReport TUpdateRun::Rehearse(bool keep) {
  TRehearsalReport report;
  report.From = report.To = {U.FMetadataMajor, U.FMetadataMinor};
  if (!U.PackagesAvailable()) {
    U.WriteLog(Msg::PlanNothing);
    return report;
  }
  U.SetUpdating(true);      // the other commands wait while the copy is made and worked on
  U.FInterruptible = true;  // nothing of the installation changes: a close ends it at once
  // No lock and no journal are used here. The clean-up clears the busy flag, and Guarded ends the
  // interruptible stretch first.
  Guarded(
      [&] {
        Login();
        U.WithErrorLine([&] {
          U.DownloadPackages(true);
          Finally(
              [&] {
                FUnpackFolder = NewUnpackFolder();
                U.UnpackPackages(FUnpackFolder);
                report = U.Rehearsal().Rehearse(FUnpackFolder, U.FPackages, keep);
              },
              [&] {
                if (!FUnpackFolder.isEmpty()) U.DeleteFolder(FUnpackFolder);
              });
        });
      },
      [&] {
        U.SetUpdating(false);
        U.HideProgress();
      });
  return report;
}
