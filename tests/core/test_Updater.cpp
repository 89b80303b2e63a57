// The controller without a window: the package number reset's early ends, flags and their notices.
#include "TRecordingView.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "libs/PromptRequests.h"

#include <gtest/gtest.h>

namespace {

TEST(Updater, ResetPackageNumberThatChangesNothingWritesNothing) {
  // Cancel, the installed number again, and a number no dialog can give: nothing is logged,
  // nothing is locked, no database is touched (none is configured here).
  struct TCase {
    int Result, Number;
    QString Error;
  };
  const TCase cases[] = {
      {mrCancel, 130, ""},
      {mrOk, 120, ""},
      {mrOk, 50, "The package number 50 is outside 100 to 999999; nothing was changed."},
      {mrOk, 1000000, "The package number 1000000 is outside 100 to 999999; nothing was changed."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TTestEnvironment env;
    TRecordedUpdater u;
    u.PackageNumber() = 120;
    u.Script().AnswerDialog<TNewPackageNumberRequest>([&c](TNewPackageNumberRequest& request) {
      EXPECT_EQ(request.Number, 120) << "the dialog starts at the installed number";
      request.Number = c.Number;
      return c.Result;
    });
    EXPECT_EQ(FailureOf([&] { u.ResetPackageNumber(); }), c.Error);
    EXPECT_TRUE(u.Logged.isEmpty()) << u.LoggedTexts().join('\n').toStdString();
    EXPECT_EQ(u.PackageNumber(), 120);
  }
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
