// Download and unpack with trusted keys: only archives signed by one of them reach the unpack
// folder, and a refused archive is neither unpacked nor kept in the package cache.
#include "MinisignTool.h"
#include "PackageArchives.h"
#include "TRecordingView.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "packages/PackageDownload.h"
#include "packages/PackageFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace MinisignTool;
using PackageArchives::ReadFile;
using PackageArchives::WriteFile;

namespace {

class SignedPackagesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    GKeys = new TTestEnvironment;
    GMaker = Generate(GKeys->Path(), "maker");
    GNewMaker = Generate(GKeys->Path(), "maker-new");
    GStranger = Generate(GKeys->Path(), "stranger");
  }
  static void TearDownTestSuite() {
    delete GKeys;
    GKeys = nullptr;
  }
  void SetUp() override {
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    FUpdater.QuietSteps();
    FUpdater.DownloadURL() = FServer.BaseURL() + "hvrelease/";
    FUpdater.PackageNumber() = 145;
    FUpdater.AvailablePackageNumber() = 147;
    FUpdater.TrustedKeys() = ParseTrustedKeys(GMaker.PublicKey + " " + GNewMaker.PublicKey);
    for (int n = 146; n <= 147; ++n) {
      PackageArchives::ZipFiles(FEnv.File(QString("src/%1").arg(n)), Served(n),
                                {{QString("updFiles/UPD00%1.upd").arg(n), "script " + QByteArray::number(n)}});
      Sign(GMaker, Served(n));
    }
  }
  void TearDown() override { qputenv("TMPDIR", FOldTmp); }

  QString Served(int n) const { return FServer.PackagePath("kq4_mvt", n); }
  QString Cached(int n) const { return FEnv.UpdaterDataFolder() + QString("Downloaded Packages/hvpack_%1.zip").arg(n); }
  QString Unpack() const { return FEnv.File("~unpack"); }
  // Download and unpack as the run does them; the error, "" when there is none.
  QString DownloadAndUnpack(bool unattended = true) {
    if (unattended) FUpdater.Script();  // any question fails the test
    QDir().mkpath(Unpack());
    return FailureOf([&] {
      FUpdater.DownloadPackages(unattended);
      FUpdater.UnpackPackages(Unpack());
    });
  }
  QStringList Unpacked() const {
    return QDir(Unpack()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  QStringList LinesWith(const QString& part) const { return FUpdater.PaneLines().filter(part); }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TTestUpdateServer FServer;
  TRecordedUpdater FUpdater;
  static TTestEnvironment* GKeys;
  static TKeyPair GMaker, GNewMaker, GStranger;
};
TTestEnvironment* SignedPackagesTest::GKeys = nullptr;
TKeyPair SignedPackagesTest::GMaker, SignedPackagesTest::GNewMaker, SignedPackagesTest::GStranger;

TEST_F(SignedPackagesTest, PackagesSignedByATrustedKeyAreUnpackedWithTheirSignaturesCached) {
  // The maker rotates keys: 147 is signed with the new one, trusted beside the old.
  Sign(GNewMaker, Served(147));
  ASSERT_EQ(DownloadAndUnpack(), "");
  ASSERT_EQ(FUpdater.PackageList().size(), 2u);
  EXPECT_TRUE(QFileInfo::exists(Unpack() + "/updFiles/UPD00147.upd"));
  for (int n = 146; n <= 147; ++n) {
    EXPECT_EQ(ReadFile(Cached(n) + ".minisig"), ReadFile(Served(n) + ".minisig")) << n;
    EXPECT_EQ(FServer.RequestsTo(QString("/hvrelease/kq4_mvt/hvpack_%1.zip.minisig").arg(n).toUtf8()).size(), 1) << n;
  }
  // Checked when downloaded and again from the cache before the unpack, which says so.
  EXPECT_EQ(LinesWith("Package 146 is signed by the trusted key " + GMaker.KeyId).size(), 1);
  EXPECT_EQ(LinesWith("Package 147 is signed by the trusted key " + GNewMaker.KeyId).size(), 1);
  EXPECT_LT(FUpdater.PaneLines().indexOf(LinesWith("Package 147 is signed").value(0)),
            FUpdater.PaneLines().indexOf(LinesWith("Unpacking package 146").value(0)));
  EXPECT_TRUE(LinesWith("not signature-checked").isEmpty());
}

TEST_F(SignedPackagesTest, ARefusedPackageStopsTheRunBeforeAnythingIsUnpackedAndLeavesTheCache) {
  const QByteArray original147 = ReadFile(Served(147));
  struct TCase {
    const char* What;
    std::function<void()> Serve;
    QString Reason;
  } cases[] = {
      {"signed by a key that is not trusted", [this] { Sign(GStranger, Served(147)); },
       "it is signed with the key " + GStranger.KeyId + ", which is not one of the trusted keys (" + GMaker.KeyId +
           ", " + GNewMaker.KeyId + ")."},
      {"the archive changed after signing", [this] { WriteFile(Served(147), ReadFile(Served(147)) + "appended"); },
       "its signature by the key " + GMaker.KeyId +
           " does not match the file: the file was changed after it was signed."},
      {"package 146's signature served for 147",
       [this] {
         WriteFile(Served(147), ReadFile(Served(146)));
         WriteFile(Served(147) + ".minisig", ReadFile(Served(146) + ".minisig"));
       },
       "its signature by the key " + GMaker.KeyId + " was made for another file: its trusted comment is"},
      {"no signature offered", [this] { QFile::remove(Served(147) + ".minisig"); },
       "the update server offers no signature hvpack_147.zip.minisig for it, and with trusted keys set (" +
           GMaker.KeyId + ", " + GNewMaker.KeyId + ") every package must be signed by one of them."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile(Served(147), original147);
    Sign(GMaker, Served(147));
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    c.Serve();

    const QString failure = DownloadAndUnpack();
    EXPECT_TRUE(failure.startsWith("Package 147 (hvpack_147.zip) was refused: " + c.Reason)) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith("It is not kept in the package cache, and nothing was installed."));
    EXPECT_FALSE(QFileInfo::exists(Cached(147)));
    EXPECT_FALSE(QFileInfo::exists(Cached(147) + ".minisig"));
    EXPECT_TRUE(QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages/Partial downloads")
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
    EXPECT_TRUE(Unpacked().isEmpty()) << Unpacked().join(' ').toStdString();
    EXPECT_TRUE(FUpdater.PackageList().empty());
  }
}

TEST_F(SignedPackagesTest, CachedArchivesAreCheckedAgainBeforeTheUnpack) {
  // 146 was cached before keys were set: its signature is fetched beside it. 147 was cached
  // with its signature and changed in the cache afterwards.
  WriteFile(Cached(146), ReadFile(Served(146)));
  WriteFile(Cached(147), ReadFile(Served(147)) + "changed in the cache");
  WriteFile(Cached(147) + ".minisig", ReadFile(Served(147) + ".minisig"));
  FUpdater.Script().Answer(mrNoToAll, "Package 146 already exists");

  const QString failure = DownloadAndUnpack(false);
  EXPECT_TRUE(failure.startsWith("Package 147 (hvpack_147.zip) was refused: its signature by the key " + GMaker.KeyId +
                                 " does not match the file"))
      << failure.toStdString();
  EXPECT_EQ(FServer.RequestsTo("/hvrelease/kq4_mvt/hvpack_146.zip.minisig").size(), 1);
  EXPECT_TRUE(FServer.RequestsTo("/hvrelease/kq4_mvt/hvpack_147.zip.minisig").isEmpty());
  EXPECT_EQ(LinesWith("Package 146 is signed by the trusted key " + GMaker.KeyId).size(), 1);
  EXPECT_TRUE(QFileInfo::exists(Cached(146)));
  EXPECT_FALSE(QFileInfo::exists(Cached(147)));
  EXPECT_FALSE(QFileInfo::exists(Cached(147) + ".minisig"));
  EXPECT_TRUE(Unpacked().isEmpty()) << Unpacked().join(' ').toStdString();
  EXPECT_TRUE(FUpdater.PackageList().empty());
}

TEST_F(SignedPackagesTest, WithoutKeysTheRunSaysOnceThatNothingIsChecked) {
  FUpdater.TrustedKeys().clear();
  QFile::remove(Served(147) + ".minisig");
  ASSERT_EQ(DownloadAndUnpack(), "");
  EXPECT_EQ(FUpdater.PackageList().size(), 2u);
  EXPECT_EQ(LinesWith("Packages are not signature-checked: no trusted keys are set (internet/publickeys)").size(), 1);
  for (const auto& request : FServer.Requests()) EXPECT_FALSE(request.Path.endsWith(".minisig")) << request.Path.data();
}

}  // namespace
