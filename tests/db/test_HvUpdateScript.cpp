// "hvupdate script FILE" as a process against a real test database.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "database/fb/TFbDatabase.h"

#include <gtest/gtest.h>

namespace {

// Runs the script verb against the test database. The settings name an unreachable server address
// because this verb never contacts it.
class HvUpdateScriptTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // No update server: the verb does not ask one.
    WriteDatabaseSettings(FEnv, Db(), "http://127.0.0.1:9/");
  }
  // Opens a new attachment with the test database's settings for each call. It therefore reads
  // what the hvupdate process committed, and returns how many user_updates rows carry the given
  // number.
  int Updates(int number) {
    TFbDatabase check;
    Db().Configure(check);
    check.Open();
    return check.QueryValue(QStringLiteral("SELECT COUNT(*) FROM user_updates WHERE update_number = %1").arg(number))
        .AsInteger();
  }
  // The lines of the run-log file most recently written in the updater's data folder.
  QStringList LogFile() { return LastRunLogFile(FEnv.UpdaterDataFolder()); }

  TTestEnvironment FEnv;
};

// SET TERM switches the statement terminator to ^ so that the EXECUTE BLOCK, with its inner
// semicolon, counts as one statement. It then switches back for the UPDATE. Both statements must
// succeed together.
TEST_F(HvUpdateScriptTest, ScriptRunsInOneTransactionAndExits0) {
  const QString path = FEnv.File("fix.sql");
  WriteFile(path,
            "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN\n  INSERT INTO user_updates (update_number) VALUES (121);\nEND^\n"
            "SET TERM ; ^\nUPDATE user_updates SET installed = 1 WHERE update_number = 121;\n");
  const THvUpdateRun run = RunHvUpdate({"script", path});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
  EXPECT_EQ(Updates(121), 1);
  const QStringList log = LogFile();
  // At least two lines are needed so that the second-to-last index below is valid.
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 2].endsWith(" Loading script " + path)) << log.join('\n').toStdString();
  EXPECT_TRUE(log.last().endsWith(" Execute script " + path));
  // Standard output begins with exactly the lines of the log file.
  EXPECT_EQ(run.Out.mid(0, log.size()), log) << "standard output shows the run-log lines";
}

// The first INSERT of 121 succeeds on its own. The second one repeats 120, which the table already
// holds, so the key violation fails the script. The count of 0 for 121 then shows that the earlier
// insert was rolled back too.
TEST_F(HvUpdateScriptTest, FailingStatementRollsBackAndExits1WithTheErrorOnStandardError) {
  const QString path = FEnv.File("bad.sql");
  WriteFile(path,
            "INSERT INTO user_updates (update_number) VALUES (121);\nINSERT INTO user_updates (update_number) VALUES "
            "(120);\n");
  const THvUpdateRun run = RunHvUpdate({"script", path});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains("violation of PRIMARY or UNIQUE KEY constraint")) << run.Err.toStdString();
  EXPECT_EQ(Updates(121), 0);
  const QString log = LogFile().join('\n');
  // The log must name the failing statement and its line, joined to its text by a carriage return.
  // It must show the whole script source between "! ===" markers, each source line prefixed with
  // "!".
  for (const QString& part : {QString(" Statement: 2; Line: 2\rINSERT INTO user_updates (update_number) VALUES (120)"),
                              " Error executing script \"" + path + "\". ", QString("! === Script source: "),
                              QString("!  INSERT INTO user_updates (update_number) VALUES (121);"),
                              QString("! === end script."), QString(" Error: ")})
    EXPECT_TRUE(log.contains(part)) << part.toStdString() << "\n" << log.toStdString();
}

// A missing or extra argument is a usage error: exit 2, and no run log is written. A file that
// cannot be opened is a run error: exit 1.
TEST_F(HvUpdateScriptTest, RelativeFileNameAndUsageErrors) {
  const THvUpdateRun missing = RunHvUpdate({"script"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_TRUE(missing.Err.contains("FILE is missing.")) << missing.Err.toStdString();
  const THvUpdateRun two = RunHvUpdate({"script", "a.sql", "b.sql"});
  EXPECT_EQ(two.ExitCode, 2);
  EXPECT_TRUE(two.Err.contains("Unexpected argument \"b.sql\"")) << two.Err.toStdString();
  EXPECT_TRUE(LogFile().isEmpty()) << "no start, no log";

  // The relative name is reported as a full path ending in /no-such.sql.
  const THvUpdateRun absent = RunHvUpdate({"script", "no-such.sql"});
  EXPECT_EQ(absent.ExitCode, 1);
  EXPECT_TRUE(absent.Err.startsWith("Cannot open file \"")) << absent.Err.toStdString();
  EXPECT_TRUE(absent.Err.contains("/no-such.sql\"")) << "named with its full path";
}

}  // namespace
