// Run-log cost per line with the log pane shown: writes 10,000 and then 20,000 lines through
// WriteLog (the pane's last batch shown too) and compares them with a shell loop that appends
// the same lines with printf, and the growth with the length of the log. Wall-clock and CPU
// times are both shown: on a shared machine the CPU time is the steadier of the two.
#include "app/ufrmMain.h"

#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct TCost {
  double Wall = 0, Cpu = 0;  // milliseconds
};

double CpuMs(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QString Line(int i) {
  return QStringLiteral("Copying file hvpack_%1.zip to /srv/halvera/Downloaded Packages/hvpack_%1.zip").arg(i);
}

// Also gives the wall time of the first and the last tenth of the lines, which shows
// whether a line costs more as the log grows.
TCost TimeWriteLog(TfrmMain& window, int lines, double& first, double& last) {
  window.Updater().StartLog();
  const double cpu = CpuMs(RUSAGE_SELF);
  QElapsedTimer timer;
  timer.start();
  const int tenth = std::max(1, lines / 10);
  double mark = 0;
  for (int i = 0; i < lines; ++i) {
    if (i == lines - tenth) mark = timer.nsecsElapsed() / 1e6;
    window.Updater().WriteLog(Line(i));
    if (i == tenth - 1) first = timer.nsecsElapsed() / 1e6;
  }
  window.FlushLogPane();  // the last lines are on screen too
  TCost cost{timer.nsecsElapsed() / 1e6, CpuMs(RUSAGE_SELF) - cpu};
  last = cost.Wall - mark;
  return cost;
}

TCost TimeShell(const QString& folder, int lines) {
  const QString in = folder + "/lines.txt", out = folder + "/shell.log";
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  for (int i = 0; i < lines; ++i) f.write((Line(i) + "\n").toUtf8());
  f.close();
  QFile::remove(out);
  const double cpu = CpuMs(RUSAGE_CHILDREN);
  QElapsedTimer timer;
  timer.start();
  QProcess::execute(
      "/bin/sh", {"-c", "while IFS= read -r l; do printf '%s\\r\\n' \"$l\" >> \"$2\"; done < \"$1\"", "sh", in, out});
  return {timer.nsecsElapsed() / 1e6, CpuMs(RUSAGE_CHILDREN) - cpu};
}

void Print(const char* what, int small, const TCost& a, int large, const TCost& b) {
  std::printf(
      "%-12s %6d lines: %9.1f ms wall %9.1f ms cpu   %6d lines: %9.1f ms wall %9.1f ms cpu   "
      "ratio wall %.2f cpu %.2f\n",
      what, small, a.Wall, a.Cpu, large, b.Wall, b.Cpu, b.Wall / a.Wall, b.Cpu / a.Cpu);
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
  double first1 = 0, last1 = 0, first2 = 0, last2 = 0;
  const TCost log1 = TimeWriteLog(window, small, first1, last1);
  const TCost log2 = TimeWriteLog(window, large, first2, last2);
  const TCost sh1 = TimeShell(data.path(), small);
  const TCost sh2 = TimeShell(data.path(), large);

  Print("WriteLog", small, log1, large, log2);
  Print("sh printf >>", small, sh1, large, sh2);
  const double perLine = log2.Wall / large;
  std::printf("WriteLog per line (pane shown): %.4f ms at %d lines, %.4f ms at %d lines (target <= 0.05)\n",
              log1.Wall / small, small, perLine, large);
  std::printf("target: WriteLog ratio <= 2.2\n");
  std::printf("WriteLog / sh at %d lines: wall %.2f cpu %.2f\n", large, log2.Wall / sh2.Wall, log2.Cpu / sh2.Cpu);
  std::printf("WriteLog first tenth / last tenth (wall): %.1f / %.1f ms (%d lines), %.1f / %.1f ms (%d lines)\n",
              first1, last1, small, first2, last2, large);
  return log2.Cpu / log1.Cpu <= 2.2 && perLine <= 0.05 ? 0 : 1;
}
