// The installation's run lock, and the controller's entries to the update run (TUpdateRun).
#include "app/TUpdater.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "app/TRunRecovery.h"
#include "app/TUpdateRun.h"
#include "config/UpdaterSettings.h"
#include "libs/Finally.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFileInfo>

void TUpdater::TakeRunLock(const QString& updatesFolder) {
  try {
    FRunLock =
        std::make_unique<TRunLock>(updatesFolder, [this](const QString& line) { WriteLog(line, TLogColor::clRed); });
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

void TUpdater::RecoverInterruptedRun() { FInterruptedRun = TRunRecovery(*this).Run(FRunLock != nullptr); }

TUpdatePlan TUpdater::PlanUpdate() { return TUpdateRun(*this).Plan(); }

TRehearsalReport TUpdater::RehearseUpdate(bool keep) { return TUpdateRun(*this).Rehearse(keep); }

void TUpdater::RunUpdate(bool unattended) { TUpdateRun(*this).Run(unattended); }
