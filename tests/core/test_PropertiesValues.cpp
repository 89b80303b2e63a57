// What the settings dialog reads from and writes into the settings file.
#include "SettingsFiles.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/PropertiesValues.h"
#include "config/UpdaterSettings.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// The keys of a settings file in document order, as "section/key=value".
QStringList KeysOf(const QByteArray& document) {
  QStringList keys, path;
  for (const QByteArray& raw : document.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith("<?")) continue;
    if (line.startsWith("</")) {
      path.removeLast();
    } else if (line.contains("</")) {
      const QString name = line.mid(1, line.indexOf('>') - 1);
      keys << path.join('/') + '/' + name + '=' +
                  line.mid(line.indexOf('>') + 1, line.indexOf("</") - line.indexOf('>') - 1);
    } else if (line.startsWith('<')) {
      path << line.mid(1, line.size() - 2);
    }
  }
  return keys;
}

TPropertiesValues SampleValues() {
  TPropertiesValues v;
  v.URL = "https://updates.example/";
  v.DownloadPath = "hvrelease";
  v.FBPath = "/opt/firebird/";
  v.UseGbak = true;
  v.CheckEmpty = true;
  v.VerifyBackup = false;
  v.Rehearse = true;
  v.HVDBFolder = "/srv/hv/";
  v.DBPath = "db.example:/srv/db/";
  v.User = "SYSDBA";
  v.Password = "s3cr&t<Ö>";
  v.DatabaseName = "medical.fdb";
  v.Dialect = 3;
  v.Charset = "WIN1252";
  v.LibraryName = "libfbclient.so.2";
  return v;
}

class PropertiesValuesTest : public ::testing::Test {
protected:
  QString FileName() const { return PropertiesFileName(); }
  TTestEnvironment FEnv;
};

}  // namespace

TEST_F(PropertiesValuesTest, AMissingFileIsCreatedWithDefaultsAndShown) {
  ASSERT_FALSE(QFileInfo::exists(FileName()));
  const TPropertiesValues v = ReadPropertiesValues(FileName());
  EXPECT_TRUE(QFileInfo::exists(FileName()));
  EXPECT_EQ(v.URL, "https://update.halvera.example/");
  EXPECT_EQ(v.DownloadPath, "hvrelease");
  EXPECT_EQ(v.User, "SYSDBA");
  EXPECT_EQ(v.Password, DefaultDatabasePassword());
  // Without a legacy INI its defaults: the database on 127.0.0.1 in C:\GDBMED.
  EXPECT_EQ(v.DBPath, "127.0.0.1:C:\\GDBMED\\");
  EXPECT_EQ(v.DatabaseName, "medical.gdb");
  EXPECT_EQ(v.Dialect, 1);
  EXPECT_EQ(v.Charset, "NONE");
  EXPECT_EQ(v.LibraryName, "gds32.dll");
  EXPECT_EQ(PropertiesInfoText(v), "medical.gdb (Dialect 1, charset NONE); Library: gds32.dll");
}

TEST_F(PropertiesValuesTest, AnUnreadableFileKeepsTheFallbackTexts) {
  WriteFile(FileName(), "<configuration><internet>");  // not well-formed
  const TPropertiesValues v = ReadPropertiesValues(FileName());
  EXPECT_EQ(v.URL, "https://update.halvera.example/");
  EXPECT_EQ(v.DBPath, "127.0.0.1:C:\\GDBMED\\");
  EXPECT_EQ(v.User, "SYSDBA");
  // The same password a new settings file holds.
  EXPECT_EQ(v.Password, DefaultDatabasePassword());
  EXPECT_EQ(v.DatabaseName, "");
  EXPECT_EQ(v.Dialect, 0);
  EXPECT_FALSE(CanTestConnection(v));
  ASSERT_EQ(v.Unreadable.size(), 1);
  EXPECT_TRUE(v.Unreadable[0].contains(FileName())) << v.Unreadable[0].toStdString();
}

// One value that does not convert shows its fallback and says so; every other key is read.
TEST_F(PropertiesValuesTest, AValueThatDoesNotConvertIsNamedAndTheRestIsRead) {
  TSettingsValues s;
  s.UseGbak = "yes";
  s.Dialect = "3 ";
  s.Password = ScramblePasswordText("masterkey");
  WriteFile(FileName(), SettingsDocument(s));
  const TPropertiesValues v = ReadPropertiesValues(FileName());
  EXPECT_EQ(v.URL, "https://updates.example/");
  EXPECT_EQ(v.FBPath, "/opt/firebird/");
  EXPECT_EQ(v.DBPath, "127.0.0.1:/srv/db/");
  EXPECT_EQ(v.DatabaseName, "medical.fdb");
  EXPECT_EQ(v.User, "SYSDBA");
  EXPECT_EQ(v.Password, "masterkey");
  EXPECT_EQ(v.Charset, "NONE");
  EXPECT_FALSE(v.UseGbak);
  EXPECT_EQ(v.Dialect, 0);
  EXPECT_EQ(v.Unreadable, QStringList({"firebird/usegbak: \"yes\" could not be read; the dialog shows FALSE",
                                       "hv/medical/dialect: \"3 \" could not be read; the dialog shows 0"}));
  s.UseGbak = "TRUE";
  s.Dialect = "3";
  WriteFile(FileName(), SettingsDocument(s));
  EXPECT_TRUE(ReadPropertiesValues(FileName()).Unreadable.isEmpty());
}

TEST_F(PropertiesValuesTest, SavedFileHoldsExactlyTheDialogsKeysInOrder) {
  SavePropertiesValues(FileName(), SampleValues());
  const QByteArray file = ReadFile(FileName());
  const QStringList expected = {
      "configuration/internet/server=https://updates.example/",
      "configuration/internet/download=hvrelease",
      "configuration/firebird/firebird=/opt/firebird/",
      "configuration/firebird/usegbak=TRUE",
      "configuration/hv/commonfolder=/srv/hv/",
      "configuration/hv/medical/server=db.example",
      "configuration/hv/medical/path=/srv/db/",
      "configuration/hv/medical/database=medical.fdb",
      "configuration/hv/medical/user=SYSDBA",
      "configuration/hv/medical/password=" +
          ScramblePasswordText("s3cr&t<Ö>").toHtmlEscaped().replace(QChar(0), "&#0;"),  // Ö scrambles to NUL
      "configuration/hv/medical/charset=WIN1252",
      "configuration/hv/medical/dialect=3",
      "configuration/hv/medical/library=libfbclient.so.2",
      "configuration/other/checkemptyfiles=TRUE",
      "configuration/other/verifybackup=FALSE",
      "configuration/other/rehearse=TRUE",
  };
  EXPECT_EQ(KeysOf(file).join("\n").toStdString(), expected.join("\n").toStdString());
  // The password is not on disk in plain text, and only the owner may read the file.
  EXPECT_FALSE(file.contains("s3cr"));
  EXPECT_EQ(QFileInfo(FileName()).permissions() & 0x7777, QFileDevice::Permissions(0x6600));
}

TEST_F(PropertiesValuesTest, ARoundTripKeepsEveryValueAndTheFileBytes) {
  SavePropertiesValues(FileName(), SampleValues());
  const QByteArray first = ReadFile(FileName());
  const TPropertiesValues read = ReadPropertiesValues(FileName());
  EXPECT_EQ(read.Password, "s3cr&t<Ö>");
  EXPECT_EQ(read.DBPath, "db.example:/srv/db/");
  EXPECT_EQ(read.Dialect, 3);
  EXPECT_FALSE(read.VerifyBackup);
  EXPECT_TRUE(read.Rehearse);
  SavePropertiesValues(FileName(), read);
  EXPECT_EQ(ReadFile(FileName()), first);
}

// OK keeps what the dialog does not show: the skip switch (a missing one reads as TRUE, which
// would skip missing scripts from then on) and keys of other program versions, in their order.
TEST_F(PropertiesValuesTest, SavingKeepsEveryKeyTheDialogDoesNotShowInItsPlace) {
  TSettingsValues s;
  s.CommonFolder = "/srv/hv/";
  s.Password = ScramblePasswordText("masterkey");
  s.SkipNonExistingScriptCommands = "FALSE";
  s.VerifyBackup = "FALSE";  // not the default: a save must not lose it
  s.Rehearse = "TRUE";       // the same
  s.DbPath = "/srv/db/";     // shown and saved with its separator
  QByteArray document = SettingsDocument(s);
  document.replace("  </internet>", "    <mirror>https://mirror.example/</mirror>\r\n  </internet>");
  WriteFile(FileName(), document);
  const QStringList before = KeysOf(ReadFile(FileName()));
  ASSERT_TRUE(before.contains("configuration/internet/mirror=https://mirror.example/"));
  SavePropertiesValues(FileName(), ReadPropertiesValues(FileName()));
  EXPECT_EQ(KeysOf(ReadFile(FileName())).join("\n").toStdString(), before.join("\n").toStdString());

  TPropertiesValues changed = ReadPropertiesValues(FileName());
  changed.User = "ADMIN";
  changed.Proxy = "http://proxy.example:3128";
  SavePropertiesValues(FileName(), changed);
  QStringList expected = before;
  expected.replace(expected.indexOf("configuration/hv/medical/user=SYSDBA"), "configuration/hv/medical/user=ADMIN");
  expected.insert(expected.indexOf("configuration/internet/mirror=https://mirror.example/") + 1,
                  "configuration/internet/proxy=http://proxy.example:3128");
  EXPECT_EQ(KeysOf(ReadFile(FileName())).join("\n").toStdString(), expected.join("\n").toStdString());
}

TEST_F(PropertiesValuesTest, DatabasePathIsShownJoinedAndSavedSplit) {
  const struct {
    const char *Server, *Path, *Shown, *SavedServer, *SavedPath;
  } cases[] = {
      {"127.0.0.1", "C:\\GDBMED", "127.0.0.1:C:\\GDBMED\\", "127.0.0.1", "C:\\GDBMED\\"},
      {"127.0.0.1", "", "127.0.0.1:/", "127.0.0.1", "/"},
      {"db", "/srv/db", "db:/srv/db/", "db", "/srv/db/"},
      {"db", "/srv/db/", "db:/srv/db/", "db", "/srv/db/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    TSettingsValues s;
    s.DbServer = c.Server;
    s.DbPath = c.Path;
    WriteFile(FileName(), SettingsDocument(s));
    const TPropertiesValues v = ReadPropertiesValues(FileName());
    EXPECT_EQ(v.DBPath, c.Shown);
    SavePropertiesValues(FileName(), v);
    TXMLConfig saved(FileName());
    ASSERT_TRUE(saved.Load(false));
    EXPECT_EQ(saved.ReadString("configuration/hv/medical", "server", "?"), c.SavedServer);
    EXPECT_EQ(saved.ReadValue("configuration/hv/medical", "path").toString(), c.SavedPath);
  }
}

TEST_F(PropertiesValuesTest, SavedValuesFollowTheDialogsRules) {
  TPropertiesValues v = SampleValues();
  v.URL = "https://updates.example/hv";  // saved with a trailing "/"
  v.DBPath = "/srv/db/";                 // no colon: no server, all of it the path
  SavePropertiesValues(FileName(), v);
  TXMLConfig saved(FileName());
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.ReadString("configuration/internet", "server", ""), "https://updates.example/hv/");
  EXPECT_TRUE(saved.ReadValue("configuration/hv/medical", "server").isNull());
  EXPECT_EQ(saved.ReadString("configuration/hv/medical", "path", ""), "/srv/db/");
}

// A password typed into the proxy's address goes to its own key, scrambled; the address is
// kept without it and both read back as the dialog shows them. No proxy: no proxy keys.
TEST_F(PropertiesValuesTest, TheProxyIsSavedWithItsPasswordScrambledApart) {
  TPropertiesValues v = SampleValues();
  v.Proxy = " http://alice:pr0xy%26pass@proxy.lan:3128/ ";
  SavePropertiesValues(FileName(), v);
  TXMLConfig saved(FileName());
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.ReadString("configuration/internet", "proxy", ""), "http://alice@proxy.lan:3128/");
  EXPECT_EQ(saved.ReadString("configuration/internet", "proxypassword", ""), ScramblePasswordText("pr0xy&pass"));
  EXPECT_FALSE(ReadFile(FileName()).contains("pr0xy"));
  const TPropertiesValues read = ReadPropertiesValues(FileName());
  EXPECT_EQ(read.Proxy, "http://alice@proxy.lan:3128/");
  EXPECT_EQ(read.ProxyPassword, "pr0xy&pass");

  // An address no request could use keeps the dialog open and the file as it was.
  const QByteArray before = ReadFile(FileName());
  v.Proxy = "https://proxy.lan";
  EXPECT_EQ(FailureOf([&] { SavePropertiesValues(FileName(), v); }),
            "The proxy scheme \"https\" of \"https://proxy.lan\" is not supported; use http, socks5 or socks5h.");
  EXPECT_EQ(ReadFile(FileName()), before);

  v.Proxy.clear();
  SavePropertiesValues(FileName(), v);
  EXPECT_FALSE(ReadFile(FileName()).contains("proxy"));
}

TEST_F(PropertiesValuesTest, APasswordTheFileCannotHoldIsRefusedAndNothingIsWritten) {
  SavePropertiesValues(FileName(), SampleValues());
  const QByteArray before = ReadFile(FileName());
  TPropertiesValues v = SampleValues();
  v.Password = QString::fromUtf8("пароль");
  EXPECT_EQ(FailureOf([&] { SavePropertiesValues(FileName(), v); }),
            "The password holds characters outside the Windows-1252 code page; the settings file cannot keep it.");
  EXPECT_EQ(ReadFile(FileName()), before);
}

TEST_F(PropertiesValuesTest, AFolderThatCannotTakeTheFileSaysSoAndKeepsTheOldFile) {
  SavePropertiesValues(FileName(), SampleValues());
  const QByteArray before = ReadFile(FileName());
  const QString folder = QFileInfo(FileName()).absolutePath();
  // Root writes into folders without write permission; the immutable flag stops root too.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool immutable = ::geteuid() == 0 && QProcess::execute("chattr", {"+i", folder}) == 0;
  if (::geteuid() == 0 && !immutable) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GTEST_SKIP() << "no way to make a folder read-only for root here";
  }
  TPropertiesValues v = SampleValues();
  v.User = "OTHER";
  const QString error = FailureOf([&] { SavePropertiesValues(FileName(), v); });
  if (immutable) QProcess::execute("chattr", {"-i", folder});
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(error, "Can not save changes, check if you have permissions to write to \"" + FileName() + "\"");
  EXPECT_EQ(ReadFile(FileName()), before);
}

TEST_F(PropertiesValuesTest, ImportTakesTheCommonFolderAndTheDatabaseFolderOfTheLegacyIni) {
  const struct {
    const char *NetPathMed, *Shown;
  } cases[] = {
      {"db.example:/srv/gdbmed", "db.example:/srv/gdbmed/"},
      {"127.0.0.1:C:\\GDBMED", "127.0.0.1:C:\\GDBMED\\"},
      {"C:\\GDBMED", "C:\\GDBMED\\"},  // a local text has no server in front
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.NetPathMed);
    const QString ini = FEnv.File("import/hvsetup.ini");
    WriteFile(ini, QByteArray("[SYSTEM]\r\nNetPath=/srv/hvcommon\r\n[IB]\r\nNetPathMed=") + c.NetPathMed +
                       "\r\nDBNameMedical=other.fdb\r\n");
    TPropertiesValues v = SampleValues();
    ASSERT_TRUE(ImportLegacyIni(ini, v));
    EXPECT_EQ(v.HVDBFolder, "/srv/hvcommon/");
    EXPECT_EQ(v.DBPath, c.Shown);
    EXPECT_EQ(v.DatabaseName, "medical.fdb");  // nothing else changes
    EXPECT_EQ(v.User, "SYSDBA");
  }
  TPropertiesValues v = SampleValues();
  EXPECT_FALSE(ImportLegacyIni(FEnv.File("missing/hvsetup.ini"), v));
  EXPECT_EQ(v.DBPath, "db.example:/srv/db/");
}

TEST_F(PropertiesValuesTest, TheConnectionTestNeedsAllFiveValues) {
  EXPECT_TRUE(CanTestConnection(SampleValues()));
  QString TPropertiesValues::*fields[] = {&TPropertiesValues::LibraryName, &TPropertiesValues::DatabaseName,
                                          &TPropertiesValues::User, &TPropertiesValues::Password,
                                          &TPropertiesValues::DBPath};
  for (auto field : fields) {
    TPropertiesValues v = SampleValues();
    v.*field = "  ";
    EXPECT_FALSE(CanTestConnection(v));
  }
  TPropertiesValues v = SampleValues();
  v.DBPath = "127.0.0.1:C:\\GDBMED";
  EXPECT_EQ(PropertiesDatabaseFolder(v), "127.0.0.1:C:\\GDBMED\\");
  v.DBPath = "127.0.0.1:/srv/db";
  EXPECT_EQ(PropertiesDatabaseFolder(v), "127.0.0.1:/srv/db/");
}
