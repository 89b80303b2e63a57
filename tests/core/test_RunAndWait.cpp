#include "libs/Utilities.h"
#include "platform/Exception.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A script that records its arguments, one a line, and its working folder.
QString WriteArgsScript(const QString& folder) {
  const QString name = folder + "/args.sh";
  QFile f(name);
  f.open(QIODevice::WriteOnly);
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\npwd -P > \"$OUT.cwd\"\nexit 7\n");
  f.close();
  f.setPermissions(f.permissions() | QFile::ExeOwner);
  return name;
}

QStringList ReadLines(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(RunAndWait, ReturnsTheExitCode) {
  struct Case {
    const char* parameters;
    int code;
  };
  const std::vector<Case> cases = {{"-c \"exit 0\"", 0},
                                   {"-c \"exit 3\"", 3},
                                   {"-c \"exit 255\"", 255},
                                   {"-c \"kill -9 $$\"", 128 + 9},
                                   {"-c \"kill -TERM $$\"", 128 + 15}};
  for (const auto& c : cases) EXPECT_EQ(RunAndWait("sh", "", c.parameters, false), c.code) << c.parameters;
}

TEST(RunAndWait, QuotedWordsArriveIntactAndTheFolderIsTheWorkingFolder) {
  TTestEnvironment env;
  const QString folder = env.File("upd DB/pack 1");
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteArgsScript(folder);
  qputenv("OUT", env.File("argv.txt").toUtf8());
  // Relative: found in the working folder, as an installer beside its package's files.
  const int code = RunAndWait("args.sh", folder, "/i=\"/tmp/a b/hvsetup.ini\" /S  \"two words\" C:\\x\\y", false);
  qunsetenv("OUT");
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ReadLines(env.File("argv.txt")), QStringList({"/i=/tmp/a b/hvsetup.ini", "/S", "two words", "C:\\x\\y"}));
  EXPECT_EQ(ReadLines(env.File("argv.txt.cwd")), QStringList({QDir(folder).canonicalPath()}));
}

TEST(RunAndWait, EventsAreProcessedWhileWaiting) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_EQ(RunAndWait("sleep", "", "0.5", true), 0);
  EXPECT_GE(ticks, 5);
}

TEST(RunAndWait, WhatCannotBeStartedRaisesNamingTheFile) {
  TTestEnvironment env;
  QFile plain(env.File("notes.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QFile foreign(env.File("setup.exe"));  // a program for another system
  ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
  foreign.write("MZ\x90\x00 not for this system");
  foreign.close();
  foreign.setPermissions(foreign.permissions() | QFile::ExeOwner);
  struct Case {
    QString file, folder;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"no-such-program-hv", "", "No such file or directory"},
      {env.File("missing.exe"), "", "No such file or directory"},
      {"notes.txt", env.Path(), "Permission denied"},
      {"setup.exe", env.Path(), "Code: 8.\r\nCannot start \"setup.exe\" in the folder"},
      {env.Path(), "", "Is a directory"},
      {"sh", env.File("no-folder"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      RunAndWait(c.file, c.folder, "", false);
      ADD_FAILURE() << "no error for " << c.file.toStdString();
    } catch (const Exception& e) {
      const std::string message = e.Message().toStdString();
      EXPECT_TRUE(e.Message().startsWith("System Error.  Code: ")) << message;
      EXPECT_TRUE(e.Message().contains("\"" + c.file + "\"")) << message;
      EXPECT_TRUE(e.Message().contains(c.text)) << message;
    }
  }
}
