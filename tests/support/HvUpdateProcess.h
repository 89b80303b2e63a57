#pragma once
#include <QString>
#include <QStringList>

class TTestEnvironment;

// One run of the hvupdate program.
struct THvUpdateRun {
  int ExitCode = -1;  // -1 when it crashed or did not end
  QStringList Out;    // standard output, line by line
  QString Err;
  qint64 Ms = 0;
};

// Runs hvupdate with Args in this process's environment (NO_COLOR removed), standard input
// closed; fails the test when it does not end within a minute.
THvUpdateRun RunHvUpdate(const QStringList& args);

// The run-log file the last run in Env wrote, line by line; empty when there is none.
QStringList LastRunLogFile(const TTestEnvironment& env);
