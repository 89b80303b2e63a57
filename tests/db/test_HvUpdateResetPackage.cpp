// "hvupdate reset-package" as a process against the test update server and a real test database.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

// Each test starts from a test database whose recorded package number is 120 and a test update
// server offering package 122 with metadata 7.009. The settings written here point the hvupdate
// process at both.
class HvUpdateResetPackageTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.Offer("122", "7.009");
    FServer.Start();
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  }
  // Counts the update checks, one request to /hvrelease.aspx each. The reset test expects 2: one
  // when the program starts and one after the number is changed.
  int Checks() const { return int(FServer.RequestsTo("/hvrelease.aspx").size()); }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

// With --yes the question is answered without standard input. The number goes from 120 to 110, and
// the change is written once as a log line: a single non-space token, then the message.
TEST_F(HvUpdateResetPackageTest, YesRecordsTheNumberWithTheRedLineAndTheCheckAgain) {
  const THvUpdateRun run = RunHvUpdate({"reset-package", "110", "--yes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 110);
  EXPECT_EQ(Checks(), 2) << "the start's check and the one after the reset";
  EXPECT_EQ(run.Out.filter(QRegularExpression("^\\S+ Reset package number 120 to 110$")).size(), 1)
      << run.Out.join('\n').toStdString();
  // The warning and the question with its automatic answer go to standard error, not standard
  // output.
  EXPECT_TRUE(run.Err.contains("Do not change this value unless instructed to do so.")) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("Set the installed package number from 120 to 110? -> OK")) << run.Err.toStdString();
  // The same message must also be in the run-log file, exactly once.
  EXPECT_EQ(LastRunLogFile(FEnv.UpdaterDataFolder()).filter(" Reset package number 120 to 110").size(), 1);
}

TEST_F(HvUpdateResetPackageTest, RefusedOrWrongNumbersChangeNothing) {
  struct TCase {
    QStringList Args;
    int Exit;
    QString ErrorPart;
  };
  // Exit 1 means the confirmation could not be asked. Exit 2 means a usage error. Valid numbers
  // run from 100 to 999999, so 50 is too small, 1000000 too large and "12x" not whole. The number
  // equal to the recorded 120 exits 0 without a change.
  const TCase cases[] = {
      // Standard input is closed: the confirmation cannot be asked.
      {{"reset-package", "110"}, 1, "Run again with --yes."},
      {{"reset-package", "50", "--yes"},
       2,
       "The package number must be a whole number from 100 to 999999, not \"50\"."},
      {{"reset-package", "1000000", "--yes"}, 2, "not \"1000000\""},
      {{"reset-package", "12x", "--yes"}, 2, "not \"12x\""},
      {{"reset-package", "--yes"}, 2, "N"},
      {{"reset-package", "120", "--yes"}, 0, "The installed package number is 120 already; nothing was changed."},
  };
  for (const TCase& c : cases) {
    // Each failure is labelled with the arguments of the case that produced it.
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const THvUpdateRun run = RunHvUpdate(c.Args);
    EXPECT_EQ(run.ExitCode, c.Exit) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(c.ErrorPart)) << run.Err.toStdString();
    // No case may write the reset line. The number must still be 120 after each run, so one case
    // cannot hide a change made by another.
    EXPECT_TRUE(run.Out.filter("Reset package number").isEmpty()) << run.Out.join('\n').toStdString();
    EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  }
}

}  // namespace
