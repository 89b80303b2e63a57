// What the backup and the restore share: the service run with its busy flag, the output
// lines, and the file copies made beside them.
#include "database/TDatabaseServices.h"

#include "Messages.h"
#include "database/fb/TFbService.h"
#include "libs/Finally.h"
#include "libs/TFileCopies.h"
#include "platform/Exception.h"

TDatabaseServices::TDatabaseServices(TOperationHost& host, TRunLockScope& lock, TFbDatabase& database,
                                     TFileCopies& copies)
    : FHost(host), FLock(lock), ibDB(database), FCopies(copies) {}

QString TDatabaseServices::CopyFileForService(const QString& source, const QString& target) {
  FHost.SetServiceRunning(true);
  const QString error = FCopies.Copy(source, target);
  FHost.SetServiceRunning(false);
  return error;
}

void TDatabaseServices::RunService(TFbService& service, const char* caption, const std::function<void()>& body) {
  FHost.SetServiceRunning(true);  // the view refreshes its actions at once: the database commands grey out
  try {
    FHost.ShowProgress(QString::fromLatin1(caption));
    body();
  } catch (...) {
    FHost.SetServiceRunning(false);
    service.DetachQuietly();
    throw;
  }
  FHost.SetServiceRunning(false);
  service.Detach();
}

void TDatabaseServices::AsService(const std::function<void()>& body) {
  FHost.SetServiceRunning(true);
  Finally(body, [this] { FHost.SetServiceRunning(false); });
}

void TDatabaseServices::ServiceTextNotify(const QString& line, const char* caption, int estimate) {
  constexpr qint64 kShowEveryMs = 50;  // each repaint slows the service's output down
  if (!FProgressShown.isValid() || FProgressShown.elapsed() >= kShowEveryMs) {
    FProgressShown.start();
    FHost.ShowProgress(line.trimmed(), true, QString::fromLatin1(caption), estimate, 100);
  }
  FHost.WriteLog(line, TLogColor::clGrayText, true);
}
