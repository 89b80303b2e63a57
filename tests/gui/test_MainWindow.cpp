/*
 * Drives the main window through TfrmMainTestAccess, which reaches its actions, panes, stage bars
 * and the updater object behind U(), whose startup steps can be replaced with lambdas and whose
 * calls are counted. Tests bring the window into a state the way the program does, through
 * RunStartup with hooked steps and then busy flags, and check what follows: which actions are
 * enabled, the status labels, the stage bars, and the log lines with their colours. Questions and
 * error boxes are scripted through Script(), answered in advance and recorded. Other tests check
 * the window's fixed and limited sizes with details hidden and shown, and walk the menu bar
 * recursively to check its layout.
 */
#include "GuiWait.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "config/DataFolders.h"
#include "libs/PromptRequests.h"
#include "platform/Exception.h"
#include "web/TNewVersionException.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// Blue marks stage labels up to the current stage; red marks failed log lines and a nonzero user
// count.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The disabled text colour of the application palette, used for stage labels after the current
// stage.
QColor GrayText() { return QApplication::palette().color(QPalette::Disabled, QPalette::Text); }
QColor TextColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
  // An existing Downloaded Packages folder is what enables Clear cache: the table's cases with and
  // without the cache differ only in that digit.
  void MakeCacheFolder() { ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder() + "Downloaded Packages")); }
  TTestEnvironment FEnv;
};

// The actions in the order of the expectation strings below.
const char* const kActions[] = {"actCheck",        "actUpdate",        "actAttendedRun", "actBackup",
                                "actRestore",      "actBackupRestore", "actOnline",      "actShutdown",
                                "actResetPackage", "actClearCache",    "actProperties",  "actExit",
                                "actAbout",        "HelpContents",     "actShowDetails", "actShowBackRest"};

// One character per action, in kActions order, '1' when enabled; a fresh window gives
// "0000000000111111".
QString EnabledStates(TfrmMainTestAccess& w) {
  QString s;
  for (const char* name : kActions) s += w.Action(name)->isEnabled() ? '1' : '0';
  return s;
}

enum class TState { Created, ReadyNoPackages, ReadyPackages, FailedStart, Updating, ServiceRunning };

struct TActionCase {
  const char* Name;
  TState State;
  bool Cache;
  const char* Expected;  // one digit per entry of kActions
};

// Brings a fresh window into State the way the program gets there.
void Enter(TfrmMainTestAccess& w, TState state) {
  w.QuietSteps();
  switch (state) {
    case TState::Created: break;
    case TState::ReadyNoPackages:
    case TState::ReadyPackages:
    case TState::Updating:
    case TState::ServiceRunning:
      // The hooked check installs package 5 and makes 5 or 7 available. Equal numbers leave
      // nothing to apply, which disables Start and the attended run, as the table's "no packages"
      // row shows.
      w.U().OnCheckForUpdates = [&w, state] {
        w.U().PackageNumber() = 5;
        w.U().AvailablePackageNumber() = state == TState::ReadyNoPackages ? 5 : 7;
      };
      w.RunStartup();
      // The busy flags are set after startup has made the window ready; with either flag only
      // About, Help, Details and Verbose stay enabled.
      if (state == TState::Updating) w.U().SetUpdating(true);
      if (state == TState::ServiceRunning) w.U().SetServiceRunning(true);
      break;
    case TState::FailedStart:
      // A failing database probe makes RunStartup throw, so the window never becomes ready and
      // shows the same actions as a fresh one.
      w.U().OnProbeDatabase = [] { throw Exception("Unable to complete network request to host \"db\""); };
      EXPECT_THROW(w.RunStartup(), Exception);
      break;
  }
}

TEST_F(MainWindowTest, ActionsAreEnabledByStateAsTheTableSays) {
  const TActionCase cases[] = {
      //                                     Check Start Attended Backup Restore Cycle Online Shutdown
      //                                     Reset ClearCache Change Exit About Help Details Verbose
      {"created", TState::Created, false, "0000000000111111"},
      {"created, cache", TState::Created, true, "0000000001111111"},
      {"ready, no packages", TState::ReadyNoPackages, false, "1001111110111111"},
      {"ready, packages", TState::ReadyPackages, false, "1111111110111111"},
      {"ready, packages, cache", TState::ReadyPackages, true, "1111111111111111"},
      {"failed start", TState::FailedStart, false, "0000000000111111"},
      {"failed start, cache", TState::FailedStart, true, "0000000001111111"},
      {"updating", TState::Updating, true, "0000000000001111"},
      {"service running", TState::ServiceRunning, true, "0000000000001111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cache folder is removed each round so that only cases with Cache see it.
    QDir(GetUpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    if (c.Cache) MakeCacheFolder();
    TfrmMainTestAccess w;
    w.Script();
    Enter(w, c.State);
    // Busy flags take effect at once, without waiting for the idle tick.
    EXPECT_EQ(EnabledStates(w), QString(c.Expected));
  }
}

TEST_F(MainWindowTest, IdleTickPicksUpStateChangedElsewhere) {
  TfrmMainTestAccess w;
  w.Script();
  Enter(w, TState::ReadyNoPackages);
  ASSERT_FALSE(w.Action("actUpdate")->isEnabled());
  // Changed behind the window's back; only the idle timer can notice it, within the 1000 ms wait.
  w.U().AvailablePackageNumber() = 9;  // as the update check would set it
  EXPECT_TRUE(WaitUntil([&] { return w.Action("actUpdate")->isEnabled(); }, 1000));
  // A folder created on disk is likewise picked up by the tick, with no call to the window.
  MakeCacheFolder();
  EXPECT_TRUE(WaitUntil([&] { return w.Action("actClearCache")->isEnabled(); }, 1000));
  // The Start button follows its action.
  EXPECT_TRUE(w.Find<QPushButton>("btnStart")->isEnabled());
}

TEST_F(MainWindowTest, ResetPackageNumberAsksForTheNewNumberStartingAtTheInstalledOne) {
  TfrmMainTestAccess w;
  int asked = 0;
  // Checks that the request opens at the installed package number, then cancels it.
  w.Script().AnswerDialog<TNewPackageNumberRequest>([&](TNewPackageNumberRequest& request) {
    ++asked;
    EXPECT_EQ(request.Number, w.U().PackageNumber());
    return int(mrCancel);
  });
  Enter(w, TState::ReadyPackages);
  const QStringList before = w.PaneLines();
  w.Action("actResetPackage")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.PaneLines(), before) << "cancelled: nothing written";
}

TEST_F(MainWindowTest, StartAndTheAttendedRunStartTheUpdateRun) {
  // Without a common folder the run stops at its first step, whose red line and error box
  // show that the action started it.
  for (const char* action : {"actUpdate", "actAttendedRun"}) {
    TfrmMainTestAccess w;
    w.Script().Answer(mrOk, "Path to install updates \"/updates/\" is read-only or not accessible");
    Enter(w, TState::ReadyPackages);
    w.Action(action)->trigger();
    // The failed first step leaves its message as the last pane line, in red, and the updater is
    // no longer updating.
    EXPECT_TRUE(w.PaneLines().last().contains(" Path to install updates \"/updates/\"")) << action;
    EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), kRed);
    EXPECT_FALSE(w.U().Updating());
  }
}

TEST_F(MainWindowTest, CloseIsRefusedWithoutAQuestionWhileBusy) {
  TfrmMainTestAccess w;
  w.Script();  // any question fails the test
  w.show();
  w.U().SetUpdating(true);
  // close() returns false when refused; while busy no question is asked at all, which the empty
  // Script() would not allow.
  EXPECT_FALSE(w.close());
  w.U().SetUpdating(false);
  w.U().SetServiceRunning(true);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, CloseAsksWithCancelAsDefault) {
  TfrmMainTestAccess w;
  auto& script = w.Script();
  w.show();
  script.Answer(mrCancel);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(script.Records().size(), 1);
  const TPromptRecord& asked = script.Records()[0];
  EXPECT_EQ(asked.Text, "Do you want to close Web Update?");
  EXPECT_EQ(asked.Type, TMsgDlgType::mtConfirmation);
  // Buttons is a bit set of mbOK | mbCancel, compared as unsigned.
  EXPECT_EQ(asked.Buttons, unsigned(mbOK | mbCancel));
  EXPECT_EQ(asked.DefaultButton, mbCancel);

  // Scripts a second answer to the same question, this time OK, so the close goes through.
  script.Answer(mrOk, "Do you want to close Web Update?");
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, ConfirmedCloseDoesNotAsk) {
  TfrmMainTestAccess w;
  w.Script();
  w.show();
  w.U().CloseConfirmed() = true;
  EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, DetailsStartHiddenAndTheWindowCannotBeResized) {
  TfrmMainTestAccess w;
  w.show();
  EXPECT_TRUE(w.DetailsHidden());
  EXPECT_TRUE(w.LogPane()->isHidden());
  // The action's data holds 1 while details are hidden and 0 once they are shown.
  EXPECT_EQ(w.Action("actShowDetails")->data().toInt(), 1);
  const QSize hidden = w.size();
  // Minimum and maximum both equal the current size, so the resize below is refused.
  EXPECT_EQ(w.minimumSize(), hidden);
  EXPECT_EQ(w.maximumSize(), hidden);
  w.resize(hidden.width() + 8, hidden.height() + 100);
  EXPECT_EQ(w.size(), hidden);
}

TEST_F(MainWindowTest, ShownDetailsRestoreTheClientAreaAndLimitTheHeight) {
  TfrmMainTestAccess w;
  w.show();
  const int hiddenHeight = w.height();
  w.Find<QPushButton>("Button1")->click();
  ASSERT_FALSE(w.DetailsHidden());
  EXPECT_FALSE(w.LogPane()->isHidden());
  EXPECT_EQ(w.Action("actShowDetails")->data().toInt(), 0);
  EXPECT_EQ(w.width(), 592);
  // With details shown, the window is 592 wide and the area below the menu bar is 612 high.
  EXPECT_EQ(w.height() - w.menuBar()->height(), 612);
  EXPECT_GT(w.LogPane()->height(), 100);
  // Showing details grows the window by exactly the log pane's height.
  EXPECT_EQ(w.height(), hiddenHeight + w.LogPane()->height());

  // Width 592..600 (600..608 with the window's borders); the log may shrink to nothing,
  // the details header never goes.
  auto* details = w.Find<QWidget>("pDetails");
  auto* header = w.Find<QWidget>("pDetailsHeader");
  // The lowest allowed height hides the log entirely but keeps the header: the window height, less
  // the details panel, plus the header.
  const int floor = w.height() - details->height() + header->height();
  EXPECT_EQ(w.minimumHeight(), floor);
  w.resize(700, 100);
  // Width 700 is cut to the 600 maximum, and height 100 is raised to the floor.
  EXPECT_EQ(w.size(), QSize(600, floor));
  w.resize(500, 900);
  // Width 500 is raised to 592; height 900 is allowed.
  EXPECT_EQ(w.size(), QSize(592, 900));

  // Double-clicking the header hides the pane again; the window shrinks by the log's height.
  w.resize(592, 700);
  const int logHeight = w.LogPane()->height();
  // A left double-click at (5,5) inside the header, sent straight to it.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(header, &dbl);
  EXPECT_TRUE(w.DetailsHidden());
  EXPECT_EQ(w.height(), 700 - logHeight);
  EXPECT_EQ(w.minimumHeight(), w.maximumHeight());
}

// Near the bottom of the screen, showing the log moves the window up so that all of it stays
// on the screen, at its full height.
TEST_F(MainWindowTest, ShownDetailsKeepTheWholeWindowOnTheScreen) {
  TfrmMainTestAccess w;
  w.show();
  const QRect free = w.screen()->availableGeometry();
  const int hiddenHeight = w.height();
  // Puts the frame's bottom 10 pixels above the bottom of the free area, so the grown window would
  // run off the screen unless it is moved up.
  w.move(free.left() + 20, free.bottom() - w.frameGeometry().height() - 10);
  w.Find<QPushButton>("Button1")->click();
  ASSERT_FALSE(w.DetailsHidden());
  ASSERT_GT(free.height(), w.frameGeometry().height()) << "the test screen is too small for the whole window";
  EXPECT_EQ(w.height(), hiddenHeight + w.LogPane()->height());
  EXPECT_TRUE(free.contains(w.frameGeometry()))
      << w.frameGeometry().top() << ".." << w.frameGeometry().bottom() << " on " << free.top() << ".." << free.bottom();
  // Only the vertical position may change; the left edge stays where it was placed.
  EXPECT_EQ(w.frameGeometry().left(), free.left() + 20);
}

TEST_F(MainWindowTest, SetStageKeepsEarlierStagesAndResetsLaterOnes) {
  TfrmMainTestAccess w;
  // Stage 1 is stepped twice (2). Stage 2 gets a maximum of 5 and three steps (3). Stage 4 gets a
  // maximum of 3 and is completed, and bar 3 is set directly to 40.
  w.SetStage(1);
  w.StepStage();
  w.StepStage();
  w.SetStage(2);
  w.SetStageMax(2, 5);
  w.StepStage();
  w.StepStage();
  w.StepStage();
  w.SetStage(4);
  w.SetStageMax(4, 3);
  w.CompleteStage();
  w.Bar(3)->setValue(40);

  // Going back to stage 3 keeps bars 1 and 2, zeroes bars 3 and 4, colours labels 1 to 3 blue and
  // label 4 gray, and keeps its text.
  w.SetStage(3);
  EXPECT_EQ(w.CurrentStage(), 3);
  EXPECT_EQ(w.Bar(1)->value(), 2);
  EXPECT_EQ(w.Bar(2)->value(), 3);
  EXPECT_EQ(w.Bar(3)->value(), 0);
  EXPECT_EQ(w.Bar(4)->value(), 0);
  EXPECT_EQ(TextColor(w.StageLabelOf(1)), kBlue);
  EXPECT_EQ(TextColor(w.StageLabelOf(2)), kBlue);
  EXPECT_EQ(TextColor(w.StageLabelOf(3)), kBlue);
  EXPECT_EQ(TextColor(w.StageLabelOf(4)), GrayText());
  EXPECT_EQ(w.StageLabelOf(4)->text(), "Install updates");

  // Stage 0 comes before every stage, so all four bars reset and all labels turn gray.
  w.SetStage(0);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(w.Bar(n)->value(), 0) << n;
    EXPECT_EQ(TextColor(w.StageLabelOf(n)), GrayText()) << n;
  }
}

TEST_F(MainWindowTest, StatusShowsVersionsAndWhatIsAvailable) {
  struct TCase {
    int Installed, Available, Major, Minor;
    bool Required;
    QStringList Lines;
  };
  // Equal installed and available numbers give only "No update is available.", even with Required
  // true. Otherwise the detail names the available package and the metadata version, with a second
  // line when a metadata update is required.
  const TCase cases[] = {
      {5, 5, 7, 9, true, {"No update is available."}},
      {5, 7, 7, 10, false, {"Available package 7; Metadata version 7.10 "}},
      {5, 7, 7, 10, true, {"Available package 7; Metadata version 7.10 ", "Metadata update required"}},
  };
  TfrmMainTestAccess w;
  w.QuietSteps();
  for (const auto& c : cases) {
    w.U().PackageNumber() = c.Installed;
    w.U().AvailablePackageNumber() = c.Available;
    w.U().ServerMetadataMajor() = c.Major;
    w.U().ServerMetadataMinor() = c.Minor;
    w.U().MetadataUpdateRequired() = c.Required;
    w.U().Check();  // a completed check (that leaves the values above)
    EXPECT_EQ(w.Find<QLabel>("lProgressDetail")->text().split('\n'), c.Lines);
    // The installed package number is shown whatever is available.
    EXPECT_EQ(w.Find<QLabel>("lPkg")->text(), QString::number(c.Installed));
  }
  // KeepDetail leaves the detail line alone.
  w.ShowProgress("Downloading package 6");
  w.RefreshStatus(true);
  EXPECT_EQ(w.Find<QLabel>("lProgressDetail")->text(), "Downloading package 6");

  w.U().UsersConnected() = 0;
  w.RefreshStatus(true);
  // A count of zero is not shown in red; three users are shown in red.
  EXPECT_NE(TextColor(w.Find<QLabel>("lUConnected")), kRed);
  w.U().UsersConnected() = 3;
  w.RefreshStatus(true);
  EXPECT_EQ(w.Find<QLabel>("lUConnected")->text(), "3");
  EXPECT_EQ(TextColor(w.Find<QLabel>("lUConnected")), kRed);
}

TEST_F(MainWindowTest, ProgressBarShowsAndHides) {
  TfrmMainTestAccess w;
  w.show();
  auto* panel = w.Find<QWidget>("pCurrentProgress");
  auto* bar = w.Find<QProgressBar>("pbCurrent");
  EXPECT_FALSE(panel->isVisible());
  w.ShowProgress("Copying file a to b", true, "Copy", 30, 120);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(bar->maximum(), 120);
  EXPECT_EQ(bar->value(), 30);
  EXPECT_EQ(w.Find<QLabel>("lProgressBarCaption")->text(), "Copy");
  // A maximum of 0 keeps the old 120, and an empty caption falls back to "Progress".
  w.ShowProgress("Done", true, "", 0, 0);  // no maximum given: the old one stays
  EXPECT_EQ(bar->maximum(), 120);
  EXPECT_EQ(w.Find<QLabel>("lProgressBarCaption")->text(), "Progress");
  w.HideProgress();
  EXPECT_FALSE(panel->isVisible());
  // Hiding the progress also clears the detail text.
  EXPECT_EQ(w.Find<QLabel>("lProgressDetail")->text(), "");
}

TEST_F(MainWindowTest, StartupRunsOnceFromTheTimerAfterConstruction) {
  TfrmMainTestAccess w;
  w.Script();
  w.QuietSteps();
  EXPECT_EQ(w.U().LoadSettingsCalls, 0);
  // Half a second of events before Start shows that construction alone runs no startup.
  ProcessEventsFor(500);  // not on screen yet
  EXPECT_EQ(w.U().LoadSettingsCalls, 0);
  w.Start();
  ASSERT_TRUE(WaitUntil([&] { return w.U().LoadSettingsCalls > 0; }));
  ProcessEventsFor(700);
  // The further 700 ms shows that the startup timer runs once: each step was called exactly once.
  EXPECT_EQ(w.U().LoadSettingsCalls, 1);
  EXPECT_EQ(w.U().ProbeDatabaseCalls, 1);
  EXPECT_EQ(w.U().CheckForUpdatesCalls, 1);
  EXPECT_TRUE(w.U().Ready());
  EXPECT_EQ(w.Bar(1)->value(), 4);
  EXPECT_EQ(TextColor(w.StageLabelOf(1)), kBlue);
  ASSERT_FALSE(w.PaneLines().isEmpty());
  // The first log line names the program and its version.
  EXPECT_TRUE(w.PaneLines()[0].endsWith("Halvera Web Update (ver. 7.70)"));
}

TEST_F(MainWindowTest, FailingStartupStepIsLoggedInRedAndShown) {
  TfrmMainTestAccess w;
  auto& script = w.Script();
  w.QuietSteps();
  w.U().OnProbeDatabase = [] { throw Exception("Unable to complete network request to host \"db\""); };
  script.Answer(mrOk, "Unable to complete network request to host \"db\"");
  w.Start();
  ASSERT_TRUE(WaitUntil([&] { return !script.Records().isEmpty(); }));
  EXPECT_EQ(script.Records()[0].Type, TMsgDlgType::mtError);
  // The failing probe stops startup, so CheckForUpdates never runs; the window stays open but not
  // ready.
  EXPECT_EQ(w.U().CheckForUpdatesCalls, 0);
  EXPECT_FALSE(w.U().Ready());
  const QStringList lines = w.PaneLines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(" Error: Unable to complete network request to host \"db\""));
  EXPECT_EQ(w.PaneLineColor(lines.size() - 1), kRed);
  // The same error line goes to the updater's own log as well as to the pane.
  EXPECT_TRUE(w.U().LogLines().last().endsWith("Error: Unable to complete network request to host \"db\""));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, NewerUpdaterDemandedClosesWithoutAsking) {
  TfrmMainTestAccess w;
  w.Script();  // neither a close question nor an error box may appear
  w.QuietSteps();
  // A TNewVersionException from the check logs the error in red and closes the window, with
  // neither a close question nor an error box.
  w.U().OnCheckForUpdates = [] { throw TNewVersionException("Update required"); };
  w.Start();
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_TRUE(w.PaneLines().last().endsWith(" Error: Update required"));
  EXPECT_EQ(w.PaneLineColor(w.PaneLines().size() - 1), kRed);
}

TEST_F(MainWindowTest, ServerMessageOnlyAfterFullStartWithPackages) {
  struct TCase {
    const char* Message;
    int Available;
    bool Shown;
  };
  // A message is shown, as a warning with OK, only when it has non-blank text and startup found a
  // newer package (7 over the installed 5). Blank, empty, or equal numbers (5 and 5) show nothing.
  const TCase cases[] = {
      {"Server maintenance on Sunday 22:00", 7, true},
      {"   ", 7, false},
      {"", 7, false},
      {"Server maintenance on Sunday 22:00", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TfrmMainTestAccess w;
    auto& script = w.Script();
    w.QuietSteps();
    w.U().OnCheckForUpdates = [&] {
      w.U().PackageNumber() = 5;
      w.U().AvailablePackageNumber() = c.Available;
      w.U().ServerMessage() = c.Message;
    };
    // No answer is scripted for the other cases, so no box may appear in them.
    if (c.Shown) script.Answer(mrOk, c.Message);
    w.RunStartup();
    if (c.Shown) {
      ASSERT_EQ(script.Records().size(), 1);
      EXPECT_EQ(script.Records()[0].Text, c.Message);
      EXPECT_EQ(script.Records()[0].Type, TMsgDlgType::mtWarning);
      EXPECT_EQ(script.Records()[0].Buttons, unsigned(mbOK));
    }
  }
}

TEST_F(MainWindowTest, SettingsAfterFailedStartRerunOnlyOnOk) {
  TfrmMainTestAccess w;
  auto& script = w.Script();
  w.QuietSteps();
  w.U().OnLoadSettings = [] { throw Exception("Config file is not valid"); };
  EXPECT_THROW(w.RunStartup(), Exception);
  ASSERT_TRUE(w.Action("actProperties")->isEnabled());

  // The dialog hook returning false stands for Cancel: startup is not rerun, so LoadSettings stays
  // at its one failed call.
  w.OnShowSettingsDialog = [] { return false; };
  w.ExecuteProperties();
  EXPECT_EQ(w.SettingsDialogCalls, 1);
  EXPECT_EQ(w.U().LoadSettingsCalls, 1);
  EXPECT_FALSE(w.U().Ready());

  w.U().OnLoadSettings = [] {};
  // OK on the dialog reruns startup once; loading now succeeds and the window becomes ready, with
  // no box shown.
  w.OnShowSettingsDialog = [] { return true; };
  w.ExecuteProperties();
  EXPECT_EQ(w.U().LoadSettingsCalls, 2);
  EXPECT_TRUE(w.U().Ready());
  EXPECT_EQ(script.Records().size(), 0);
}

TEST_F(MainWindowTest, IdleTimerRecountsUsersOnlyWhenReadyAndIdle) {
  TfrmMainTestAccess w;
  w.Script();
  w.QuietSteps();
  w.U().OnCountConnectedUsers = [] { return 3; };
  // Before startup the tick counts nothing.
  w.IdleTick();
  EXPECT_EQ(w.U().CountConnectedUsersCalls, 0);  // not started yet
  w.RunStartup();
  w.U().SetUpdating(true);
  w.IdleTick();
  EXPECT_EQ(w.U().CountConnectedUsersCalls, 0);
  w.U().SetUpdating(false);
  w.U().SetServiceRunning(true);
  w.IdleTick();
  EXPECT_EQ(w.U().CountConnectedUsersCalls, 0);
  w.U().SetServiceRunning(false);
  w.IdleTick();
  EXPECT_EQ(w.U().CountConnectedUsersCalls, 1);
  EXPECT_EQ(w.Find<QLabel>("lUConnected")->text(), "3");

  // A tick arriving while the count still runs (events are processed meanwhile) is skipped.
  w.U().OnCountConnectedUsers = [&w] {
    w.IdleTick();
    return 2;
  };
  // The tick made from inside the count is skipped, so the calls go from 1 to 2, not 3, and the
  // outer count's 2 is shown.
  w.IdleTick();
  EXPECT_EQ(w.U().CountConnectedUsersCalls, 2);
  EXPECT_EQ(w.Find<QLabel>("lUConnected")->text(), "2");
}

TEST_F(MainWindowTest, CaptionsAndTitle) {
  TfrmMainTestAccess w;
  EXPECT_EQ(w.windowTitle(), "Halvera Web Update");
  EXPECT_EQ(w.Find<QLabel>("lApp")->text(), "Halvera Web Update");
  EXPECT_EQ(w.Action("actAbout")->text(), "&About Web Update");
  EXPECT_EQ(w.Action("actExit")->text(), "E&xit");
  EXPECT_EQ(w.Action("HelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(w.Action("actCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_TRUE(w.Action("actShowBackRest")->isCheckable());
  EXPECT_TRUE(QDir(GetUpdaterDataFolder() + "Application logs").exists());
}

TEST_F(MainWindowTest, MedicalDatabaseNameKeepsItsFileNameWhenShortened) {
  TfrmMainTestAccess w;
  const QString shortName = "dbserver:/srv/db/medical.fdb";
  const QString longName =
      "dbserver.practice.example:/srv/firebird/databases/halvera/production/2026/archive/medical.fdb";
  w.U().Database().SetDBName(shortName);
  w.RefreshStatus(true);
  EXPECT_EQ(w.Find<QLabel>("lMedical")->text(), shortName);
  w.U().Database().SetDBName(longName);
  w.RefreshStatus(true);
  const QString shown = w.Find<QLabel>("lMedical")->text();
  EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/medical.fdb")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("dbserver")) << shown.toStdString();
  EXPECT_EQ(w.Find<QLabel>("lMedical")->toolTip(), longName);
}

TEST_F(MainWindowTest, CopyAndSelectAllWorkOnTheLog) {
  TfrmMainTestAccess w;
  // Starting the log writes a header line naming the program and its version, which the clipboard
  // check below also finds.
  w.U().StartLog();
  w.U().WriteLog("Downloading package 6");
  // Forces the enable check at once instead of waiting for the idle tick: Select all needs only
  // text in the log, Copy needs a selection.
  w.UpdateActionsNow();
  EXPECT_TRUE(w.Action("actSelectAll")->isEnabled());
  EXPECT_FALSE(w.Action("actCopy")->isEnabled());
  w.Action("actSelectAll")->trigger();
  w.UpdateActionsNow();
  ASSERT_TRUE(w.Action("actCopy")->isEnabled());
  w.Action("actCopy")->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().contains("Downloading package 6"));
  EXPECT_TRUE(QApplication::clipboard()->text().contains("Halvera Web Update (ver. 7.70)"));
}

TEST_F(MainWindowTest, HelpTopicFollowsTheActiveWindow) {
  TfrmMainTestAccess w;
  EXPECT_EQ(w.HelpTopicNow(), "Main Page");  // nothing active yet
  w.show();
  w.activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &w; }));
  EXPECT_EQ(w.HelpTopicNow(), "Web Update");
}

// One line per menu: its title, then its entries ("-" a separator, "name >" a submenu).
QStringList MenuLines(QMenu* menu) {
  QStringList entries, lines;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      entries << "-";
    else if (a->menu()) {
      // A submenu shows as its title with " >" among the parent's entries, and its own lines
      // follow the parent's line. Ampersands are removed from titles only, so entries keep them,
      // as in "E&xit".
      entries << a->menu()->title().remove('&') + " >";
      lines << MenuLines(a->menu());
    } else
      entries << a->text();
  }
  // Prepended so that each menu's own line comes before the lines of its submenus.
  lines.prepend(menu->title().remove('&') + ": " + entries.join(" | "));
  return lines;
}

TEST_F(MainWindowTest, MainMenuHoldsTheCommandsInOrder) {
  TfrmMainTestAccess w;
  QStringList lines;
  // Each top-level menu adds its own line followed by those of its submenus, in menu-bar order.
  for (QAction* a : w.menuBar()->actions()) lines << MenuLines(a->menu());
  const QStringList expected = {
      "File: Check | Start | Rehearse update | - | Services > | Advanced > | - | E&xit",
      "Services: Backup database | Restore database | - | Execute Backup/Restore cycle | Bring database online | "
      "Shutdown database",
      "Advanced: Run update with confirmations | - | Reset Package number | Roll back the last update... | Delete "
      "cache files",
      "Edit: &Copy | Select &All",
      "Settings: Change | Verbose Backup/Restore",
      "View: Show details",
      "Help: &Contents | &About Web Update",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
