/*
 * Tests the file helpers from Utilities against a TTestEnvironment folder: creating folder paths,
 * building unique temporary names and folders, deleting files or renaming them aside when they are
 * locked, and reading file sizes by name or wildcard. TLockHolder runs a separate python3 process
 * that takes an exclusive lock with either flock or lockf and keeps it until the holder is
 * destroyed, so IsFileLocked and DeleteOrRenameFile meet a lock owned by another process. Tests
 * that change the current folder or TMPDIR restore them before asserting on the results.
 */
#include "TestFiles.h"
#include "libs/Utilities.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Another process that holds a lock on File until it is stopped.
class TLockHolder {
public:
  // With -c, the extra arguments become sys.argv[1] and sys.argv[2], naming the file and the lock
  // kind; the script prints "locked" only once the lock is held, then sleeps to keep it.
  TLockHolder(const QString& file, const char* kind) {
    FProcess.start("python3", {"-c",
                               "import fcntl, sys, time\n"
                               "f = open(sys.argv[1], 'r+')\n"
                               "(fcntl.flock if sys.argv[2] == 'flock' else fcntl.lockf)(f, fcntl.LOCK_EX)\n"
                               "print('locked', flush=True)\n"
                               "time.sleep(60)\n",
                               file, kind});
    // Locked is true only if output arrives within ten seconds and begins with "locked".
    Locked = FProcess.waitForReadyRead(10000) && FProcess.readAll().startsWith("locked");
  }
  // The lock ends with the process, so waiting for it to finish makes sure the file is free before
  // the next step.
  ~TLockHolder() {
    FProcess.kill();
    FProcess.waitForFinished();
  }
  bool Locked = false;

private:
  QProcess FProcess;
};

}  // namespace

// Every missing level down to x/y/z is created, a trailing slash is allowed, and the call returns
// false when nothing was created: an empty name, the root, or a folder that already exists with or
// without a trailing slash.
TEST(ForceDirectoryPath, CreatesMissingFoldersOnly) {
  TTestEnvironment env;
  const QString deep = env.File("x/y/z");
  EXPECT_TRUE(ForceDirectoryPath(deep + "/"));
  EXPECT_TRUE(QFileInfo(env.File("x")).isDir());
  EXPECT_TRUE(QFileInfo(env.File("x/y")).isDir());
  EXPECT_TRUE(QFileInfo(deep).isDir());

  struct Case {
    QString folder;
    bool result;
  };
  const std::vector<Case> cases = {{"", false},   {"/", false},        {"//", false},
                                   {deep, false}, {env.Path(), false}, {env.Path() + "/", false}};
  for (const auto& c : cases) EXPECT_EQ(ForceDirectoryPath(c.folder), c.result) << c.folder.toStdString();
}

// A relative name is resolved against the current folder; the old folder is restored before the
// checks so a failure cannot leave it changed.
TEST(ForceDirectoryPath, ShortAndRelativeNamesAreCreated) {
  TTestEnvironment env;
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(env.Path()));
  const bool relative = ForceDirectoryPath("a/bc/d");
  QDir::setCurrent(old);
  EXPECT_TRUE(relative);
  EXPECT_TRUE(QFileInfo(env.File("a/bc/d")).isDir());
}

TEST(ForceDirectoryPath, AFileInTheWayIsAttemptedAndLeftAlone) {
  TTestEnvironment env;
  WriteFile(env.File("f"), "data");
  EXPECT_TRUE(ForceDirectoryPath(env.File("f")));  // attempted; callers test for the folder
  EXPECT_TRUE(QFileInfo(env.File("f")).isFile());
}

// GetUniqueTempFileName returns an absolute name of a file that does not exist yet, in the given
// folder or in QDir::tempPath when the folder is empty; the extension gets exactly one dot whether
// passed as "tmp" or ".cfg", an empty one gives no suffix, and the listing afterwards shows no
// file was created.
TEST(TempNames, UniqueTempFileNameHasTheAskedExtensionAndNoFile) {
  TTestEnvironment env;
  struct Case {
    QString folder, prefix, ext;
    QString expectedSuffix;
  };
  const std::vector<Case> cases = {
      {env.Path(), "$hv", "tmp", ".tmp"}, {env.Path() + "/", "$hvlong", ".cfg", ".cfg"}, {"", "~", "", ""}};
  for (const auto& c : cases) {
    const QString name = GetUniqueTempFileName(c.folder, c.prefix, c.ext);
    const QFileInfo info(name);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(info.isAbsolute());
    EXPECT_FALSE(info.exists()) << name.toStdString();
    const QString folder = c.folder.isEmpty() ? QDir::tempPath() : env.Path();
    EXPECT_EQ(info.absolutePath().toStdString(), folder.toStdString());
    // Only the first three prefix characters are checked, so "$hvlong" just has to start with
    // "$hv".
    EXPECT_TRUE(info.fileName().startsWith(c.prefix.left(3))) << name.toStdString();
    EXPECT_EQ(info.suffix().isEmpty(), c.expectedSuffix.isEmpty()) << name.toStdString();
    EXPECT_TRUE(name.endsWith(c.expectedSuffix)) << name.toStdString();
  }
  EXPECT_EQ(QDir(env.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"appdata"}));
  // A folder that does not exist gives an empty name.
  EXPECT_TRUE(GetUniqueTempFileName(env.File("missing"), "$hv", "tmp").isEmpty());
}

TEST(TempNames, TempFolderEndsWithSeparator) {
  EXPECT_TRUE(GetTempFolder().endsWith('/'));
  EXPECT_TRUE(QFileInfo(GetTempFolder()).isDir());
}

// CreateTempFolder places its folders under TMPDIR; two calls must give different folders named
// "~" plus uppercase hex digits, unreadable by group and others and unwritable by others.
TEST(TempNames, CreateTempFolderMakesANewPrivateFolder) {
  TTestEnvironment env;
  const QByteArray old = qgetenv("TMPDIR");
  qputenv("TMPDIR", env.Path().toUtf8());
  QString first, second;
  const bool made = CreateTempFolder(first) && CreateTempFolder(second);
  // TMPDIR is restored before the ASSERT so a failed call cannot leave it changed for later tests.
  qputenv("TMPDIR", old);
  ASSERT_TRUE(made);
  EXPECT_NE(first, second);
  for (const QString& folder : {first, second}) {
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.absolutePath(), env.Path());
    EXPECT_TRUE(QRegularExpression("^~[0-9A-F]+$").match(info.fileName()).hasMatch()) << folder.toStdString();
    EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
  }
}

TEST(DeleteOrRenameFile, LockedFilesAreRenamedOthersDeleted) {
  TTestEnvironment env;
  for (const char* kind : {"flock", "lockf"}) {
    const QString file = env.File(QString("db_%1.fdb").arg(kind));
    WriteFile(file, "locked");
    WriteFile(env.File(QString("db_%1.$hv").arg(kind)), "older");
    TLockHolder holder(file, kind);
    ASSERT_TRUE(holder.Locked) << kind;
    EXPECT_TRUE(IsFileLocked(file)) << kind;
    EXPECT_TRUE(DeleteOrRenameFile(file)) << kind;
    EXPECT_FALSE(QFile::exists(file));
    QFile renamed(env.File(QString("db_%1.$hv").arg(kind)));
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), "locked");  // the older file of that name was replaced
  }

  const QString readOnly = env.File("readonly");
  WriteFile(readOnly, "r");
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  // A read-only file also counts as locked; having no extension, it gets .$hv appended.
  EXPECT_TRUE(IsFileLocked(readOnly));
  EXPECT_TRUE(DeleteOrRenameFile(readOnly));
  EXPECT_TRUE(QFile::exists(env.File("readonly.$hv")));

  const QString plain = env.File("plain.txt");
  WriteFile(plain, "p");
  // An unlocked file is simply deleted, which DeleteOrRenameFile reports as false, and no renamed
  // copy appears.
  EXPECT_FALSE(IsFileLocked(plain));
  EXPECT_FALSE(DeleteOrRenameFile(plain));
  EXPECT_FALSE(QFile::exists(plain));
  EXPECT_FALSE(QFile::exists(env.File("plain.$hv")));
}

// A missing file and a folder are neither locked nor touched, and both give false.
TEST(DeleteOrRenameFile, MissingFilesAndFoldersAreLeft) {
  TTestEnvironment env;
  EXPECT_FALSE(IsFileLocked(env.File("missing")));
  EXPECT_FALSE(DeleteOrRenameFile(env.File("missing")));
  QDir(env.Path()).mkdir("sub");
  EXPECT_FALSE(IsFileLocked(env.File("sub")));
  EXPECT_FALSE(DeleteOrRenameFile(env.File("sub")));
  EXPECT_TRUE(QFileInfo(env.File("sub")).isDir());
}

// GetFileSizeByName reports 64-bit sizes, here 5368709127 bytes, resolves * and ? to a matching
// file, gives 0 for a folder, and gives -1 for a missing file, a wildcard without a match, a
// missing folder or an empty name.
TEST(GetFileSizeByName, SizesBeyondFourGiBWildcardsAndMissing) {
  TTestEnvironment env;
  const qint64 big = 5LL * 1024 * 1024 * 1024 + 7;
  QFile sparse(env.File("medical.fdb"));
  ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
  // resize extends the file without writing 5 GiB of data.
  ASSERT_TRUE(sparse.resize(big));
  sparse.close();
  WriteFile(env.File("a.fbk"), QByteArray(10, 'x'));
  WriteFile(env.File("b.fbk"), QByteArray(20, 'x'));
  QDir(env.Path()).mkdir("folder");

  struct Case {
    QString name;
    qint64 size;
  };
  const std::vector<Case> cases = {
      {env.File("medical.fdb"), big}, {env.File("*.fdb"), big},        {env.File("?.fbk"), 10},
      {env.File("b*"), 20},           {env.File("missing"), -1},       {env.File("*.gdb"), -1},
      {env.File("folder"), 0},        {env.File("missing/a.fbk"), -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileSizeByName(c.name), c.size) << c.name.toStdString();

  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(env.Path()));
  // sub does not exist, yet "sub/../b.fbk" must still be found relative to the current folder.
  const qint64 relative = GetFileSizeByName("sub/../b.fbk");
  QDir::setCurrent(old);
  EXPECT_EQ(relative, 20);
}
