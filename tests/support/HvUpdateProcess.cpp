#include "HvUpdateProcess.h"

#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

THvUpdateRun RunHvUpdate(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NO_COLOR");
  p.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  p.start(HV_UPDATE_EXE, args);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000)) << "hvupdate did not end";
  THvUpdateRun run;
  run.Ms = timer.elapsed();
  run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  run.Err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

QStringList LastRunLogFile(const TTestEnvironment& env) {
  const QDir logs(env.UpdaterDataFolder() + "Application logs");
  const QStringList files = logs.entryList({"*.log"}, QDir::Files, QDir::Name);
  if (files.isEmpty()) return {};
  QFile f(logs.filePath(files.last()));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
  lines.removeLast();
  return lines;
}
