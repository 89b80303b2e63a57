// SQL script execution against "isql-fb -q -i" on the same script in the same run: 20,000
// statements (inserts into a fixture table, updates, a few DDL statements with COMMIT between,
// a procedure under SET TERM), each side on a fresh database made the same way.
// The program's side is the script executor an update runs scripts with.
// Usage: bench_script [statements] [rounds] [folder]; credentials from ISC_USER/ISC_PASSWORD.
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbScriptRunner.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Processor time (user + system) of this process or of its waited-for children, in ns.
qint64 CpuNs(int who) {
  // Both the user and the system times are summed as seconds and as microseconds. For example, 1 s
  // of user time, 0 s of system time and 500000 µs gives 1.5e9 ns.
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

// Configure and CreateDatabase both use this client library name, so every connection goes through
// the same library.
const QString Library = QStringLiteral("libfbclient.so.2");
// main fills these from ISC_USER and ISC_PASSWORD before any database is touched. Configure and
// CreateDatabase read them, so they must be set first.
QString User, Password;

void Configure(TFbDatabase& db, const QString& name) {
  db.SetDBName(name);
  db.SetLibraryName(Library);
  db.ConnectParams().UserName = User;
  db.ConnectParams().Password = Password;
  db.ConnectParams().CharSet = QStringLiteral("UTF8");
}

// A fresh database with the fixture table, the same for both sides.
void CreateDatabase(const QString& name) {
  auto& library = TFbClientLibrary::Load(Library);
  const QByteArray sql = QStringLiteral(
                             "CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192 "
                             "DEFAULT CHARACTER SET UTF8")
                             .arg(name, User, Password)
                             .toUtf8();
  ISC_STATUS_ARRAY status = {};
  isc_db_handle handle = 0;
  isc_tr_handle transaction = 0;
  // This runs CREATE DATABASE with zero database and transaction handles, a length of 0 for a
  // null-terminated statement, and SQL dialect 3. The call fills the handle with the new
  // database's connection.
  library.isc_dsql_execute_immediate(status, &handle, &transaction, 0, sql.constData(), 3, nullptr);
  FbCheck(library, status);
  // The creating connection is detached so that the fixture table is made through a TFbDatabase
  // connection, just as both sides later connect.
  library.isc_detach_database(status, &handle);
  TFbDatabase db;
  Configure(db, name);
  db.Open();
  // Only bench_items exists at first. The note column and bench_log come from the script's DDL, so
  // both sides must reach the same DDL steps for Summary to agree.
  db.Execute(
      QStringLiteral("CREATE TABLE bench_items (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60), "
                     "amount NUMERIC(12,2), changed TIMESTAMP)"));
}

void DropDatabase(const QString& name) {
  TFbDatabase db;
  Configure(db, name);
  db.Open();
  ISC_STATUS_ARRAY status = {};
  // isc_drop_database detaches as it drops, so the handle is cleared only when the drop succeeded.
  db.Library().isc_drop_database(status, db.Handle());
  if (!FbFailed(status)) *db.Handle() = 0;
}

QString Summary(const QString& name) {
  TFbDatabase db;
  Configure(db, name);
  db.Open();
  // This counts rows, sums the amounts, counts the non-null notes and counts the log rows. It
  // names the column and table the script adds, so it needs a script long enough to run those DDL
  // steps.
  const auto row =
      db.QueryRow(QStringLiteral("SELECT COUNT(*), SUM(amount), COUNT(note), "
                                 "(SELECT COUNT(*) FROM bench_log) FROM bench_items"));
  QStringList values;
  for (const auto& v : row) values << v.AsString();
  // Both sides are compared as this slash-joined string.
  return values.join(QLatin1Char('/'));
}

// count includes the SET, COMMIT and SET TERM lines. From 2 statements up, the script holds
// exactly that many statements.
QByteArray MakeScript(int statements) {
  QByteArray s;
  int count = 0;
  auto add = [&](const QByteArray& statement) {
    s += statement;
    s += "\r\n";  // as scripts written on Windows come
    ++count;
  };
  add("SET SQL DIALECT 3;");
  add("SET AUTODDL OFF;");
  // For 20000 statements this puts the DDL blocks at counts 4000, 8000, 12000 and 16000, four in
  // all, each between COMMITs.
  const int ddlEvery = std::max(1, statements / 5);
  int id = 0, ddl = 0;
  while (count < statements) {
    // A block adds at most five statements, so requiring count + 6 < statements keeps it inside
    // the requested count.
    if (count > 0 && count % ddlEvery == 0 && ddl < 4 && count + 6 < statements) {
      add("COMMIT WORK;");
      switch (ddl++) {
        case 0: add("ALTER TABLE bench_items ADD note VARCHAR(40);"); break;
        case 1: add("CREATE INDEX bench_items_changed ON bench_items (changed);"); break;
        case 2: add("CREATE TABLE bench_log (id INTEGER, logged TIMESTAMP);"); break;
        default:
          // The procedure body has semicolons of its own, including one after a "--" comment. The
          // terminator is switched to ^ so the body is not split at them.
          add("SET TERM ^ ;");
          add("CREATE PROCEDURE bench_touch (n INTEGER) AS\r\nBEGIN\r\n  UPDATE bench_items SET changed = "
              "CURRENT_TIMESTAMP WHERE id = :n;\r\n  INSERT INTO bench_log VALUES (:n, CURRENT_TIMESTAMP); -- "
              ";\r\nEND^");
          add("SET TERM ; ^");
      }
      add("COMMIT;");
      continue;
    }
    // Once more than ten rows exist, every seventh count updates an existing row instead of
    // inserting one. For count 14 with id 12, 14 * 7919 % 12 is 10, so target is 11. The target
    // always lies in 1..id.
    if (id > 10 && count % 7 == 0) {
      const int target = 1 + (count * 7919) % id;
      // The procedure is called only after all four DDL blocks (ddl >= 4). The note column is set
      // only once the first block has added it.
      if (ddl >= 4 && count % 21 == 0)
        add("EXECUTE PROCEDURE bench_touch " + QByteArray::number(target) + ";");
      else if (ddl >= 1)
        add("UPDATE bench_items SET amount = amount + 1.25, note = 'seen; twice' WHERE id = " +
            QByteArray::number(target) + ";");
      else
        add("UPDATE bench_items SET amount = amount + 1.25 WHERE id = " + QByteArray::number(target) + ";");
      continue;
    }
    ++id;
    // The name has doubled quotes and a semicolon inside the literal, so a splitter must honour
    // string quoting to keep the statement whole.
    add("INSERT INTO bench_items (id, name, amount, changed) VALUES (" + QByteArray::number(id) + ", 'Item ''" +
        QByteArray::number(id) + "''; patient record', " + QByteArray::number(id % 1000) +
        ".50, '2026-01-15 10:30:00');");
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int statements = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
  // rounds is at least 1, so ratios below is never empty when the median is read.
  const int rounds = std::max(1, argc > 2 ? QByteArray(argv[2]).toInt() : 5);
  User = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
  Password = qEnvironmentVariable("ISC_PASSWORD");
  if (Password.isEmpty()) {
    std::printf("set ISC_USER and ISC_PASSWORD (bench/run-script.sh reads /tmp/hv-firebird.env)\n");
    return 2;
  }
  // The server runs as "firebird": it must be able to create files in the folder.
  QByteArray pattern = (argc > 3 ? QByteArray(argv[3]) : QDir::tempPath().toLocal8Bit()) + "/hv-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's path from here on.
  if (!mkdtemp(pattern.data())) return 1;
  const QString folder = QString::fromLocal8Bit(pattern);
  // Only root can hand the folder to the firebird user. Otherwise, or if chown fails, the folder
  // is opened to everyone with 0777 so the server can create files in it.
  const passwd* firebird = geteuid() == 0 ? getpwnam("firebird") : nullptr;
  if (!firebird || chown(pattern.constData(), firebird->pw_uid, firebird->pw_gid) != 0)
    chmod(pattern.constData(), 0777);
  else
    chmod(pattern.constData(), 0770);

  const QByteArray script = MakeScript(statements);
  const QString scriptFile = folder + QStringLiteral("/update.sql");
  {
    QFile f(scriptFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size()) return 1;
  }
  std::printf("script: %d statements, %.1f KiB\n", statements, script.size() / 1024.0);

  // isql-fb gets the credentials through ISC_USER and ISC_PASSWORD, since its command line carries
  // none.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ISC_USER"), User);
  env.insert(QStringLiteral("ISC_PASSWORD"), Password);
  // bestOurs and bestTool are -1 until the first round fills them.
  qint64 ours = 0, tool = 0, bestOurs = -1, bestTool = -1, oursCpu = 0, toolCpu = 0;
  std::vector<double> ratios;  // per round: both sides ran back to back under the same load
  int status = 0;
  try {
    // Rounds stop after the first one that sets status, but that round still finishes its printing
    // and dropping.
    for (int round = 0; round < rounds && status == 0; ++round) {
      // Both names go through the loopback server, not an embedded connection, so the two sides
      // connect the same way.
      const QString a = QStringLiteral("127.0.0.1:%1/ours%2.fdb").arg(folder).arg(round);
      const QString b = QStringLiteral("127.0.0.1:%1/isql%2.fdb").arg(folder).arg(round);
      CreateDatabase(a);
      CreateDatabase(b);

      auto runOurs = [&]() -> qint64 {
        const qint64 cpu = CpuNs(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        // The file is opened and read inside the timed region, so reading the script counts for
        // our side as it would in an update.
        QFile f(scriptFile);  // read as an update reads it
        if (!f.open(QIODevice::ReadOnly)) throw Exception(f.errorString());
        TFbDatabase db;
        Configure(db, a);
        TFbTransaction transaction(db, TFbTransaction::DefaultParams());
        TFbScriptRunner runner(db, transaction);
        runner.OnExecuteError = [](const TFbScriptError& e) {
          std::printf("statement %d, line %d failed: %s\n", e.StatementNo, e.Line, qPrintable(e.Message));
        };
        runner.ExecuteScript(f.readAll());
        // Any transaction still open when the script ends is committed here, so Summary sees the
        // last statements.
        if (transaction.Active()) transaction.Commit();
        db.Close();
        const qint64 elapsed = t.nsecsElapsed();
        oursCpu += CpuNs(RUSAGE_SELF) - cpu;
        return elapsed;
      };
      auto runIsql = [&]() -> qint64 {
        QProcess isql;
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        // RUSAGE_CHILDREN counts only waited-for children, and waitForFinished does that wait
        // before the second reading.
        const qint64 cpu = CpuNs(RUSAGE_CHILDREN);
        QElapsedTimer t;
        t.start();
        isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-i", scriptFile, b});
        isql.waitForFinished(-1);
        const qint64 elapsed = t.nsecsElapsed();
        toolCpu += CpuNs(RUSAGE_CHILDREN) - cpu;
        const QByteArray output = isql.readAll();
        // With -q, isql-fb prints nothing on success, so any output at all is treated as a
        // failure, just like a nonzero exit.
        if (isql.exitCode() != 0 || !output.trimmed().isEmpty()) {
          std::printf("isql-fb failed (exit %d): %s\n", isql.exitCode(), output.left(2000).constData());
          status = 1;
        }
        return elapsed;
      };
      // Who goes first changes every round, so neither side always meets the colder server.
      qint64 o = 0, u = 0;
      if (round % 2 == 0) {
        o = runOurs();
        u = runIsql();
      } else {
        u = runIsql();
        o = runOurs();
      }
      // Each database is summarised only after both sides have run, which checks that the two ran
      // the script to the same result.
      const QString sa = Summary(a), sb = Summary(b);
      if (sa != sb) {
        std::printf("the two databases differ: ours %s, isql %s\n", qPrintable(sa), qPrintable(sb));
        status = 1;
      } else if (round == 0) {
        std::printf("both databases: rows/sum/notes/log rows %s\n", qPrintable(sa));
      }
      std::printf("round %d: ours %.3f s, isql-fb %.3f s, ratio %.2f\n", round + 1, o / 1e9, u / 1e9,
                  double(o) / double(u));
      std::fflush(stdout);
      // Each ratio pairs two runs made back to back, so load that changes between rounds affects
      // both sides of that ratio.
      ratios.push_back(double(o) / double(u));
      ours += o;
      tool += u;
      bestOurs = bestOurs < 0 ? o : std::min(bestOurs, o);
      bestTool = bestTool < 0 ? u : std::min(bestTool, u);
      DropDatabase(a);
      DropDatabase(b);
    }
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    status = 1;
  }
  // The folder is removed on failure too, before the status is returned.
  QDir(folder).removeRecursively();
  if (status != 0) return status;
  // After sorting, ratios[size / 2] is the middle round for an odd count, the third of five, and
  // the upper of the two middle rounds for an even count.
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "script x%d: ours %.3f s, isql-fb -q -i %.3f s, time ratio ours/isql %.2f, median of the rounds %.2f "
      "(target <= 0.80; best round %.3f s vs %.3f s)\n",
      rounds, ours / 1e9, tool / 1e9, double(ours) / double(tool), ratios[ratios.size() / 2], bestOurs / 1e9,
      bestTool / 1e9);
  // The server's work is the same for both; what differs is the client and the round trips.
  std::printf("client processor time: ours %.3f s, isql-fb %.3f s\n", oursCpu / 1e9, toolCpu / 1e9);
  return 0;
}
