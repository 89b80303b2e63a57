// The settings dialog's Test and "hvupdate config test" against the real database server.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TScriptedPrompts.h"
#include "TTestDatabase.h"
#include "TempDir.h"

#include "config/ufrmProperties.h"
#include "libs/AESCryptographic.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Before each test, the fixture writes WebUpdate.conf from the test database. The dialog and
// hvupdate then start from stored settings that can log in.
class SettingsConnectionTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteDatabaseSettings(FEnv, Db());
  }
  QString Folder() const { return QFileInfo(FDb->FilePath()).path() + "/"; }
  TTestEnvironment FEnv;
};

}  // namespace

TEST_F(SettingsConnectionTest, TestUsesTheTypedValuesAndSaysWhetherTheLoginWorks) {
  TScriptedPrompts prompts;
  // The form takes the prompts object, so its message boxes are answered and recorded by the
  // script instead of shown.
  TfrmProperties form(prompts);
  const QString database = "127.0.0.1:" + Folder() + QFileInfo(Db().FilePath()).fileName();
  // The path field holds only the server and folder; the connection goes to that folder plus the
  // file name.
  ASSERT_EQ(form.findChild<QLineEdit*>("eDBPath")->text(), "127.0.0.1:" + Folder());
  // The answer is queued before the click, because the box is shown during the click.
  prompts.Answer(mrOk, "Successfully connected to " + database);
  form.findChild<QPushButton*>("btnTest")->click();
  ASSERT_EQ(prompts.Records().size(), 1);
  EXPECT_EQ(prompts.Records()[0].Text, "Successfully connected to " + database);

  // A wrong password typed in the dialog fails with the server's message; nothing is saved.
  const QByteArray before = ReadFile(FEnv.UpdaterDataFolder() + "WebUpdate.conf");
  form.findChild<QLineEdit*>("ePassword")->setText("wrong");
  prompts.Answer(mrOk, "Your user name and password are not defined");
  form.findChild<QPushButton*>("btnTest")->click();
  ASSERT_EQ(prompts.Records().size(), 2);
  EXPECT_EQ(prompts.Records()[1].Type, TMsgDlgType::mtError);
  // Test alone never accepts the dialog; the settings file compared below stays as it was.
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(ReadFile(FEnv.UpdaterDataFolder() + "WebUpdate.conf"), before);
}

TEST_F(SettingsConnectionTest, ConfigTestReportsTheLoginOfTheStoredSettings) {
  THvUpdateRun run = RunHvUpdate({"config", "test"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.value(0).startsWith("Successfully connected to 127.0.0.1:")) << run.Out.join('\n').toStdString();

  // The new password comes in on standard input and is stored, so the next "config test" logs in
  // with it and exits 1.
  run = RunHvUpdate({"config", "set", "hv/medical/password"}, "wrong\n");
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  run = RunHvUpdate({"config", "test"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.startsWith("Your user name and password are not defined")) << run.Err.toStdString();
}
