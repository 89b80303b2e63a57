// What the backup and the restore share: the service run with its busy flag, the output
// lines, and the file copies made beside them.
#include "app/TUpdater.h"

#include "Messages.h"
#include "database/fb/TFbService.h"
#include "libs/Exception.h"
#include "libs/Finally.h"
#include "platform/FileCopy.h"

QString TUpdater::CopyFileForService(const QString& source, const QString& target) {
  FCopySource = source;
  FCopyTarget = target;
  SetServiceRunning(true);
  QString error;
  try {
    CopyFileWithProgress(source, target, TExistingTarget::Replace,
                         [this](qint64 total, qint64 transferred) { return CopyProgressCallback(total, transferred); });
  } catch (const std::exception& e) {
    error = ExceptionMessage(e);
  }
  SetServiceRunning(false);
  return error;
}

void TUpdater::RunService(TFbService& service, const char* caption, const std::function<void()>& body) {
  SetServiceRunning(true);  // the view refreshes its actions at once: the database commands grey out
  try {
    ShowProgress(QString::fromLatin1(caption));
    ProcessMessages();
    body();
  } catch (...) {
    SetServiceRunning(false);
    service.DetachQuietly();
    throw;
  }
  SetServiceRunning(false);
  service.Detach();
}

void TUpdater::AsService(const std::function<void()>& body) {
  SetServiceRunning(true);
  Finally(body, [this] { SetServiceRunning(false); });
}

void TUpdater::ServiceTextNotify(const QString& line, const char* caption, int estimate) {
  if (ProgressDue(false)) FView.ShowProgress(line.trimmed(), true, QString::fromLatin1(caption), estimate, 100);
  WriteLog(line, TLogColor::clGrayText, true);  // processes events
}
