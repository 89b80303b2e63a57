/*
 * Clears the package cache after an OK from the user. The folder is logged without its trailing
 * separator, emptied by DeleteFolder, and then CacheChanged runs. Success is logged and shown only
 * when the folder is gone; a folder that remains raises.
 */
#include "packages/PackageCache.h"

#include "Messages.h"
#include "packages/PackageFiles.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFileInfo>

void ClearPackageCache(TOperationHost& host, const std::function<void()>& cacheChanged) {
  if (host.Prompts().MessageDlg(Msg::ClearCacheConfirm, TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK) != mrOk)
    return;
  QString cache = PackageCacheFolder();
  // chop(1) drops the trailing separator, so the exists check tests the folder itself.
  cache.chop(1);
  host.WriteLog(Format(Msg::ClearingCacheFmt, {cache}));
  DeleteFolder(PackageCacheFolder(), host);
  cacheChanged();
  // A file that could not be deleted keeps the folder; that is no success to report.
  if (QFileInfo::exists(cache)) throw Exception(Format(Msg::FolderNotDeletedFmt, {cache}));
  const QString done = Format(Msg::FolderDeletedFmt, {Msg::PackageCacheFolderName});
  host.WriteLog(done);
  host.Prompts().MessageDlg(done, TMsgDlgType::mtInformation, mbOK, mbOK);
}
