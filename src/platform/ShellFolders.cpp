/*
 * GetShellFolderPath maps each known id to a Qt standard location, to the environment override or
 * "/var/lib", or to Qt's library path, and passes the result through WithSeparator so a non-empty
 * path ends with exactly one "/".
 */
#include "platform/ShellFolders.h"

#include <QLibraryInfo>
#include <QStandardPaths>

namespace {
QString WithSeparator(QString path) {
  // An empty location stays empty instead of becoming "/".
  if (path.isEmpty()) return path;
  if (!path.endsWith(QLatin1Char(PathDelim))) path += QLatin1Char(PathDelim);
  return path;
}
}  // namespace

QString GetShellFolderPath(int folderId) {
  switch (folderId) {
    case CSIDL_DESKTOP: return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    case CSIDL_PERSONAL: return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case CSIDL_LOCAL_APPDATA:
      return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case CSIDL_COMMON_APPDATA: {
      const QString env = qEnvironmentVariable("HV_COMMON_APPDATA");
      return WithSeparator(env.isEmpty() ? QStringLiteral("/var/lib") : env);
    }
    case CSIDL_SYSTEM: return WithSeparator(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
    default: return QString();
  }
}
