// The run lock stays fresh on its own while the program waits without processing events.
#include "TempDir.h"
#include "TestFiles.h"

#include "app/TRunLock.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

void SetModified(const QString& path, const QDateTime& time) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time.toSecsSinceEpoch();
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace

// A run waiting in a long statement or at an open question processes no events; another
// workstation that looks at the lock meanwhile must find it fresh and stay out.
TEST(RunLock, TheHeartbeatKeepsTheLockFreshWhileTheRunWaits) {
  TTestEnvironment env;
  const QString folder = env.File("updates/");
  ASSERT_TRUE(QDir().mkpath(folder));
  TRunLock lock(
      folder, [](const QString&) {}, std::chrono::milliseconds(50));
  // As another workstation's lock would read (its process cannot be looked up from here),
  // last touched an hour ago: stale unless the heartbeat touches it again.
  QByteArray contents = ReadFile(lock.Path());
  contents.replace(QSysInfo::machineHostName().toUtf8(), "surgery-pc");
  WriteFile(lock.Path(), contents);
  SetModified(lock.Path(), QDateTime::currentDateTime().addSecs(-3600));

  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // no event processing at all

  EXPECT_LT(QFileInfo(lock.Path()).lastModified().secsTo(QDateTime::currentDateTime()), 60);
  QStringList takenOver;
  EXPECT_THROW(TRunLock(folder, [&](const QString& line) { takenOver << line; }), std::exception);
  EXPECT_TRUE(takenOver.isEmpty());
}

// The heartbeat ends with the lock: the file is removed and not touched into being again.
TEST(RunLock, TheLockFileIsGoneAfterTheRun) {
  TTestEnvironment env;
  const QString folder = env.File("updates/");
  ASSERT_TRUE(QDir().mkpath(folder));
  QString path;
  {
    TRunLock lock(
        folder, [](const QString&) {}, std::chrono::milliseconds(10));
    path = lock.Path();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(QFileInfo::exists(path));
}
