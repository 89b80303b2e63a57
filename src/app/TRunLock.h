#pragma once
#include <QDateTime>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One run at a time per installation: a lock file in the common folder's updates folder,
// created exclusively, naming the host, process, user and start. The holder touches it while
// it runs, from a small thread of its own that touches nothing but the file, so a long script,
// a service or a question left open never lets it go stale; a lock whose process is gone (same
// host) or that was not touched for StaleAfterSecs is taken over. Removed by the destructor.
class TRunLock {
public:
  static constexpr const char* FileName = "hvupdate.lock";
  // Fifteen minutes: far above the heartbeat's RefreshSecs.
  static constexpr int StaleAfterSecs = 15 * 60;
  static constexpr int RefreshSecs = 30;

  // Takes the lock or raises an Exception naming who holds it; TakeOver gets the red line
  // written when a stale lock is taken over.
  TRunLock(const QString& updatesFolder, const std::function<void(const QString&)>& takeOver,
           std::chrono::milliseconds heartbeat = std::chrono::seconds(RefreshSecs));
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
  // Whether a holder still runs: its process lives (same host) and it touched the lock lately.
  static bool Alive(const THolder& holder);
  // A time as the program's messages about runs show it, in local time to the second.
  static QString TimeText(const QDateTime& time);
  // The contents this process writes.
  static QByteArray Contents();

private:
  bool TryCreate();
  void StartHeartbeat(std::chrono::milliseconds interval);
  void StopHeartbeat();
  QString FPath;
  QDateTime FTouched;
  bool FOwned = false;
  std::thread FHeartbeat;
  std::mutex FHeartbeatMutex;
  std::condition_variable FHeartbeatStop;
  bool FStopping = false;
};
