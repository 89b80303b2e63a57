// Backup and restore of a database of about 200 MB: the window's backup and restore
// operations with "Verbose Backup/Restore" ticked (every output line through the run log,
// the log pane on screen) against gbak -v through the services manager writing its output to
// a file, in the same run. The program's backup also copies the database file to
// ".original" and flushes that copy to disk, so its match is cp and sync of the copy plus
// gbak. Each is run Rounds times, alternating; the best of each is compared. Wall-clock and CPU times (the program's
// own, gbak's and the server's work are not separable in CPU) are shown with the load average.
#include "BenchDatabase.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "app/TUpdater.h"
#include "app/ufrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace BenchDatabase;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TTestEnvironment env;
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

  TTestDatabase db;
  if (!db.Ready()) {
    std::fprintf(stderr, "no test database: %s\n", qPrintable(db.Problem()));
    return 2;
  }
  std::printf("load average at start: %s\n", qPrintable(LoadAverage()));
  QElapsedTimer fill;
  fill.start();
  Fill(db, megabytes);
  const QString path = db.FilePath();
  std::printf("database: %.1f MB (filled in %.1f s)\n", QFileInfo(path).size() / 1048576.0, Seconds(fill));
  WriteFile(env.UpdaterDataFolder() + "WebUpdate.conf", SettingsDocument(DatabaseSettings(db, env.File("common"))));

  TfrmMain window;
  if (auto* startup = window.findChild<QTimer*>("tStartup")) startup->stop();
  window.show();
  window.ToggleDetails();  // the log pane on screen, as a user watching the run has it
  TUpdater& u = window.Updater();
  u.RunStartup(false);
  u.SetVerboseBackup(true);

  const QString gbakBackup = db.Folder() + "/gbak.fbk", gbakDb = db.Folder() + "/gbak_restored.fdb";
  const QString gbakOut = db.Folder() + "/gbak-output.txt", gbakCopy = db.Folder() + "/cp.copy";
  const QStringList login{"-user", db.UserName(), "-password", db.Password()};
  double progBackup = 1e9, progRestore = 1e9, toolBackup = 1e9, toolRestore = 1e9;
  qsizetype lines = 0, restoreLines = 0;
  for (int round = 0; round < rounds; ++round) {
    const qsizetype before = u.LogLines().size();
    QElapsedTimer t;
    t.start();
    u.BackupDatabase(true, false, QString());
    progBackup = std::min(progBackup, Seconds(t));
    lines = u.LogLines().size() - before;

    const double cp = RunTool("cp", {path, gbakCopy}, gbakOut) + RunTool("sync", {gbakCopy}, gbakOut);
    toolBackup =
        std::min(toolBackup,
                 cp + RunTool("gbak", QStringList{"-b", "-v", "-se", "127.0.0.1:service_mgr", path, gbakBackup} + login,
                              gbakOut));
    QFile::remove(gbakCopy);

    const qsizetype beforeRestore = u.LogLines().size();
    t.start();
    u.RestoreDatabase(true);
    progRestore = std::min(progRestore, Seconds(t));
    restoreLines = u.LogLines().size() - beforeRestore;

    QFile::remove(gbakDb);
    toolRestore = std::min(toolRestore, RunTool("gbak",
                                                QStringList{"-c", "-v", "-page_size", "8192", "-se",
                                                            "127.0.0.1:service_mgr", gbakBackup, gbakDb} +
                                                    login,
                                                gbakOut));
    std::printf("round %d: backup %.2f s / %.2f s, restore %.2f s / %.2f s (load %s)\n", round + 1, progBackup,
                toolBackup, progRestore, toolRestore, qPrintable(LoadAverage()));
    std::fflush(stdout);
  }
  QFile::remove(gbakDb);
  std::printf("run-log lines of one verbose backup: %lld, of one restore: %lld\n", static_cast<long long>(lines),
              static_cast<long long>(restoreLines));
  std::printf("backup:  program %.2f s, cp + sync + gbak -b -v %.2f s, ratio %.3f\n", progBackup, toolBackup,
              progBackup / toolBackup);
  std::printf("restore: program %.2f s, gbak -c -v %.2f s, ratio %.3f\n", progRestore, toolRestore,
              progRestore / toolRestore);
  std::printf("target: both ratios <= 1.05; load average at end: %s\n", qPrintable(LoadAverage()));
  return progBackup / toolBackup <= 1.05 && progRestore / toolRestore <= 1.05 ? 0 : 1;
}
