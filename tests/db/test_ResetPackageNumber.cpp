// The package number reset through the controller with scripted prompts, against the real
// database server and the test update server.
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TTestDatabase.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "app/TRunLock.h"
#include "database/fb/TFbDatabase.h"
#include "libs/PromptRequests.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace {

// Fixture: the settings point at the test server, which offers package 122. Startup reads package
// 120 and runs one update check. FLinesBefore and FChecksBefore mark where the test's own log
// entries and update checks begin.
class ResetPackageNumberTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FServer.Offer("122", "7.009");
    FServer.Start();
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
    FU = std::make_unique<TRecordedUpdater>();
    FU->Script();
    FU->RunStartup();  // settings, database (package 120), update check (122 available)
    ASSERT_TRUE(FU->Ready());
    ASSERT_EQ(FU->PackageNumber(), 120);
    // Counting from here, NewLines and NewEntries leave out the startup's log entries.
    FLinesBefore = FU->Logged.size();
    FChecksBefore = Checks();
  }

  // The new-number dialog: it must start at the installed number; answered with Number and Result.
  void AnswerNumber(int number, int result) {
    // The handler checks that the dialog opened with the installed number, writes the chosen
    // number into the request and returns the result code, mrOk or mrCancel, as the dialog's
    // answer.
    FU->Scripted().AnswerDialog<TNewPackageNumberRequest>([this, number, result](TNewPackageNumberRequest& request) {
      EXPECT_EQ(request.Number, FU->PackageNumber());
      request.Number = number;
      return result;
    });
  }
  QStringList NewLines() const { return FU->LoggedTexts().mid(FLinesBefore); }
  QList<TTestUpdater::TLogEntry> NewEntries() const { return FU->Logged.mid(FLinesBefore); }
  // Each request to the release page is one update check.
  int Checks() const { return int(FServer.RequestsTo("/hvrelease.aspx").size()); }
  // The run lock that ResetPackageNumber takes and gives back, or finds held by another run.
  QString LockFile() const { return FEnv.File("common/updates/") + TRunLock::FileName; }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
  std::unique_ptr<TRecordedUpdater> FU;
  qsizetype FLinesBefore = 0;
  int FChecksBefore = 0;
};

TEST_F(ResetPackageNumberTest, OkRecordsTheNumberRereadsAndChecksAgain) {
  struct TCase {
    int Number;
    bool PackagesAvailable;
  };
  // Lower: the server's packages above it are offered again. Higher than the server's: none.
  for (const TCase c : {TCase{110, true}, TCase{125, false}}) {
    SCOPED_TRACE(c.Number);
    const int old = FU->PackageNumber();
    // A row for the new number is inserted with installed 0, so the reset must be the step that
    // sets it to 1. For 110, the SELECT below must then return 1.
    Db().RunIsql(
        QString("INSERT INTO user_updates (update_number, installed) VALUES (%1, 0);\nCOMMIT;\n").arg(c.Number));
    AnswerNumber(c.Number, mrOk);
    // Taken just before the reset, so the check it triggers shows as exactly one more.
    const int checks = Checks();
    // FailureOf gives empty text when the call raised nothing.
    EXPECT_EQ(FailureOf([&] { FU->ResetPackageNumber(); }), "");

    EXPECT_EQ(Db().RecordedPackageNumber(), c.Number);
    EXPECT_EQ(Db().QueryValue(QString("SELECT installed FROM user_updates WHERE update_number = %1").arg(c.Number))
                  .AsInteger(),
              1);
    EXPECT_EQ(FU->PackageNumber(), c.Number) << "re-read from the database";
    EXPECT_EQ(Checks(), checks + 1) << "the update check ran again";
    // The server still offers 122. With 110 installed, 122 lies above it, so packages are
    // available; with 125 they are not.
    EXPECT_EQ(FU->AvailablePackageNumber(), 122);
    EXPECT_EQ(FU->PackagesAvailable(), c.PackagesAvailable);
    const auto entries = NewEntries();
    const QString red = QString("Reset package number %1 to %2").arg(old).arg(c.Number);
    // found keeps the result for the last entry with this exact text, so that entry must be the
    // red one.
    bool found = false;
    for (const auto& e : entries)
      if (e.Text == red) found = e.Color == TLogColor::clRed;
    EXPECT_TRUE(found) << NewLines().join('\n').toStdString();
    EXPECT_TRUE(FU->LogLines().filter(red).size() == 1) << "in the log file too";
    EXPECT_FALSE(QFileInfo::exists(LockFile())) << "the lock is given back";
    // Moving the mark forward makes the second case see only its own lines. old is read again, so
    // the second case expects "Reset package number 110 to 125".
    FLinesBefore = FU->Logged.size();
  }
}

// Cancel changes nothing. OK with 120, the number already installed, changes nothing either.
// Neither writes a log line or starts an update check.
TEST_F(ResetPackageNumberTest, CancelOrTheSameNumberChangesAndLogsNothing) {
  AnswerNumber(110, mrCancel);
  FU->ResetPackageNumber();
  AnswerNumber(120, mrOk);
  FU->ResetPackageNumber();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_TRUE(NewLines().isEmpty()) << NewLines().join('\n').toStdString();
  EXPECT_EQ(Checks(), FChecksBefore) << "no update check either";
}

TEST_F(ResetPackageNumberTest, ALockHeldByAnotherLiveRunStopsItBeforeAnythingIsWritten) {
  QProcess other;  // the run that holds the lock: alive, on this host
  // A live process whose pid goes into the lock file, so the lock counts as held by a running
  // program.
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  // The lock names this machine's host and the live pid, so ResetPackageNumber has to treat it as
  // another run in progress.
  WriteFile(LockFile(), QString("host=%1\npid=%2\nuser=mara\nstarted=2026-02-03T08:15:00Z\n")
                            .arg(QSysInfo::machineHostName())
                            .arg(other.processId())
                            .toUtf8());
  AnswerNumber(110, mrOk);
  const QString error = FailureOf([&] { FU->ResetPackageNumber(); });
  // Killed only after the reset, so the process was alive while the lock was checked.
  other.kill();
  other.waitForFinished();

  // The message names the host, the lock's user and its start; only this prefix is compared.
  EXPECT_TRUE(error.startsWith("Another update of this installation is running on " + QSysInfo::machineHostName() +
                               " by mara since 2026-02-03"))
      << error.toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(FU->PackageNumber(), 120);
  // Exactly one new log entry, the red error; nothing was recorded or re-read.
  ASSERT_EQ(NewEntries().size(), 1) << NewLines().join('\n').toStdString();
  EXPECT_EQ(NewEntries()[0].Text, error);
  EXPECT_EQ(NewEntries()[0].Color, TLogColor::clRed);
  // The file stays because the lock belongs to the other run.
  EXPECT_TRUE(QFileInfo::exists(LockFile())) << "the other run's lock stays";
}

TEST_F(ResetPackageNumberTest, ANumberTheDatabaseRefusesIsAnErrorNotASuccess) {
  // A trigger raises an exception on every update of user_registered, so the database refuses to
  // record the new number.
  Db().RunIsql(
      "CREATE EXCEPTION e_frozen 'registration is frozen';\n"
      "SET TERM ^ ;\n"
      "CREATE TRIGGER user_registered_frozen FOR user_registered BEFORE UPDATE AS BEGIN EXCEPTION e_frozen; END^\n"
      "SET TERM ; ^\n"
      "COMMIT;\n");
  AnswerNumber(110, mrOk);
  const QString error = FailureOf([&] { FU->ResetPackageNumber(); });
  // The error names both the requested number and the one the database still holds.
  EXPECT_EQ(error, "The package number 110 was not recorded; the database holds package number 120.");
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  const QStringList lines = NewLines();
  // Log order: the reset line, then the database failure, with the red error last.
  EXPECT_EQ(lines.value(0), "Reset package number 120 to 110");
  EXPECT_TRUE(lines.value(1).startsWith("Recording the package number failed: update user_registered"))
      << lines.join('\n').toStdString();
  EXPECT_EQ(lines.last(), error);
  EXPECT_EQ(NewEntries().last().Color, TLogColor::clRed);
  // The lock is given back even when recording fails.
  EXPECT_FALSE(QFileInfo::exists(LockFile()));
}

}  // namespace
