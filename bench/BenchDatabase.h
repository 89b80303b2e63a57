#pragma once
// What the database benchmarks share: the machine's load, a database filled to a size, and a
// standard tool timed.
#include "TTestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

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

}  // namespace BenchDatabase
