#include "PackageArchives.h"
#include "TRecordingLog.h"
#include "TempDir.h"

#include "Messages.h"
#include "packages/PackageUnpack.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PackageArchives;

namespace {

// A package as the update server lays it out, written into Folder; returns the names in the
// order the archive should hold them.
QStringList WritePackageTree(const QString& folder) {
  WriteFile(folder + "/updDB/DB0000145/_Version.DBU", "#7.9\r\n@NOBACKUP\r\nscript.sql\r\n");
  WriteFile(folder + "/updDB/DB0000145/script.sql", "create table t (i integer);\n");
  WriteFile(folder + "/updDB/DB0000145/setup.bin", "#!/bin/sh\nexit 0\n",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                QFileDevice::ExeGroup);
  WriteFile(folder + "/updFiles/FU000145.upd", "[files]\n");
  WriteFile(folder + "/updFiles/FU000145/app.dll", QByteArray(70000, 'x') + QByteArray(300, '\0'));
  WriteFile(folder + "/updFiles/FU000145/notes.update", "a content file whose name holds .upd");
  WriteFile(folder + "/readme.txt", "used by nothing");
  QDir().mkpath(folder + "/empty");
  return {"updDB/",
          "updDB/DB0000145/",
          "updDB/DB0000145/_Version.DBU",
          "updDB/DB0000145/script.sql",
          "updDB/DB0000145/setup.bin",
          "updFiles/",
          "updFiles/FU000145.upd",
          "updFiles/FU000145/",
          "updFiles/FU000145/app.dll",
          "updFiles/FU000145/notes.update",
          "readme.txt",
          "empty/"};
}

class PackageUnpackTest : public ::testing::Test {
protected:
  QString Unpack() const { return FEnv.File("~unpack"); }
  QString MakePackage(const QStringList& options = {}) {
    const QString archive = FEnv.File("hvpack_145.zip");
    Zip(FEnv.File("src"), archive, WritePackageTree(FEnv.File("src")), options);
    return archive;
  }
  TTestEnvironment FEnv;
  TRecordingLog FLog;
};

TEST_F(PackageUnpackTest, ZipMadePackageUnpacksIntoTheTreeAndNamesItsUpdatesByPosition) {
  for (const QStringList& options : {QStringList(), QStringList{"-0"}}) {
    const QString archive = MakePackage(options);
    QDir(Unpack()).removeRecursively();
    QStringList progress;
    auto package =
        UnpackPackageArchive(145, archive, Unpack(), FLog, [&](int i, int count, const QString& name, qint64 size) {
          progress << QString("%1/%2 %3 %4").arg(i).arg(count).arg(name).arg(size);
        });
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Number, 145);
    EXPECT_EQ(package->DBUpdates, QStringList({"DB0000145"}));  // one item, however many files the folder holds
    // The content file "notes.update" names the file update a second time.
    EXPECT_EQ(package->Updates, QStringList({"FU000145", "FU000145"}));
    EXPECT_EQ(Tree(Unpack()), Tree(FEnv.File("src")));
    ASSERT_EQ(progress.size(), 12);
    EXPECT_EQ(progress[2].toStdString(), "2/12 updDB/DB0000145/_Version.DBU 29");
    EXPECT_EQ(progress[8].toStdString(), "8/12 updFiles/FU000145/app.dll 70300");
    // Installer programs stay executable.
    EXPECT_TRUE(QFileInfo(Unpack() + "/updDB/DB0000145/setup.bin").isExecutable());
    EXPECT_FALSE(QFileInfo(Unpack() + "/readme.txt").isExecutable());
    EXPECT_TRUE(FLog.Lines.isEmpty());
  }
}

TEST_F(PackageUnpackTest, OnlyEntriesUnderBothPrefixesNameUpdates) {
  // The name is taken at a fixed position, so the prefix must start the entry's name.
  WriteFile(FEnv.File("src/updFiles/FU000001.upd"), "1");
  WriteFile(FEnv.File("src/updFiles/FU000002.upd"), "2");
  WriteFile(FEnv.File("src/other/updDB/_Version.DBU"), "x");
  WriteFile(FEnv.File("src/updDB/DB0000003/_version.dbu"), "lower case does not count");
  const QString archive = FEnv.File("p.zip");
  Zip(FEnv.File("src"), archive,
      {"updFiles/FU000001.upd", "updFiles/FU000002.upd", "other/updDB/_Version.DBU", "updDB/DB0000003/_version.dbu"});
  auto package = UnpackPackageArchive(1, archive, Unpack(), FLog);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->Updates, QStringList({"FU000001", "FU000002"}));
  EXPECT_EQ(package->DBUpdates, QStringList({"updDB/_Ve"}));  // "other/updDB/..." read by position
}

TEST_F(PackageUnpackTest, UnsafeEntryNameStopsBeforeAnythingIsWritten) {
  for (const char* bad :
       {"../evil.txt", "/abs/evil.txt", "C:/evil.txt", "updDB/../../evil.txt", "updDB\\..\\evil.txt"}) {
    const QString archive = FEnv.File("bad.zip");
    PythonZip(archive, {{"updFiles/FU000001.upd", "fine"}, {bad, "evil"}});
    QDir(Unpack()).removeRecursively();
    QDir().mkpath(Unpack());
    try {
      UnpackPackageArchive(1, archive, Unpack(), FLog);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString("\"%1\"").arg(bad))) << e.what();
      EXPECT_TRUE(e.Message().contains(archive)) << e.what();
    }
    EXPECT_TRUE(Tree(Unpack()).isEmpty()) << bad;
    EXPECT_FALSE(QFileInfo::exists(FEnv.File("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists("/abs/evil.txt"));
  }
}

TEST_F(PackageUnpackTest, RecordedModeIsAppliedWithoutSpecialBits) {
  const QString archive = FEnv.File("modes.zip");
  PythonZip(archive, {{"updDB/DB0000001/install.run", "#!/bin/sh\n", 0104755},  // setuid requested
                      {"updDB/DB0000001/data.txt", "d", 02640},                 // setgid requested
                      {"updDB/DB0000001/readonly.txt", "r", 0444}});
  ASSERT_TRUE(UnpackPackageArchive(1, archive, Unpack(), FLog));
  const auto mode = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(Unpack() + "/updDB/DB0000001/" + name).constData(), &st), 0);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode("install.run"), 0755u);
  EXPECT_EQ(mode("data.txt"), 0640u);
  EXPECT_EQ(mode("readonly.txt"), 0644u);  // the owner keeps write access to the run's own copy
}

TEST_F(PackageUnpackTest, ArchiveWithoutEntriesIsSkipped) {
  const QString empty = FEnv.File("empty.zip"), blank = FEnv.File("blank.zip");
  PythonZip(empty, {});
  WriteFile(blank, "");
  for (const QString& archive : {empty, blank}) {
    bool called = false;
    EXPECT_EQ(
        UnpackPackageArchive(1, archive, Unpack(), FLog, [&](int, int, const QString&, qint64) { called = true; }),
        nullptr);
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
  }
}

// Files that are no sound archive, and archives in forms this program does not read: each is
// refused with its own text, naming the file, before anything is written.
TEST_F(PackageUnpackTest, FilesThatAreNoSoundArchiveAreRefusedBeforeAnythingIsWritten) {
  const QString good = MakePackage();
  const QByteArray goodBytes = ReadFile(good);
  const QString src = FEnv.File("src"), name = FEnv.File("case.zip"), upd = "updFiles/FU000145.upd";
  const auto damaged = [&](const QString& reason) { return Format(Msg::ZipDamagedFmt, {name, reason}); };
  const auto unsupported = [&](const QString& feature) {
    return Format(Msg::ZipUnsupportedEntryFmt, {name, upd, feature});
  };
  const auto python = [&](const char* body) {
    RunTool("python3",
            {"-c", QString("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n    ") + body, name});
  };
  struct Case {
    const char* Name;
    std::function<void()> Make;
    QString Error;
  };
  const std::vector<Case> cases = {
      {"an HTML error page sent with status 200",
       [&] { WriteFile(name, "<!DOCTYPE html>\n<html><body><h1>Internal error</h1></body></html>\n"); },
       damaged(Msg::ZipNotAnArchive)},
      {"other bytes", [&] { WriteFile(name, QByteArray(3000, '\x1f')); }, damaged(Msg::ZipNotAnArchive)},
      {"stray bytes before the archive", [&] { WriteFile(name, "JUNK" + goodBytes); }, damaged(Msg::ZipNotAnArchive)},
      {"cut between entries", [&] { WriteFile(name, goodBytes.left(LocalHeaderOffsets(good)[3])); },
       damaged(Format(Msg::ZipTruncatedFmt, {3}))},
      {"table of contents lists more records than entries",
       [&] {
         // The second entry cut out, the end record moved along: two records, one entry.
         PythonZip(name, {{"updFiles/FU000001.upd", "a"}, {"updFiles/FU000002.upd", "b"}});
         QByteArray bytes = ReadFile(name);
         const qint64 second = LocalHeaderOffsets(name)[1];
         const qint64 central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
         bytes.remove(second, central - second);
         const qint64 end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
         for (int i = 0; i < 4; ++i) bytes[end + 16 + i] = static_cast<char>((second >> (8 * i)) & 0xFF);
         WriteFile(name, bytes);
       },
       damaged(Format(Msg::ZipMoreRecordsFmt, {2, 1}))},
      {"data descriptor that disagrees with the table of contents",
       [&] {
         RunTool("sh", {"-c", "zip -q - \"$1\" | cat > \"$0\"", name, upd}, src);
         QByteArray bytes = ReadFile(name);
         const qint64 descriptor = bytes.indexOf(QByteArray("PK\x07\x08", 4));
         ASSERT_GT(descriptor, 0);
         bytes[descriptor + 4] = static_cast<char>(bytes[descriptor + 4] ^ 0x01);  // its CRC
         WriteFile(name, bytes);
       },
       damaged(Format(Msg::ZipEntryMismatchFmt, {upd}))},
      {"ZIP64", [&] { python("with z.open('updFiles/FU000145.upd', 'w', force_zip64=True) as f: f.write(b'x')"); },
       unsupported(Msg::ZipFeatureZip64)},
      {"encryption",
       [&] {
         Zip(src, name, {upd}, {"-P", "secret"});
       },
       unsupported(Msg::ZipFeatureEncryption)},
      {"bzip2", [&] { python("z.writestr('updFiles/FU000145.upd', 'x' * 100, zipfile.ZIP_BZIP2)"); },
       unsupported(Format(Msg::ZipFeatureMethodFmt, {12}))},
      {"symbolic link",
       [&] {
         QFile::link("FU000145.upd", src + "/updFiles/link.upd");
         Zip(src, name, {upd, "updFiles/link.upd"}, {"-y"});
       },
       Format(Msg::ZipSymbolicLinkFmt, {name, "updFiles/link.upd"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(name);
    c.Make();
    EXPECT_EQ(FailureOf([&] { UnpackPackageArchive(145, name, Unpack(), FLog); }), c.Error);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
  }
}

TEST_F(PackageUnpackTest, ExistingTargetIsReplacedOnlyWhereTheGuardAllows) {
  const QString archive = MakePackage();
  // Below a marked folder, an older file and a folder standing where a file belongs are replaced.
  WriteFile(Unpack() + "/readme.txt", "old");
  WriteFile(Unpack() + "/updFiles/FU000145.upd/stale.txt", "a folder in the way");
  ASSERT_TRUE(UnpackPackageArchive(145, archive, Unpack(), FLog));
  EXPECT_EQ(ReadFile(Unpack() + "/readme.txt"), "used by nothing");
  EXPECT_EQ(ReadFile(Unpack() + "/updFiles/FU000145.upd"), "[files]\n");

  // A path without any marker is never replaced: the unpack stops naming the file.
  const QString plain = FEnv.File("plain");
  WriteFile(plain + "/readme.txt", "keep me");
  FLog.Lines.clear();
  WriteFile(FEnv.File("src2/readme.txt"), "new");
  const QString small = FEnv.File("small.zip");
  Zip(FEnv.File("src2"), small, {"readme.txt"});
  try {
    UnpackPackageArchive(1, small, plain, FLog);
    ADD_FAILURE() << "an unguarded file was replaced";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + plain + "/readme.txt\"")) << e.what();
  }
  EXPECT_EQ(ReadFile(plain + "/readme.txt"), "keep me");
  ASSERT_EQ(FLog.Lines.size(), 1);
  EXPECT_EQ(FLog.Lines[0].Text, "Warning: Cannot delete file: " + plain + "/readme.txt");
  EXPECT_EQ(FLog.Lines[0].Color, TLogColor::clRed);
}

TEST_F(PackageUnpackTest, DamagedEntryLeavesNoFileOfItself) {
  const QString archive = MakePackage();
  QByteArray bytes = ReadFile(archive);
  const QList<qint64> offsets = LocalHeaderOffsets(archive);
  // Flip a byte inside app.dll's data (entry 8): its CRC no longer matches.
  const qint64 dataStart = offsets[8] + 30 + QByteArray("updFiles/FU000145/app.dll").size();
  const int extra =
      static_cast<unsigned char>(bytes[offsets[8] + 28]) | (static_cast<unsigned char>(bytes[offsets[8] + 29]) << 8);
  bytes[dataStart + extra + 5] = static_cast<char>(bytes[dataStart + extra + 5] ^ 0x55);
  const QString damaged = FEnv.File("damaged.zip");
  WriteFile(damaged, bytes);
  EXPECT_THROW(UnpackPackageArchive(145, damaged, Unpack(), FLog), Exception);
  EXPECT_FALSE(QFileInfo::exists(Unpack() + "/updFiles/FU000145/app.dll"));
  EXPECT_TRUE(QDir(Unpack() + "/updFiles/FU000145").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
