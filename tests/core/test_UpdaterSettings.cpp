// The values the settings file yields and the write test of the updates folder.
#include "TempDir.h"

#include "config/UpdaterSettings.h"
#include "database/DatabaseVersion.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// Each case joins a server address and a download folder. The check address gets .aspx and the
// download base gets a trailing slash, with one slash between the parts whether or not either side
// brings its own.
TEST(UpdaterSettings, CheckAndDownloadAddresses) {
  const struct {
    const char *Server, *Download, *Check, *Base;
  } cases[] = {
      {"https://u.example/", "hvrelease", "https://u.example/hvrelease.aspx", "https://u.example/hvrelease/"},
      {"https://u.example", "hvrelease", "https://u.example/hvrelease.aspx", "https://u.example/hvrelease/"},
      {"https://u.example/", "hvrelease/", "https://u.example/hvrelease.aspx", "https://u.example/hvrelease/"},
      {"https://u.example/", "beta/hv", "https://u.example/beta/hv.aspx", "https://u.example/beta/hv/"},
      {"https://u.example/", "", "https://u.example.aspx", "https://u.example//"},
  };
  // The last case pins what an empty folder gives: the server's own slash is dropped in the check
  // address and doubled in the download base.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Server) + " + " + c.Download);
    EXPECT_EQ(MakeCheckURL(c.Server, c.Download), c.Check);
    EXPECT_EQ(MakeDownloadURL(c.Server, c.Download), c.Base);
  }
}

TEST(UpdaterSettings, UpdatePathIsTheCommonFoldersUpdatesFolder) {
  // The updates folder is appended with exactly one slash, and the result ends in a slash.
  EXPECT_EQ(MakeUpdatePath("/srv/hv"), "/srv/hv/updates/");
  EXPECT_EQ(MakeUpdatePath("/srv/hv/"), "/srv/hv/updates/");
}

TEST(UpdaterSettings, MetadataVersionText) {
  const struct {
    const char* Text;
    int Major, Minor;
  } cases[] = {
      {"2.15", 2, 15}, {"2.015", 2, 15}, {"7.10", 7, 10}, {"3", 0, 3},     {"", 0, 0},
      {"7.", 7, 0},    {".9", 0, 9},     {"x.5", 0, 5},   {"7.9.1", 7, 0}, {" 7.9 ", 7, 9},
  };
  // Leading zeros of the minor part vanish (2.015 gives 15), and a lone number becomes the minor.
  // A non-numeric or empty part counts as 0, a third part sets the minor to 0, and surrounding
  // blanks are ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const TMetadataVersion v = ParseMetadataVersion(QString::fromLatin1(c.Text));
    EXPECT_EQ(v.Major, c.Major);
    EXPECT_EQ(v.Minor, c.Minor);
  }
}

TEST(UpdaterSettings, WriteTestLeavesNothingAndNamesTheFile) {
  TTestEnvironment env;
  const QString folder = env.File("updates");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The name is $hv, then hex digits, then .tmp, inside the folder. The probe file is removed
  // again, so the folder stays empty.
  const QString name = GetTempFileNameIn(folder);
  EXPECT_TRUE(
      QRegularExpression("^" + QRegularExpression::escape(folder) + "/\\$hv[0-9A-F]+\\.tmp$").match(name).hasMatch())
      << name.toStdString();
  EXPECT_FALSE(QFileInfo::exists(name));
  EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  // Without a folder the temporary folder serves.
  EXPECT_FALSE(GetTempFileNameIn(QString()).isEmpty());
  // A folder that is not there, or a file in its place, takes no file.
  EXPECT_EQ(GetTempFileNameIn(env.File("missing")), "");
  QFile file(env.File("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(GetTempFileNameIn(env.File("plain")), "");
}
