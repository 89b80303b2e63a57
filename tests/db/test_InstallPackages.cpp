// The installer on unpacked packages against the real server, with its host and the database
// services replaced by recorders: the questions, the order of shutdown, backup, cycle and
// online, the packages recorded one by one, the files in the updates folder.
#include "SettingsFiles.h"
#include "TRecordingControl.h"
#include "TRecordingHost.h"
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "config/LoadSettings.h"
#include "database/DatabaseProbe.h"
#include "database/TInstallServices.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TXMLConfig.h"
#include "packages/TPackageInstaller.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

// The services as the installation calls them, in order.
class TRecordingServices : public TInstallServices {
public:
  // Each override appends one line per call, so tests compare the whole list against an expected
  // sequence and catch both missing calls and wrong order.
  QStringList Calls;
  void ShutdownDatabase() override { Calls << "shutdown"; }
  void BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) override {
    // A bool passed to arg() is formatted as an integer, so true prints as 1; with an empty file
    // name the line ends at "file=", which is what the constants below match.
    Calls << QStringLiteral("backup unattended=%1 dated=%2 file=%3").arg(unattended).arg(keepDatedCopy).arg(fileName);
  }
  void RestoreDatabase(bool unattended) override { Calls << QStringLiteral("restore unattended=%1").arg(unattended); }
  void VerifyBackup(const QString& backupFile) override { Calls << QStringLiteral("verify file=%1").arg(backupFile); }
  void BringDatabaseOnline() override { Calls << "online"; }
};

// A dated backup and a cycle backup differ only in the dated flag; in an expected call list,
// kBackupDated followed by kVerify is the checked safety copy, and kBackupCycle followed by
// kRestore is the backup/restore cycle.
const QString kBackupDated = "backup unattended=1 dated=1 file=";
const QString kBackupCycle = "backup unattended=1 dated=0 file=";
const QString kRestore = "restore unattended=1";
const QString kVerify = "verify file=";

// The one-line isql script that moves the database's version row; as the last script of a block it
// is what lets the installer see the block's version reached.
QByteArray SetVersion(const QString& version) {
  return QStringLiteral("UPDATE user_registered SET version_id = '%1';\n").arg(version).toUtf8();
}

class InstallPackagesTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // After a skip or a fatal failure in the base setup there is no database to read settings
    // from, so the rest of the setup must not run.
    if (IsSkipped() || HasFatalFailure()) return;
    WriteDatabaseSettings(FEnv, Db());
    TXMLConfig config;
    TLoadedSettings loaded;
    LoadSettings(config, loaded, FDatabase, FHost);
    // LoadSettings writes to the host log, and clearing it here means the log assertions only see
    // lines from the installer.
    FHost.Lines.clear();
    // The metadata version comes from the control's reread of the test database, so tests start at
    // the version the database really holds; AttendedBackupQuestions resets FSettings.Metadata to
    // {7, 9} for each case.
    FSettings = {loaded.CommonFolder,
                 loaded.DBParameters,
                 loaded.SkipNonExistingScriptCommands,
                 FControl.RereadDatabaseVersion(),
                 true,
                 true,
                 false,
                 {}};  // 7.9, package 120
    // FTemp is where the helpers below unpack packages and what Install reads; FUpdates is where
    // file updates must land in the common folder.
    FTemp = FEnv.File("~unpack/");
    FUpdates = FEnv.File("common/updates/");
  }
  // Each call builds a fresh installer over the fixture's shared members, so a change to FSettings
  // inside a test reaches every installer made after it.
  TPackageInstaller Installer() { return TPackageInstaller(FHost, FControl, FDatabase, FCopies, FSettings); }
  // A database update: its command file and its scripts or programs.
  void DBUpdate(const QString& name, const QByteArray& commands, const QMap<QString, QByteArray>& files = {}) {
    // The installer looks for an update's command file at updDB/<name>/_Version.DBU beneath the
    // unpack folder.
    const QString folder = FTemp + "updDB/" + name + "/";
    WriteFile(folder + "_Version.DBU", commands);
    // Only names ending in .exe get owner read, write and execute, so the shell scripts posing as
    // programs can run; every other file gets an empty permission set.
    for (auto it = files.begin(); it != files.end(); ++it)
      WriteFile(folder + it.key(), it.value(),
                it.key().endsWith(".exe") ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          : QFileDevice::Permissions{});
  }
  // A file update: its script file and content files (a name with "/" lies in a subfolder).
  void FileUpdate(const QString& name, const QStringList& contents) {
    // Each content file holds its own relative name as text, so a read-back shows which file
    // arrived where.
    WriteFile(FTemp + "updFiles/" + name + ".upd", "script of " + name.toUtf8());
    for (const QString& file : contents) WriteFile(FTemp + "updFiles/" + name + "/" + file, file.toUtf8());
  }
  void Package(int number, const QString& update, const QString& dbUpdate) {
    // An empty update name means the package brings no update of that kind.
    FPackages.push_back(std::make_unique<TPackage>(number, update, dbUpdate));
  }
  int Count(const QString& sql) { return Db().QueryValue(sql).AsInteger(); }
  // FailureOf returns the failure text, so "" means Install did not throw; Install's result goes
  // to *cancelled, and a true value means the user refused.
  QString Install(bool unattended, bool* cancelled = nullptr) {
    return FailureOf([&] {
      const bool result = Installer().Install(FTemp, unattended, FPackages, FServices);
      if (cancelled) *cancelled = result;
    });
  }

  TTestEnvironment FEnv;
  TRecordingHost FHost;
  TFbDatabase FDatabase;
  // Declared after FDatabase and FHost so those exist when FControl and FCopies are built from
  // them.
  TRecordingControl FControl{FDatabase};
  TFileCopies FCopies{FHost};
  TInstallSettings FSettings;
  TPackageList FPackages;
  TRecordingServices FServices;
  QString FTemp, FUpdates;
};

TEST_F(InstallPackagesTest, FilesOnlyPackagesNeedNoShutdownNoBackupNoQuestion) {
  FileUpdate("UPD00121", {"report.rpt", "forms/old.frm"});
  FileUpdate("UPD00122", {"help.chm"});
  Package(121, "UPD00121", "");
  Package(122, "UPD00122", "");
  // Four attachments would prompt for a disconnect if any database update were present; with file
  // updates only, no prompt and no shutdown follow.
  FControl.Users = 4;

  bool cancelled = true;
  EXPECT_EQ(Install(true, &cancelled), "");
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(FServices.Calls.isEmpty()) << FServices.Calls.join(", ").toStdString();
  EXPECT_TRUE(FHost.Scripted().Records().isEmpty());
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(FControl.State.PackageNumber, 122);

  EXPECT_EQ(ReadFile(FUpdates + "UPD00121.upd"), "script of UPD00121");
  EXPECT_EQ(ReadFile(FUpdates + "UPD00121/report.rpt"), "report.rpt");
  // forms/old.frm sits in a subfolder of the content, and only the content's top-level files are
  // copied.
  EXPECT_FALSE(QFileInfo::exists(FUpdates + "UPD00121/forms")) << "only the top-level files";
  EXPECT_EQ(ReadFile(FUpdates + "UPD00122/help.chm"), "help.chm");

  const QStringList log = FHost.Texts();
  const QString db = FDatabase.DBName();
  for (const QString& line :
       {QString("Installing package 121"), QString(" Copy update files"), QString("  Update UPD00121"),
        QString("  Script file UPD00121.upd"), QString("  Update content, folder \"UPD00121\""),
        " Update " + db + ", set package number 121", " Update " + db + ", set package number 122"})
    EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();
  // With these two file-only packages the expected maximum of stage 4 is 2 * 2 + 4 = 8.
  EXPECT_EQ(FHost.StageMax[4], 2 * 2 + 4);
}

// The controller's side: packages without database updates need no metadata update, whatever
// the server's offer said, so the status stops saying so.
TEST_F(InstallPackagesTest, TheControllerDropsTheMetadataUpdateWhenNoPackageBringsADatabaseUpdate) {
  FileUpdate("UPD00121", {"report.rpt"});
  TRecordedUpdater updater;
  updater.Script();
  updater.LoadSettingsNow();
  updater.ReadDatabaseVersion();
  updater.MetadataUpdateRequired() = true;
  // A single attachment, as when only the updater itself is connected.
  updater.OnCountConnectedUsers = [] { return 1; };
  updater.PackageList().push_back(std::make_unique<TPackage>(121, "UPD00121", ""));
  // Install returning false means not cancelled; the file-only package must also clear the
  // metadata flag forced to true above.
  EXPECT_FALSE(updater.Install(FTemp, true, FServices));
  EXPECT_FALSE(updater.MetadataUpdateRequired());
  EXPECT_EQ(updater.PackageNumber(), 121);
  EXPECT_TRUE(FServices.Calls.isEmpty());
}

TEST_F(InstallPackagesTest, NoBackupFlagWithThreeAttachmentsAsksAboutTwoAndShutsDownWithoutBackup) {
  // Three attachments, and the question names 2, because one of them is counted as the updater's
  // own; @NOBACKUP leaves only the shutdown before the scripts run.
  DBUpdate("DB0000121", "#7.10\n@NOBACKUP\nupd.sql\n", {{"upd.sql", SetVersion("7.10")}});
  Package(121, "", "DB0000121");
  FControl.Users = 3;
  FHost.Script().Answer(mrYes);

  EXPECT_EQ(Install(false), "");
  ASSERT_EQ(FHost.Scripted().Records().size(), 1);
  const TPromptRecord& question = FHost.Scripted().Records()[0];
  EXPECT_EQ(question.Text,
            "To successfully install this update all users must close Halvera and all Services must be shutdown.\r\n"
            "There are still: 2 users or services connected.\r\nWould you like to force close these connections?\r\n"
            " [Yes] = Will disconnect all users, and proceed with update\r\n [No] = Will cancel the update");
  EXPECT_EQ(question.Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(question.Buttons, unsigned(mbYes | mbNo));
  EXPECT_EQ(question.DefaultButton, mbYes);
  // Yes to the disconnect and @NOBACKUP give a shutdown and a return online, with no backup,
  // verify or cycle in between.
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", "online"}));
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  EXPECT_EQ(FControl.State.MetadataMinor, 10);
  EXPECT_TRUE(FHost.Texts().contains(" There are no update files to install"));
}

TEST_F(InstallPackagesTest, RefusedDisconnectChangesNothing) {
  DBUpdate("DB0000121", "#7.10\n@NOBACKUP\nupd.sql\n", {{"upd.sql", SetVersion("7.10")}});
  Package(121, "", "DB0000121");
  FControl.Users = 2;
  // Two attachments minus the updater's own make the "1 users" that the scripted answer expects in
  // the question.
  FHost.Script().Answer(mrNo, "There are still: 1 users");
  bool cancelled = false;
  EXPECT_EQ(Install(false, &cancelled), "");
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(FServices.Calls.isEmpty());
  // After the refusal the package number stays at the fixture's 120 and no service was called.
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

// Without @NOBACKUP and unattended, there is no question; the order is the dated backup, its
// verify, then the backup/restore cycle, then online.
TEST_F(InstallPackagesTest, UnattendedBackupNeedingUpdateMakesTheDatedBackupAndRunsTheCycle) {
  DBUpdate("DB0000121", "#7.10\nupd.sql\n", {{"upd.sql", SetVersion("7.10")}});
  Package(121, "", "DB0000121");
  EXPECT_EQ(Install(true), "");
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", kBackupDated, kVerify, kBackupCycle, kRestore, "online"}));
  EXPECT_TRUE(FHost.Scripted().Records().isEmpty());
  // The only attachment is the updater's own, which is logged in red and ignored instead of
  // prompting.
  const int i = FHost.Texts().indexOf("1 users connected, ignoring");
  ASSERT_GE(i, 0) << "the updater's own attachment counts";
  EXPECT_EQ(FHost.Lines[i].Color, TLogColor::clRed);
}

TEST_F(InstallPackagesTest, AttendedBackupQuestions) {
  struct Case {
    // The scripted answer to the second question, where mrNo keeps the backup and mrYes skips it.
    int Skip;  // answer to "are you sure you want to skip"
    QStringList Calls;
    bool SkippedLine;
  };
  // The first question is always answered No; the third, about a backup/restore cycle, is also
  // answered No, so no case ends with kBackupCycle or kRestore.
  const std::vector<Case> cases = {{mrNo, {"shutdown", kBackupDated, kVerify, "online"}, false},
                                   {mrYes, {"shutdown", "online"}, true}};
  for (const Case& c : cases) {
    DBUpdate("DB0000121", "#7.10\nupd.sql\n", {{"upd.sql", SetVersion("7.10")}});
    // State that one case leaves behind is reset here: packages, metadata version, recorded calls
    // and log lines.
    FPackages.clear();
    Package(121, "", "DB0000121");
    FSettings.Metadata = {7, 9};
    FServices.Calls.clear();
    FHost.Lines.clear();
    const QString db = FDatabase.DBName();
    FHost.Script()
        .Answer(mrNo, "Are you ready to backup the database " + db + " before running the update process?")
        .Answer(c.Skip, "Are you sure you want to skip making a backup " + db + "?\r\rIn case of an error")
        .Answer(mrNo, "Do you want to perform the backup/restore of the database now?");
    EXPECT_EQ(Install(false), "");
    EXPECT_EQ(FServices.Calls, c.Calls);
    EXPECT_EQ(FHost.Texts().contains("The backup process is being skipped.   " + db), c.SkippedLine);
    const QList<TPromptRecord>& records = FHost.Scripted().Records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].DefaultButton, mbYes);
    EXPECT_EQ(records[1].DefaultButton, mbNo);
    EXPECT_EQ(records[2].Type, TMsgDlgType::mtCustom);
    // Undoes the script's raise to 7.10, so the next case's block runs again.
    Db().RunIsql("UPDATE user_registered SET version_id = '7.9';\n");
  }
}

TEST_F(InstallPackagesTest, ErrorInTheSecondOfThreePackagesLeavesTheFirstRecordedAndTheDatabaseOnline) {
  DBUpdate("DB0000121", "#7.10\nupd.sql\n", {{"upd.sql", SetVersion("7.10")}});
  FileUpdate("UPD00121", {"a.txt"});
  DBUpdate("DB0000122", "#7.11\nbad.sql\n", {{"bad.sql", "INSERT INTO no_such_table VALUES (1);\n"}});
  DBUpdate("DB0000123", "#7.12\nupd.sql\n", {{"upd.sql", SetVersion("7.12")}});
  Package(121, "UPD00121", "DB0000121");
  Package(122, "", "DB0000122");
  Package(123, "", "DB0000123");

  // Package 122's script fails, so the text holds the server's error naming the unknown table.
  const QString error = Install(true);
  EXPECT_TRUE(error.contains("NO_SUCH_TABLE")) << error.toStdString();
  // After the failure there is no cycle backup or restore; the database goes straight back online.
  EXPECT_EQ(FServices.Calls, QStringList({"shutdown", kBackupDated, kVerify, "online"}));
  // Package 121 was recorded before 122 began, and 123 is never started.
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM user_registered WHERE version_id = '7.10'"), 1);
  EXPECT_EQ(ReadFile(FUpdates + "UPD00121/a.txt"), "a.txt");
  EXPECT_FALSE(FHost.Texts().contains("Installing package 123"));
}

TEST_F(InstallPackagesTest, BlockEndsWhenAScriptRaisesTheVersionAndProgramsGetTheirSetupIni) {
  DBUpdate("DB0000121",
           "; leading comment\n"
           "#7.9\nold.sql\n"
           "#7.10\n@NOBACKUP\n\nraise.sql\nsecond.sql\n"
           "#7.11\nsetup.exe /S\n; comment\nthird.sql\n",
           {{"old.sql", "INSERT INTO user_updates (update_number) VALUES (997);\n"},
            {"raise.sql", SetVersion("7.10")},
            {"second.sql", "INSERT INTO user_updates (update_number) VALUES (998);\n"},
            {"setup.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\ncp \"${1#/i=}\" seen.ini\nexit 0\n"},
            {"third.sql", SetVersion("7.11") + "INSERT INTO user_updates (update_number) VALUES (999);\n"}});
  // Calls InstallMetaData alone, so no services, questions or package records come into play.
  Installer().InstallMetaData(FTemp, "DB0000121");

  // 997 is missing because the #7.9 block is not above the starting 7.9; 998 is missing because
  // raise.sql reaches 7.10 and ends that block before second.sql.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM user_updates WHERE update_number IN (997, 998)"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM user_updates WHERE update_number = 999"), 1);
  EXPECT_EQ(FControl.State.MetadataMinor, 11);
  QStringList preparsed;
  for (const QString& line : FHost.Texts())
    if (line.startsWith("Preparsed command: ")) preparsed << line;
  // The leading comment, the blank line, the @NOBACKUP flag and "; comment" are never preparsed,
  // and second.sql is not reached.
  EXPECT_EQ(preparsed, QStringList({"Preparsed command: \"raise.sql\"", "Preparsed command: \"setup.exe /S\"",
                                    "Preparsed command: \"third.sql\""}));
  const QString folder = FTemp + "updDB/DB0000121/";
  // The installer puts /i=<unpack folder>hvsetup.ini before the command's own /S; the script
  // strips "/i=" and copies that ini to seen.ini.
  EXPECT_EQ(ReadFile(folder + "args.txt"), ("/i=" + FTemp + "hvsetup.ini\n/S\n").toUtf8());
  EXPECT_TRUE(ReadFile(folder + "seen.ini").contains("UsrMed=" + Db().UserName().toUtf8()));
  // The ini exists only while the program runs.
  EXPECT_FALSE(QFileInfo::exists(FTemp + "hvsetup.ini"));
}

// A program that fails and a script that is missing do not stop the installation, but the
// installer keeps them as warnings. A command's trailing blanks are not part of its file name.
TEST_F(InstallPackagesTest, FailedProgramsAndSkippedScriptsAreWarningsAndTheRestRuns) {
  // Without this setting, missing.sql would be an error instead of a skipped script.
  FSettings.SkipNonExistingScriptCommands = true;
  DBUpdate("DB0000121", "#7.10\nfail.exe /q \nmissing.sql\nraise.sql \t \n",
           {{"fail.exe", "#!/bin/sh\nexit 3\n"}, {"raise.sql", SetVersion("7.10")}});
  Package(121, "", "DB0000121");
  TPackageInstaller installer = Installer();
  // A named installer, so its Warnings() can still be read after Install returns.
  ASSERT_NO_THROW(installer.Install(FTemp, true, FPackages, FServices));
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM user_registered WHERE version_id = '7.10'"), 1);
  EXPECT_EQ(installer.Warnings(),
            QStringList({"the program fail.exe of the database update DB0000121 ended with exit code 3",
                         "the script missing.sql of the database update DB0000121 was missing and skipped"}));
}

// An installer program unpacked without its execute bit (archives made on Windows carry no
// Unix modes) is made executable in the run's own unpack folder, and only there.
TEST_F(InstallPackagesTest, AProgramWithoutExecuteBitInTheUnpackFolderRuns) {
  DBUpdate("DB0000121", "#7.10\nsetup.exe\n");
  const QString folder = FTemp + "updDB/DB0000121/";
  WriteFile(folder + "setup.exe", "#!/bin/sh\necho ran > ran.txt\n", QFile::ReadOwner | QFile::WriteOwner);
  // The file lies inside the unpack folder FTemp, so the installer adds the execute bit and the
  // exit code 0 comes back.
  EXPECT_EQ(Installer().RunProgram("setup.exe", folder, "", FTemp), 0);
  EXPECT_EQ(ReadFile(folder + "ran.txt"), "ran\n");

  const QString outside = FEnv.File("elsewhere/");
  WriteFile(outside + "setup.exe", "#!/bin/sh\necho ran > ran.txt\n", QFile::ReadOwner | QFile::WriteOwner);
  // Outside the unpack folder the mode is left alone, so the run throws.
  EXPECT_THROW(Installer().RunProgram("setup.exe", outside, "", FTemp), std::exception);
  EXPECT_FALSE(QFileInfo(outside + "setup.exe").isExecutable());
}

// Without a connection the package number cannot be recorded: that stops the run instead of
// counting the package as installed.
TEST_F(InstallPackagesTest, APackageNumberThatCannotBeRecordedForLackOfAConnectionRaises) {
  // The database file does not exist, so no connection can be opened to record the number.
  FDatabase.SetDBName("127.0.0.1:" + FEnv.File("no-such.fdb"));
  EXPECT_THROW(Installer().UpdatePackageNumber(125), std::exception);
  EXPECT_FALSE(FDatabase.Connected());
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

TEST_F(InstallPackagesTest, FailingPackageNumberStatementIsARedLineAndTheOtherStillRuns) {
  // Removing user_updates makes that statement fail while the database stays reachable.
  Db().RunIsql("DROP TABLE user_updates;\n");
  FHost.Lines.clear();
  Installer().UpdatePackageNumber(125);
  // The recorded number still reads 125 although user_updates is gone, so the other statement ran.
  EXPECT_EQ(Db().RecordedPackageNumber(), 125);
  ASSERT_EQ(FHost.Lines.size(), 1);
  EXPECT_TRUE(
      FHost.Lines[0].Text.startsWith("Recording the package number failed: update user_updates set "
                                     "installed=1,install_date='NOW' where update_number=125\r"))
      << FHost.Lines[0].Text.toStdString();
  EXPECT_TRUE(FHost.Lines[0].Text.contains("USER_UPDATES"));
  EXPECT_EQ(FHost.Lines[0].Color, TLogColor::clRed);
  // UpdatePackageNumber leaves the database disconnected after the red line.
  EXPECT_FALSE(FDatabase.Connected());
}

}  // namespace
