/*
 * Tests the updater's package download against a local test server that serves archives and their
 * .sha256 files and records every request, while a recording updater captures log lines, prompts
 * and progress. SetUp points TMPDIR into the test environment, starts the server, sets the
 * installed package to 144 and the available one to 147, and serves 145 to 147; TearDown restores
 * TMPDIR and the retry settings. Each test seeds the cache with bytes that differ from the
 * server's, can inject a fault (an HTTP status, a stall or a break), runs DownloadPackages, and
 * then checks the cache's bytes, the request paths and Range headers, the log lines and that no
 * temporary file is left behind.
 */
#include "PackageArchives.h"
#include "TRecordingView.h"
#include "TScriptedPrompts.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "libs/THttpClient.h"
#include "packages/PackageDownload.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using PackageArchives::ReadFile;
using PackageArchives::WriteFile;

namespace {

// Each number gets its own body of more than 5000 bytes, filled with the letter 'a' + n % 26; for
// 145 that is 145 - 130 = 15, so 'p'. Server bytes therefore never equal CachedBytes of the same
// number.
QByteArray ServerBytes(int n) {
  return "server archive " + QByteArray::number(n) + QByteArray(5000, char('a' + n % 26));
}
// Short and different from ServerBytes, so a test can tell a cached file that was kept from one
// that was overwritten.
QByteArray CachedBytes(int n) { return "cached archive " + QByteArray::number(n); }

class PackageDownloadTest : public ::testing::Test {
protected:
  // The run downloads every package above PackageNumber up to AvailablePackageNumber, so 144 and
  // 147 make it want 145, 146 and 147, and all three are served here.
  void SetUp() override {
    // Temporary folders of the run go where the test can see them.
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    FUpdater.QuietSteps();
    // With this URL the archives are requested as /hvrelease/<edition folder>/hvpack_N.zip, as the
    // first test checks.
    FUpdater.DownloadURL() = FServer.BaseURL() + "hvrelease/";
    FUpdater.PackageNumber() = 144;
    FUpdater.AvailablePackageNumber() = 147;
    for (int n = 145; n <= 147; ++n) ServePackage("kq4_mvt", n);
    // The retry settings are saved because TearDown puts them back, so the short pauses set here
    // do not outlive the test.
    FOldRetries = DownloadRetries();
    // With {3, 100} a failing transfer is tried three more times: retry 1 waits 0.1 s and retry 2
    // waits 0.2 s, as the retry tests expect.
    SetDownloadRetries({3, 100});  // the pauses of a real line would only slow the tests
  }
  void TearDown() override {
    // Restores TMPDIR, which SetUp pointed into the test environment.
    qputenv("TMPDIR", FOldTmp);
    SetDownloadRetries(FOldRetries);
  }

  void ServePackage(const QString& edition, int n) { WriteFile(FServer.PackagePath(edition, n), ServerBytes(n)); }
  // Where the updater keeps a downloaded archive, for example "<data folder>Downloaded
  // Packages/hvpack_145.zip".
  QString Cached(int n) const { return FEnv.UpdaterDataFolder() + QString("Downloaded Packages/hvpack_%1.zip").arg(n); }
  void Cache(int n) { WriteFile(Cached(n), CachedBytes(n)); }
  // The archives asked for (checksum requests left out).
  QList<TRecordedRequest> ZipRequests() const {
    QList<TRecordedRequest> out;
    for (const auto& r : FServer.Requests())
      if (r.Path.endsWith(".zip")) out << r;
    return out;
  }
  // Package numbers taken from the requested archive names. For "hvpack_145.zip", mid(7, 14 - 11)
  // skips the 7 characters of "hvpack_" and drops the 4 of ".zip", which leaves "145".
  QSet<int> Requested() const {
    QSet<int> numbers;
    for (const auto& r : ZipRequests()) {
      const QByteArray name = r.Path.mid(r.Path.lastIndexOf('/') + 1);
      numbers << name.mid(7, name.size() - 11).toInt();
    }
    return numbers;
  }
  // The run log's lines without their time stamps, among those about cached packages.
  QStringList PackageLines() const {
    QStringList out;
    for (const QString& line : FUpdater.PaneLines()) {
      // at points at the space before "Package", so mid(at + 1) drops the time stamp and that
      // space and keeps "Package 145 exists, overwriting".
      const int at = line.indexOf(" Package ");
      if (at >= 0 && line.contains(" exists, ")) out << line.mid(at + 1);
    }
    return out;
  }
  // Whether the run log holds a line with Text (after its time stamp) in Color.
  bool Logged(const QString& text, TLogColor color = TLogColor::clBlack) {
    const auto& lines = FUpdater.Recorded().Lines;
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l.Text.endsWith(" " + text) && l.Color == color; });
  }
  // The run log's lines that contain Part.
  QStringList LinesWith(const QString& part) const { return FUpdater.PaneLines().filter(part); }
  QString PartFolder() const { return FEnv.UpdaterDataFolder() + "Downloaded Packages/Partial downloads/"; }
  QString ServerPath(int n) const { return FServer.PackagePath("kq4_mvt", n); }
  // TMPDIR points at this folder for the run, so an empty folder means the download left no
  // temporary file or folder in it.
  bool TempFolderEmpty() const {
    return QDir(FEnv.File("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
  }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TDownloadRetries FOldRetries;
  TTestUpdateServer FServer;
  TRecordedUpdater FUpdater;
};

// Passing true makes the run unattended, so cached packages are overwritten without a prompt and
// each one is logged as overwritten.
TEST_F(PackageDownloadTest, UnattendedRunDownloadsEverythingAndOverwritesCachedPackagesWithoutAsking) {
  Cache(145);
  Cache(146);
  FUpdater.Script();  // any question fails the test
  FUpdater.DownloadPackages(true);

  for (int n = 145; n <= 147; ++n) EXPECT_EQ(ReadFile(Cached(n)), ServerBytes(n)) << n;
  EXPECT_EQ(PackageLines(), QStringList({"Package 145 exists, overwriting", "Package 146 exists, overwriting"}));
  const QStringList lines = FUpdater.PaneLines();
  for (const char* text : {"Prepare download", "Downloading package 145", "Saving package 147 (hvpack_147.zip)"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
      return l.endsWith(QString(" ") + text);
    })) << text;
  // One request for each of the three archives; checksum requests are counted apart.
  ASSERT_EQ(ZipRequests().size(), 3);
  EXPECT_EQ(ZipRequests()[0].Path, "/hvrelease/kq4_mvt/hvpack_145.zip");
  // The very first request is the checksum file of 145, so a package's checksum is fetched before
  // its archive.
  EXPECT_EQ(FServer.Requests()[0].Path, "/hvrelease/kq4_mvt/hvpack_145.zip.sha256");
  for (int n = 145; n <= 147; ++n) EXPECT_TRUE(Logged(QString("Package %1 matches its SHA-256 checksum").arg(n))) << n;
  EXPECT_TRUE(LinesWith("no checksum offered").isEmpty());
  // Stage 2 counts one step per package: three packages give a maximum of 3, and all three are
  // done.
  EXPECT_EQ(FUpdater.Recorded().CurrentStage, 2);
  EXPECT_EQ(FUpdater.Recorded().StageMax[2], 3);
  EXPECT_EQ(FUpdater.Recorded().StageValue[2], 3);
  // The archive reaches the cache by a copy from its .part file, not straight from the transfer.
  EXPECT_EQ(FUpdater.CopySource(), "hvpack_147.zip.part");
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
  // "No then Yes": only 145 and 146 are cached, so there are two prompts. No skips 145, a plain
  // Yes lets 146 be downloaded without any "exists" line, and 147 is not cached, so it is
  // downloaded without a prompt. A to-All answer settles every later package after one prompt.
  const TCase cases[] = {
      {"No to All",
       {145, 146, 147},
       {mrNoToAll},
       {"Package 145 exists, skipping", "Package 146 exists, skipping", "Package 147 exists, skipping"},
       {}},
      {"No then Yes", {145, 146}, {mrNo, mrYes}, {"Package 145 exists, skipping"}, {146, 147}},
      {"Yes to All",
       {145, 146, 147},
       {mrYesToAll},
       {"Package 145 exists, overwriting", "Package 146 exists, overwriting", "Package 147 exists, overwriting"},
       {145, 146, 147}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one fixture, so the cache, the recorded requests and the log are reset
    // before each case.
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Recorded().Lines.clear();
    for (int n : c.Cached) Cache(n);
    TScriptedPrompts& script = FUpdater.Script();
    for (int answer : c.Answers) script.Answer(answer);

    FUpdater.DownloadPackages(false);

    // There is exactly one prompt per scripted answer; a to-All answer ends the prompting.
    ASSERT_EQ(script.Records().size(), c.Answers.size());
    for (int i = 0; i < c.Answers.size(); ++i) {
      const TPromptRecord& r = script.Records()[i];
      // Prompts come in package order, so answer i is about package 145 + i.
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
  // Only package 145 is wanted, and it is the only one served in the quorvel folder.
  FUpdater.AvailablePackageNumber() = 145;
  ServePackage("quorvel", 145);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edition);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Edition() = c.Edition;
    FUpdater.DownloadURL() = FServer.BaseURL() + c.DownloadFolder;  // the "/" is added when missing
    FUpdater.DownloadPackages(true);
    ASSERT_EQ(ZipRequests().size(), 1);
    EXPECT_EQ(ZipRequests()[0].Path, QByteArray("/hvrelease/") + c.Folder + "/hvpack_145.zip");
    // Status 200 shows that the server found the archive in the folder the edition chose.
    EXPECT_EQ(ZipRequests()[0].Status, 200);
  }
}

// The archive moves from the cache's partial downloads into the cache with copy progress; the
// temporary folder, even on another file system, plays no part in it.
TEST_F(PackageDownloadTest, MoveIntoTheCacheShowsCopyProgressAndLeavesTheTemporaryFolderAlone) {
  // TMPDIR is moved to /dev/shm. The test runs only if that folder is on a different device than
  // the test environment; otherwise it is skipped.
  QTemporaryDir shm("/dev/shm/hv-download-XXXXXX");
  struct stat a {
  }, b{};
  if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(FEnv.Path()).constData(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system to move across";
  qputenv("TMPDIR", shm.path().toUtf8());
  FUpdater.AvailablePackageNumber() = 145;
  QList<QStringList> copySteps;
  TRecordingView& view = FUpdater.Recorded();
  // Records each progress update of the copy step, with its text, position and maximum.
  view.OnProgress = [&] {
    if (view.ProgressText.startsWith("Copying") && view.ProgressCaption == "Copy")
      copySteps << QStringList{view.ProgressText, QString::number(view.ProgressPosition),
                               QString::number(view.ProgressMax)};
  };

  FUpdater.DownloadPackages(true);

  EXPECT_EQ(ReadFile(Cached(145)), ServerBytes(145));
  ASSERT_FALSE(copySteps.isEmpty());
  const QString size = QString::number(ServerBytes(145).size());
  // The last copy step reports the whole archive: its position and its maximum both equal the
  // archive's size.
  EXPECT_EQ(copySteps.last().join('|').toStdString(),
            QString("Copying file hvpack_145.zip.part to " + Cached(145) + "|" + size + "|" + size).toStdString());
  // Nothing was written to the temporary folder on the other file system.
  EXPECT_TRUE(QDir(shm.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(PackageDownloadTest, FailedTransferKeepsEarlierPackagesAndLeavesNoHalfFile) {
  // A 404 for 146 makes the run fail after 145 has been stored. 147 is never requested, and a 404
  // is not retried.
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_146.zip", TFault::HttpStatus(404));
  try {
    FUpdater.DownloadPackages(true);
    ADD_FAILURE() << "a missing package was not reported";
  } catch (const Exception& e) {
    EXPECT_TRUE(
        e.Message().startsWith("Error downloading URL: " + FServer.BaseURL() + "hvrelease/kq4_mvt/hvpack_146.zip"))
        << e.what();
  }
  EXPECT_EQ(ReadFile(Cached(145)), ServerBytes(145));
  // 145 stays in the cache, and no partial or half-written file for 146 is left next to it.
  EXPECT_EQ(QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").entryList(QDir::Files | QDir::Hidden),
            QStringList({"hvpack_145.zip"}));
  EXPECT_EQ(Requested(), QSet<int>({145, 146}));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(PackageDownloadTest, TransferCutShortNeverReachesTheCache) {
  // The server promises the whole archive but stops after 100 bytes and closes.
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_145.zip", TFault::Stall(100));
  const int oldTimeout = THttpClient::DefaultStallTimeout();
  // A short stall timeout lets the client give up on the stalled transfer quickly. The old value
  // is restored right after the call.
  THttpClient::SetDefaultStallTimeout(300);
  EXPECT_THROW(FUpdater.DownloadPackages(true), Exception);
  THttpClient::SetDefaultStallTimeout(oldTimeout);
  // The 100 bytes that did arrive never become the cached archive.
  EXPECT_FALSE(QFileInfo::exists(Cached(145)));
  EXPECT_TRUE(TempFolderEmpty());
}

// A fixed seed gives the same bytes on every run; bounded(256) yields each byte from 0 to 255.
QByteArray RandomBytes(int size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (char& c : data) c = static_cast<char>(generator.bounded(256));
  return data;
}

// QByteArray::toHex writes lower-case hex, which is why one checksum case upper-cases it on
// purpose.
QByteArray Sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A line that breaks off at 60 %: the retry asks only for the rest when the server can send it,
// and starts over when it cannot; either way the cached archive is the server's, byte for byte.
TEST_F(PackageDownloadTest, TransferThatBreaksOffIsContinuedOrStartedOver) {
  const QByteArray archive = RandomBytes(3 * 1024 * 1024 + 5, 7);
  // The break comes at 60 %: 3145733 * 6 / 10 = 1887439 bytes with integer division.
  const int broken = archive.size() * 6 / 10;
  const QByteArray path = "/hvrelease/kq4_mvt/hvpack_145.zip";
  const struct {
    const char* Name;
    bool Ranges;
    int Status;
    QString Line;  // its beginning
  } cases[] = {
      {"server continues", true, 206, "Continuing the download of hvpack_145.zip at byte "},
      {"server ignores ranges", false, 200,
       "The update server cannot continue the download of hvpack_145.zip; it starts over"},
  };
  FUpdater.AvailablePackageNumber() = 145;
  WriteFile(ServerPath(145), archive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Recorded().Lines.clear();
    FServer.SetRanges(c.Ranges);
    TFault fault = TFault::Break(std::size_t(broken));
    // Times = 1 makes only the first request break, so the retry can succeed.
    fault.Times = 1;
    FServer.SetFault(path, fault);

    FUpdater.DownloadPackages(true);

    EXPECT_TRUE(ReadFile(Cached(145)) == archive);
    // (Qt may send the broken request once more by itself before it reports the break.)
    const QList<TRecordedRequest> requests = FServer.RequestsTo(path);
    ASSERT_GE(requests.size(), 2);
    // The first request asks for the whole archive, with no Range header.
    EXPECT_TRUE(requests.first().Header("Range").isEmpty());
    // The retry asks for the rest of what arrived (the client may not have taken in all of it).
    const QByteArray range = requests.last().Header("Range");
    ASSERT_TRUE(range.startsWith("bytes=") && range.endsWith("-")) << range.toStdString();
    // For "bytes=N-", mid(6) drops "bytes=" and chopped(1) drops the "-", which leaves the offset
    // N.
    const qint64 offset = range.mid(6).chopped(1).toLongLong();
    EXPECT_GT(offset, 0);
    EXPECT_LE(offset, broken);
    // The retry carries the archive's ETag in If-Range, so a server whose archive has changed
    // sends it whole instead of the rest.
    EXPECT_TRUE(requests.last().Header("If-Range").startsWith('"')) << requests.last().Header("If-Range").toStdString();
    EXPECT_EQ(requests.last().Status, c.Status);
    const QStringList retries =
        LinesWith("The transfer of hvpack_145.zip failed (Error downloading URL: " + FServer.BaseURL() +
                  "hvrelease/kq4_mvt/hvpack_145.zip.");
    ASSERT_EQ(retries.size(), 1) << FUpdater.PaneLines().join('\n').toStdString();
    EXPECT_TRUE(retries[0].endsWith("; trying again in 0.1 s (retry 1 of 3)")) << retries[0].toStdString();
    // Only the continued download (206) ends its log line with the byte offset it resumed at.
    const QString line = c.Status == 206 ? c.Line + QString::number(offset) : c.Line;
    EXPECT_TRUE(Logged(line)) << FUpdater.PaneLines().join('\n').toStdString();
    EXPECT_TRUE(Logged("Package 145 matches its SHA-256 checksum"));
    // After success the partial downloads folder holds no file.
    EXPECT_TRUE(QDir(PartFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}

// A run that fails keeps what arrived, for its owner only; the next run asks for the rest.
TEST_F(PackageDownloadTest, PartOfAFailedRunIsKeptPrivateAndContinuedByTheNextRun) {
  // With no retries the first break ends the run, so the bytes received stay behind in the partial
  // downloads folder.
  SetDownloadRetries({0, 100});
  const QByteArray archive = RandomBytes(2 * 1024 * 1024, 11);
  // 2097152 * 6 / 10 = 1258291 bytes arrive before the break.
  const int broken = archive.size() * 6 / 10;
  FUpdater.AvailablePackageNumber() = 145;
  WriteFile(ServerPath(145), archive);
  TFault fault = TFault::Break(std::size_t(broken));
  fault.Times = 1;
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_145.zip", fault);

  EXPECT_THROW(FUpdater.DownloadPackages(true), Exception);
  EXPECT_FALSE(QFileInfo::exists(Cached(145)));
  const QFileInfo part(PartFolder() + "hvpack_145.zip.part");
  ASSERT_TRUE(part.exists());
  // What arrived before the break, or the part of it the client had taken in.
  const QByteArray kept = ReadFile(part.filePath());
  EXPECT_GT(kept.size(), 0);
  EXPECT_LE(kept.size(), broken);
  // The kept part is always a prefix of the archive, never bytes from elsewhere in it.
  EXPECT_TRUE(kept == archive.left(kept.size()));
  // Owner only: nothing for the group or others, on the part and on its folder.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(part.permissions() & others, QFileDevice::Permissions());
  EXPECT_TRUE(part.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(QFileInfo(PartFolder()).permissions() & others, QFileDevice::Permissions());

  FServer.ClearRequests();
  FUpdater.DownloadPackages(true);
  EXPECT_TRUE(ReadFile(Cached(145)) == archive);
  ASSERT_EQ(ZipRequests().size(), 1);
  // The next run resumes exactly where the kept part ends, and the server answers 206 with the
  // rest.
  EXPECT_EQ(ZipRequests()[0].Header("Range"), "bytes=" + QByteArray::number(kept.size()) + "-");
  EXPECT_EQ(ZipRequests()[0].Status, 206);
}

// The archive changed on the server since the part was fetched: its new ETag makes the server
// send it whole, and the old bytes are never mixed into it.
TEST_F(PackageDownloadTest, ChangedArchiveIsNeverAppendedTo) {
  SetDownloadRetries({0, 100});
  const QByteArray first = RandomBytes(1024 * 1024, 1), second = RandomBytes(1024 * 1024 + 100, 2);
  FUpdater.AvailablePackageNumber() = 145;
  WriteFile(ServerPath(145), first);
  // The first run breaks halfway through the first archive, at 524288 bytes, and leaves a part of
  // it.
  TFault fault = TFault::Break(std::size_t(first.size() / 2));
  fault.Times = 1;
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_145.zip", fault);
  EXPECT_THROW(FUpdater.DownloadPackages(true), Exception);

  // The server's archive is replaced, so the part no longer belongs to what the server holds.
  WriteFile(ServerPath(145), second);
  FServer.ClearRequests();
  FUpdater.DownloadPackages(true);

  EXPECT_TRUE(ReadFile(Cached(145)) == second);
  ASSERT_EQ(ZipRequests().size(), 1);
  EXPECT_FALSE(ZipRequests()[0].Header("If-Range").isEmpty());
  // The server answers 200 with the whole new archive instead of a range, and the updater starts
  // over.
  EXPECT_EQ(ZipRequests()[0].Status, 200);
  EXPECT_TRUE(Logged("The update server cannot continue the download of hvpack_145.zip; it starts over"));
}

TEST_F(PackageDownloadTest, WrongChecksumDeletesTheArchiveAndFailsNamingBothSums) {
  FServer.SetChecksums(TChecksums::Wrong);
  // The wrong sum the server offers here is expected to be the SHA-256 of the right sum's hex
  // text. The message names the offered sum first and the file's own sum second.
  const QByteArray right = Sha256Hex(ServerBytes(145)), wrong = Sha256Hex(right);
  try {
    FUpdater.DownloadPackages(true);
    ADD_FAILURE() << "a wrong checksum was not reported";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString("Package 145 (hvpack_145.zip) failed its integrity check and was deleted: the "
                                   "update server's SHA-256 is %1, the downloaded file's is %2")
                               .arg(QString::fromLatin1(wrong), QString::fromLatin1(right)));
  }
  // After the failed check the archive is gone from the cache and from the partial downloads
  // folder.
  EXPECT_EQ(QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").entryList(QDir::Files | QDir::Hidden),
            QStringList());
  EXPECT_EQ(QDir(PartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
  // The run stops at the first package that fails its check.
  EXPECT_EQ(Requested(), QSet<int>({145}));
}

TEST_F(PackageDownloadTest, MissingChecksumIsLoggedOnceAndTheDownloadGoesOn) {
  FServer.SetChecksums(TChecksums::Missing);
  FUpdater.DownloadPackages(true);
  for (int n = 145; n <= 147; ++n) EXPECT_EQ(ReadFile(Cached(n)), ServerBytes(n)) << n;
  // All three packages lack a checksum, yet the note is logged only once, for 145.
  EXPECT_EQ(LinesWith("no checksum offered").size(), 1);
  EXPECT_TRUE(
      Logged("Package 145: no checksum offered by the update server; packages without one are checked "
             "only when they are unpacked"));
  EXPECT_TRUE(LinesWith("matches its SHA-256 checksum").isEmpty());
}

// A checksum file must hold a sum; anything else is no "missing checksum".
TEST_F(PackageDownloadTest, ChecksumFileWithoutASumFails) {
  const struct {
    const char* Name;
    QByteArray Content;
    bool Accepted;
  } cases[] = {
      {"HTML page", "<html><body>Not here</body></html>", false},
      {"short sum", "abc123  hvpack_145.zip\n", false},
      {"upper case, binary mode", Sha256Hex(ServerBytes(145)).toUpper() + " *hvpack_145.zip\r\n", true},
      {"sum alone", Sha256Hex(ServerBytes(145)), true},
  };
  FUpdater.AvailablePackageNumber() = 145;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    // The file written beside the archive is what the checksum request receives in this case.
    WriteFile(ServerPath(145) + ".sha256", c.Content);
    if (c.Accepted) {
      FUpdater.DownloadPackages(true);
      EXPECT_EQ(ReadFile(Cached(145)), ServerBytes(145));
      continue;
    }
    try {
      FUpdater.DownloadPackages(true);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(
          e.Message().startsWith("The checksum the update server offers for package 145 is not a SHA-256 sum: \""))
          << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(Cached(145)));
  }
}

// Server errors may pass and are tried again after a pause; a missing archive will not.
TEST_F(PackageDownloadTest, ServerErrorsAreRetriedMissingArchivesAreNot) {
  const struct {
    const char* Name;
    TFault Fault;
    int Times;
    bool Succeeds;
    int Requests;
    int RetryLines;
  } cases[] = {
      {"503 twice", TFault::HttpStatus(503), 2, true, 3, 2},
      {"503 always", TFault::HttpStatus(503), -1, false, 4, 3},
      {"404", TFault::HttpStatus(404), -1, false, 1, 0},
  };
  FUpdater.AvailablePackageNumber() = 145;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    FServer.ClearRequests();
    FUpdater.Recorded().Lines.clear();
    TFault fault = c.Fault;
    // Times = -1 makes every request to the path fail.
    fault.Times = c.Times;
    FServer.SetFault("/hvrelease/kq4_mvt/hvpack_145.zip", fault);
    if (c.Succeeds) {
      FUpdater.DownloadPackages(true);
    } else {
      EXPECT_THROW(FUpdater.DownloadPackages(true), Exception);
    }
    EXPECT_EQ(QFileInfo::exists(Cached(145)), c.Succeeds);
    EXPECT_EQ(ZipRequests().size(), c.Requests);
    const QStringList retries = LinesWith("The transfer of hvpack_145.zip failed");
    EXPECT_EQ(retries.size(), c.RetryLines);
    if (c.RetryLines >= 2) {
      EXPECT_TRUE(retries[1].endsWith("trying again in 0.2 s (retry 2 of 3)")) << retries[1].toStdString();
    }
    for (const auto& line : FUpdater.Recorded().Lines) {
      if (line.Text.contains("The transfer of")) {
        // Every retry line is logged in red.
        EXPECT_EQ(line.Color, TLogColor::clRed);
      }
    }
  }
  FServer.ClearFaults();
}

}  // namespace
