// The database restore through the server's restore service, and the backup/restore cycle.
#include "app/TUpdater.h"

#include "Messages.h"
#include "config/ConnectionTexts.h"
#include "database/BackupFiles.h"
#include "database/fb/TFbService.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/Utilities.h"
#include "libs/Finally.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

void TUpdater::RestoreDatabase(bool unattended) {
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
    bool confirmed = Prompts().Ask(select) == mrOk;
    request.BackupFile = select.FileName;
    confirmed = confirmed && Prompts().MessageDlg(Format(Msg::RestoreConfirmFmt, {path, server, request.BackupFile}),
                                                  TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) == mrOk;
    if (confirmed && QFileInfo(path).isFile()) {
      confirmed = Prompts().MessageDlg(Format(Msg::RestoreOverwriteFmt, {path}), TMsgDlgType::mtConfirmation,
                                       mbYes | mbCancel, mbCancel) == mrYes;
      request.Options = TFbRestoreOptions::Replace;
    }
    if (!confirmed) throw Exception(Msg::RestoreCanceled);
  }
  // From here on the database file may be moved aside: a close request waits for the end.
  AsService([&] {
    if (unattended && IsLocalServer(server)) {
      if (QFileInfo(path).isFile()) {
        WriteLog(Msg::RenameBeforeRestore);
        const QString aside = MovedAsideFileName(path);
        try {
          if (QFileInfo::exists(aside)) DeleteOrRenameFile(aside);
          MoveFile(path, aside);
          WriteLog(Format(Msg::FileSavedFmt, {aside}));
          movedAside = aside;
        } catch (const std::exception& e) {
          WriteLog(Format(Msg::CopyFileErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
        }
      }
      if (movedAside.isEmpty()) {
        WriteLog(Msg::CannotRenameOriginal);
        request.Options = TFbRestoreOptions::Replace | TFbRestoreOptions::CreateNewDB;
      }
    }
    request.Verbose = FVerboseBackup;

    WriteLog(Format(Msg::StartingRestoreFmt, {path, request.BackupFile}));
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
            [this] { ProcessMessages(); });
        ShowProgress(Msg::RestoreProgress, true, Msg::RestoreProgress, 100, 100);
        WriteLog(ElapsedText(Msg::RestoreCompleteInFmt, elapsed.elapsed() / 1000));
      });
    } catch (...) {
      HideProgress();
      throw;  // the moved-aside file stays, so the database file can be put back from it
    }
    HideProgress();
    if (!movedAside.isEmpty() && QFileInfo::exists(movedAside)) QFile::remove(movedAside);
  });
}

void TUpdater::RestoreCommand() {
  WithRunLock([this] { RestoreDatabase(false); });
  Prompts().MessageDlg(Msg::RestoreComplete, TMsgDlgType::mtInformation, mbOK, mbOK);
}

void TUpdater::BackupRestoreCycle() {
  if (Prompts().MessageDlg(Msg::BackupRestoreConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
    return;
  // One step from the shutdown to online: a close request waits for the database to be online.
  WithRunLock([this] {
    AsService([this] {
      ShutdownDatabase();
      // An error of BringDatabaseOnline takes the place of the one on its way.
      Finally(
          [this] {
            BackupDatabase(true, false, QString());
            RestoreDatabase(true);
          },
          [this] { BringDatabaseOnline(); });
    });
  });
}
