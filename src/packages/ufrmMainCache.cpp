// The guarded delete of the main window and the "Delete cache files" command.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "packages/PackageFiles.h"

#include <QFileInfo>

bool TfrmMain::CanDeletePath(const QString& path) { return ::CanDeletePath(path, *this); }

void TfrmMain::DeleteFolder(const QString& folder) { ::DeleteFolder(folder, *this); }

void TfrmMain::actClearCacheExecute() {
  if (Prompts().MessageDlg(Msg::ClearCacheConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk) return;
  QString cache = PackageCacheFolder();
  cache.chop(1);
  WriteLog(Format(Msg::ClearingCacheFmt, {cache}));
  DeleteFolder(PackageCacheFolder());
  UpdateActions();
  // A file that could not be deleted keeps the folder; that is no success to report.
  if (QFileInfo::exists(cache)) throw Exception(Format(Msg::FolderNotDeletedFmt, {cache}));
  const QString done = Format(Msg::FolderDeletedFmt, {Msg::PackageCacheFolderName});
  WriteLog(done);
  Prompts().MessageDlg(done, TMsgDlgType::mtInformation, mbOK, mbOK);
}
