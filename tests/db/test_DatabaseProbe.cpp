// The probe of the medical database at the start, against the real server.
#include "SettingsFiles.h"
#include "TScriptedPrompts.h"
#include "TTestUpdateServer.h"
#include "TWindowDatabaseTest.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "database/TTestConnectionException.h"
#include "database/fb/TFbDatabase.h"
#include "libs/AESCryptographic.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

namespace {

// Fixture for the probe tests; its helpers open a connection of their own, separate from the
// window's, so every count made through them includes that one attachment, and a count of 1 means
// the window left nothing open.
class DatabaseProbeTest : public TWindowDatabaseTest {
protected:
  // Runs SQL from the test's own connection, closed again afterwards.
  void Sql(const QString& sql) {
    // Configured from Db() just as the window's database is, so the SQL reaches the same file the
    // probe later reads.
    TFbDatabase db;
    Db().Configure(db);
    db.Open();
    db.Execute(sql);
    // Closed before returning, so this helper's attachment is not in the count of the next probe
    // or of AttachmentsSeenByTest.
    db.Close();
  }
  // Attachments as another client sees them: the test's own one plus whatever the window left open.
  int AttachmentsSeenByTest() {
    TFbDatabase db;
    Db().Configure(db);
    db.Open();
    // Counted while this helper's own attachment is open, so the result is at least 1.
    const int count = db.CountAttachments();
    db.Close();
    return count;
  }

  // Supplies the paths of the start tests: the common folder and the updater data folder where the
  // settings file is written.
  TTestEnvironment FEnv;
};

// The probe runs on its own here, not through the startup, so the log holds only its lines, in a
// fixed order: connecting, server, client, version check, metadata and package, users.
TEST_F(DatabaseProbeTest, ProbeLogsServerClientVersionsAndUsers) {
  FWindow->U().ProbeDatabaseNow();
  TfrmMainTestAccess& w = *FWindow;
  const QStringList lines = w.U().LoggedTexts();
  // An ASSERT, so the indexed reads below never run past a shorter list; the message prints the
  // whole log.
  ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "Connecting to " + Db().ConnectionString() + " using libfbclient.so.2");
  // The server line must name a major.minor version, then a pair of numbers in parentheses, and
  // end with dialect 3.
  EXPECT_TRUE(
      QRegularExpression(R"(^Server: .*Firebird \d+\.\d+ \((\d+)\.(\d+)\); Dialect: 3$)").match(lines[1]).hasMatch())
      << lines[1].toStdString();
  // Ties the stored ServerVersion to the logged line: it must be exactly the text between "Server:
  // " and the opening parenthesis.
  EXPECT_TRUE(lines[1].startsWith("Server: " + w.U().ServerVersion() + " ("));
  EXPECT_NE(w.U().ServerVersion(), "Unknown");
  EXPECT_TRUE(QRegularExpression(R"(^Client: .*Firebird \d+\.\d+ \(\d+\.\d+\)$)").match(lines[2]).hasMatch())
      << lines[2].toStdString();
  EXPECT_EQ(lines[3], "Checking current DB version");
  EXPECT_EQ(lines[4], "Metadata: 7.9, Last downloaded package: 120");
  EXPECT_EQ(lines[5], "Users connected: 1");
  // Every line of a successful probe is black; a red line would mean an error was logged while the
  // probe still went on.
  for (const auto& entry : w.U().Logged) EXPECT_EQ(entry.Color, TLogColor::clBlack) << entry.Text.toStdString();
  EXPECT_EQ(w.U().PackageNumber(), 120);
  EXPECT_EQ(w.U().MetadataMajor(), 7);
  EXPECT_EQ(w.U().MetadataMinor(), 9);
  EXPECT_EQ(w.U().Edition(), 0);
  EXPECT_EQ(w.U().UsersConnected(), 1);
  // Both checks together show that the probe closed its connection: the object reports it closed,
  // and the server sees only the test's own attachment.
  EXPECT_FALSE(w.U().Database().Connected());
  EXPECT_EQ(AttachmentsSeenByTest(), 1) << "the probe left a connection open";
}

TEST_F(DatabaseProbeTest, WrongPasswordStopsAfterTheConnectionLine) {
  TfrmMainTestAccess& w = *FWindow;
  // These fields are set to non-zero values first, so the checks below show that a failed probe
  // resets them instead of keeping stale values.
  w.U().PackageNumber() = 5;
  w.U().MetadataMajor() = 7;
  w.U().Edition() = 1;  // left from a probe of another database
  w.U().UsersConnected() = 3;
  // Only the password changes; the connection string stays, so the single log line still matches
  // the one of a good probe.
  w.U().Database().ConnectParams().Password = "wrong";
  try {
    w.U().ProbeDatabaseNow();
    // Reached only if the connection succeeded with the wrong password.
    FAIL() << "connected";
  } catch (const TTestConnectionException& e) {
    EXPECT_TRUE(e.Message().startsWith("Your user name and password are not defined")) << e.Message().toStdString();
    // The server's error code reaches the caller unchanged in the exception.
    EXPECT_EQ(e.ErrorCode(), 335544472);
  }
  // The log stops after the connecting line: no server, client or metadata line follows a failed
  // connection.
  EXPECT_EQ(w.U().LoggedTexts(), QStringList{"Connecting to " + Db().ConnectionString() + " using libfbclient.so.2"});
  EXPECT_EQ(w.U().ServerVersion(), "Unknown");
  EXPECT_EQ(w.U().PackageNumber(), 0);
  EXPECT_EQ(w.U().MetadataMajor(), 0);
  EXPECT_EQ(w.U().Edition(), 0) << "no edition of a database that was not reached";
  EXPECT_EQ(w.U().UsersConnected(), 0);
  EXPECT_FALSE(w.U().Database().Connected());
}

// Each version_id literal and the major and minor it must be read as: '2.015' gives 2 and 15, the
// leading zero of the minor dropped; '3', with no dot, gives major 0 and minor 3; an empty string
// and NULL give 0 and 0.
TEST_F(DatabaseProbeTest, VersionIdForms) {
  const struct {
    const char* Value;  // SQL literal
    int Major, Minor;
  } cases[] = {
      {"'2.15'", 2, 15}, {"'2.015'", 2, 15}, {"'7.10'", 7, 10}, {"'3'", 0, 3}, {"''", 0, 0}, {"NULL", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // a_2 is set in the same statement, so each case also checks that the package number is read
    // from that column.
    Sql(QStringLiteral("update user_registered set version_id = %1, a_2 = 77").arg(c.Value));
    // Both are set to -1 first, so a case that left them untouched fails instead of passing on the
    // values of the case before.
    FWindow->U().MetadataMajor() = FWindow->U().MetadataMinor() = -1;
    FWindow->U().ReadDatabaseVersion();
    EXPECT_EQ(FWindow->U().MetadataMajor(), c.Major);
    EXPECT_EQ(FWindow->U().MetadataMinor(), c.Minor);
    EXPECT_EQ(FWindow->U().PackageNumber(), 77);
    // ReadDatabaseVersion closes its connection as well, whatever form the value had.
    EXPECT_FALSE(FWindow->U().Database().Connected());
  }
}

// A NULL package number raises rather than reading as 0, and the connection is still closed: the
// server sees only the test's attachment.
TEST_F(DatabaseProbeTest, NullPackageNumberFailsAndClosesTheConnection) {
  Sql("update user_registered set a_2 = NULL");
  EXPECT_THROW(FWindow->U().ReadDatabaseVersion(), Exception);
  EXPECT_FALSE(FWindow->U().Database().Connected());
  EXPECT_EQ(AttachmentsSeenByTest(), 1);

  // With no row at all the whole probe raises too, again leaving no attachment open.
  Sql("delete from user_registered");
  EXPECT_THROW(FWindow->U().ProbeDatabaseNow(), Exception);
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

TEST_F(DatabaseProbeTest, EditionFromD2) {
  // In this order, so that a value left from the case before would show.
  const struct {
    // Each case pairs a change to d_2 with the edition it must give: 1 gives 1; 2, NULL or a
    // dropped column give 0.
    const char* Sql;
    int Edition;
  } cases[] = {
      {"update user_registered set d_2 = 1", 1}, {"update user_registered set d_2 = 2", 0},
      {"update user_registered set d_2 = 1", 1}, {"update user_registered set d_2 = NULL", 0},
      {"update user_registered set d_2 = 1", 1}, {"alter table user_registered drop d_2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    Sql(c.Sql);
    // The full probe runs for each case; with the column dropped in the last case it must give 0
    // and not fail.
    FWindow->U().ProbeDatabaseNow();
    EXPECT_EQ(FWindow->U().Edition(), c.Edition);
  }
  // After six probes the server still sees only the test's own attachment.
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

TEST_F(DatabaseProbeTest, UsersCountSeesOtherAttachmentsAndLeavesNoneOpen) {
  // The count uses an attachment of its own, so with nothing else open it counts 1, itself; with
  // `other` open it counts 2.
  EXPECT_EQ(FWindow->U().CountConnectedUsersNow(), 1);
  EXPECT_FALSE(FWindow->U().Database().Connected());
  {
    TFbDatabase other;
    Db().Configure(other);
    other.Open();
    EXPECT_EQ(FWindow->U().CountConnectedUsersNow(), 2);
    // `other` sees only itself, so the attachment the count used was closed once it had counted.
    EXPECT_EQ(other.CountAttachments(), 1) << "the count's connection was closed";
  }
  EXPECT_EQ(FWindow->U().CountConnectedUsersNow(), 1);
}

TEST_F(DatabaseProbeTest, IdleTimerRecountsWhenReady) {
  // Ready is set directly instead of running the startup.
  FWindow->U().Ready() = true;
  TFbDatabase other;
  Db().Configure(other);
  other.Open();
  FWindow->IdleTick();
  EXPECT_EQ(FWindow->U().UsersConnected(), 2);
  // The idle tick also writes the new count into the lUConnected label.
  EXPECT_EQ(FWindow->Find<QLabel>("lUConnected")->text(), "2");
  other.Close();
  // After `other` closes, the next tick brings the count back to 1.
  FWindow->IdleTick();
  EXPECT_EQ(FWindow->U().UsersConnected(), 1);
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

// The whole start against a settings file that points at the test database.
class DatabaseStartTest : public DatabaseProbeTest {
protected:
  // Builds the settings from the test database's values, replaces the server when one is given (an
  // empty one keeps the default), scrambles the password as the settings file holds it, and writes
  // WebUpdate.conf; the update check is replaced by a no-op, so a start reaches no update server
  // unless a test clears it.
  void WriteSettings(const QString& password, const QString& server = QString()) {
    TSettingsValues values = DatabaseSettings(Db(), FEnv.File("common"));
    if (!server.isEmpty()) values.Server = server;
    values.Password = ScramblePasswordText(password);
    WriteFile(FEnv.UpdaterDataFolder() + "WebUpdate.conf", SettingsDocument(values));
    // A fresh window reads the settings, as the program does.
    FWindow = std::make_unique<TfrmMainTestAccess>();
    FWindow->Script();
    FWindow->U().OnCheckForUpdates = [] {};
  }
  // The text of the window's QLabel with this object name.
  QString Label(const char* name) { return FWindow->Find<QLabel>(name)->text(); }
};

TEST_F(DatabaseStartTest, StartShowsTheDatabaseState) {
  // d_2 is set to 1 before the start, so the edition label shows the name of edition 1.
  Sql("update user_registered set d_2 = 1");
  WriteSettings(Db().Password());
  FWindow->RunStartup();
  TfrmMainTestAccess& w = *FWindow;
  EXPECT_TRUE(w.U().Ready());
  EXPECT_EQ(w.U().Database().DBName(), Db().ConnectionString());
  // The label shortens a long name in the middle; its tool tip holds the whole.
  EXPECT_EQ(FWindow->Find<QLabel>("lMedical")->toolTip(), Db().ConnectionString());
  // The label may be shortened in the middle, so only its end is checked here.
  EXPECT_TRUE(Label("lMedical").endsWith("medical.fdb")) << Label("lMedical").toStdString();
  EXPECT_EQ(Label("lEdition"), "Corvani");
  EXPECT_EQ(Label("lPkg"), "120");
  EXPECT_EQ(Label("lMeta"), "7.9");
  EXPECT_EQ(Label("lUConnected"), "1");
  EXPECT_EQ(Label("lHVFolder"), FEnv.File("common"));
  const QStringList lines = w.U().LoggedTexts();
  // The startup logs other lines around the probe's, so lines are looked for by their start, not
  // by position.
  const auto has = [&lines](const QString& start) {
    return std::any_of(lines.begin(), lines.end(), [&start](const QString& l) { return l.startsWith(start); });
  };
  EXPECT_TRUE(has("Server: " + w.U().ServerVersion() + " (")) << lines.join('\n').toStdString();
  EXPECT_TRUE(has("Metadata: 7.9, Last downloaded package: 120"));
  EXPECT_TRUE(has("Users connected: 1"));
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

TEST_F(DatabaseStartTest, WrongPasswordEndsTheStartWithTheServersMessage) {
  // Only the password in the settings is wrong; the start then throws the connection exception.
  WriteSettings("not-the-password");
  EXPECT_THROW(FWindow->RunStartup(), TTestConnectionException);
  TfrmMainTestAccess& w = *FWindow;
  EXPECT_FALSE(w.U().Ready());
  ASSERT_FALSE(w.U().Logged.isEmpty());
  // The server's message ends the log, prefixed with "Error: " and in red.
  EXPECT_TRUE(w.U().Logged.last().Text.startsWith("Error: Your user name and password are not defined"))
      << w.U().Logged.last().Text.toStdString();
  EXPECT_EQ(w.U().Logged.last().Color, TLogColor::clRed);
  for (const QString& line : w.U().LoggedTexts()) {
    // No line from a reached server appears: the start stopped at the connection.
    EXPECT_FALSE(line.startsWith("Server:")) << line.toStdString();
    EXPECT_FALSE(line.startsWith("Metadata:")) << line.toStdString();
  }
  EXPECT_EQ(w.U().ServerVersion(), "Unknown");
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

// The whole start: settings file, real database, update server; the offer shows in the window.
TEST_F(DatabaseStartTest, StartReachesReadyAndShowsTheServersOffer) {
  // A local update server offering package 122 and metadata "7.010", with a message padded by
  // spaces.
  TTestUpdateServer server;
  server.Offer("122", "7.010", "  Two packages are ready.  ");
  server.Start();
  WriteSettings(Db().Password(), server.BaseURL());
  // Clears the no-op check that WriteSettings installed, so the start makes the real request to
  // the test server.
  FWindow->U().OnCheckForUpdates = nullptr;  // the real check
  // The prompt must show the offer's message without its padding.
  FWindow->Script().Answer(mrOk, "Two packages are ready.");
  FWindow->RunStartup();
  TfrmMainTestAccess& w = *FWindow;
  EXPECT_TRUE(w.U().Ready());
  EXPECT_EQ(Label("lPkg"), "120");
  EXPECT_EQ(Label("lMeta"), "7.9");
  // "7.010" shows as 7.10; the database's 7.9 is older, since the minor parts compare as numbers
  // (10 > 9), so a metadata update is required.
  EXPECT_EQ(Label("lProgressDetail"), "Available package 122; Metadata version 7.10 \nMetadata update required");
  // The actions' enabled state is recomputed on demand, so it is refreshed before actUpdate is
  // read.
  w.UpdateActionsNow();
  EXPECT_TRUE(w.Action("actUpdate")->isEnabled());
  // The start asked the release page exactly once.
  EXPECT_EQ(server.RequestsTo("/hvrelease.aspx").size(), 1);
  EXPECT_EQ(AttachmentsSeenByTest(), 1);
}

}  // namespace
