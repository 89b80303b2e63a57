#include "config/PropertiesValues.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/THVSetupIni.h"
#include "config/UpdaterSettings.h"
#include "database/TestConnection.h"
#include "libs/AESCryptographic.h"
#include "libs/ProxyChoice.h"
#include "libs/TXMLConfig.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QFileInfo>

namespace {

// The database folder of a stored path, or of the path text, with its separator.
QString WithSeparator(const QString& path) {
  return AppendCharIfMissing(path, path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/'));
}

}  // namespace

QString PropertiesFileName() { return GetUpdaterDataFolder() + Msg::SettingsFileName; }

TPropertiesValues ReadPropertiesValues(const QString& fileName) {
  TPropertiesValues v;
  v.URL = QString::fromLatin1(Msg::DefaultUpdateServer);
  v.DBPath = QString::fromLatin1(Msg::PropertiesDefaultDBPath);
  v.User = QString::fromLatin1(Msg::DefaultDatabaseUser);
  v.Password = THVSetupIni::DefaultMedicalPassword();

  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QFileInfo(folder).isDir()) ForceDirectoryPath(folder);
  TXMLConfig srvConfig(fileName);
  try {
    if (!QFileInfo::exists(fileName)) CreateDefaultSettings(srvConfig);
  } catch (const std::exception&) {
    // The dialog opens all the same, with its fallback texts.
  }

  using namespace SettingsKeys;
  try {
    v.FBPath = AppendCharIfMissing(GetFirebirdFolder(), QLatin1Char(PathDelim));
    srvConfig.Load(false);
    v.URL = srvConfig.ReadString(Internet, "server", QString::fromLatin1(Msg::DefaultUpdateServer));
    v.DownloadPath = srvConfig.ReadString(Internet, "download", QString::fromLatin1(Msg::DefaultDownloadName));
    v.Proxy = srvConfig.ReadString(Internet, "proxy", QString());
    v.ProxyPassword = ScramblePasswordText(srvConfig.ReadString(Internet, "proxypassword", QString()));
    v.FBPath = srvConfig.ReadString(Firebird, "firebird", QString());
    v.UseGbak = srvConfig.ReadBool(Firebird, "usegbak", false);
    v.CheckEmpty = srvConfig.ReadBool(Other, "checkemptyfiles", false);
    v.HVDBFolder = srvConfig.ReadString(HV, "commonfolder", QString());
    const QString path = WithSeparator(srvConfig.ReadString(Medical, "path", QString()));
    v.DBPath = Format("%s:%s", {srvConfig.ReadString(Medical, "server", QString()), path});
    v.DatabaseName = srvConfig.ReadString(Medical, "database", QString());
    v.LibraryName = srvConfig.ReadString(Medical, "library", QString());
    v.Dialect = srvConfig.ReadInteger(Medical, "dialect", 0);
    v.Charset = srvConfig.ReadString(Medical, "charset", QString());
    v.User = srvConfig.ReadString(Medical, "user", QString());
    v.Password = ScramblePasswordText(srvConfig.ReadString(Medical, "password", QString()));
  } catch (const std::exception&) {
    // What was not read keeps its fallback.
  }
  return v;
}

void SavePropertiesValues(const QString& fileName, const TPropertiesValues& v) {
  bool fits = true;
  const QString scrambled = ScramblePasswordText(v.Password, &fits);
  if (!fits) throw Exception(QString::fromUtf8(Msg::PasswordNotWindows1252));
  const QString proxy = ProxyAddressWithoutPassword(v.Proxy.trimmed());
  const QString typed = ProxyAddressPassword(v.Proxy.trimmed());  // typed into the address
  const QString proxyPassword = typed.isEmpty() ? v.ProxyPassword : typed;
  if (!proxy.isEmpty() && proxy.compare(QLatin1String(kProxyNone), Qt::CaseInsensitive) != 0)
    ParseProxyAddress(proxy);  // raises: the dialog stays open
  const QString proxyScrambled = ScramblePasswordText(proxyPassword, &fits);
  if (!fits) throw Exception(QString::fromUtf8(Msg::PasswordNotWindows1252));

  const qsizetype colon = v.DBPath.indexOf(QLatin1Char(':'));
  const QString server = colon < 0 ? QString() : v.DBPath.left(colon);
  const QString path = colon < 0 ? v.DBPath : v.DBPath.mid(colon + 1);

  using namespace SettingsKeys;
  ForceDirectoryPath(QFileInfo(fileName).absolutePath());
  TXMLConfig srvConfig(fileName);
  srvConfig.SetOwnerOnly(true);  // the file holds the database password
  srvConfig.BeginWrite();
  bool saved = false;
  try {
    srvConfig.WriteString(Internet, "server", AppendCharIfMissing(v.URL, QLatin1Char('/')));
    srvConfig.WriteString(Internet, "download", v.DownloadPath);
    srvConfig.WriteString(Firebird, "firebird", v.FBPath);
    srvConfig.WriteBool(Firebird, "usegbak", v.UseGbak);
    srvConfig.WriteString(HV, "commonfolder", v.HVDBFolder);
    srvConfig.WriteString(Medical, "server", server);
    srvConfig.WriteString(Medical, "path", path);
    srvConfig.WriteString(Medical, "database", v.DatabaseName);
    srvConfig.WriteString(Medical, "user", v.User);
    srvConfig.WriteString(Medical, "password", scrambled);
    srvConfig.WriteString(Medical, "charset", v.Charset);
    srvConfig.WriteInteger(Medical, "dialect", v.Dialect);
    srvConfig.WriteString(Medical, "library", v.LibraryName);
    srvConfig.WriteBool(Other, "checkemptyfiles", v.CheckEmpty);
    // Without a proxy the file stays as files without one always were.
    if (!proxy.isEmpty()) srvConfig.WriteString(Internet, "proxy", proxy);
    if (!proxyPassword.isEmpty()) srvConfig.WriteString(Internet, "proxypassword", proxyScrambled);
    saved = srvConfig.Save(false);
  } catch (...) {
    srvConfig.EndWrite();
    throw;
  }
  srvConfig.EndWrite();
  if (!saved) throw Exception(Format(Msg::CannotSaveChangesFmt, {fileName}));
}

QString PropertiesInfoText(const TPropertiesValues& v) {
  return Format(Msg::PropertiesInfoFmt, {v.DatabaseName, v.Dialect, v.Charset, v.LibraryName});
}

QString PropertiesDatabaseFolder(const TPropertiesValues& v) { return WithSeparator(v.DBPath); }

bool CanTestConnection(const TPropertiesValues& v) {
  for (const QString* text : {&v.LibraryName, &v.DatabaseName, &v.User, &v.Password, &v.DBPath})
    if (text->trimmed().isEmpty()) return false;
  return true;
}

QString TestPropertiesConnection(const TPropertiesValues& v) {
  const QString database = PropertiesDatabaseFolder(v) + v.DatabaseName;
  TestDatabaseConnection(v.User, v.Password, database, v.LibraryName, QString());
  return Format(Msg::SuccessfullyConnectedFmt, {database});
}

bool ImportLegacyIni(const QString& iniFile, TPropertiesValues& v) {
  const THVSetupIni ini(iniFile, true);
  if (!ini.Exists()) return false;
  v.HVDBFolder = ini.GetCommonFolder();
  v.DBPath = ini.GetMedicalConnectionText(false);
  return true;
}
