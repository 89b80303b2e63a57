#include "app/TUpdater.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "config/DataFolders.h"
#include "libs/UpdaterVersion.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TTerminationSignals.h"
#include "web/TNewVersionException.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTime>
#include <algorithm>

TUpdater::TUpdater(TUpdaterView& view) : FView(view) { QDir().mkpath(GetUpdaterDataFolder() + Msg::LogFolderName); }

TUpdater::~TUpdater() = default;

// --- run log

void TUpdater::StartLog() {
  FView.LogStarted();
  FLog.Start();
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
  WriteLog(Format(Msg::LogHeaderFmt, {date, Msg::ProductName, Msg::UpdaterName, UpdaterVersion}), TLogColor::clBlack);
}

void TUpdater::WriteLog(const QString& text, TLogColor color, bool fileOnly) {
  const QString line = QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat) + QLatin1Char(' ') + text;
  if (fileOnly)
    FView.FileOnlyLine(line);
  else
    FView.LogLine(line, color);
  FLog.Add(line);
  ProcessMessages();
}

void TUpdater::Trace(const QString&) {}

void TUpdater::ProcessMessages() {
  if (FSignals) FSignals->EnsureInstalled();  // the client library replaces them on its first attachment
  if (FRunLock) FRunLock->Refresh();
  FView.ProcessMessages();
  // Only where stopping changes nothing: a service or an installation step runs to its end.
  if (FAbortPending && (!Busy() || FInterruptible)) {
    FAbortPending = false;
    throw EAbort(QString::fromUtf8(Msg::CloseRequested));
  }
}

void TUpdater::StopIfCloseRequested() {
  if (ClosePending()) throw EAbort(QString::fromUtf8(Msg::CloseRequested));
}

void TUpdater::ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) {
  FView.ShowProgress(text, showBar, caption, position, max);
  ProcessMessages();
}

// --- startup and status

void TUpdater::RunStartup(bool checkForUpdates) {
  SetReady(false);  // before anything can process events, so no idle refresh or command overlaps
  FCheckState = TCheckState::NotChecked;
  FUsersRefreshError.clear();
  SetStage(0);
  SetStage(1);
  StartLog();
  WithErrorLine([&] {
    try {
      StepStage();
      LoadSettings();
      RecoverInterruptedRun();
      StepStage();
      RefreshStatus(false);
      ProbeDatabase();
      StepStage();
      if (checkForUpdates)
        RunUpdateCheck();
      else
        RefreshStatus(false);
      StepStage();
      SetReady(true);
      CompleteStage();
    } catch (...) {
      RefreshStatus(false);
      throw;
    }
    RefreshStatus(false);
    if (FReady && !FServerMessage.trimmed().isEmpty() && PackagesAvailable())
      Prompts().MessageDlg(FServerMessage, TMsgDlgType::mtWarning, mbOK, mbOK);
  });
}

void TUpdater::WithErrorLine(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    WriteLog(Format(Msg::StartupErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
    if (dynamic_cast<const TNewVersionException*>(&e))
      FCloseConfirmed = true;  // the server demands a newer Updater: the window closes without asking
    throw;
  }
}

// The status points to the log, so the log holds the reason (the error box shows it too).
void TUpdater::Check() {
  WithErrorLine([this] { RunUpdateCheck(); });
}

void TUpdater::RunUpdateCheck() {
  FCheckState = TCheckState::Checking;
  RefreshStatus(false);
  try {
    CheckForUpdates();
  } catch (...) {
    FCheckState = TCheckState::Failed;
    RefreshStatus(false);
    throw;
  }
  FCheckState = TCheckState::Completed;
  RefreshStatus(false);
}

void TUpdater::RefreshUsers() {
  try {
    // A host that never answers would otherwise hold the window for the full connect timeout.
    const QScopedValueRollback<int> shorter(ibDB.ConnectParams().ConnectTimeout, IdleConnectTimeout);
    FUsersConnected = CountConnectedUsers();
  } catch (const std::exception& e) {
    const bool first = FUsersRefreshError.isEmpty();
    FUsersRefreshError = ExceptionMessage(e);
    if (first) WriteLog(Format(Msg::UsersRefreshFailedFmt, {FUsersRefreshError}), TLogColor::clRed);
    RefreshStatus(false);
    return;
  }
  FUsersRefreshError.clear();
  RefreshStatus(false);
}

int TUpdater::IdleRefreshInterval() const { return UsersRefreshFailed() ? IdleRetryMs : IdleRefreshMs; }

void TUpdater::RefreshStatus(bool keepDetail) {
  FView.StatusChanged(keepDetail);
  ProcessMessages();
}

QString TUpdater::EditionName(int index) {
  switch (index) {
    case 0: return Msg::EditionBasic;
    case 1: return Msg::EditionCorvani;
    default: return QString();
  }
}

QString TUpdater::StatusDetail() const {
  switch (FCheckState) {
    case TCheckState::NotChecked: return QString();
    case TCheckState::Checking: return QString::fromUtf8(Msg::CheckingForUpdates);
    case TCheckState::Failed: return QString::fromUtf8(Msg::UpdateCheckFailed);
    case TCheckState::Completed: break;
  }
  if (!PackagesAvailable()) return Msg::NoUpdateAvailable;
  return Format(Msg::AvailablePackageFmt, {FAvailablePackageNumber, FServerMetadataMajor, FServerMetadataMinor,
                                           FMetadataUpdateRequired ? QString(Msg::MetadataUpdateRequired) : QString()});
}

// --- flags

void TUpdater::SetReady(bool value) {
  FReady = value;
  FView.FlagsChanged();
}

void TUpdater::SetUpdating(bool value) {
  FUpdating = value;
  BusyChanged();
}

void TUpdater::SetServiceRunning(bool value) {
  const bool was = ServiceRunning();
  FServiceDepth = std::max(0, FServiceDepth + (value ? 1 : -1));
  if (ServiceRunning() != was) BusyChanged();
}

void TUpdater::BusyChanged() {
  FView.FlagsChanged();
  // The running step has ended: a close asked for meanwhile happens now.
  if (ClosePending() && !Busy() && !FCloseConfirmed) {
    FCloseConfirmed = true;
    FView.CloseRequested();
  }
}

// --- ending on SIGTERM or SIGINT

void TUpdater::HandleTerminationSignals() {
  FSignals = std::make_unique<TTerminationSignals>([this](int signal) { RequestClose(signal); });
}

void TUpdater::RequestClose(int signal) {
  const bool repeated = ClosePending();
  FCloseSignal = signal;
  if (!Busy()) {
    FCloseConfirmed = true;
    FAbortPending = true;  // ends a start, a check or a refresh in the middle; they change nothing
    FView.CloseRequested();
    return;
  }
  if (!repeated) WriteLog(QString::fromUtf8(Msg::CloseAfterStep), TLogColor::clRed);
  if (FInterruptible) FAbortPending = true;
}
