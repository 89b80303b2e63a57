// The run journal: its lines as written and read back, the end that makes it the last run's,
// and what an earlier run that did not succeed leaves for the next to take over.
#include "TempDir.h"
#include "TestFiles.h"

#include "libs/TRunJournal.h"
#include "packages/TResumeState.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates the updates folder inside the test environment and returns it with a trailing slash. The
// tests build every journal path by plain concatenation, such as updates + TRunJournal::FileName,
// so the slash is needed.
QString Updates(const TTestEnvironment& env) {
  QDir().mkpath(env.File("updates"));
  return env.File("updates") + '/';
}

}  // namespace

// The constructor writes a "start" record from the fields it is given, before any Record call.
// That is why one Record call leads to two records read back.
TEST(RunJournal, RecordsReadBackAsWrittenWhateverTheirValuesHold) {
  TTestEnvironment env;
  const QString updates = Updates(env);
  // Each value holds something that would break a plain tab-separated or key=value line if it were
  // written unescaped: a tab, LF, CR LF, an empty value, repeated '=' and non-ASCII letters.
  const TJournalFields awkward{{"target", "C:\\HV\\updates\\a\tb.txt"},
                               {"message", "line one\nline two\r\nend"},
                               {"empty", ""},
                               {"eq", "a=b=c"},
                               {"utf8", "Größe €"}};
  {
    TRunJournal journal(updates, {{"host", "ws1"}});
    journal.Record("move", awkward);
    const TJournalRecords records = TRunJournal::Read(journal.Path());
    // There are two records: the constructor's "start" and the "move" written just above.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].Step, "start");
    EXPECT_EQ(records[0].Value("host"), "ws1");
    EXPECT_EQ(records[1].Step, "move");
    EXPECT_EQ(records[1].Fields, awkward);
    // One line per record, readable as it stands.
    EXPECT_EQ(ReadFile(journal.Path()).count('\n'), 2);
  }
}

TEST(RunJournal, ALineCutOffByAPowerFailureDoesNotCount) {
  TTestEnvironment env;
  const QString updates = Updates(env);
  TRunJournal journal(updates, {{"host", "ws1"}});
  journal.Record("command", {{"name", "a.sql"}});
  QFile file(journal.Path());
  ASSERT_TRUE(file.open(QIODevice::Append));
  // The appended bytes look like the beginning of a real record, with a time and a step name.
  file.write("2026-12-13T10:00:00.000Z\tcommand-do");  // no line end, no fields: cut off
  file.close();
  const TJournalRecords records = TRunJournal::Read(journal.Path());
  // Read still returns only "start" and "command": the cut-off "command-do" is dropped, not
  // returned as a third record.
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records.back().Step, "command");
}

TEST(RunJournal, AnEndedRunBecomesTheLastRunWithItsKeptFiles) {
  TTestEnvironment env;
  const QString updates = Updates(env);
  // A journal from an even earlier run is already in place. End must replace it, because the
  // checks below find exactly this run's three records.
  WriteFile(updates + TRunJournal::LastFileName, "older\n");
  TRunJournal journal(updates, {{"host", "ws1"}});
  journal.Record("shutdown");
  // KeptPathFor maps a path inside the updates folder to the same relative path under
  // RunFolderName. A path outside that folder gives "" (next check).
  const QString kept = journal.KeptPathFor(updates + "UPD1/help.txt");
  EXPECT_EQ(kept, updates + TRunJournal::RunFolderName + "/UPD1/help.txt");
  EXPECT_EQ(journal.KeptPathFor(env.File("elsewhere.txt")), "");
  // KeptPathFor only computes a path. The test creates the parent folder itself before it writes
  // the kept copy.
  QDir().mkpath(QFileInfo(kept).path());
  WriteFile(kept, "old help");
  // End appends an "end" record with the result and message as fields. It then turns the live
  // journal and run folder into the last run's journal and folder.
  journal.End("failed", "Package 121: boom");

  EXPECT_FALSE(QFileInfo::exists(updates + TRunJournal::FileName));
  EXPECT_FALSE(QFileInfo::exists(updates + TRunJournal::RunFolderName));
  const TJournalRecords last = TRunJournal::Read(updates + TRunJournal::LastFileName);
  ASSERT_EQ(last.size(), 3);
  EXPECT_EQ(last.back().Step, "end");
  EXPECT_EQ(last.back().Value("result"), "failed");
  EXPECT_EQ(last.back().Value("message"), "Package 121: boom");
  // The kept file moves under LastRunFolderName with its contents unchanged.
  EXPECT_EQ(ReadFile(updates + TRunJournal::LastRunFolderName + "/UPD1/help.txt"), "old help");
}

// A run that changed nothing (a failed login after the unpack, a refused disconnect) leaves the
// last run's journal as it was: that is still the one to go back to.
TEST(RunJournal, ARunThatChangedNothingLeavesTheLastRunAlone) {
  TTestEnvironment env;
  const QString updates = Updates(env);
  TRunJournal earlier(updates, {{"host", "ws1"}});
  earlier.Record("shutdown");
  earlier.End("interrupted");
  TRunJournal journal(updates, {{"host", "ws2"}});
  TJournalRecord carried;
  carried.Time = QDateTime::currentDateTimeUtc();
  carried.Step = "command-done";
  // Carry copies a record taken from an earlier journal into this one. Neither the carried record
  // nor "report" makes Changed() true.
  journal.Carry(carried);
  journal.Record("report");
  EXPECT_FALSE(journal.Changed());
  journal.End("cancelled");
  EXPECT_FALSE(QFileInfo::exists(updates + TRunJournal::FileName));
  EXPECT_EQ(TRunJournal::Read(updates + TRunJournal::LastFileName).front().Value("host"), "ws1");
}

TEST(RunJournal, ALeftJournalEndsAsTheLastRun) {
  TTestEnvironment env;
  const QString updates = Updates(env);
  { TRunJournal(updates, {{"host", "ws1"}}).Record("shutdown"); }  // never ended: cut off
  // Destroying the journal without calling End leaves its file behind as the live journal.
  ASSERT_TRUE(QFileInfo::exists(updates + TRunJournal::FileName));
  // EndLeftover appends an "end" record to a journal left by a run that never ended and makes it
  // the last run's journal.
  TRunJournal::EndLeftover(updates, "interrupted", "made safe");
  const TJournalRecords last = TRunJournal::Read(updates + TRunJournal::LastFileName);
  // The records are start, shutdown and the appended end.
  ASSERT_EQ(last.size(), 3);
  EXPECT_EQ(last.back().Value("result"), "interrupted");
  EXPECT_FALSE(QFileInfo::exists(updates + TRunJournal::FileName));
}

TEST(ResumeState, TakesOverOnlyWhatARunThatDidNotSucceedLeftOnTheSameDatabase) {
  const TResumeState::TCommand first{"DB0000121", "7.10", 0, "first.sql"};
  const TResumeState::TCommand second{"DB0000121", "7.10", 1, "second.sql"};
  // Builds records whose fields are the command's own Fields() plus any extras, in the form a run
  // writes them.
  auto record = [](const QString& step, const TResumeState::TCommand& command, const TJournalFields& more = {}) {
    return TJournalRecord{QDateTime::currentDateTimeUtc(), step, command.Fields() + more};
  };
  // The "created" value of the start record is compared with the second argument of FromJournal.
  // Only an equal stamp lets the records be taken over.
  const TJournalRecord start{QDateTime::currentDateTimeUtc(), "start", {{"created", "2026-01-01 10:00:00.0000"}}};
  TJournalRecords records{start,
                          record("command", first),
                          record("command-done", first, {{"result", "done"}}),
                          record("command", second),
                          record("committed", second, {{"statement", "3"}}),
                          record("ddl-committed", second, {{"statement", "6"}})};

  // There is no "end" record, so the run did not succeed. The first command has a "command-done"
  // record; the second was started but never finished.
  const TResumeState state = TResumeState::FromJournal(records, "2026-01-01 10:00:00.0000");
  EXPECT_TRUE(state.CommandDone(first));
  EXPECT_FALSE(state.CommandDone(second));
  // A "committed" record with statement 3 counts statements 1 to 3. A "ddl-committed" record with
  // statement 6 adds statement 6 alone, so 4, 5 and 7 stay uncommitted.
  for (int n : {1, 2, 3, 6}) EXPECT_TRUE(state.StatementCommitted(second, n)) << n;
  for (int n : {4, 5, 7}) EXPECT_FALSE(state.StatementCommitted(second, n)) << n;
  // Committed statements belong to one command: the first command has none of the second's.
  EXPECT_FALSE(state.StatementCommitted(first, 1));
  // The same file in another place of the block is another command.
  EXPECT_FALSE(state.CommandDone({"DB0000121", "7.10", 2, "first.sql"}));
  // Only three of the five records after "start" are carried on.
  EXPECT_EQ(state.Carried().size(), 3);

  // A database restored since (created anew), or a run that succeeded: nothing is taken over.
  EXPECT_TRUE(TResumeState::FromJournal(records, "2026-02-02 09:00:00.0000").Empty());
  EXPECT_TRUE(TResumeState::FromJournal(records, "").Empty());
  // An end with "success" or "warnings" counts as a run that succeeded, so nothing is taken over.
  for (const char* result : {"success", "warnings"}) {
    TJournalRecords ended = records;
    ended.append({QDateTime::currentDateTimeUtc(), "end", {{"result", result}}});
    EXPECT_TRUE(TResumeState::FromJournal(ended, "2026-01-01 10:00:00.0000").Empty()) << result;
  }
  // An end with "failed" still leaves its progress to be taken over.
  TJournalRecords failed = records;
  failed.append({QDateTime::currentDateTimeUtc(), "end", {{"result", "failed"}}});
  EXPECT_TRUE(TResumeState::FromJournal(failed, "2026-01-01 10:00:00.0000").CommandDone(first));
}
