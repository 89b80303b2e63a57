// The database restore through the server's restore service, and the backup/restore cycle.
#include "database/TDatabaseServices.h"
#include "libs/TFileCopies.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/ConnectionTexts.h"
#include "database/DatabaseProbe.h"
#include "database/fb/TFbService.h"
#include "libs/Finally.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

void TDatabaseServices::RestoreDatabase(bool unattended) {
  QString path;  // the server-side database path
  TFbService service(FbServiceParamsFor(ibDB, path));
  const QString server = service.Params().ServerName;
  TFbRestoreRequest request;
  request.DatabaseName = path;
  request.Options = TFbRestoreOptions::CreateNewDB;
  request.BackupFile = DefaultBackupFileName(path);
  QString movedAside;  // K, once the database file was moved there

  if (!unattended) {
    TSelectFileRequest select{Format(Msg::RestoreCaptionFmt, {ServerFileName(path)}), Msg::BackupFilePrompt,
                              request.BackupFile};
    bool confirmed = FHost.Prompts().Ask(select) == mrOk;
    request.BackupFile = select.FileName;
    confirmed =
        confirmed && FHost.Prompts().MessageDlg(Format(Msg::RestoreConfirmFmt, {path, server, request.BackupFile}),
                                                TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) == mrOk;
    if (confirmed && QFileInfo(path).isFile()) {
      confirmed = FHost.Prompts().MessageDlg(Format(Msg::RestoreOverwriteFmt, {path}), TMsgDlgType::mtConfirmation,
                                             mbYes | mbCancel, mbCancel) == mrYes;
      request.Options = TFbRestoreOptions::Replace;
    }
    if (!confirmed) throw Exception(Msg::RestoreCanceled);
  }
  // From here on the database file may be moved aside: a close request waits for the end.
  AsService([&] {
    if (unattended && IsLocalServer(server) && QFileInfo(path).isFile()) {
      // The live file is replaced only with a way back: a copy saved by the backup before, and
      // no other attachment that would go on writing into the file moved aside.
      if (!FOriginalCopySaved) throw Exception(Format(Msg::RestoreWithoutCopyFmt, {path}));
      RequireNoOtherAttachment(path);
      FHost.WriteLog(Msg::RenameBeforeRestore);
      const QString aside = MovedAsideFileName(path);
      try {
        KeepLeftover(aside);
        FHost.Record(QStringLiteral("move-aside"),
                     {{QStringLiteral("database"), path}, {QStringLiteral("aside"), aside}});
        FCopies.Move(path, aside);
        FHost.WriteLog(Format(Msg::FileSavedFmt, {aside}));
        movedAside = aside;
      } catch (const std::exception& e) {
        FHost.WriteLog(Format(Msg::CopyFileErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
      }
      if (movedAside.isEmpty()) {
        FHost.WriteLog(Format(Msg::RestoreOverCopiedFmt, {OriginalCopyFileName(path)}));
        request.Options = TFbRestoreOptions::Replace | TFbRestoreOptions::CreateNewDB;
      }
    }
    request.Verbose = FVerboseBackup;

    FHost.Record(QStringLiteral("restore"),
                 {{QStringLiteral("database"), path}, {QStringLiteral("backup"), request.BackupFile}});
    FHost.WriteLog(Format(Msg::StartingRestoreFmt, {path, request.BackupFile}));
    QElapsedTimer elapsed;
    elapsed.start();
    service.Attach();  // a failure propagates at once; a moved-aside file stays
    try {
      RunService(service, Msg::RestoreProgress, [&] {
        service.Restore(
            request,
            [&](const QString& line) {
              ServiceTextNotify(line, Msg::RestoreProgress,
                                RestoreEstimate(GetFileSizeByName(path), GetFileSizeByName(request.BackupFile)));
            },
            [this] { FHost.ProcessMessages(); });
        FHost.ShowProgress(Msg::RestoreProgress, true, Msg::RestoreProgress, 100, 100);
        FHost.WriteLog(ElapsedText(Msg::RestoreCompleteInFmt, elapsed.elapsed() / 1000));
      });
    } catch (...) {
      FHost.HideProgress();
      if (!movedAside.isEmpty()) PutBack(movedAside, path);  // the restore's own error goes on
      FHost.HideProgress();
      throw;
    }
    FHost.HideProgress();
    FHost.Record(QStringLiteral("restored"), {{QStringLiteral("database"), path}});
    if (!movedAside.isEmpty() && QFileInfo::exists(movedAside)) QFile::remove(movedAside);
  });
}

void TDatabaseServices::RequireNoOtherAttachment(const QString& path) {
  int attachments = 0;
  try {
    attachments = CountConnectedUsers(ibDB);  // this one included
  } catch (const std::exception& e) {
    throw Exception(Format(Msg::RestoreAttachmentsUnknownFmt, {path, ExceptionMessage(e)}));
  }
  if (attachments > 1) throw Exception(Format(Msg::RestoreOthersAttachedFmt, {path, attachments - 1}));
}

void TDatabaseServices::KeepLeftover(const QString& aside) {
  if (!QFileInfo::exists(aside)) return;
  // A leftover of an earlier restore that failed may be the only intact copy: never deleted.
  const QString kept = aside + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss"));
  FCopies.Move(aside, kept);
  FHost.WriteLog(Format(Msg::LeftoverKeptFmt, {aside, kept}), TLogColor::clRed);
}

void TDatabaseServices::PutBack(const QString& aside, const QString& path) {
  try {
    QString failed;
    if (QFileInfo::exists(path)) {
      failed =
          path + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss")) + Msg::FailedRestoreSuffix;
      FCopies.Move(path, failed);
    }
    FHost.Record(QStringLiteral("put-back"), {{QStringLiteral("database"), path}, {QStringLiteral("failed"), failed}});
    FCopies.Move(aside, path);
    FHost.WriteLog(failed.isEmpty() ? Format(Msg::DatabasePutBackFmt, {path})
                                    : Format(Msg::DatabasePutBackKeptFmt, {path, failed}),
                   TLogColor::clRed);
  } catch (const std::exception& e) {
    FHost.WriteLog(Format(Msg::DatabaseNotPutBackFmt, {aside, path, ExceptionMessage(e)}), TLogColor::clRed);
  }
}

void TDatabaseServices::RestoreCommand() {
  FLock.WithRunLock([this] { RestoreDatabase(false); });
  FHost.Prompts().MessageDlg(Msg::RestoreComplete, TMsgDlgType::mtInformation, mbOK, mbOK);
}

void TDatabaseServices::BackupRestoreCycle() {
  if (FHost.Prompts().MessageDlg(Msg::BackupRestoreConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
    return;
  // One step from the shutdown to online: a close request waits for the database to be online.
  FLock.WithRunLock([this] {
    // A journal of its own: cut off after the move-aside, the next start puts the database back.
    FLock.WithJournal(QStringLiteral("cycle"), [this] {
      AsService([this] {
        ShutdownDatabase();
        // The database is brought online on every way out; an error of that after the cycle's own
        // error is a line of its own, and the cycle's error is the one shown.
        FinallyKeepFirst(
            [this] {
              BackupDatabase(true, false, QString());
              RestoreDatabase(true);
            },
            [this] { BringDatabaseOnline(); },
            [this](const std::exception& e) {
              FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
            });
      });
    });
  });
}
