#include "HvUpdateProcess.h"
#include "FirebirdGuard.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

THvUpdateRun RunHvUpdate(const QStringList& args) { return RunHvUpdate(args, QByteArray()); }

THvUpdateRun RunHvUpdate(const QStringList& args, const QByteArray& input) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NO_COLOR");
  // A child of a test that runs with the exit leak scan must not attach either.
  const bool guarded = !FirebirdTestsAllowed();
  const QString loaderLog = QDir::tempPath() + QStringLiteral("/hv-loaded-%1").arg(QCoreApplication::applicationPid());
  if (guarded) {
    env.insert("LD_DEBUG", "files");
    env.insert("LD_DEBUG_OUTPUT", loaderLog);
  }
  p.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  p.start(HV_UPDATE_EXE, args);
  const qint64 pid = p.processId();
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000)) << "hvupdate did not end";
  THvUpdateRun run;
  run.Ms = timer.elapsed();
  run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  run.Err = QString::fromUtf8(p.readAllStandardError());
  if (guarded && ChildLoadedClientLibrary(loaderLog, pid))
    ADD_FAILURE() << "hvupdate " << args.join(' ').toStdString() << ": " << FirebirdMisplacedMessage().toStdString();
  return run;
}

QStringList LastRunLogFile(const QString& updaterDataFolder) {
  const QDir logs(updaterDataFolder + "Application logs");
  const QStringList files = logs.entryList({"*.log"}, QDir::Files, QDir::Name);
  if (files.isEmpty()) return {};
  QFile f(logs.filePath(files.last()));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
  lines.removeLast();
  return lines;
}
