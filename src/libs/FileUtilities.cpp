// The folder and file helpers declared in Utilities.h.
#include "libs/Utilities.h"

#include "platform/FileCopy.h"
#include "platform/ShellFolders.h"
#include "platform/TempNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool IsFolder(const QString& path) {
  struct stat st;
  return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file (anything but a folder) of that name exists.
bool IsFile(const QString& path) {
  struct stat st;
  return ::stat(Native(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Replaces the extension of the last path component (from its last ".") with Ext.
QString ChangeFileExt(const QString& fileName, const QString& ext) {
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char(PathDelim));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

QString ExpandFileName(const QString& fileName) { return QDir::cleanPath(QDir::current().absoluteFilePath(fileName)); }

// "*" any run of characters, "?" exactly one; "*.*" matches every name.
bool MatchesWildcard(const QString& name, const QString& pattern) {
  if (pattern == QLatin1String("*.*")) return true;
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

// The size as a directory search reports it: a folder entry counts 0.
qint64 EntrySize(const QString& path) {
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0 && ::lstat(Native(path).constData(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : static_cast<qint64>(st.st_size);
}

}  // namespace

bool ForceDirectoryPath(const QString& folder) {
  if (folder.isEmpty()) return false;
  QString path = folder;
  if (path.endsWith(QLatin1Char(PathDelim))) path.chop(1);
  // Only the root is too short to create (a drive such as "C:" has no counterpart here;
  // short folder names such as "/a" or "ab" are real folders).
  if (path.isEmpty() || IsFolder(path)) return false;
  const QString parent = path.left(path.lastIndexOf(QLatin1Char(PathDelim)) + 1);
  if (parent == path) return false;
  ForceDirectoryPath(parent);
  ::mkdir(Native(path).constData(), 0777);
  return true;
}

QString GetTempFolder() { return AppendCharIfMissing(QDir::tempPath(), QLatin1Char(PathDelim)); }

QString GetUniqueTempFileName(const QString& folder, const QString& prefix, const QString& extension) {
  const QString name = CreateTempFileName(folder.isEmpty() ? GetTempFolder() : folder, prefix);
  if (name.isEmpty()) return QString();
  ::unlink(Native(name).constData());
  QString ext = extension;
  if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  return ChangeFileExt(ExpandFileName(name), ext);
}

bool CreateTempFolder(QString& folder) {
  // The name is chosen like a temporary file's; the folder is made owner-only, and only a
  // folder this call really created counts (another program may take the name meanwhile).
  for (int attempt = 0; attempt < 100; ++attempt) {
    folder = GetUniqueTempFileName(QString(), QStringLiteral("~"), QString());
    if (folder.isEmpty()) return false;
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) continue;
    ForceDirectoryPath(folder.left(folder.lastIndexOf(QLatin1Char(PathDelim)) + 1));
    if (::mkdir(Native(folder).constData(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool IsFileLocked(const QString& fileName) {
  struct stat st;
  if (::stat(Native(fileName).constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // A read-only file counts as locked, also for a user whom the permissions do not stop.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  const int fd = ::open(Native(fileName).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!locked) {
    // Record locks (fcntl/lockf) of other processes, which flock does not see.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }
  ::close(fd);
  return locked;
}

bool DeleteOrRenameFile(const QString& fileName) {
  if (!IsFile(fileName)) return false;
  if (IsFileLocked(fileName)) {
    const QString renamed = ChangeFileExt(fileName, QStringLiteral(".$hv"));
    if (::rename(Native(fileName).constData(), Native(renamed).constData()) == 0) FlushFolderOf(renamed);
    return true;
  }
  ::unlink(Native(fileName).constData());
  return false;
}

qint64 GetFileSizeByName(const QString& fileName) {
  if (fileName.isEmpty()) return -1;
  const QString expanded = ExpandFileName(fileName);
  const qsizetype slash = expanded.lastIndexOf(QLatin1Char(PathDelim));
  const QString pattern = expanded.mid(slash + 1);
  if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'))) return EntrySize(expanded);
  const QString folder = expanded.left(slash + 1);
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    if (MatchesWildcard(name, pattern)) return EntrySize(folder + name);
  return -1;
}
