// SQL scripts of database updates as the controller runs them against the real server: the
// run-log lines and their colours, the transaction, the script's folder, the skip option.
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "database/fb/TFbDatabase.h"
#include "packages/ScriptExecution.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

// Fixture against the real server. Each test gets its own updater environment and a DB0000121
// script folder under the unpack area. It also gets FCheck, a second connection separate from the
// updater's, which reads back what the scripts left.
class ScriptExecutionTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // A skipped or already failed base setup leaves no database to configure against, so nothing
    // below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    // The settings are written with the skip option off, and loaded, before any test runs a
    // script.
    Configure(false);
    FFolder = FEnv.File("unpack/updDB/DB0000121/");
    ASSERT_TRUE(QDir().mkpath(FFolder));
    Db().Configure(FCheck);
    // FCheck is opened last, after the folder exists and the connection has been configured from
    // the test database.
    FCheck.Open();
  }
  void TearDown() override {
    // FCheck's attachment is closed before the base class tears down its database.
    FCheck.Close();
    TDatabaseTest::TearDown();
  }
  // Rewrites WebUpdate.conf from the test database's settings, with only
  // SkipNonExistingScriptCommands set from skipMissing ("TRUE" or "FALSE"). It then reloads the
  // settings at once, so a test can switch the option between two runs.
  void Configure(bool skipMissing) {
    TSettingsValues values = DatabaseSettings(Db(), FEnv.File("common"));
    values.SkipNonExistingScriptCommands = skipMissing ? "TRUE" : "FALSE";
    WriteFile(FEnv.UpdaterDataFolder() + "WebUpdate.conf", SettingsDocument(values));
    FUpdater.LoadSettingsNow();
  }
  QString Script(const QString& name, const QByteArray& text) {
    // The bytes are written as given, so line endings such as \r\n reach the script reader
    // unchanged.
    WriteFile(FFolder + name, text);
    return FFolder + name;
  }
  int Updates(int number) {
    // The count is read through FCheck, the connection that is not the updater's own.
    return FCheck.QueryValue(QStringLiteral("SELECT COUNT(*) FROM user_updates WHERE update_number = %1").arg(number))
        .AsInteger();
  }
  QString Run(const QString& path) {
    // The recorded log is cleared first, so each run's lines can be compared as a whole list.
    FUpdater.Logged.clear();
    // FailureOf gives the message of what RunScript throws; an empty string means the run
    // succeeded.
    return FailureOf([&] { FUpdater.Installer().RunScript(path); });
  }

  TTestEnvironment FEnv;
  TRecordedUpdater FUpdater;
  TFbDatabase FCheck;
  QString FFolder;
};

TEST_F(ScriptExecutionTest, SecondOfThreeStatementsFailsRollsBackTheFirstAndLogsTheWholeSource) {
  const QByteArray source =
      "-- update 7.10\r\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\r\n"
      "INSERT INTO no_such_table\r\n  VALUES (1);\r\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\r\n";
  const QString path = Script("upd.sql", source);
  const QString before = QDir::currentPath();
  const QString error = Run(path);

  // The error carries the server's name of the missing table, in upper case.
  EXPECT_TRUE(error.contains("NO_SUCH_TABLE")) << error.toStdString();
  // Statement 1 ran before the failure but is rolled back with the script's transaction; statement
  // 3 never ran.
  EXPECT_EQ(Updates(121), 0);
  EXPECT_EQ(Updates(122), 0);
  // The run changes into the script's folder (see the last fixture test) and must restore the
  // former folder on failure too.
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_FALSE(FUpdater.Database().Connected());

  // The statement line gives the statement number (2) and its first line in the file (3), then \r,
  // then the statement without its semicolon and with \r\n turned into \n. After the error line,
  // each source line is echoed behind "!  " with its \r removed.
  const QStringList expected = {"Loading script " + path,
                                "Execute script " + path,
                                "Statement: 2; Line: 3\rINSERT INTO no_such_table\n  VALUES (1)",
                                "Error executing script \"" + path + "\". " + error,
                                "! === Script source: ",
                                "!  -- update 7.10",
                                "!  INSERT INTO user_updates (update_number, installed) VALUES (121, 1);",
                                "!  INSERT INTO no_such_table",
                                "!    VALUES (1);",
                                "!  INSERT INTO user_updates (update_number, installed) VALUES (122, 1);",
                                "! === end script."};
  EXPECT_EQ(FUpdater.LoggedTexts(), expected);
  // Loading is black and Execute is blue. The failing statement is red, and the error and source
  // lines are black.
  const QList<TLogColor> colours = {TLogColor::clBlack, TLogColor::clBlue,  TLogColor::clRed,   TLogColor::clBlack,
                                    TLogColor::clBlack, TLogColor::clBlack, TLogColor::clBlack, TLogColor::clBlack,
                                    TLogColor::clBlack, TLogColor::clBlack, TLogColor::clBlack};
  // The loop stops at the shorter list, so a length mismatch shows up in the EXPECT_EQ above
  // rather than as an index out of range.
  for (int i = 0; i < FUpdater.Logged.size() && i < colours.size(); ++i)
    EXPECT_EQ(FUpdater.Logged[i].Color, colours[i]) << i;
}

TEST_F(ScriptExecutionTest, ProcedureUnderSetTermRunsAndAllIsCommittedAtTheEnd) {
  // SET TERM makes ^ the terminator, so the semicolons inside the procedure body stay in one
  // statement. COMMIT WORK then commits the created procedure before it is executed.
  const QString path = Script("proc.sql",
                              "SET TERM ^ ;\n"
                              "CREATE PROCEDURE mark_installed (n INTEGER) AS\n"
                              "BEGIN\n"
                              "  INSERT INTO user_updates (update_number, installed) VALUES (:n, 1);\n"
                              "END^\n"
                              "SET TERM ; ^\n"
                              "COMMIT WORK;\n"
                              "EXECUTE PROCEDURE mark_installed 121;\n"
                              "UPDATE user_registered SET version_id = '7.10';\n");
  EXPECT_EQ(Run(path), "");
  EXPECT_EQ(Updates(121), 1);
  EXPECT_EQ(FCheck.QueryValue("SELECT version_id FROM user_registered").AsString(), "7.10");
  // A successful run logs only the two opening lines, with no statement or source lines.
  EXPECT_EQ(FUpdater.LoggedTexts(), QStringList({"Loading script " + path, "Execute script " + path}));
}

TEST_F(ScriptExecutionTest, CommitInsideTheScriptKeepsEarlierWorkWhenALaterStatementFails) {
  const QString path = Script("commit.sql",
                              "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
                              "COMMIT;\n"
                              "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\n"
                              "INSERT INTO user_updates (update_number, installed) VALUES (120, 1);\n");
  EXPECT_NE(Run(path), "");
  EXPECT_EQ(Updates(121), 1);
  EXPECT_EQ(Updates(122), 0);
  EXPECT_TRUE(FUpdater.LoggedTexts().contains(
      "Statement: 4; Line: 4\rINSERT INTO user_updates (update_number, installed) VALUES (120, 1)"));
}

TEST_F(ScriptExecutionTest, MissingScriptIsSkippedOnlyWhenTheOptionSaysSo) {
  const QString path = FFolder + "absent.sql";
  Configure(true);
  // With the option on, a missing file is no error. One maroon line names the option and the run
  // returns normally.
  EXPECT_EQ(Run(path), "");
  EXPECT_EQ(
      FUpdater.LoggedTexts(),
      QStringList(
          {"Loading script " + path,
           "File " + path +
               " not exists, options set to skip (configuration/other/skipnonexistingscriptcommands=true), skipping"}));
  EXPECT_EQ(FUpdater.Logged.value(1).Color, TLogColor::clMaroon);

  Configure(false);
  // With the option off, the open failure is raised after the Execute line. Unlike an SQL error,
  // it adds no "Error executing script" line and no source echo.
  const QString error = Run(path);
  EXPECT_TRUE(error.startsWith("Cannot open file \"" + path + "\". ")) << error.toStdString();
  EXPECT_EQ(FUpdater.LoggedTexts(), QStringList({"Loading script " + path, "Execute script " + path}));
}

TEST_F(ScriptExecutionTest, ConnectToAnAliasGoesToTheMedicalDatabasesFolderAndTheConnectionIsPutBack) {
  // Remembered so the test can check that the updater's database name is put back after the
  // script's switch.
  const QString medical = FUpdater.DatabaseName();
  const QString path = Script("other.sql", "CONNECT 'OTHER.FDB';\nINSERT INTO t VALUES (1);\n");
  EXPECT_NE(Run(path), "");  // no such database next to the medical one
  // The alias is lower-cased and placed in the folder of the medical database, on the same server.
  const QString other = "127.0.0.1:" + QFileInfo(Db().FilePath()).absolutePath() + "/other.fdb";
  ASSERT_GE(FUpdater.Logged.size(), 3);
  EXPECT_EQ(FUpdater.Logged[2].Text, "Switching: \"OTHER.FDB\" => \"" + other + "\"");
  EXPECT_EQ(FUpdater.Logged[2].Color, TLogColor::clBlue);
  // After the run the updater names the medical database again, and its connection is closed.
  EXPECT_EQ(FUpdater.DatabaseName(), medical);
  EXPECT_FALSE(FUpdater.Database().Connected());
}

TEST_F(ScriptExecutionTest, ScriptRunsInItsOwnFolderAndTheFormerFolderComesBack) {
  // The alias switch is logged while the script runs: its line shows the folder then.
  const QString before = QDir::currentPath();
  const QString path = Script("other.sql", "CONNECT 'other.fdb';\n");
  QStringList folders;  // the current folder as each run-log line is written
  // OnLog is called for each line as it is written, so the hook records the current folder at that
  // moment.
  FUpdater.OnLog = [&folders](const TTestUpdater::TLogEntry&) { folders << QDir::currentPath(); };
  EXPECT_NE(Run(path), "");
  // Four lines at least: Loading, Execute, Switching and the error line written after the folder
  // is restored.
  ASSERT_GE(folders.size(), 4);
  EXPECT_TRUE(FUpdater.Logged[2].Text.startsWith("Switching: "));
  EXPECT_EQ(folders[2], QDir(FFolder).absolutePath());
  EXPECT_EQ(folders.last(), before) << "the error lines are written after the folder is restored";
  EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace

// The result is the server, a colon, the path, one separator and the lower-cased alias. The
// separator follows the path's style: a backslash for C:\GDBMED, a slash for /srv/db. A trailing
// separator is not doubled.
TEST(ScriptDatabaseName, ServerAndFolderOfTheMedicalDatabaseThenTheAliasInLowerCase) {
  // The library name is needed only to build TDBParameters; each case sets Server and Path.
  TDBParameters p(QStringLiteral("gds32.dll"));
  struct Case {
    QString Server, Path, Expected;
  };
  const std::vector<Case> cases = {{"srv", "C:\\GDBMED", "srv:C:\\GDBMED\\other.gdb"},
                                   {"srv", "C:\\GDBMED\\", "srv:C:\\GDBMED\\other.gdb"},
                                   {"127.0.0.1", "/srv/db", "127.0.0.1:/srv/db/other.gdb"}};
  for (const Case& c : cases) {
    p.Server = c.Server;
    p.Path = c.Path;
    EXPECT_EQ(ScriptDatabaseName(p, "OTHER.GDB"), c.Expected);
  }
  // A whole connection string, as isql takes it, is not an alias.
  EXPECT_EQ(ScriptDatabaseName(p, "dbhost:/srv/db/Other.fdb"), "dbhost:/srv/db/Other.fdb");
  // Such a string is kept as given, with its case, even when it names a server and a Windows path.
  EXPECT_EQ(ScriptDatabaseName(p, "srv:C:\\GDBMED\\OTHER.GDB"), "srv:C:\\GDBMED\\OTHER.GDB");
}
