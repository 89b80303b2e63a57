#include "app/TUpdater.h"

#include "app/TRunLock.h"
#include "Messages.h"
#include "config/DataFolders.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/UpdaterVersion.h"
#include "web/TNewVersionException.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTime>

TUpdater::TUpdater(TUpdaterView& view) : FView(view) {
  QDir().mkpath(GetUpdaterDataFolder() + Msg::LogFolderName);
}

TUpdater::~TUpdater() = default;

// --- run log

void TUpdater::StartLog() {
  FView.LogStarted();
  FLog.Start();
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
  WriteLog(Format(Msg::LogHeaderFmt, {date, Msg::ProductName, Msg::UpdaterName, UpdaterVersion}), TLogColor::clBlack);
}

void TUpdater::WriteLog(const QString& text, TLogColor color, bool fileOnly) {
  const QLocale locale = QLocale::system();
  if (!fileOnly) FView.LogLine(locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QLatin1Char(' ') + text, color);
  FLog.Add(locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QLatin1Char(' ') + text);
  ProcessMessages();
}

void TUpdater::Trace(const QString&) {}

void TUpdater::ProcessMessages() {
  if (FRunLock) FRunLock->Refresh();
  FView.ProcessMessages();
}

void TUpdater::ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) {
  FView.ShowProgress(text, showBar, caption, position, max);
  ProcessMessages();
}

// --- startup and status

void TUpdater::RunStartup() {
  SetReady(false);  // before anything can process events, so no idle refresh or command overlaps
  SetStage(0);
  SetStage(1);
  StartLog();
  try {
    try {
      StepStage();
      LoadSettings();
      StepStage();
      RefreshStatus(false);
      ProbeDatabase();
      StepStage();
      RefreshStatus(false);
      CheckForUpdates();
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
  } catch (const TNewVersionException& e) {
    WriteLog(Format(Msg::StartupErrorFmt, {e.Message()}), TLogColor::clRed);
    FCloseConfirmed = true;  // the server demands a newer Updater: the window closes without asking
    throw;
  } catch (const std::exception& e) {
    WriteLog(Format(Msg::StartupErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
    throw;
  }
}

void TUpdater::Check() {
  CheckForUpdates();
  RefreshStatus(false);
}

void TUpdater::RefreshUsers() {
  FUsersConnected = CountConnectedUsers();
  RefreshStatus(false);
}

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
  FView.FlagsChanged();
}

void TUpdater::SetServiceRunning(bool value) {
  FServiceRunning = value;
  FView.FlagsChanged();
}
