/*
 * Takes a per-installation lock file by exclusive creation and writes the holder's host, process,
 * user and start time into it. A heartbeat thread keeps the file's modification time fresh until
 * the destructor stops the thread and removes the file. A lock already there is read back as a
 * holder; if judged dead or stale it is removed and creation tried again. Alive and ReadHolder
 * also judge a lock held elsewhere.
 */
#include "app/TRunLock.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

QString UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

// Signal 0 only probes: only ESRCH counts as gone, so a process that exists but may not be
// signalled stays alive.
bool ProcessGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

QByteArray TRunLock::Contents() {
  return QStringLiteral("host=%1\npid=%2\nuser=%3\nstarted=%4\n")
      .arg(QSysInfo::machineHostName())
      .arg(::getpid())
      .arg(UserName(), QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
      .toUtf8();
}

TRunLock::THolder TRunLock::ReadHolder(const QString& path) {
  THolder holder;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly))
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QString text = QString::fromUtf8(line);
      // Everything after the first '=': the line pid=123 gives 123, and a value may itself hold
      // '='.
      const QString value = text.section(QLatin1Char('='), 1);
      if (text.startsWith(QLatin1String("host="))) holder.Host = value;
      if (text.startsWith(QLatin1String("pid="))) holder.Pid = value.toLongLong();
      if (text.startsWith(QLatin1String("user="))) holder.User = value;
      if (text.startsWith(QLatin1String("started="))) holder.Started = QDateTime::fromString(value, Qt::ISODate);
    }
  holder.Touched = QFileInfo(path).lastModified();
  if (!holder.Started.isValid()) holder.Started = holder.Touched;
  return holder;
}

TRunLock::TRunLock(const QString& updatesFolder, const std::function<void(const QString&)>& takeOver,
                   std::chrono::milliseconds heartbeat)
    : FPath(updatesFolder + QLatin1String(FileName)) {
  // Three attempts: each failed creation reads the holder, refuses a live one, else removes the
  // file and tries again.
  for (int attempt = 0; attempt < 3 && !FOwned; ++attempt) {
    if (TryCreate()) {
      StartHeartbeat(heartbeat);
      return;
    }
    const THolder holder = ReadHolder(FPath);
    if (Alive(holder))
      throw Exception(Format(Msg::RunLockHeldFmt, {holder.Host, holder.User, TimeText(holder.Started), FPath}));
    takeOver(Format(Msg::RunLockTakenOverFmt, {holder.Host, holder.User, TimeText(holder.Started)}));
    QFile::remove(FPath);  // then created exclusively again: of two takers only one wins
  }
  // Still not owned after three attempts: the message names no holder, only the path.
  if (!FOwned) throw Exception(Format(Msg::RunLockHeldFmt, {QString(), QString(), QString(), FPath}));
}

QString TRunLock::TimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool TRunLock::Alive(const THolder& holder) {
  const bool sameHost = holder.Host == QSysInfo::machineHostName();
  // A holder on another host is judged only by its touch time: alive while the file was modified
  // no more than 900 seconds ago.
  return !(sameHost && ProcessGone(holder.Pid)) &&
         holder.Touched.secsTo(QDateTime::currentDateTime()) <= StaleAfterSecs;
}

bool TRunLock::TryCreate() {
  // O_EXCL makes creation fail with EEXIST when the file exists, so of two processes only one gets
  // it.
  const int fd = ::open(QFile::encodeName(FPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw Exception(Format(Msg::RunLockCreateFmt, {FPath, QString::fromLocal8Bit(std::strerror(errno))}));
  }
  const QByteArray data = Contents();
  const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
  ::close(fd);
  if (!written) {
    ::unlink(QFile::encodeName(FPath).constData());
    throw Exception(Format(Msg::RunLockCreateFmt, {FPath, QString::fromLocal8Bit(std::strerror(errno))}));
  }
  FOwned = true;
  FTouched = QDateTime::currentDateTimeUtc();
  return true;
}

void TRunLock::Refresh() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Touches at most once per RefreshSecs; utimensat with null times sets both times to now.
  if (!FOwned || FTouched.secsTo(now) < RefreshSecs) return;
  FTouched = now;
  ::utimensat(AT_FDCWD, QFile::encodeName(FPath).constData(), nullptr, 0);
}

void TRunLock::StartHeartbeat(std::chrono::milliseconds interval) {
  const QByteArray path = QFile::encodeName(FPath);
  FHeartbeat = std::thread([this, path, interval] {
    std::unique_lock<std::mutex> lock(FHeartbeatMutex);
    // wait_for with a predicate returns true once FStopping is set, ending the loop; each timeout
    // touches the file.
    while (!FHeartbeatStop.wait_for(lock, interval, [this] { return FStopping; }))
      ::utimensat(AT_FDCWD, path.constData(), nullptr, 0);
  });
}

void TRunLock::StopHeartbeat() {
  if (!FHeartbeat.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(FHeartbeatMutex);
    FStopping = true;
  }
  FHeartbeatStop.notify_all();
  FHeartbeat.join();
}

TRunLock::~TRunLock() {
  StopHeartbeat();
  if (!FOwned) return;
  // Only a lock that still names this process: a taker may have replaced it meanwhile.
  const THolder holder = ReadHolder(FPath);
  if (holder.Pid == ::getpid() && holder.Host == QSysInfo::machineHostName()) QFile::remove(FPath);
}
