// "hvupdate plan --rehearse" and "update --rehearse" as processes against the test update
// server and a real test database: what the rehearsal reports, and that the live database,
// the common folder and the package record stay as they were.
#include "HvUpdateProcess.h"
#include "PackageArchives.h"
#include "ScopedEnv.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "database/fb/TFbDatabase.h"
#include "libs/TRunJournal.h"
#include "packages/PackageFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

class RehearsalTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.SetPackageFolder(FEnv.File("server"));
    WriteFile(FEnv.File("password"), "secret\n");
  }
  // Package 121's second script names a table this practice lacks before it sets the block's
  // version (the run goes on through a block's commands until the version reaches it); 122
  // brings files only.
  void OfferFailingPackage() {
    FServer.Offer("122", "7.010");
    FServer.Start();
    PackageArchives::ZipFiles(
        FEnv.File("src/121"), FServer.PackagePath(EditionFolder(0), 121),
        {{"updDB/DB0000121/_Version.DBU", "#7.10\nfirst.sql\nsecond.sql\n"},
         {"updDB/DB0000121/first.sql", "UPDATE user_registered SET a_2 = a_2;\n"},
         {"updDB/DB0000121/second.sql",
          "-- the practice's referral letters\nUPDATE user_registered SET a_2 = a_2;\n"
          "INSERT INTO referral_letters (id) VALUES (1);\nUPDATE user_registered SET version_id = '7.10';\n"}});
    PackageArchives::ZipFiles(FEnv.File("src/122"), FServer.PackagePath(EditionFolder(0), 122),
                              {{"updFiles/UPD00122.upd", "script"}, {"updFiles/UPD00122/help.txt", "help"}});
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  }
  // The demo's three packages, zipped as the demo zips them.
  void OfferDemoPackages() {
    FServer.Offer("123", "7.012");
    FServer.Start();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(FServer.PackagePath(EditionFolder(0), 121)).path()));
    for (int n : {121, 122, 123}) {
      QProcess zip;
      zip.setWorkingDirectory(QString(HV_SOURCE_DIR) + "/tools/demo/packages/" + QString::number(n));
      zip.start("zip", {"-qr", "-X", FServer.PackagePath(EditionFolder(0), n), "."});
      ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
    }
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  }
  QStringList Credentials() const { return {"--user", "admin", "--password-file", FEnv.File("password")}; }
  // The database's state a rehearsal must leave as it found it.
  std::map<QString, QStringList> LiveRows() {
    TFbDatabase live;
    Db().Configure(live);
    live.Open();
    auto rows = FbAllRows(live);
    live.Close();
    return rows;
  }
  void ExpectLiveUntouched(const std::map<QString, QStringList>& before) {
    EXPECT_EQ(Db().QueryValue("select mon$shutdown_mode from mon$database").AsInteger(), 0) << "never shut down";
    EXPECT_EQ(Db().QueryValue("select version_id from user_registered").AsString().trimmed(), "7.9");
    EXPECT_EQ(Db().RecordedPackageNumber(), 120);
    EXPECT_EQ(LiveRows(), before);
    EXPECT_EQ(QDir(Db().Folder()).entryList({"*rehearse*"}, QDir::Files), QStringList()) << "no copy left behind";
    EXPECT_EQ(QDir(FEnv.File("common/updates")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
  }
  static QString Joined(const QStringList& lines) { return lines.join('\n'); }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

// The report names the package, the database update, the script, the statement's number and
// line, the statement and the server's text, while another workstation goes on working.
TEST_F(RehearsalTest, AFailingScriptIsReportedWithItsStatementAndNothingChanges) {
  OfferFailingPackage();
  const auto before = LiveRows();
  TFbDatabase other;  // another workstation's attachment, never ended
  Db().Configure(other);
  other.Open();

  const THvUpdateRun run = RunHvUpdate(QStringList{"plan", "--rehearse"} + Credentials());
  EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString() << Joined(run.Out).toStdString();
  const QString out = Joined(run.Out);
  const QStringList expected = {
      "Package 121",
      "  Database update DB0000121",
      "    first.sql: applied",
      "    second.sql: FAILED at statement 2, line 3: ",
      "      statement: INSERT INTO referral_letters (id) VALUES (1)",
      "Package 122",
      "  Not reached: an earlier command failed",
      "Metadata version of the copy: 7.9 -> 7.9",
      "Rehearsal failed: package 121, database update DB0000121, command second.sql did not apply on the copy",
  };
  qsizetype from = 0;
  for (const QString& line : expected) {
    const qsizetype at = out.indexOf(line, from);
    EXPECT_GE(at, 0) << "missing in order: " << line.toStdString() << "\n" << out.toStdString();
    if (at >= 0) from = at;
  }
  EXPECT_TRUE(out.contains(QRegularExpression("second\\.sql: FAILED at statement 2, line 3: .*Table unknown")))
      << out.toStdString();
  EXPECT_TRUE(out.contains("REFERRAL_LETTERS")) << "the server's text names the table";
  EXPECT_TRUE(out.contains("The scratch database and the rehearsal's backup file are removed"));

  EXPECT_NO_THROW(other.QueryValue("select count(*) from user_updates")) << "the other user was not put off";
  other.Close();
  ExpectLiveUntouched(before);
  EXPECT_TRUE(FServer.RequestsTo("/updateclientversion.aspx").isEmpty()) << "nothing installed, nothing reported";
}

// With --rehearse the run stops before the shutdown, with the same report, and changes nothing.
TEST_F(RehearsalTest, UpdateWithRehearseStopsBeforeTheShutdown) {
  OfferFailingPackage();
  const auto before = LiveRows();
  const THvUpdateRun run = RunHvUpdate(QStringList{"update", "--rehearse"} + Credentials());
  EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
  const QString out = Joined(run.Out);
  EXPECT_TRUE(out.contains("    second.sql: FAILED at statement 2, line 3: ")) << out.toStdString();
  EXPECT_TRUE(
      run.Err.contains("Rehearsal failed: package 121, database update DB0000121, command second.sql did not "
                       "apply on the copy. The update stops before the database is shut down; nothing was "
                       "changed."))
      << run.Err.toStdString();
  for (const char* line : {"Starting backup", "Installing package", "Shutting down", "Verifying backup"})
    EXPECT_FALSE(out.contains(line)) << line << "\n" << out.toStdString();
  ExpectLiveUntouched(before);
}

// The demo's packages rehearse clean: every script applies, the installer program is listed
// as not rehearsed, the kept copy holds 7.12 and package 123, and the live database 7.9.
TEST_F(RehearsalTest, TheDemoPackagesRehearseCleanAndTheKeptCopyReachesTheirVersion) {
  OfferDemoPackages();
  const auto before = LiveRows();
  const THvUpdateRun run = RunHvUpdate(QStringList{"plan", "--rehearse", "--keep"} + Credentials());
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString() << Joined(run.Out).toStdString();
  const QString out = Joined(run.Out);
  for (const char* line :
       {"    add_column.sql: applied", "    practice_note.sql: applied",
        "    install.exe /demo \"two words\": not rehearsed (installer program)", "    version.sql: applied",
        "Metadata version of the copy: 7.9 -> 7.12", "Rehearsal passed: every command applied on the copy"})
    EXPECT_TRUE(out.contains(line)) << line << "\n" << out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(FEnv.File("common/updates/installer-123.txt"))) << "the installer did not run";

  const QRegularExpression kept("Kept for inspection: the scratch database (\\S+) and the backup file (\\S+)$");
  const QStringList keptLines = run.Out.filter(kept);
  ASSERT_EQ(keptLines.size(), 1) << out.toStdString();
  const QRegularExpressionMatch m = kept.match(keptLines[0]);
  TFbDatabase copy;
  Db().Configure(copy);
  copy.SetDBName(m.captured(1));
  copy.Open();
  EXPECT_EQ(copy.QueryValue("select version_id from user_registered").AsString().trimmed(), "7.12");
  EXPECT_EQ(copy.QueryValue("select a_2 from user_registered").AsInteger(), 123);
  EXPECT_EQ(copy.QueryValue("select practice_note from user_registered").AsString(),
            "Updated by the Halvera Web Update demo");
  copy.Drop();
  EXPECT_TRUE(QFile::remove(m.captured(2)));
  ExpectLiveUntouched(before);
}

// The setting makes every run rehearse first; when the rehearsal passes the run installs.
TEST_F(RehearsalTest, TheSettingRehearsesBeforeARunThatThenInstalls) {
  OfferDemoPackages();
  ASSERT_EQ(RunHvUpdate({"config", "set", "other/rehearse", "TRUE"}).ExitCode, 0);
  const THvUpdateRun run = RunHvUpdate(QStringList{"update"} + Credentials());
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString() << Joined(run.Out).toStdString();
  const QString out = Joined(run.Out);
  const qsizetype passed = out.indexOf("Rehearsal passed: every command applied on the copy");
  const qsizetype backup = out.indexOf("Starting backup");
  EXPECT_GE(passed, 0) << out.toStdString();
  EXPECT_GT(backup, passed) << "the rehearsal comes before the run's own backup";
  // The run's journal holds the rehearsal and the backup check before the first package.
  QStringList steps;
  for (const TJournalRecord& r : TRunJournal::Read(FEnv.File("common/updates/") + TRunJournal::LastFileName))
    if (QStringList{"rehearse", "rehearsed", "shutdown", "verify", "verified", "package"}.contains(r.Step))
      steps << r.Step + (r.Step == "rehearsed" ? "=" + r.Value("result") : QString());
  EXPECT_EQ(steps.mid(0, 6).join(' ').toStdString(), "rehearse rehearsed=passed shutdown verify verified package");
  EXPECT_EQ(Db().RecordedPackageNumber(), 123);
  EXPECT_EQ(Db().QueryValue("select version_id from user_registered").AsString().trimmed(), "7.12");
  EXPECT_EQ(QDir(Db().Folder()).entryList({"*rehearse*"}, QDir::Files), QStringList());
}

// A script's CONNECT to the medical database reaches the copy; one to any other database is
// refused as a failure, since the rehearsal would change that database for real.
TEST_F(RehearsalTest, ConnectReachesTheCopyAndNoOtherDatabase) {
  FServer.Offer("121", "7.010");
  FServer.Start();
  const QString own = QFileInfo(Db().FilePath()).fileName();
  PackageArchives::ZipFiles(
      FEnv.File("src/121"), FServer.PackagePath(EditionFolder(0), 121),
      {{"updDB/DB0000121/_Version.DBU", "#7.10\nsame.sql\nother.sql\n"},
       {"updDB/DB0000121/same.sql", "CONNECT '" + own.toUtf8() + "';\nCREATE TABLE rehearsed_here (id INTEGER);\n"},
       {"updDB/DB0000121/other.sql",
        "CONNECT 'archive.fdb';\nCREATE TABLE archived (id INTEGER);\nUPDATE user_registered SET version_id = "
        "'7.10';\n"}});
  WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  const auto before = LiveRows();

  const THvUpdateRun run = RunHvUpdate(QStringList{"plan", "--rehearse"} + Credentials());
  EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
  const QString out = Joined(run.Out);
  EXPECT_TRUE(out.contains("    same.sql: applied")) << out.toStdString();
  EXPECT_TRUE(
      out.contains("    other.sql: FAILED at statement 1, line 1: The rehearsal runs on the copy of the medical "
                   "database only: CONNECT 'archive.fdb' reaches 127.0.0.1:" +
                   Db().Folder() + "/archive.fdb, which it does not change"))
      << out.toStdString();
  EXPECT_EQ(
      Db().QueryValue("select count(*) from rdb$relations where rdb$relation_name = 'REHEARSED_HERE'").AsInteger(), 0)
      << "the CONNECT to the medical database reached the copy, not the database";
  ExpectLiveUntouched(before);
}

// A check or rehearsal cut off (power cut, kill) leaves its scratch database and backup beside
// the live one, a few hundred MB on a practice's database; the next start removes them, and
// only them.
struct TScratchCut {
  const char* Name;
  const char* Command;  // the cut-off process's verb and options
  const char* At;
  const char* Pattern;  // the files it leaves beside the database
  bool Made;            // whether the scratch database existed at the cut
};

void PrintTo(const TScratchCut& cut, std::ostream* os) { *os << cut.Name; }

class ScratchCutTest : public RehearsalTest, public ::testing::WithParamInterface<TScratchCut> {};

TEST_P(ScratchCutTest, TheNextStartRemovesWhatItLeft) {
  const TScratchCut& c = GetParam();
  OfferDemoPackages();
  // A copy kept on purpose (plan --rehearse --keep) is no leftover.
  const QString kept = Db().Folder() + "/" + QFileInfo(Db().FilePath()).completeBaseName() + ".rehearse-0123abcd.fdb";
  ASSERT_TRUE(QFile::copy(Db().FilePath(), kept));
  {
    const TScopedEnv cut("HVUPDATE_CUT_OFF_AT", c.At);
    const THvUpdateRun killed = RunHvUpdate(QString(c.Command).split(' ') + Credentials());
    ASSERT_EQ(killed.ExitCode, -1) << "not cut off: " << killed.Err.toStdString() << Joined(killed.Out).toStdString();
  }
  const QString updates = FEnv.File("common/updates");
  EXPECT_EQ(QDir(updates).entryList({"hvupdate.scratch-*"}, QDir::Files).size(), 1);
  QStringList left = QDir(Db().Folder()).entryList({c.Pattern}, QDir::Files);
  left.removeAll(QFileInfo(kept).fileName());
  EXPECT_EQ(!left.isEmpty(), c.Made) << left.join(' ').toStdString();

  const THvUpdateRun next = RunHvUpdate({"status"});
  const QString out = Joined(next.Out);
  left = QDir(Db().Folder()).entryList({c.Pattern}, QDir::Files);
  left.removeAll(QFileInfo(kept).fileName());
  EXPECT_EQ(left.join(' ').toStdString(), "") << out.toStdString();
  EXPECT_TRUE(QFileInfo::exists(kept)) << "a file no mark names stays";
  EXPECT_EQ(QDir(updates).entryList({"hvupdate.scratch-*"}, QDir::Files).join(' ').toStdString(), "")
      << "the mark went";
  EXPECT_EQ(out.contains("left by a backup check or rehearsal that started"), c.Made) << out.toStdString();
  EXPECT_EQ(Db().QueryValue("select mon$shutdown_mode from mon$database").AsInteger(), 0);
  EXPECT_EQ(Db().QueryValue("select version_id from user_registered").AsString().trimmed(), "7.9");
  EXPECT_TRUE(QFile::remove(kept));

  const THvUpdateRun again = RunHvUpdate(QStringList{"plan", "--rehearse"} + Credentials());
  EXPECT_EQ(again.ExitCode, 0) << Joined(again.Out).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ScratchCutTest,
    ::testing::Values(TScratchCut{"RehearsalBeforeItsBackup", "plan --rehearse", "scratch#1", "*rehearse*", false},
                      TScratchCut{"RehearsalAfterItsRestore", "plan --rehearse", "scratch-restored#1", "*rehearse*",
                                  true},
                      TScratchCut{"RunDuringItsBackupCheck", "update", "scratch-restored#1", "*verify*", true}),
    [](const ::testing::TestParamInfo<TScratchCut>& p) { return std::string(p.param.Name); });

}  // namespace
