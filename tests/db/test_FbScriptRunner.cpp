// Scripts written for isql run against the real server: transactions, errors, SET TERM,
// COMMIT inside a script, DDL before DML, CONNECT through the alias callback.
#include <gtest/gtest.h>
#include <QFile>
#include <vector>
#include "TTestDatabase.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbScriptRunner.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

// Each test runs a script through RunScript and then checks the outcome through FCheck, a second
// connection opened here. FErrors gathers every error the runner reports. FGetDBName is handed to
// the runner for CONNECT.
class FbScriptRunnerTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // When the base fixture skips or fails, the test ends before FCheck is configured or opened.
    if (IsSkipped() || HasFatalFailure()) return;
    Db().Configure(FCheck);
    FCheck.Open();
  }
  void TearDown() override {
    FCheck.Close();  // before the database is dropped
    TDatabaseTest::TearDown();
  }

  // Runs a script as an update does: one transaction with the update's parameters,
  // committed at the end, rolled back when the script fails.
  void RunScript(const QByteArray& script) {
    // Each script gets a connection of its own, apart from FCheck, so FCheck sees the script's
    // rows only once they are committed.
    TFbDatabase database;
    Db().Configure(database);
    // These three parameters are what TransactionAfterCommitHasTheSameParameters expects to find
    // again in every transaction the script starts after a COMMIT or ROLLBACK.
    TFbTransaction transaction(database, {"write", "nowait", "concurrency"});
    TFbScriptRunner runner(database, transaction);
    // The tests expect exactly one entry here for a failing script. So the runner reports the
    // error once through this callback and then throws.
    runner.OnExecuteError = [this](const TFbScriptError& error) { FErrors.push_back(error); };
    // FGetDBName is copied at this point, so a test must set it before calling RunScript. Left
    // empty, no alias callback is given.
    runner.OnGetDBName = FGetDBName;
    // Any exception, whether the server's EFbError or the runner's own Exception, rolls back what
    // is still pending and is rethrown unchanged, so each test can check its type and message.
    try {
      runner.ExecuteScript(script);
    } catch (...) {
      if (transaction.Active()) transaction.Rollback();
      throw;
    }
    // Active() is checked because the transaction need not be active at the end of the script.
    // Only then is the remaining work committed, as an update does.
    if (transaction.Active()) transaction.Commit();
  }

  // Reads one value through FCheck as an int. Updates(n) counts the user_updates rows with number
  // n, which tells whether an insert survived.
  int Count(const QString& sql) { return FCheck.QueryValue(sql).AsInteger(); }
  int Updates(int number) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM user_updates WHERE update_number = %1").arg(number));
  }

  TFbDatabase FCheck;
  std::vector<TFbScriptError> FErrors;
  TFbScriptRunner::TGetDBNameEvent FGetDBName;
};

// The ';' inside a string literal, after '--', in a block comment and inside q'{...}' quoting must
// not end a statement. Under SET TERM ^ the procedure and trigger bodies keep their inner ';'.
TEST_F(FbScriptRunnerTest, ProcedureAndTriggerCreatedUnderSetTermRun) {
  RunScript(
      "CREATE TABLE t_log (id INTEGER, note VARCHAR(40));\n"
      "COMMIT WORK;\n"
      "SET TERM ^ ;\n"
      "CREATE TRIGGER t_log_bi FOR t_log BEFORE INSERT AS\n"
      "BEGIN\n"
      "  NEW.note = COALESCE(NEW.note, 'by trigger;');  -- a terminator in a string and a comment;\n"
      "END^\n"
      "CREATE PROCEDURE add_log (n INTEGER) AS\n"
      "BEGIN\n"
      "  /* inner statements keep their ; */\n"
      "  INSERT INTO t_log (id) VALUES (:n);\n"
      "  INSERT INTO t_log (id, note) VALUES (:n + 1, q'{it's; done}');\n"
      "END^\n"
      "SET TERM ; ^\n"
      "COMMIT;\n"
      "EXECUTE PROCEDURE add_log 10;\n");
  EXPECT_TRUE(FErrors.empty());
  // add_log 10 inserts id 10 without a note, so the trigger fills in 'by trigger;'. Id 11 (:n + 1)
  // keeps its q-quoted text with the apostrophe and ';'.
  EXPECT_EQ(FCheck.QueryValue("SELECT note FROM t_log WHERE id = 10").AsString(), QStringLiteral("by trigger;"));
  EXPECT_EQ(FCheck.QueryValue("SELECT note FROM t_log WHERE id = 11").AsString(), QStringLiteral("it's; done"));
}

TEST_F(FbScriptRunnerTest, FailingStatementIsReportedWithNumberAndLineAndNothingStays) {
  const QByteArray script =
      "-- update 7.10\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
      "\n"
      "/* the second */\n"
      "INSERT INTO no_such_table\r\n  VALUES (1);\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\n";
  try {
    RunScript(script);
    FAIL() << "no error";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.SQLCode(), -204);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Table unknown\nNO_SUCH_TABLE"))) << e.Message().toStdString();
  }
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0].StatementNo, 2);
  EXPECT_EQ(FErrors[0].Line, 5);
  // The reported text has its CRLF turned into LF and loses its terminator.
  EXPECT_EQ(FErrors[0].Statement, QStringLiteral("INSERT INTO no_such_table\n  VALUES (1)"));
  EXPECT_EQ(FErrors[0].SQLCode, -204);
  EXPECT_TRUE(FErrors[0].Message.contains(QStringLiteral("NO_SUCH_TABLE")));
  EXPECT_EQ(Updates(121), 0);  // rolled back with the transaction
  EXPECT_EQ(Updates(122), 0);  // never run
}

// The fixture already holds update numbers 119 and 120, so inserting 120 fails with -803. The
// COMMIT WORK has already made 121 permanent, while 122 goes with the failed transaction.
TEST_F(FbScriptRunnerTest, CommitInsideTheScriptKeepsEarlierWorkWhenALaterStatementFails) {
  EXPECT_THROW(RunScript("INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
                         "COMMIT WORK;\n"
                         "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\n"
                         "INSERT INTO user_updates (update_number, installed) VALUES (120, 1);\n"),
               EFbError);
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0].StatementNo, 4);
  EXPECT_EQ(FErrors[0].SQLCode, -803);
  EXPECT_EQ(Updates(121), 1);
  EXPECT_EQ(Updates(122), 0);
}

TEST_F(FbScriptRunnerTest, RollbackWorkDropsEarlierWorkAndTheScriptGoesOn) {
  // ROLLBACK WORK drops 121 without ending the script. The insert of 122 runs in a new
  // transaction, which RunScript commits at the end.
  RunScript(
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
      "ROLLBACK WORK;\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\n");
  EXPECT_EQ(Updates(121), 0);
  EXPECT_EQ(Updates(122), 1);
}

TEST_F(FbScriptRunnerTest, TransactionAfterCommitHasTheSameParameters) {
  // The table is created through isql beforehand, so the script's first statement can write to it
  // without a COMMIT of its own.
  Db().RunIsql("CREATE TABLE t_tr (isolation INTEGER, lock_timeout INTEGER, read_only INTEGER);\n");
  const QByteArray record =
      "INSERT INTO t_tr SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS "
      "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION;\n";
  // There are three records but two rows are expected. The ROLLBACK drops the second record; the
  // first is committed by the script's COMMIT and the third by RunScript.
  RunScript(record + "COMMIT;\n" + record + "ROLLBACK;\n" + record);
  // concurrency (1), nowait (lock timeout 0), read-write: in every transaction of the script.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t_tr"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t_tr WHERE isolation = 1 AND lock_timeout = 0 AND read_only = 0"), 2);
}

TEST_F(FbScriptRunnerTest, NewTableNeedsACommitBeforeItsRowsWithoutAutoDDL) {
  // In each variant AUTODDL ends up off: by default, when OFF comes last, or when a bare SET AUTO
  // toggles it off. The INSERT into the table created just before must then fail with -204.
  for (const QByteArray& script :
       {QByteArray("CREATE TABLE t_new (id INTEGER);\nINSERT INTO t_new VALUES (1);\n"),
        QByteArray("SET AUTODDL ON;\nSET AUTODDL OFF;\nCREATE TABLE t_new (id INTEGER);\n"
                   "INSERT INTO t_new VALUES (1);\n"),
        // a bare SET AUTODDL toggles isql's switch, which starts on
        QByteArray("SET AUTO;\nCREATE TABLE t_new (id INTEGER);\nINSERT INTO t_new VALUES (1);\n")}) {
    // The failed script rolls back its CREATE TABLE as well, so each variant starts with no t_new
    // and an empty FErrors.
    FErrors.clear();
    EXPECT_THROW(RunScript(script), EFbError) << script.constData();
    ASSERT_EQ(FErrors.size(), 1u);
    EXPECT_EQ(FErrors[0].SQLCode, -204);
    EXPECT_TRUE(FErrors[0].Message.contains(QStringLiteral("T_NEW"))) << FErrors[0].Message.toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_NEW'"), 0);  // rolled back
  }

  FErrors.clear();
  // With a COMMIT after each DDL statement, the rows and the added column can be used in the same
  // script.
  RunScript(
      "CREATE TABLE t_new (id INTEGER);\nCOMMIT;\nINSERT INTO t_new VALUES (1);\n"
      "ALTER TABLE t_new ADD note VARCHAR(10);\nCOMMIT;\nUPDATE t_new SET note = 'x';\n");
  EXPECT_TRUE(FErrors.empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t_new WHERE note = 'x'"), 1);
}

// As isql runs it: each DDL statement in a transaction of its own, committed at once; the
// rows stay in the script's transaction and go with its rollback.
TEST_F(FbScriptRunnerTest, AutoDDLCommitsEachDDLStatementAsIsqlDoes) {
  // The runner is driven directly, not through RunScript, to attach OnDDLCommitted. The test then
  // has to roll back by hand after the throw.
  TFbDatabase database;
  Db().Configure(database);
  TFbTransaction transaction(database);
  TFbScriptRunner runner(database, transaction);
  QList<int> committed;
  runner.OnDDLCommitted = [&](const TFbScriptStatement& statement) { committed << statement.Line; };
  runner.OnExecuteError = [this](const TFbScriptError& error) { FErrors.push_back(error); };
  const QByteArray script =
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
      "SET AUTODDL ON;\n"
      "CREATE TABLE t_auto (id INTEGER);\n"
      "INSERT INTO t_auto VALUES (1);\n"
      "CREATE SEQUENCE s_auto;\n"
      "INSERT INTO no_such_table VALUES (1);\n";
  EXPECT_THROW(runner.ExecuteScript(script), EFbError);
  transaction.Rollback();
  database.Close();
  EXPECT_EQ(committed, (QList<int>{3, 5}));
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0].Line, 6);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_AUTO'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'S_AUTO'"), 1);
  // The table survives through its own commit, but its row belonged to the script's transaction
  // and went with the rollback.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t_auto"), 0);
  EXPECT_EQ(Updates(121), 0);

  FErrors.clear();
  // With AUTODDL ON, the INSERT can use the table created on the line before it without an
  // explicit COMMIT.
  RunScript("SET AUTODDL ON;\nCREATE TABLE t_auto2 (id INTEGER);\nINSERT INTO t_auto2 VALUES (1);\n");
  EXPECT_TRUE(FErrors.empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t_auto2"), 1);

  FErrors.clear();
  // A value other than ON or OFF stops the script with a message naming the value and the line.
  // The earlier insert of 122 is rolled back with it.
  EXPECT_THROW(RunScript("INSERT INTO user_updates (update_number) VALUES (122);\nSET AUTODDL YES;\n"), Exception);
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0].Message, QStringLiteral("SET AUTODDL takes ON or OFF, not \"YES\", in line 2"));
  EXPECT_EQ(Updates(122), 0);
}

// A script saved on Windows stores what isql stores from the same file: no CR before a line
// end, in strings and in procedure sources alike.
TEST_F(FbScriptRunnerTest, WindowsLineEndsStoreWhatIsqlStores) {
  const QByteArray script =
      "CREATE TABLE t_text (id INTEGER, note VARCHAR(200));\r\n"
      "COMMIT;\r\n"
      "INSERT INTO t_text VALUES (1, 'first line\r\nsecond line\r\n');\r\n"
      "SET TERM ^ ;\r\n"
      "CREATE PROCEDURE p_text AS\r\n"
      "BEGIN\r\n"
      "  INSERT INTO t_text VALUES (2, 'from\r\nthe procedure');\r\n"
      "END^\r\n"
      "SET TERM ; ^\r\n"
      "COMMIT;\r\n"
      "EXECUTE PROCEDURE p_text;\r\n";
  // The same CRLF file also goes through isql into a second test database, so the two t_text
  // tables and procedures do not meet.
  RunScript(script);
  ASSERT_TRUE(FErrors.empty());
  TTestDatabase other(false);
  ASSERT_TRUE(other.Ready()) << other.Problem().toStdString();
  QFile file(other.Folder() + "/crlf.sql");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(script);
  file.close();
  other.RunIsqlFile(file.fileName());
  // LIST joins the notes in id order with '|'. The second query reads the stored procedure source.
  // Both must match what isql stored and must hold no CR.
  const QStringList queries = {"SELECT LIST(note, '|') FROM (SELECT note FROM t_text ORDER BY id)",
                               "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_TEXT'"};
  for (const QString& sql : queries) {
    const QString isqlText = other.QueryValue(sql).AsString();
    EXPECT_FALSE(isqlText.contains(QLatin1Char('\r'))) << sql.toStdString();
    EXPECT_EQ(FCheck.QueryValue(sql).AsString(), isqlText) << sql.toStdString();
  }
  EXPECT_EQ(FCheck.QueryValue("SELECT note FROM t_text WHERE id = 1").AsString(), "first line\nsecond line\n");
}

// SET ROLE is the server's statement, as isql passes it on: CURRENT_ROLE follows it.
TEST_F(FbScriptRunnerTest, SetRoleReachesTheServer) {
  // The role is created and granted in a script of its own and committed there, so it already
  // exists when the next script uses SET ROLE.
  RunScript("CREATE ROLE clerk;\nCOMMIT;\nGRANT clerk TO SYSDBA;\nCOMMIT;\n");
  RunScript(
      "CREATE TABLE t_role (r VARCHAR(63));\nCOMMIT;\nSET ROLE clerk;\n"
      "INSERT INTO t_role SELECT CURRENT_ROLE FROM RDB$DATABASE;\n");
  EXPECT_TRUE(FErrors.empty());
  // The unquoted name clerk is stored and returned in upper case.
  EXPECT_EQ(FCheck.QueryValue("SELECT r FROM t_role").AsString(), QStringLiteral("CLERK"));
}

TEST_F(FbScriptRunnerTest, ConnectSwitchesThroughTheAliasCallbackAndKeepsTheWorkBefore) {
  TTestDatabase other(false);
  ASSERT_TRUE(other.Ready()) << other.Problem().toStdString();
  QStringList aliases;
  // The callback records each alias it is asked for and maps every one to the second database's
  // connection string.
  FGetDBName = [&](const QString& alias) {
    aliases << alias;
    return other.ConnectionString();
  };
  RunScript(
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n"
      "SET NAMES UTF8;\n"
      "CONNECT 'OTHER.FDB';\n"
      "CREATE TABLE t_other (id INTEGER);\n"
      "COMMIT;\n"
      "INSERT INTO t_other VALUES (7);\n");
  // The alias is asked for exactly once, as written in CONNECT.
  EXPECT_EQ(aliases, QStringList{QStringLiteral("OTHER.FDB")});
  // The insert made before CONNECT is kept in the fixture database. The table created afterwards
  // exists only in the other database.
  EXPECT_EQ(Updates(121), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_OTHER'"), 0);
  // A fresh connection to the other database shows the row committed after CONNECT.
  TFbDatabase second;
  other.Configure(second);
  second.Open();
  EXPECT_EQ(second.QueryValue("SELECT id FROM t_other").AsInteger(), 7);
  second.Close();
}

TEST_F(FbScriptRunnerTest, ScriptThatCannotRunToItsEndRunsNothing) {
  struct TCase {
    const char* Name;
    QByteArray Script;
    int StatementNo, Line;
    QString Message;
  };
  const std::vector<TCase> cases = {
      {"unknown SET", "INSERT INTO user_updates (update_number) VALUES (121);\n\nSET FOO ON;\n", 2, 3,
       "Unknown command \"SET FOO\" in line 3"},
      {"last statement without terminator",
       "INSERT INTO user_updates (update_number) VALUES (121);\nINSERT INTO user_updates (update_number) VALUES "
       "(122)\n",
       2, 2, "Expected end of statement, encountered end of file: the statement in line 2 has no terminator \";\""},
      {"procedure body left open",
       "INSERT INTO user_updates (update_number) VALUES (121);\nSET TERM ^ ;\n"
       "CREATE PROCEDURE p AS BEGIN END;\n",
       3, 3, "Expected end of statement, encountered end of file: the statement in line 3 has no terminator \"^\""},
      {"INPUT", "INSERT INTO user_updates (update_number) VALUES (121);\nINPUT other.sql;\n", 2, 2,
       "The command \"INPUT\" in line 2 cannot be run in an update script"},
      {"NUL byte",
       QByteArray("INSERT INTO user_updates (update_number) VALUES (121);\nDELETE FROM user_updates") + '\0' +
           " WHERE 1 = 0;\n",
       2, 2, "The statement in line 2 contains a NUL byte; the script file is damaged"},
  };
  for (const auto& c : cases) {
    FErrors.clear();
    try {
      RunScript(c.Script);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Name;
    }
    ASSERT_EQ(FErrors.size(), 1u) << c.Name;
    EXPECT_EQ(FErrors[0].StatementNo, c.StatementNo) << c.Name;
    EXPECT_EQ(FErrors[0].Line, c.Line) << c.Name;
    EXPECT_EQ(FErrors[0].SQLCode, 0) << c.Name;
    EXPECT_EQ(FErrors[0].Message, c.Message) << c.Name;
    // Whatever the cause, the insert of 121 does not stay, and user_updates keeps only the
    // fixture's two rows.
    EXPECT_EQ(Updates(121), 0) << c.Name;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM user_updates"), 2) << c.Name;
  }
}

TEST_F(FbScriptRunnerTest, StatementsReturningRowsRunOnceAndTheirRowsAreDropped) {
  // A SELECT, an EXECUTE BLOCK with SUSPEND and isql-only commands (SET SQL DIALECT, SET BAIL,
  // SHOW TABLES) all pass without error.
  RunScript(
      "SELECT update_number FROM user_updates;\n"
      "SET TERM ^ ;\n"
      "EXECUTE BLOCK RETURNS (n INTEGER) AS\n"
      "BEGIN\n"
      "  INSERT INTO user_updates (update_number, installed) VALUES (300, 1);\n"
      "  n = 1;\n"
      "  SUSPEND;\n"
      "END^\n"
      "SET TERM ; ^\n"
      "SET SQL DIALECT 3;\n"
      "SET BAIL ON;\n"
      "SHOW TABLES;\n");
  EXPECT_TRUE(FErrors.empty());
  // The EXECUTE BLOCK insert of 300 happens exactly once, even though the block returns a row.
  EXPECT_EQ(Updates(300), 1);
}

TEST_F(FbScriptRunnerTest, SetTransactionStartsTheScriptsTransactionOnlyWithNothingPending) {
  // SET TRANSACTION as the first statement is accepted and starts the script's transaction, and
  // the insert of 121 in it is committed.
  RunScript(
      "SET TRANSACTION READ WRITE WAIT READ COMMITTED;\n"
      "INSERT INTO user_updates (update_number, installed) VALUES (121, 1);\n");
  EXPECT_EQ(Updates(121), 1);
  try {
    // Here an uncommitted INSERT comes first, so SET TRANSACTION is refused with the line and a
    // hint, and 122 is rolled back.
    RunScript(
        "INSERT INTO user_updates (update_number, installed) VALUES (122, 1);\n"
        "SET TRANSACTION READ WRITE WAIT;\n");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("SET TRANSACTION in line 2 follows statements that are not committed yet; "
                                          "put COMMIT before it"));
  }
  EXPECT_EQ(Updates(122), 0);
}
