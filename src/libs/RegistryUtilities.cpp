// The machine registry stand-in (an INI-format file, read only), the Firebird installation
// it records, and where the database client library is loaded from.
#include "libs/Utilities.h"

#include "platform/Exception.h"
#include "platform/ShellFolders.h"
#include "platform/TIniFile.h"

#include <QFileInfo>

namespace {
const char* const DefaultRegistryFile = "/etc/halvera/registry.ini";
const char* const FirebirdInstancesKey = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const char* const FirebirdDefaultInstance = "DefaultInstance";

bool HasFolderPart(const QString& name) {
  return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'));
}
}  // namespace

QString RegistryFileName() {
  const QString env = qEnvironmentVariable("HV_REGISTRY_FILE");
  return env.isEmpty() ? QString::fromLatin1(DefaultRegistryFile) : env;
}

QString ReadMachineRegistryString(const QString& key, const QString& valueName) {
  try {
    // A file that is missing or cannot be read is a key that cannot be opened.
    return TIniFile(RegistryFileName()).ReadString(key, valueName, QString());
  } catch (const Exception&) {
    return QString();
  }
}

QString GetFirebirdFolder() {
  const QString folder = ReadMachineRegistryString(QString::fromLatin1(FirebirdInstancesKey),
                                                   QString::fromLatin1(FirebirdDefaultInstance));
  return folder.isEmpty() ? folder : AppendCharIfMissing(folder, QLatin1Char(PathDelim));
}

QString GetFirebirdBinFolder() {
  const QString folder = GetFirebirdFolder();
  return folder.isEmpty() ? folder : folder + QStringLiteral("bin") + QLatin1Char(PathDelim);
}

QString LocateClientLibrary(const QString& libraryName) {
  if (HasFolderPart(libraryName)) return libraryName;
  for (const QString& folder : {GetFirebirdBinFolder(), GetShellFolderPath(CSIDL_SYSTEM)}) {
    const QString candidate = IncludeTrailingSeparator(folder) + libraryName;
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return libraryName;
}
