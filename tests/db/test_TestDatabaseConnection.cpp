// The quick connection test of the startup sequence against the real server.
#include <gtest/gtest.h>
#include "TTestDatabase.h"
#include "database/TTestConnectionException.h"
#include "database/TestConnection.h"
#include "platform/Exception.h"

// The base fixture supplies Db(), the test database with its user, password and connection string.
class TestDatabaseConnectionTest : public TDatabaseTest {};

TEST_F(TestDatabaseConnectionTest, RightCredentialsAttachAndDetach) {
  EXPECT_NO_THROW(TestDatabaseConnection(Db().UserName(), Db().Password(), Db().ConnectionString(),
                                         QStringLiteral("libfbclient.so.2"), QString()));
  // No library named: "gds32.dll", which stands for the platform's client library.
  EXPECT_NO_THROW(
      TestDatabaseConnection(Db().UserName(), Db().Password(), Db().ConnectionString(), QString(), QString()));
}

TEST_F(TestDatabaseConnectionTest, AttachFailuresCarryMessageAndCode) {
  // One failing attach: the password, the connection string, the expected Firebird error code and
  // the start of the message.
  struct TCase {
    const char* Name;
    QString Password, Database;
    std::int32_t Code;
    QString MessageStart;
  };
  // Both password cases share one code and one message start; the missing file case appends
  // ".missing" to the connection string.
  const TCase cases[] = {
      {"wrong password", QStringLiteral("wrong"), Db().ConnectionString(), 335544472,
       QStringLiteral(
           "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.")},
      {"empty password", QString(), Db().ConnectionString(), 335544472,
       QStringLiteral("Your user name and password are not defined")},
      {"missing file", Db().Password(), Db().ConnectionString() + QStringLiteral(".missing"), 335544344,
       QStringLiteral("I/O error during \"open\" operation for file")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      // "gds32.dll" is given here too, standing for the platform's client library as in the test
      // above.
      TestDatabaseConnection(Db().UserName(), c.Password, c.Database, QStringLiteral("gds32.dll"), QString());
      // Reached only if the attach did not throw.
      ADD_FAILURE() << "attached";
    } catch (const TTestConnectionException& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      EXPECT_TRUE(e.Message().startsWith(c.MessageStart)) << e.Message().toStdString();
      // The message is a single line with no newline.
      EXPECT_FALSE(e.Message().contains(QLatin1Char('\n'))) << "only the first message";
    }
  }
}

TEST_F(TestDatabaseConnectionTest, UnknownRoleStillAttaches) {
  // Firebird ignores a role the user has not been granted; the attach itself succeeds.
  EXPECT_NO_THROW(TestDatabaseConnection(Db().UserName(), Db().Password(), Db().ConnectionString(),
                                         QStringLiteral("libfbclient.so.2"), QStringLiteral("RECEPTION")));
}

// A client library that cannot be loaded throws Exception rather than TTestConnectionException,
// and its message names the library path.
TEST(TestDatabaseConnectionLibrary, MissingLibraryPassesTheLoadError) {
  try {
    TestDatabaseConnection(QStringLiteral("SYSDBA"), QStringLiteral("x"), QStringLiteral("127.0.0.1:/x.fdb"),
                           QStringLiteral("/nonexistent/fbclient.so"), QString());
    FAIL() << "no error";
  } catch (const TTestConnectionException&) {
    FAIL() << "a load error is not an attach error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("/nonexistent/fbclient.so")));
  }
}
