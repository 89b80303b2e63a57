// "hvupdate update" as a process, standard input closed, against the test update server and
// a real test database: the exit codes and what the run leaves behind.
#include "HvUpdateProcess.h"
#include "PackageArchives.h"
#include "ScopedEnv.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TTestProxy.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "database/fb/TFbDatabase.h"
#include "packages/PackageFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The server offers package 122 with metadata 7.010 and holds a login for "admin" with the
// password "secret". Two packages are zipped into its package folder. The password file holds that
// password followed by a line break.
class HvUpdateUpdateTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.Offer("122", "7.010");
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    // A metadata update that needs the other users gone, then a files-only package.
    PackageArchives::ZipFiles(FEnv.File("src/121"), FServer.PackagePath(EditionFolder(0), 121),
                              {{"updDB/DB0000121/_Version.DBU", "#7.10\nversion.sql\n"},
                               {"updDB/DB0000121/version.sql", "UPDATE user_registered SET version_id = '7.10';\n"}});
    // Package 122 carries only files. Its help.txt is expected later under
    // common/updates/UPD00122.
    PackageArchives::ZipFiles(FEnv.File("src/122"), FServer.PackagePath(EditionFolder(0), 122),
                              {{"updFiles/UPD00122.upd", "script"}, {"updFiles/UPD00122/help.txt", "help"}});
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
    WriteFile(FEnv.File("password"), "secret\n");
  }
  // By default this names the file holding the right password. Other names lead to a file with a
  // wrong password or to a file that does not exist.
  QStringList Credentials(const QString& password = "password") const {
    return {"--user", "admin", "--password-file", FEnv.File(password)};
  }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

// Installs 121 and then 122 with the given login. Afterwards 122 is recorded, the file from 122 is
// in the shared folder and exactly one report carries web=122.
TEST_F(HvUpdateUpdateTest, InstallsWithTheGivenLoginAndExits0) {
  const THvUpdateRun run = RunHvUpdate(QStringList{"update"} + Credentials());
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString() << run.Out.join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(ReadFile(FEnv.File("common/updates/UPD00122/help.txt")), "help");
  const QString out = run.Out.join('\n');
  for (const char* line : {" Logging to Halvera web site", " Backup verified: metadata version 7.9, package 120, ",
                           " Installing package 121", " Installing package 122"})
    EXPECT_TRUE(out.contains(line)) << line << "\n" << out.toStdString();
  EXPECT_TRUE(run.Err.contains("All updates installed successfully")) << run.Err.toStdString();
  const auto reports = FServer.RequestsTo("/updateclientversion.aspx");
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].Param("web"), "122");
  // Without a terminal, each transfer ends with a plain line of what it moved; the rest of the
  // output is the run log.
  QStringList logLines;
  // The download progress lines are removed, and what remains must begin with the run-log file's
  // lines.
  for (const QString& line : run.Out)
    if (!line.startsWith("Downloading file hvpack_")) logLines << line;
  for (int n : {121, 122}) {
    // One finishing line per package: a size in B or kB, a time under ten seconds and a rate.
    const QRegularExpression done(
        QString("^Downloading file hvpack_%1\\.zip: [0-9.]+ (B|kB) in 0:0[0-9], [0-9.]+ (B|kB|MB|GB)/s$").arg(n));
    EXPECT_EQ(run.Out.filter(done).size(), 1) << n << "\n" << out.toStdString();
  }
  // The log file is read twice: once for the expected lines and once for their count.
  EXPECT_EQ(LastRunLogFile(FEnv.UpdaterDataFolder()), logLines.mid(0, LastRunLogFile(FEnv.UpdaterDataFolder()).size()));
}

// Switched off with config, the backup is made but not verified, and the log says so once.
TEST_F(HvUpdateUpdateTest, VerifyBackupSwitchedOffMakesTheBackupWithoutVerifying) {
  // Verification is switched off through the config verb before the update runs.
  const THvUpdateRun config = RunHvUpdate({"config", "set", "other/verifybackup", "FALSE"});
  ASSERT_EQ(config.ExitCode, 0) << config.Err.toStdString();
  const THvUpdateRun run = RunHvUpdate(QStringList{"update"} + Credentials());
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QStringList out = run.Out;
  EXPECT_FALSE(out.filter("Starting backup ").isEmpty()) << out.join('\n').toStdString();
  // Only one output line may mention verifying, and it is the notice. No verification step runs.
  EXPECT_EQ(out.filter("verif", Qt::CaseInsensitive).size(), 1) << out.join('\n').toStdString();
  EXPECT_EQ(
      out.filter(" The backup is not verified before the update (configuration/other/verifybackup is FALSE)").size(),
      1);
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
}

// The proxy of the settings (with its login; its password given on standard input) carries the
// whole run: the check, the login, the downloads (one broken off and continued with a range)
// and the report. The environment's proxy, which leads nowhere, is not taken.
TEST_F(HvUpdateUpdateTest, TheWholeRunGoesThroughTheProxyOfTheSettings) {
  // A local proxy that requires the login alice/s3cret. Problem() must be empty before it is used.
  TTestProxy proxy(FEnv.File("proxy"), "alice", "s3cret");
  ASSERT_TRUE(proxy.Problem().isEmpty()) << proxy.Problem().toStdString();
  // The address carries only the user name. The password is stored separately from standard input,
  // the second argument of RunHvUpdate.
  const QString address = "http://alice@127.0.0.1:" + QString::number(proxy.Port()) + "/";
  ASSERT_EQ(RunHvUpdate({"config", "set", "internet/proxy", address}).ExitCode, 0);
  const THvUpdateRun set = RunHvUpdate({"config", "set", "internet/proxypassword"}, "s3cret\n");
  ASSERT_EQ(set.ExitCode, 0) << set.Err.toStdString();
  // http_proxy in the environment points at a port nothing answers on, and the run must not use
  // it.
  const TScopedEnv nowhere("http_proxy", "http://127.0.0.1:9");
  // The first download of package 121 is broken off once. The following request must continue it
  // with a Range header and get 206 Partial Content.
  TFault fault = TFault::Break(200);
  fault.Times = 1;
  FServer.SetFault("/hvrelease/kq4_mvt/hvpack_121.zip", fault);

  const THvUpdateRun run = RunHvUpdate(QStringList{"update"} + Credentials());
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString() << run.Out.join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  const QString out = run.Out.join('\n');
  EXPECT_TRUE(out.contains("Checking web server \"" + FServer.BaseURL() +
                           "\" for updates through the proxy http://alice@127.0.0.1:" + QString::number(proxy.Port()) +
                           " (from the setting internet/proxy)"))
      << out.toStdString();
  // The proxy password must never be printed.
  EXPECT_FALSE(out.contains("s3cret") || run.Err.contains("s3cret"));

  // Gathers the extension of every requested path and every address the server saw requests from.
  QSet<QByteArray> kinds, origins;
  for (const TRecordedRequest& r : FServer.Requests()) {
    kinds << r.Path.mid(r.Path.lastIndexOf('.'));
    origins << r.RemoteAddress;
  }
  EXPECT_EQ(kinds, (QSet<QByteArray>{".aspx", ".zip", ".sha256"}));
  EXPECT_EQ(FServer.RequestsTo("/authuser.aspx").size(), 1);
  EXPECT_EQ(FServer.RequestsTo("/updateclientversion.aspx").size(), 1);
  // Every request must come from the proxy's outgoing address.
  EXPECT_EQ(origins, QSet<QByteArray>{TTestProxy::OutgoingAddress}) << "a request went past the proxy";
  const auto zips = FServer.RequestsTo("/hvrelease/kq4_mvt/hvpack_121.zip");
  ASSERT_GE(zips.size(), 2);
  EXPECT_TRUE(zips.last().Header("Range").startsWith("bytes=")) << zips.last().Header("Range").toStdString();
  EXPECT_EQ(zips.last().Status, 206);
}

// Each login problem exits 1 before any package is downloaded, and the number stays 120.
TEST_F(HvUpdateUpdateTest, LoginProblemsFailWithExit1BeforeAnyDownload) {
  WriteFile(FEnv.File("wrong"), "guess\n");
  const struct {
    QStringList Args;
    QString Error;
  } cases[] = {
      {{"update"}, "The dialog \"Login\" needs an answer that the command line can not give."},
      {QStringList{"update"} + Credentials("wrong"), "The web site refused the login."},
      {{"update", "--user", "admin"}, "--user and --password-file go together."},
      {QStringList{"update"} + Credentials("missing"), "Cannot read the password file"},
  };
  for (const auto& c : cases) {
    const THvUpdateRun run = RunHvUpdate(c.Args);
    EXPECT_EQ(run.ExitCode, 1) << c.Args.join(' ').toStdString();
    EXPECT_TRUE(run.Err.contains(c.Error)) << run.Err.toStdString();
  }
  // Checked over the requests of all four runs.
  for (const auto& r : FServer.Requests()) EXPECT_FALSE(r.Path.endsWith(".zip")) << r.Path.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
}

// A package from an archive without Unix modes (as made on Windows): its installer program
// runs all the same. The program fails and a script is missing: everything is installed,
// but the run ends with the warning naming both and exit code 6, never plain success.
TEST_F(HvUpdateUpdateTest, AFailingProgramAndASkippedScriptEndWithTheWarningAndExit6) {
  // Package 121 is rewritten as an archive without Unix file modes. Its list runs setup.exe, a
  // shell script that exits 3, then missing.sql, whose name has trailing spaces, then version.sql.
  PackageArchives::PythonZip(FServer.PackagePath(EditionFolder(0), 121),
                             {{"updDB/DB0000121/_Version.DBU", "#7.10\nsetup.exe\nmissing.sql  \nversion.sql\n"},
                              {"updDB/DB0000121/setup.exe", "#!/bin/sh\necho ran > ran.txt\nexit 3\n"},
                              {"updDB/DB0000121/version.sql", "UPDATE user_registered SET version_id = '7.10';\n"}});
  // Setting skipnonexistingscriptcommands to TRUE in the settings file makes a missing script get
  // skipped instead of stopping the update.
  const QString settings = FEnv.UpdaterDataFolder() + "WebUpdate.conf";
  QByteArray document = ReadFile(settings);
  document.replace("<skipnonexistingscriptcommands>FALSE<", "<skipnonexistingscriptcommands>TRUE<");
  WriteFile(settings, document);

  // Exit 6 is expected even though both packages are installed. version.sql still ran after the
  // failing program and the skipped script.
  const THvUpdateRun run = RunHvUpdate(QStringList{"update", "--yes"} + Credentials());
  EXPECT_EQ(run.ExitCode, 6) << run.Err.toStdString() << run.Out.join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
  EXPECT_EQ(Db().QueryValue("SELECT version_id FROM user_registered").AsString(), "7.10");
  EXPECT_FALSE(run.Err.contains("All updates installed successfully")) << run.Err.toStdString();
  for (const char* line : {"All updates installed, with warnings:",
                           "the program setup.exe of the database update DB0000121 ended with exit code 3",
                           "the script missing.sql of the database update DB0000121 was missing and skipped"})
    EXPECT_TRUE(run.Err.contains(line)) << line << "\n" << run.Err.toStdString();
  // The warning's heading also appears on standard output.
  EXPECT_TRUE(run.Out.join('\n').contains("All updates installed, with warnings:"));
}

// Another attachment stays open, and --no declines forcing it off. The run exits 4, installs
// nothing, and still sends its report.
TEST_F(HvUpdateUpdateTest, OtherUsersNotDisconnectedExits4) {
  TFbDatabase other;  // another workstation's attachment
  Db().Configure(other);
  other.Open();
  const THvUpdateRun run = RunHvUpdate(QStringList{"update", "--no"} + Credentials());
  EXPECT_EQ(run.ExitCode, 4) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("There are still: 1 users or services connected")) << run.Err.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(FServer.RequestsTo("/updateclientversion.aspx").size(), 1) << "the report is sent all the same";
}

}  // namespace

namespace {

// With another user attached, plan downloads both packages but installs and reports nothing. Its
// last lines describe the update run that follows.
TEST_F(HvUpdateUpdateTest, PlanShowsWhatTheRunThenDoesAndChangesNothing) {
  TFbDatabase other;  // another workstation's attachment
  Db().Configure(other);
  other.Open();
  const THvUpdateRun plan = RunHvUpdate(QStringList{"plan"} + Credentials());
  ASSERT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
  const QStringList expected = {"Package 121",
                                "  Database update DB0000121",
                                "    7.10  to apply",
                                "      version.sql",
                                "  No file updates",
                                "Package 122",
                                "  File update UPD00122",
                                "Metadata version: 7.9 -> 7.10",
                                "Database backup before installing: yes",
                                "Other users forced off: yes (1 connected now)"};
  QStringList out = plan.Out;
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  ASSERT_GE(out.size(), expected.size());
  EXPECT_EQ(out.mid(out.size() - expected.size()), expected) << out.join('\n').toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_FALSE(QFileInfo::exists(FEnv.File("common/updates/UPD00122.upd")));
  EXPECT_TRUE(FServer.RequestsTo("/updateclientversion.aspx").isEmpty()) << "nothing installed, nothing reported";
  const QList<TRecordedRequest> requests = FServer.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.Path.endsWith(".zip"); }), 2)
      << "both packages downloaded";

  // The run does what the plan said.
  other.Close();
  const THvUpdateRun run = RunHvUpdate(QStringList{"update"} + Credentials());
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QString log = run.Out.join('\n');
  // The backup, the parsed script and the file-update script that the plan announced must all
  // appear in the run's output.
  for (const char* line : {"Starting backup ", "Preparsed command: \"version.sql\"", "  Script file UPD00122.upd"})
    EXPECT_TRUE(log.contains(line)) << line << "\n" << log.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 122);
}

}  // namespace
