#include "app/TRunLogFile.h"

#include "Messages.h"
#include "config/DataFolders.h"

#include <QDateTime>
#include <QFile>

namespace {

QString LogFolder() { return GetUpdaterDataFolder() + Msg::LogFolderName + QLatin1Char('/'); }

QByteArray FileLine(const QString& line) { return line.toUtf8() + "\r\n"; }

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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    if (file.size() == FLogFileSize) {
      const QByteArray bytes = FileLine(line);
      const bool ok = file.write(bytes) == bytes.size() && file.flush();
      if (ok) FLogFileSize += bytes.size();
      return ok;
    }
    file.close();
  }
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray all;
  for (const QString& l : std::as_const(FLogLines)) all += FileLine(l);
  if (file.write(all) != all.size() || !file.flush()) return false;
  FLogFileSize = all.size();
  return true;
}
