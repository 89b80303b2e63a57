// The rehearsal of an update on a copy of the database (online backup, restore into a scratch
// database, the pending scripts run there by the installer, the copy dropped) against the
// standard tools doing the same work in the same run: gbak -b and gbak -c through the
// services manager, then isql-fb -i running the same scripts on the restored copy. Each side
// runs Rounds times, alternating; the best and the median of each are compared.
#include "BenchDatabase.h"
#include "SettingsFiles.h"
#include "TRecordingHost.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/LoadSettings.h"
#include "database/TDatabaseServices.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TFileCopies.h"
#include "libs/TXMLConfig.h"
#include "packages/TUpdateRehearsal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace BenchDatabase;

namespace {

// A metadata update as packages bring them: a new column with an index, filled on every row
// of the notes, then the version.
const char* const kScripts[][2] = {
    {"add_column.sql",
     "ALTER TABLE patient_notes ADD reviewed SMALLINT;\nCOMMIT;\n"
     "CREATE INDEX patient_notes_reviewed ON patient_notes (reviewed);\nCOMMIT;\n"},
    {"fill.sql", "UPDATE patient_notes SET reviewed = 1;\nCOMMIT;\nUPDATE user_registered SET version_id = '7.10';\n"},
};

// With HV_BENCH_TRACE set, each run-log line with the seconds since the round began: where the
// rehearsal spends its time.
class TTimedHost : public TRecordingHost {
public:
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override {
    if (Trace && !fileOnly) std::printf("  %6.2f %s\n", Seconds(Round), qPrintable(text));
    TRecordingHost::WriteLog(text, color, fileOnly);
  }
  bool Trace = qEnvironmentVariableIsSet("HV_BENCH_TRACE");
  QElapsedTimer Round;
};

}  // namespace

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

  // The unpacked package: updDB/DB0000121 with its command file and scripts.
  const QString unpack = env.File("unpack");
  const QString folder = unpack + "/updDB/DB0000121/";
  QDir().mkpath(folder);
  QByteArray commands = "#7.10\n";
  for (const auto& script : kScripts) {
    WriteFile(folder + script[0], script[1]);
    commands += QByteArray(script[0]) + "\n";
  }
  WriteFile(folder + "_Version.DBU", commands);
  TPackageList packages;
  packages.push_back(std::make_unique<TPackage>(121, QString(), "DB0000121"));

  TTimedHost host;
  TFbDatabase database;
  TXMLConfig config;
  TLoadedSettings loaded;
  LoadSettings(config, loaded, database, host);
  TFileCopies copies(host);
  TDatabaseServices services(host, host, database, copies);
  TInstallSettings settings;
  settings.DBParameters = loaded.DBParameters;
  settings.Metadata = {7, 9};

  const QString backup = db.Folder() + "/gbak_rehearse.fbk", restored = db.Folder() + "/gbak_rehearse.fdb";
  const QString toolOut = db.Folder() + "/tool-output.txt";
  const QStringList login{"-user", db.UserName(), "-password", db.Password()};
  std::vector<double> rehearsals, tools;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    host.Round.start();
    const TRehearsalReport report = TUpdateRehearsal(host, services, settings).Rehearse(unpack, packages, false);
    rehearsals.push_back(Seconds(t));
    if (report.Failed || report.To != TMetadataVersion{7, 10}) {
      std::fprintf(stderr, "the rehearsal failed: %s\n", qPrintable(report.Failure));
      return 2;
    }

    double seconds = RunTool("gbak", QStringList{"-b", "-se", "127.0.0.1:service_mgr", path, backup} + login, toolOut);
    seconds += RunTool(
        "gbak", QStringList{"-c", "-page_size", "8192", "-se", "127.0.0.1:service_mgr", backup, restored} + login,
        toolOut);
    for (const auto& script : kScripts)
      seconds +=
          RunTool("isql-fb", QStringList{"-q", "-i", folder + script[0], "127.0.0.1:" + restored} + login, toolOut);
    tools.push_back(seconds);
    QFile::remove(restored);
    QFile::remove(backup);
    std::printf("round %d: rehearsal %.2f s / gbak -b + gbak -c + isql-fb %.2f s (load %s)\n", round + 1,
                rehearsals.back(), tools.back(), qPrintable(LoadAverage()));
    std::fflush(stdout);
  }
  PrintRatios("rehearsal", rehearsals, "gbak -b + gbak -c + isql-fb", tools);
  return 0;
}
