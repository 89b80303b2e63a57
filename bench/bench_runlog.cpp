// Run-log cost per line: writes 10,000 and then 20,000 lines through WriteLog and compares
// the growth with a shell loop that appends the same lines with printf.
#include "app/ufrmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString Line(int i) {
  return QStringLiteral("Copying file hvpack_%1.zip to /srv/halvera/Downloaded Packages/hvpack_%1.zip").arg(i);
}

double TimeWriteLog(TfrmMain& window, int lines) {
  window.StartLog();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < lines; ++i) window.WriteLog(Line(i));
  return timer.nsecsElapsed() / 1e6;
}

double TimeShell(const QString& folder, int lines) {
  const QString in = folder + "/lines.txt", out = folder + "/shell.log";
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
  for (int i = 0; i < lines; ++i) f.write((Line(i) + "\n").toUtf8());
  f.close();
  QFile::remove(out);
  QElapsedTimer timer;
  timer.start();
  QProcess::execute("/bin/sh", {"-c", "while IFS= read -r l; do printf '%s\\r\\n' \"$l\" >> \"$2\"; done < \"$1\"",
                                "sh", in, out});
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("HV_COMMON_APPDATA", data.path().toUtf8());
  QApplication app(argc, argv);

  TfrmMain window;
  // Only the log is measured: the startup sequence is not run.
  if (auto* startup = window.findChild<QTimer*>("tStartup")) startup->stop();
  window.show();
  window.ToggleDetails();  // the log pane on screen, as a user watching the run has it

  // An optional argument sets the smaller count (for profiling); the larger is twice it.
  const int small = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000, large = 2 * small;
  const double log1 = TimeWriteLog(window, small);
  const double log2 = TimeWriteLog(window, large);
  const double sh1 = TimeShell(data.path(), small);
  const double sh2 = TimeShell(data.path(), large);

  std::printf("WriteLog     %6d lines: %9.1f ms   %6d lines: %9.1f ms   ratio %.2f (target <= 2.2)\n", small, log1,
              large, log2, log2 / log1);
  std::printf("sh printf >> %6d lines: %9.1f ms   %6d lines: %9.1f ms   ratio %.2f\n", small, sh1, large, sh2,
              sh2 / sh1);
  std::printf("WriteLog / sh at %d lines: %.2f\n", large, log2 / sh2);
  return log2 / log1 <= 2.2 ? 0 : 1;
}
