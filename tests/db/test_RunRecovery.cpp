// "hvupdate update" cut off by SIGKILL at the moments a power cut hurts most, on the real
// server: the next start says so and makes the installation safe ("status" exits 5 once), and
// the next update resumes where the run stopped, every script applied once. "hvupdate
// rollback" then returns the installation to the state before the run.
#include "HvUpdateProcess.h"
#include "PackageArchives.h"
#include "ScopedEnv.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "libs/TRunJournal.h"
#include "packages/PackageFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

class CutOffRunTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each INSERT in a script adds one row, so a count of 1 proves the statement ran once across
    // the cut and the resume.
    Db().RunIsql("CREATE TABLE applied (what VARCHAR(20));\nCOMMIT;\n");
    FServer.Offer("122", "7.010");
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    // A metadata update (backup, everyone off, the final backup/restore) whose first script
    // commits a new column half-way; then a package of files, one replacing an older one.
    PackageArchives::ZipFiles(FEnv.File("src/121"), FServer.PackagePath(EditionFolder(0), 121),
                              {{"updDB/DB0000121/_Version.DBU", "#7.10\nschema.sql\ndata.sql\n"},
                               {"updDB/DB0000121/schema.sql",
                                "ALTER TABLE user_registered ADD cut_note VARCHAR(20);\nCOMMIT;\n"
                                "INSERT INTO applied VALUES ('schema');\n"},
                               {"updDB/DB0000121/data.sql",
                                "INSERT INTO applied VALUES ('data');\n"
                                "UPDATE user_registered SET version_id = '7.10';\n"}});
    // Package 122 brings an .upd file and two files for UPD00122: help.txt replaces the older one
    // written below, and more.txt is new.
    PackageArchives::ZipFiles(FEnv.File("src/122"), FServer.PackagePath(EditionFolder(0), 122),
                              {{"updFiles/UPD00122.upd", "script"},
                               {"updFiles/UPD00122/help.txt", "new help"},
                               {"updFiles/UPD00122/more.txt", "more"}});
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
    WriteFile(FEnv.File("password"), "secret\n");
    // This older help.txt is what the resumed update must replace and what rollback must bring
    // back.
    QDir().mkpath(FEnv.File("common/updates/UPD00122"));
    WriteFile(FEnv.File("common/updates/UPD00122/help.txt"), "old help");
  }
  // Runs the program as the admin account, with the password read from the file.
  THvUpdateRun Update() { return RunHvUpdate({"update", "--user", "admin", "--password-file", FEnv.File("password")}); }
  int Applied(const QString& what) {
    return Db().QueryValue("SELECT COUNT(*) FROM applied WHERE what = '" + what + "'").AsInteger();
  }
  // A mode of 0 means the database is online; any other value means a run shut it down.
  int ShutdownMode() { return Db().QueryValue("SELECT mon$shutdown_mode FROM mon$database").AsInteger(); }
  QString Updates() const { return FEnv.File("common/updates/"); }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

}  // namespace

// At goes to HVUPDATE_CUT_OFF_AT. Moment names the test instance. RecordedAfterCut is the package
// number the database shows once the next start has made the installation safe.
struct TCut {
  const char* At;
  const char* Moment;
  int RecordedAfterCut;
};

class CutOffMomentTest : public CutOffRunTest, public ::testing::WithParamInterface<TCut> {};

TEST_P(CutOffMomentTest, TheNextStartMakesItSafeAndTheNextUpdateResumesWhereItStopped) {
  const TCut& c = GetParam();
  {
    // The variable is set only inside this block, so the later status and update runs are not cut
    // off. A killed run is expected to report exit code -1.
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", c.At);
    const THvUpdateRun killed = Update();
    ASSERT_EQ(killed.ExitCode, -1) << "not cut off: " << killed.Err.toStdString();
  }
  // The cut-off run leaves its journal in the updates folder, and the next start reads it.
  ASSERT_TRUE(QFileInfo::exists(Updates() + TRunJournal::FileName));

  // The first status exits 5 and reports the unfinished run. It brings the database online,
  // removes the journal and keeps it as the last run with result interrupted. The first record of
  // that run names the unpack folder, which must be gone.
  const THvUpdateRun first = RunHvUpdate({"status"});
  EXPECT_EQ(first.ExitCode, 5) << first.Err.toStdString() << first.Out.join('\n').toStdString();
  const QString said = first.Out.join('\n');
  EXPECT_TRUE(said.contains("An earlier update run did not finish: started ")) << said.toStdString();
  EXPECT_EQ(ShutdownMode(), 0) << "online again after the next start";
  EXPECT_EQ(Db().RecordedPackageNumber(), c.RecordedAfterCut);
  EXPECT_FALSE(QFileInfo::exists(Updates() + TRunJournal::FileName));
  const TJournalRecords last = TRunJournal::Read(Updates() + TRunJournal::LastFileName);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_EQ(last.back().Value("result"), "interrupted");
  EXPECT_FALSE(QFileInfo::exists(last.front().Value("unpack"))) << "unpack folder removed";

  // The second status exits 0 when the cut came after 122 was recorded, because nothing is left to
  // install, and exits 3 otherwise. For example, committed#1 leaves 120, so it exits 3.
  const THvUpdateRun second = RunHvUpdate({"status"});
  EXPECT_EQ(second.ExitCode, c.RecordedAfterCut == 122 ? 0 : 3) << second.Out.join('\n').toStdString();

  // Resuming must finish both packages with each script applied once, the database online and both
  // files in place.
  const THvUpdateRun resumed = Update();
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Err.toStdString() << resumed.Out.join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(Db().QueryValue("SELECT version_id FROM user_registered").AsString(), "7.10");
  EXPECT_EQ(Applied("schema"), 1);
  EXPECT_EQ(Applied("data"), 1);
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_EQ(ReadFile(Updates() + "UPD00122/help.txt"), "new help");
  EXPECT_EQ(ReadFile(Updates() + "UPD00122/more.txt"), "more");
}

// Five cut points in run order: after the first commit (still 120), after 121 is recorded, during
// the file moves of 122, and during the final backup and the final restore (122 recorded). Each
// instance is named by its Moment.
INSTANTIATE_TEST_SUITE_P(Moments, CutOffMomentTest,
                         ::testing::Values(TCut{"committed#1", "AfterACommitInTheFirstScript", 120},
                                           TCut{"recorded#1", "BetweenTheTwoPackages", 121},
                                           TCut{"move#1", "DuringTheFileMoves", 121},
                                           TCut{"backup#2", "DuringTheFinalBackup", 122},
                                           TCut{"restore#1", "DuringTheFinalRestore", 122}),
                         [](const ::testing::TestParamInfo<TCut>& param) { return std::string(param.param.Moment); });

// Cut off during the restore: the database moved aside is the intact one and is put back.
TEST_F(CutOffRunTest, ARestoreCutOffAfterTheMoveAsidePutsTheDatabaseBack) {
  {
    // Cut during the restore, the database has been moved aside and its own path is empty.
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", "restore#1");
    ASSERT_EQ(Update().ExitCode, -1);
  }
  // The aside copy sits in the database's folder under its complete base name plus ".copy"; for
  // example, /data/med.fdb gives /data/med.copy.
  const QString aside =
      QFileInfo(Db().FilePath()).path() + "/" + QFileInfo(Db().FilePath()).completeBaseName() + ".copy";
  ASSERT_TRUE(QFileInfo::exists(aside)) << "the run had moved the database aside";
  EXPECT_FALSE(QFileInfo::exists(Db().FilePath()));

  // The next start puts the intact copy back, removes the aside file and brings the database
  // online at 122.
  const THvUpdateRun status = RunHvUpdate({"status"});
  EXPECT_EQ(status.ExitCode, 5) << status.Err.toStdString();
  EXPECT_TRUE(status.Out.join('\n').contains("the database moved aside to " + aside + " is put back"))
      << status.Out.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(Db().FilePath()));
  EXPECT_FALSE(QFileInfo::exists(aside));
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(Applied("schema"), 1);
  EXPECT_EQ(ShutdownMode(), 0);
}

// The way back: after a run that succeeded, one cut off, or one cut off and then resumed, the
// installation is as before the first of them: package, metadata, rows and files.
class RollbackTest : public CutOffRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RollbackTest, BringsBackThePackageTheDatabaseAndTheFilesFromBeforeTheRun) {
  // Empty means one successful run. "recorded#1" means a run cut off and never resumed.
  // "committed#1" means a run cut off and then resumed by a second update. Rollback must undo each
  // of them.
  const QString cutAt = GetParam();
  if (!cutAt.isEmpty()) {
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", cutAt.toUtf8());
    ASSERT_EQ(Update().ExitCode, -1);
  }
  if (cutAt.isEmpty() || cutAt == "committed#1") {
    ASSERT_EQ(Update().ExitCode, 0) << "the run, or the one that resumed the cut-off run";
  }
  // Rows are counted just before the rollback, which must leave the count unchanged.
  const int users = Db().QueryValue("SELECT COUNT(*) FROM user_registered").AsInteger();

  const THvUpdateRun run = RunHvUpdate({"rollback", "--yes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString() << run.Out.join('\n').toStdString();
  EXPECT_TRUE(run.Out.join('\n').contains("The installation is back as it was before the update run started "))
      << run.Out.join('\n').toStdString();
  // Back as before: package 120, version 7.9, no applied rows, no CUT_NOTE column, the database
  // online, the old help.txt back, and the new files and cached package 121 gone.
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(Db().QueryValue("SELECT version_id FROM user_registered").AsString(), "7.9");
  EXPECT_EQ(Db().QueryValue("SELECT COUNT(*) FROM user_registered").AsInteger(), users);
  EXPECT_EQ(Db().QueryValue("SELECT COUNT(*) FROM applied").AsInteger(), 0);
  EXPECT_EQ(Db().QueryValue("SELECT COUNT(*) FROM rdb$relation_fields WHERE rdb$field_name = 'CUT_NOTE'").AsInteger(),
            0);
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_EQ(ReadFile(Updates() + "UPD00122/help.txt"), "old help");
  EXPECT_FALSE(QFileInfo::exists(Updates() + "UPD00122/more.txt"));
  EXPECT_FALSE(QFileInfo::exists(Updates() + "UPD00122.upd"));
  EXPECT_FALSE(QFileInfo::exists(PackageCacheFolder() + PackageFileName(121)));
  // The database that the rollback replaced is kept beside it as a *.before-rollback file.
  EXPECT_FALSE(QDir(QFileInfo(Db().FilePath()).path()).entryList({"*.before-rollback"}).isEmpty())
      << "the database it replaced is kept";

  // After rollback, status sees packages available again (exit 3), and a second rollback is
  // refused with exit 1.
  const THvUpdateRun status = RunHvUpdate({"status"});
  EXPECT_EQ(status.ExitCode, 3) << "the packages are available again: " << status.Out.join('\n').toStdString();
  const THvUpdateRun again = RunHvUpdate({"rollback", "--yes"});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_TRUE(again.Err.contains("was rolled back already")) << again.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, RollbackTest, ::testing::Values("", "recorded#1", "committed#1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // Names follow the index order of the values above, so reordering the
                           // values needs the names reordered too.
                           return std::string(param.index == 0   ? "AfterASuccessfulRun"
                                              : param.index == 1 ? "AfterACutOffRun"
                                                                 : "AfterACutOffRunAndTheRunThatResumedIt");
                         });

// Refused twice: once with no earlier run, then after a successful run whose dated backup was
// deleted. The backup is the file of the last dated-backup record in the last run's journal.
TEST_F(CutOffRunTest, RollbackWithoutAnEarlierRunOrWithoutItsBackupIsRefused) {
  const THvUpdateRun none = RunHvUpdate({"rollback", "--yes"});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_TRUE(none.Err.contains("There is no update run to roll back")) << none.Err.toStdString();

  ASSERT_EQ(Update().ExitCode, 0);
  const TJournalRecords last = TRunJournal::Read(Updates() + TRunJournal::LastFileName);
  QString backup;
  for (const TJournalRecord& r : last)
    if (r.Step == "dated-backup") backup = r.Value("file");
  ASSERT_FALSE(backup.isEmpty());
  // With the backup gone, rollback is refused and the installation stays at 122 with the new
  // help.txt.
  ASSERT_TRUE(QFile::remove(backup));
  const THvUpdateRun missing = RunHvUpdate({"rollback", "--yes"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_TRUE(missing.Err.contains("cannot be rolled back: its backup " + backup + " is missing"))
      << missing.Err.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122) << "nothing changed";
  EXPECT_EQ(ReadFile(Updates() + "UPD00122/help.txt"), "new help");
}

// The backup/restore cycle moves the database aside too: cut off in its restore, the next start
// puts the database back, and the last update run's journal stays the one to roll back to.
TEST_F(CutOffRunTest, ACycleCutOffInItsRestoreIsPutBackAndLeavesTheLastUpdateRunAlone) {
  ASSERT_EQ(Update().ExitCode, 0);
  // Saved byte for byte, so the cut-off cycle can be shown to leave the last update run's journal
  // untouched.
  const QByteArray lastRun = ReadFile(Updates() + TRunJournal::LastFileName);
  {
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", "restore#1");
    ASSERT_EQ(RunHvUpdate({"cycle", "--yes"}).ExitCode, -1);
  }
  ASSERT_FALSE(QFileInfo::exists(Db().FilePath())) << "the cycle had moved the database aside";
  const THvUpdateRun status = RunHvUpdate({"status"});
  EXPECT_EQ(status.ExitCode, 5) << status.Err.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_FALSE(QFileInfo::exists(Updates() + TRunJournal::FileName));
  // The cycle's journal is removed, the last run's journal is unchanged, and a second status finds
  // nothing left to do.
  EXPECT_EQ(ReadFile(Updates() + TRunJournal::LastFileName), lastRun);
  EXPECT_EQ(RunHvUpdate({"status"}).ExitCode, 0);
}

// Cut off between two scripts of a block: plan names the one the next run leaves out, and the
// next run runs only the other.
TEST_F(CutOffRunTest, PlanShowsWhichCommandsAnEarlierRunFinished) {
  {
    // Cut right after the first command of the block finishes, that is schema.sql.
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", "command-done#1");
    ASSERT_EQ(Update().ExitCode, -1);
  }
  const THvUpdateRun plan = RunHvUpdate({"plan", "--user", "admin", "--password-file", FEnv.File("password")});
  EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
  const QString out = plan.Out.join('\n');
  // plan marks schema.sql as finished and lists data.sql plainly, indented six spaces.
  // Out.contains must match that whole line exactly.
  EXPECT_TRUE(out.contains("      schema.sql (finished by an earlier run that did not end: not run again)"))
      << out.toStdString();
  EXPECT_TRUE(plan.Out.contains("      data.sql")) << out.toStdString();

  // The resumed run skips schema.sql and runs only data.sql, so each script counts once.
  const THvUpdateRun resumed = Update();
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Err.toStdString();
  EXPECT_TRUE(resumed.Out.join('\n').contains(
      "schema.sql of DB0000121 was finished by an earlier run of this update: not run again"));
  EXPECT_EQ(Applied("schema"), 1);
  EXPECT_EQ(Applied("data"), 1);
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
}

// A start that cannot bring the database online (the server unreachable) leaves the journal:
// the next start tries again and then makes it safe.
TEST_F(CutOffRunTest, AStartThatCannotMakeItSafeKeepsTheJournalForTheNext) {
  {
    // Cut at package#1, while the database is shut down.
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", "package#1");
    ASSERT_EQ(Update().ExitCode, -1);
  }
  ASSERT_NE(ShutdownMode(), 0) << "the run had shut the database down";
  // Points the medical server setting at an unreachable address. status then fails, says the
  // installation is not safe yet and keeps the journal.
  ASSERT_EQ(RunHvUpdate({"config", "set", "hv/medical/server", "127.0.0.1/1"}).ExitCode, 0);
  const THvUpdateRun unreachable = RunHvUpdate({"status"});
  EXPECT_NE(unreachable.ExitCode, 0);
  EXPECT_TRUE(unreachable.Out.join('\n').contains("The installation is not safe yet: the journal "))
      << unreachable.Out.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(Updates() + TRunJournal::FileName));

  // With the address restored, the next status makes the installation safe: exit 5, database
  // online, journal removed.
  ASSERT_EQ(RunHvUpdate({"config", "set", "hv/medical/server", "127.0.0.1"}).ExitCode, 0);
  const THvUpdateRun status = RunHvUpdate({"status"});
  EXPECT_EQ(status.ExitCode, 5) << status.Err.toStdString();
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_FALSE(QFileInfo::exists(Updates() + TRunJournal::FileName));
}

// A rollback cut off at its swap (the database shut down) is made safe by the next start, the
// update run's journal stays, and the rollback can be done again.
TEST_F(CutOffRunTest, ARollbackCutOffAtItsSwapIsMadeSafeAndCanBeDoneAgain) {
  ASSERT_EQ(Update().ExitCode, 0);
  const QByteArray lastRun = ReadFile(Updates() + TRunJournal::LastFileName);
  {
    // The rollback is cut off at move-aside, before it swaps the restored copy in.
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", "move-aside#1");
    ASSERT_EQ(RunHvUpdate({"rollback", "--yes"}).ExitCode, -1);
  }
  const THvUpdateRun status = RunHvUpdate({"status"});
  EXPECT_EQ(status.ExitCode, 5) << status.Err.toStdString();
  EXPECT_EQ(ShutdownMode(), 0);
  // Still 122, because the swap never happened. The last run's journal is unchanged, and no
  // *.rollback-* leftover remains in the database folder.
  EXPECT_EQ(Db().RecordedPackageNumber(), 122) << "the rollback had not swapped the database yet";
  EXPECT_EQ(ReadFile(Updates() + TRunJournal::LastFileName), lastRun);
  EXPECT_EQ(QDir(Db().Folder()).entryList({"*.rollback-*"}, QDir::Files).join(' ').toStdString(), "")
      << "the restored copy that was not swapped in is removed";

  // Because the journal stayed, the rollback can be repeated and now reaches package 120.
  const THvUpdateRun again = RunHvUpdate({"rollback", "--yes"});
  EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}
