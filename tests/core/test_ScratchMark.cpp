// The marks of scratch databases in the shared updates folder: which of them a start may act
// on. Only this computer's marks whose process is gone, and only files named as scratch files,
// whatever a mark in a folder every workstation can write says.
#include "TempDir.h"

#include "libs/TRunJournal.h"
#include "libs/TScratchMark.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace {

// A process id that is surely gone: a child that has ended and been reaped.
qint64 GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

struct TMarkCase {
  const char* Name;
  const char* Host;  // "" for this computer
  bool Gone;         // the process that wrote it has ended
  const char* Database;
  const char* Backup;
  bool Left;  // the start acts on it
};

void PrintTo(const TMarkCase& c, std::ostream* os) { *os << c.Name; }

class ScratchMarkTest : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(ScratchMarkTest, OnlyThisComputersGoneMarksOfScratchFilesAreLeftBehind) {
  const TMarkCase& c = GetParam();
  TTestEnvironment env;
  const QString updates = env.File("updates");
  QDir().mkpath(updates);
  const QString mark = updates + "/" + TScratchMark::Prefix + "1a2b";
  TRunJournal::AppendRecord(mark, "scratch",
                            {{"host", *c.Host ? QString(c.Host) : QSysInfo::machineHostName()},
                             {"pid", QString::number(c.Gone ? GonePid() : ::getpid())},
                             {"server", "127.0.0.1"},
                             {"database", c.Database},
                             {"backup", c.Backup}});
  const QList<TScratchMark::TLeft> left = TScratchMark::LeftBehind(updates);
  ASSERT_EQ(left.size(), c.Left ? 1 : 0);
  if (c.Left) {
    EXPECT_EQ(left[0].Database, c.Database);
    EXPECT_EQ(left[0].Backup, c.Backup);
    EXPECT_FALSE(left[0].Restored);
  }
  EXPECT_TRUE(QFile::exists(mark)) << "reading a mark never removes it";
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ScratchMarkTest,
    ::testing::Values(
        TMarkCase{"RehearsalOfAGoneProcess", "", true, "/db/medical.rehearse-9f3a.fdb", "/db/medical.rehearse-9f3a.fbk",
                  true},
        TMarkCase{"BackupCheckOfAGoneProcess", "", true, "/db/medical.verify-9f3a.fdb", "", true},
        TMarkCase{"ARunningProcess", "", false, "/db/medical.rehearse-9f3a.fdb", "", false},
        TMarkCase{"AnotherComputer", "elsewhere", true, "/db/medical.rehearse-9f3a.fdb", "", false},
        TMarkCase{"NamesTheLiveDatabase", "", true, "/db/medical.fdb", "", false},
        TMarkCase{"NamesTheUsualBackup", "", true, "/db/medical.rehearse-9f3a.fdb", "/db/medical.fbk", false},
        TMarkCase{"NamesAScratchNameInTheMiddle", "", true, "/db/x.verify-9f3a.fdb/../medical.fdb", "", false}),
    [](const ::testing::TestParamInfo<TMarkCase>& p) { return std::string(p.param.Name); });

TEST(ScratchMark, MarkedRestoredAndReleased) {
  TTestEnvironment env;
  const QString updates = env.File("updates");
  QDir().mkpath(updates);
  EXPECT_EQ(TScratchMark::Mark(QString(), "", "/db/a.verify-1.fdb", ""), QString()) << "no folder, no mark";
  const QString mark = TScratchMark::Mark(updates, "", "/db/a.verify-1.fdb", "");
  TScratchMark::MarkRestored(mark);
  const TJournalRecords records = TRunJournal::Read(mark);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].Value("database"), "/db/a.verify-1.fdb");
  EXPECT_EQ(records[1].Step, "scratch-restored");
  EXPECT_TRUE(TScratchMark::LeftBehind(updates).isEmpty()) << "this process still runs";
  TScratchMark::Release(mark);
  EXPECT_FALSE(QFile::exists(mark));
}

}  // namespace
