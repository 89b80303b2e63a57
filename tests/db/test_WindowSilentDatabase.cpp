// A database host that accepts the connection and never answers, seen from the window: the
// start gives up within the connect timeout naming the host, and the idle users count
// neither freezes the window for long nor repeats its error.
#include "GuiWait.h"
#include "TScriptedPrompts.h"
#include "TSilentListener.h"
#include "TWindowDatabaseTest.h"
#include "TempDir.h"

#include "database/fb/TFbDatabase.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace {

class WindowSilentDatabaseTest : public TWindowDatabaseTest {
protected:
  QString SilentDatabase() const { return QStringLiteral("127.0.0.1/%1:/srv/db/medical.fdb").arg(FListener.Port()); }
  TTestEnvironment FEnv;
  TSilentListener FListener;
};

TEST_F(WindowSilentDatabaseTest, StartGivesUpWithinTheConnectTimeoutNamingTheHost) {
  TfrmMainTestAccess& w = *FWindow;
  w.Script();
  w.QuietSteps();
  w.U().OnProbeDatabase = nullptr;  // the program's own probe, with its own connect timeout
  w.U().Database().SetDBName(SilentDatabase());
  QElapsedTimer timer;
  timer.start();
  EXPECT_THROW(w.RunStartup(), Exception);
  EXPECT_LT(timer.elapsed(), (FbDefaultConnectTimeout + 5) * 1000) << "the client library's own three minutes";
  EXPECT_TRUE(w.PaneLines().last().contains("(while connecting to " + SilentDatabase() + ")"))
      << w.PaneLines().last().toStdString();
  EXPECT_FALSE(w.U().Ready());
}

TEST_F(WindowSilentDatabaseTest, IdleCountKeepsTheWindowAnsweringAndReportsOnce) {
  TfrmMainTestAccess& w = *FWindow;
  w.Script();  // an error box would fail the test
  w.QuietSteps();
  w.U().OnCountConnectedUsers = nullptr;  // the real count
  w.RunStartup();
  QLabel* users = w.Find<QLabel>("lUConnected");
  w.IdleTick();
  ASSERT_EQ(users->text(), "1");
  const int linesBefore = w.PaneLines().size();

  // The database host stops answering; the idle timer goes on ticking on its own.
  const QString good = w.U().Database().DBName();
  w.U().Database().SetDBName(SilentDatabase());
  qint64 longestGap = 0;
  QElapsedTimer sinceLast;
  sinceLast.start();
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
  probe.start(20);
  ASSERT_TRUE(WaitUntil([&] { return users->text() == "count failed"; }, 3000 + 10000));
  w.IdleTick();  // a retry, as the slower timer would run it
  ProcessEventsFor(200);
  probe.stop();
  EXPECT_LT(longestGap, (TUpdater::IdleConnectTimeout + 2) * 1000) << "the window did not answer for that long";
  EXPECT_EQ(w.IdleTimer()->interval(), TUpdater::IdleRetryMs);
  const QStringList lines = w.PaneLines().mid(linesBefore);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains("Users connected: count failed: ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("(while connecting to " + SilentDatabase() + ")")) << lines[0].toStdString();
  EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), QColor(255, 0, 0));
  EXPECT_EQ(w.U().Database().ConnectParams().ConnectTimeout, FbDefaultConnectTimeout) << "only the count waits less";

  // The database answers again: the normal rhythm and the count return.
  w.U().Database().SetDBName(good);
  w.IdleTick();
  EXPECT_EQ(users->text(), "1");
  EXPECT_EQ(w.IdleTimer()->interval(), TUpdater::IdleRefreshMs);
}

}  // namespace
