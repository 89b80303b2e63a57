// The controller without a window: commands still to come, flags and their notices.
#include "TRecordingView.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(Updater, CommandsStillToComeSayNotAvailableYetInRed) {
  TTestEnvironment env;
  TRecordedUpdater u;
  u.Script();  // and no question
  u.StartLog();
  const std::pair<std::function<void()>, QString> cases[] = {
      {[&] { u.ResetPackageNumber(); }, "Reset Package number"},
  };
  for (const auto& [command, name] : cases) {
    u.Logged.clear();
    command();
    ASSERT_EQ(u.Logged.size(), 1) << name.toStdString();
    EXPECT_EQ(u.Logged[0].Text, "Not available yet: " + name);
    EXPECT_EQ(u.Logged[0].Color, TLogColor::clRed);
  }
  EXPECT_TRUE(u.PaneLines().last().endsWith(" Not available yet: Reset Package number"));
  EXPECT_TRUE(u.LogLines().last().endsWith(" Not available yet: Reset Package number")) << "and in the log file";
}

TEST(Updater, EveryFlagChangeIsAnnouncedAtOnce) {
  TTestEnvironment env;
  TRecordedUpdater u;
  u.Script();
  u.QuietSteps();
  TRecordingView& view = u.Recorded();
  u.RunStartup();
  EXPECT_TRUE(u.Ready());
  const int afterStart = view.FlagsChanges;
  EXPECT_GE(afterStart, 2) << "not ready, then ready";
  u.SetUpdating(true);
  EXPECT_TRUE(u.Busy());
  u.SetUpdating(false);
  u.SetServiceRunning(true);
  EXPECT_TRUE(u.Busy());
  u.SetServiceRunning(false);
  EXPECT_FALSE(u.Busy());
  EXPECT_EQ(view.FlagsChanges, afterStart + 4);
  EXPECT_EQ(view.StageValue[1], 4) << "the startup's four steps";
}

}  // namespace
