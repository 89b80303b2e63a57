/*
 * Writes, updates and scans small journal files that mark the scratch database and backup a check
 * or rehearsal makes. Mark appends a "scratch" record naming host, process, server and files;
 * MarkRestored appends a "scratch-restored" record once the restore ends; Release deletes the
 * mark. LeftBehind, at a later start, reads each mark in the updates folder and returns only those
 * of this host whose process no longer exists and whose file names fit the scratch pattern. Each
 * append is followed by CutOffIfAsked, so the kill tests can stop the process right after that
 * record is on the disk.
 */
#include "libs/TScratchMark.h"

#include "libs/TRunJournal.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace {

// The step names of the mark's two records: LeftBehind requires the first record to be kScratch
// and sets Restored when any record is kRestored.
const QString kScratch = QStringLiteral("scratch");
const QString kRestored = QStringLiteral("scratch-restored");

// Only files named as scratch files are ever removed, whatever a mark in the shared folder says.
bool ScratchName(const QString& path, const char* extension) {
  // Anchored at the end, so the tag and extension must close the name: "x.verify-1a2b.fdb" gives
  // captured(2) "fdb" and passes for "fdb"; the same name asked for "fbk" fails.
  static const QRegularExpression pattern(QStringLiteral("\\.(rehearse|verify|rollback)-[0-9a-f]+\\.(fdb|fbk)$"));
  const QRegularExpressionMatch match = pattern.match(path);
  return match.hasMatch() && match.captured(2) == QLatin1String(extension);
}

// Signal 0 sends nothing and only checks the pid; only ESRCH counts as gone, so a process that
// exists but refuses the signal stays alive. A pid of 0 or below, which is what a missing or
// unparsable "pid" field gives, never counts as gone.
bool ProcessGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

QString TScratchMark::NewTag() {
  // The mask keeps the low 40 bits, printed in hex without leading zeros, so a tag has one to ten
  // digits.
  return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 16);
}

QString TScratchMark::Mark(const QString& updatesFolder, const QString& server, const QString& database,
                           const QString& backup) {
  // No folder gives an empty path, which MarkRestored and Release then treat as nothing to do.
  if (updatesFolder.isEmpty()) return {};
  // The mark is "<updatesFolder>/hvupdate.scratch-<tag>", the only names LeftBehind lists.
  const QString path = QDir(updatesFolder).filePath(QLatin1String(Prefix) + NewTag());
  // The record is flushed before Mark returns, so a process killed afterwards leaves a mark that
  // names its files.
  TRunJournal::AppendRecord(path, kScratch,
                            {{QStringLiteral("host"), QSysInfo::machineHostName()},
                             {QStringLiteral("pid"), QString::number(::getpid())},
                             {QStringLiteral("server"), server},
                             {QStringLiteral("database"), database},
                             {QStringLiteral("backup"), backup}});
  TRunJournal::CutOffIfAsked(kScratch);
  return path;
}

void TScratchMark::MarkRestored(const QString& markPath) {
  if (markPath.isEmpty()) return;
  // An empty field list: this record only needs its step, which LeftBehind looks for in every
  // record.
  TRunJournal::AppendRecord(markPath, kRestored, {});
  TRunJournal::CutOffIfAsked(kRestored);
}

void TScratchMark::Release(const QString& markPath) noexcept {
  // Whether the removal succeeds is not checked, keeping the noexcept promise.
  if (!markPath.isEmpty()) QFile::remove(markPath);
}

QList<TScratchMark::TLeft> TScratchMark::LeftBehind(const QString& updatesFolder) {
  QList<TLeft> left;
  if (updatesFolder.isEmpty()) return left;
  const QDir folder(updatesFolder);
  const QString host = QSysInfo::machineHostName();
  for (const QString& name : folder.entryList({QLatin1String(Prefix) + QLatin1Char('*')}, QDir::Files)) {
    const QString path = folder.filePath(name);
    const TJournalRecords records = TRunJournal::Read(path);
    // A mark cut off before its first line was on the disk names nothing: its process died
    // before it made any file. (A young one may be one being written this moment.)
    if (records.isEmpty() || records.front().Step != kScratch) {
      // Marks without a readable "scratch" first record are deleted only once untouched for more
      // than 3600 seconds (one hour); a younger one may still be being written.
      if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > 3600) QFile::remove(path);
      continue;
    }
    const TJournalRecord& first = records.front();
    TLeft mark;
    mark.Path = path;
    mark.Host = first.Value(QStringLiteral("host"));
    mark.Pid = first.Value(QStringLiteral("pid")).toLongLong();
    mark.Started = first.Time;
    mark.Server = first.Value(QStringLiteral("server"));
    mark.Database = first.Value(QStringLiteral("database"));
    mark.Backup = first.Value(QStringLiteral("backup"));
    // Any record with the restored step counts, wherever it stands after the first.
    for (const TJournalRecord& record : records) mark.Restored = mark.Restored || record.Step == kRestored;
    // Another computer's check may still run, and its process cannot be seen from here.
    const bool named = ScratchName(mark.Database, "fdb") && (mark.Backup.isEmpty() || ScratchName(mark.Backup, "fbk"));
    // All three must hold: scratch-pattern names, this host (another computer's process cannot be
    // checked with kill), and a process that is gone.
    if (named && mark.Host == host && ProcessGone(mark.Pid)) left.append(mark);
  }
  return left;
}
