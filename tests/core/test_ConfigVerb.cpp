// "hvupdate config" as a process: the settings shown, one key changed, bad input refused.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/TXMLConfig.h"
#include "libs/AESCryptographic.h"

#include <QFileInfo>
#include <gtest/gtest.h>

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
      "hv/commonfolder = /srv/hv/",
      "hv/medical/server = 127.0.0.1",
      "hv/medical/path = /srv/db",
      "hv/medical/database = medical.fdb",
      "hv/medical/user = SYSDBA",
      "hv/medical/password = ***",
      "hv/medical/charset = NONE",
      "hv/medical/dialect = 3",
      "hv/medical/library = libfbclient.so.2",
  };
  QStringList out = run.Out;
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  EXPECT_EQ(out.join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_FALSE(run.Out.join('\n').contains("masterkey"));
}

TEST_F(ConfigVerbTest, SetWritesOneKeyByTheDialogsRulesAndKeepsTheOthers) {
  const QByteArray before = ReadFile(File());
  struct TCase {
    QStringList Args;
    const char *Section, *Key, *Stored;
  } cases[] = {
      {{"set", "hv/medical/password", "n3w&pass"}, "configuration/hv/medical", "password", nullptr},
      {{"set", "internet/server", "https://other.example"}, "configuration/internet", "server", "https://other.example/"},
      {{"set", "configuration/firebird/usegbak", "true"}, "configuration/firebird", "usegbak", "TRUE"},
      {{"set", "other/checkemptyfiles", "0"}, "configuration/other", "checkemptyfiles", "FALSE"},
      {{"set", "hv/medical/dialect", "1"}, "configuration/hv/medical", "dialect", "1"},
      {{"set", "hv/medical/user", "--", "-odd-"}, "configuration/hv/medical", "user", "-odd-"},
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
  // The password is scrambled on disk and reads back plain.
  EXPECT_EQ(Stored("configuration/hv/medical", "password"), ScramblePasswordText("n3w&pass"));
  EXPECT_FALSE(ReadFile(File()).contains("n3w"));
  // Every key not set keeps its text; the one the file lacked stays missing.
  EXPECT_EQ(Stored("configuration/hv", "commonfolder"), "/srv/hv/");
  EXPECT_EQ(Stored("configuration/hv/medical", "path"), "/srv/db");
  EXPECT_FALSE(ReadFile(File()).contains("skipnonexistingscriptcommands"));
  EXPECT_NE(ReadFile(File()), before);
  EXPECT_EQ(QFileInfo(File()).permissions() & 0x7777,
            QFileDevice::Permissions(0x6600));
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
      {{"set", "firebird/usegbak", "yes"}, 1, "\"yes\" is not a Boolean value (TRUE or FALSE) for configuration/firebird/usegbak."},
      {{"set", "hv/medical/dialect", "three"}, 1, "\"three\" is not a whole number for configuration/hv/medical/dialect."},
      {{"set", "hv/medical/password", "пароль"}, 1, "The password holds characters outside the Windows-1252 code page"},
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

TEST_F(ConfigVerbTest, AMissingFileIsCreatedWithDefaultsBeforeTheChange) {
  QFile::remove(File());
  const THvUpdateRun run = RunHvUpdate({"config", "set", "hv/commonfolder", "/srv/common/"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Stored("configuration/hv", "commonfolder"), "/srv/common/");
  EXPECT_EQ(Stored("configuration/internet", "download"), "hvrelease");
  EXPECT_EQ(Stored("configuration/other", "skipnonexistingscriptcommands"), "FALSE");
}

}  // namespace
