/*
 * Checks the zip reader TZipFile against archives written by zip, Python's zipfile and bsdtar, and
 * against bytes damaged on purpose. Archives come from tools run through RunTool and are loaded
 * from a file or from bytes behind a QBuffer. Entries are then extracted with ExtractEntry or
 * ExtractEntryToFile. One test unpacks the way an update run does, with CheckArchive before any
 * write, and compares the tree and permission bits with unzip's result. Other tests patch header
 * fields by offset to provoke CRC, size and truncation errors, and pin the messages, the refusal
 * of names leaving the target, and name decoding.
 */
#include "Messages.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "packages/TZipFile.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs a tool in Folder and fails the test unless it ends normally with exit code 0 within 60
// seconds. A failed ASSERT only returns from this helper, so the caller's later checks fail next.
void RunTool(const QString& program, const QStringList& args, const QString& folder = QString()) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(program, args);
  ASSERT_TRUE(p.waitForFinished(60000)) << program.toStdString();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
}

// Writes Value little-endian, lowest byte first, as zip headers store it; the four bytes from
// Offset must already exist.
void PatchU32(QByteArray& data, qsizetype offset, quint32 value) {
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads in the same little-endian order, starting at the highest byte and shifting each lower byte
// in.
quint32 ReadU32(const QByteArray& data, qsizetype offset) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[offset + i]);
  return v;
}

// Where the data of the first local entry starts.
qsizetype FirstDataOffset(const QByteArray& data) {
  const auto u16 = [&](qsizetype o) {
    return static_cast<unsigned char>(data[o]) | (static_cast<unsigned char>(data[o + 1]) << 8);
  };
  // The local header's fixed part is 30 bytes. The name length at offset 26 and the extra length
  // at 28 follow it, so the data starts at 30 + name + extra.
  return 30 + u16(26) + u16(28);
}

// Rw is mode 0600 and Rwxr_xr_x is 0755, the modes the reader must report for private.key and
// setup.exe.
constexpr auto Rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto Rwxr_xr_x = Rw | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther;

// A package-like tree: compressible and incompressible files (one larger than the reader's
// buffer), an empty file, nested and empty folders, an executable and a private file.
void MakeSourceTree(const QString& root) {
  QByteArray text;
  for (int i = 0; i < 20000; ++i) text += "create table t" + QByteArray::number(i) + " (id integer);\n";
  // 700 KiB of random words from a fixed seed: the same bytes on every run, too random to
  // compress, and larger than the reader's buffer.
  QByteArray noise(700 * 1024, '\0');
  QRandomGenerator gen(42);
  // fillRange takes a count of 32-bit words, so the byte size is divided by 4.
  gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  WriteFile(root + "/updDB/DB0000001/_Version.DBU", "#7.10\r\n@NOBACKUP\r\nupdate.sql\r\n");
  WriteFile(root + "/updDB/DB0000001/update.sql", text);
  WriteFile(root + "/updDB/DB0000001/setup.exe", noise, Rwxr_xr_x);
  WriteFile(root + "/updFiles/FILES001.upd", "copy\n");
  WriteFile(root + "/updFiles/FILES001/empty.txt", "");
  WriteFile(root + "/updFiles/FILES001/private.key", "secret", Rw);
  WriteFile(root + "/updFiles/FILES001/sub/deep/readme.txt", text.left(5000));
  QDir().mkpath(root + "/updFiles/FILES001/emptyfolder");
}

// Relative path -> (kind, contents, permission bits) of every file and folder below Root.
std::map<QString, std::tuple<bool, QByteArray, int>> Tree(const QString& root) {
  std::map<QString, std::tuple<bool, QByteArray, int>> tree;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo fi(path);
    // The User bits are dropped, so only the owner, group and other bits are compared between
    // trees.
    const int perms =
        static_cast<int>(fi.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
    // Folders get empty contents; files are read whole.
    tree[QDir(root).relativeFilePath(path)] = {fi.isDir(), fi.isDir() ? QByteArray() : ReadFile(path), perms};
  }
  return tree;
}

// Unpacks the way the update run does: names checked first, folders made, files streamed.
void UnpackWithReader(const QString& archive, const QString& target) {
  TZipFile zip;
  zip.LoadFromFile(archive);
  // Every name is checked before the loop creates any folder or file.
  zip.CheckArchive();
  for (int i = 0; i < zip.EntryCount(); ++i) {
    const QString path = target + "/" + zip.EntryName(i);
    if (zip.IsFolderEntry(i)) {
      QDir().mkpath(path);
      continue;
    }
    // Each file's parent folder is made first, because an archive need not list folders as
    // entries.
    QDir().mkpath(QFileInfo(path).path());
    zip.ExtractEntryToFile(i, path);
  }
}

// Written to "-", the archive goes to a pipe: Python cannot seek back and puts CRC and sizes
// in a data descriptor after each file's data.
const char* PythonZip = R"(
import os, sys, zipfile
src, dst, method = sys.argv[1], sys.argv[2], zipfile.ZIP_STORED if sys.argv[3] == 'stored' else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(sys.stdout.buffer if dst == '-' else dst, 'w', method) as z:
    for folder, dirs, files in sorted(os.walk(src)):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, src))
)";

struct TProducer {
  const char* Name;
  std::function<void(const QString& src, const QString& archive)> Make;
};

const std::vector<TProducer>& Producers() {
  // Built once on the first call and shared by every later caller.
  static const std::vector<TProducer> producers = {
      {"zip deflated",
       [](const QString& s, const QString& a) {
         RunTool("zip", {"-qr", a, "."}, s);
       }},
      {"zip stored",
       [](const QString& s, const QString& a) {
         RunTool("zip", {"-qr0", a, "."}, s);
       }},
      {"python deflated",
       [](const QString& s, const QString& a) {
         RunTool("python3", {"-c", PythonZip, s, a, "deflated"});
       }},
      {"python stored",
       [](const QString& s, const QString& a) {
         RunTool("python3", {"-c", PythonZip, s, a, "stored"});
       }},
      // Streaming producers: bit 3 set, sizes and CRC after the data.
      {"zip to a pipe",
       [](const QString& s, const QString& a) {
         // sh -c puts the archive path in $0. Piping through cat keeps zip from writing to a
         // seekable file.
         RunTool("sh", {"-c", "zip -qr - . | cat > \"$0\"", a}, s);
       }},
      {"python to a pipe",
       [](const QString& s, const QString& a) {
         // Here $0 is the archive, $1 the Python script and $2 the source tree; the script writes
         // to standard output because its target is -.
         RunTool("sh", {"-c", "python3 -c \"$1\" \"$2\" - deflated | cat > \"$0\"", a, PythonZip, s});
       }},
      {"bsdtar",
       [](const QString& s, const QString& a) {
         // bsdtar -a picks the format from the .zip suffix. Naming the two top folders keeps any
         // ./ prefix out of the entry names.
         RunTool("bsdtar", {"-a", "-cf", a, "updDB", "updFiles"}, s);
       }},
  };
  return producers;
}

// A one-entry archive made by zip; returns its bytes.
QByteArray MakeSingleEntryArchive(const TTestEnvironment& env, const QByteArray& contents, bool stored) {
  WriteFile(env.File("single/folder/data.txt"), contents);
  const QString archive = env.File(stored ? "single-stored.zip" : "single-deflated.zip");
  // -0 stores without compression. Running in single makes the entry name folder/data.txt.
  RunTool("zip", {stored ? "-q0" : "-q", archive, "folder/data.txt"}, env.File("single"));
  return ReadFile(archive);
}

// Some kilobytes of text that deflate well.
QByteArray Contents() {
  QByteArray contents;
  // Because 7919 * 1000 is a multiple of 1000, the values repeat every 1000 steps and stay within
  // 0 to 999, so the text deflates well.
  for (int i = 0; i < 3000; ++i) contents += QByteArray::number(i * 7919 % 1000) + ",";
  return contents;
}

// Bytes and Buffer belong to the caller, which keeps them in the same scope as the returned
// TZipFile.
TZipFile LoadBytes(QByteArray& bytes, QBuffer& buffer) {
  buffer.setBuffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.LoadFromStream(buffer, "test.zip");
  return zip;
}

}  // namespace

TEST(ZipFile, ExtractsWhatZipAndPythonWroteExactlyAsUnzipDoes) {
  for (const auto& producer : Producers()) {
    SCOPED_TRACE(producer.Name);
    TTestEnvironment env;
    MakeSourceTree(env.File("src"));
    const QString archive = env.File("package.zip");
    producer.Make(env.File("src"), archive);
    // Our reader and unzip unpack the same archive into separate folders.
    UnpackWithReader(archive, env.File("ours"));
    RunTool("unzip", {"-oq", archive, "-d", env.File("unzip")});
    const auto ours = Tree(env.File("ours")), theirs = Tree(env.File("unzip"));
    ASSERT_EQ(ours.size(), theirs.size());
    for (const auto& [path, entry] : theirs) {
      ASSERT_TRUE(ours.count(path)) << path.toStdString();
      EXPECT_EQ(std::get<0>(ours.at(path)), std::get<0>(entry)) << path.toStdString();
      EXPECT_TRUE(std::get<1>(ours.at(path)) == std::get<1>(entry)) << path.toStdString();
      // Permission bits are compared for files only; folder modes are left out.
      if (!std::get<0>(entry)) {
        EXPECT_EQ(std::get<2>(ours.at(path)), std::get<2>(entry)) << path.toStdString();
      }
    }
    // The empty folder can only come back through a folder entry, so it must exist.
    EXPECT_TRUE(ours.count("updFiles/FILES001/emptyfolder"));
  }
}

TEST(ZipFile, ReportsEntriesNamesFoldersAndUnixPermissions) {
  TTestEnvironment env;
  MakeSourceTree(env.File("src"));
  const QString archive = env.File("package.zip");
  // The two folders are named rather than ., so entry names start with updDB and updFiles.
  RunTool("zip", {"-qr", archive, "updDB", "updFiles"}, env.File("src"));
  TZipFile zip;
  zip.LoadFromFile(archive);
  EXPECT_EQ(zip.Problem(), "");
  std::map<QString, int> index;
  for (int i = 0; i < zip.EntryCount(); ++i) index[zip.EntryName(i)] = i;
  ASSERT_TRUE(index.count("updDB/DB0000001/_Version.DBU"));
  ASSERT_TRUE(index.count("updFiles/FILES001/emptyfolder/"));
  EXPECT_TRUE(zip.IsFolderEntry(index["updFiles/FILES001/emptyfolder/"]));
  EXPECT_FALSE(zip.IsFolderEntry(index["updFiles/FILES001.upd"]));
  EXPECT_EQ(zip.UnixPermissions(index["updDB/DB0000001/setup.exe"]) & 0777, 0755u);
  EXPECT_EQ(zip.UnixPermissions(index["updFiles/FILES001/private.key"]) & 0777, 0600u);
  EXPECT_EQ(zip.CompressionMethod(index["updDB/DB0000001/update.sql"]), 8);
  const int dbu = index["updDB/DB0000001/_Version.DBU"];
  // 30 bytes: #7.10, @NOBACKUP and update.sql, each followed by CRLF, take 7 + 11 + 12 bytes.
  EXPECT_EQ(zip.Files[dbu].Header.UncompressedSize, 30u);
  EXPECT_EQ(zip.ExtractEntry(dbu), QByteArray("#7.10\r\n@NOBACKUP\r\nupdate.sql\r\n"));
}

TEST(ZipFile, WrongCrcRaisesNamingTheEntryAndWritesNothing) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored" : "deflated");
    TTestEnvironment env;
    QByteArray bytes = MakeSingleEntryArchive(env, QByteArray(5000, 'a') + "end", stored);
    // Flipping the lowest bit of the local header's CRC at offset 14 leaves the data intact but
    // makes it disagree with the stored checksum.
    PatchU32(bytes, 14, ReadU32(bytes, 14) ^ 1);  // CRC-32 of the first local header
    QBuffer buffer;
    TZipFile zip = LoadBytes(bytes, buffer);
    ASSERT_EQ(zip.EntryCount(), 1);
    try {
      zip.ExtractEntry(0);
      FAIL() << "no CRC error";
    } catch (const EZipFileCRCError& e) {
      EXPECT_EQ(e.Message().toStdString(), "CRC Error in \"folder/data.txt\".");
    }
    WriteFile(env.File("out.txt"), "earlier contents");
    // Extraction to a file fails the same way. The earlier file stays as it was, and no second
    // out.txt* file is left.
    EXPECT_THROW(zip.ExtractEntryToFile(0, env.File("out.txt")), EZipFileCRCError);
    EXPECT_EQ(ReadFile(env.File("out.txt")), QByteArray("earlier contents"));
    EXPECT_EQ(QDir(env.Path()).entryList({"out.txt*"}, QDir::Files | QDir::Hidden).size(), 1);
  }
}

TEST(ZipFile, ExtractingReplacesAnExistingFileOrSaysWhyItCannotCreateIt) {
  TTestEnvironment env;
  QByteArray bytes = MakeSingleEntryArchive(env, "new contents", false);
  QBuffer buffer;
  TZipFile zip = LoadBytes(bytes, buffer);
  WriteFile(env.File("out.txt"), "old contents that are longer");
  // The shorter entry replaces the longer old file completely, not only its first bytes.
  zip.ExtractEntryToFile(0, env.File("out.txt"));
  EXPECT_EQ(ReadFile(env.File("out.txt")), QByteArray("new contents"));
  const QString missing = env.File("no/such/folder/out.txt");
  try {
    zip.ExtractEntryToFile(0, missing);
    FAIL();
  } catch (const Exception& e) {
    // The message starts with the quoted path and continues with the reason the file could not be
    // created.
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + missing + "\". ")) << e.Message().toStdString();
  }
}

TEST(ZipFile, DamagedSizesOrDataNeverGiveAShortFile) {
  struct Case {
    const char* Name;
    bool Stored;
    std::function<void(QByteArray&)> Damage;
  };
  // The cases grow the declared size, set it just under 4 GiB, corrupt the deflate stream, cut the
  // archive inside the data, or declare a size and CRC that match only a prefix while the data
  // runs on.
  const std::vector<Case> cases = {
      {"uncompressed size too large", false, [](QByteArray& b) { PatchU32(b, 22, ReadU32(b, 22) + 100); }},
      {"uncompressed size 4 GiB", false, [](QByteArray& b) { PatchU32(b, 22, 0xFFFFFFFE); }},
      {"deflate data corrupted", false, [](QByteArray& b) { b[FirstDataOffset(b) + 3] = static_cast<char>(0xFF); }},
      {"deflated archive cut in the data", false, [](QByteArray& b) { b.truncate(FirstDataOffset(b) + 10); }},
      {"stored archive cut in the data", true, [](QByteArray& b) { b.truncate(FirstDataOffset(b) + 10); }},
      {"deflate data longer than the declared size, CRC of the part", false,
       [](QByteArray& b) {
         // Both headers say: 100 bytes, with the CRC of the first 100 bytes of the contents.
         const quint32 crc = ZipCRC32(Contents().left(100));
         // A central record starts with PK 01 02, and its fields sit 6 bytes later than in a local
         // header. So block + 10 and block + 18 hit CRC and size at 14 and 22 locally, and at
         // central + 16 and central + 24 in the central record.
         const qsizetype central = b.indexOf(QByteArray("PK\x01\x02", 4));
         for (const qsizetype block : {qsizetype(4), central + 6}) {
           PatchU32(b, block + 10, crc);
           PatchU32(b, block + 18, 100);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEnvironment env;
    QByteArray bytes = MakeSingleEntryArchive(env, Contents(), c.Stored);
    c.Damage(bytes);
    QBuffer buffer;
    TZipFile zip = LoadBytes(bytes, buffer);
    ASSERT_EQ(zip.EntryCount(), 1);
    try {
      zip.ExtractEntryToFile(0, env.File("out.txt"));
      FAIL() << "extracted";
    } catch (const EZipFileCRCError& e) {
      EXPECT_EQ(e.Message().toStdString(), "CRC Error in \"folder/data.txt\".");
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), "Error");
    }
    // Whatever the error, no partial or temporary file named out.txt* remains.
    EXPECT_TRUE(QDir(env.Path()).entryList({"out.txt*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

TEST(ZipFile, ArchivesWithoutEntriesReadAsEmpty) {
  // An end record with every field zero: the 22-byte form of an archive with no entries.
  QByteArray endRecordOnly("PK\x05\x06", 4);
  endRecordOnly += QByteArray(18, '\0');
  TTestEnvironment env;
  RunTool("python3", {"-c", "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').close()", env.File("empty.zip")});
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"python empty archive", ReadFile(env.File("empty.zip"))},
      {"end record only", endRecordOnly},
      {"nothing", QByteArray()},
      {"four bytes", QByteArray("abcd")},
      {"a lone local signature", QByteArray("PK\x03\x04", 4)},
      {"three bytes", QByteArray("PK\x03")},
  };
  // Each input, from a well-formed empty archive to a few stray bytes, loads as zero entries with
  // no Problem.
  for (auto [name, bytes] : cases) {
    SCOPED_TRACE(name);
    QBuffer buffer;
    TZipFile zip = LoadBytes(bytes, buffer);
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_EQ(zip.Problem(), "");
  }
  // Python's empty archive is exactly one 22-byte end record.
  EXPECT_EQ(ReadFile(env.File("empty.zip")).size(), 22);
}

TEST(ZipFile, IndexOutsideTheEntriesRaises) {
  TTestEnvironment env;
  QByteArray bytes = MakeSingleEntryArchive(env, "x", false);
  QBuffer buffer;
  TZipFile zip = LoadBytes(bytes, buffer);
  ASSERT_EQ(zip.EntryCount(), 1);
  // -1 and EntryCount, one past the last entry, are both outside the range.
  for (const int index : {-1, zip.EntryCount()}) {
    try {
      zip.ExtractEntry(index);
      FAIL() << index;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), "Index out of range.");
    }
    // EntryName rejects these indexes too.
    EXPECT_THROW(zip.EntryName(index), Exception);
  }
}

TEST(ZipFile, EmptyEntryWithCrcZeroExtractsToNothing) {
  TTestEnvironment env;
  for (const bool stored : {false, true}) {
    QByteArray bytes = MakeSingleEntryArchive(env, "", stored);
    QBuffer buffer;
    TZipFile zip = LoadBytes(bytes, buffer);
    ASSERT_EQ(zip.EntryCount(), 1);
    // The CRC-32 of no data is 0, so an empty entry stores CRC 0 and extraction must accept it.
    EXPECT_EQ(zip.Files[0].Header.CRC32, 0u);
    EXPECT_TRUE(zip.ExtractEntry(0).isEmpty());
  }
}

TEST(ZipFile, MissingArchiveGivesTheFileOpenError) {
  TTestEnvironment env;
  TZipFile zip;
  try {
    zip.LoadFromFile(env.File("hvpack_9.zip"));
    FAIL();
  } catch (const Exception& e) {
    // The message starts with the quoted path and goes on with the reason the open failed.
    EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + env.File("hvpack_9.zip") + "\". "))
        << e.Message().toStdString();
  }
}

TEST(ZipFile, UnsafeEntryNamesAreRefused) {
  // Refused: parent steps, names starting with / or \, drive prefixes in either case, backslash
  // forms of these, an empty name and an embedded NUL. Accepted: .. inside a longer component, ./,
  // a folder entry and a digit before a colon.
  const std::vector<std::pair<QString, bool>> cases = {
      {"../x", false},
      {"/etc/x", false},
      {"C:x", false},
      {"a/../../x", false},
      {"c:/x", false},
      {"..\\x", false},
      {"a\\..\\..\\x", false},
      {"\\x", false},
      {"..", false},
      {"", false},
      {QString("a") + QChar(0) + "b", false},
      {"updDB/DB0000001/_Version.DBU", true},
      {"a/..b/c", true},
      {"a/b../c", true},
      {"./x", true},
      {"updFiles/", true},
      {"1:x", true},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeEntryName(name), safe) << name.toStdString();
}

TEST(ZipFile, ArchiveWithAnUnsafeNameIsRefusedBeforeExtracting) {
  TTestEnvironment env;
  const QString archive = env.File("evil.zip");
  RunTool("python3", {"-c",
                      "import zipfile,sys\n"
                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                      "  z.writestr('good.txt', 'fine')\n"
                      "  z.writestr('a/../../escaped.txt', 'bad')\n",
                      archive});
  TZipFile zip;
  zip.LoadFromFile(archive);
  ASSERT_EQ(zip.EntryCount(), 2);
  // Loading and listing names do not refuse this entry; only CheckArchive does.
  EXPECT_EQ(zip.EntryName(1), "a/../../escaped.txt");
  try {
    zip.CheckArchive();
    FAIL();
  } catch (const Exception& e) {
    // The message is the ZipUnsafeEntryNameFmt text filled with the archive path and the entry
    // name.
    EXPECT_EQ(e.Message(), Format(Msg::ZipUnsafeEntryNameFmt, {archive, "a/../../escaped.txt"}));
  }
}

TEST(ZipFile, EntryStreamedFromStandardInputIsRead) {
  // zip reading standard input knows no size: a ZIP64 local header, 8-byte sizes in the descriptor.
  TTestEnvironment env;
  const QString archive = env.File("stdin.zip");
  // zip - - reads the data from standard input and writes the archive to standard output, so the
  // entry is named -.
  RunTool("sh", {"-c", "printf 'piped data\\n' | zip -q - - | cat > \"$0\"", archive});
  TZipFile zip;
  zip.LoadFromFile(archive);
  EXPECT_EQ(zip.Problem(), "");
  ASSERT_EQ(zip.EntryCount(), 1);
  EXPECT_EQ(zip.EntryName(0), "-");
  EXPECT_EQ(zip.ExtractEntry(0), QByteArray("piped data\n"));
}

TEST(ZipFile, NameNearTheLengthLimitExtracts) {
  TTestEnvironment env;
  QByteArray bytes = MakeSingleEntryArchive(env, "long", false);
  QBuffer buffer;
  TZipFile zip = LoadBytes(bytes, buffer);
  // The target name is 255 characters long, and extraction must still succeed.
  const QString target = env.File(QString(255, QLatin1Char('n')));
  zip.ExtractEntryToFile(0, target);
  EXPECT_EQ(ReadFile(target), "long");
  EXPECT_EQ(QDir(env.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // the archive and the file, no leftover
}

TEST(ZipFile, CentralRecordsThatDoNotMatchTheEntriesAreHarmless) {
  TTestEnvironment env;
  WriteFile(env.File("src/a.txt"), QByteArray(2000, 'a'));
  WriteFile(env.File("src/b.txt"), QByteArray(2000, 'b'));
  const QString archive = env.File("two.zip");
  // Each file is 2000 bytes of a single letter, so each entry can be recognised by its contents.
  RunTool("zip", {"-q", archive, "a.txt", "b.txt"}, env.File("src"));
  const QByteArray full = ReadFile(archive);
  // Offset 16 of the end record holds where the central directory starts.
  const qsizetype end = full.lastIndexOf(QByteArray("PK\x05\x06", 4));
  const qsizetype central = ReadU32(full, end + 16);
  // The second local header is searched from byte 4, past the first header's signature.
  const qsizetype second = full.indexOf(QByteArray("PK\x03\x04", 4), 4);
  // One local entry but two central records; then two local entries and no central directory.
  QByteArray extraCentral = full.left(second) + full.mid(central);
  // Everything before the central directory: both local entries, with no central records and no
  // end record.
  QByteArray noCentral = full.left(central);
  for (auto* bytes : {&extraCentral, &noCentral}) {
    QBuffer buffer;
    TZipFile zip = LoadBytes(*bytes, buffer);
    EXPECT_FALSE(zip.IsComplete());
    // Whatever the records disagree on, the reader keeps one central entry per local file.
    EXPECT_EQ(zip.CentralDirectory.size(), zip.Files.size());
    ASSERT_GE(zip.EntryCount(), 1);
    EXPECT_EQ(zip.ExtractEntry(0), QByteArray(2000, 'a'));
    // Whether the second entry is listed is left open; when it is, it must read correctly too.
    if (zip.EntryCount() == 2) {
      EXPECT_EQ(zip.ExtractEntry(1), QByteArray(2000, 'b'));
    }
  }
}

TEST(ZipFile, EntryNamesAreDecodedAsTheirProducerMeantThem) {
  // Python writes the name given, "#" then becomes the byte the case asks for; the host is
  // 0 (MS-DOS/Windows) or 3 (Unix); a Unicode path field, when given, carries the UTF-8 name.
  const char* script = R"(
import sys, zipfile, struct, zlib
out, name, byte, host, unicode_path = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
raw = name.encode('utf-8').replace(b'#', byte)
placeholder = name.replace('#', 'x' * len(byte)) if byte else name
with zipfile.ZipFile(out, 'w') as z:
    info = zipfile.ZipInfo(placeholder, (2020, 1, 1, 0, 0, 0))
    info.create_system = host
    if unicode_path:
        u = unicode_path.encode('utf-8')
        crc = zlib.crc32(raw if sys.argv[6] == 'own' else b'another name')
        info.extra = struct.pack('<HHBI', 0x7075, 5 + len(u), 1, crc) + u
    z.writestr(info, 'x')
data = open(out, 'rb').read()
if byte: data = data.replace(placeholder.encode(), raw)
open(out, 'wb').write(data)
)";
  struct Case {
    const char* Name;
    QString Stored;
    const char* Byte;
    int Host;
    QString UnicodePath;
    const char* UnicodePathOf;
    QString Expected;
  };
  const QString praesentation = QString::fromUtf8("Präsentation.doc");
  const QString withEuro = QString::fromUtf8("Präsentation €.doc");
  // In code page 437, 0x84 is ä and 0xC9 is ╔. With host 3, bytes that decode as UTF-8 are taken
  // that way, and a lone 0x84 still gives ä. A Unicode path counts only when its CRC matches the
  // raw name.
  const std::vector<Case> cases = {
      {"flagged UTF-8 (Python)", QString::fromUtf8("Ärzte/Überweisung.txt"), "", 3, "", "",
       QString::fromUtf8("Ärzte/Überweisung.txt")},
      {"Windows, code page 437", "Pr#sentation.doc", "84", 0, "", "", praesentation},
      {"Windows, box drawing", "#-#.txt", "c9", 0, "", "", QString::fromUtf8("╔-╔.txt")},
      {"Unix, UTF-8 bytes without the flag (Info-ZIP)", "Pr#sentation.doc", "c3a4", 3, "", "", praesentation},
      {"Unix, bytes that are no UTF-8", "Pr#sentation.doc", "84", 3, "", "", praesentation},
      {"Windows with Info-ZIP's Unicode path", "Pr#sentation.doc", "84", 0, withEuro, "own", withEuro},
      {"Unicode path of another name is ignored", "Pr#sentation.doc", "84", 0, withEuro, "other", praesentation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEnvironment env;
    const QString archive = env.File("names.zip");
    // The last two arguments are the Unicode path and which name its CRC covers: own or other.
    RunTool("python3",
            {"-c", script, archive, c.Stored, c.Byte, QString::number(c.Host), c.UnicodePath, c.UnicodePathOf});
    TZipFile zip;
    zip.LoadFromFile(archive);
    EXPECT_EQ(zip.Problem(), "");
    ASSERT_EQ(zip.EntryCount(), 1);
    EXPECT_EQ(zip.EntryName(0), c.Expected);
  }
}

TEST(ZipFile, Crc32OfKnownTexts) {
  EXPECT_EQ(ZipCRC32(QByteArray()), 0u);
  EXPECT_EQ(ZipCRC32("abc"), 0x352441C2u);
  // 0xCBF43926 is the standard CRC-32 check value for 123456789.
  EXPECT_EQ(ZipCRC32("123456789"), 0xCBF43926u);
}
