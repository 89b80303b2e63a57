#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

// One run at a time per installation: a lock file in the common folder's updates folder,
// created exclusively, naming the host, process, user and start. The holder touches it while
// it runs; a lock whose process is gone (same host) or that was not touched for StaleAfterSecs
// is taken over. Removed again by the destructor.
class TRunLock {
public:
  static constexpr const char* FileName = "hvupdate.lock";
  // Fifteen minutes: far above the longest quiet time of a running Updater, whose log lines,
  // progress steps and service output touch the lock at most every RefreshSecs.
  static constexpr int StaleAfterSecs = 15 * 60;
  static constexpr int RefreshSecs = 30;

  // Takes the lock or raises an Exception naming who holds it; TakeOver gets the red line
  // written when a stale lock is taken over.
  TRunLock(const QString& updatesFolder, const std::function<void(const QString&)>& takeOver);
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  const QString& Path() const { return FPath; }
  // Touches the lock when the last touch is RefreshSecs old.
  void Refresh();

  // What a lock file says about its holder.
  struct THolder {
    QString Host, User;
    qint64 Pid = 0;
    QDateTime Started, Touched;
  };
  static THolder ReadHolder(const QString& path);
  // The contents this process writes.
  static QByteArray Contents();

private:
  bool TryCreate();
  QString FPath;
  QDateTime FTouched;
  bool FOwned = false;
};
