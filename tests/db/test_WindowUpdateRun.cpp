// The window's Start on the demo's three packages against the real server and the test update
// server: what the window shows before, during and after the run, and that it keeps answering.
// With HV_SCREENSHOT_DIR set, the window is saved there at those three moments.
#include "GuiWait.h"
#include "SettingsFiles.h"
#include "TScriptedPrompts.h"
#include "TTestUpdateServer.h"
#include "TWindowDatabaseTest.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "Messages.h"
#include "database/fb/TFbService.h"
#include "packages/PackageFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <csignal>

namespace {

QColor TextColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }
const QColor kBlue(0, 0, 255);

class WindowUpdateRunTest : public TWindowDatabaseTest {
protected:
  void SetUp() override {
    TWindowDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    FServer.Offer("123", "7.012");
    FServer.AddAccount({"demo", "demo", QString("2"), QString("1")});
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.Start();
    // The demo's packages, zipped as the demo zips them.
    const QString target = FServer.PackagePath(EditionFolder(0), 121);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    for (int n : {121, 122, 123}) ZipPackage(n, QString(HV_SOURCE_DIR) + "/tools/demo/packages/" + QString::number(n));
    WriteDatabaseSettings(FEnv, Db(), FServer.BaseURL());
  }
  void ZipPackage(int number, const QString& folder) {
    const QString target = FServer.PackagePath(EditionFolder(0), number);
    QFile::remove(target);
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start("zip", {"-qr", "-X", target, "."});
    ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
  }
  void TearDown() override {
    if (FWindow) {
      QString path;
      TFbService service(FbServiceParamsFor(FWindow->U().Database(), path));
      try {
        service.BringDatabaseOnline(Db().FilePath());
      } catch (const std::exception&) {
      }
      qputenv("TMPDIR", FOldTmp);
    }
    TWindowDatabaseTest::TearDown();
  }
  void Shot(const char* name) {
    const QString folder = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!folder.isEmpty()) FWindow->grab().save(folder + "/" + name);
  }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TTestUpdateServer FServer;
};

TEST_F(WindowUpdateRunTest, StartInstallsTheDemoPackagesAndTheWindowShowsItAllAlong) {
  TfrmMainTestAccess& w = *FWindow;
  w.resize(760, 560);
  w.show();
  TScriptedPrompts& script = w.Script();
  script.AnswerDialog<TLoginRequest>([](TLoginRequest& request) {
    request.User = "demo";
    request.Password = "demo";
    return int(mrOk);
  });
  script.Answer(mrOk, "All updates installed successfully");
  // The window's own startup: the first timer tick with the window on screen.
  ASSERT_TRUE(WaitUntil([&] { return w.U().Ready(); }, 20000));
  QLabel* package = w.Find<QLabel>("lPkg");
  QLabel* metadata = w.Find<QLabel>("lMeta");
  EXPECT_EQ(package->text(), "120");
  EXPECT_EQ(metadata->text(), "7.9");
  EXPECT_TRUE(w.Action("actUpdate")->isEnabled());
  Shot("1-before-start.png");

  // During the install stage: stage 4 in blue, the progress caption shown, Start disabled.
  bool seenInstalling = false, blue = false, startDisabled = false;
  QString caption;
  w.U().OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Text != "Installing package 122") return;
    seenInstalling = true;
    blue = TextColor(w.StageLabelOf(4)) == kBlue;
    startDisabled = !w.Action("actUpdate")->isEnabled();
    caption = w.Find<QLabel>("lProgressBarCaption")->text();
    Shot("2-installing.png");
  };
  // How long the event loop went without a turn while the run worked.
  qint64 longestGap = 0;
  QElapsedTimer sinceLast;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
  sinceLast.start();
  probe.start(10);
  QElapsedTimer run;
  run.start();
  w.Action("actUpdate")->trigger();
  probe.stop();
  std::printf("update run in the window: %lld ms, longest gap between event-loop turns: %lld ms\n",
              static_cast<long long>(run.elapsed()), static_cast<long long>(longestGap));
  w.U().OnLog = nullptr;

  EXPECT_TRUE(seenInstalling);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(startDisabled);
  EXPECT_FALSE(caption.isEmpty());
  EXPECT_EQ(script.Pending(), 0u) << "the login and the success box were shown";
  EXPECT_EQ(package->text(), "123");
  EXPECT_EQ(metadata->text(), "7.12");
  EXPECT_FALSE(w.Action("actUpdate")->isEnabled()) << "nothing left to install";
  const QStringList pane = w.PaneLines();
  EXPECT_FALSE(pane.filter("Starting backup").isEmpty());
  EXPECT_TRUE(pane.filter("Error").isEmpty()) << pane.filter("Error").join('\n').toStdString();
  Shot("3-after.png");

  EXPECT_EQ(Db().QueryValue("SELECT practice_note FROM user_registered").AsString(),
            "Updated by the Halvera Web Update demo");
  const QString updates = FEnv.File("common/updates/");
  EXPECT_TRUE(QFileInfo::exists(updates + "readme01/README-121.txt"));
  EXPECT_TRUE(QFileInfo::exists(updates + "readme02/README-122.txt"));
  // The installer got its setup file (in the run's unpack folder, gone now) and its parameters.
  const QStringList installer = QString::fromUtf8(ReadFile(updates + "installer-123.txt")).split('\n');
  ASSERT_GE(installer.size(), 4);
  EXPECT_EQ(installer[0], "Demo installer of package 123");
  EXPECT_TRUE(installer[1].startsWith("argument: /i=" + FEnv.File("tmp") + "/") &&
              installer[1].endsWith("/hvsetup.ini"))
      << installer[1].toStdString();
  EXPECT_EQ(installer.mid(2, 2), QStringList({"argument: /demo", "argument: two words"}));
  EXPECT_TRUE(QDir(FEnv.File("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
      << "no temporary folder left";
}

// "Rehearse update" sits in the File menu beside Start, is enabled with it, and writes the
// rehearsal's report into the log pane; the database stays where it was.
TEST_F(WindowUpdateRunTest, RehearseUpdateIsEnabledWithStartAndShowsTheReportInTheLog) {
  TfrmMainTestAccess& w = *FWindow;
  w.show();
  w.Script().AnswerDialog<TLoginRequest>([](TLoginRequest& request) {
    request.User = "demo";
    request.Password = "demo";
    return int(mrOk);
  });
  QAction* rehearse = w.Action("actRehearse");
  EXPECT_EQ(rehearse->text(), "Rehearse update");
  EXPECT_TRUE(w.Find<QMenu>("mnuFile")->actions().contains(rehearse));
  w.UpdateActionsNow();
  EXPECT_FALSE(rehearse->isEnabled()) << "not before the startup, as Start";
  ASSERT_TRUE(WaitUntil([&] { return w.U().Ready(); }, 20000));
  w.UpdateActionsNow();
  EXPECT_TRUE(w.Action("actUpdate")->isEnabled());
  EXPECT_TRUE(rehearse->isEnabled());

  bool startDisabled = false;
  w.U().OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Text == "Rehearsing package 122") startDisabled = !w.Action("actUpdate")->isEnabled();
  };
  rehearse->trigger();
  w.U().OnLog = nullptr;
  EXPECT_TRUE(startDisabled) << "nothing else starts while the rehearsal runs";
  EXPECT_EQ(w.Script().Pending(), 0u);
  const QStringList pane = w.PaneLines();
  for (const char* line :
       {"Metadata version of the copy: 7.9 -> 7.12", "Rehearsal passed: every command applied on the copy",
        "install.exe /demo \"two words\": not rehearsed (installer program)"})
    EXPECT_EQ(pane.filter(line).size(), 1) << line << "\n" << pane.join('\n').toStdString();
  EXPECT_EQ(w.Find<QLabel>("lPkg")->text(), "120");
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_TRUE(rehearse->isEnabled() && w.Action("actUpdate")->isEnabled()) << "the update is still to do";
}

TEST_F(WindowUpdateRunTest, TheWindowAnswersDuringALongStatementAndClosesAfterItsStep) {
  // Package 121 with a script whose one statement keeps the server busy for five seconds.
  const QString package = FEnv.File("slow121");
  ASSERT_EQ(QProcess::execute("cp", {"-r", QString(HV_SOURCE_DIR) + "/tools/demo/packages/121", package}), 0);
  const QString dbu = package + "/updDB/DB0000121/_Version.DBU";
  WriteFile(dbu, ReadFile(dbu).replace("#7.10\r\n", "#7.10\r\nslow.sql\r\n"));  // before the version changes
  WriteFile(package + "/updDB/DB0000121/slow.sql",
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "  DECLARE finish TIMESTAMP;\n"
            "BEGIN\n"
            "  finish = DATEADD(5 SECOND TO CAST('NOW' AS TIMESTAMP));\n"
            "  WHILE (CAST('NOW' AS TIMESTAMP) < finish) DO BEGIN END\n"
            "END^\n"
            "SET TERM ; ^\n");
  ZipPackage(121, package);

  TfrmMainTestAccess& w = *FWindow;
  w.resize(760, 560);
  w.show();
  w.Script().AnswerDialog<TLoginRequest>([](TLoginRequest& request) {
    request.User = "demo";
    request.Password = "demo";
    return int(mrOk);
  });
  ASSERT_TRUE(WaitUntil([&] { return w.U().Ready(); }, 20000));

  // The statement runs from the line that announces its script to the next line of the run
  // (the line that acknowledges the close request is written while it runs).
  const QString closeLine = QString::fromUtf8(Msg::CloseAfterStep);
  bool inStatement = false, closeAsked = false, closeLineDuringStatement = false, closeLineShown = false;
  int ticks = 0, ticksAtStart = 0, ticksDuringStatement = -1;
  qint64 longestGap = 0, longestGapInStatement = 0;
  QElapsedTimer sinceLast, statement;
  w.U().OnLog = [&](const TTestUpdater::TLogEntry& entry) {
    if (entry.Text.endsWith("Execute script updDB/DB0000121/slow.sql")) {
      inStatement = true;
      ticksAtStart = ticks;
      statement.start();
    } else if (inStatement && entry.Text.endsWith(closeLine)) {
      closeLineDuringStatement = true;
    } else if (inStatement) {
      inStatement = false;
      ticksDuringStatement = ticks - ticksAtStart;
      std::printf("the slow statement took %lld ms\n", static_cast<long long>(statement.elapsed()));
    }
  };
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 gap = sinceLast.restart();
    longestGap = std::max(longestGap, gap);
    ++ticks;
    if (!inStatement) return;
    longestGapInStatement = std::max(longestGapInStatement, gap);
    // Well inside the statement: the person (or the system) asks the program to close.
    if (!closeAsked && ticks - ticksAtStart >= 20) {
      closeAsked = true;
      w.U().RequestClose(SIGTERM);
    }
    // The pane shows its lines a few times a second, from a timer of its own.
    if (closeAsked && !w.ShownPaneLines().filter(closeLine).isEmpty()) closeLineShown = true;
  });
  sinceLast.start();
  probe.start(10);
  w.Action("actUpdate")->trigger();
  probe.stop();
  w.U().OnLog = nullptr;
  std::printf("longest gap between event-loop turns: %lld ms during the 5 s statement, %lld ms in the whole run\n",
              static_cast<long long>(longestGapInStatement), static_cast<long long>(longestGap));

  // The window kept turning while the server worked: the timer fired again and again, the
  // close request was taken and answered in the log, and the pane showed the answer.
  EXPECT_GT(ticksDuringStatement, 40);
  EXPECT_TRUE(closeAsked);
  EXPECT_TRUE(closeLineDuringStatement);
  EXPECT_TRUE(closeLineShown);
  // The close waited for the running step: package 121 is installed and recorded (its slow
  // statement included), 122 is not, and the window closes.
  const QStringList lines = w.PaneLines();
  EXPECT_TRUE(lines.filter("Error").filter("slow.sql").isEmpty()) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.filter("Installing package 122").isEmpty());
  EXPECT_TRUE(lines.last().endsWith("Error: The program was asked to close.")) << lines.last().toStdString();
  EXPECT_EQ(Db().RecordedPackageNumber(), 121);
  EXPECT_TRUE(w.U().CloseConfirmed());
  EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
}

}  // namespace
