/*
 * Exercises CopyFileWithProgress and MoveFileWithProgress on real files inside a TTestEnvironment,
 * whose folder already holds an "appdata" entry. Each call may take a progress callback that
 * receives the total and the bytes done so far and returns false to cancel; TProgressLog records
 * those reports and checks they never shrink or pass the total. The tests check contents and
 * metadata, how TExistingTarget decides about an existing target, that cancels and failures leave
 * neither a partial target nor a changed source, that error messages name both paths, and that
 * moves across file systems copy and then delete.
 */
#include "TestFiles.h"
#include "platform/Exception.h"
#include "platform/FileCopy.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One MiB, 1048576 bytes; test sizes sit around multiples of it and cancel thresholds are counted
// in it.
constexpr qint64 Chunk = 1024 * 1024;

// Each byte is drawn from 0 to 255, so the data can hold any byte value, zeros included, and
// differs between runs.
QByteArray RandomBytes(qint64 size) {
  QByteArray data(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) data[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
  return data;
}

// Hidden entries are included so a leftover temporary file would show up, and sorting by name lets
// the result be compared with a fixed list.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Records the progress reports and checks they only grow.
struct TProgressLog {
  // -1 in Total and Last means no report has arrived yet.
  qint64 Total = -1, Last = -1;
  int Calls = 0;
  bool Ordered = true;
  qint64 CancelAfter = -1;  // bytes after which to cancel
  TCopyProgress Callback() {
    return [this](qint64 total, qint64 done) {
      // A report that goes backwards or beyond the total clears Ordered for good.
      if (done < Last || done > total) Ordered = false;
      Total = total;
      Last = done;
      ++Calls;
      // Returning false asks for a cancel: with CancelAfter at 1048576 the first report with at
      // least that many bytes done cancels, 0 cancels at the first report, and a negative value
      // never cancels.
      return CancelAfter < 0 || done < CancelAfter;
    };
  }
};

// A folder on another file system than the test's temporary folder, when there is one.
QString OtherFileSystemRoot(const QString& than) {
  // Two paths are on different file systems when their st_dev device numbers differ.
  struct stat a, b;
  // An empty result makes the caller skip its test.
  if (::stat(QFile::encodeName(than).constData(), &a) != 0) return {};
  // The first candidate that is an existing, writable folder on another device wins.
  for (const char* candidate : {"/dev/shm", "/run/user", "/var/tmp", "/work"}) {
    if (::stat(candidate, &b) == 0 && S_ISDIR(b.st_mode) && b.st_dev != a.st_dev && ::access(candidate, W_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace

// Sizes from 0 and 1 up to 3145745 bytes, around the edges of one MiB, must copy byte for byte
// with the last report equal to the size; the target sits in its own folder so the listing proves
// no temporary file is left beside it.
TEST(FileCopy, CopiesContentsExactlyWithProgressToTheTotal) {
  TTestEnvironment env;
  for (qint64 size : {qint64(0), qint64(1), Chunk - 1, Chunk, Chunk + 1, 3 * Chunk + 17}) {
    const QByteArray data = RandomBytes(size);
    const QString source = env.File("source.bin"), target = env.File("out/target.bin");
    QDir().mkpath(env.File("out"));
    WriteFile(source, data);
    TProgressLog log;
    CopyFileWithProgress(source, target, TExistingTarget::Fail, log.Callback());
    EXPECT_TRUE(QFileInfo(target).isFile()) << size;
    EXPECT_EQ(ReadFile(target), data) << size;
    EXPECT_EQ(ReadFile(source), data) << size;
    EXPECT_TRUE(log.Ordered) << size;
    EXPECT_EQ(log.Total, size);
    EXPECT_EQ(log.Last, size);
    EXPECT_EQ(Entries(env.File("out")), QStringList({"target.bin"}));
    // Removing the target lets the next size copy again under TExistingTarget::Fail.
    QFile::remove(target);
  }
}

TEST(FileCopy, KeepsPermissionsAndModificationTime) {
  TTestEnvironment env;
  const QString source = env.File("a.fbk"), target = env.File("b.fbk");
  WriteFile(source, "backup");
  ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
  QFile s(source);
  // The file is opened because setFileTime works on an open QFile.
  ASSERT_TRUE(s.open(QIODevice::ReadWrite));
  const QDateTime when = QDateTime::fromString("2020-02-03T04:05:06", Qt::ISODate);
  ASSERT_TRUE(s.setFileTime(when, QFileDevice::FileModificationTime));
  s.close();
  CopyFileWithProgress(source, target, TExistingTarget::Fail);
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  // The 07777 mask keeps only the permission and special bits, dropping the file type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(QFileInfo(target).lastModified(), when);
}

// An existing target is refused under Fail by both copy and move, kept when a Replace copy is
// cancelled after one MiB, and overwritten only by a Replace copy that finishes.
TEST(FileCopy, ExistingTargetIsReplacedOnlyWhenAskedAndOnlyOnSuccess) {
  TTestEnvironment env;
  const QString source = env.File("new.zip"), target = env.File("cache.zip");
  WriteFile(source, RandomBytes(2 * Chunk + 5));
  WriteFile(target, "old package");

  EXPECT_THROW(CopyFileWithProgress(source, target, TExistingTarget::Fail), Exception);
  EXPECT_THROW(MoveFileWithProgress(source, target, TExistingTarget::Fail), Exception);
  EXPECT_EQ(ReadFile(target), "old package");

  TProgressLog cancel;
  cancel.CancelAfter = Chunk;
  EXPECT_THROW(CopyFileWithProgress(source, target, TExistingTarget::Replace, cancel.Callback()), Exception);
  EXPECT_EQ(ReadFile(target), "old package");

  const QByteArray data = ReadFile(source);
  CopyFileWithProgress(source, target, TExistingTarget::Replace);
  EXPECT_EQ(ReadFile(target), data);
  // No temporary file may remain next to the target.
  EXPECT_EQ(Entries(env.Path()), QStringList({"appdata", "cache.zip", "new.zip"}));
}

TEST(FileCopy, CancelLeavesNoTargetAndKeepsTheSource) {
  TTestEnvironment env;
  const QString source = env.File("hvpack_145.zip"), target = env.File("cache/hvpack_145.zip");
  QDir().mkpath(env.File("cache"));
  const QByteArray data = RandomBytes(3 * Chunk);
  WriteFile(source, data);
  // 3145728 is the full size, so that case cancels at the very last report, and even a copy whose
  // bytes were all written must end with no target.
  for (qint64 cancelAfter : {qint64(0), Chunk, 3 * Chunk}) {
    TProgressLog log;
    log.CancelAfter = cancelAfter;
    try {
      CopyFileWithProgress(source, target, TExistingTarget::Replace, log.Callback());
      ADD_FAILURE() << "cancel did not raise";
    } catch (const Exception& e) {
      // The cancel message carries both paths as well as the reason.
      EXPECT_TRUE(e.Message().contains("Operation canceled")) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(source) && e.Message().contains(target)) << e.Message().toStdString();
    }
    EXPECT_TRUE(Entries(env.File("cache")).isEmpty()) << cancelAfter;
    EXPECT_EQ(ReadFile(source), data);
  }
}

// Each failure raises an Exception whose message starts with the system-error header, quotes the
// source and target, and contains the system text; the move cases, all missing paths, must also
// show code 2 and the "Cannot move" line.
TEST(FileCopy, FailuresNameBothPaths) {
  TTestEnvironment env;
  WriteFile(env.File("a"), "a");
  QDir().mkpath(env.File("folder"));
  struct Case {
    QString source, target;
    bool move;
    const char* text;
  };
  const std::vector<Case> cases = {
      {env.File("missing"), env.File("b"), false, "No such file or directory"},
      {env.File("missing"), env.File("b"), true, "No such file or directory"},
      {env.File("a"), env.File("no/such/folder/b"), false, "No such file or directory"},
      {env.File("a"), env.File("no/such/folder/b"), true, "No such file or directory"},
      {env.File("folder"), env.File("b"), false, "Is a directory"},
  };
  for (const auto& c : cases) {
    try {
      if (c.move)
        MoveFileWithProgress(c.source, c.target, TExistingTarget::Replace);
      else
        CopyFileWithProgress(c.source, c.target, TExistingTarget::Replace);
      ADD_FAILURE() << "no error for " << c.source.toStdString();
    } catch (const Exception& e) {
      const QString m = e.Message();
      EXPECT_TRUE(m.startsWith(c.move ? "System Error.  Code: 2.\r\nCannot move \"" : "System Error.  Code: ") &&
                  m.contains("\"" + c.source + "\" to \"" + c.target + "\"") && m.contains(c.text))
          << m.toStdString();
    }
  }
  // The failed attempts must not touch the existing source file.
  EXPECT_EQ(ReadFile(env.File("a")), "a");
}

// On one file system the move replaces the target, removes the source, still reports the full size
// as progress, and also moves a whole folder tree.
TEST(FileMove, RenamesWithinOneFileSystem) {
  TTestEnvironment env;
  const QString source = env.File("d.fdb"), target = env.File("d.original");
  const QByteArray data = RandomBytes(Chunk + 3);
  WriteFile(source, data);
  WriteFile(target, "replaced");
  TProgressLog log;
  MoveFileWithProgress(source, target, TExistingTarget::Replace, log.Callback());
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_EQ(ReadFile(target), data);
  EXPECT_EQ(log.Last, data.size());
  EXPECT_EQ(log.Total, data.size());

  QDir().mkpath(env.File("dir/sub"));
  MoveFileWithProgress(env.File("dir"), env.File("moved"), TExistingTarget::Fail);
  EXPECT_TRUE(QFileInfo(env.File("moved/sub")).isDir());
}

// Needs a folder on another device and is skipped when none is found.
TEST(FileMove, CopiesAcrossFileSystemsAndDeletesTheSourceAfterwards) {
  TTestEnvironment env;
  const QString otherRoot = OtherFileSystemRoot(env.Path());
  if (otherRoot.isEmpty()) GTEST_SKIP() << "no second writable file system on this machine";
  // QTemporaryDir fills in the XXXXXX and removes the folder with its contents on destruction.
  QTemporaryDir other(otherRoot + "/hv-move-XXXXXX");
  ASSERT_TRUE(other.isValid());

  const QByteArray data = RandomBytes(2 * Chunk + 1);
  const QString source = other.filePath("hvpack_146.zip"), target = env.File("hvpack_146.zip");
  WriteFile(source, data);

  TProgressLog cancel;
  cancel.CancelAfter = Chunk;
  // A move cancelled partway keeps the source and leaves no file in the target folder.
  EXPECT_THROW(MoveFileWithProgress(source, target, TExistingTarget::Replace, cancel.Callback()), Exception);
  EXPECT_EQ(ReadFile(source), data);
  EXPECT_EQ(Entries(env.Path()), QStringList({"appdata"}));

  WriteFile(target, "old");
  TProgressLog log;
  MoveFileWithProgress(source, target, TExistingTarget::Replace, log.Callback());
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_EQ(ReadFile(target), data);
  EXPECT_TRUE(log.Ordered);
  // More than two reports for 2097153 bytes show that progress is given while the copy runs.
  EXPECT_GT(log.Calls, 2);
  EXPECT_EQ(log.Last, data.size());
  EXPECT_EQ(Entries(env.Path()), QStringList({"appdata", "hvpack_146.zip"}));
  // The source folder on the other device must be left empty.
  EXPECT_TRUE(Entries(other.path()).isEmpty());

  // And back again, into a folder that refuses the copy: the source stays.
  QDir().mkpath(other.filePath("ro"));
  ::chmod(QFile::encodeName(other.filePath("ro")).constData(), 0555);
  // A process that may write despite mode 0555, such as one run as root, cannot test this, so the
  // check runs only when write access is really denied.
  if (::access(QFile::encodeName(other.filePath("ro")).constData(), W_OK) != 0) {
    EXPECT_THROW(MoveFileWithProgress(target, other.filePath("ro/x.zip"), TExistingTarget::Replace), Exception);
    // The failed move back must leave its source intact.
    EXPECT_EQ(ReadFile(target), data);
  }
}
