/*
 * Rolls back the last update run from its journal in three steps under the run lock: the database
 * from the run's first pre-update backup, then the common-folder files, then the package cache. A
 * closing "rolled-back" record marks the journal as used. PutBackFiles and RemoveCachedPackages
 * only read the records Run has already checked.
 */
#include "app/TRunRollback.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "app/TUpdater.h"
#include "config/UpdaterSettings.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

void TRunRollback::Run() {
  const QString updatesFolder = MakeUpdatePath(U.CommonFolder());
  const QString lastJournal = updatesFolder + QLatin1String(TRunJournal::LastFileName);
  QString started;
  // Every check and change happens inside the lock. Each refusal raises before anything has
  // changed.
  U.WithRunLock([&] {
    const TJournalRecords records = TRunJournal::Read(lastJournal);
    if (records.isEmpty()) throw Exception(Format(Msg::RollbackNoRunFmt, {updatesFolder}));
    const TJournalRecord& start = records.front();
    started = TRunLock::TimeText(start.Time);
    const QString host = start.Value(QStringLiteral("host"));
    QString backup;
    for (const TJournalRecord& record : records) {
      if (record.Step == QLatin1String("rolled-back"))
        throw Exception(Format(Msg::RollbackDoneAlreadyFmt, {started, host}));
      // The first is the backup from before the runs this one resumed.
      if (backup.isEmpty() && record.Step == QLatin1String("dated-backup"))
        backup = record.Value(QStringLiteral("file"));
    }
    if (backup.isEmpty()) throw Exception(Format(Msg::RollbackNoBackupFmt, {started, host}));
    if (!QFileInfo::exists(backup)) throw Exception(Format(Msg::RollbackBackupMissingFmt, {started, host, backup}));
    if (U.Prompts().MessageDlg(Format(Msg::RollbackConfirmFmt, {started, host, backup}), TMsgDlgType::mtWarning,
                               mbOK | mbCancel, mbCancel) != mrOk)
      throw Exception(Msg::RollbackCanceled);

    // The database goes first. If the swap raises, no files or cache entries are touched and no
    // "rolled-back" record is written, so the command can simply be run again.
    U.WithJournal(QStringLiteral("rollback"), [&] { U.Services().ReplaceWithBackup(backup); });
    PutBackFiles(updatesFolder, records);
    RemoveCachedPackages(records);
    // Written last, this record makes any later attempt stop at the check in the loop above.
    TRunJournal::AppendRecord(lastJournal, QStringLiteral("rolled-back"),
                              {{QStringLiteral("host"), QSysInfo::machineHostName()}});
  });
  // These run after the lock is released, so the closing message shows the package number and
  // metadata version read from the restored database.
  U.ReadDatabaseVersion();
  U.RefreshShutdownMode();
  U.RefreshStatus(false);
  const QString done = Format(Msg::RollbackDoneFmt, {started, U.PackageNumber(), U.MetadataMajor(), U.MetadataMinor()});
  U.WriteLog(done, TLogColor::clGreen);
  U.Prompts().MessageDlg(done, TMsgDlgType::mtInformation, mbOK, mbOK);
}

void TRunRollback::PutBackFiles(const QString& updatesFolder, const TJournalRecords& records) {
  const QString keptFolder = updatesFolder + QLatin1String(TRunJournal::LastRunFolderName) + QLatin1Char('/');
  QSet<QString> done;
  QSet<QString> folders;
  // Per place, the first move counts: what was there before the runs (a resumed run's own move
  // of the same file replaced a file an earlier run put there).
  for (const TJournalRecord& record : records) {
    if (record.Step != QLatin1String("move")) continue;
    const QString target = record.Value(QStringLiteral("target"));
    // Only the first move to each target counts. For example, records "move A kept X" then "move A
    // kept Y" put back only X.
    if (target.isEmpty() || done.contains(target)) continue;
    done.insert(target);
    const QString kept = record.Value(QStringLiteral("kept"));
    // An empty "kept" means the run added a file where none stood. The file is deleted, and its
    // folder is noted for removal.
    if (kept.isEmpty()) {
      if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Exception(Format(Msg::FileNotDeletedFmt, {target}));
      U.WriteLog(Format(Msg::RollbackFileRemovedFmt, {target}));
      folders.insert(QFileInfo(target).absolutePath());
    } else if (QFileInfo::exists(keptFolder + kept)) {  // gone: put back by an earlier attempt
      U.MoveFile(keptFolder + kept, target);
      U.WriteLog(Format(Msg::RollbackFilePutBackFmt, {target}));
    }
  }
  // Folders the run made for its files go when they are empty (rmdir leaves any other).
  const QString base = QDir(updatesFolder).absolutePath();
  for (const QString& folder : folders)
    if (QDir(folder).absolutePath() != base) QDir().rmdir(folder);
}

void TRunRollback::RemoveCachedPackages(const TJournalRecords& records) {
  for (const TJournalRecord& record : records) {
    if (record.Step != QLatin1String("package")) continue;
    // The cache name comes from the record's package number. The signature file next to it goes
    // too. A remove that fails is silent.
    const QString file = PackageCacheFolder() + PackageFileName(record.Value(QStringLiteral("number")).toInt());
    for (const QString& name : {file, file + QStringLiteral(".minisig")})
      if (QFileInfo::exists(name) && QFile::remove(name)) U.WriteLog(Format(Msg::RollbackCacheRemovedFmt, {name}));
  }
}
