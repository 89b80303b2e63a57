// The window while a database service runs: the database commands grey out at once, and
// the server's output lines stay out of the log pane.
#include "TScriptedPrompts.h"
#include "TWindowDatabaseTest.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

void ClickUsersLabel(TfrmMainTestAccess& window) {
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(window.Find<QLabel>("lblUsersConnected"), &click);
}

class DatabaseServicesWindowTest : public TWindowDatabaseTest {
protected:
  TTestEnvironment FEnv;
};

TEST_F(DatabaseServicesWindowTest, CommandsGreyOutWhileTheBackupRunsAndItsOutputStaysOffThePane) {
  Db().AddPatientNotes(20000);
  FWindow->QuietSteps();
  FWindow->U().Ready() = true;
  FWindow->UpdateActionsNow();
  const char* commands[] = {"actBackup",   "actRestore",    "actBackupRestore", "actOnline",
                            "actShutdown", "actProperties", "actExit"};
  for (const char* name : commands) ASSERT_TRUE(FWindow->Action(name)->isEnabled()) << name;
  FWindow->Action("actShowBackRest")->trigger();  // "Verbose Backup/Restore" ticks itself
  EXPECT_TRUE(FWindow->U().VerboseBackup());

  // Sampled whenever the window processes events, as a click would be.
  int samples = 0;
  QStringList enabledWhileRunning;
  QTimer sampler;
  sampler.setInterval(5);
  sampler.start();
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!FWindow->U().ServiceRunning()) return;
    ++samples;
    if (samples == 2) ClickUsersLabel(*FWindow);  // opens nothing while the service runs
    for (const char* name : commands)
      if (FWindow->Action(name)->isEnabled()) enabledWhileRunning << name;
  });
  FWindow->Script()
      .AnswerDialog<TSelectFileRequest>([](TSelectFileRequest&) { return int(mrOk); })
      .Answer(mrOk, "This process will backup the database")
      .Answer(mrOk, "Backup complete");
  FWindow->Action("actBackup")->trigger();

  EXPECT_GT(samples, 3);
  EXPECT_TRUE(enabledWhileRunning.isEmpty()) << enabledWhileRunning.join(", ").toStdString();
  for (const char* name : commands) EXPECT_TRUE(FWindow->Action(name)->isEnabled()) << name;
  const QStringList pane = FWindow->PaneLines();
  EXPECT_TRUE(pane.filter("gbak:").isEmpty());
  EXPECT_FALSE(pane.filter("Backup complete in").isEmpty()) << pane.join('\n').toStdString();
  EXPECT_GT(FWindow->U().LogLines().filter("gbak:").size(), 20);

  // Idle again: the label opens the users list.
  int users = 0;
  FWindow->Script().AnswerDialog<TConnectedUsersRequest>([&](TConnectedUsersRequest& r) {
    users = static_cast<int>(r.Users.size());
    return int(mrOk);
  });
  ClickUsersLabel(*FWindow);
  EXPECT_EQ(users, 1);
}

// After "Shutdown database" the window shows the database in red, saying what brings it
// online; after "Online" it looks as before.
TEST_F(DatabaseServicesWindowTest, AShutDownDatabaseIsShownInRedUntilItIsOnlineAgain) {
  FWindow->QuietSteps();
  FWindow->U().Ready() = true;
  FWindow->UpdateActionsNow();
  QLabel* medical = FWindow->Find<QLabel>("lMedical");
  const QColor normal = medical->palette().color(QPalette::WindowText);
  FWindow->Script().Answer(mrOk).Answer(mrOk);
  FWindow->Action("actShutdown")->trigger();
  EXPECT_EQ(FWindow->U().ShutdownMode(), 1);
  EXPECT_EQ(medical->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(medical->toolTip().contains("is shut down (maintenance)")) << medical->toolTip().toStdString();
  EXPECT_TRUE(medical->toolTip().contains("hvupdate online --yes"));

  FWindow->Script().Answer(mrOk);
  FWindow->Action("actOnline")->trigger();
  EXPECT_EQ(FWindow->U().ShutdownMode(), 0);
  EXPECT_EQ(medical->palette().color(QPalette::WindowText), normal);
  EXPECT_EQ(FWindow->Script().Pending(), 0u);
}

}  // namespace
