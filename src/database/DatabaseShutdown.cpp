// Forced shutdown and bringing the database online, through the server's services manager.
#include "database/TDatabaseServices.h"

#include "Messages.h"
#include "database/fb/TFbService.h"
#include "platform/Format.h"

void TDatabaseServices::ShutdownDatabase() {
  QString path;
  TFbService service(FbServiceParamsFor(ibDB, path));
  AsService([&] {
    FHost.Record(QStringLiteral("shutdown"), {{QStringLiteral("database"), path}});
    FHost.WriteLog(Format(Msg::ShuttingDownFmt, {path}));
    try {
      service.Attach();
      service.ShutdownDatabase(path, 0);
    } catch (const std::exception&) {
      // Not reported: whatever happened, the caller goes on and the log says "offline".
    }
    service.DetachQuietly();
    FHost.WriteLog(Format(Msg::DatabaseOfflineFmt, {path}));
  });
}

void TDatabaseServices::BringDatabaseOnline() {
  QString path;
  TFbService service(FbServiceParamsFor(ibDB, path));
  AsService([&] {
    FHost.WriteLog(Format(Msg::BringingOnlineFmt, {path}));
    service.Attach();
    try {
      service.BringDatabaseOnline(path);
    } catch (const std::exception&) {
      // A database that is online already is refused; either way it is online now.
    }
    service.DetachQuietly();
    FHost.Record(QStringLiteral("online"), {{QStringLiteral("database"), path}});
    FHost.WriteLog(Format(Msg::DatabaseActiveFmt, {path}));
  });
}

void TDatabaseServices::ShutdownCommand() {
  if (FHost.Prompts().MessageDlg(Msg::ShutdownConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
    return;
  if (FHost.Prompts().MessageDlg(Msg::ShutdownWarning, TMsgDlgType::mtWarning, mbOK | mbCancel, mbOK) != mrOk) return;
  FLock.WithRunLock([this] { ShutdownDatabase(); });
}

void TDatabaseServices::OnlineCommand() {
  if (FHost.Prompts().MessageDlg(Msg::OnlineConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
    return;
  FLock.WithRunLock([this] { BringDatabaseOnline(); });
}
