// The update run: from the installed package number up to the newest the server offers.
// Login, download, unpack, install, and the version report once installation has started;
// the unpack folder is removed and the running flag cleared on every way out.
#include "app/TUpdater.h"

#include "app/TRunLock.h"
#include "Messages.h"
#include "config/UpdaterSettings.h"
#include "libs/Exception.h"
#include "libs/Finally.h"
#include "libs/Format.h"
#include "libs/Utilities.h"

#include <QFileInfo>

void TUpdater::TakeRunLock(const QString& updatesFolder) {
  try {
    FRunLock = std::make_unique<TRunLock>(updatesFolder, [this](const QString& line) { WriteLog(line, TLogColor::clRed); });
  } catch (const std::exception& e) {
    WriteLog(ExceptionMessage(e), TLogColor::clRed);
    throw;
  }
}

void TUpdater::WithRunLock(const std::function<void()>& body) {
  const QString updatesFolder = MakeUpdatePath(FCommonFolder);
  // Without an updates folder no update run can work on this installation, so there is nothing
  // to keep apart from; within an update run the run's own lock covers the services it calls.
  if (FRunLock || FCommonFolder.isEmpty() || !QFileInfo(updatesFolder).isDir()) {
    body();
    return;
  }
  TakeRunLock(updatesFolder);
  Finally(body, [this] { FRunLock.reset(); });
}

TUpdatePlan TUpdater::PlanUpdate() {
  TUpdatePlan plan;
  plan.From = plan.To = {FMetadataMajor, FMetadataMinor};
  if (!PackagesAvailable()) return plan;
  ShowProgressAndLog(Format(Msg::LoginGroupFmt, {Msg::ProductName}));
  if (WebLogin(FServerURL) < 1) throw Exception(Msg::AuthenticationError);
  DownloadPackages(true);
  QString unpackFolder;
  Finally(
      [&] {
        if (!CreateTempFolder(unpackFolder)) unpackFolder.clear();
        if (unpackFolder.trimmed().isEmpty()) throw Exception(Msg::FailedToCreateTempFolder);
        UnpackPackages(unpackFolder);
        plan = ::PlanUpdate(unpackFolder, FPackages, {FMetadataMajor, FMetadataMinor}, FMetadataUpdateRequired,
                            CountConnectedUsers(),
                            [this](const QString& text, bool showBar, const QString& caption, int position, int max) {
                              ShowProgress(text, showBar, caption, position, max);
                            });
      },
      [&] {
        if (!unpackFolder.isEmpty()) DeleteFolder(unpackFolder);
        HideProgress();
      });
  return plan;
}

void TUpdater::RunUpdate(bool unattended) {
  if (!PackagesAvailable()) return;
  SetUpdating(true);
  Finally(
      [&] {
        const QString updatesFolder = MakeUpdatePath(FCommonFolder);
        if (GetTempFileNameIn(updatesFolder).isEmpty()) {
          const QString message = Format(Msg::InstallPathNotWritableFmt, {updatesFolder});
          WriteLog(message, TLogColor::clRed);
          throw Exception(message);
        }
        TakeRunLock(updatesFolder);
        FInterruptible = true;  // until Install starts to change the installation
        if (!unattended && FMetadataUpdateRequired) {
          WriteLog(Msg::MetadataChangesWarning, TLogColor::clRed);
          if (Prompts().MessageDlg(Msg::MetadataChangesWarning, TMsgDlgType::mtWarning, mbOK | mbAbort, mbOK) == mrAbort)
            throw Exception(Msg::AbortedByUser);
        }
        ShowProgressAndLog(Format(Msg::LoginGroupFmt, {Msg::ProductName}));
        const int accountId = WebLogin(FServerURL);
        if (accountId < 1) throw Exception(Msg::AuthenticationError);

        bool cancelled = false;
        try {
          DownloadPackages(unattended);
          QString unpackFolder;
          Finally(
              [&] {
                // A name whose folder this run did not make is never used, nor deleted afterwards.
                if (!CreateTempFolder(unpackFolder)) unpackFolder.clear();
                if (unpackFolder.trimmed().isEmpty() || unpackFolder.trimmed() == QStringLiteral("\\"))
                  throw Exception(Msg::FailedToCreateTempFolder);
                UnpackPackages(unpackFolder);
                Finally([&] { cancelled = Install(unpackFolder, unattended, *this); },
                        [&] {
                          EndInterruptible();
                          ReportClientVersion(accountId);
                        });
              },
              [&] {
                EndInterruptible();
                if (!unpackFolder.isEmpty()) DeleteFolder(unpackFolder);
              });
          RefreshStatus(false);
        } catch (const std::exception& e) {
          EndInterruptible();
          WriteLog(Format(Msg::StartupErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
          throw;
        }
        if (!cancelled) Prompts().MessageDlg(Msg::AllUpdatesInstalled, TMsgDlgType::mtInformation, mbOK, mbOK);
      },
      [&] {
        EndInterruptible();
        FRunLock.reset();
        SetUpdating(false);
        HideProgress();
      });
}
