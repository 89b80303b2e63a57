#include "TempDir.h"
#include "database/DatabaseVersion.h"
#include "packages/TDBUpdateCommands.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Package = "DB0000001";

// Writes updDB/<Package>/_Version.DBU below the test folder; returns the update folder.
QString WriteCommandFile(const TTestEnvironment& env, const QByteArray& text) {
  const QString folder = env.File("unpack/updDB/" + Package);
  QDir().mkpath(folder);
  QFile f(folder + "/_Version.DBU");
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return env.File("unpack") + "/";
}

struct TProgressCall {
  QString Text, Caption;
  bool ShowBar;
  int Position, Max;
};

}  // namespace

TEST(CheckPackage, DecidesBackupAndLogoutFromThePendingBlocks) {
  struct Case {
    const char* Name;
    QByteArray Text;
    TMetadataVersion Database;
    bool Backup, Logout;
  };
  const TMetadataVersion v7_9{7, 9};
  const std::vector<Case> cases = {
      {"pending SQL block without flags", "#7.10\nupdate.sql\n", v7_9, true, true},
      {"only pending block starts with a program", "#7.10\nSETUP.EXE /silent\nupdate.sql\n", v7_9, false, false},
      {"NOBACKUP alone leaves the logout", "#7.10\n@NOBACKUP\nupdate.sql\n", v7_9, false, true},
      {"NOLOGOUT alone: the backup implies a logout", "#7.10\n@NOLOGOUT\nupdate.sql\n", v7_9, true, true},
      {"both flags", "#7.10\n@NOBACKUP\n@NOLOGOUT\nupdate.sql\n", v7_9, false, false},
      {"both flags, other order and case", "#7.10\n@nologout\n  @NoBackup  \nUPDATE.SQL\n", v7_9, false, false},
      {"text after the flag word is ignored", "#7.10\n@NOBACKUP now\n@NOLOGOUT!\nupdate.sql\n", v7_9, false, false},
      {"a blank between @ and the word", "#7.10\n@ NOBACKUP\n@ NOLOGOUT\nupdate.sql\n", v7_9, true, true},
      {"flag word not directly after @", "#7.10\n@XNOBACKUP\n@NOLOGOUT\nupdate.sql\n", v7_9, true, true},
      {"flags after a comment: the comment is the first command",
       "#7.10\n; the comment\n@NOBACKUP\n@NOLOGOUT\nupdate.sql\n", v7_9, false, false},
      {"blank line first", "#7.10\n\nupdate.sql\n", v7_9, false, false},
      {"two pending blocks, the first with both flags", "#7.10\n@NOBACKUP\n@NOLOGOUT\na.sql\n#7.11\nb.sql\n", v7_9,
       true, true},
      {"two pending blocks, NOBACKUP then NOLOGOUT", "#7.10\n@NOBACKUP\na.sql\n#7.11\n@NOLOGOUT\nb.sql\n", v7_9, true,
       true},
      {"block version equal to the database's is applied", "#7.9\nupdate.sql\n", v7_9, false, false},
      {"7.10 is above 7.9", "#7.10\nupdate.sql\n", v7_9, true, true},
      {"7.10 is not above 7.10", "#7.10\nupdate.sql\n", {7, 10}, false, false},
      {"major compared first", "#8.0\nupdate.sql\n", v7_9, true, true},
      {"applied block, then a pending one with both flags", "#7.9\nold.sql\n#7.10\n@NOBACKUP\n@NOLOGOUT\nnew.sql\n",
       v7_9, false, false},
      {"leading blanks in the numbers", "# 7. 10\nupdate.sql\n", v7_9, true, true},
      {"a blank after the minor number reads 7.0", "#7.10 \nupdate.sql\n", v7_9, false, false},
      {"a letter after the major number reads 0.10", "#7a.10\nupdate.sql\n", v7_9, false, false},
      {"... which is pending on a 0.0 database", "#7a.10\nupdate.sql\n", {0, 0}, true, true},
      {"header without a dot reads 0.0", "#7\nupdate.sql\n", {0, 0}, false, false},
      {"lines before the first header are not looked at", "update.sql\n@NOBACKUP\n#7.10\n@NOBACKUP\n@NOLOGOUT\nb.sql\n",
       v7_9, false, false},
      {"header on the last line is ignored", "; nothing\n#7.10\n", v7_9, false, false},
      {"only a header line", "#7.10", v7_9, false, false},
      {"empty file", "", v7_9, false, false},
      {"CR line ends", "#7.10\r@NOBACKUP\rupdate.sql\r", v7_9, false, true},
      {"CR LF line ends", "#7.10\r\n@NOBACKUP\r\n@NOLOGOUT\r\nupdate.sql\r\n", v7_9, false, false},
      {"SQL named with parameters after it", "#7.10\nupdate.Sql -x\n", v7_9, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEnvironment env;
    const QString folder = WriteCommandFile(env, c.Text);
    const TPackageCheck check = CheckPackage(folder, Package, c.Database, nullptr);
    EXPECT_EQ(check.NeedBackup, c.Backup);
    EXPECT_EQ(check.NeedLogout, c.Logout);
  }
}

TEST(CheckPackage, FlagLinesRunningToTheEndOfTheFileStopTheCheck) {
  for (const QByteArray& text : {QByteArray("#7.10\n@NOBACKUP\n@NOLOGOUT\n"), QByteArray("#7.10\n@NOBACKUP")}) {
    TTestEnvironment env;
    const QString folder = WriteCommandFile(env, text);
    const int lines = text.count('\n') + (text.endsWith('\n') ? 0 : 1);
    try {
      CheckPackage(folder, Package, {7, 9}, nullptr);
      FAIL() << text.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), "List index out of bounds (" + std::to_string(lines) + ")");
    }
  }
}

TEST(CheckPackage, MissingCommandFileGivesTheFileOpenError) {
  TTestEnvironment env;
  try {
    CheckPackage(env.Path() + "/", Package, {7, 9}, nullptr);
    FAIL();
  } catch (const Exception& e) {
    const QString file = env.Path() + "/updDB/" + Package + "/_Version.DBU";
    EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + file + "\". ")) << e.Message().toStdString();
  }
}

TEST(CheckPackage, ShowsItsProgressPerLineAndStopsOnceBothAreNeeded) {
  TTestEnvironment env;
  const QString folder = WriteCommandFile(env, "; intro\n#7.10\na.sql\n#7.11\nb.sql\n#7.12\nc.sql\n");
  std::vector<TProgressCall> calls;
  const TPackageCheck check = CheckPackage(
      folder, Package, {7, 9}, [&](const QString& text, bool bar, const QString& caption, int pos, int max) {
        calls.push_back({text, caption, bar, pos, max});
      });
  EXPECT_TRUE(check.NeedBackup && check.NeedLogout);
  ASSERT_EQ(calls.size(), 2u);  // line 0, then the first header; the scan stops after that block
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Text, "Preprocess database updates DB0000001");
    EXPECT_EQ(calls[i].Caption, "Checking");
    EXPECT_TRUE(calls[i].ShowBar);
    EXPECT_EQ(calls[i].Position, static_cast<int>(i));
    EXPECT_EQ(calls[i].Max, 7);
  }
}

TEST(DBUpdateCommands, CommandKindsByExtension) {
  const std::vector<std::pair<QString, TDBUCommandKind>> cases = {
      {"update.sql", TDBUCommandKind::Sql},
      {"Update_7_10.SqL", TDBUCommandKind::Sql},
      {"SETUP.EXE /silent /x=1", TDBUCommandKind::Program},
      {"tool.exe", TDBUCommandKind::Program},
      {"convert.exe data.sql", TDBUCommandKind::Sql},  // SQL is tested first
      {"readme.txt", TDBUCommandKind::Unknown},
      {"sql", TDBUCommandKind::Unknown},
      {"", TDBUCommandKind::Unknown},
  };
  for (const auto& [command, kind] : cases) EXPECT_EQ(CommandKind(command), kind) << command.toStdString();
  EXPECT_TRUE(HasCommandExtension("EXE", "a.Exe"));
  EXPECT_FALSE(HasCommandExtension("EXE", "aexe"));
}

TEST(DBUpdateCommands, HeaderVersionsAndLineKinds) {
  const std::vector<std::pair<QString, TMetadataVersion>> headers = {
      {"#7.10", {7, 10}}, {"#  7.  3", {7, 3}}, {"#7.10 ", {7, 0}}, {"#7 .10", {0, 10}},        {"#.5", {0, 5}},
      {"#7", {0, 0}},     {"#7.1.2", {7, 0}},   {"#-1.2", {-1, 2}}, {"#99999999999.1", {0, 1}}, {" #7.10", {0, 10}},
  };
  for (const auto& [line, v] : headers) EXPECT_EQ(ParseHeaderVersion(line), v) << line.toStdString();
  EXPECT_TRUE((TMetadataVersion{7, 9} < TMetadataVersion{7, 10}));
  EXPECT_TRUE((TMetadataVersion{7, 10} < TMetadataVersion{8, 0}));

  EXPECT_EQ(ClassifyDBULine(" \t#7.1\t"), TDBULineKind::Header);
  EXPECT_EQ(ClassifyDBULine("  @NOBACKUP"), TDBULineKind::Flag);
  EXPECT_EQ(ClassifyDBULine("\t; note"), TDBULineKind::Comment);
  EXPECT_EQ(ClassifyDBULine(" \t "), TDBULineKind::Blank);
  EXPECT_EQ(ClassifyDBULine("  run.sql"), TDBULineKind::Command);
}

TEST(DBUpdateCommands, SplitsLinesAtAnyLineEnd) {
  const std::vector<std::pair<QByteArray, QStringList>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\n", {"a", ""}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"\xEF\xBB\xBF#7.1\n", {"#7.1"}},
  };
  for (const auto& [text, lines] : cases) {
    TDBUpdateCommands file;
    file.LoadFromText(text);
    EXPECT_EQ(file.Lines(), lines) << text.toStdString();
  }
}

TEST(DBUpdateCommands, BlocksAsTheInstallationWalksThem) {
  TDBUpdateCommands file;
  file.LoadFromText(
      "ignored.sql\n"   // 0: before any header
      "#7.10\n"         // 1
      "@NOBACKUP\n"     // 2
      "\n"              // 3: skipped before the first command
      "; before\n"      // 4
      "first.sql\n"     // 5
      "; after\n"       // 6: comments are skipped
      "\n"              // 7: a blank after the first command is a command
      "SETUP.EXE /x\n"  // 8
      "#7.11\n"         // 9
      "@nologout\n"     // 10
      "@NOBACKUP\n"     // 11
      "second.sql\n"    // 12
      "#7.12\n");       // 13: header on the last line starts no block
  const QVector<TDBUBlock> blocks = file.Blocks();
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0].HeaderIndex, 1);
  EXPECT_EQ(blocks[0].Version, (TMetadataVersion{7, 10}));
  EXPECT_TRUE(blocks[0].NoBackup);
  EXPECT_FALSE(blocks[0].NoLogout);
  const QVector<std::pair<int, QString>> first = {{5, "first.sql"}, {7, ""}, {8, "SETUP.EXE /x"}};
  EXPECT_EQ(blocks[0].Commands, first);
  EXPECT_EQ(blocks[1].Version, (TMetadataVersion{7, 11}));
  EXPECT_TRUE(blocks[1].NoBackup && blocks[1].NoLogout);
  const QVector<std::pair<int, QString>> second = {{12, "second.sql"}};
  EXPECT_EQ(blocks[1].Commands, second);

  file.LoadFromText("#7.10\n@NOBACKUP\n\n");  // nothing but flags and blanks
  ASSERT_EQ(file.Blocks().size(), 1);
  EXPECT_TRUE(file.Blocks()[0].Commands.isEmpty());
}

TEST(CheckPackage, ComparesWithTheVersionAsTheDatabaseReportsIt) {
  TTestEnvironment env;
  const QString folder = WriteCommandFile(env, "#7.10\nupdate.sql\n");
  EXPECT_TRUE(CheckPackage(folder, Package, ParseMetadataVersion("7.9"), nullptr).NeedBackup);
  EXPECT_FALSE(CheckPackage(folder, Package, ParseMetadataVersion("7.10"), nullptr).NeedBackup);
}
