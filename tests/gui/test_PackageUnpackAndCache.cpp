/*
 * Tests of package handling on the main window: unpacking cached package archives into one shared
 * folder and building the package list, judging a database update against the installed metadata
 * version, and clearing the download cache. A fixture gives each test its own environment and a
 * window that runs its steps quietly. Archives are read from the Downloaded Packages folder under
 * the updater data folder. Prompts go to a script, and the tests check its records for the text,
 * type and buttons of each box.
 */
#include "PackageArchives.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace PackageArchives;

namespace {

const QColor kRed(255, 0, 0);

class PackageWindowTest : public ::testing::Test {
protected:
  // Each test's window runs its steps quietly, and closing the window does not quit the
  // application.
  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    FWindow.QuietSteps();
  }
  // The path has no trailing slash, so callers add "/" before file names.
  QString CacheFolder() const { return FEnv.UpdaterDataFolder() + "Downloaded Packages"; }
  // Lines of the log pane that end with Text.
  QList<int> LinesEndingWith(const QString& text) const {
    QList<int> found;
    const QStringList lines = FWindow.PaneLines();
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].endsWith(" " + text)) found << i;
    return found;
  }
  TTestEnvironment FEnv;
  // Declared after FEnv, so the window is built after the environment and destroyed before it.
  TfrmMainTestAccess FWindow;
};

TEST_F(PackageWindowTest, UnpackPackagesBuildsThePackageListInOrderAndSkipsEmptyArchives) {
  const QString src = FEnv.File("src");
  WriteFile(src + "/145/updDB/DB0000145/_Version.DBU", "#7.9\n1.sql\n");
  WriteFile(src + "/145/updDB/DB0000145/1.sql", "select 1 from rdb$database;\n");
  WriteFile(src + "/145/updFiles/FU000145.upd", "u");
  WriteFile(src + "/145/updFiles/FU000145/app.bin", "app");
  WriteFile(src + "/147/updFiles/FU000147.upd", "u7");
  // Directory entries such as "updDB/" are zipped on purpose; each still gets an "Extracting file"
  // line with 0 bytes.
  Zip(src + "/145", CacheFolder() + "/hvpack_145.zip",
      {"updDB/", "updDB/DB0000145/", "updDB/DB0000145/_Version.DBU", "updDB/DB0000145/1.sql", "updFiles/FU000145.upd",
       "updFiles/FU000145/app.bin"});
  // Package 146 is an empty archive: it is still unpacked and logged but adds nothing to the list.
  PythonZip(CacheFolder() + "/hvpack_146.zip", {});
  Zip(src + "/147", CacheFolder() + "/hvpack_147.zip", {"updFiles/FU000147.upd"});
  // With 144 installed and 147 offered, packages 145, 146 and 147 are unpacked; 146 is empty, so
  // the list has two entries.
  FWindow.U().PackageNumber() = 144;
  FWindow.U().AvailablePackageNumber() = 147;
  const QString unpack = FEnv.File("~unpack");
  QDir().mkpath(unpack);

  FWindow.U().UnpackPackages(unpack);

  const TPackageList& packages = FWindow.U().Packages();
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0]->Number, 145);
  EXPECT_EQ(packages[0]->DBUpdates, QStringList({"DB0000145"}));
  EXPECT_EQ(packages[0]->Updates, QStringList({"FU000145"}));
  EXPECT_EQ(packages[1]->Number, 147);
  EXPECT_FALSE(packages[1]->HasDBUpdates());
  EXPECT_EQ(packages[1]->Updates, QStringList({"FU000147"}));
  // Both packages share the one unpack folder.
  EXPECT_EQ(ReadFile(unpack + "/updFiles/FU000145/app.bin"), "app");
  EXPECT_EQ(ReadFile(unpack + "/updFiles/FU000147.upd"), "u7");
  // 11 bytes is the size of "#7.9\n1.sql\n": five characters on the first line and six on the
  // second.
  for (const char* text :
       {"Unpacking package 145", "Unpacking package 146", "Unpacking package 147",
        "Extracting file updDB/DB0000145/_Version.DBU (11 bytes)", "Extracting file updDB/ (0 bytes)"})
    EXPECT_EQ(LinesEndingWith(text).size(), 1) << text;
  // Stage 3's bar counts one step per archive: three archives, 145 to 147, give maximum and value
  // 3.
  EXPECT_EQ(FWindow.CurrentStage(), 3);
  EXPECT_EQ(FWindow.Bar(3)->maximum(), 3);
  EXPECT_EQ(FWindow.Bar(3)->value(), 3);

  // A later unpack starts a new list; a missing archive stops it with the file-open error.
  FWindow.U().AvailablePackageNumber() = 148;
  try {
    FWindow.U().UnpackPackages(FEnv.File("~unpack2"));
    ADD_FAILURE() << "a missing archive was not reported";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + CacheFolder() + "/hvpack_148.zip\". ")) << e.what();
  }
  // After the failure the list still holds the two packages 145 and 147.
  EXPECT_EQ(FWindow.U().Packages().size(), 2u);
  EXPECT_EQ(FWindow.U().Packages()[1]->Number, 147);
}

TEST_F(PackageWindowTest, CheckPackageJudgesAgainstTheDatabaseVersion) {
  const QString unpack = FEnv.File("~unpack") + "/";
  WriteFile(unpack + "updDB/DB0000145/_Version.DBU", "#7.10\n@NOBACKUP\n1.sql\n");
  const struct {
    int Major, Minor;
    bool Backup, Logout;
  } cases[] = {{7, 9, false, true}, {7, 10, false, false}};
  for (const auto& c : cases) {
    FWindow.U().MetadataMajor() = c.Major;
    FWindow.U().MetadataMinor() = c.Minor;
    // The outputs start opposite to the values expected at 7.10, so the test sees CheckPackage
    // actually set them.
    bool backup = true, logout = false;
    FWindow.U().Installer().CheckPackage(unpack, "DB0000145", backup, logout);
    EXPECT_EQ(backup, c.Backup) << c.Major << "." << c.Minor;
    EXPECT_EQ(logout, c.Logout) << c.Major << "." << c.Minor;
  }
}

TEST_F(PackageWindowTest, ClearCacheDeclinedDeletesNothing) {
  WriteFile(CacheFolder() + "/hvpack_1.zip", "1");
  TScriptedPrompts& script = FWindow.Script();
  script.Answer(mrCancel);
  FWindow.U().ClearCache();
  ASSERT_EQ(script.Records().size(), 1);
  EXPECT_EQ(script.Records()[0].Text,
            "This will clear all cached packages from this computer. Installed updates will not be deleted. Continue?");
  EXPECT_EQ(script.Records()[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(script.Records()[0].Buttons, unsigned(mbOK | mbCancel));
  EXPECT_EQ(ReadFile(CacheFolder() + "/hvpack_1.zip"), "1");
  // A declined clear writes nothing to the log.
  EXPECT_TRUE(FWindow.PaneLines().isEmpty());
}

TEST_F(PackageWindowTest, ClearCacheAcceptedDeletesTheCacheReportsItAndDisablesItself) {
  WriteFile(CacheFolder() + "/hvpack_1.zip", "1");
  WriteFile(CacheFolder() + "/hvpack_2.zip", "2");
  // Forces the action update, so that actClearCache is enabled because the cache holds files.
  FWindow.UpdateActionsNow();
  ASSERT_TRUE(FWindow.Action("actClearCache")->isEnabled());
  TScriptedPrompts& script = FWindow.Script();
  // One answer for the confirmation and one for the information box that follows the delete.
  script.Answer(mrOk).Answer(mrOk);
  FWindow.U().ClearCache();

  EXPECT_FALSE(QFileInfo::exists(CacheFolder()));
  ASSERT_EQ(script.Records().size(), 2);
  EXPECT_EQ(script.Records()[1].Text, "Folder \"Downloaded Packages\" deleted");
  EXPECT_EQ(script.Records()[1].Type, TMsgDlgType::mtInformation);
  EXPECT_EQ(script.Records()[1].Buttons, unsigned(mbOK));
  const QStringList lines = FWindow.PaneLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith(" Clearing cached packages in " + CacheFolder()));
  EXPECT_TRUE(lines[1].endsWith(" Removing Folder: " + CacheFolder() + "/"));
  EXPECT_TRUE(lines[2].endsWith(" Folder \"Downloaded Packages\" deleted"));
  EXPECT_FALSE(FWindow.Action("actClearCache")->isEnabled());
}

TEST_F(PackageWindowTest, ClearCacheThatCannotFinishSaysSoInsteadOfReportingSuccess) {
  WriteFile(CacheFolder() + "/hvpack_1.zip", "1");
  // Another program drops a file into the cache just as the emptied folder is about to go.
  FWindow.U().OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Text == "Removing Folder: " + CacheFolder() + "/" && !QFileInfo::exists(CacheFolder() + "/late.zip"))
      WriteFile(CacheFolder() + "/late.zip", "late");
  };
  TScriptedPrompts& script = FWindow.Script();
  script.Answer(mrOk);
  try {
    FWindow.U().ClearCache();
    ADD_FAILURE() << "an incomplete delete was reported as done";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The folder \"" + CacheFolder() +
                               "\" could not be deleted completely; some of its files are still there.");
  }
  // Only the confirmation was shown; the failure comes as an exception instead of a success box.
  EXPECT_EQ(script.Records().size(), 1);  // no information box
  EXPECT_TRUE(LinesEndingWith("Folder \"Downloaded Packages\" deleted").isEmpty());
  // The archive that was there before is gone; only the late file is left behind.
  EXPECT_FALSE(QFileInfo::exists(CacheFolder() + "/hvpack_1.zip"));
}

}  // namespace
