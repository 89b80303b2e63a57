// The window's keys, placement, log scrolling, the update line while and after a check, the
// idle users count when the database stops answering, and closing on a termination signal.
#include "GuiWait.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "platform/Exception.h"
#include "platform/TTerminationSignals.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <csignal>

namespace {

// The exact red that error text is compared against; the checks use equality, so any other shade
// counts as not red.
const QColor kRed(255, 0, 0);
// Reads the WindowText role of the label's palette, the role every colour check in this file uses.
QColor TextColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Turning off quit-on-last-window-closed stops the application from quitting when a test's window
// hides or closes, as the termination-signal tests make it do, because later waits in the run
// still need the event loop.
class MainWindowKeysTest : public ::testing::Test {
protected:
  void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
  TTestEnvironment FEnv;
};

// A started window with packages offered, so that Start is enabled.
void StartWithPackages(TfrmMainTestAccess& w) {
  w.QuietSteps();
  // The check hook sets installed package 5 and offered package 7, so the check finds something
  // newer and Start becomes enabled; the hook captures w by reference, so the window must outlive
  // the startup.
  w.U().OnCheckForUpdates = [&w] {
    w.U().PackageNumber() = 5;
    w.U().AvailablePackageNumber() = 7;
  };
  w.RunStartup();
}

// Sends a press and then a release synchronously, with text " " for Space and "\r" for every other
// key; a push button clicks on the Space release, so the press alone would run nothing.
void PressKey(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                  key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

TEST_F(MainWindowKeysTest, AFocusedButtonTakesEnterAndSpaceOnlyEnterElsewherePressesStart) {
  struct TCase {
    const char* Focused;  // object name; "" for the window itself
    Qt::Key Key;
    const char* Ran;  // what ran: an action name, "details", or "" for nothing
  };
  // For example, Return on btnCheck runs actCheck, Return with only the window focused runs
  // actUpdate, and Return in eLogText runs nothing.
  const TCase cases[] = {
      {"btnCheck", Qt::Key_Return, "actCheck"},
      {"btnCheck", Qt::Key_Enter, "actCheck"},
      {"btnCheck", Qt::Key_Space, "actCheck"},
      {"btnExit", Qt::Key_Return, "actExit"},
      {"btnSettings", Qt::Key_Return, "actProperties"},
      {"Button1", Qt::Key_Return, "details"},
      {"btnStart", Qt::Key_Return, "actUpdate"},
      {"btnStart", Qt::Key_Space, "actUpdate"},
      {"", Qt::Key_Return, "actUpdate"},
      {"", Qt::Key_Enter, "actUpdate"},
      {"eLogText", Qt::Key_Return, ""},
  };
  // Each case gets a fresh window, so an action or prompt from one case cannot leak into the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Focused) + " " + std::to_string(c.Key));
    TfrmMainTestAccess w;
    auto& script = w.Script();
    StartWithPackages(w);
    w.show();
    w.activateWindow();
    // A widget only holds QApplication's focus in the active window, so the keys are sent only
    // after activation is confirmed.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &w; }));
    QStringList ran;
    // Connected after the startup, so only triggers caused by the key press are recorded.
    for (const char* name : {"actCheck", "actUpdate", "actExit", "actProperties"})
      QObject::connect(w.Action(name), &QAction::triggered, &w, [&ran, name] { ran << name; });
    // Button1 toggles the details pane through no action, so its effect is detected by comparing
    // the hidden state before and after the key.
    const bool detailsHidden = w.DetailsHidden();
    // Exit asks the close question; cancelling it keeps the window open for the remaining checks
    // of this case.
    if (QString(c.Ran) == "actExit") script.Answer(mrCancel, "Do you want to close");
    // The update run starts and stops at its first check: this test has no updates folder.
    if (QString(c.Ran) == "actUpdate") script.Answer(mrOk, "is read-only or not accessible");
    // An empty name sends the key to the window itself, where Return and Enter are expected to
    // press Start.
    QWidget* target = *c.Focused ? w.Find<QWidget>(c.Focused) : &w;
    ASSERT_TRUE(target);
    if (target != &w) {
      // Made visible first, so that a button hidden in the current layout can still take focus.
      target->setVisible(true);
      target->setFocus();
    }
    PressKey(target, c.Key);
    if (w.DetailsHidden() != detailsHidden) ran << "details";
    // Joining the names makes an extra or doubled trigger visible, e.g. "actUpdate,actUpdate"
    // fails against "actUpdate".
    EXPECT_EQ(ran.join(","), QString(c.Ran));
    // No scripted answer is left over, so each prompt the case expected did appear.
    EXPECT_EQ(script.Pending(), 0u);
  }
}

TEST_F(MainWindowKeysTest, OpensWithTheFocusOnStartWhenThereIsSomethingToStart) {
  TfrmMainTestAccess w;
  w.Find<QTimer>("tStartup")->stop();  // the start runs below, once
  w.Script();
  w.show();
  w.activateWindow();
  // The window is activated before the startup runs, so the focus the startup gives to Start takes
  // effect.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &w; }));
  StartWithPackages(w);
  EXPECT_EQ(QApplication::focusWidget(), w.Find<QWidget>("btnStart"));
  QStringList ran;
  QObject::connect(w.Action("actUpdate"), &QAction::triggered, &w, [&ran] { ran << "actUpdate"; });
  w.Script().Answer(mrOk, "is read-only or not accessible");  // no updates folder here
  // Pressing whatever has focus shows that Return reaches Start through focus, not through the
  // window's default handling.
  PressKey(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(ran, QStringList{"actUpdate"});
}

// The window offers no minimize or maximize button but keeps the system menu and close button.
TEST_F(MainWindowKeysTest, ShownCentredAtItsOwnHeightWithOnlyTheSystemMenu) {
  TfrmMainTestAccess w;
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  w.show();
  // Centring is checked with the details pane collapsed, the height the window opens with.
  ASSERT_TRUE(w.DetailsHidden());
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The window's position with its own size (a window manager adds its frame around it).
  const QPoint shown = QRect(w.pos(), w.size()).center();
  // One pixel of slack covers integer rounding of both centres.
  EXPECT_LE((shown - centre).manhattanLength(), 1)
      << shown.x() << "," << shown.y() << " / " << centre.x() << "," << centre.y();
}

TEST_F(MainWindowKeysTest, LogPaneFollowsNewLinesFromTheirTimeStamps) {
  TfrmMainTestAccess w;
  w.Script();
  w.QuietSteps();
  // A line over 300 characters long is wider than the pane, so a horizontal scroll range exists.
  const QString longError =
      "Error read XML data from https://updates.example/" + QString(300, 'x') + ". Error reported: refused";
  // The check throws, so RunStartup rethrows the error and the start ends as failed.
  w.U().OnCheckForUpdates = [&] { throw Exception(longError); };
  w.Find<QTimer>("tStartup")->stop();  // the start runs here, once
  w.show();
  EXPECT_THROW(w.RunStartup(), Exception);
  // Forty 200-character lines are enough to need a vertical scroll range as well.
  for (int i = 0; i < 40; ++i) w.U().WriteLog("line " + QString::number(i) + " " + QString(200, 'y'));
  w.Find<QPushButton>("Button1")->click();  // the details pane opens after the failed start
  ProcessEventsFor(300);                    // long enough for the pane's next batch
  QScrollBar* horizontal = w.LogPane()->horizontalScrollBar();
  QScrollBar* vertical = w.LogPane()->verticalScrollBar();
  ASSERT_GT(horizontal->maximum(), 0) << "lines wider than the pane";
  EXPECT_EQ(horizontal->value(), 0);
  EXPECT_EQ(vertical->value(), vertical->maximum());
  // A line appended while the view follows keeps it at the left edge and the bottom.
  horizontal->setValue(horizontal->maximum());
  w.U().WriteLog("Downloading package 6 " + QString(300, 'z'));
  // The pane adds lines in batches, so the test waits until every logged line is shown before
  // reading the scroll bars.
  ASSERT_TRUE(WaitUntil([&] { return w.ShownPaneLines().size() == w.U().Logged.size(); }));
  EXPECT_EQ(horizontal->value(), 0);
  EXPECT_EQ(vertical->value(), vertical->maximum());
}

TEST_F(MainWindowKeysTest, TheUpdateLineShowsWhereTheCheckStands) {
  struct TCase {
    const char* Name;
    bool Fails;
    int Available;
    QString During, After;
    bool RedAfter;
  };
  // Case "nothing offered" offers 5 with 5 installed; "packages offered" offers 7, and metadata 7
  // and 10 show as "7.10", with the trailing space the expected text includes.
  const TCase cases[] = {
      {"failed", true, 0, "Checking for updates\u2026", "Update check failed; see the log", true},
      {"nothing offered", false, 5, "Checking for updates\u2026", "No update is available.", false},
      {"packages offered", false, 7, "Checking for updates\u2026", "Available package 7; Metadata version 7.10 ",
       false},
  };
  for (const TCase& c : cases) {
    // Each case runs once through the startup and once through the Check action.
    for (bool startup : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (startup ? ", start" : ", Check"));
      TfrmMainTestAccess w;
      auto& script = w.Script();
      w.QuietSteps();
      // For the Check path the startup runs first with the default hooks, so the hook set below
      // runs only for the action.
      if (!startup) w.RunStartup();
      QString during;
      QColor duringColor;
      // The hook records the update line while the check is in progress, before it throws or sets
      // the results.
      w.U().OnCheckForUpdates = [&] {
        during = w.ProgressDetail();
        duringColor = TextColor(w.Find<QLabel>("lProgressDetail"));
        if (c.Fails) throw Exception("Error read XML data from https://updates.example/hvrelease.aspx");
        w.U().PackageNumber() = 5;
        w.U().AvailablePackageNumber() = c.Available;
        w.U().ServerMetadataMajor() = 7;
        w.U().ServerMetadataMinor() = 10;
      };
      // Only the Check path shows an error box; during the startup the exception leaves RunStartup
      // instead.
      if (c.Fails && !startup) script.Answer(mrOk, "Error read XML data");  // the handler's error box
      if (startup) {
        if (c.Fails) {
          EXPECT_THROW(w.RunStartup(), Exception);
        } else {
          w.RunStartup();
        }
      } else {
        w.Action("actCheck")->trigger();  // its error box comes from the handler's edge
      }
      EXPECT_EQ(during, c.During);
      // The in-progress text is not red even in the failing case, because it is read before the
      // throw.
      EXPECT_NE(duringColor, kRed);
      EXPECT_EQ(w.ProgressDetail(), c.After);
      EXPECT_EQ(TextColor(w.Find<QLabel>("lProgressDetail")) == kRed, c.RedAfter);
      if (c.Fails) {
        EXPECT_TRUE(
            w.PaneLines().last().endsWith(" Error: Error read XML data from https://updates.example/hvrelease.aspx"));
        EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), kRed);
      }
      EXPECT_EQ(script.Pending(), 0u);
    }
  }
}

TEST_F(MainWindowKeysTest, AStartThatFailedBeforeTheCheckClaimsNoResult) {
  TfrmMainTestAccess w;
  w.Script();
  w.QuietSteps();
  w.U().OnProbeDatabase = [] {
    throw Exception("connection rejected by remote interface (while connecting to db:/x.fdb)");
  };
  EXPECT_THROW(w.RunStartup(), Exception);
  // The database probe fails before the check, so the update line stays empty instead of claiming
  // a check result.
  EXPECT_EQ(w.ProgressDetail(), "");
}

TEST_F(MainWindowKeysTest, AFailingUsersCountReportsOnceAndRetriesLessOften) {
  TfrmMainTestAccess w;
  w.Script();  // no error box may appear
  w.QuietSteps();
  w.RunStartup();
  QLabel* users = w.Find<QLabel>("lUConnected");
  // While counting works, the idle timer runs every 3000 ms.
  EXPECT_EQ(w.IdleTimer()->interval(), 3000);
  const int linesBefore = w.PaneLines().size();
  bool fail = true;
  w.U().OnCountConnectedUsers = [&]() -> int {
    if (fail) throw Exception("connection rejected by remote interface (while connecting to db/3050:/x.fdb)");
    return 2;
  };
  // Three failing ticks in a row: the label, the tooltip with the full message and the slowed
  // 30000 ms interval stay the same on every tick.
  for (int tick = 0; tick < 3; ++tick) {
    w.IdleTick();
    EXPECT_EQ(users->text(), "count failed");
    EXPECT_EQ(TextColor(users), kRed);
    EXPECT_TRUE(users->toolTip().contains("db/3050")) << users->toolTip().toStdString();
    EXPECT_EQ(w.IdleTimer()->interval(), 30000);
  }
  // Only one log line appears for the three failures, so a failure is reported once, not on each
  // retry.
  const QStringList lines = w.PaneLines().mid(linesBefore);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].endsWith(
      " Users connected: count failed: connection rejected by remote interface (while connecting to db/3050:/x.fdb)"));
  EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), kRed);

  // On recovery the count shows, the tooltip clears, the interval returns to 3000 ms and no new
  // line is logged; linesBefore + 1 counts only the earlier failure line.
  fail = false;
  w.IdleTick();
  EXPECT_EQ(users->text(), "2");
  EXPECT_EQ(users->toolTip(), "");
  EXPECT_EQ(w.IdleTimer()->interval(), 3000);
  EXPECT_EQ(w.PaneLines().size(), linesBefore + 1);
}

TEST_F(MainWindowKeysTest, TerminationSignalClosesAnIdleWindowWithoutAsking) {
  TfrmMainTestAccess w;
  w.Script();  // the close question must not come
  w.QuietSteps();
  // Start goes through the startup timer, so the test waits for Ready before installing the signal
  // handlers.
  w.Start();
  ASSERT_TRUE(WaitUntil([&] { return w.U().Ready(); }));
  w.U().HandleTerminationSignals();
  ASSERT_TRUE(TTerminationSignals::Installed());
  ::raise(SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  // The close counts as confirmed without the close question, which the script would otherwise
  // have had to answer.
  EXPECT_TRUE(w.U().CloseConfirmed());
}

TEST_F(MainWindowKeysTest, TerminationSignalWhileBusyClosesWhenTheStepHasEnded) {
  // Runs once with a service step and once with an update step as the busy state.
  for (bool service : {true, false}) {
    SCOPED_TRACE(service ? "service" : "update");
    TfrmMainTestAccess w;
    w.Script();
    w.QuietSteps();
    w.Start();
    ASSERT_TRUE(WaitUntil([&] { return w.U().Ready(); }));
    w.U().HandleTerminationSignals();
    ASSERT_TRUE(TTerminationSignals::Installed());
    service ? w.U().SetServiceRunning(true) : w.U().SetUpdating(true);
    ::raise(SIGINT);
    ::raise(SIGTERM);  // a second request says nothing new
    // After 300 ms of event processing the window is still open, because a step is running.
    ProcessEventsFor(300);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.PaneLines().filter("The program was asked to close").size(), 1);
    EXPECT_TRUE(w.PaneLines().last().endsWith(
        " The program was asked to close; it will close when the running step has ended."));
    EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), kRed);
    // Ending the busy state is what lets the requested close go ahead.
    service ? w.U().SetServiceRunning(false) : w.U().SetUpdating(false);
    EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  }
  // Checked after both windows have closed, since each window's end uninstalls the signal
  // handlers.
  EXPECT_FALSE(TTerminationSignals::Installed()) << "the window's end gives the signals back";
}

TEST_F(MainWindowKeysTest, TerminationSignalEndsAStartInTheMiddleAndItsErrorBox) {
  TfrmMainTestAccess w;
  auto& script = w.Script();
  w.QuietSteps();
  w.U().HandleTerminationSignals();
  // The check raises SIGTERM in the middle of the start; the next event processing must end the
  // handler before it returns.
  w.U().OnCheckForUpdates = [&] {
    ::raise(SIGTERM);
    w.U().WriteLog("Sending the update request");  // the next event processing ends the handler
    // Reaching this line means the start carried on after the close request.
    ADD_FAILURE() << "the start went on";
  };
  w.Start();  // the startup timer runs the start, with the error box at its edge
  EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_TRUE(script.Records().isEmpty()) << "no error box for the interrupted start";
  EXPECT_TRUE(w.PaneLines().last().endsWith(" Error: The program was asked to close."));
  // The interrupted start never became ready.
  EXPECT_FALSE(w.U().Ready());
}

}  // namespace
