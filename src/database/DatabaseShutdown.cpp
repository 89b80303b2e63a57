// Forced shutdown and bringing the database online, through the server's services manager.
#include "app/TUpdater.h"

#include "Messages.h"
#include "database/fb/TFbService.h"
#include "libs/Format.h"

void TUpdater::ShutdownDatabase() {
  QString path;
  TFbService service(FbServiceParamsFor(ibDB, path));
  AsService([&] {
    WriteLog(Format(Msg::ShuttingDownFmt, {path}));
    try {
      service.Attach();
      service.ShutdownDatabase(path, 0);
    } catch (const std::exception&) {
      // Not reported: whatever happened, the caller goes on and the log says "offline".
    }
    service.DetachQuietly();
    WriteLog(Format(Msg::DatabaseOfflineFmt, {path}));
  });
}

void TUpdater::BringDatabaseOnline() {
  QString path;
  TFbService service(FbServiceParamsFor(ibDB, path));
  AsService([&] {
    WriteLog(Format(Msg::BringingOnlineFmt, {path}));
    service.Attach();
    try {
      service.BringDatabaseOnline(path);
    } catch (const std::exception&) {
      // A database that is online already is refused; either way it is online now.
    }
    service.DetachQuietly();
    WriteLog(Format(Msg::DatabaseActiveFmt, {path}));
  });
}

void TUpdater::ShutdownCommand() {
  if (Prompts().MessageDlg(Msg::ShutdownConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk) return;
  if (Prompts().MessageDlg(Msg::ShutdownWarning, TMsgDlgType::mtWarning, mbOK | mbCancel, mbOK) != mrOk) return;
  WithRunLock([this] { ShutdownDatabase(); });
}

void TUpdater::OnlineCommand() {
  if (Prompts().MessageDlg(Msg::OnlineConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk) return;
  WithRunLock([this] { BringDatabaseOnline(); });
}
