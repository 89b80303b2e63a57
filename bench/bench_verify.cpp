// The verification of a backup before an update (test restore into a scratch database, then
// the version, package number and every table's rows counted on both sides) against
// gbak -c of the same backup through the services manager, in the same run. The backup is
// made once by gbak -b; each side runs Rounds times, alternating; the best and the median of
// each are compared. The ratio is what the verification adds to an update's downtime, in units of a
// plain restore of the same backup.
#include "BenchDatabase.h"
#include "SettingsFiles.h"
#include "TRecordingHost.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/LoadSettings.h"
#include "database/BackupFiles.h"
#include "database/TDatabaseServices.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TFileCopies.h"
#include "libs/TXMLConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace BenchDatabase;

int main(int argc, char** argv) {
  TTestEnvironment env;
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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
  WriteDatabaseSettings(env, db);

  TRecordingHost host;
  TFbDatabase database;
  TXMLConfig config;
  TLoadedSettings loaded;
  LoadSettings(config, loaded, database, host);
  TFileCopies copies(host);
  TDatabaseServices services(host, host, database, copies);

  const QString backup = DefaultBackupFileName(path), restored = db.Folder() + "/gbak_restored.fdb";
  const QString gbakOut = db.Folder() + "/gbak-output.txt";
  const QStringList login{"-user", db.UserName(), "-password", db.Password()};
  RunTool("gbak", QStringList{"-b", "-se", "127.0.0.1:service_mgr", path, backup} + login, gbakOut);
  std::printf("backup: %.1f MB\n", QFileInfo(backup).size() / 1048576.0);
  services.ShutdownDatabase();  // as before an update: the counts hold still
  std::vector<double> verifies, tools;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    services.VerifyBackup(QString());
    verifies.push_back(Seconds(t));

    QFile::remove(restored);
    tools.push_back(RunTool(
        "gbak", QStringList{"-c", "-page_size", "8192", "-se", "127.0.0.1:service_mgr", backup, restored} + login,
        gbakOut));
    QFile::remove(restored);
    std::printf("round %d: verification %.2f s / gbak -c %.2f s (load %s)\n", round + 1, verifies.back(), tools.back(),
                qPrintable(LoadAverage()));
    std::fflush(stdout);
  }
  services.BringDatabaseOnline();
  for (const auto& line : host.Lines)
    if (line.Text.startsWith("Backup verified")) std::printf("%s\n", qPrintable(line.Text));
  PrintRatios("verification", verifies, "gbak -c", tools);
  return 0;
}
