#include "TempDir.h"
#include "config/TDBParameters.h"
#include "libs/Utilities.h"
#include "platform/ShellFolders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const InstancesKey = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

void WriteText(const QString& name, const QByteArray& text) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

// A registry that names Folder as Firebird's default instance.
void RegisterFirebird(const TTestEnvironment& env, const QString& folder) {
  WriteText(env.File("registry.ini"),
            QByteArray("[") + InstancesKey + "]\r\nDefaultInstance=" + folder.toUtf8() + "\r\n");
}
}  // namespace

TEST(Registry, ValuesComeFromTheRegistryFile) {
  TTestEnvironment env;
  WriteText(env.File("registry.ini"),
            "[SOFTWARE\\Dravon Software\\Halvera]\r\nInstallDir=/opt/halvera\r\n"
            "[SOFTWARE\\Other]\r\nInstallDir=elsewhere\r\n");
  EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Dravon Software\\Halvera", "InstallDir"), "/opt/halvera");
  EXPECT_EQ(ReadMachineRegistryString("software\\dravon software\\halvera", "installdir"), "/opt/halvera");
  EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Dravon Software\\Halvera", "Missing"), "");
  EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Dravon Software", "InstallDir"), "");  // keys are not nested
  EXPECT_EQ(GetFirebirdFolder(), "");
  EXPECT_EQ(GetFirebirdBinFolder(), "");
}

TEST(Registry, AnAbsentOrUnreadableFileIsAnAbsentKey) {
  TTestEnvironment env;  // points at a registry file that does not exist
  EXPECT_EQ(ReadMachineRegistryString(InstancesKey, "DefaultInstance"), "");
  EXPECT_EQ(GetFirebirdFolder(), "");
  QDir(env.Path()).mkdir("registry.ini");
  EXPECT_EQ(ReadMachineRegistryString(InstancesKey, "DefaultInstance"), "");
}

TEST(Registry, FirebirdFoldersEndWithASeparator) {
  TTestEnvironment env;
  for (const QString& stored : {QStringLiteral("/opt/firebird"), QStringLiteral("/opt/firebird/")}) {
    RegisterFirebird(env, stored);
    EXPECT_EQ(GetFirebirdFolder(), "/opt/firebird/");
    EXPECT_EQ(GetFirebirdBinFolder(), "/opt/firebird/bin/");
  }
}

TEST(Registry, LocateClientLibrary) {
  TTestEnvironment env;
  const QString firebird = env.File("firebird");
  QDir().mkpath(firebird + "/bin");
  WriteText(firebird + "/bin/gds32.dll", "library");
  const QString existing = env.File("client.so");
  WriteText(existing, "library");
  // A library that only the platform's library folder (the system folder) holds.
  const QString systemFolder = GetShellFolderPath(CSIDL_SYSTEM);
  const QString systemLibrary = "libQt6Core.so.6";
  ASSERT_TRUE(QFileInfo(systemFolder + systemLibrary).isFile()) << systemFolder.toStdString();

  // Without Firebird in the registry.
  EXPECT_EQ(LocateClientLibrary("gds32.dll"), "gds32.dll");
  EXPECT_EQ(LocateClientLibrary(systemLibrary), systemFolder + systemLibrary);

  RegisterFirebird(env, firebird);
  struct Case {
    QString Name;
    QString Expected;
  };
  const Case cases[] = {
      {"gds32.dll", firebird + "/bin/gds32.dll"},                  // found in Firebird's bin folder
      {"fbclient.dll", "fbclient.dll"},                            // found nowhere: unchanged
      {existing, existing},                                        // a folder part: unchanged, existing
      {"/no/such/folder/gds32.dll", "/no/such/folder/gds32.dll"},  // ... or not
      {"C:\\lib\\client.dll", "C:\\lib\\client.dll"},
      {"lib/gds32.dll", "lib/gds32.dll"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocateClientLibrary(c.Name), c.Expected) << c.Name.toStdString();

  EXPECT_EQ(LocateClientLibrary(systemLibrary), systemFolder + systemLibrary);
  WriteText(firebird + "/bin/" + systemLibrary, "library");  // the Firebird folder comes first
  EXPECT_EQ(LocateClientLibrary(systemLibrary), firebird + "/bin/" + systemLibrary);
  EXPECT_EQ(TDBParameters("gds32.dll").LibraryName, firebird + "/bin/gds32.dll");
}
