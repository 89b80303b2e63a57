// Backup, restore, the backup/restore cycle, shutdown and online and the connected-users
// list, driven through the controller against the real server.
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "config/DataFolders.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>

#include <csignal>

namespace {

// A port nobody listens on: bound and released again.
int ClosedPort() {
  // Listening with no port given lets the system pick a free one on localhost; once `probe` is
  // destroyed on return nothing listens there, so a connection to it is refused.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return static_cast<int>(probe.serverPort());
}

// Each test gets a new updater configured for the test database; FPath, the database file, is the
// base for the names of the .fbk, .original and .copy files.
class DatabaseServicesTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // On a skip or a fatal failure FU stays empty, and TearDown then skips the online step.
    if (IsSkipped() || HasFatalFailure()) return;
    FU = std::make_unique<TRecordedUpdater>();
    Db().Configure(FU->Database());
    FPath = Db().FilePath();
  }
  void TearDown() override {
    // A test that stopped half-way must not leave the database shut down for the drop.
    if (FU) {
      QString path;
      TFbService service(FbServiceParamsFor(FU->Database(), path));
      // Tried even when the test already brought the database online; any failure is ignored so
      // the teardown still reaches the drop.
      try {
        service.BringDatabaseOnline(FPath);
      } catch (const std::exception&) {
      }
      // The updater goes before the base teardown drops the database.
      FU.reset();
    }
    TDatabaseTest::TearDown();
  }
  QString WithExt(const QString& ext) const {
    // Same folder and base name, new extension: /d/medical.fdb with ".fbk" gives /d/medical.fbk;
    // completeBaseName keeps everything before the last dot.
    return QFileInfo(FPath).path() + "/" + QFileInfo(FPath).completeBaseName() + ext;
  }
  // The lines as the controller was asked to write them (without the time stamp).
  QStringList Logged() const { return FU->LoggedTexts(); }
  // The lines of this start's log file on disk.
  QStringList LogFileLines() const {
    const QString file = GetUpdaterDataFolder() + Msg::LogFolderName + "/" + FU->LogFileName();
    // The file's lines end in CRLF; empty pieces are dropped.
    return QString::fromUtf8(ReadFile(file)).split("\r\n", Qt::SkipEmptyParts);
  }
  // Every row read through a new connection; comparing these before and after an operation shows
  // the data unchanged.
  std::map<QString, QStringList> Rows() {
    TFbDatabase db;
    Db().Configure(db);
    db.Open();
    return FbAllRows(db);
  }
  // The tests read 0 as online and 1 as shut down by the shutdown command.
  int ShutdownMode() { return Db().QueryValue("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").AsInteger(); }
  static bool Matches(const QString& line, const char* pattern) {
    // anchoredPattern makes the pattern match the whole line, not a part of it.
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(line).hasMatch();
  }

  TTestEnvironment FEnv;
  std::unique_ptr<TRecordedUpdater> FU;
  QString FPath;
};

TEST_F(DatabaseServicesTest, BackupThenRestoreKeepsEveryRowAndLogsTheServiceOutputToTheFileOnly) {
  // 20000 rows make the backup long enough for the server to send many output lines.
  Db().AddPatientNotes(20000);
  const auto before = Rows();
  FU->StartLog();
  FU->SetVerboseBackup(true);
  int serverLines = 0, serverLinesWithoutFlag = 0;
  // Counts the grey lines, which are the server's output, and those among them logged while
  // ServiceRunning was false; a zero shows the flag covers all of that output.
  FU->OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Color != TLogColor::clGrayText) return;
    ++serverLines;
    serverLinesWithoutFlag += FU->ServiceRunning() ? 0 : 1;
  };

  FU->BackupDatabase(true, false, QString());
  const QString backup = WithExt(".fbk"), original = WithExt(".original");
  EXPECT_GT(QFileInfo(backup).size(), 0);
  // The .original copy has the same size as the live file.
  EXPECT_EQ(QFileInfo(original).size(), QFileInfo(FPath).size());
  EXPECT_GT(serverLines, 10);
  EXPECT_EQ(serverLinesWithoutFlag, 0) << "the server's output came while the service counted as ended";
  FU->OnLog = nullptr;
  EXPECT_FALSE(FU->ServiceRunning());
  EXPECT_FALSE(FU->Recorded().ProgressVisible);

  // The restore replaces the database from the .fbk: the rows match, the page size reads 8192, and
  // the moved-aside .copy is gone.
  FU->RestoreDatabase(true);
  EXPECT_EQ(Rows(), before);
  {
    TFbDatabase db;
    Db().Configure(db);
    db.Open();
    EXPECT_EQ(db.QueryValue("SELECT MON$PAGE_SIZE FROM MON$DATABASE").AsInteger(), 8192);
  }
  EXPECT_FALSE(QFileInfo::exists(WithExt(".copy")));

  // The black lines, in order; the server's output between them in grey, in the file only.
  QStringList black;
  // The grey lines are counted here; each must start with "gbak:".
  int grey = 0;
  for (const auto& entry : FU->Logged) {
    if (entry.Color == TLogColor::clGrayText) {
      ++grey;
      EXPECT_TRUE(entry.Text.startsWith("gbak:")) << entry.Text.toStdString();
    } else {
      black << entry.Text;
    }
  }
  EXPECT_GT(grey, 40);
  // Nine black lines: index 0 is not checked; 1 to 3 copy the file and start the backup, 4 times
  // it, 5 to 7 move the live file aside and start the restore, 8 times the restore.
  ASSERT_EQ(black.size(), 9) << black.join('\n').toStdString();
  EXPECT_EQ(black.mid(1, 3), QStringList({"Copying file " + FPath + " to " + original, "File " + original + " saved",
                                          "Starting backup " + FPath + " database to " + backup}));
  // The seconds vary from run to run, so the time lines are matched by pattern; hours and minutes
  // must be 0.
  EXPECT_TRUE(Matches(black[4], "Backup complete in 0 h. 0 min \\d+ sec.")) << black[4].toStdString();
  EXPECT_EQ(black.mid(5, 3),
            QStringList({"Rename original database file before restore process", "File " + WithExt(".copy") + " saved",
                         "Starting restore of " + FPath + " database from " + backup}));
  EXPECT_TRUE(Matches(black[8], "Restore complete in 0 h. 0 min \\d+ sec.")) << black[8].toStdString();
  const QStringList file = LogFileLines();
  const QStringList pane = FU->PaneLines();
  // The file holds every entry, grey ones included, each ending with the entry's text after its
  // time stamp.
  ASSERT_EQ(file.size(), FU->Logged.size());
  for (int i = 0; i < file.size(); ++i) EXPECT_TRUE(file[i].endsWith(" " + FU->Logged[i].Text)) << i;
  // The pane has exactly the grey lines fewer than the file, and none of them.
  EXPECT_EQ(pane.size(), file.size() - grey);
  EXPECT_TRUE(pane.filter("gbak:").isEmpty());
}

TEST_F(DatabaseServicesTest, CycleEndsOtherAttachmentsAndLeavesTheDatabaseOnline) {
  TFbDatabase other;
  Db().Configure(other);
  // An attachment open before the cycle; the cycle's shutdown must end it.
  other.Open();
  const auto before = Rows();
  FU->Script().Answer(mrOk, "Backup and Restore the database?");

  FU->BackupRestoreCycle();

  EXPECT_THROW(other.QueryValue("SELECT 1 FROM RDB$DATABASE"), EFbError) << "the shutdown did not end it";
  // Closing an attachment the server ended may raise; that is ignored.
  try {
    other.Close();
  } catch (const EFbError&) {
  }
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(QFileInfo::exists(WithExt(".copy")));
  const QStringList logged = Logged();
  ASSERT_GE(logged.size(), 4);
  // The cycle opens with shutdown and offline and ends with online and active, so it leaves the
  // database online.
  EXPECT_EQ(logged.mid(0, 2),
            QStringList({"Shutting down " + FPath + " database", "Database " + FPath + " - offline"}));
  EXPECT_EQ(logged.mid(logged.size() - 2),
            QStringList({"Bringing " + FPath + " database online", "Database " + FPath + " - active"}));
  EXPECT_EQ(logged.filter(QRegularExpression("^(Backup|Restore) complete in ")).size(), 2);
  // Without verbose output every logged line also reaches the screen.
  EXPECT_TRUE(FU->Recorded().Lines.size() == logged.size()) << "quiet service: every line on screen";
}

// A close asked for while the cycle runs (between its services too) waits until the database
// is online again; then the program closes.
TEST_F(DatabaseServicesTest, CloseRequestDuringTheCycleWaitsUntilTheDatabaseIsOnline) {
  FU->Script().Answer(mrOk, "Backup and Restore the database?");
  QStringList closedAt;  // the lines written after the view was told to close
  // Asks for the close when the backup starts, in the middle of the cycle; closedAt gathers every
  // line logged once the close counts as confirmed.
  FU->OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Text.startsWith("Starting backup")) FU->RequestClose(SIGTERM);
    if (FU->CloseConfirmed()) closedAt << entry.Text;
  };

  FU->BackupRestoreCycle();

  // Empty: the close was confirmed only after the cycle's last line.
  EXPECT_TRUE(closedAt.isEmpty()) << "closed before the cycle ended, at: " << closedAt.join('\n').toStdString();
  EXPECT_TRUE(FU->CloseConfirmed());
  EXPECT_EQ(ShutdownMode(), 0);
  const QStringList logged = Logged();
  EXPECT_EQ(logged.filter(QRegularExpression("^(Backup|Restore) complete in ")).size(), 2);
  // The notice about the waiting close is logged exactly once.
  EXPECT_EQ(logged.filter("The program was asked to close; it will close when the running step has ended.").size(), 1);
  EXPECT_EQ(logged.last(), "Database " + FPath + " - active");
}

TEST_F(DatabaseServicesTest, CycleWhoseBackupFailsBringsTheDatabaseOnlineAndNeverRestores) {
  // The server cannot write the backup file: a folder stands where it would go.
  ASSERT_TRUE(QDir().mkdir(WithExt(".fbk")));
  // The second answer is for the error box that shows the backup failure.
  FU->Script().Answer(mrOk, "Backup and Restore the database?").Answer(mrOk, "cannot open backup file");

  RunGuarded(FU->Prompts(), [&] { FU->BackupRestoreCycle(); });  // the window's error box

  // The last prompt shown was the error box.
  EXPECT_EQ(FU->Scripted().Records().last().Type, TMsgDlgType::mtError);
  EXPECT_EQ(ShutdownMode(), 0);
  const QStringList logged = Logged();
  // After the failed backup no restore started, and the database is online with its file still in
  // place.
  EXPECT_TRUE(logged.filter("Starting restore").isEmpty());
  EXPECT_TRUE(logged.filter("Backup complete").isEmpty());
  EXPECT_EQ(logged.last(), "Database " + FPath + " - active");
  EXPECT_TRUE(QFileInfo(FPath).isFile());
  EXPECT_FALSE(FU->ServiceRunning());
}

// A restore that fails after the live file was moved aside puts it back at once: the
// database works as before, the file the restore left is kept for a look, and the error seen
// is the restore's.
TEST_F(DatabaseServicesTest, FailedRestorePutsTheDatabaseBackAndKeepsTheFailedFile) {
  const auto before = Rows();
  // A good backup is made and then damaged, so the restore fails only after the live file was
  // moved aside.
  FU->BackupDatabase(true, false, QString());
  DamageFile(WithExt(".fbk"));

  // Keeps the restore's error message; empty when no database error was raised.
  const QString error = [&] {
    try {
      FU->RestoreDatabase(true);
    } catch (const EFbError& e) {
      return e.Message();
    }
    return QString();
  }();
  EXPECT_TRUE(error.contains("Exiting before completion due to errors")) << error.toStdString();
  EXPECT_FALSE(FU->ServiceRunning());
  EXPECT_FALSE(FU->Recorded().ProgressVisible);
  EXPECT_TRUE(Logged().filter("Restore complete").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(WithExt(".copy")));
  EXPECT_EQ(Rows(), before);
  // Exactly one line says the database was put back.
  const QStringList putBack = Logged().filter("The restore failed; the database " + FPath + " was put back as it was");
  ASSERT_EQ(putBack.size(), 1) << Logged().join('\n').toStdString();
  // Files the failed restore left beside the database, named after the database file and ending in
  // ".failed".
  const QStringList failed = QDir(QFileInfo(FPath).path()).entryList({QFileInfo(FPath).fileName() + ".*.failed"});
  // The restore may fail before it writes a file; when it wrote one, the line says where it went.
  EXPECT_EQ(putBack[0].contains(" kept as "), !failed.isEmpty()) << putBack[0].toStdString();
  // When one exists, the put-back line names it.
  if (!failed.isEmpty()) {
    EXPECT_TRUE(putBack[0].contains(failed[0])) << putBack[0].toStdString();
  }
}

// The live file is moved aside only with a way back: when the backup could save no copy of the
// database, and while another attachment could still write into the file, the restore refuses
// and leaves the database where it is.
TEST_F(DatabaseServicesTest, RestoreRefusesWithoutACopyOrWithAnotherAttachment) {
  const auto before = Rows();
  // A folder where the copy would go keeps the backup from saving it.
  ASSERT_TRUE(QDir().mkdir(WithExt(".original")));  // the copy cannot be written
  FU->BackupDatabase(true, false, QString());
  // The backup still runs, and logs that it could not save the copy.
  EXPECT_FALSE(Logged().filter("Can not save copy of database.").isEmpty());
  EXPECT_EQ(FailureOf([&] { FU->RestoreDatabase(true); }),
            "The database " + FPath +
                " was not restored: the backup before could not save a copy of it, and without one a failed restore "
                "could lose it. The database is left as it is.");
  // With the folder gone the next backup saves its copy, so only the open attachment below stops
  // the restore.
  ASSERT_TRUE(QDir().rmdir(WithExt(".original")));

  FU->BackupDatabase(true, false, QString());
  TFbDatabase other;
  Db().Configure(other);
  other.Open();
  EXPECT_EQ(FailureOf([&] { FU->RestoreDatabase(true); }),
            "The database " + FPath +
                " was not restored: 1 other connection(s) to it still exist; a restore now could lose what they "
                "write. The database is left as it is.");
  // After both refusals no .copy exists, no restore started and the rows are unchanged.
  other.Close();
  EXPECT_FALSE(QFileInfo::exists(WithExt(".copy")));
  EXPECT_TRUE(Logged().filter("Starting restore").isEmpty());
  EXPECT_EQ(Rows(), before);
}

// A moved-aside file left by an earlier failed restore may be the only intact database: it is
// kept under a dated name, never deleted.
TEST_F(DatabaseServicesTest, ALeftoverMovedAsideFileIsKept) {
  // A .copy with known content, standing where the restore would move the live file.
  WriteFile(WithExt(".copy"), "the only intact database");
  FU->BackupDatabase(true, false, QString());
  FU->RestoreDatabase(true);
  // Kept under the .copy name plus a suffix: exactly one such file, its content unchanged.
  const QStringList kept = QDir(QFileInfo(FPath).path()).entryList({QFileInfo(WithExt(".copy")).fileName() + ".*"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadFile(QFileInfo(FPath).path() + "/" + kept[0]), "the only intact database");
  EXPECT_EQ(Logged().filter("left by an earlier restore was kept as").size(), 1);
}

TEST_F(DatabaseServicesTest, UnreachableServerShutdownLogsBothLinesOnlineRaises) {
  // The host/port:path form points at the closed port, so neither service reaches a server.
  FU->Database().SetDBName(QString("127.0.0.1/%1:%2").arg(ClosedPort()).arg(FPath));
  // The shutdown raises nothing and still logs both of its lines; bringing online raises after its
  // first line.
  EXPECT_NO_THROW(FU->ShutdownDatabase());
  EXPECT_EQ(Logged(), QStringList({"Shutting down " + FPath + " database", "Database " + FPath + " - offline"}));
  // Cleared so the next check sees only the online lines.
  FU->Logged.clear();
  EXPECT_THROW(FU->BringDatabaseOnline(), EFbError);
  EXPECT_EQ(Logged(), QStringList({"Bringing " + FPath + " database online"}));
}

TEST_F(DatabaseServicesTest, ShutdownAndOnlineCommandsAskFirst) {
  struct TCase {
    const char* Name;
    std::vector<int> Answers;
    bool Shutdown;  // the database is shut down afterwards
  };
  // Only when both questions are confirmed is the database shut down, with two lines logged; a
  // cancel at either question changes nothing.
  const TCase cases[] = {{"first question cancelled", {mrCancel}, false},
                         {"warning cancelled", {mrOk, mrCancel}, false},
                         {"both confirmed", {mrOk, mrOk}, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FU->Logged.clear();
    TScriptedPrompts& script = FU->Script();
    // The answers are queued in the order the questions come.
    for (int answer : c.Answers) script.Answer(answer);
    FU->ShutdownCommand();
    EXPECT_EQ(ShutdownMode(), c.Shutdown ? 1 : 0);
    EXPECT_EQ(Logged().size(), c.Shutdown ? 2 : 0);
  }
  const auto& records = FU->Scripted().Records();
  // Two records, not the five prompts of all three cases, so these are the last case's: the
  // question, then the warning.
  ASSERT_EQ(records.size(), 2);
  EXPECT_TRUE(records[0].Text.startsWith("Shutdown the database. Users will NOT be able"));
  EXPECT_EQ(records[1].Type, TMsgDlgType::mtWarning);
  EXPECT_TRUE(records[1].Text.startsWith("All current users will be forced to disconnect"));

  // Cancelling leaves the database shut down; confirming brings it online and logs "active" last.
  FU->Script().Answer(mrCancel, "Bring the database back online");
  FU->OnlineCommand();
  EXPECT_EQ(ShutdownMode(), 1);
  FU->Script().Answer(mrOk, "Bring the database back online");
  FU->OnlineCommand();
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_EQ(Logged().last(), "Database " + FPath + " - active");
}

TEST_F(DatabaseServicesTest, AttendedBackupAndRestoreAskForTheFileAndConfirm) {
  const QString chosen = Db().Folder() + "/chosen.fbk";
  TSelectFileRequest shown;
  // Records the request the file dialog showed and answers it with another file name; the default
  // offered is the .fbk beside the database.
  FU->Script()
      .AnswerDialog<TSelectFileRequest>([&](TSelectFileRequest& r) {
        shown = r;
        r.FileName = chosen;
        return int(mrOk);
      })
      .Answer(mrOk, "This process will backup the database \"" + FPath + "\" on server \"127.0.0.1\" to file \"" +
                        chosen + "\". Continue?")
      .Answer(mrOk, "Backup complete");
  FU->BackupCommand();
  EXPECT_EQ(shown.Caption, "Backup " + QFileInfo(FPath).fileName() + " to ...");
  EXPECT_EQ(shown.Prompt, "Backup file name:");
  EXPECT_EQ(shown.FileName, WithExt(".fbk"));
  EXPECT_GT(QFileInfo(chosen).size(), 0);

  FU->Script()
      .AnswerDialog<TSelectFileRequest>([&](TSelectFileRequest& r) {
        shown = r;
        r.FileName = chosen;
        return int(mrOk);
      })
      .Answer(mrOk, "from backup file \"" + chosen + "\"")
      .Answer(mrYes, "This process will overwrite existing database \"" + FPath + "\", Continue?")
      .Answer(mrOk, "Restore complete");
  FU->RestoreCommand();
  EXPECT_EQ(shown.Caption, "Restore " + QFileInfo(FPath).fileName() + " from ...");
  const TPromptRecord overwrite = FU->Scripted().Records()[2];
  // The overwrite question offers Yes and Cancel only, with Cancel the default.
  EXPECT_EQ(overwrite.Buttons, unsigned(mbYes | mbCancel));
  EXPECT_EQ(overwrite.DefaultButton, mbCancel);
  EXPECT_EQ(Logged().filter("Restore complete in").size(), 1);
  EXPECT_EQ(ShutdownMode(), 0);
}

TEST_F(DatabaseServicesTest, AttendedCancelsChangeNothing) {
  // A dialog answer that returns the given result and leaves the request unchanged.
  auto pick = [](int result) { return [result](TSelectFileRequest&) { return result; }; };
  struct TCase {
    const char* Name;
    bool Restore;
    std::function<void(TScriptedPrompts&)> Script;
  };
  // One case for each point where backup or restore can be cancelled: the file dialog, the
  // question, and for restore the overwrite question.
  const TCase cases[] = {
      {"backup file dialog", false, [&](TScriptedPrompts& s) { s.AnswerDialog<TSelectFileRequest>(pick(mrCancel)); }},
      {"backup question", false,
       [&](TScriptedPrompts& s) { s.AnswerDialog<TSelectFileRequest>(pick(mrOk)).Answer(mrCancel, "backup"); }},
      {"restore file dialog", true, [&](TScriptedPrompts& s) { s.AnswerDialog<TSelectFileRequest>(pick(mrCancel)); }},
      {"restore question", true,
       [&](TScriptedPrompts& s) { s.AnswerDialog<TSelectFileRequest>(pick(mrOk)).Answer(mrCancel, "restore"); }},
      {"overwrite question", true,
       [&](TScriptedPrompts& s) {
         s.AnswerDialog<TSelectFileRequest>(pick(mrOk)).Answer(mrOk, "restore").Answer(mrCancel, "overwrite");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FU->Logged.clear();
    c.Script(FU->Script());
    // Each cancel ends in a failure named after the command, with nothing logged and no .fbk or
    // .original written.
    const QString error = FailureOf([&] { c.Restore ? FU->RestoreCommand() : FU->BackupCommand(); });
    EXPECT_EQ(error, c.Restore ? "Restore canceled" : "Backup canceled");
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WithExt(".fbk")));
    EXPECT_FALSE(QFileInfo::exists(WithExt(".original")));
    // Zero pending answers: every scripted answer was asked for, so the command reached exactly
    // the intended cancel point.
    EXPECT_EQ(FU->Scripted().Pending(), 0u);
  }
}

TEST_F(DatabaseServicesTest, UsersListShowsOrdinaryAttachmentsTrimmed) {
  TFbDatabase other;
  Db().Configure(other);
  other.Open();
  QList<TConnectedUser> users;
  // Keeps the users the dialog was given.
  FU->Script().AnswerDialog<TConnectedUsersRequest>([&](TConnectedUsersRequest& r) {
    users = r.Users;
    return int(mrOk);
  });
  FU->ShowConnectedUsers();
  // Two: the list's own attachment and `other`, both from this test program, so both carry its
  // user, process id and file path.
  ASSERT_EQ(users.size(), 2) << "the list's own attachment and the other one, no system attachments";
  for (const TConnectedUser& user : users) {
    EXPECT_EQ(user.User, Db().UserName().toUpper());
    EXPECT_TRUE(user.Address.startsWith("127.0.0.1/")) << user.Address.toStdString();
    EXPECT_EQ(user.Pid, QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(user.Process, QCoreApplication::applicationFilePath());
  }
  EXPECT_EQ(other.CountAttachments(), 1) << "the list's attachment ends with it";

  // Busy: nothing is read and nothing shown; a failure to read raises before anything shows.
  FU->SetServiceRunning(true);
  // While a service runs, the list reads nothing and shows nothing.
  FU->ShowConnectedUsers();
  FU->SetServiceRunning(false);
  // With a file that does not exist reading fails, so the call raises before any dialog shows.
  FU->Database().SetDBName("127.0.0.1:" + FPath + ".missing");
  EXPECT_THROW(FU->ShowConnectedUsers(), EFbError);
  // Only the first dialog was ever shown.
  EXPECT_EQ(FU->Scripted().Records().size(), 1);
}

}  // namespace

namespace {

// The commands that change the database keep apart from another Updater's run on the same
// installation: they stop on its lock and take the lock themselves while they work.
TEST_F(DatabaseServicesTest, CommandsStopOnTheLockOfAnotherLiveRunAndHoldTheirOwn) {
  const QString common = FEnv.File("common");
  ASSERT_TRUE(QDir().mkpath(common + "/updates"));
  FU->CommonFolder() = common;
  const QString lock = common + "/updates/" + TRunLock::FileName;
  QProcess other;  // the other run's process, alive on this host
  // A process that stays alive, so the lock written below names a live run on this host.
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  WriteFile(lock, QStringLiteral("host=%1\npid=%2\nuser=reception\nstarted=2026-03-02T08:15:00Z\n")
                      .arg(QSysInfo::machineHostName())
                      .arg(other.processId())
                      .toUtf8());
  // Kept to show the commands leave the other run's lock unchanged.
  const QByteArray held = ReadFile(lock);

  struct TCase {
    const char* Name;
    std::vector<int> Answers;
    std::function<void()> Command;
  };
  // Each command with the answers it needs before it reaches the lock; the backup asks nothing
  // before it.
  const TCase cases[] = {
      {"backup", {}, [&] { FU->BackupCommand(); }},
      {"backup/restore cycle", {mrOk}, [&] { FU->BackupRestoreCycle(); }},
      {"shutdown", {mrOk, mrOk}, [&] { FU->ShutdownCommand(); }},
      {"online", {mrOk}, [&] { FU->OnlineCommand(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FU->Logged.clear();
    TScriptedPrompts& script = FU->Script();
    for (int answer : c.Answers) script.Answer(answer);
    // The failure names the other run's host and user; the same text is the last logged line, in
    // red.
    const QString error = FailureOf(c.Command);
    EXPECT_TRUE(error.startsWith("Another update of this installation is running on " + QSysInfo::machineHostName() +
                                 " by reception since "))
        << error.toStdString();
    ASSERT_FALSE(FU->Logged.isEmpty());
    EXPECT_EQ(FU->Logged.last().Text, error);
    EXPECT_EQ(FU->Logged.last().Color, TLogColor::clRed);
    EXPECT_EQ(ShutdownMode(), 0);
    EXPECT_FALSE(QFileInfo::exists(WithExt(".fbk")));
    EXPECT_EQ(ReadFile(lock), held) << "the other run's lock is left alone";
    // Every scripted answer was used, so every question came before the lock check and none after
    // it.
    EXPECT_EQ(FU->Scripted().Pending(), 0u) << "every question came before the lock";
  }

  // Once that run has ended, the cycle runs holding the lock and leaves none behind.
  other.kill();
  other.waitForFinished();
  QFile::remove(lock);
  bool heldDuringRun = false;
  // Samples the lock at each progress step; it must name this process at least once during the
  // run.
  FU->Recorded().OnProgress = [&] {
    heldDuringRun = heldDuringRun || TRunLock::ReadHolder(lock).Pid == QCoreApplication::applicationPid();
  };
  FU->Script().Answer(mrOk);
  FU->BackupRestoreCycle();
  EXPECT_TRUE(heldDuringRun);
  // The cycle removes its lock on the way out and leaves the database online with its backup
  // written.
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_EQ(ShutdownMode(), 0);
  EXPECT_TRUE(QFileInfo::exists(WithExt(".fbk")));
}

}  // namespace
