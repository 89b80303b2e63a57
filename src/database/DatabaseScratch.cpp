// Scratch databases beside the live one: restored from a backup, dropped afterwards. The
// backup verification restores the run's backup into one; the rehearsal makes an online
// backup of its own first and runs the updates on the copy.
#include "database/TDatabaseServices.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/ConnectionTexts.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "libs/TScratchMark.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

void TDatabaseServices::ConfigureLikeLive(TFbDatabase& database, const QString& name) const {
  database.SetDBName(name);
  database.SetLibraryName(ibDB.LibraryName());
  database.ConnectParams() = ibDB.ConnectParams();
  database.SetSQLDialect(ibDB.SQLDialect());
}

void TDatabaseServices::RestoreIntoScratch(TFbService& service, const QString& backup, const QString& scratch,
                                           const char* caption) {
  TFbRestoreRequest request;
  request.BackupFile = backup;
  request.DatabaseName = scratch;
  request.Options = TFbRestoreOptions::CreateNewDB;  // never over an existing file
  request.Verbose = FVerboseBackup;
  service.Attach();
  RunService(service, caption, [&] {
    service.Restore(
        request,
        [&](const QString& line) {
          ServiceTextNotify(line, caption, RestoreEstimate(GetFileSizeByName(scratch), GetFileSizeByName(backup)));
        },
        [this] { FHost.ProcessMessages(); });
  });
}

bool TDatabaseServices::DropScratch(TFbDatabase& copy, const QString& server, const QString& scratch, bool restored) {
  try {
    copy.Close();
    copy.Open();
    copy.Drop();
    return true;
  } catch (const std::exception& e) {
    try {
      copy.Close();
    } catch (const std::exception&) {
      // The error that counts is the one of the drop, said below.
    }
    // A restore that failed half-way may leave a file the server cannot open: removed
    // here when this computer is the server and may; one that failed early left none.
    const bool local = IsLocalServer(server);
    if (local && QFileInfo::exists(scratch)) QFile::remove(scratch);
    const bool left = (restored && !local) || (local && QFileInfo::exists(scratch));
    if (left) FHost.WriteLog(Format(Msg::ScratchNotRemovedFmt, {scratch, ExceptionMessage(e)}), TLogColor::clRed);
    return !left;
  }
}

TScratchCopy TDatabaseServices::MakeScratchCopy() {
  QString path;  // the server-side database path
  TFbService service(FbServiceParamsFor(ibDB, path));
  TScratchCopy copy;
  copy.Server = service.Params().ServerName;
  // Names of their own beside the live file: the server may write there, and they are never
  // the live database's, its usual backup's or its plain copy's.
  const QString tag = TScratchMark::NewTag();
  copy.BackupFile = ChangeServerFileExt(path, QStringLiteral(".rehearse-%1.fbk").arg(tag));
  copy.Database = ChangeServerFileExt(path, QStringLiteral(".rehearse-%1.fdb").arg(tag));
  // Marked before the server makes either file: a cut-off rehearsal's are removed at a later start.
  copy.Mark = TScratchMark::Mark(FScratchMarkFolder, copy.Server, copy.Database, copy.BackupFile);
  AsService([&] {
    try {
      FHost.WriteLog(Format(Msg::RehearsalBackupFmt, {path, copy.BackupFile}));
      // The server's backup reads one snapshot of the database while its users go on working.
      const TFbBackupRequest request{path, copy.BackupFile, FVerboseBackup};
      service.Attach();
      RunService(service, Msg::Rehearsing, [&] {
        service.Backup(
            request,
            [&](const QString& line) {
              ServiceTextNotify(line, Msg::Rehearsing,
                                BackupEstimate(GetFileSizeByName(path), GetFileSizeByName(copy.BackupFile)));
            },
            [this] { FHost.ProcessMessages(); });
      });
      FHost.WriteLog(Format(Msg::RehearsalRestoreFmt, {copy.Database}));
      RestoreIntoScratch(service, copy.BackupFile, copy.Database, Msg::Rehearsing);
      copy.Restored = true;
      TScratchMark::MarkRestored(copy.Mark);
    } catch (...) {
      RemoveScratchCopy(copy);
      throw;
    }
  });
  return copy;
}

bool TDatabaseServices::RemoveScratchCopy(const TScratchCopy& copy) {
  TFbDatabase database;
  ConfigureLikeLive(database, copy.ConnectionString());
  const bool dropped = DropScratch(database, copy.Server, copy.Database, copy.Restored);
  // The services cannot delete a file; this computer can when it is the server.
  if (!IsLocalServer(copy.Server)) {
    FHost.WriteLog(Format(Msg::RehearsalBackupOnServerFmt, {copy.BackupFile, copy.Server}), TLogColor::clMaroon);
    if (dropped) TScratchMark::Release(copy.Mark);  // a later start could not remove it either
    return false;
  }
  QFile file(copy.BackupFile);
  if (file.exists() && !file.remove()) {
    FHost.WriteLog(Format(Msg::RehearsalBackupNotRemovedFmt, {copy.BackupFile, file.errorString()}), TLogColor::clRed);
    return false;
  }
  if (dropped) TScratchMark::Release(copy.Mark);
  return dropped;
}

void TDatabaseServices::KeepScratchCopy(const TScratchCopy& copy) { TScratchMark::Release(copy.Mark); }

void TDatabaseServices::RemoveLeftScratch() {
  QList<TScratchMark::TLeft> marks;
  try {
    marks = TScratchMark::LeftBehind(FScratchMarkFolder);
  } catch (const std::exception& e) {
    FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
    return;
  }
  for (const TScratchMark::TLeft& mark : marks) {
    const QString started = mark.Started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool local = IsLocalServer(mark.Server);
    bool gone = true;
    try {
      if (!local || QFileInfo::exists(mark.Database)) {
        TFbDatabase database;
        ConfigureLikeLive(database,
                          TScratchCopy{mark.Server, {}, mark.Database, mark.Restored, mark.Path}.ConnectionString());
        gone = DropScratch(database, mark.Server, mark.Database, mark.Restored);
        // On another server a rehearsal cut off before its restore ended may have made nothing.
        if (gone && (local || mark.Restored))
          FHost.WriteLog(Format(Msg::LeftScratchRemovedFmt, {mark.Database, started}), TLogColor::clMaroon);
      }
      if (!mark.Backup.isEmpty() && local && QFileInfo::exists(mark.Backup)) {
        QFile file(mark.Backup);
        if (file.remove()) {
          FHost.WriteLog(Format(Msg::LeftScratchRemovedFmt, {mark.Backup, started}), TLogColor::clMaroon);
        } else {
          FHost.WriteLog(Format(Msg::RehearsalBackupNotRemovedFmt, {mark.Backup, file.errorString()}),
                         TLogColor::clRed);
          gone = false;
        }
      }
    } catch (const std::exception& e) {
      FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
      gone = false;
    }
    if (gone) TScratchMark::Release(mark.Path);
  }
}
