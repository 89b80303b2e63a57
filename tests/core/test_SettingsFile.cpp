// Reading and creating the settings file WebUpdate.conf at the start.
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"

#include "config/DataFolders.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "libs/TrustedKeys.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using TEntry = TTestUpdater::TLogEntry;

// The permission bits as the file system keeps them (root's access rights would hide them).
unsigned ModeOf(const QString& fileName) {
  // The mask 07777 keeps the permission and special bits and drops the file type. A failed stat
  // returns 0xFFFF, which never equals a real mode such as 0600, so a missing file fails the
  // comparison.
  struct stat st {};
  return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// A file that cannot be opened reads as an empty array. A missing file therefore fails a byte
// comparison instead of throwing.
QByteArray ReadBytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary environment, a common folder built by MakeCommonFolder and a
// recording updater whose log and loaded values the tests check.
class SettingsFileTest : public ::testing::Test {
protected:
  // SetUp runs before each test body, so FCommon is set before WriteSettings falls back to it.
  void SetUp() override { FCommon = MakeCommonFolder(FEnv.File("common")); }
  // Both paths are built by concatenation, so UpdaterDataFolder() must end with a separator.
  QString SettingsFile() const { return FEnv.UpdaterDataFolder() + "WebUpdate.conf"; }
  QString ResetMarker() const { return FEnv.UpdaterDataFolder() + "WebUpdate.reset"; }
  // The product's install record, pointing at a program folder with this legacy INI.
  void InstallProduct(const QByteArray& legacyIni) {
    // Writes the legacy INI into a program folder and an install record whose location element
    // names that folder with a trailing slash. A first start follows this record to find the INI.
    const QString program = FEnv.File("program");
    WriteFile(program + "/hvsetup.ini", legacyIni);
    WriteFile(GetProductDataFolder() + "hv.config", "<?xml version=\"1.0\"?>\r\n<application><location>" +
                                                        program.toUtf8() + "/</location></application>\r\n");
  }
  // NetPath points at the common folder. The IB section gives the database host and path together
  // plus the database name; the created file splits the host from the path (see the expected
  // medical element).
  QByteArray LegacyIni() const {
    return "[SYSTEM]\r\nNetPath=" + FCommon.toUtf8() +
           "\r\nLibrary=libfbclient.so.2\r\nDialect=3\r\nCharset=WIN1252\r\n"
           "[IB]\r\nNetPathMed=db.practice.lan:/srv/firebird/data\r\nDBNameMedical=MEDICAL.FDB\r\n";
  }
  // The isNull check lets a test leave CommonFolder unset to get the fixture's folder. An
  // explicitly empty string is written as it is.
  void WriteSettings(TSettingsValues values) {
    if (values.CommonFolder.isNull()) values.CommonFolder = FCommon;
    WriteFile(SettingsFile(), SettingsDocument(values));
  }
  // Loads the settings and returns the error message, or "" when they loaded.
  QString Load() {
    // Only Exception is caught and turned into its message. Any other exception type escapes and
    // fails the test.
    try {
      FUpdater.LoadSettingsNow();
      return QString();
    } catch (const Exception& e) {
      return e.Message();
    }
  }

  TTestEnvironment FEnv;
  QString FCommon;
  TRecordedUpdater FUpdater;
};

TEST_F(SettingsFileTest, FirstStartCreatesTheFileFromTheLegacyIni) {
  InstallProduct(LegacyIni());
  // DefaultInstance becomes the firebird element with a trailing slash added, as the expected file
  // shows.
  WriteFile(FEnv.File("registry.ini"),
            "[SOFTWARE\\Firebird Project\\Firebird Server\\Instances]\r\nDefaultInstance=/opt/firebird\r\n");

  ASSERT_EQ(Load(), "");

  const QString file = SettingsFile();
  // The log must be exactly these lines in this order: the creation notice in red, then the read,
  // the update path, the found folder in green and the backup mode.
  const QList<TEntry> expectedLog = {
      {"Config file " + file + " does not exist. Creating.", TLogColor::clRed},
      {"Reading config file " + file, TLogColor::clBlack},
      {"Setting update path to \"" + FCommon + "/updates/\"", TLogColor::clBlack},
      {"Found valid Halvera folder \"" + FCommon + "/\"", TLogColor::clGreen},
      {"The Firebird backup will use server services.", TLogColor::clBlack},
  };
  // The sizes are checked first so that a mismatch prints the whole log rather than indexing past
  // its end.
  ASSERT_EQ(FUpdater.Logged.size(), expectedLog.size()) << FUpdater.LoggedTexts().join('\n').toStdString();
  for (int i = 0; i < expectedLog.size(); ++i) {
    EXPECT_EQ(FUpdater.Logged[i].Text, expectedLog[i].Text);
    EXPECT_EQ(FUpdater.Logged[i].Color, expectedLog[i].Color) << i;
  }

  // "quillbar" scrambled byte by byte (XOR 0xD6), each byte a Windows-1252 character.
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<configuration>\r\n"
      "  <internet>\r\n"
      "    <server>https://update.halvera.example/</server>\r\n"
      "    <download>hvrelease</download>\r\n"
      "  </internet>\r\n"
      "  <firebird>\r\n"
      "    <firebird>/opt/firebird/</firebird>\r\n"
      "    <usegbak>FALSE</usegbak>\r\n"
      "  </firebird>\r\n"
      "  <other>\r\n"
      "    <skipnonexistingscriptcommands>FALSE</skipnonexistingscriptcommands>\r\n"
      "    <checkemptyfiles>FALSE</checkemptyfiles>\r\n"
      "    <verifybackup>TRUE</verifybackup>\r\n"
      "    <rehearse>FALSE</rehearse>\r\n"
      "  </other>\r\n"
      "  <hv>\r\n"
      "    <commonfolder>" +
      FCommon.toUtf8() +
      "/</commonfolder>\r\n"
      "    <medical>\r\n"
      "      <server>db.practice.lan</server>\r\n"
      "      <path>/srv/firebird/data/</path>\r\n"
      "      <database>MEDICAL.FDB</database>\r\n"
      "      <user>SYSDBA</user>\r\n"
      "      <password>\u00A7\u00A3\u00BF\u00BA\u00BA\u00B4\u00B7\u00A4</password>\r\n"
      "      <charset>WIN1252</charset>\r\n"
      "      <dialect>3</dialect>\r\n"
      "      <library>libfbclient.so.2</library>\r\n"
      "    </medical>\r\n"
      "  </hv>\r\n"
      "</configuration>\r\n";
  // The whole file is compared byte for byte, including CR LF line ends and element order. The
  // std::string form makes gtest print both texts on a mismatch.
  EXPECT_EQ(ReadBytes(file).toStdString(), expected.toStdString());
  // The created file is readable and writable by its owner only.
  EXPECT_EQ(ModeOf(file), 0600u);

  // What the controller took from it.
  EXPECT_EQ(FUpdater.Database().DBName(), "db.practice.lan:/srv/firebird/data/MEDICAL.FDB");
  EXPECT_EQ(FUpdater.Database().ConnectParams().UserName, "SYSDBA");
  EXPECT_EQ(FUpdater.Database().ConnectParams().Password, "quillbar");
  EXPECT_EQ(FUpdater.Database().ConnectParams().CharSet, "WIN1252");
  EXPECT_EQ(FUpdater.Database().SQLDialect(), 3);
  EXPECT_EQ(FUpdater.Database().LibraryName(), "libfbclient.so.2");
  // The check address is the server, then the download name, then ".aspx". The download address is
  // the server, then the name, then a slash.
  EXPECT_EQ(FUpdater.CheckURL(), "https://update.halvera.example/hvrelease.aspx");
  EXPECT_EQ(FUpdater.DownloadURL(), "https://update.halvera.example/hvrelease/");
  // The common folder is kept with a trailing slash added.
  EXPECT_EQ(FUpdater.CommonFolder(), FCommon + "/");
  EXPECT_FALSE(FUpdater.SkipNonExistingScriptCommands());
  // Loading creates the updates folder and tests that it can be written. The next check requires
  // that the test leaves no file behind, hidden ones included.
  EXPECT_TRUE(QFileInfo(FCommon + "/updates").isDir());
  EXPECT_TRUE(QDir(FCommon + "/updates").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty())
      << "the write test leaves nothing behind";
}

// With no install record, the legacy INI of the current working directory seeds the new file.
TEST_F(SettingsFileTest, WithoutInstallRecordTheLegacyIniOfTheCurrentFolderSeeds) {
  WriteFile(FEnv.File("cwd/hvsetup.ini"), LegacyIni());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(FEnv.File("cwd")));
  const QString error = Load();
  // The working directory is restored before the assertion, because a failing ASSERT returns at
  // once and would leave the process in the temporary folder.
  QDir::setCurrent(before);
  ASSERT_EQ(error, "");
  EXPECT_EQ(FUpdater.CommonFolder(), FCommon + "/");
  EXPECT_EQ(FUpdater.Database().DBName(), "db.practice.lan:/srv/firebird/data/MEDICAL.FDB");
  // No registry value for Firebird: the written folder is the root alone.
  EXPECT_EQ(FUpdater.FirebirdFolder(), "/");
}

// There is an existing file with an old download name and mode 0644, plus a reset marker. The load
// must log the reset, remove the marker and recreate the file from defaults.
TEST_F(SettingsFileTest, ResetMarkerRecreatesTheFileWithDefaults) {
  InstallProduct(LegacyIni());
  TSettingsValues old;
  old.Download = "oldchannel";
  WriteSettings(old);
  ASSERT_EQ(::chmod(QFile::encodeName(SettingsFile()).constData(), 0644), 0);
  WriteFile(ResetMarker(), "<?xml version=\"1.0\"?>\r\n<version>7.7</version>\r\n");

  ASSERT_EQ(Load(), "");

  // The first three log lines are the reset notice in green, the creation notice in red and the
  // read.
  ASSERT_GE(FUpdater.Logged.size(), 3);
  EXPECT_EQ(FUpdater.Logged[0].Text, "Application setting resetting to default values");
  EXPECT_EQ(FUpdater.Logged[0].Color, TLogColor::clGreen);
  EXPECT_EQ(FUpdater.Logged[1].Text, "Config file " + SettingsFile() + " does not exist. Creating.");
  EXPECT_EQ(FUpdater.Logged[1].Color, TLogColor::clRed);
  EXPECT_EQ(FUpdater.Logged[2].Text, "Reading config file " + SettingsFile());
  EXPECT_FALSE(QFileInfo::exists(ResetMarker()));
  // The default download name replaces "oldchannel".
  EXPECT_TRUE(ReadBytes(SettingsFile()).contains("<download>hvrelease</download>"));
  EXPECT_EQ(FUpdater.DownloadURL(), "https://update.halvera.example/hvrelease/");
  EXPECT_EQ(ModeOf(SettingsFile()), 0600u) << "the rewritten file is its owner's only";
}

// An existing file is read without a creation step. The check address comes from the default
// server of SettingsDocument.
TEST_F(SettingsFileTest, AnExistingFileIsReadAsItIs) {
  WriteSettings({});
  ASSERT_EQ(Load(), "");
  ASSERT_FALSE(FUpdater.Logged.isEmpty());
  EXPECT_EQ(FUpdater.Logged[0].Text, "Reading config file " + SettingsFile());
  EXPECT_EQ(FUpdater.CheckURL(), "https://updates.example/hvrelease.aspx");
}

// Each case prepares its own values, writes the file and expects the load to throw with exactly
// its message.
TEST_F(SettingsFileTest, FailuresEndTheLoadWithTheirMessage) {
  struct TCase {
    const char* Name;
    std::function<void(TSettingsValues&, const QString& common)> Prepare;
    std::function<QString(const QString& common, const QString& file)> Message;
  };
  const TCase cases[] = {
      {"common folder without marker",
       [](TSettingsValues& v, const QString& common) {
         // This folder exists but lacks what MakeCommonFolder puts into a valid common folder.
         v.CommonFolder = common + "/../program";
         QDir().mkpath(v.CommonFolder);
       },
       [](const QString& common, const QString&) {
         return "Folder \"" + common + "/../program\" is not valid Halvera folder";
       }},
      {"empty common folder", [](TSettingsValues& v, const QString&) { v.CommonFolder = ""; },
       [](const QString&, const QString&) { return QString("Folder \"\" is not valid Halvera folder"); }},
      // Root ignores permission bits; a file where the folder should be stops everybody.
      {"updates folder not writable",
       [](TSettingsValues&, const QString& common) { WriteFile(common + "/updates", "x"); },
       [](const QString& common, const QString&) {
         // A plain file at the updates path makes the write test fail even for root.
         return "Folder \"" + common + "/updates/\" is read only or you don't have permittions to write in it";
       }},
      {"usegbak without the backup program",
       [](TSettingsValues& v, const QString& common) {
         // The bin folder exists but holds no backup program, so the lookup fails.
         v.UseGbak = "TRUE";
         v.Firebird = common + "/../fb";
         QDir().mkpath(v.Firebird + "/bin");
       },
       [](const QString& common, const QString&) {
         return "The Firebird backup program was not found in \"" + common +
                "/../fb/bin\". Check if the Firebird server package was installed.";
       }},
      {"dialect not a number", [](TSettingsValues& v, const QString&) { v.Dialect = "three"; },
       [](const QString&, const QString&) { return QString("'three' is not a valid integer value"); }},
      {"switch not a Boolean", [](TSettingsValues& v, const QString&) { v.UseGbak = "maybe"; },
       [](const QString&, const QString&) { return QString("'maybe' is not a valid boolean value"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new environment and updater for each case keep one case's files and state out of the next.
    TTestEnvironment env;
    const QString common = MakeCommonFolder(env.File("common"));
    TSettingsValues values;
    values.CommonFolder = common;
    c.Prepare(values, common);
    const QString file = env.UpdaterDataFolder() + "WebUpdate.conf";
    WriteFile(file, SettingsDocument(values));
    TRecordedUpdater updater;
    try {
      updater.LoadSettingsNow();
      // ADD_FAILURE lets the loop go on to the remaining cases instead of stopping at the first
      // load that succeeds.
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message(common, file));
    }
  }
}

TEST_F(SettingsFileTest, TrustedKeysAreLoadedAndAKeyThatIsNoneStopsTheStart) {
  // Rewrites the default file each time and puts the key list into the internet element. The
  // second call therefore replaces the first list rather than adding to it.
  const auto withKeys = [this](const QByteArray& keys) {
    WriteSettings({});
    WriteFile(SettingsFile(),
              ReadFile(SettingsFile()).replace("</internet>", "<publickeys>" + keys + "</publickeys></internet>"));
  };
  withKeys(
      "RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN+Fz91+1LiAd3F0YMOLyR "
      "RWQWDOHw2SwRLTUFodWAxcJiejNN8araDHv0zHccP/QsXtOzeN9utaxs");
  ASSERT_EQ(Load(), "");
  // The key ids appear in the order the keys stand in the file, joined by ", ".
  EXPECT_EQ(KeyIdsText(FUpdater.TrustedKeys()), "EE29C931208424D8, 2D112CD9F0E10C16");

  // Checking against fewer keys than the practice set would be worse than not starting.
  withKeys("RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN+Fz91+1LiAd3F0YMOLyR RWQWDOHw2Sw");
  // One malformed entry fails the whole load; the well-formed key before it is not loaded on its
  // own.
  EXPECT_EQ(Load(),
            "\"RWQWDOHw2Sw\" in internet/publickeys is not a minisign public key (the base64 line of a minisign .pub "
            "file).");
}

TEST_F(SettingsFileTest, MalformedFileFailsWithTheReadError) {
  // The XML is cut off in the middle.
  WriteFile(SettingsFile(), "<configuration><internet>");
  const QString error = Load();
  // Only the prefix is fixed; the rest of the message comes from the XML parser.
  EXPECT_TRUE(error.startsWith("Error read XML data from " + SettingsFile() + ". Error reported: "))
      << error.toStdString();
}

// The load fails on the common folder, but the host, default path and database name are already
// applied to the connection by then.
TEST_F(SettingsFileTest, ConnectionIsAppliedBeforeTheCommonFolderIsChecked) {
  TSettingsValues values;
  values.CommonFolder = FEnv.File("nowhere");
  values.DbServer = "dbhost";
  WriteSettings(values);
  EXPECT_NE(Load(), "");
  EXPECT_EQ(FUpdater.Database().DBName(), "dbhost:/srv/db/medical.fdb");
}

// An invalid common folder ends the start before the database probe. The hooks are set to no-ops,
// so ProbeDatabaseCalls staying 0 is what shows the stop.
TEST_F(SettingsFileTest, StartStopsAtInvalidCommonFolderBeforeTheProbe) {
  TSettingsValues values;
  values.CommonFolder = FEnv.File("nowhere");
  WriteSettings(values);
  FUpdater.Script();
  FUpdater.OnProbeDatabase = [] {};
  FUpdater.OnCheckForUpdates = [] {};
  EXPECT_THROW(FUpdater.RunStartup(), Exception);
  EXPECT_EQ(FUpdater.ProbeDatabaseCalls, 0);
  ASSERT_FALSE(FUpdater.Logged.isEmpty());
  // The message of the failure is logged in red with "Error: " in front of it.
  EXPECT_EQ(FUpdater.Logged.last().Text, "Error: Folder \"" + FEnv.File("nowhere") + "\" is not valid Halvera folder");
  EXPECT_EQ(FUpdater.Logged.last().Color, TLogColor::clRed);
  EXPECT_FALSE(FUpdater.Ready());
}

TEST_F(SettingsFileTest, DatabasePathGetsTheSeparatorItsFormAsksFor) {
  const struct {
    QString Path, Expected, DBName;
  } cases[] = {
      {"D:\\Data", "D:\\Data\\", "db:D:\\Data\\medical.fdb"},
      {"D:\\Data\\", "D:\\Data\\", "db:D:\\Data\\medical.fdb"},
      {"/var/db", "/var/db/", "db:/var/db/medical.fdb"},
      {"data", "data/", "db:data/medical.fdb"},
      {"", "/", "db:/medical.fdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    TSettingsValues values;
    values.DbServer = "db";
    values.DbPath = c.Path;
    WriteSettings(values);
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(FUpdater.DBParameters().Path, c.Expected);
    EXPECT_EQ(FUpdater.Database().DBName(), c.DBName);
  }
}

// With server S ending in a slash, the check address is S plus the name with any trailing slash
// removed, then ".aspx". The download address adds a slash only when the name lacks one. An empty
// name therefore gives S without its slash plus ".aspx", and S followed by a second slash.
TEST_F(SettingsFileTest, DownloadNameGivesCheckAndDownloadAddresses) {
  const struct {
    QString Download, Check, Base;
  } cases[] = {
      {"hvrelease", "https://updates.example/hvrelease.aspx", "https://updates.example/hvrelease/"},
      {"hvrelease/", "https://updates.example/hvrelease.aspx", "https://updates.example/hvrelease/"},
      {"", "https://updates.example.aspx", "https://updates.example//"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Download.toStdString());
    TSettingsValues values;
    values.Download = c.Download;
    WriteSettings(values);
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(FUpdater.ServerURL(), "https://updates.example/");
    EXPECT_EQ(FUpdater.CheckURL(), c.Check);
    EXPECT_EQ(FUpdater.DownloadURL(), c.Base);
  }
}

// The values set to null here stand for missing keys. The loaded values show the defaults:
// skipping commands on, empty-file checks and the backup program off, charset NONE, dialect 1 and
// gds32.dll as the library.
TEST_F(SettingsFileTest, MissingKeysTakeTheirDefaults) {
  TSettingsValues values;
  values.SkipNonExistingScriptCommands = QString();
  values.CheckEmptyFiles = QString();
  values.UseGbak = QString();
  values.Charset = QString();
  values.Dialect = QString();
  values.Library = QString();
  WriteSettings(values);
  ASSERT_EQ(Load(), "");
  EXPECT_TRUE(FUpdater.SkipNonExistingScriptCommands());
  EXPECT_FALSE(FUpdater.CheckEmptyFiles());
  EXPECT_FALSE(FUpdater.UseGbak());
  EXPECT_EQ(FUpdater.Database().ConnectParams().CharSet, "NONE");
  EXPECT_EQ(FUpdater.Database().SQLDialect(), 1);
  EXPECT_EQ(FUpdater.Database().LibraryName(), "gds32.dll");
}

// When the backup program is present under bin, the last log line names the Firebird folder as
// written in green.
TEST_F(SettingsFileTest, UseGbakFindsTheBackupProgram) {
  TSettingsValues values;
  values.UseGbak = "TRUE";
  values.Firebird = FEnv.File("fb");
  WriteFile(values.Firebird + "/bin/gbak", "#!/bin/sh\n");
  WriteSettings(values);
  ASSERT_EQ(Load(), "");
  ASSERT_FALSE(FUpdater.Logged.isEmpty());
  EXPECT_EQ(FUpdater.Logged.last().Text, "Found the Firebird installation in folder \"" + values.Firebird + "\"");
  EXPECT_EQ(FUpdater.Logged.last().Color, TLogColor::clGreen);
}

TEST_F(SettingsFileTest, PasswordSurvivesTheFileInTheWindowsCodePage) {
  // These letters scramble into 0x80..0x9F, the five bytes Windows-1252 leaves undefined included.
  const QString plain = QStringLiteral("W[YFKAZ_");
  {
    TSettingsValues values;
    values.CommonFolder = FCommon;
    // Writes a minimal file directly, with only the common folder and the scrambled password, so
    // every other key takes its default.
    TXMLConfig config(SettingsFile());
    config.BeginWrite();
    config.WriteString("configuration/hv", "commonfolder", FCommon);
    config.WriteString("configuration/hv/medical", "password", ScramblePasswordText(plain));
    // The data folder may not exist yet in a fresh environment, so it is created before the save.
    QDir().mkpath(FEnv.UpdaterDataFolder());
    ASSERT_TRUE(config.Save(true));
    config.EndWrite();
  }
  ASSERT_EQ(Load(), "");
  // The unscrambled password reaches both the stored parameters and the connection.
  EXPECT_EQ(FUpdater.DBParameters().Password, plain);
  EXPECT_EQ(FUpdater.Database().ConnectParams().Password, plain);

  // As the Windows program writes it: 0x80 0x83 0x9F are the characters € ƒ Ÿ in its file.
  TSettingsValues windows;
  // These three characters are what the Windows program's file holds for those bytes. Loading maps
  // them back through the code page before unscrambling.
  windows.Password = QStringLiteral("\u20AC\u0192\u0178");
  WriteSettings(windows);
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(FUpdater.DBParameters().Password, "VUI");
}

}  // namespace

namespace {

// A settings file that cannot be created names the folder and the system's reason, not the
// "No such file" of reading the file that is not there.
TEST(SettingsFileCreateTest, AFolderThatCannotTakeTheFileSaysWhatFailedAndWhy) {
  // Each case damages the data folder in its own way and names the system's reason text that the
  // message must end with.
  struct TCase {
    const char* Name;
    bool NeedsNonRoot;  // root ignores permission bits
    std::function<void(const QString& dataFolder)> Prepare;
    const char* Reason;
  };
  const TCase cases[] = {
      {"a file where a parent folder should be", false,
       [](const QString& data) { WriteFile(QFileInfo(data.chopped(1)).path(), "x"); }, "Not a directory"},
      {"read-only data folder", true,
       [](const QString& data) {
         QDir().mkpath(data);
         QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
       },
       "Permission denied"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Root ignores permission bits, so the read-only case would not fail under root and is
    // skipped.
    if (c.NeedsNonRoot && ::geteuid() == 0) continue;
    TTestEnvironment env;
    const QString data = env.UpdaterDataFolder();
    // The data folder is removed so that the load has to create both the folder and the file.
    QDir(data).removeRecursively();
    c.Prepare(data);
    TRecordedUpdater updater;
    const QString error = FailureOf([&] { updater.LoadSettingsNow(); });
    // The message names the file, the folder and the system's reason, not a read error for the
    // missing file.
    EXPECT_EQ(error, "Cannot create the settings file WebUpdate.conf in the folder " + data + ": " + c.Reason);
    // Owner permissions are restored so the environment can remove the folder when it is cleaned
    // up.
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

}  // namespace
