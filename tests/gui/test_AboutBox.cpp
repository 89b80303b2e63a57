// The about box as the main window opens it.
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "libs/AboutTexts.h"
#include "libs/TVersionInfo.h"
#include "libs/ufrmAbout.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Returns the text of the QLabel child with the given object name, so each label of the box is
// looked up by name.
QString Text(QWidget* form, const char* name) { return form->findChild<QLabel*>(name)->text(); }

TEST(AboutBox, AboutOpensTheBoxWithTheProgramsAndTheSystemsFacts) {
  TTestEnvironment env;
  // The main window is never shown, so the about box may be the only window; this keeps closing it
  // from ending the application.
  QApplication::setQuitOnLastWindowClosed(false);
  TfrmMainTestAccess w;
  w.Script();  // no error box expected
  QMap<QString, QString> shown;
  bool defaultOk = false;
  QTimer poll;
  // trigger() only returns once OK closes the box, so the test cannot act after it. This timer
  // fires every 10 ms inside that wait, reads the labels once the box is visible, stops itself so
  // it reads them only once, and clicks OK to end the wait.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TAboutForm*>(top); form && form->isVisible()) {
        poll.stop();
        for (const char* name :
             {"ProductName", "Version", "Copyright", "Comment1", "Comment2", "lLanguage", "OSVersion", "Memory"})
          shown[name] = Text(form, name);
        shown["caption"] = form->windowTitle();
        defaultOk = form->findChild<QPushButton*>("BtnOk")->isDefault();
        form->findChild<QPushButton*>("BtnOk")->click();
      }
  });
  poll.start(10);
  w.Action("actAbout")->trigger();  // returns when OK closed the box

  EXPECT_EQ(shown["caption"], "About");
  EXPECT_TRUE(defaultOk);
  EXPECT_EQ(shown["ProductName"], "Halvera Web Update");
  EXPECT_TRUE(shown["Version"].startsWith("version 7.7, Release ")) << shown["Version"].toStdString();
  EXPECT_EQ(shown["Copyright"], "Copyright (C) 2025 by Dravon Software");
  EXPECT_FALSE(shown["Comment1"].isEmpty());
  EXPECT_TRUE(shown["Comment2"].contains("Built: ")) << shown["Comment2"].toStdString();
  EXPECT_EQ(shown["lLanguage"], "Language: English (United States)");
  // The system line must start with a non-blank and end in ", version X.Y (Build N)", like "Linux,
  // version 6.1 (Build 0)" in the next test.
  EXPECT_TRUE(QRegularExpression(R"(^\S.*, version \d+\.\d+ \(Build \d+\)$)").match(shown["OSVersion"]).hasMatch())
      << shown["OSVersion"].toStdString();
  EXPECT_FALSE(shown["OSVersion"].contains("Windows"));
  EXPECT_TRUE(QRegularExpression(R"(^Memory free: [1-9]\d* KB$)").match(shown["Memory"]).hasMatch())
      << shown["Memory"].toStdString();
}

TEST(AboutBox, WithoutVersionInformationTheSystemLinesStayFilled) {
  TAboutForm form;
  TSystemFacts facts;
  facts.KernelName = "Linux";
  facts.KernelRelease = "6.1.0-18-amd64";
  facts.MemInfo = "MemAvailable: 2048 kB\n";
  // A version source for a path that does not exist makes FormShow throw. The system lines, filled
  // from facts, are still set, and ProductName stays empty.
  const TVersionInfo none("/no/such/program");
  EXPECT_THROW(form.FormShow(none, facts), std::exception);
  // Only the major and minor of "6.1.0-18-amd64" are shown, with build 0. The memory line takes
  // the MemAvailable figure unchanged.
  EXPECT_EQ(Text(&form, "OSVersion"), "Linux, version 6.1 (Build 0)");
  EXPECT_EQ(Text(&form, "Memory"), "Memory free: 2048 KB");
  EXPECT_EQ(Text(&form, "ProductName"), "");
}

}  // namespace
