/*
 * Creates uniquely named temporary files in a folder. It tries random hexadecimal names with an
 * exclusive create until one is new. CreateTempFileName is the same call with the descriptor
 * closed at once.
 */
#include "platform/TempNames.h"

#include "platform/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

int CreateTempFile(const QString& folder, const QString& prefix, QString& fileName) {
  fileName.clear();
  // An empty folder, or a prefix holding a path delimiter or a NUL, could put the file outside the
  // folder or cut the name short, so these fail with EINVAL.
  if (folder.isEmpty() || prefix.contains(QLatin1Char(PathDelim)) || prefix.contains(QChar(0))) {
    errno = EINVAL;
    return -1;
  }
  QString dir = QDir::cleanPath(QDir(folder).absolutePath());
  if (!dir.endsWith(QLatin1Char(PathDelim))) dir += QLatin1Char(PathDelim);
  const QString head = prefix.left(3);
  // Random digits: a name another program guessed in a shared folder costs one more try,
  // never the file of somebody else.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const quint32 number = QRandomGenerator::global()->generate();
    // With prefix "Upd" and number 0x1A2B the name is "<dir>Upd00001A2B.tmp". The number is padded
    // to eight digits and upper-cased.
    const QString name =
        dir + head + QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      fileName = name;
      return fd;
    }
    // Only a name clash earns another try. Any other error, such as a missing folder or no
    // permission, returns at once with errno kept.
    if (errno != EEXIST) return -1;
  }
  // A thousand clashes in a row end as EEXIST.
  errno = EEXIST;
  return -1;
}

QString CreateTempFileName(const QString& folder, const QString& prefix) {
  QString name;
  const int fd = CreateTempFile(folder, prefix, name);
  if (fd < 0) return QString();
  ::close(fd);
  return name;
}
