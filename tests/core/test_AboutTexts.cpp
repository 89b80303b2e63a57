// The about box's texts: the system line, the memory line, the version and build lines.
#include "TestFiles.h"
#include "libs/AboutTexts.h"
#include "libs/TVersionInfo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

TEST(AboutTexts, SystemLineNamesTheDistributionWithTheKernelsVersion) {
  struct TCase {
    // Kernel name and release as the system reports them, the raw os-release text, and the
    // expected line.
    QString KernelName, Release;
    QByteArray OsRelease;
    QString Expected;
  };
  const TCase cases[] = {
      // Debian's file: PRETTY_NAME comes first and must not be taken for NAME.
      {"Linux", "6.1.0-18-amd64",
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n",
       "Debian GNU/Linux, version 6.1 (Build 0)"},
      {"Linux", "5.15.153.1-microsoft-standard-WSL2", "NAME=Ubuntu\nVERSION=\"22.04.4 LTS (Jammy Jellyfish)\"\n",
       "Ubuntu, version 5.15 (Build 153)"},
      {"Linux", "6.8.12+", "NAME='Fedora Linux'\n", "Fedora Linux, version 6.8 (Build 12)"},
      {"Linux", "4.19.0", "NAME=\"Say \\\"hi\\\" Linux\"\n", "Say \"hi\" Linux, version 4.19 (Build 0)"},
      // No release data: the kernel's own name; a release without a third number builds 0.
      {"Linux", "6.5", "", "Linux, version 6.5 (Build 0)"},
      {"Linux", "6.5.2", "ID=alpine\n", "Linux, version 6.5 (Build 2)"},
      {"", "", "", "Linux, version 0.0 (Build 0)"},
  };
  // SCOPED_TRACE labels each failure with the release, since several cases share a kernel name.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release.toStdString());
    EXPECT_EQ(SystemVersionLine(c.KernelName, c.Release, c.OsRelease), c.Expected);
  }
}

TEST(AboutTexts, MemoryLineTakesTheAvailableMemoryNotTheFreeOne) {
  const QByteArray meminfo =
      "MemTotal:       16323140 kB\nMemFree:         1171268 kB\nMemAvailable:   11234567 kB\nBuffers:  1 kB\n";
  // MemAvailable wins over MemFree when both are present.
  EXPECT_EQ(MemoryLine(meminfo), "Memory free: 11234567 KB");
  // Without MemAvailable the line falls back to MemFree.
  EXPECT_EQ(MemoryLine("MemTotal: 2048 kB\nMemFree:    1024 kB\n"), "Memory free: 1024 KB") << "an old kernel";
  EXPECT_EQ(MemoryLine("MemTotal: 2048 kB\n"), "");
  // A non-numeric MemAvailable gives an empty line instead of falling back to MemFree.
  EXPECT_EQ(MemoryLine("MemAvailable: lots\n"), "");
}

TEST(AboutTexts, VersionCopyrightBuildFlagsAndLanguageFromTheVersionInformation) {
  TFixedFileInfo fixed;
  // The high word holds the major number and the low word the minor, here 7.7; in the next field
  // the release is 0 and the build 12.
  fixed.FileVersionMS = (7u << 16) | 7u;
  fixed.FileVersionLS = (0u << 16) | 12u;
  // 0x01 and 0x08 become the words Debug and Private in Comment2.
  fixed.FileFlags = 0x01 | 0x08;
  TVersionStrings strings;
  strings.Values = {{"FileDescription", "Halvera Web Update"},
                    {"LegalCopyright", "Copyright (C) 2025"},
                    {"Comments", "Updates the practice"}};  // no CompanyName
  // The locale code is turned into a language and country name.
  strings.Locale = "de_DE";
  const TVersionInfo info("/opt/halvera/hvupdate", fixed, strings);
  TSystemFacts facts;
  facts.KernelName = "Linux";
  facts.KernelRelease = "6.1.0-18-amd64";
  facts.MemInfo = "MemAvailable: 4096 kB\n";
  facts.FileTime = QDateTime(QDate(2025, 3, 14), QTime(13, 45, 7));

  TAboutTexts texts;
  FillAboutTexts(texts, info, facts);
  EXPECT_EQ(texts.ProductName, "Halvera Web Update");
  EXPECT_EQ(texts.Version, "version 7.7, Release 0 (Build 12)");
  EXPECT_EQ(texts.Copyright, "Copyright (C) 2025") << "without a company no \" by \"";
  EXPECT_EQ(texts.Comment1, "Updates the practice");
  EXPECT_TRUE(texts.Comment2.startsWith("Debug, Private, Built: ")) << texts.Comment2.toStdString();
  // Only the minutes and seconds are checked, because the date and hour format may differ by
  // locale.
  EXPECT_TRUE(texts.Comment2.contains("45:07")) << texts.Comment2.toStdString();
  EXPECT_EQ(texts.Language, "Language: German (Germany)");
  EXPECT_EQ(texts.OSVersion, "Linux, version 6.1 (Build 0)");
  EXPECT_EQ(texts.Memory, "Memory free: 4096 KB");

  EXPECT_TRUE(BuildFlagsLine(0, facts.FileTime).startsWith("Built: "));
  // The words follow a fixed order, Debug, Pre-Release, Private, Special, then "Built: ".
  EXPECT_TRUE(BuildFlagsLine(0x01 | 0x02 | 0x08 | 0x20 | 0x04, facts.FileTime)
                  .startsWith("Debug, Pre-Release, Private, Special, Built: "))
      << "0x04 has no word";
  EXPECT_EQ(LanguageLine(""), "");
}

TEST(AboutTexts, WithoutVersionInformationTheSystemLinesAreFilledAndTheRestRaises) {
  // A path that does not exist gives version information that is not valid.
  const TVersionInfo foreign(QCoreApplication::applicationDirPath() + "/no-such-program");
  ASSERT_FALSE(foreign.Valid());
  TSystemFacts facts;
  facts.KernelRelease = "6.1.0";
  facts.MemInfo = "MemAvailable: 10 kB\n";
  TAboutTexts texts;
  // The system lines are filled before the version error is raised, while the product and version
  // fields stay empty.
  EXPECT_EQ(FailureOf([&] { FillAboutTexts(texts, foreign, facts); }), "Unable to load version info resource");
  // An empty kernel name falls back to "Linux".
  EXPECT_EQ(texts.OSVersion, "Linux, version 6.1 (Build 0)");
  EXPECT_EQ(texts.Memory, "Memory free: 10 KB");
  EXPECT_TRUE(texts.ProductName.isEmpty());
  EXPECT_TRUE(texts.Version.isEmpty());
}

TEST(AboutTexts, TheRunningProgramOnThisMachine) {
  // Reads the real kernel, memory and file time, so only patterns and bounds are checked below.
  const TSystemFacts facts = ReadSystemFacts(QCoreApplication::applicationFilePath());
  TAboutTexts texts;
  FillAboutTexts(texts, TVersionInfo::Own(), facts);
  EXPECT_EQ(texts.ProductName, "Halvera Web Update");
  EXPECT_TRUE(texts.Version.startsWith("version 7.7, Release ")) << texts.Version.toStdString();
  EXPECT_EQ(texts.Copyright, "Copyright (C) 2025 by Dravon Software");
  EXPECT_EQ(texts.Language, "Language: English (United States)");
  EXPECT_TRUE(QRegularExpression(R"(Built: \S*\d.* \d+:\d\d:\d\d)").match(texts.Comment2).hasMatch())
      << "the date and time the program file was built: " << texts.Comment2.toStdString();
  EXPECT_TRUE(QRegularExpression(R"(^\S.*, version \d+\.\d+ \(Build \d+\)$)").match(texts.OSVersion).hasMatch())
      << texts.OSVersion.toStdString();
  EXPECT_FALSE(texts.OSVersion.contains("Windows"));
  const QRegularExpressionMatch memory = QRegularExpression(R"(^Memory free: (\d+) KB$)").match(texts.Memory);
  ASSERT_TRUE(memory.hasMatch()) << texts.Memory.toStdString();
  const QRegularExpressionMatch total =
      QRegularExpression(R"(MemTotal:\s+(\d+) kB)").match(QString::fromLatin1(facts.MemInfo));
  ASSERT_TRUE(total.hasMatch());
  EXPECT_GT(memory.captured(1).toLongLong(), 0);
  // Both numbers come from the same MemInfo text, so the available memory can be checked against
  // the total.
  EXPECT_LE(memory.captured(1).toLongLong(), total.captured(1).toLongLong());
}

}  // namespace
