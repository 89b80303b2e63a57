// "hvupdate config" as a process: the settings shown, one key changed, bad input refused.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace {

class ConfigVerbTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSettingsValues s;
    s.CommonFolder = "/srv/hv/";
    s.Password = ScramblePasswordText("masterkey");
    s.SkipNonExistingScriptCommands = QString();  // missing: reads as TRUE
    WriteFile(File(), SettingsDocument(s));
  }
  QString File() const { return FEnv.UpdaterDataFolder() + "WebUpdate.conf"; }
  QString Stored(const QString& section, const QString& key) const {
    TXMLConfig config(File());
    EXPECT_TRUE(config.Load(false));
    return config.ReadValue(section, key).toString();
  }
  TTestEnvironment FEnv;
};

TEST_F(ConfigVerbTest, ShowsTheSettingsInEffectWithThePasswordHidden) {
  const THvUpdateRun run = RunHvUpdate({"config"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QStringList expected = {
      "Settings file: " + File(),
      "internet/server = https://updates.example/",
      "internet/download = hvrelease",
      "firebird/firebird = /opt/firebird/",
      "firebird/usegbak = FALSE",
      "other/skipnonexistingscriptcommands = TRUE",
      "other/checkemptyfiles = FALSE",
      "other/verifybackup = TRUE",
      "other/rehearse = FALSE",
      "hv/commonfolder = /srv/hv/",
      "hv/medical/server = 127.0.0.1",
      "hv/medical/path = /srv/db",
      "hv/medical/database = medical.fdb",
      "hv/medical/user = SYSDBA",
      "hv/medical/password = ***",
      "hv/medical/charset = NONE",
      "hv/medical/dialect = 3",
      "hv/medical/library = libfbclient.so.2",
      "internet/proxy = ",
      "internet/proxypassword = ",
      "internet/publickeys = ",
  };
  QStringList out = run.Out;
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  EXPECT_EQ(out.join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_FALSE(run.Out.join('\n').contains("masterkey"));
}

TEST_F(ConfigVerbTest, SetWritesOneKeyByTheDialogsRulesAndKeepsTheOthers) {
  // A key of another program version stays too.
  QByteArray document = ReadFile(File());
  ASSERT_TRUE(document.contains("</internet>"));
  document.replace("</internet>", "<mirror>https://mirror.example/</mirror></internet>");
  WriteFile(File(), document);
  const QByteArray before = ReadFile(File());
  struct TCase {
    QStringList Args;
    const char *Section, *Key, *Stored;
  } cases[] = {
      {{"set", "internet/proxy", " http://alice@proxy.lan:3128/ "},
       "configuration/internet",
       "proxy",
       "http://alice@proxy.lan:3128/"},
      {{"set", "internet/proxy", "none"}, "configuration/internet", "proxy", "none"},
      {{"set", "internet/server", "https://other.example"},
       "configuration/internet",
       "server",
       "https://other.example/"},
      {{"set", "configuration/firebird/usegbak", "true"}, "configuration/firebird", "usegbak", "TRUE"},
      {{"set", "other/checkemptyfiles", "0"}, "configuration/other", "checkemptyfiles", "FALSE"},
      {{"set", "hv/medical/dialect", "1"}, "configuration/hv/medical", "dialect", "1"},
      {{"set", "hv/medical/user", "--", "-odd-"}, "configuration/hv/medical", "user", "-odd-"},
      // Two trusted keys, as pasted from the .pub files; stored one blank apart.
      {{"set", "internet/publickeys",
        "RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN+Fz91+1LiAd3F0YMOLyR,\nuntrusted comment: minisign public key "
        "2D112CD9F0E10C16\nRWQWDOHw2SwRLTUFodWAxcJiejNN8araDHv0zHccP/QsXtOzeN9utaxs\n"},
       "configuration/internet",
       "publickeys",
       "RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN+Fz91+1LiAd3F0YMOLyR "
       "RWQWDOHw2SwRLTUFodWAxcJiejNN8araDHv0zHccP/QsXtOzeN9utaxs"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const THvUpdateRun run = RunHvUpdate(QStringList{"config"} + c.Args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.value(0), QString(c.Section) + "/" + c.Key + " written to " + File());
    if (c.Stored) {
      EXPECT_EQ(Stored(c.Section, c.Key), c.Stored);
    }
  }
  // Every key not set keeps its text; the one the file lacked stays missing.
  EXPECT_EQ(Stored("configuration/hv", "commonfolder"), "/srv/hv/");
  EXPECT_EQ(Stored("configuration/hv/medical", "path"), "/srv/db");
  EXPECT_FALSE(ReadFile(File()).contains("skipnonexistingscriptcommands"));
  EXPECT_EQ(Stored("configuration/internet", "mirror"), "https://mirror.example/");
  EXPECT_NE(ReadFile(File()), before);
  EXPECT_EQ(QFileInfo(File()).permissions() & 0x7777, QFileDevice::Permissions(0x6600));
}

TEST_F(ConfigVerbTest, BadInputChangesNothing) {
  const QByteArray before = ReadFile(File());
  struct TCase {
    QStringList Args;
    int Exit;
    const char* Error;
  } cases[] = {
      {{"set", "hv/medical/port", "3050"}, 2, "Unknown setting \"hv/medical/port\". Settings: internet/server, "},
      {{"set", "internet/server"}, 2, "config set needs a KEY and a VALUE."},
      {{"set", "firebird/usegbak", "yes"},
       1,
       "\"yes\" is not a Boolean value (TRUE or FALSE) for configuration/firebird/usegbak."},
      {{"set", "hv/medical/dialect", "three"},
       1,
       "\"three\" is not a whole number for configuration/hv/medical/dialect."},
      {{"set", "hv/medical/password", "n3w"}, 2, "A password is not taken as an argument: every user could read it"},
      {{"set", "internet/proxypassword", "n3w"}, 2, "A password is not taken as an argument: every user could read it"},
      {{"set", "internet/proxy", "http://alice:n3w@proxy.lan:3128"},
       1,
       "The proxy's password is not taken in its address on the command line; set internet/proxypassword with "
       "--password-file FILE or from standard input."},
      {{"set", "internet/proxy", "ftp://proxy.lan"},
       1,
       "The proxy scheme \"ftp\" of \"ftp://proxy.lan\" is not supported; use http, socks5 or socks5h."},
      {{"set", "internet/server", "https://x.example/", "--password-file", "/dev/null"},
       2,
       "Unknown option \"--password-file\" for config set internet/server."},
      {{"set", "internet/publickeys", "RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN"},
       1,
       "\"RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN\" in internet/publickeys is not a minisign public key"},
      {{"show"}, 2, "Unknown config action \"show\" (set or test)."},
      {{"test", "now"}, 2, "Unexpected argument \"now\"."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const THvUpdateRun run = RunHvUpdate(QStringList{"config"} + c.Args);
    EXPECT_EQ(run.ExitCode, c.Exit);
    EXPECT_TRUE(run.Err.startsWith(c.Error)) << run.Err.toStdString();
    EXPECT_EQ(ReadFile(File()), before);
  }
}

// Passwords come from a file or standard input, are stored scrambled and are never shown.
TEST_F(ConfigVerbTest, PasswordsComeFromAFileOrStandardInput) {
  WriteFile(FEnv.File("proxy-password"), "pr0xy&pass\nsecond line\n");
  struct TCase {
    QStringList Args;
    QByteArray Input;
    const char *Section, *Key, *Plain;
  } cases[] = {
      {{"set", "hv/medical/password"}, "n3w&pass\n", "configuration/hv/medical", "password", "n3w&pass"},
      {{"set", "internet/proxypassword", "--password-file", FEnv.File("proxy-password")},
       {},
       "configuration/internet",
       "proxypassword",
       "pr0xy&pass"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const THvUpdateRun run = RunHvUpdate(QStringList{"config"} + c.Args, c.Input);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.value(0), QString(c.Section) + "/" + c.Key + " written to " + File());
    EXPECT_EQ(Stored(c.Section, c.Key), ScramblePasswordText(c.Plain));
    EXPECT_FALSE(ReadFile(File()).contains(QByteArray(c.Plain).left(4)));
  }
  const THvUpdateRun shown = RunHvUpdate({"config"});
  EXPECT_TRUE(shown.Out.contains("internet/proxypassword = ***")) << shown.Out.join('\n').toStdString();
  EXPECT_FALSE(shown.Out.join('\n').contains("pr0xy")) << shown.Out.join('\n').toStdString();

  // A password the file's code page cannot hold, and no password at all, change nothing.
  const QByteArray before = ReadFile(File());
  THvUpdateRun run = RunHvUpdate({"config", "set", "hv/medical/password"}, "пароль\n");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.startsWith("The password holds characters outside the Windows-1252 code page"))
      << run.Err.toStdString();
  run = RunHvUpdate({"config", "set", "internet/proxypassword"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(ConfigVerbTest, AMissingFileIsCreatedWithDefaultsBeforeTheChange) {
  QFile::remove(File());
  const THvUpdateRun run = RunHvUpdate({"config", "set", "hv/commonfolder", "/srv/common/"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Stored("configuration/hv", "commonfolder"), "/srv/common/");
  EXPECT_EQ(Stored("configuration/internet", "download"), "hvrelease");
  EXPECT_EQ(Stored("configuration/other", "skipnonexistingscriptcommands"), "FALSE");
}

}  // namespace
