#include "PackageArchives.h"
#include "TScriptedPrompts.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"
#include "TRecordingView.h"

#include "libs/Exception.h"
#include "libs/THttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using PackageArchives::ReadFile;
using PackageArchives::WriteFile;

namespace {

QByteArray ServerBytes(int n) { return "server archive " + QByteArray::number(n) + QByteArray(5000, char('a' + n % 26)); }
QByteArray CachedBytes(int n) { return "cached archive " + QByteArray::number(n); }

class PackageDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Temporary folders of the run go where the test can see them.
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    FUpdater.QuietSteps();
    FUpdater.DownloadURL() = FServer.BaseURL() + "hvrelease/";
    FUpdater.PackageNumber() = 144;
    FUpdater.AvailablePackageNumber() = 147;
    for (int n = 145; n <= 147; ++n) ServePackage("kq4_mvt", n);
  }
  void TearDown() override { qputenv("TMPDIR", FOldTmp); }

  void ServePackage(const QString& edition, int n) { WriteFile(FServer.PackagePath(edition, n), ServerBytes(n)); }
  QString Cached(int n) const { return FEnv.UpdaterDataFolder() + QString("Downloaded Packages/hvpack_%1.zip").arg(n); }
  void Cache(int n) { WriteFile(Cached(n), CachedBytes(n)); }
  QSet<int> Requested() const {
    QSet<int> numbers;
    for (const auto& r : FServer.Requests()) {
      const QByteArray name = r.Path.mid(r.Path.lastIndexOf('/') + 1);
      numbers << name.mid(7, name.size() - 11).toInt();
    }
    return numbers;
  }
  // The run log's lines without their time stamps, among those that start with "Package ".
  QStringList PackageLines() const {
    QStringList out;
    for (const QString& line : FUpdater.PaneLines()) {
      const int at = line.indexOf(" Package ");
      if (at >= 0) out << line.mid(at + 1);
    }
    return out;
  }
  bool TempFolderEmpty() const { return QDir(FEnv.File("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(); }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TTestUpdateServer FServer;
  TRecordedUpdater FUpdater;
};

TEST_F(PackageDownloadTest, UnattendedRunDownloadsEverythingAndOverwritesCachedPackagesWithoutAsking) {
  Cache(145);
  Cache(146);
  FUpdater.Script();  // any question fails the test
  FUpdater.DownloadPackages(true);

  for (int n = 145; n <= 147; ++n) EXPECT_EQ(ReadFile(Cached(n)), ServerBytes(n)) << n;
  EXPECT_EQ(PackageLines(), QStringList({"Package 145 exists, overwriting", "Package 146 exists, overwriting"}));
  const QStringList lines = FUpdater.PaneLines();
  for (const char* text : {"Prepare download", "Downloading package 145", "Saving package 147 (hvpack_147.zip)"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(QString(" ") + text); }))
        << text;
  ASSERT_EQ(FServer.Requests().size(), 3);
  EXPECT_EQ(FServer.Requests()[0].Path, "/hvrelease/kq4_mvt/hvpack_145.zip");
  EXPECT_EQ(FUpdater.Recorded().CurrentStage, 2);
  EXPECT_EQ(FUpdater.Recorded().StageMax[2], 3);
  EXPECT_EQ(FUpdater.Recorded().StageValue[2], 3);
  EXPECT_EQ(FUpdater.CopySource(), "hvpack_147.zip");
  EXPECT_EQ(FUpdater.CopyTarget(), Cached(147));
  EXPECT_TRUE(TempFolderEmpty());
  // Only the archives: no partial or temporary file is left in the cache.
  EXPECT_EQ(QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").entryList(QDir::Files | QDir::Hidden),
            QStringList({"hvpack_145.zip", "hvpack_146.zip", "hvpack_147.zip"}));
}

TEST_F(PackageDownloadTest, AttendedRunAsksPerCachedPackageAndHonoursToAllAnswers) {
  struct TCase {
    const char* Name;
    QList<int> Cached;
    QList<int> Answers;
    QStringList Lines;
    QSet<int> Downloaded;
  };
  const TCase cases[] = {
      {"No to All", {145, 146, 147}, {mrNoToAll},
       {"Package 145 exists, skipping", "Package 146 exists, skipping", "Package 147 exists, skipping"}, {}},
      {"No then Yes", {145, 146}, {mrNo, mrYes}, {"Package 145 exists, skipping"}, {146, 147}},
      {"Yes to All", {145, 146, 147}, {mrYesToAll},
       {"Package 145 exists, overwriting", "Package 146 exists, overwriting", "Package 147 exists, overwriting"},
       {145, 146, 147}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Recorded().Lines.clear();
    for (int n : c.Cached) Cache(n);
    TScriptedPrompts& script = FUpdater.Script();
    for (int answer : c.Answers) script.Answer(answer);

    FUpdater.DownloadPackages(false);

    ASSERT_EQ(script.Records().size(), c.Answers.size());
    for (int i = 0; i < c.Answers.size(); ++i) {
      const TPromptRecord& r = script.Records()[i];
      EXPECT_EQ(r.Text, QString("Package %1 already exists, do you want to overwrite it?").arg(145 + i));
      EXPECT_EQ(r.Type, TMsgDlgType::mtConfirmation);
      EXPECT_EQ(r.Buttons, unsigned(mbYes | mbNo | mbNoToAll | mbYesToAll));
      EXPECT_EQ(r.DefaultButton, mbYes);
    }
    EXPECT_EQ(PackageLines(), c.Lines);
    EXPECT_EQ(Requested(), c.Downloaded);
    for (int n = 145; n <= 147; ++n)
      EXPECT_EQ(ReadFile(Cached(n)), c.Downloaded.contains(n) ? ServerBytes(n) : CachedBytes(n)) << n;
    EXPECT_TRUE(TempFolderEmpty());
  }
}

TEST_F(PackageDownloadTest, EditionChoosesTheServerFolder) {
  const struct {
    int Edition;
    const char* Folder;
    const char* DownloadFolder;
  } cases[] = {{1, "quorvel", "hvrelease/"}, {0, "kq4_mvt", "hvrelease/"}, {2, "kq4_mvt", "hvrelease"}};
  FUpdater.AvailablePackageNumber() = 145;
  ServePackage("quorvel", 145);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edition);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Edition() = c.Edition;
    FUpdater.DownloadURL() = FServer.BaseURL() + c.DownloadFolder;  // the "/" is added when missing
    FUpdater.DownloadPackages(true);
    ASSERT_EQ(FServer.Requests().size(), 1);
    EXPECT_EQ(FServer.Requests()[0].Path, QByteArray("/hvrelease/") + c.Folder + "/hvpack_145.zip");
    EXPECT_EQ(FServer.Requests()[0].Status, 200);
  }
}

TEST_F(PackageDownloadTest, MoveIntoTheCacheCrossesFileSystemsWithCopyProgress) {
  // The download folder on a memory file system, the cache on the disk.
  QTemporaryDir shm("/dev/shm/hv-download-XXXXXX");
  struct stat a {}, b {};
  if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(FEnv.Path()).constData(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system to move across";
  qputenv("TMPDIR", shm.path().toUtf8());
  FUpdater.AvailablePackageNumber() = 145;
  QList<QStringList> copySteps;
  TRecordingView& view = FUpdater.Recorded();
  view.OnProgress = [&] {
    if (view.ProgressText.startsWith("Copying") && view.ProgressCaption == "Copy")
      copySteps << QStringList{view.ProgressText, QString::number(view.ProgressPosition),
                               QString::number(view.ProgressMax)};
  };

  FUpdater.DownloadPackages(true);

  EXPECT_EQ(ReadFile(Cached(145)), ServerBytes(145));
  ASSERT_FALSE(copySteps.isEmpty());
  const QString size = QString::number(ServerBytes(145).size());
  EXPECT_EQ(copySteps.last().join('|').toStdString(),
            QString("Copying file hvpack_145.zip to " + Cached(145) + "|" + size + "|" + size).toStdString());
  EXPECT_TRUE(QDir(shm.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(PackageDownloadTest, FailedTransferKeepsEarlierPackagesAndLeavesNoHalfFile) {
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_146.zip", TFault::HttpStatus(404));
  try {
    FUpdater.DownloadPackages(true);
    ADD_FAILURE() << "a missing package was not reported";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Error downloading URL: " + FServer.BaseURL() + "hvrelease/kq4_mvt/hvpack_146.zip"))
        << e.what();
  }
  EXPECT_EQ(ReadFile(Cached(145)), ServerBytes(145));
  EXPECT_EQ(QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").entryList(QDir::Files | QDir::Hidden),
            QStringList({"hvpack_145.zip"}));
  EXPECT_EQ(Requested(), QSet<int>({145, 146}));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(PackageDownloadTest, TransferCutShortNeverReachesTheCache) {
  // The server promises the whole archive but stops after 100 bytes and closes.
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_145.zip", TFault::Stall(100));
  const int oldTimeout = THttpClient::DefaultStallTimeout();
  THttpClient::SetDefaultStallTimeout(300);
  EXPECT_THROW(FUpdater.DownloadPackages(true), Exception);
  THttpClient::SetDefaultStallTimeout(oldTimeout);
  EXPECT_FALSE(QFileInfo::exists(Cached(145)));
  EXPECT_TRUE(TempFolderEmpty());
}

}  // namespace
