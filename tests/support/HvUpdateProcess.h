#pragma once
#include <QString>
#include <QStringList>

// One run of the hvupdate program as a process.
struct THvUpdateRun {
  int ExitCode = -1;
  QStringList Out;  // standard output, line by line
  QString Err;
  qint64 Ms = 0;
};

// Runs hvupdate with Args, standard input closed, in the test's environment (colours allowed
// by the environment; standard output is no terminal).
THvUpdateRun RunHvUpdate(const QStringList& args);
// The same with Input on its standard input, which then ends.
THvUpdateRun RunHvUpdate(const QStringList& args, const QByteArray& input);
// The lines of the newest run-log file below UpdaterDataFolder; empty when there is none.
QStringList LastRunLogFile(const QString& updaterDataFolder);
