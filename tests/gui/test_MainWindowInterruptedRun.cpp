// The window's start after an update run that was cut off: the status area says in red what
// that run left and what the start did about it, before anything else.
#include "TempDir.h"
#include "TestFiles.h"
#include "TfrmMainTestAccess.h"

#include "libs/TRunJournal.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSysInfo>

TEST(MainWindowInterruptedRunTest, TheStartSaysInRedWhatACutOffRunLeftAndWhatItDid) {
  TTestEnvironment env;
  const QString updates = env.File("common/updates/");
  ASSERT_TRUE(QDir().mkpath(updates));
  const QString unpack = env.File("~unpack");
  ASSERT_TRUE(QDir().mkpath(unpack));
  WriteFile(unpack + "/hvpack_121.zip", "zip");
  {
    // A run on this computer whose process is gone: no lock, a journal without its end.
    TRunJournal journal(updates, {{"host", QSysInfo::machineHostName()}, {"user", "alice"}, {"unpack", unpack}});
    journal.Record("package", {{"number", "121"}});
  }

  TfrmMainTestAccess w;
  w.QuietSteps();
  w.U().OnLoadSettings = [&] { w.U().CommonFolder() = env.File("common"); };
  w.RunStartup();

  const QStringList detail = w.ProgressDetail().split('\n');
  ASSERT_GE(detail.size(), 2) << w.ProgressDetail().toStdString();
  EXPECT_TRUE(detail[0].startsWith("An earlier update run did not finish: started "));
  EXPECT_TRUE(
      detail[0].endsWith(" on " + QSysInfo::machineHostName() + " by alice; its last step: package (number=121)."))
      << detail[0].toStdString();
  EXPECT_EQ(detail[1], "That run's unpack folder " + unpack + " was removed.");
  EXPECT_EQ(w.Find<QLabel>("lProgressDetail")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_FALSE(QFileInfo::exists(unpack));
  EXPECT_TRUE(w.PaneLines().filter("An earlier update run did not finish").size() == 1);
  // Made safe once: the journal is the last run's now, and the next start finds nothing.
  EXPECT_FALSE(QFileInfo::exists(updates + TRunJournal::FileName));
  EXPECT_EQ(TRunJournal::Read(updates + TRunJournal::LastFileName).last().Value("result"), "interrupted");
  w.RunStartup();
  EXPECT_FALSE(w.ProgressDetail().contains("did not finish"));
}
