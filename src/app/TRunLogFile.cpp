#include "app/TRunLogFile.h"

#include "Messages.h"
#include "config/DataFolders.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

QString LogFolder() { return GetUpdaterDataFolder() + Msg::LogFolderName + QLatin1Char('/'); }

QByteArray FileLine(const QString& line) { return line.toUtf8() + "\r\n"; }

bool WriteAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

void TRunLogFile::Start() {
  FLogFileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd+HHmmss[zzz]")) + ".log";
  FLogLines.clear();
  FLogFileSize = 0;
  FLogRewriteNeeded = true;  // a file of the same name is replaced, never added to
}

void TRunLogFile::Add(const QString& line) {
  FLogLines.append(line);
  if (!FLogFileName.isEmpty()) FLogRewriteNeeded = !WriteLogFile(line);
}

// Appends Line; writes the whole log instead when the file is not known to hold every
// earlier line (new log, a failed write, or a file changed behind our back).
bool TRunLogFile::WriteLogFile(const QString& line) {
  QFile file(LogFolder() + FLogFileName);
  if (!FLogRewriteNeeded) {
    // Every line comes here: plain system calls, where QFile would add several status calls.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_size == FLogFileSize) {
      const QByteArray bytes = FileLine(line);
      const bool ok = WriteAll(fd, bytes);
      ::close(fd);
      if (ok) FLogFileSize += bytes.size();
      return ok;
    }
    if (fd >= 0) ::close(fd);
  }
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray all;
  for (const QString& l : std::as_const(FLogLines)) all += FileLine(l);
  if (file.write(all) != all.size() || !file.flush()) return false;
  FLogFileSize = all.size();
  return true;
}
