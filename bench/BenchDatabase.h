#pragma once
// What the database benchmarks share: the machine's load, a database filled to a size, a
// standard tool timed, and the summary of the rounds.
#include "TTestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchDatabase {

inline QString LoadAverage() {
  QFile f("/proc/loadavg");
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

// Rows in the fixture's package table and a notes table, and a wide table of text that does
// not compress, until the database file holds about Megabytes.
inline void Fill(const TTestDatabase& db, int megabytes) {
  db.AddPatientNotes(200000);
  const int rows = megabytes * 1024 * 10 / 23;  // about 2.3 KB a row with its share of the notes
  db.RunIsql(QStringLiteral(
                 "CREATE TABLE wide_rows (id INTEGER NOT NULL PRIMARY KEY, c1 VARCHAR(200), c2 VARCHAR(200),"
                 " c3 VARCHAR(200), c4 VARCHAR(200), c5 VARCHAR(200), c6 VARCHAR(200), c7 VARCHAR(200),"
                 " c8 VARCHAR(200), c9 VARCHAR(200), c10 VARCHAR(200));\nCOMMIT;\nSET TERM ^;\n"
                 "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE s VARCHAR(190); BEGIN WHILE (i < %1) DO BEGIN"
                 " s = uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) ||"
                 " uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid());"
                 " INSERT INTO wide_rows VALUES (:i, '1' || :s, '2' || :s, '3' || :s, '4' || :s, '5' || :s, '6' || :s,"
                 " '7' || :s, '8' || :s, '9' || :s, '0' || :s);"
                 " IF (MOD(i, 4) = 0) THEN INSERT INTO user_updates VALUES (1000 + :i, 1, CURRENT_TIMESTAMP);"
                 " i = i + 1; END END^\nSET TERM ;^\nCOMMIT;\n")
                 .arg(rows));
}

inline double Seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

// Runs a tool with its standard output into OutputFile; its wall time in seconds.
inline double RunTool(const QString& program, const QStringList& args, const QString& outputFile) {
  QProcess p;
  p.setStandardOutputFile(outputFile);
  p.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  p.waitForFinished(-1);
  const double s = Seconds(t);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "%s failed; see %s\n", qPrintable(program), qPrintable(outputFile));
    std::exit(2);
  }
  return s;
}

// The best and the median of each side's rounds and their ratios; the median is the measure.
inline void PrintRatios(const char* ours, const std::vector<double>& oursSeconds, const char* tools,
                        const std::vector<double>& toolsSeconds) {
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double bestO = *std::min_element(oursSeconds.begin(), oursSeconds.end());
  const double bestT = *std::min_element(toolsSeconds.begin(), toolsSeconds.end());
  const double medianO = median(oursSeconds), medianT = median(toolsSeconds);
  std::printf("best: %s %.2f s, %s %.2f s, ratio %.3f\n", ours, bestO, tools, bestT, bestO / bestT);
  std::printf("median: %s %.2f s, %s %.2f s, ratio %.3f (target <= 1.1; load at end: %s)\n", ours, medianO, tools,
              medianT, medianO / medianT, qPrintable(LoadAverage()));
}

}  // namespace BenchDatabase
