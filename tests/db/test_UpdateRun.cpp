// The update run end to end: scripted prompts, the test update server with package archives
// made by the zip command, and the real database server with the real database services.
#include "MinisignTool.h"
#include "PackageArchives.h"
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "app/TRunLock.h"
#include "config/SettingsEntries.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "libs/PromptRequests.h"
#include "libs/TRunJournal.h"
#include "packages/PackageFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <sys/stat.h>
#include <csignal>

using PackageArchives::ReadFile;
using PackageArchives::WriteFile;

namespace {

// The metadata warning exactly as the box and the log show it; tests match it as a whole line.
const char* const kWarning =
    "Installing updates will require metadata changes in database. For this reason, all users must be disconnected at "
    "the time of update";

// The three packages a run installs after package 120 at metadata 7.9: a metadata update that
// adds a column and needs a backup, then two file updates.
struct TPackageFiles {
  // Maps each path inside the archive to its contents.
  QMap<QString, QByteArray> Files;  // path inside the archive -> contents
};
// _Version.DBU gives the target version after '#' and then the scripts to run. add_column.sql adds
// PRACTICE_NOTE and sets version_id to 7.10, which MetadataVersion() reads back.
TPackageFiles MetadataPackage121() {
  return {{{"updDB/DB0000121/_Version.DBU", "#7.10\nadd_column.sql\n"},
           {"updDB/DB0000121/add_column.sql",
            "ALTER TABLE user_registered ADD practice_note VARCHAR(40);\n"
            "UPDATE user_registered SET version_id = '7.10';\n"},
           {"updFiles/UPD00121.upd", "script 121"},
           {"updFiles/UPD00121/report.rpt", "report 121"}}};
}
TPackageFiles FilesPackage(int n) {
  // The name is zero-padded to five digits: 122 gives "UPD00122".
  const QString name = QString("UPD%1").arg(n, 5, 10, QChar('0'));
  return {{{"updFiles/" + name + ".upd", "script " + QByteArray::number(n)},
           {"updFiles/" + name + "/help.txt", "help " + QByteArray::number(n)}}};
}
// A metadata package whose only script fails on a missing table. It stops a run after package 121
// has been installed.
TPackageFiles BrokenScriptPackage122() {
  return {{{"updDB/DB0000122/_Version.DBU", "#7.11\nbroken.sql\n"},
           {"updDB/DB0000122/broken.sql", "UPDATE no_such_table SET x = 1;\n"}}};
}

// Fixture for whole update runs: a test update server with packages 121 to 123, the test database
// at package 120, and a recorded updater FU.
class UpdateRunTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    // TMPDIR points into the test environment so TempFolderEmpty can check the run removed every
    // temporary file. The old value goes back in TearDown.
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    // The account the login answers with; 4711 comes back as the "id" of the report.
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();

    // The settings name the test server's URL and are written before NewUpdater loads them.
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
    NewUpdater();
    FUpdates = FEnv.File("common/updates/");
    Serve(121, MetadataPackage121());
    Serve(122, FilesPackage(122));
    Serve(123, FilesPackage(123));
  }
  void TearDown() override {
    // FU is set only when SetUp got past the skip check, which is also the only case where TMPDIR
    // was changed.
    if (FU) {
      // A test that stopped half-way must not leave the database shut down for the drop.
      QString path;
      TFbService service(FbServiceParamsFor(FU->Database(), path));
      try {
        service.BringDatabaseOnline(Db().FilePath());
      } catch (const std::exception&) {
      }
      // The updater is destroyed before the base class drops the database.
      FU.reset();
      qputenv("TMPDIR", FOldTmp);
    }
    TDatabaseTest::TearDown();
  }

  // A freshly started program that found package 120 at 7.9 and the server offering 123.
  void NewUpdater() {
    // Each call replaces the updater, dropping the previous one's recorded log and prompt answers.
    FU = std::make_unique<TRecordedUpdater>();
    FU->QuietSteps();
    FU->LoadSettingsNow();
    FU->ReadDatabaseVersion();
    // The package number and metadata flag are set directly; no update check with the server takes
    // place.
    FU->AvailablePackageNumber() = 123;
    FU->MetadataUpdateRequired() = true;
    // The connected-user count is read from FUsers, so a test can change it before the run.
    FU->OnCountConnectedUsers = [this] { return FUsers; };
  }
  // Package N as the zip command makes it from a folder tree, on the server.
  void Serve(int n, const TPackageFiles& package) {
    // Each package is built from its own source folder, src/<n>. Serving a number again replaces
    // its archive at the edition-0 path.
    PackageArchives::ZipFiles(FEnv.File(QString("src/%1").arg(n)), FServer.PackagePath(EditionFolder(0), n),
                              package.Files);
  }
  // The login dialog: filled in and accepted, or cancelled.
  void Login(int result = mrOk) {
    // The request is always filled with the account from SetUp; only the returned result decides
    // between accept and cancel.
    FU->Scripted().AnswerDialog<TLoginRequest>([result](TLoginRequest& request) {
      request.User = "admin";
      request.Password = "secret";
      return result;
    });
  }
  QString Run(bool unattended) {
    return FailureOf([&] { FU->RunUpdate(unattended); });
  }

  // What the database, the updates folder, the server and the temporary folder show now.
  QString MetadataVersion() { return Db().QueryValue("SELECT version_id FROM user_registered").AsString().trimmed(); }
  // 0 is the online state, as the tests expect after a run.
  int ShutdownMode() { return Db().QueryValue("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").AsInteger(); }
  // The package files in the updates folder, without the run's own journal and kept files.
  QStringList UpdatesFiles() const {
    QStringList files;
    // Hidden files are included as well.
    QDirIterator it(FUpdates, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (const QString file = it.next().mid(FUpdates.size()); !file.startsWith("hvupdate.")) files << file;
    // Sorted, so the comparison with kAllFiles does not depend on directory order.
    files.sort();
    return files;
  }
  QList<TRecordedRequest> Reports() const { return FServer.RequestsTo("/updateclientversion.aspx"); }
  QStringList PackageRequests() const {
    QStringList names;
    for (const auto& r : FServer.Requests())
      if (r.Path.endsWith(".zip")) names << QString::fromLatin1(r.Path.mid(r.Path.lastIndexOf('/') + 1));
    return names;
  }
  bool TempFolderEmpty() const {
    // Hidden entries count too, so a leftover dot-file also makes the folder non-empty.
    return QDir(FEnv.File("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
  }
  QStringList Logged() const { return FU->LoggedTexts(); }
  QStringList Boxes() const {
    QStringList texts;
    for (const auto& record : FU->Scripted().Records()) texts << record.Text;
    return texts;
  }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TTestUpdateServer FServer;
  std::unique_ptr<TRecordedUpdater> FU;
  QString FUpdates;
  int FUsers = 1;
};

// Already in sorted order, as UpdatesFiles returns them.
const QStringList kAllFiles = {"UPD00121.upd",      "UPD00121/report.rpt", "UPD00122.upd",
                               "UPD00122/help.txt", "UPD00123.upd",        "UPD00123/help.txt"};

TEST_F(UpdateRunTest, UnattendedRunInstallsEveryPackageAndReportsTheNewVersion) {
  // An unattended run shows no metadata warning, only the login and the success box.
  Login();
  FU->Scripted().Answer(mrOk, "All updates installed successfully");
  EXPECT_EQ(Run(true), "");

  EXPECT_EQ(Db().RecordedPackageNumber(), 123);
  EXPECT_EQ(MetadataVersion(), "7.10");
  // The column added by package 121's script exists exactly once.
  EXPECT_EQ(
      Db().QueryValue("SELECT COUNT(*) FROM rdb$relation_fields WHERE rdb$field_name = 'PRACTICE_NOTE'").AsInteger(),
      1);
  EXPECT_EQ(ShutdownMode(), 0) << "online again";
  EXPECT_EQ(UpdatesFiles(), kAllFiles);
  EXPECT_EQ(ReadFile(FUpdates + "UPD00121/report.rpt"), "report 121");
  // Each package is downloaded once, in ascending order.
  EXPECT_EQ(PackageRequests(), QStringList({"hvpack_121.zip", "hvpack_122.zip", "hvpack_123.zip"}));
  ASSERT_EQ(Reports().size(), 1);
  // id comes from the account, web is the last installed package and db is the new metadata
  // version.
  EXPECT_EQ(Reports()[0].Param("id"), "4711");
  EXPECT_EQ(Reports()[0].Param("web"), "123");
  EXPECT_EQ(Reports()[0].Param("db"), "7.10");
  EXPECT_TRUE(TempFolderEmpty());

  EXPECT_EQ(Boxes().size(), 2) << "the login and the success box, nothing else: " << Boxes().join('\n').toStdString();
  EXPECT_FALSE(Logged().contains(kWarning));
  EXPECT_TRUE(Logged().contains("Logging to Halvera web site"));
  // The run state is reset afterwards, and 7.10 gives a metadata minor of 10.
  EXPECT_FALSE(FU->Updating());
  EXPECT_FALSE(FU->Recorded().ProgressVisible);
  EXPECT_EQ(FU->PackageNumber(), 123);
  EXPECT_EQ(FU->MetadataMinor(), 10);
  EXPECT_FALSE(FU->PackagesAvailable());
}

TEST_F(UpdateRunTest, AttendedRunWarnsThenAsksAboutTheBackupAndTheCycle) {
  // Answers are queued in the order the boxes come: warning, login, backup question, cycle
  // question, success.
  FU->Scripted().Answer(mrOk, kWarning);
  Login();
  FU->Scripted()
      .Answer(mrYes, "ready to backup")
      .Answer(mrYes, "backup and restore database")
      .Answer(mrOk, "All updates installed");
  EXPECT_EQ(Run(false), "");

  ASSERT_GE(Boxes().size(), 1);
  EXPECT_EQ(Boxes()[0], kWarning);
  EXPECT_EQ(FU->Scripted().Records()[0].Type, TMsgDlgType::mtWarning);
  // The warning offers OK and Abort.
  EXPECT_EQ(FU->Scripted().Records()[0].Buttons, unsigned(mbOK | mbAbort));
  const int warning = Logged().indexOf(kWarning);
  ASSERT_GE(warning, 0);
  // The warning is logged before the web login line.
  EXPECT_LT(warning, Logged().indexOf("Logging to Halvera web site"));
  EXPECT_EQ(Db().RecordedPackageNumber(), 123);
  EXPECT_EQ(MetadataVersion(), "7.10");
  EXPECT_EQ(UpdatesFiles(), kAllFiles);
  EXPECT_EQ(Reports().size(), 1);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(UpdateRunTest, AbortAtTheMetadataWarningShowsNoLoginAndDownloadsNothing) {
  FU->Scripted().Answer(mrAbort, kWarning);
  // Aborting at the warning stops before any request to the server.
  EXPECT_EQ(Run(false), "Aborted by user");

  EXPECT_EQ(Boxes(), QStringList({kWarning})) << "no login dialog";
  EXPECT_TRUE(FServer.Requests().isEmpty());
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(MetadataVersion(), "7.9");
  EXPECT_TRUE(UpdatesFiles().isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_FALSE(FU->Updating());
  EXPECT_FALSE(Logged().contains("Error: Aborted by user")) << "only errors after the login get the Error line";
}

TEST_F(UpdateRunTest, CancelledLoginIsAnAuthenticationErrorAndLeavesNothing) {
  Login(mrCancel);
  // A cancelled login ends the run before any request reaches the server.
  EXPECT_EQ(Run(true), "Authentication error");

  EXPECT_TRUE(FServer.Requests().isEmpty());
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(MetadataVersion(), "7.9");
  EXPECT_TRUE(UpdatesFiles().isEmpty());
  EXPECT_TRUE(Reports().isEmpty());
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_FALSE(FU->Updating());
  EXPECT_FALSE(FU->Recorded().ProgressVisible);
}

TEST_F(UpdateRunTest, ReadOnlyUpdatesFolderStopsBeforeTheLogin) {
  // Root writes into read-only folders; a file in the folder's place stops root as well.
  if (::geteuid() == 0) {
    ASSERT_TRUE(QDir(FUpdates).removeRecursively());
    // chopped(1) drops the trailing slash, so a regular file now sits where the folder was.
    WriteFile(FUpdates.chopped(1), "not a folder");
  } else {
    // 0555 removes write permission for everyone.
    ASSERT_EQ(::chmod(FUpdates.toLocal8Bit().constData(), 0555), 0);
  }
  const QString message =
      "Path to install updates \"" + FUpdates +
      "\" is read-only or not accessible. Please verify the path and permissions to create files on "
      "the drive";
  // The message quotes FUpdates with its trailing slash.
  EXPECT_EQ(Run(true), message);
  // Write permission is given back right after the run.
  if (::geteuid() != 0) ::chmod(FUpdates.toLocal8Bit().constData(), 0755);

  EXPECT_TRUE(FU->Scripted().Records().isEmpty()) << "no login dialog";
  EXPECT_TRUE(FServer.Requests().isEmpty());
  ASSERT_FALSE(FU->Logged.isEmpty());
  EXPECT_EQ(FU->Logged.last().Text, message);
  EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(UpdateRunTest, MissingSecondPackageOnTheServerFailsBeforeAnythingIsInstalled) {
  // Only 122's archive is removed; 121 is downloaded before the run finds it missing.
  QFile::remove(FServer.PackagePath(EditionFolder(0), 122));
  Login();
  const QString error = Run(true);
  EXPECT_TRUE(error.contains("hvpack_122.zip")) << error.toStdString();

  EXPECT_EQ(FU->Logged.last().Text, "Error: " + error);
  EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  // All packages are fetched before any is installed, so nothing is installed while 121 stays in
  // the cache.
  EXPECT_TRUE(UpdatesFiles().isEmpty());
  EXPECT_TRUE(Reports().isEmpty()) << "installation never started";
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(QFileInfo::exists(PackageCacheFolder() + "hvpack_121.zip")) << "what was downloaded stays cached";
}

// Trusted keys in the settings: the maker's current key and the one it rotates to.
class SignedUpdateRunTest : public UpdateRunTest {
protected:
  void SetUp() override {
    // Base SetUp already created an updater with the unsigned settings; the keys are added and
    // NewUpdater is called again to load them.
    UpdateRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FMaker = MinisignTool::Generate(FEnv.Path(), "maker");
    FNewMaker = MinisignTool::Generate(FEnv.Path(), "maker-new");
    // The two public keys are stored space-separated in one setting.
    SetSettingsValue(FEnv.UpdaterDataFolder() + "WebUpdate.conf", "internet/publickeys",
                     FMaker.PublicKey + " " + FNewMaker.PublicKey);
    NewUpdater();
    // 121 and 122 are signed by the current key and 123 by the rotated-to key, so the run needs
    // both keys trusted.
    for (int n = 121; n <= 123; ++n) MinisignTool::Sign(n == 123 ? FNewMaker : FMaker, Served(n));
  }
  QString Served(int n) const { return FServer.PackagePath(EditionFolder(0), n); }
  MinisignTool::TKeyPair FMaker, FNewMaker;
};

TEST_F(SignedUpdateRunTest, PackagesSignedByTrustedKeysAreInstalled) {
  Login();
  FU->Scripted().Answer(mrOk, "All updates installed successfully");
  EXPECT_EQ(Run(true), "");
  EXPECT_EQ(Db().RecordedPackageNumber(), 123);
  EXPECT_EQ(UpdatesFiles(), kAllFiles);
  EXPECT_TRUE(Logged().contains("Package 121 is signed by the trusted key " + FMaker.KeyId));
  EXPECT_TRUE(Logged().contains("Package 123 is signed by the trusted key " + FNewMaker.KeyId));
  // No package went without a signature check.
  EXPECT_TRUE(Logged().filter("not signature-checked").isEmpty());
}

TEST_F(SignedUpdateRunTest, AnotherPackagesSignatureStopsTheRunBeforeAnythingIsInstalled) {
  // A validly signed older package served under the newest number.
  WriteFile(Served(123), ReadFile(Served(122)));
  WriteFile(Served(123) + ".minisig", ReadFile(Served(122) + ".minisig"));
  Login();
  const QString error = Run(true);
  EXPECT_TRUE(error.startsWith("Package 123 (hvpack_123.zip) was refused: its signature by the key " + FMaker.KeyId +
                               " was made for another file"))
      << error.toStdString();
  EXPECT_EQ(FU->Logged.last().Text, "Error: " + error);
  EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(MetadataVersion(), "7.9");
  EXPECT_TRUE(UpdatesFiles().isEmpty());
  EXPECT_TRUE(Reports().isEmpty()) << "installation never started";
  EXPECT_TRUE(TempFolderEmpty());
  // Unlike the missing-package case, the refused archive is not kept in the cache.
  EXPECT_FALSE(QFileInfo::exists(PackageCacheFolder() + "hvpack_123.zip"));
}

TEST_F(UpdateRunTest, ScriptErrorInTheSecondPackageKeepsTheFirstAndTheNextRunResumesThere) {
  // 121 installs, reaching metadata 7.10 and sending a report with web=121; then 122's script
  // fails.
  Serve(122, BrokenScriptPackage122());
  Login();
  const QString error = Run(true);
  ASSERT_FALSE(error.isEmpty());
  EXPECT_TRUE(error.contains("NO_SUCH_TABLE")) << error.toStdString();
  // Where it happened, for the box and standard error as for the log.
  EXPECT_TRUE(error.startsWith("Package 122: database update DB0000122, script broken.sql, statement 1 (line 1): "))
      << error.toStdString();
  // The log names the script by its path inside the package, not by a removed temporary folder.
  EXPECT_TRUE(Logged().contains("Execute script updDB/DB0000122/broken.sql")) << Logged().join('\n').toStdString();

  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  EXPECT_EQ(MetadataVersion(), "7.10");
  EXPECT_EQ(ShutdownMode(), 0) << "online again";
  EXPECT_EQ(UpdatesFiles(), QStringList({"UPD00121.upd", "UPD00121/report.rpt"}));
  ASSERT_EQ(Reports().size(), 1);
  EXPECT_EQ(Reports()[0].Param("web"), "121");
  EXPECT_TRUE(TempFolderEmpty()) << "unpack folder removed";
  EXPECT_EQ(FU->Logged.last().Text, "Error: " + error);
  EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
  // The report went out before the error line.
  const int sent = Logged().lastIndexOf("Information sent");
  ASSERT_GE(sent, 0);
  EXPECT_LT(sent, Logged().lastIndexOf("Error: " + error));
  EXPECT_FALSE(FU->Updating());
  EXPECT_FALSE(FU->Recorded().ProgressVisible);
  // The journal says how the run ended, for the next run and for whoever looks.
  const TJournalRecords journal = TRunJournal::Read(FUpdates + TRunJournal::LastFileName);
  // The last-run journal's final record holds the result and the message. No file is left at
  // TRunJournal::FileName.
  ASSERT_FALSE(journal.isEmpty());
  EXPECT_EQ(journal.back().Value("result"), "failed");
  EXPECT_EQ(journal.back().Value("message"), error);
  EXPECT_FALSE(QFileInfo::exists(FUpdates + TRunJournal::FileName));

  // The maker fixes the package; the next run starts with it and installs the rest.
  Serve(122, FilesPackage(122));
  FServer.ClearRequests();
  FU->Logged.clear();
  FU->Script();
  Login();
  FU->Scripted().Answer(mrOk, "All updates installed successfully");
  EXPECT_EQ(Run(true), "");
  EXPECT_EQ(PackageRequests(), QStringList({"hvpack_122.zip", "hvpack_123.zip"}));
  EXPECT_FALSE(Logged().contains("Installing package 121"));
  EXPECT_EQ(Db().RecordedPackageNumber(), 123);
  EXPECT_EQ(UpdatesFiles(), kAllFiles);
  ASSERT_EQ(Reports().size(), 1);
  EXPECT_EQ(Reports()[0].Param("web"), "123");
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(UpdateRunTest, UsersQuestionAnsweredNoEndsWithoutSuccessBoxButWithTheReport) {
  // Three users are counted. Answering No ends the run without an error or a success box, yet the
  // report with web=120 is still sent.
  FUsers = 3;
  Login();
  FU->Scripted().Answer(mrNo, "There are still: 2 users");
  EXPECT_EQ(Run(true), "");

  EXPECT_EQ(Boxes().size(), 2) << "no success box: " << Boxes().join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(MetadataVersion(), "7.9");
  EXPECT_TRUE(UpdatesFiles().isEmpty());
  ASSERT_EQ(Reports().size(), 1);
  EXPECT_EQ(Reports()[0].Param("web"), "120");
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_FALSE(FU->Updating());
}

// A close asked for (SIGTERM, SIGINT) during an update run stops it where that leaves nothing
// half-done: before anything was changed, or after the package being installed.
TEST_F(UpdateRunTest, CloseRequestStopsTheRunWhereNothingIsLeftHalfDone) {
  // The line logged once when a close is requested during a run.
  const QString closeLine = "The program was asked to close; it will close when the running step has ended.";
  {
    SCOPED_TRACE("during the download");
    FU->OnLog = [&](const TTestUpdater::TLogEntry& entry) {
      // The hook requests the close the moment this line is logged, as a SIGTERM would at that
      // point.
      if (entry.Text == "Downloading package 122") FU->RequestClose(SIGTERM);
    };
    Login();
    // Stopped during 122's download: 123 is never requested, nothing is installed and no "Shutting
    // down" line appears.
    EXPECT_EQ(Run(true), "The program was asked to close.");

    EXPECT_EQ(Boxes().size(), 1) << "the login only: " << Boxes().join('\n').toStdString();
    EXPECT_EQ(FU->Logged.last().Text, "Error: The program was asked to close.");
    EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
    EXPECT_EQ(Logged().filter(closeLine).size(), 1);
    EXPECT_TRUE(Logged().filter("Shutting down").isEmpty());
    EXPECT_FALSE(PackageRequests().contains("hvpack_123.zip"));
    EXPECT_EQ(Db().RecordedPackageNumber(), 120);
    EXPECT_TRUE(UpdatesFiles().isEmpty()) << "no lock left either";
    EXPECT_TRUE(Reports().isEmpty());
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_TRUE(QFileInfo::exists(PackageCacheFolder() + "hvpack_121.zip"));
    EXPECT_TRUE(FU->CloseConfirmed()) << "the view closes once the run has ended";
  }
  {
    SCOPED_TRACE("while the first package installs");
    // A fresh updater for the second case. The database is still at 120 from the first one.
    NewUpdater();
    FServer.ClearRequests();
    FU->OnLog = [&](const TTestUpdater::TLogEntry& entry) {
      // A close requested as 121 starts installing lets 121 finish and be reported; 122 is never
      // started.
      if (entry.Text == "Installing package 121") FU->RequestClose(SIGTERM);
    };
    Login();
    EXPECT_EQ(Run(true), "The program was asked to close.");

    EXPECT_EQ(Boxes().size(), 1) << "no success box: " << Boxes().join('\n').toStdString();
    EXPECT_EQ(Db().RecordedPackageNumber(), 121);
    EXPECT_EQ(MetadataVersion(), "7.10");
    EXPECT_EQ(ShutdownMode(), 0) << "online again";
    EXPECT_EQ(UpdatesFiles(), QStringList({"UPD00121.upd", "UPD00121/report.rpt"}));
    EXPECT_FALSE(Logged().contains("Installing package 122"));
    ASSERT_EQ(Reports().size(), 1);
    EXPECT_EQ(Reports()[0].Param("web"), "121");
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_EQ(FU->Logged.last().Text, "Error: The program was asked to close.");
    EXPECT_TRUE(FU->CloseConfirmed());
    EXPECT_FALSE(FU->Updating());
  }
}

TEST_F(UpdateRunTest, NothingAvailableDoesNothingAtAll) {
  // When the available package equals the installed one, the run returns at once with no log
  // lines, flag changes or requests.
  FU->AvailablePackageNumber() = 120;
  FU->Logged.clear();
  FU->Recorded().FlagsChanges = 0;
  EXPECT_EQ(Run(true), "");
  EXPECT_TRUE(FU->Logged.isEmpty());
  EXPECT_EQ(FU->Recorded().FlagsChanges, 0);
  EXPECT_TRUE(FServer.Requests().isEmpty());
}

// A lock file as another Updater leaves it: its host and process, started at 08:15.
void WriteLock(const QString& path, const QString& host, qint64 pid, qint64 ageSecs) {
  // Writes the host, pid, user "reception" and a fixed start time.
  WriteFile(
      path,
      QStringLiteral("host=%1\npid=%2\nuser=reception\nstarted=2026-03-02T08:15:00Z\n").arg(host).arg(pid).toUtf8());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The modification time is set ageSecs in the past; the stale-by-age case below depends on it.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs), QFileDevice::FileModificationTime));
}

TEST_F(UpdateRunTest, LockOfAnotherLiveRunStopsBeforeTheLoginAndStays) {
  QProcess other;  // the other run's process, alive on this host
  // A sleep process on this host gives the lock a pid that is alive during the run.
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  const QString lock = FUpdates + TRunLock::FileName;
  WriteLock(lock, QSysInfo::machineHostName(), other.processId(), 0);
  const QByteArray before = ReadFile(lock);

  const QString error = Run(true);
  // The sleep is ended right after the run, before the checks.
  other.kill();
  other.waitForFinished();
  // The start time appears in local time, to the second.
  const QString since =
      QDateTime(QDate(2026, 3, 2), QTime(8, 15), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(error, "Another update of this installation is running on " + QSysInfo::machineHostName() +
                       " by reception since " + since +
                       ". Wait until it has finished; if that run has ended without "
                       "cleaning up, delete the file \"" +
                       lock + "\".");
  EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
  EXPECT_TRUE(FU->Scripted().Records().isEmpty()) << "no login dialog";
  EXPECT_TRUE(FServer.Requests().isEmpty());
  EXPECT_EQ(ReadFile(lock), before) << "the other run's lock is left alone";
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_FALSE(FU->Updating());
}

TEST_F(UpdateRunTest, StaleLocksAreTakenOverWithARedLineAndRemovedAfterTheRun) {
  QProcess ended;
  // sleep 0.1 ends almost at once, leaving a pid that no longer runs.
  ended.start("sleep", {"0.1"});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 endedPid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  // Case one is the pid of a process that has ended on this host. Case two is the test's own live
  // pid under another host name, with a modification time 60 s past StaleAfterSecs.
  const struct {
    const char* Name;
    QString Host;
    qint64 Pid, AgeSecs;
  } cases[] = {
      {"process gone on this host", QSysInfo::machineHostName(), endedPid, 0},
      {"not touched for too long on another host", "frontdesk-2", qint64(::getpid()), TRunLock::StaleAfterSecs + 60},
  };
  const QString lock = FUpdates + TRunLock::FileName;
  for (const auto& c : cases) {
    WriteLock(lock, c.Host, c.Pid, c.AgeSecs);
    FU->Logged.clear();
    FU->Script();
    // The cancelled login ends each run early, after the lock was taken over; the lock file is
    // gone once the run has ended.
    Login(mrCancel);
    EXPECT_EQ(Run(true), "Authentication error") << c.Name;
    const QStringList logged = Logged();
    const int line = logged.indexOf(
        QRegularExpression("Taking over the lock of an ended update run on " + c.Host + " by reception since .*"));
    ASSERT_GE(line, 0) << c.Name << "\n" << logged.join('\n').toStdString();
    EXPECT_EQ(FU->Logged[line].Color, TLogColor::clRed);
    EXPECT_FALSE(QFileInfo::exists(lock)) << c.Name;
  }
}

}  // namespace
