// "hvupdate status" as a process against the test update server and a real test database.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using TRun = THvUpdateRun;

// The server offers package 122 with metadata 7.010 and a message padded with spaces. The summary
// and the warning must show that message without the padding.
class HvUpdateStatusTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.Offer("122", "7.010", "  Two packages are ready.  ");
    FServer.Start();
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  }
  // Runs hvupdate as a process with the given arguments.
  TRun Run(const QStringList& args) { return RunHvUpdate(args); }
  // The run-log file the last run wrote, line by line.
  QStringList LogFile() { return LastRunLogFile(FEnv.UpdaterDataFolder()); }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

// Exit code 3 means packages are waiting on the server.
TEST_F(HvUpdateStatusTest, PrintsTheWindowsRunLogAndTheSummaryAndExits3WhenPackagesWait) {
  const THvUpdateRun run = Run({"status"});
  EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
  const QStringList file = LogFile();  // before the run below writes its own

  // The same start in the program's own controller, as the window runs it.
  TRecordedUpdater same;
  // The in-process controller gets the server's message dialog answered with OK and the trimmed
  // text.
  same.Script().Answer(mrOk, "Two packages are ready.");
  same.RunStartup();
  // The texts the controller logged carry no prefix. Each line of the log file must end with a
  // space and then the matching text.
  const QStringList expected = same.LoggedTexts();

  ASSERT_EQ(file.size(), expected.size()) << run.Out.join('\n').toStdString();
  for (int i = 0; i < expected.size(); ++i) {
    // value(i) gives an empty string instead of failing when standard output has fewer lines than
    // the log.
    EXPECT_EQ(run.Out.value(i), file[i]) << "standard output shows the log file's lines";
    EXPECT_TRUE(file[i].endsWith(" " + expected[i])) << file[i].toStdString() << " / " << expected[i].toStdString();
  }
  EXPECT_FALSE(run.Out.join('\n').contains("\033[")) << "no colours when not on a terminal";

  // Everything after the log lines is the summary.
  const QString summary = run.Out.mid(expected.size()).join('\n');
  // Versions are shown without leading zeros. The server's 7.010 appears as 7.10, and the
  // database's version appears as 7.9.
  for (const QString& part :
       {"HV shared folder: " + FEnv.File("common"), "Medical database: " + Db().ConnectionString(),
        QString("HV update edition: Basic"), QString("Users connected: 1"),
        QString("Last downloaded update package: 120"), QString("Package available on the server: 122"),
        QString("Metadata version: 7.9"), QString("Metadata version on the server: 7.10"),
        QString("Message from the server: Two packages are ready."),
        QString("Available package 122; Metadata version 7.10\nMetadata update required")})
    EXPECT_TRUE(summary.contains(part)) << part.toStdString() << "\n" << summary.toStdString();
  EXPECT_TRUE(run.Err.contains("Warning: Two packages are ready.")) << run.Err.toStdString();
  EXPECT_TRUE(summary.contains("Database state: online")) << summary.toStdString();
}

// A database left in maintenance (an update cut off, a shutdown by hand) is named in red in
// the log and in the summary, with what brings it online.
TEST_F(HvUpdateStatusTest, ADatabaseLeftShutDownIsNamedWithWhatBringsItOnline) {
  // The database is brought online again right after the status run, before any check, so the
  // following steps find it online.
  ASSERT_EQ(RunHvUpdate({"shutdown", "--yes"}).ExitCode, 0);
  const THvUpdateRun run = Run({"status"});
  RunHvUpdate({"online", "--yes"});
  EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
  // The same sentence must follow "Database state: " in the summary and appear exactly once in the
  // run-log file.
  const QString expected = "The database " + Db().ConnectionString() +
                           " is shut down (maintenance): the practice cannot work with it. Bring it online with "
                           "Database > Online, or \"hvupdate online --yes\".";
  EXPECT_TRUE(run.Out.join('\n').contains("Database state: " + expected)) << run.Out.join('\n').toStdString();
  EXPECT_EQ(LogFile().filter(expected).size(), 1) << LogFile().join('\n').toStdString();
}

// The server now offers 120, the recorded number, so there is nothing to install. The run exits 0
// and writes nothing to standard error.
TEST_F(HvUpdateStatusTest, UpToDateExits0) {
  FServer.Offer("120", "7.009");
  const THvUpdateRun run = Run({"status", "--no"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.contains("No update is available.")) << run.Out.join('\n').toStdString();
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

// The URL is taken before the server stops. The run must fail with exit 1, put the error first on
// standard error and in the last log line, and finish within 30 s.
TEST_F(HvUpdateStatusTest, StoppedServerExits1WithTheErrorOnStandardError) {
  const QString url = FServer.BaseURL() + "hvrelease.aspx";
  FServer.Stop();
  const THvUpdateRun run = Run({"status"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.startsWith("Error read XML data from " + url)) << run.Err.toStdString();
  const QStringList log = LogFile();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().contains(" Error: Error read XML data from " + url));
  EXPECT_TRUE(run.Out.contains(log.last())) << "the error line is a log line too";
  EXPECT_LT(run.Ms, 30000);
}

// An unknown option exits 2 before the program starts, so no run log is written.
TEST_F(HvUpdateStatusTest, UsageErrorsExit2BeforeDoingAnything) {
  const THvUpdateRun run = Run({"status", "--force"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Err.contains("Unknown option \"--force\""));
  EXPECT_TRUE(LogFile().isEmpty()) << "no start, no log";
}

}  // namespace
