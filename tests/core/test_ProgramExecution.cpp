// Installer programs of database updates: the command split, the setup INI they read while
// they run, and what the run log shows of their end.
#include "TRecordingView.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "libs/AESCryptographic.h"
#include "packages/ProgramExecution.h"
#include "platform/TIniFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(SplitProgramCommand, ProgramFileUpToTheExtensionAndTheRestAsParameters) {
  struct Case {
    QString Command, ProgramFile, Parameters;
  };
  const std::vector<Case> cases = {
      {"setup.exe /S /NORESTART", "setup.exe", "/S /NORESTART"},
      {"Tools\\Conv.ExE", "Tools\\Conv.ExE", ""},
      {"  conv.exe", "conv.exe", ""},               // no ".EXE ": trimmed, no parameters
      {"conv.exe  /a ", "conv.exe", " /a "},        // parameters as written after the one blank
      {"a.exe.bak.exe /x", "a.exe.bak.exe", "/x"},  // ".EXE" only counts before a blank
  };
  for (const Case& c : cases) {
    QString programFile = "old", parameters = "old";
    SplitProgramCommand(c.Command, programFile, parameters);
    EXPECT_EQ(programFile, c.ProgramFile) << c.Command.toStdString();
    EXPECT_EQ(parameters, c.Parameters) << c.Command.toStdString();
  }
}

class RunProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    FUpdateFolder = FEnv.File("unpack/");
    FFolder = FUpdateFolder + "updDB/DB0000121/";
    ASSERT_TRUE(QDir().mkpath(FFolder));
    TFbDatabase& db = FUpdater.Database();
    db.SetDBName("127.0.0.1:/srv/db/medical.fdb");
    db.ConnectParams().UserName = "SYSDBA";
    db.ConnectParams().Password = "s3cret";
  }
  // An installer in the package: records its arguments and the setup INI as it sees it, then
  // ends with ExitCode.
  void WriteInstaller(const QString& name, int exitCode) {
    WriteFile(FFolder + name,
              QStringLiteral("#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$PWD/args.txt\"\n"
                             "ini=\"${1#/i=}\"\n"
                             "cp \"$ini\" \"$PWD/seen.ini\"\n"
                             "stat -c %a \"$ini\" > \"$PWD/mode.txt\"\n"
                             "exit %1\n")
                  .arg(exitCode)
                  .toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QStringList Lines(const QString& name) {
    return QString::fromUtf8(ReadFile(FFolder + name)).split('\n', Qt::SkipEmptyParts);
  }

  TTestEnvironment FEnv;
  TRecordedUpdater FUpdater;
  QString FUpdateFolder, FFolder;
};

TEST_F(RunProgramTest, ProgramReadsTheSetupIniWhileItRunsAndTheIniIsGoneAfterwards) {
  WriteInstaller("Setup.EXE", 0);
  QString programFile, parameters;
  SplitProgramCommand("Setup.EXE /S \"/D=two words\"", programFile, parameters);
  RunProgram(FUpdater, programFile, FFolder, parameters, FUpdateFolder, "/srv/halvera/common", FUpdater.Database());

  const QString ini = FUpdateFolder + "hvsetup.ini";
  EXPECT_EQ(Lines("args.txt"), QStringList({"/i=" + ini, "/S", "/D=two words"}));
  EXPECT_FALSE(QFileInfo::exists(ini));
  EXPECT_EQ(Lines("mode.txt"), QStringList({"600"})) << "the INI holds a password: owner-only";
  TIniFile seen(FFolder + "seen.ini");
  EXPECT_EQ(seen.ReadString("SYSTEM", "NetPath", ""), "/srv/halvera/common");
  EXPECT_EQ(seen.ReadString("SYSTEM", "NetBEUIPath", ""), "/srv/halvera/common");
  EXPECT_EQ(seen.ReadString("IB", "NetPathMed", ""), "127.0.0.1:/srv/db/");
  EXPECT_EQ(seen.ReadString("IB", "UsrMed", ""), "SYSDBA");
  EXPECT_EQ(seen.ReadString("IB", "PwdMed", ""), ScramblePasswordText("s3cret"));

  EXPECT_EQ(FUpdater.LoggedTexts(), QStringList({"Execute file Setup.EXE"}));
}

TEST_F(RunProgramTest, NonZeroExitCodeIsARedLineAndTheInstallationGoesOn) {
  WriteInstaller("conv.exe", 3);
  RunProgram(FUpdater, "conv.exe", FFolder, "", FUpdateFolder, "/srv/halvera/common", FUpdater.Database());
  EXPECT_EQ(Lines("args.txt"), QStringList({"/i=" + FUpdateFolder + "hvsetup.ini"}))
      << "no parameters: the /i= part alone";
  ASSERT_EQ(FUpdater.Logged.size(), 2);
  EXPECT_EQ(FUpdater.Logged[1].Text, "The program conv.exe ended with exit code 3; the installation goes on");
  EXPECT_EQ(FUpdater.Logged[1].Color, TLogColor::clRed);
  EXPECT_FALSE(QFileInfo::exists(FUpdateFolder + "hvsetup.ini"));
}

TEST_F(RunProgramTest, ProgramThatCannotStartRaisesAndLeavesNoIni) {
  const QString message =
      FailureOf([&] { RunProgram(FUpdater, "missing.exe", FFolder, "/S", FUpdateFolder, "/c", FUpdater.Database()); });
  EXPECT_TRUE(message.startsWith("System Error.  Code: 2.")) << message.toStdString();
  EXPECT_TRUE(message.contains("missing.exe")) << message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(FUpdateFolder + "hvsetup.ini"));
}

TEST(WriteProgramSetupIni, DatabaseFolderIsTheNameUpToItsLastSeparatorAndOtherContentStays) {
  TTestEnvironment env;
  WriteFile(env.File("hvsetup.ini"), "[SYSTEM]\r\nNetPath=old\r\nKeep=1\r\n");
  struct Case {
    QString DBName, Folder;
  };
  const std::vector<Case> cases = {{"srv:C:\\GDBMED\\medical.gdb", "srv:C:\\GDBMED\\"},
                                   {"127.0.0.1:/srv/db/medical.fdb", "127.0.0.1:/srv/db/"},
                                   {"medical", ""}};
  for (const Case& c : cases) {
    TFbDatabase db;
    db.SetDBName(c.DBName);
    EXPECT_EQ(WriteProgramSetupIni(env.Path(), "/common", db), env.File("hvsetup.ini"));
    TIniFile ini(env.File("hvsetup.ini"));
    EXPECT_EQ(ini.ReadString("IB", "NetPathMed", "?"), c.Folder) << c.DBName.toStdString();
    EXPECT_EQ(ini.ReadString("SYSTEM", "NetPath", ""), "/common");
    EXPECT_EQ(ini.ReadString("SYSTEM", "Keep", ""), "1");
  }
}
