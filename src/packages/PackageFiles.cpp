#include "packages/PackageFiles.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "libs/Utilities.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PackageFileName(int number) { return Format(Msg::PackageFileNameFmt, {number}); }

QString EditionFolder(int edition) { return edition == 1 ? Msg::EditionFolderQuorvel : Msg::EditionFolderKq4; }

QString PackageCacheFolder() { return GetUpdaterDataFolder() + Msg::PackageCacheFolderName + PathDelim; }

bool CanDeletePath(const QString& path, TRunLog& log) {
  for (const char* marker : DeletePathMarkers)
    if (path.contains(QLatin1String(marker), Qt::CaseSensitive)) return true;
  log.WriteLog(Msg::CannotDeleteFileWarning + path, TLogColor::clRed);
  return false;
}

void DeleteFolder(const QString& folder, TRunLog& log) {
  const QString trimmed = folder.trimmed();
  // The root is this system's counterpart of the bare backslash.
  if (trimmed.isEmpty() || trimmed == QLatin1String("\\") || trimmed == QLatin1String("/")) {
    log.WriteLog(Msg::CannotDeleteSystemFolder, TLogColor::clRed);
    return;
  }
  // A link in the folder's place is removed as a link: what it points to is not ours to empty.
  QString self = folder;
  while (self.size() > 1 && self.endsWith(QLatin1Char('/'))) self.chop(1);
  if (QFileInfo(self).isSymLink()) {
    if (CanDeletePath(folder, log)) {
      log.WriteLog(Msg::RemovingFolder + folder, TLogColor::clBlack);
      QFile::remove(self);
    }
    return;
  }
  const QString prefix = IncludeTrailingSeparator(folder);
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString path = prefix + entry.fileName();
    // A link to a folder is removed as a link: what it points to is not ours to empty.
    if (entry.isDir() && !entry.isSymLink()) {
      DeleteFolder(path, log);
    } else if (CanDeletePath(path, log)) {
      QFile::remove(path);
    }
  }
  if (CanDeletePath(folder, log)) {
    log.WriteLog(Msg::RemovingFolder + folder, TLogColor::clBlack);
    QDir().rmdir(folder);
  }
}
