// The verified backup before an update, against the real server: the installer with the real
// database services, the backup test-restored into a scratch database and compared with the
// shut-down live database before anything changes.
#include "SettingsFiles.h"
#include "TRecordingControl.h"
#include "TRecordingHost.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/LoadSettings.h"
#include "database/DatabaseProbe.h"
#include "database/TDatabaseServices.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "libs/TFileCopies.h"
#include "libs/TXMLConfig.h"
#include "packages/TPackageInstaller.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The real services, with a seam between the backup and its verification.
class TSeamServices : public TInstallServices {
public:
  // Holds a reference to the real services, which must outlive this object; the fixture declares
  // FReal before FServices, so FReal is built first.
  explicit TSeamServices(TDatabaseServices& real) : FReal(real) {}
  // When set, runs after every BackupDatabase call, so a test can change the live database or the
  // backup file between the backup and its verification.
  std::function<void()> AfterBackup;
  // Names of the calls in the order made; tests compare the whole list, so an added, dropped or
  // reordered call fails them.
  QStringList Calls;
  void ShutdownDatabase() override {
    Calls << "shutdown";
    FReal.ShutdownDatabase();
  }
  void BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) override {
    Calls << "backup";
    FReal.BackupDatabase(unattended, keepDatedCopy, fileName);
    // Runs after the real backup returns, so the backup file already exists when a hook removes or
    // replaces it.
    if (AfterBackup) AfterBackup();
  }
  void VerifyBackup(const QString& backupFile) override {
    Calls << "verify";
    FReal.VerifyBackup(backupFile);
  }
  void RestoreDatabase(bool unattended) override {
    Calls << "restore";
    FReal.RestoreDatabase(unattended);
  }
  void BringDatabaseOnline() override {
    Calls << "online";
    FReal.BringDatabaseOnline();
  }

private:
  TDatabaseServices& FReal;
};

class VerifyBackupTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The expected row counts start from these 50 notes: 47 after deleting id < 3, and 40 after
    // deleting id >= 40.
    Db().AddPatientNotes(50);
    WriteDatabaseSettings(FEnv, Db());
    TXMLConfig config;
    TLoadedSettings loaded;
    LoadSettings(config, loaded, FDatabase, FHost);
    // LoadSettings logs into FHost; clearing the lines leaves LineWith and Texts with only the
    // install's own lines.
    FHost.Lines.clear();
    // The database starts at metadata version 7.9, package 120, as the "Backup verified" line and
    // the RecordedPackageNumber checks expect.
    FSettings = {loaded.CommonFolder,
                 loaded.DBParameters,
                 loaded.SkipNonExistingScriptCommands,
                 FControl.RereadDatabaseVersion(),
                 true,
                 true,
                 false,
                 {}};  // 7.9, package 120
    FTemp = FEnv.File("~unpack/");
    // A package whose database update needs the backup, and leaves a trace when its script ran.
    const QString folder = FTemp + "updDB/DB0000121/";
    WriteFile(folder + "_Version.DBU", "#7.10\nupd.sql\n");
    WriteFile(folder + "upd.sql",
              "CREATE TABLE script_ran (x INTEGER);\nUPDATE user_registered SET version_id = '7.10';\n");
    // Number 121 is one above the recorded 120, so the installer takes this package and runs its
    // database update.
    FPackages.push_back(std::make_unique<TPackage>(121, "", "DB0000121"));
  }
  void TearDown() override {
    // A test that stopped half-way must not leave the database shut down for the drop.
    if (FDb && FDb->Ready()) {
      QString path;
      // FbServiceParamsFor fills path, which BringDatabaseOnline then uses; any error is swallowed
      // so the base TearDown still runs.
      TFbService service(FbServiceParamsFor(FDatabase, path));
      try {
        service.BringDatabaseOnline(path);
      } catch (const std::exception&) {
      }
    }
    TDatabaseTest::TearDown();
  }
  QString Install() {
    TPackageInstaller installer(FHost, FControl, FDatabase, FCopies, FSettings);
    // An empty string means the install succeeded; otherwise it is the failure text the tests
    // inspect.
    return FailureOf([&] { installer.Install(FTemp, true, FPackages, FServices); });
  }
  QString WithExt(const QString& ext) {
    // Swaps only the last suffix, e.g. folder/name.fdb with ".fbk" gives folder/name.fbk.
    return QFileInfo(Db().FilePath()).path() + "/" + QFileInfo(Db().FilePath()).completeBaseName() + ext;
  }
  // Scratch restores are named *.verify-* beside the database; every test expects none left,
  // whether verification passed or failed.
  QStringList ScratchFiles() { return QDir(QFileInfo(Db().FilePath()).path()).entryList({"*.verify-*"}, QDir::Files); }
  // A statement on the live database as SYSDBA, who may attach while it is shut down.
  void ExecuteLive(const QString& sql) {
    TFbDatabase db;
    Db().Configure(db);
    db.Open();
    db.Execute(sql);
  }
  void ExpectStopped(const std::function<void()>& afterBackup, const QString& what, const QString& detail);
  int Count(const QString& sql) { return Db().QueryValue(sql).AsInteger(); }
  // Returns the index of the first logged line starting with start, or -1, which the tests check
  // with >= 0.
  int LineWith(const QString& start) const {
    for (int i = 0; i < FHost.Lines.size(); ++i)
      if (FHost.Lines[i].Text.startsWith(start)) return i;
    return -1;
  }

  TTestEnvironment FEnv;
  TRecordingHost FHost;
  TFbDatabase FDatabase;
  // Members are built in declaration order, and FControl, FCopies, FReal and FServices take
  // references to earlier ones; moving a field above what it uses would hand over an unbuilt
  // object.
  TRecordingControl FControl{FDatabase};
  TFileCopies FCopies{FHost};
  TDatabaseServices FReal{FHost, FHost, FDatabase, FCopies};
  TSeamServices FServices{FReal};
  TInstallSettings FSettings;
  TPackageList FPackages;
  QString FTemp;
};

TEST_F(VerifyBackupTest, AGoodBackupPassesAndTheUpdateGoesOn) {
  EXPECT_EQ(Install(), "");
  // The second backup, the restore and the online step belong to the update itself, after
  // verification passed.
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", "backup", "verify", "backup", "restore", "online"}));
  const int verified = LineWith("Backup verified: metadata version 7.9, package 120, ");
  ASSERT_GE(verified, 0) << FHost.Texts().join("\n").toStdString();
  EXPECT_EQ(FHost.Lines[verified].Color, TLogColor::clGreen);
  EXPECT_GE(LineWith("Verifying backup " + WithExt(".fbk") + ": test restore into "), 0);
  EXPECT_EQ(ScratchFiles(), QStringList());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name = 'SCRIPT_RAN'"), 1);
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  // A shutdown mode of 0 means the database is back online after the run.
  EXPECT_EQ(Count("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"), 0);
}

// The run stops before any change with the error naming what differed: no script ran, the
// package number is unchanged, the database is online, the backup kept, the scratch gone.
void VerifyBackupTest::ExpectStopped(const std::function<void()>& afterBackup, const QString& what,
                                     const QString& detail) {
  // The hook is set before Install, so it fires after the first backup.
  FServices.AfterBackup = afterBackup;
  const QString error = Install();
  EXPECT_TRUE(error.startsWith("The backup " + WithExt(".fbk") + " ")) << error.toStdString();
  EXPECT_TRUE(error.contains(what)) << error.toStdString();
  EXPECT_TRUE(error.contains(detail)) << error.toStdString();
  EXPECT_TRUE(error.endsWith("Nothing was changed; the backup is kept for inspection.")) << error.toStdString();
  // The run stops right after verify and only brings the database online: no second backup and no
  // restore.
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", "backup", "verify", "online"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name = 'SCRIPT_RAN'"), 0);
  EXPECT_EQ(Count("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"), 0);
  EXPECT_TRUE(QFileInfo::exists(WithExt(".fbk")));
  EXPECT_EQ(ScratchFiles(), QStringList());
  // No warning about failing to delete the scratch database, so cleanup succeeded even on failure.
  EXPECT_EQ(FHost.Texts().filter("could not be removed"), QStringList());
}

TEST_F(VerifyBackupTest, RowsWrittenAfterTheBackupAreCaught) {
  // Deletes 3 of the 50 rows after the backup, so the live table has 47 against the backup's 50.
  ExpectStopped([&] { ExecuteLive("DELETE FROM patient_notes WHERE id < 3"); }, "does not match",
                "table PATIENT_NOTES has 47 rows in the database, 50 in the backup");
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

TEST_F(VerifyBackupTest, AVersionChangedAfterTheBackupIsCaught) {
  // Changes both version and package number after the backup, so the error must name both
  // differences.
  ExpectStopped([&] { ExecuteLive("UPDATE user_registered SET version_id = '7.8', a_2 = 119"); }, "does not match",
                "metadata version 7.8 in the database, 7.9 in the backup; package number 119 in the database, 120 "
                "in the backup");
}

TEST_F(VerifyBackupTest, ABackupFileReplacedByAnEarlierOneIsCaught) {
  const QString earlier = Db().Folder() + "/earlier.fbk";
  {
    QString path;
    TFbService service(FbServiceParamsFor(FDatabase, path));
    // This earlier backup is taken while the table still has 50 rows.
    service.Backup({path, earlier, false});
  }
  // Now the live table has 40 rows, and the hook swaps the earlier 50-row backup into place of the
  // real one.
  ExecuteLive("DELETE FROM patient_notes WHERE id >= 40");
  ExpectStopped(
      [&] {
        // An ASSERT inside the lambda only returns from the lambda, so a failed remove or rename
        // still lets the run continue.
        ASSERT_TRUE(QFile::remove(WithExt(".fbk")));
        ASSERT_TRUE(QFile::rename(earlier, WithExt(".fbk")));
      },
      "does not match", "table PATIENT_NOTES has 40 rows in the database, 50 in the backup");
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

TEST_F(VerifyBackupTest, ADamagedBackupFileIsCaught) {
  ExpectStopped(
      [&] {
        ASSERT_TRUE(QFile::remove(WithExt(".fbk")));
        // Plain filler bytes cannot be restored; the empty detail matches any error text.
        WriteFile(WithExt(".fbk"), QByteArray(4096, 'x'));
      },
      "failed its verification: it could not be restored", "");
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

// The product's settings default to a dialect 1 connection: the table names are still quoted
// and counted.
TEST_F(VerifyBackupTest, ADialect1ConnectionVerifiesToo) {
  // Runs the same verification over a dialect 1 connection and expects the same verified line.
  FDatabase.SetSQLDialect(1);
  EXPECT_EQ(Install(), "");
  EXPECT_GE(LineWith("Backup verified: metadata version 7.9, package 120, "), 0)
      << FHost.Texts().join("\n").toStdString();
  EXPECT_EQ(ScratchFiles(), QStringList());
}

TEST_F(VerifyBackupTest, SwitchedOffNothingIsVerified) {
  FSettings.VerifyBackup = false;
  EXPECT_EQ(Install(), "");
  // Without verification there is no verify call, and the log mentions verification only once,
  // naming the setting that is off.
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", "backup", "backup", "restore", "online"}));
  EXPECT_EQ(FHost.Texts().filter("verif", Qt::CaseInsensitive),
            QStringList({"The backup is not verified before the update (configuration/other/verifybackup is FALSE)"}));
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
}

}  // namespace
