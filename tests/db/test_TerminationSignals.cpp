// SIGTERM and SIGINT to the real programs after a real attachment to the test database: the
// window program closes as if confirmed and exits 0; hvupdate stops its run and exits 128 +
// the signal's number, but only once a running database service has ended.
#include "SettingsFiles.h"
#include "TSilentListener.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "database/BackupFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

class TerminationSignalsTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.Start();
  }
  // The current run-log file's text.
  QString LogText() const {
    const QDir logs(FEnv.UpdaterDataFolder() + "Application logs");
    const QStringList files = logs.entryList({"*.log"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return QString();
    QFile f(logs.filePath(files.last()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Waits until the run log holds Text (the program attached when it logs the users).
  bool WaitForLog(const QString& text, int ms) const {
    QElapsedTimer timer;
    timer.start();
    while (!LogText().contains(text)) {
      if (timer.elapsed() > ms) return false;
      QThread::msleep(50);
    }
    return true;
  }
  // Starts Program, waits for the log line Ready, sends Signal; returns the exit code (-1
  // when it did not end normally within the time) and the time it took to end.
  std::pair<int, qint64> RunAndSignal(const QString& program, const QStringList& args, const QString& ready,
                                      int signal) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForStarted());
    EXPECT_TRUE(WaitForLog(ready, 30000)) << LogText().toStdString();
    QThread::msleep(300);  // settle into what follows the line
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(p.processId()), signal);
    const bool ended = p.waitForFinished(20000);
    EXPECT_TRUE(ended) << "still running after the signal\n" << LogText().toStdString();
    if (!ended) {
      p.kill();
      p.waitForFinished();
      return {-1, timer.elapsed()};
    }
    FErr = QString::fromUtf8(p.readAllStandardError());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, timer.elapsed()};
  }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
  QString FErr;
};

TEST_F(TerminationSignalsTest, IdleWindowClosesAsIfConfirmedAndExits0) {
  WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // After the whole start: the last line is the count of the users, then the check.
    const auto [code, ms] = RunAndSignal(HV_WINDOW_EXE, {}, "Users connected: 1", signal);
    EXPECT_EQ(code, 0) << FErr.toStdString();
    EXPECT_LT(ms, 5000);
  }
}

TEST_F(TerminationSignalsTest, WindowWaitingForASilentUpdateServerClosesAndExits0) {
  TSilentListener web;
  WriteDatabaseSettings(FEnv, Db(), QStringLiteral("http://127.0.0.1:%1/").arg(web.Port()));
  const auto [code, ms] = RunAndSignal(HV_WINDOW_EXE, {}, "Users connected: 1", SIGTERM);
  EXPECT_EQ(code, 0) << FErr.toStdString();
  EXPECT_LT(ms, 5000) << "the update check's own wait is a minute";
}

TEST_F(TerminationSignalsTest, CommandLineStopsOnCtrlCAndExits130) {
  TSilentListener web;
  WriteDatabaseSettings(FEnv, Db(), QStringLiteral("http://127.0.0.1:%1/").arg(web.Port()));
  const auto [code, ms] = RunAndSignal(HV_UPDATE_EXE, {"status"}, "Users connected: 1", SIGINT);
  EXPECT_EQ(code, 130);
  EXPECT_LT(ms, 5000);
  EXPECT_TRUE(FErr.contains("The program was asked to close.")) << FErr.toStdString();
  EXPECT_TRUE(LogText().contains(" Error: The program was asked to close.")) << LogText().toStdString();
}

// Standard output on a pipe (a scheduler, systemd's journal) gets each line as it is written:
// a run killed while it waits has shown everything up to that moment.
TEST_F(TerminationSignalsTest, CommandLineLinesReachAPipeBeforeTheProcessEnds) {
  TSilentListener web;
  WriteDatabaseSettings(FEnv, Db(), QStringLiteral("http://127.0.0.1:%1/").arg(web.Port()));
  QProcess p;
  p.start(HV_UPDATE_EXE, {"status"});
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(WaitForLog("Users connected: 1", 30000)) << LogText().toStdString();
  QByteArray out;
  QElapsedTimer timer;
  timer.start();
  while (!out.contains("Users connected: 1") && timer.elapsed() < 10000) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput();
  }
  EXPECT_EQ(p.state(), QProcess::Running) << "the update check waits for the silent server";
  ::kill(pid_t(p.processId()), SIGKILL);
  p.waitForFinished(10000);
  EXPECT_TRUE(out.contains("Users connected: 1")) << out.constData();
}

TEST_F(TerminationSignalsTest, CommandLineCycleEndsAfterTheStepWithTheDatabaseOnline) {
  Db().AddPatientNotes(100000);  // a backup and restore that take a while
  WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  const auto [code, ms] = RunAndSignal(HV_UPDATE_EXE, {"cycle", "--yes"}, "Starting backup", SIGTERM);
  EXPECT_EQ(code, 128 + SIGTERM) << FErr.toStdString();

  const QString log = LogText();
  const qsizetype asked = log.indexOf("The program was asked to close; it will close when the running step has ended.");
  ASSERT_GE(asked, 0) << "the signal came after the cycle: " << log.toStdString();
  EXPECT_GT(log.indexOf("Restore complete in", asked), asked) << log.toStdString();
  EXPECT_TRUE(log.trimmed().endsWith("Database " + Db().FilePath() + " - active")) << log.toStdString();
  EXPECT_EQ(Db().QueryValue("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").AsInteger(), 0);
  EXPECT_FALSE(QFileInfo::exists(MovedAsideFileName(Db().FilePath())));
}

}  // namespace
