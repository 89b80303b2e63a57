// The connection, its errors, transactions, versions and the attachment count, against
// the real server.
#include <gtest/gtest.h>
#include "TTestDatabase.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

// Fixture whose FDb1 is attached to the per-test database before each test, so every test starts
// with exactly one open user attachment, as AttachmentsCountOnlyUserConnections expects.
class FbConnectionTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // When the base setup skipped or failed there is no database to configure, so no attachment is
    // attempted.
    if (IsSkipped() || HasFatalFailure()) return;
    Db().Configure(FDb1);
    FDb1.Open();
  }
  // Runs after every test, including those that already closed and reopened FDb1 themselves.
  void TearDown() override {
    FDb1.Close();  // before the database is dropped
    TDatabaseTest::TearDown();
  }
  TFbDatabase FDb1;
};

// The misspelt keyword must produce an error that keeps the numeric codes, the SQL state and the
// server's multi-line text, including the offending token.
TEST_F(FbConnectionTest, SyntaxErrorCarriesServerTextAndSqlCode) {
  try {
    FDb1.QueryValue(QStringLiteral("SELEC 1 FROM RDB$DATABASE"));
    FAIL() << "no error";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.SQLCode(), -104);
    EXPECT_EQ(e.GdsCode(), 335544569);
    EXPECT_EQ(e.SQLState(), QStringLiteral("42000"));
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Dynamic SQL Error\nSQL error code = -104\nToken unknown")))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("SELEC"))) << e.Message().toStdString();
  }
}

// The test database already holds update number 120, so this insert collides on the key; the
// message must name the table and the key value.
TEST_F(FbConnectionTest, UniqueKeyViolationCarriesServerTextAndSqlCode) {
  try {
    FDb1.Execute(QStringLiteral("INSERT INTO user_updates (update_number, installed) VALUES (120, 1)"));
    FAIL() << "no error";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.SQLCode(), -803);
    EXPECT_EQ(e.GdsCode(), 335544665);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")))
        << e.Message().toStdString();
    EXPECT_TRUE(
        e.Message().contains(QStringLiteral("\"USER_UPDATES\"\nProblematic key value is (\"UPDATE_NUMBER\" = 120)")))
        << e.Message().toStdString();
  }
  // The failed statement changed nothing.
  EXPECT_EQ(FDb1.QueryValue(QStringLiteral("SELECT COUNT(*) FROM user_updates")).AsInteger(), 2);
}

// The count goes 1, then 2 while the second attachment lives, then back to 1 once it leaves scope
// at the closing brace, so its destructor must detach.
TEST_F(FbConnectionTest, AttachmentsCountOnlyUserConnections) {
  EXPECT_EQ(FDb1.CountAttachments(), 1);
  {
    TFbDatabase second;
    Db().Configure(second);
    second.Open();
    EXPECT_EQ(FDb1.CountAttachments(), 2);  // a fresh snapshot sees the new attachment
    EXPECT_EQ(second.CountAttachments(), 2);
  }
  EXPECT_EQ(FDb1.CountAttachments(), 1);
}

// The engine version reported by SQL must match the parsed fields; for example Major 3, Minor 0,
// Release 10 must read back as "3.0.10".
TEST_F(FbConnectionTest, ServerAndClientReportTheRealFirebirdVersion) {
  const TFbVersion server = FDb1.ServerVersion();
  EXPECT_EQ(server.Major, 3) << server.Text.toStdString();
  EXPECT_EQ(server.Minor, 0);
  EXPECT_GT(server.Release, 0);
  EXPECT_GT(server.Build, 0);
  EXPECT_TRUE(server.Text.contains(QStringLiteral("Firebird 3.0"))) << server.Text.toStdString();
  const QString engine =
      FDb1.QueryValue(QStringLiteral("SELECT rdb$get_context('SYSTEM','ENGINE_VERSION') FROM RDB$DATABASE")).AsString();
  EXPECT_EQ(engine, QStringLiteral("%1.%2.%3").arg(server.Major).arg(server.Minor).arg(server.Release));

  const TFbVersion client = FDb1.ClientVersion();
  EXPECT_EQ(client.Major, 3) << client.Text.toStdString();
  EXPECT_EQ(client.Minor, 0);
  EXPECT_TRUE(client.Text.startsWith(QStringLiteral("LI-V3.0."))) << client.Text.toStdString();
  EXPECT_FALSE(client.Text.contains(QStringLiteral("6.3"))) << client.Text.toStdString();
}

// A second attachment observes what the transaction makes visible: after Rollback the row is gone
// and the count stays 2; after CommitRetaining the row is published (count 3) while the
// transaction stays active, which is why a final Commit is still needed.
TEST_F(FbConnectionTest, RollbackDiscardsAndCommitRetainingPublishes) {
  TFbDatabase other;
  Db().Configure(other);
  other.Open();
  const QString count = QStringLiteral("SELECT COUNT(*) FROM user_updates");
  // Parameters are given by name and turned into the parameter block by BuildParamBlock.
  TFbTransaction tr(FDb1, {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                           QStringLiteral("rec_version")});
  tr.Start();
  tr.ExecuteImmediate(QStringLiteral("INSERT INTO user_updates (update_number) VALUES (200)"));
  tr.Rollback();
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(other.QueryValue(count).AsInteger(), 2);

  tr.Start();
  tr.ExecuteImmediate(QStringLiteral("INSERT INTO user_updates (update_number) VALUES (201)"));
  tr.CommitRetaining();
  EXPECT_TRUE(tr.Active());
  EXPECT_EQ(other.QueryValue(count).AsInteger(), 3);
  tr.Commit();
}

// FDb1 is closed while the transaction still holds an uncommitted update to 999; after reopening,
// the column reads its earlier value 120, so Close must roll the work back and end the
// transaction.
TEST_F(FbConnectionTest, CloseRollsBackWorkNotCommitted) {
  {
    TFbTransaction tr(FDb1);
    tr.Start();
    tr.ExecuteImmediate(QStringLiteral("UPDATE user_registered SET a_2 = 999"));
    FDb1.Close();
    EXPECT_FALSE(tr.Active());
    EXPECT_FALSE(FDb1.Connected());
  }
  FDb1.Close();  // closing twice is harmless
  FDb1.Open();
  EXPECT_EQ(FDb1.QueryValue(QStringLiteral("SELECT a_2 FROM user_registered")).AsInteger(), 120);
}

// The same TFbStatement object must be preparable again after its attachment was closed and
// reopened; tr.Start is repeated because Close ended the transaction.
TEST_F(FbConnectionTest, StatementOutlivesAReconnect) {
  TFbTransaction tr(FDb1);
  TFbStatement st(FDb1, tr);
  tr.Start();
  st.Prepare(QStringLiteral("SELECT a_2 FROM user_registered"));
  st.Execute();  // a cursor left open
  FDb1.Close();  // frees the statement on the server
  FDb1.Open();
  // The transaction is restarted before the statement is prepared again.
  tr.Start();
  st.Prepare(QStringLiteral("SELECT d_2 FROM user_registered"));
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Field(0).AsInteger(), 0);
  tr.Commit();
}

// The statement is prepared again on the same object while its earlier cursor was ended by the
// commit, not closed explicitly; the new query must still run and return 2.
TEST_F(FbConnectionTest, StatementReusedAfterCommitWithACursorLeftOpen) {
  TFbTransaction tr(FDb1);
  TFbStatement st(FDb1, tr);
  tr.Start();
  st.Prepare(QStringLiteral("SELECT update_number FROM user_updates"));
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  tr.Commit();  // ends the cursor on the server
  tr.Start();
  st.Prepare(QStringLiteral("SELECT COUNT(*) FROM user_updates"));
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Field(0).AsInteger(), 2);
  tr.Commit();
}

// Both transactions update the same rows; with nowait the second must fail with an error at once
// instead of waiting for the first to finish.
TEST_F(FbConnectionTest, NowaitConflictIsReportedAtOnce) {
  TFbDatabase other;
  Db().Configure(other);
  other.Open();
  // No parameter list is given, so each transaction uses the default parameters.
  TFbTransaction first(FDb1), second(other);  // write, nowait, concurrency
  first.Start();
  second.Start();
  first.ExecuteImmediate(QStringLiteral("UPDATE user_registered SET a_2 = 121"));
  try {
    second.ExecuteImmediate(QStringLiteral("UPDATE user_registered SET a_2 = 122"));
    FAIL() << "no conflict";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.SQLCode(), -913);  // lock conflict on no wait transaction / deadlock
    EXPECT_TRUE(e.Message().contains(QStringLiteral("update conflicts with concurrent update")) ||
                e.Message().contains(QStringLiteral("lock conflict")))
        << e.Message().toStdString();
  }
}

// A failed Open must raise the server's own login message and leave the object disconnected.
TEST_F(FbConnectionTest, WrongPasswordGivesTheServersMessage) {
  TFbDatabase db;
  Db().Configure(db);
  db.ConnectParams().Password = QStringLiteral("not-the-password");
  try {
    db.Open();
    FAIL() << "attached with a wrong password";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.GdsCode(), 335544472);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Your user name and password are not defined")));
  }
  EXPECT_FALSE(db.Connected());
}

// Parameter names are accepted with or without the "isc_tpb_" prefix and in any letter case,
// "lock_timeout=5" carries a value, and an unknown name throws an exception that quotes it.
TEST(FbTransactionParams, NamesBuildTheParameterBlock) {
  EXPECT_EQ(TFbTransaction::BuildParamBlock(TFbTransaction::DefaultParams()), QByteArray::fromHex("03090702"));
  EXPECT_EQ(TFbTransaction::BuildParamBlock({QStringLiteral("read"), QStringLiteral("isc_tpb_read_committed"),
                                             QStringLiteral("REC_VERSION"), QStringLiteral("lock_timeout=5")}),
            QByteArray::fromHex("03080f11150405000000"));
  try {
    TFbTransaction::BuildParamBlock({QStringLiteral("write"), QStringLiteral("nowiat")});
    FAIL() << "misspelt parameter accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown transaction parameter \"nowiat\""));
  }
}

// Load returns the same object for the same name; a Windows library name is mapped to the Linux
// client file while Name() keeps the name that was asked for.
TEST(FbClientLibrary, OneLoadedObjectPerName) {
  TFbClientLibrary& first = TFbClientLibrary::Load(QStringLiteral("libfbclient.so.2"));
  TFbClientLibrary& again = TFbClientLibrary::Load(QStringLiteral("libfbclient.so.2"));
  EXPECT_EQ(&first, &again);
  TFbClientLibrary& windowsName = TFbClientLibrary::Load(QStringLiteral("GDS32.DLL"));
  EXPECT_EQ(windowsName.FileName(), QStringLiteral("libfbclient.so.2"));
  EXPECT_EQ(windowsName.Name(), QStringLiteral("GDS32.DLL"));
  // The client functions are resolved at load time, so the attach entry point is already set.
  EXPECT_NE(windowsName.isc_attach_database, nullptr);
}

// The two load failures give different messages: a file that cannot be opened, and a library that
// loads but lacks the client functions.
TEST(FbClientLibrary, MissingLibraryOrFunctionIsNamed) {
  try {
    TFbClientLibrary::Load(QStringLiteral("/nonexistent/libhvclient.so"));
    FAIL() << "loaded a missing library";
  } catch (const Exception& e) {
    // Only the prefix is checked because the text after the colon is the system loader's own
    // reason.
    EXPECT_TRUE(e.Message().startsWith(
        QStringLiteral("Cannot load the Firebird client library \"/nonexistent/libhvclient.so\": ")))
        << e.Message().toStdString();
  }
  try {
    TFbClientLibrary::Load(QStringLiteral("libz.so.1"));  // a real library without the API
    FAIL() << "accepted a library without the client functions";
  } catch (const Exception& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("The function isc_attach_database was not found in the Firebird client library \"libz.so.1\""));
  }
}
