// The database of a rollback: a backup restored into a new file beside the live one, then
// swapped in with the live file kept under a dated name.
#include "database/TDatabaseServices.h"
#include "libs/TFileCopies.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/ConnectionTexts.h"
#include "database/fb/TFbService.h"
#include "libs/Finally.h"
#include "libs/TScratchMark.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

void TDatabaseServices::ReplaceWithBackup(const QString& backup) {
  QString path;  // the server-side database path
  TFbService service(FbServiceParamsFor(ibDB, path));
  const QString server = service.Params().ServerName;
  // The files are swapped here: only where the database file is this computer's.
  if (!IsLocalServer(server)) throw Exception(Format(Msg::RollbackNotLocalFmt, {path, server}));
  const QString tag = TScratchMark::NewTag();
  const QString fresh = ChangeServerFileExt(path, QStringLiteral(".rollback-%1.fdb").arg(tag));

  AsService([&] {
    FHost.WriteLog(Format(Msg::RollbackRestoringFmt, {backup, fresh}));
    // Until it is swapped in, the restored file is scratch: a start after a cut-off rollback
    // removes it, and so does a swap that does not happen.
    const QString mark = TScratchMark::Mark(FScratchMarkFolder, server, fresh, QString());
    auto dropFresh = [&] {
      if (QFileInfo::exists(fresh)) QFile::remove(fresh);  // a copy not swapped in is nobody's data
      if (!QFileInfo::exists(fresh)) TScratchMark::Release(mark);
    };
    try {
      RestoreIntoScratch(service, backup, fresh, Msg::RestoreProgress);
    } catch (const std::exception& e) {
      FHost.HideProgress();
      dropFresh();
      throw Exception(Format(Msg::RollbackRestoreFailedFmt, {backup, ExceptionMessage(e)}));
    }
    TScratchMark::MarkRestored(mark);
    FHost.HideProgress();

    // Everyone off, then the swap; the database is online again on every way out.
    ShutdownDatabase();
    FinallyKeepFirst(
        [&] {
          // Refused (another user came back) or failed: the restored copy goes.
          auto swapFailed = qScopeGuard(dropFresh);
          RequireNoOtherAttachment(path);
          const QString kept =
              path + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss")) + ".before-rollback";
          // Journalled as a restore's move-aside: cut off before the new file is in place, the
          // next start puts the current database back.
          FHost.Record(QStringLiteral("move-aside"),
                       {{QStringLiteral("database"), path}, {QStringLiteral("aside"), kept}});
          FCopies.Move(path, kept);
          try {
            FCopies.Move(fresh, path);
          } catch (...) {
            FCopies.Move(kept, path);
            throw;
          }
          swapFailed.dismiss();
          TScratchMark::Release(mark);
          FHost.Record(QStringLiteral("restored"), {{QStringLiteral("database"), path}});
          FHost.WriteLog(Format(Msg::RollbackSwappedFmt, {path, kept}), TLogColor::clBlue);
        },
        [this] { BringDatabaseOnline(); },
        [this](const std::exception& e) {
          FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
        });
  });
}
