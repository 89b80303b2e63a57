// The database verbs of hvupdate as processes against a real test database.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "database/fb/TFbDatabase.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <vector>

namespace {

// hvupdate on a pseudo terminal (standard input, output and error): runs Args until its output
// shows Prompt, then sends Signal. The exit code (-1 when it did not end within 30 s, when it
// is killed) and everything it wrote.
struct TTerminalRun {
  // Stays -1 when the fork fails, when the program is killed after the time limit, or when it ends
  // by a signal rather than by exiting.
  int ExitCode = -1;
  QByteArray Output;
};
// forkpty gives the child a new pseudo terminal as standard input, output and error, then the
// child replaces itself with hvupdate. The parent reads the terminal's master side every 50 ms for
// up to 30 s. It sends the signal once the output holds the prompt and reaps the child without
// blocking.
TTerminalRun RunOnTerminalAndSignal(const QStringList& args, const QByteArray& prompt, int signal) {
  // words owns the argument bytes, and argv holds raw pointers into them. words must therefore not
  // change after argv is built, and it must outlive execv.
  std::vector<QByteArray> words{QByteArray(HV_UPDATE_EXE)};
  for (const QString& arg : args) words.push_back(arg.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  // execv needs the argument list to end with a null pointer.
  argv.push_back(nullptr);
  TTerminalRun run;
  int master = -1;
  // forkpty returns 0 in the child, the child's pid in the parent and a negative value on failure.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The fork failed: no output and exit code -1.
  if (pid < 0) return run;
  bool signalled = false, ended = false, open = true;
  int status = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 30000 && !ended) {
    pollfd fd{master, POLLIN, 0};
    // Once a read reports the other side closed, polling stops. The loop then only sleeps 20 ms
    // between checks for the child's exit.
    if (open && ::poll(&fd, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) run.Output.append(buffer, n);
      open = n > 0;  // the terminal's other side is closed once the program has ended
    } else if (!open) {
      ::usleep(20000);
    }
    // The prompt is searched for in all the output gathered so far, so a prompt split across two
    // reads is still found. The signal is sent once only.
    if (!signalled && run.Output.contains(prompt)) {
      signalled = true;
      ::kill(pid, signal);
    }
    // WNOHANG makes waitpid return at once while the child is still running.
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  // At the time limit the child is killed and reaped so that no zombie remains. ExitCode stays -1.
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else {
    // A child ended by a signal gives -1. An exit code such as 130 therefore means the program
    // itself handled the signal and exited.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(master);
  return run;
}

// Tests the database verbs of the hvupdate process, with settings that name the test database.
class HvUpdateServicesTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteDatabaseSettings(FEnv, Db());
  }
  void TearDown() override {
    // A test that shut the database down is brought back online before the base class drops the
    // database.
    if (FDb && FDb->Ready()) RunHvUpdate({"online", "--yes"});  // never leave it shut down for the drop
    TDatabaseTest::TearDown();
  }
  // MON$SHUTDOWN_MODE of the database (0: online), read over a new SYSDBA attachment.
  int ShutdownMode() { return Db().QueryValue("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE").AsInteger(); }
  // A path inside the test database's folder.
  QString InFolder(const QString& name) const { return FDb->Folder() + "/" + name; }

  TTestEnvironment FEnv;
};

// The test process opens its own attachment, so the table must contain a row with this process's
// PID.
TEST_F(HvUpdateServicesTest, UsersPrintsEveryConnectionAsATable) {
  TFbDatabase other;  // a second attachment the list must show: this test process
  Db().Configure(other);
  other.Open();
  const THvUpdateRun run = RunHvUpdate({"users"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();

  // The table's columns are separated by two or more spaces. Splitting a row on that pattern gives
  // four cells, and single spaces inside a cell stay intact.
  const int header = run.Out.indexOf(QRegularExpression("^User +IP Address +PID +Process$"));
  ASSERT_GE(header, 0) << run.Out.join('\n').toStdString();
  // The line just above the table header ends with the connection count, which includes this
  // test's attachment.
  EXPECT_TRUE(run.Out[header - 1].endsWith(" Users connected: 2")) << "the probe's log line comes first";
  const QString self = QString::number(QCoreApplication::applicationPid());
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  bool found = false;
  for (const QString& row : run.Out.mid(header + 1)) {
    const QStringList cells = row.split(QRegularExpression(" {2,}"));
    // The test's own row is found by its PID column. Its user column must be the upper-case user
    // name without trailing padding.
    if (cells.size() == 4 && cells[2] == self) {
      found = true;
      EXPECT_EQ(cells[0], Db().UserName().toUpper()) << "the user without its padding";
      EXPECT_TRUE(cells[1].startsWith("127.0.0.1")) << cells[1].toStdString();
      EXPECT_TRUE(cells[3].endsWith(program)) << cells[3].toStdString();
    }
  }
  EXPECT_TRUE(found) << "this process's attachment is listed\n" << run.Out.join('\n').toStdString();
}

// Runs the same backup once quietly and once with --verbose, each to its own file. Both runs must
// leave a .original file named after the database next to it.
TEST_F(HvUpdateServicesTest, BackupToTheGivenFilePrintsTheRunLogAndVerboseAddsTheServersLines) {
  Db().AddPatientNotes(200);
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    const QString file = InFolder(verbose ? "verbose.fbk" : "quiet.fbk");
    QStringList args{"backup", "--file", file};
    if (verbose) args << "--verbose";
    const THvUpdateRun run = RunHvUpdate(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(InFolder(QFileInfo(Db().FilePath()).completeBaseName() + ".original")));

    // Standard output holds the log file's lines; the server's own lines only when verbose.
    const QStringList log = LastRunLogFile(FEnv.UpdaterDataFolder());
    // The last element is dropped because it is the empty piece after the final line break.
    const QStringList out = run.Out.mid(0, run.Out.size() - 1);  // the text ends with a line break
    // The backup server's lines are log lines whose message starts with "gbak:". Only a verbose
    // run may have them, and standard output equals the log file either way.
    const qsizetype serverLines = log.filter(QRegularExpression("^\\S+ gbak:")).size();
    if (verbose) {
      EXPECT_GT(serverLines, 50) << "every step of a verbose backup";
      EXPECT_EQ(out, log);
    } else {
      EXPECT_EQ(serverLines, 0);
      EXPECT_EQ(out, log);
    }
    EXPECT_EQ(out.filter(QRegularExpression("^\\S+ Starting backup " + QRegularExpression::escape(Db().FilePath()) +
                                            " database to " + QRegularExpression::escape(file) + "$"))
                  .size(),
              1);
    // The small database backs up in seconds, so hours and minutes are both 0.
    EXPECT_EQ(out.filter(QRegularExpression("^\\S+ Backup complete in 0 h\\. 0 min \\d+ sec\\.$")).size(), 1);
    // Standard output is a pipe here, so no ANSI escape sequence may appear.
    EXPECT_FALSE(run.Out.join('\n').contains("\033[")) << "no colours or progress line when not on a terminal";
  }
}

// Each verb here would ask a question or for a file name, and standard input is not a terminal.
// Each run must exit 1 with its own message, leave the database online and create no backup file.
TEST_F(HvUpdateServicesTest, QuestionsWithoutATerminalAreRefusedAndNothingIsDone) {
  const QString backup = InFolder("given.fbk");
  struct TCase {
    QStringList Args;
    QString Error;
  };
  const TCase cases[] = {
      {{"shutdown"}, "A question needs an answer, and none can be given here: \"Shutdown the database."},
      {{"cycle"}, "none can be given here: \"Backup and Restore the database?\". Run again with --yes.\n"},
      {{"online"}, "Run again with --yes.\n"},
      {{"restore", "--file", backup}, "Run again with --yes.\n"},
      {{"backup"}, "the backup file is not given, and it can not be asked here. Run again with --file FILE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const THvUpdateRun run = RunHvUpdate(c.Args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(c.Error)) << run.Err.toStdString();
    EXPECT_EQ(ShutdownMode(), 0) << "still online";
  }
  EXPECT_FALSE(QFileInfo::exists(backup));
  EXPECT_TRUE(QFileInfo::exists(Db().FilePath()));
}

// Shutdown must leave MON$SHUTDOWN_MODE non-zero, and online must bring it back to 0.
TEST_F(HvUpdateServicesTest, ShutdownAndOnlineWithYes) {
  THvUpdateRun run = RunHvUpdate({"shutdown", "--yes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_NE(ShutdownMode(), 0);
  EXPECT_TRUE(run.Out.filter(QRegularExpression("^\\S+ Shutting down .* database$")).size() == 1)
      << run.Out.join('\n').toStdString();
  run = RunHvUpdate({"online", "--yes"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(ShutdownMode(), 0);
}

// SIGINT arrives while the terminal shows the shutdown question. The program must end with exit
// code 130 and its own message, and the database must still be online.
TEST_F(HvUpdateServicesTest, CtrlCAtATerminalQuestionEndsTheProgramAndDoesNothing) {
  const TTerminalRun run = RunOnTerminalAndSignal({"shutdown"}, "Shutdown the database", SIGINT);
  EXPECT_EQ(run.ExitCode, 130) << run.Output.toStdString();
  EXPECT_TRUE(run.Output.contains("Interrupted at the question; nothing more was done.")) << run.Output.toStdString();
  EXPECT_EQ(ShutdownMode(), 0);
}

}  // namespace
