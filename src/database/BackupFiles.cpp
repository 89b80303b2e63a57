/*
 * Derives the names of backup, copy and moved-aside files from database paths on the server, which
 * may use either separator, and turns file sizes into progress percentages.
 */
#include "database/BackupFiles.h"

#include "Messages.h"
#include "platform/Format.h"

#include <algorithm>

namespace {
// lastIndexOf gives -1 when a separator is absent, so a bare name yields -1 and the callers' +1
// then starts at 0.
qsizetype LastSeparator(const QString& path) { return std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')); }
}  // namespace

QString ServerFileName(const QString& path) { return path.mid(LastSeparator(path) + 1); }

QString ChangeServerFileExt(const QString& path, const QString& extension) {
  const qsizetype dot = path.lastIndexOf('.');
  // A dot counts only after the last separator: "C:\db.v2\medical" has no extension, so Extension
  // is appended.
  const QString stem = dot > LastSeparator(path) ? path.left(dot) : path;
  return stem + extension;
}

QString DefaultBackupFileName(const QString& databasePath) {
  return ChangeServerFileExt(databasePath, Msg::BackupExtension);
}

QString OriginalCopyFileName(const QString& databasePath) {
  return ChangeServerFileExt(databasePath, Msg::OriginalExtension);
}

QString MovedAsideFileName(const QString& databasePath) {
  return ChangeServerFileExt(databasePath, Msg::MovedAsideExtension);
}

QString DatedBackupFileName(const QString& databasePath, const QDateTime& time) {
  return Format(Msg::DatedBackupFileFmt,
                {ChangeServerFileExt(databasePath, QString()),
                 time.toString(QString::fromLatin1(Msg::DatedBackupTimeFormat)), Msg::BackupExtension});
}

int BackupEstimate(qint64 databaseSize, qint64 backupSize) {
  // Sizes that cannot be read here (a remote server) carry no meaning: the bar stays at its start.
  if (databaseSize <= 0 || backupSize < 0) return 1;
  // Sizes 40 and 200 give 40 * 100 / 200 = 20, plus 1 = 21; the cap at 99 keeps the result at 100
  // or below.
  return static_cast<int>(std::min<qint64>(backupSize * 100 / databaseSize, 99)) + 1;
}

int RestoreEstimate(qint64 databaseSize, qint64 backupSize) {
  if (backupSize <= 0 || databaseSize < 0) return 0;
  // Database 150 against backup 100 gives 150, which is capped at 90.
  return static_cast<int>(std::min<qint64>(databaseSize * 100 / backupSize, 90));
}

QString ElapsedText(const char* templ, qint64 seconds) {
  return Format(templ, {seconds / 3600, (seconds / 60) % 60, seconds % 60});
}
