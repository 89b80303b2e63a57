/*
 * Tests the package-file helpers: archive names, edition folders, where the cache lives, the
 * marker rule CanDeletePath uses before anything may be deleted, and how DeleteFolder handles
 * unmarked trees, blank or root paths, symbolic links and marked subfolders. A TRecordingLog
 * collects the text and color of each log line: red for warnings and errors, black for removals.
 * The last test checks that TPackage's update lists drop blank names and keep the others in order.
 */
#include "PackageArchives.h"
#include "TRecordingLog.h"
#include "TempDir.h"

#include "packages/PackageFiles.h"
#include "packages/TPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using PackageArchives::WriteFile;

namespace {

const QString kWarning = "Warning: Cannot delete file: ";
// The system-folder error always shows "(\)" in its text, whatever path was passed in.
const QString kSystemFolder = "Error: Cannot delete folder: (\\).  This is a system folder.";

TEST(PackageFilesTest, ArchiveNamesAndEditionFolders) {
  EXPECT_EQ(PackageFileName(145), "hvpack_145.zip");
  EXPECT_EQ(PackageFileName(7), "hvpack_7.zip");
  EXPECT_EQ(EditionFolder(1), "quorvel");
  // Every edition other than 1, negative ones included, maps to kq4_mvt.
  for (int edition : {0, 2, 3, -1}) EXPECT_EQ(EditionFolder(edition), "kq4_mvt") << edition;
}

TEST(PackageFilesTest, CacheFolderIsInTheUpdaterDataFolder) {
  TTestEnvironment env;
  EXPECT_EQ(PackageCacheFolder(), env.UpdaterDataFolder() + "Downloaded Packages/");
}

TEST(PackageFilesTest, CanDeletePathNeedsAMarkerWrittenExactly) {
  const struct {
    const char* Path;
    bool Allowed;
  } cases[] = {
      {"/tmp/~A1B2/updFiles/FU000145.upd", true},
      {"/tmp/x/updDB/DB0000145", true},
      {"/var/lib/Dravon Software/Halvera/Web Update/Downloaded Packages/hvpack_1.zip", true},
      {"/tmp/~3F2A", true},
      {"/home/admin/Data", false},
      {"/tmp/x/updfiles/a", false},             // case matters
      {"/tmp/x/downloaded packages/a", false},  // case matters
      {"", false},
  };
  for (const auto& c : cases) {
    TRecordingLog log;
    EXPECT_EQ(CanDeletePath(c.Path, log), c.Allowed) << c.Path;
    if (c.Allowed) {
      EXPECT_TRUE(log.Lines.isEmpty()) << c.Path;
    } else {
      ASSERT_EQ(log.Lines.size(), 1) << c.Path;
      EXPECT_EQ(log.Lines[0].Text, kWarning + c.Path);
      EXPECT_EQ(log.Lines[0].Color, TLogColor::clRed);
    }
  }
}

TEST(PackageFilesTest, DeleteFolderWithoutMarkerDeletesNothingAndWarnsPerFileAndFolder) {
  TTestEnvironment env;
  const QString data = env.File("Data");
  // Guards against the test folder's own path carrying a marker, which would let DeleteFolder
  // really delete the tree.
  ASSERT_FALSE(data.contains("~") || data.contains("upd") || data.contains("Downloaded Packages"));
  WriteFile(data + "/a.txt", "a");
  WriteFile(data + "/.hidden", "h");
  WriteFile(data + "/sub/b.txt", "b");

  TRecordingLog log;
  DeleteFolder(data, log);

  EXPECT_EQ(PackageArchives::ReadFile(data + "/a.txt"), "a");
  EXPECT_EQ(PackageArchives::ReadFile(data + "/.hidden"), "h");
  EXPECT_EQ(PackageArchives::ReadFile(data + "/sub/b.txt"), "b");
  // Nothing is deleted, and one warning is logged per entry: the folder's files (hidden ones
  // included), then the subfolder's contents, then the subfolder, and the folder itself last.
  EXPECT_EQ(log.Texts(), QStringList({kWarning + data + "/.hidden", kWarning + data + "/a.txt",
                                      kWarning + data + "/sub/b.txt", kWarning + data + "/sub", kWarning + data}));
  for (const auto& line : log.Lines) EXPECT_EQ(line.Color, TLogColor::clRed);
}

TEST(PackageFilesTest, DeleteFolderRefusesBlankPathsAndTheRoot) {
  // Blank paths, paths padded with spaces, and a slash or backslash root are all refused with the
  // same one error.
  for (const char* path : {"", "   ", " \\ ", "\\", "/", " / "}) {
    TRecordingLog log;
    DeleteFolder(path, log);
    ASSERT_EQ(log.Lines.size(), 1) << '"' << path << '"';
    EXPECT_EQ(log.Lines[0].Text, kSystemFolder);
    EXPECT_EQ(log.Lines[0].Color, TLogColor::clRed);
  }
}

TEST(PackageFilesTest, DeleteFolderRemovesAMarkedTreeButNeverFollowsLinks) {
  TTestEnvironment env;
  const QString outside = env.File("Keep");
  WriteFile(outside + "/precious.txt", "p");
  const QString cache = env.File("Downloaded Packages");
  WriteFile(cache + "/hvpack_1.zip", "1");
  WriteFile(cache + "/.partial", "x");
  WriteFile(cache + "/old/hvpack_0.zip", "0");
  // A link inside the marked cache points at a folder outside it; after the deletion the outside
  // file must still exist.
  ASSERT_TRUE(QFile::link(outside, cache + "/link-to-keep"));

  TRecordingLog log;
  DeleteFolder(cache + "/", log);

  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_EQ(PackageArchives::ReadFile(outside + "/precious.txt"), "p");
  EXPECT_TRUE(log.Texts().contains("Removing Folder: " + cache + "/old"));
  EXPECT_TRUE(log.Texts().contains("Removing Folder: " + cache + "/"));
  // All lines are black, so no warning was needed for the tree or for the link.
  for (const auto& line : log.Lines) EXPECT_EQ(line.Color, TLogColor::clBlack) << line.Text.toStdString();
}

TEST(PackageFilesTest, DeleteFolderRemovesALinkedFolderAsTheLinkOnly) {
  // With or without a trailing slash, only the link is removed, its target keeps its files, and
  // the one log line names the path as it was passed.
  for (const QString tail : {"", "/"}) {
    TTestEnvironment env;
    const QString target = env.File("elsewhere/packages");
    WriteFile(target + "/hvpack_1.zip", "1");
    const QString cache = env.File("Downloaded Packages");
    ASSERT_TRUE(QFile::link(target, cache));

    TRecordingLog log;
    DeleteFolder(cache + tail, log);

    EXPECT_FALSE(QFileInfo(cache).isSymLink());
    EXPECT_EQ(PackageArchives::ReadFile(target + "/hvpack_1.zip"), "1");
    EXPECT_EQ(log.Texts(), QStringList{"Removing Folder: " + cache + tail});
  }
}

// The unmarked folder keeps keep.txt and is itself refused, with the last warning, but the marked
// updDB subfolder inside it is removed.
TEST(PackageFilesTest, UnmarkedFolderKeepsItsUnmarkedFilesButLosesAMarkedSubfolder) {
  TTestEnvironment env;
  const QString data = env.File("Data");
  WriteFile(data + "/keep.txt", "k");
  WriteFile(data + "/updDB/DB0000001/_Version.DBU", "#1.0\n");
  TRecordingLog log;
  DeleteFolder(data, log);
  EXPECT_EQ(PackageArchives::ReadFile(data + "/keep.txt"), "k");
  EXPECT_FALSE(QFileInfo::exists(data + "/updDB"));
  EXPECT_EQ(log.Texts().last(), kWarning + data);
}

// Names made only of blanks are ignored. Other names are kept exactly as given, surrounding spaces
// included, in order and with duplicates; empty names given to the constructor leave both lists
// empty.
TEST(PackageTest, ListsKeepNonBlankNamesInOrderWithDuplicates) {
  TPackage empty(145, "", "");
  EXPECT_EQ(empty.Number, 145);
  EXPECT_FALSE(empty.HasDBUpdates());
  EXPECT_FALSE(empty.HasUpdates());

  TPackage p(146, "FU000146", "DB0000146");
  p.AddUpdate("  ");
  p.AddDBUpdate("\t");
  p.AddUpdate("FU000146");
  p.AddUpdate(" FX ");
  EXPECT_EQ(p.DBUpdates, QStringList({"DB0000146"}));
  EXPECT_EQ(p.Updates, QStringList({"FU000146", "FU000146", " FX "}));
  EXPECT_TRUE(p.HasDBUpdates());
  EXPECT_TRUE(p.HasUpdates());
}

}  // namespace
