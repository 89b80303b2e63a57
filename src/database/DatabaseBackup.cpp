// The database backup through the server's backup service, with a plain copy of the
// database file beside it when the server is this computer.
#include "database/TDatabaseServices.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/ConnectionTexts.h"
#include "database/fb/TFbService.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

void TDatabaseServices::BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) {
  QString path;  // the server-side database path
  TFbService service(FbServiceParamsFor(ibDB, path));
  const QString server = service.Params().ServerName;

  QString backupFile = DefaultBackupFileName(path);
  if (!unattended && !fileName.isEmpty()) {
    backupFile = fileName;
  } else if (!unattended) {
    TSelectFileRequest request{Format(Msg::BackupCaptionFmt, {ServerFileName(path)}), Msg::BackupFilePrompt, backupFile,
                               true};
    const bool chosen = FHost.Prompts().Ask(request) == mrOk;
    backupFile = request.FileName;
    if (!chosen || FHost.Prompts().MessageDlg(Format(Msg::BackupConfirmFmt, {path, server, backupFile}),
                                              TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
      throw Exception(Msg::BackupCanceled);
  }

  AsService([&] {
    // A plain copy of the database file, possible only when the server is this computer.
    bool copySaved = false;
    FOriginalCopySaved = false;
    if (!IsLocalServer(server)) {
      FHost.WriteLog(Msg::DatabaseNotLocal);
    } else if (QFileInfo(path).isFile()) {
      const QString copy = OriginalCopyFileName(path);
      FHost.WriteLog(Format(Msg::CopyingFileFmt, {path, copy}));
      const QString error = CopyFileForService(path, copy);
      copySaved = error.isEmpty();
      if (copySaved) {
        FHost.Record(QStringLiteral("copy"), {{QStringLiteral("file"), copy},
                                              {QStringLiteral("size"), QString::number(GetFileSizeByName(copy))}});
        FHost.WriteLog(Format(Msg::FileSavedFmt, {copy}));
      } else
        FHost.WriteLog(Format(Msg::CopyFileErrorFmt, {error}), TLogColor::clRed);
    }
    if (!copySaved) FHost.WriteLog(Msg::CannotSaveCopy, TLogColor::clRed);
    FOriginalCopySaved = copySaved;

    const TFbBackupRequest request{path, backupFile, FVerboseBackup};
    FHost.WriteLog(Format(Msg::StartingBackupFmt, {path, backupFile}));
    QElapsedTimer elapsed;
    elapsed.start();
    service.Attach();  // a failure propagates before anything shows the backup as running
    RunService(service, Msg::BackupProgress, [&] {
      service.Backup(
          request,
          [&](const QString& line) {
            ServiceTextNotify(line, Msg::BackupProgress,
                              BackupEstimate(GetFileSizeByName(path), GetFileSizeByName(backupFile)));
          },
          [this] { FHost.ProcessMessages(); });
      FHost.ShowProgress(Msg::BackupProgress, true, Msg::BackupProgress, 1, 100);
      FHost.WriteLog(ElapsedText(Msg::BackupCompleteInFmt, elapsed.elapsed() / 1000));
    });
    FHost.Record(QStringLiteral("backup"), {{QStringLiteral("file"), backupFile},
                                            {QStringLiteral("size"), QString::number(GetFileSizeByName(backupFile))}});

    if (keepDatedCopy) {
      const QString first = DatedBackupFileName(path, QDateTime::currentDateTime());
      QString dated = first;
      // Never over an earlier run's backup, which a rollback may need (two runs in one second).
      for (int n = 2; QFileInfo::exists(dated); ++n)
        dated = ChangeServerFileExt(first, QStringLiteral("-%1").arg(n) + Msg::BackupExtension);
      FHost.WriteLog(Format(Msg::CopyOriginalBackupFmt, {backupFile, dated}));
      const QString error = CopyFileForService(backupFile, dated);
      if (error.isEmpty()) {
        // The dated copy is the one no later run overwrites: the way back before this run.
        FHost.Record(
            QStringLiteral("dated-backup"),
            {{QStringLiteral("file"), dated}, {QStringLiteral("size"), QString::number(GetFileSizeByName(dated))}});
        FHost.WriteLog(Format(Msg::FileSavedFmt, {dated}));
      } else {
        FHost.WriteLog(Format(Msg::DatedCopyErrorFmt, {error}), TLogColor::clRed);
        BackupDatabase(false, false, dated);  // the server writes the dated backup itself
        FHost.Record(
            QStringLiteral("dated-backup"),
            {{QStringLiteral("file"), dated}, {QStringLiteral("size"), QString::number(GetFileSizeByName(dated))}});
      }
    }
    FHost.HideProgress();
  });
}

void TDatabaseServices::BackupCommand() {
  FLock.WithRunLock([this] { BackupDatabase(false, false, QString()); });
  FHost.Prompts().MessageDlg(Msg::BackupComplete, TMsgDlgType::mtInformation, mbOK, mbOK);
}
