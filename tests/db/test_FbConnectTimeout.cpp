// A database host that accepts the connection and never answers: every kind of attachment
// gives up after its connect timeout and names what it tried.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <functional>
#include "TSilentListener.h"
#include "TTestDatabase.h"
#include "database/TTestConnectionException.h"
#include "database/TestConnection.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"

namespace {
// The client library's own wait is about three minutes; a few seconds over the timeout
// set here proves that the timeout was applied.
constexpr int TestTimeout = 2;
constexpr qint64 BoundMs = 30000;
}  // namespace

TEST(FbConnectTimeout, SilentHostFailsWithinTheTimeoutNamingTheHost) {
  TSilentListener listener;
  ASSERT_GT(listener.Port(), 0);
  const QString host = QStringLiteral("127.0.0.1/%1").arg(listener.Port());
  const QString database = host + QStringLiteral(":/var/lib/halvera/medical.fdb");
  const QString library = QString::fromLatin1(TTestDatabase::LibraryName);
  struct TCase {
    const char* Name;
    QString Target;
    std::function<void()> Attach;
  };
  const TCase cases[] = {
      {"database", database,
       [&] {
         TFbDatabase db;
         db.SetLibraryName(library);
         db.SetDBName(database);
         db.ConnectParams().UserName = QStringLiteral("SYSDBA");
         db.ConnectParams().ConnectTimeout = TestTimeout;
         db.Open();
       }},
      {"services manager", host + QStringLiteral(":service_mgr"),
       [&] {
         TFbServiceParams params;
         params.LibraryName = library;
         params.ServerName = host;
         params.UserName = QStringLiteral("SYSDBA");
         params.ConnectTimeout = TestTimeout;
         TFbService(params).Attach();
       }},
      {"connection test of the start", database,
       [&] { TestDatabaseConnection(QStringLiteral("SYSDBA"), QString(), database, library, QString(), TestTimeout); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QElapsedTimer timer;
    timer.start();
    try {
      c.Attach();
      ADD_FAILURE() << "attached";
    } catch (const Exception& e) {
      // The server's text alone ("connection rejected by remote interface") names nothing.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("connection rejected by remote interface")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" (while connecting to %1)").arg(c.Target)))
          << e.Message().toStdString();
      if (auto* fb = dynamic_cast<const EFbError*>(&e)) {
        EXPECT_EQ(fb->GdsCode(), isc_connect_reject);
      } else if (auto* test = dynamic_cast<const TTestConnectionException*>(&e)) {
        EXPECT_EQ(test->ErrorCode(), isc_connect_reject);
      }
    }
    EXPECT_LT(timer.elapsed(), BoundMs);
    EXPECT_GE(timer.elapsed(), TestTimeout * 1000 - 1000) << "gave up before the timeout";
  }
}
