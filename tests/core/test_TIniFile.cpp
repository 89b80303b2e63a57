/*
 * Checks TIniFile, which reads its file when constructed and raises there if the file exists but
 * cannot be read. Lookups follow the tested rules: names without case, the first matching key
 * wins, values are trimmed with one pair of surrounding quotes removed, and bytes are read as
 * Windows-1252. Writes change only the affected line or append a new one. They keep the file's own
 * line breaks, refuse values the file cannot hold and leave the file untouched when they fail.
 * They keep or tighten permissions depending on the creation mode. The helpers give raw byte and
 * permission access so tests can compare exact file contents.
 */
#include "TempDir.h"
#include "platform/Exception.h"
#include "platform/TIniFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {
void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The "<missing>" marker makes a missing file fail the comparisons visibly instead of matching an
// empty expectation.
QByteArray ReadBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// 0xFFFF marks a failed stat. It lies outside 0777, so it can never equal an expected mode.
unsigned ModeOf(const QString& name) {
  struct stat st {};
  return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
}

// The sample has spaced names and values, quoted values, an empty value, a duplicate key in
// another case, a commented key, a blank line, a lower-case section and a byte above 0x7F.
const QByteArray Sample =
    "; product setup\r\n"
    "[System]\r\n"
    "NetPath = C:\\GDB_COMMON \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "netpath=second one is ignored\r\n"
    "; Library=commented.dll\r\n"
    "\r\n"
    "[ib]\r\n"
    "  UsrMed  =  HVUSER\r\n"
    "Accent=caf\xE9\r\n";
}  // namespace

TEST(TIniFile, ReadsAsTheProfileFunctionsDo) {
  TTestEnvironment env;
  const QString name = env.File("setup.ini");
  WriteBytes(name, Sample);
  const TIniFile ini(name);
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expected;
  };
  const Case cases[] = {
      {"SYSTEM", "NETPATH", "C:\\GDB_COMMON"},  // names without case, value trimmed, first key counts
      {"system", "quoted", "  padded  "},       // one pair of surrounding quotes removed
      {"System", "Single", "x"},
      {"System", "Empty", ""},             // present but empty stays empty
      {"System", "Library", "<default>"},  // a comment is no key
      {"IB", "usrmed", "HVUSER"},
      {"IB", "NetPath", "<default>"},  // keys belong to their own section
      {"Missing", "NetPath", "<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>").toStdString(), c.Expected) << c.Section << "/" << c.Key;
  EXPECT_EQ(ini.ReadString("IB", "Accent", ""), QString::fromUtf8("café"));  // Windows-1252 bytes
  EXPECT_TRUE(ini.SectionExists("ib"));
  EXPECT_FALSE(ini.SectionExists("UPDATE"));
  EXPECT_TRUE(ini.ValueExists("system", "empty"));
  EXPECT_FALSE(ini.ValueExists("system", "library"));
}

TEST(TIniFile, IntegersAreDecimalOrHexadecimal) {
  TTestEnvironment env;
  const QString name = env.File("numbers.ini");
  struct Case {
    const char* Text;
    int Expected;
  };
  // The hex prefix is accepted in either case and with a sign, and blanks are trimmed. Trailing
  // text, a bare "0x", decimals, "$" and anything outside 32 bits give the default 99. 2147483648
  // is one above the int maximum; -2147483647 - 1 is written that way because the literal
  // 2147483648 does not fit an int.
  const Case cases[] = {{"3", 3},
                        {"0x3", 3},
                        {"0X1f", 31},
                        {"-5", -5},
                        {"+7", 7},
                        {" 12 ", 12},
                        {"three", 99},
                        {"", 99},
                        {"3abc", 99},
                        {"0x", 99},
                        {"1.5", 99},
                        {"$10", 99},
                        {"2147483647", 2147483647},
                        {"2147483648", 99},
                        {"-2147483648", -2147483647 - 1}};
  // Keys are written as "K0".."K14" in section "N" and read as "k"+i in "n", so case is ignored
  // for section and key alike.
  QByteArray text = "[N]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    text += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].Text + "\r\n";
  WriteBytes(name, text);
  const TIniFile ini(name);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger("n", "k" + QString::number(i), 99), cases[i].Expected) << "'" << cases[i].Text << "'";
  EXPECT_EQ(ini.ReadInteger("n", "absent", -1), -1);
}

TEST(TIniFile, AMissingFileReadsAsEmpty) {
  TTestEnvironment env;
  const TIniFile ini(env.File("none.ini"));
  EXPECT_EQ(ini.ReadString("A", "B", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
  // Reading a missing file yields defaults and creates no file.
  EXPECT_FALSE(QFile::exists(env.File("none.ini")));  // reading creates nothing
}

// A folder carrying the file's name exists but cannot be read as a file, so construction raises
// instead of treating it as empty the way it treats a missing file.
TEST(TIniFile, AnExistingFileThatCannotBeReadRaises) {
  TTestEnvironment env;
  QDir(env.Path()).mkdir("folder.ini");
  EXPECT_THROW(TIniFile(env.File("folder.ini")), Exception);
}

TEST(TIniFile, AWriteReplacesOneKeyAndKeepsTheRest) {
  TTestEnvironment env;
  const QString name = env.File("setup.ini");
  WriteBytes(name, Sample);
  TIniFile ini(name);
  ini.WriteString("system", "NETPATH", "D:\\Common");    // existing key: its line only, its own spelling
  ini.WriteString("SYSTEM", "Library", "fbclient.dll");  // new key: after the section's last line
  ini.WriteString("Update", "LastUpdate", "5");          // new section: at the end
  ini.WriteInteger("IB", "Dialect", 3);
  // The new Library line follows the section's last non-blank line, the comment, and comes before
  // the blank line. Dialect follows Accent, and the new section is preceded by a blank line.
  const QByteArray expected =
      "; product setup\r\n"
      "[System]\r\n"
      "NetPath=D:\\Common\r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Empty=\r\n"
      "netpath=second one is ignored\r\n"
      "; Library=commented.dll\r\n"
      "Library=fbclient.dll\r\n"
      "\r\n"
      "[ib]\r\n"
      "  UsrMed  =  HVUSER\r\n"
      "Accent=caf\xE9\r\n"
      "Dialect=3\r\n"
      "\r\n"
      "[Update]\r\n"
      "LastUpdate=5\r\n";
  EXPECT_EQ(ReadBytes(name).toStdString(), expected.toStdString());
  EXPECT_EQ(TIniFile(name).ReadString("system", "netpath", ""), "D:\\Common");
  EXPECT_EQ(QDir(env.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary file left
}

TEST(TIniFile, WritesKeepTheFilesLineBreaksAndCreateWindowsOnes) {
  TTestEnvironment env;
  const QString unixName = env.File("unix.ini"), newName = env.File("new.ini");
  // The file has no final line break. The write ends "x=1" with "\n" before adding "y=2",
  // following the file's own style.
  WriteBytes(unixName, "[A]\nx=1");
  TIniFile(unixName).WriteString("a", "y", "2");
  EXPECT_EQ(ReadBytes(unixName), "[A]\nx=1\ny=2\n");

  TIniFile created(newName);
  created.WriteString("SYSTEM", "NetPath", "C:\\GDB_COMMON");
  created.WriteString("IB", "UsrMed", "HVUSER");
  // A new file gets CRLF line breaks, and sections are separated by a blank line.
  EXPECT_EQ(ReadBytes(newName), "[SYSTEM]\r\nNetPath=C:\\GDB_COMMON\r\n\r\n[IB]\r\nUsrMed=HVUSER\r\n");
}

TEST(TIniFile, ValuesComeBackAsWritten) {
  TTestEnvironment env;
  const QString name = env.File("values.ini");
  // Each value would be altered by trimming, quote removal or comment handling if it were stored
  // naively. The euro sign and ÿ are both in Windows-1252. All of them, including the empty
  // string, must be read back exactly.
  const QString values[] = {QStringLiteral(" leading"),
                            QStringLiteral("trailing\t"),
                            QStringLiteral("\"quoted\""),
                            QStringLiteral("'single'"),
                            QStringLiteral("no\u00A0break\u00A0"),
                            QStringLiteral("\u00A0"),
                            QStringLiteral("a=b;c"),
                            QString::fromUtf8("\xE2\x82\xAC\xC3\xBF"),
                            QString()};
  TIniFile ini(name);
  for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("V", "K" + QString::number(i), values[i]);
  const TIniFile back(name);
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(back.ReadString("V", "K" + QString::number(i), "<absent>"), values[i]) << i;
}

TEST(TIniFile, AValueTheFileCannotHoldIsRefusedAndTheFileStays) {
  TTestEnvironment env;
  const QString name = env.File("setup.ini");
  WriteBytes(name, Sample);
  TIniFile ini(name);
  // Ω has no Windows-1252 byte, and a line break would split the value into two lines. Both writes
  // raise, and neither the file nor the value read from the object changes.
  EXPECT_THROW(ini.WriteString("System", "NetPath", QStringLiteral("\u03A9")), Exception);
  EXPECT_THROW(ini.WriteString("System", "NetPath", "two\r\nlines"), Exception);
  EXPECT_EQ(ReadBytes(name), Sample);
  EXPECT_EQ(ini.ReadString("System", "NetPath", ""), "C:\\GDB_COMMON");

  // A write into a missing folder raises with a message naming the file, and the failed value is
  // not visible afterwards.
  TIniFile nowhere(env.File("no/such/folder/x.ini"));
  try {
    nowhere.WriteString("A", "B", "c");
    FAIL() << "writing into a missing folder succeeded";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot write the file \"")) << e.what();
    EXPECT_TRUE(e.Message().contains("x.ini")) << e.what();
  }
  EXPECT_EQ(nowhere.ReadString("A", "B", "none"), "none");
}

TEST(TIniFile, OwnerOnlyFilesAndKeptPermissions) {
  TTestEnvironment env;
  const QString fresh = env.File("fresh.ini"), wide = env.File("wide.ini"), kept = env.File("kept.ini");
  // The owner-only mode creates the file as 0600 and narrows an existing 0644 file. The default
  // mode keeps an existing 0640.
  TIniFile(fresh, TIniFile::cmOwnerOnly).WriteString("IB", "PwdMed", "x");
  EXPECT_EQ(ModeOf(fresh), 0600u);

  WriteBytes(wide, "[IB]\r\n");
  ::chmod(QFile::encodeName(wide).constData(), 0644);
  TIniFile(wide, TIniFile::cmOwnerOnly).WriteString("IB", "PwdMed", "x");
  EXPECT_EQ(ModeOf(wide), 0600u);

  WriteBytes(kept, "[A]\r\n");
  ::chmod(QFile::encodeName(kept).constData(), 0640);
  TIniFile(kept).WriteString("A", "B", "c");
  EXPECT_EQ(ModeOf(kept), 0640u);
}

TEST(TIniFile, AWriteThroughALinkChangesTheFileBehindIt) {
  TTestEnvironment env;
  const QString target = env.File("target.ini"), link = env.File("link.ini");
  WriteBytes(target, "[A]\r\nB=1\r\n");
  // The write must go to the file behind the link and keep the link itself, rather than replacing
  // the link with a plain file.
  ASSERT_TRUE(QFile::link(target, link));
  TIniFile(link).WriteString("A", "B", "2");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadBytes(target), "[A]\r\nB=2\r\n");
}
