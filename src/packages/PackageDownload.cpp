// Download of the run's packages into the package cache.
#include "packages/PackageDownload.h"

#include "Messages.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/THttpClient.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "platform/ShellFolders.h"

#include <QFileInfo>

#include <climits>

std::pair<int, int> BarRange(qint64 position, qint64 max) {
  while (max > INT_MAX || position > INT_MAX) {
    max /= 1024;
    position /= 1024;
  }
  return {static_cast<int>(std::max<qint64>(position, 0)), static_cast<int>(std::max<qint64>(max, 0))};
}

void DownloadPackages(TOperationHost& host, const QString& downloadURL, int edition, int installed, int available,
                      bool unattended, const TMoveFile& moveFile) {
  host.SetStage(2);
  host.SetStageMax(2, available - installed);
  host.ShowProgressAndLog(Msg::PrepareDownload);
  host.ShowProgress(Msg::CreatingTempFolder);
  QString downloadFolder;
  // Only a folder this call made is ours to delete afterwards.
  if (!CreateTempFolder(downloadFolder) || downloadFolder.trimmed().isEmpty() || downloadFolder.trimmed() == "\\")
    throw Exception(Msg::FailedToCreateTempFolder);

  try {
    host.ShowProgress(Msg::CheckPackageFolder);
    const QString cache = PackageCacheFolder();
    if (!QFileInfo(cache).isDir()) ForceDirectoryPath(cache);

    bool overwriteAll = unattended;
    bool skipAll = false;
    for (int n = installed + 1; n <= available; ++n) {
      host.StepStage();
      host.ShowProgressAndLog(Format(Msg::DownloadingPackageFmt, {n}), true, Msg::DownloadCaption, 0);
      const QString target = cache + PackageFileName(n);
      const bool exists = QFileInfo::exists(target);
      if (exists && !overwriteAll && !skipAll) {
        const int answer = host.Prompts().MessageDlg(Format(Msg::PackageExistsOverwriteFmt, {n}), TMsgDlgType::mtConfirmation,
                                                mbYes | mbNo | mbNoToAll | mbYesToAll, mbYes);
        if (answer == mrNoToAll) {
          skipAll = true;
        } else if (answer == mrYesToAll) {
          overwriteAll = true;
        } else if (answer != mrYes) {
          // No, or the box closed without an answer: the cached archive stays.
          host.WriteLog(Format(Msg::PackageExistsSkippingFmt, {n}));
          continue;
        }
      }
      if (exists && overwriteAll) host.WriteLog(Format(Msg::PackageExistsOverwritingFmt, {n}));
      if (exists && skipAll) {
        host.WriteLog(Format(Msg::PackageExistsSkippingFmt, {n}));
        continue;
      }
      const QString baseURL = AppendCharIfMissing(downloadURL, QLatin1Char('/')) + EditionFolder(edition);
      DownloadPackage(host, baseURL, n, downloadFolder);
      host.ShowProgressAndLog(Format(Msg::SavingPackageFmt, {n, PackageFileName(n)}), true, Msg::SavingCaption, 1, 1);
      moveFile(AppendCharIfMissing(downloadFolder, QLatin1Char(PathDelim)) + PackageFileName(n), target);
      host.ShowProgress(Msg::DownloadDone, true, QString(), 0);
    }
  } catch (...) {
    DeleteFolder(downloadFolder, host);
    throw;
  }
  DeleteFolder(downloadFolder, host);
  host.CompleteStage();
}

void DownloadPackage(TOperationHost& host, const QString& baseURL, int number, const QString& downloadFolder) {
  const QString url = AppendCharIfMissing(baseURL, QLatin1Char('/')) + PackageFileName(number);
  const QString fileName = AppendCharIfMissing(downloadFolder, QLatin1Char(PathDelim)) + PackageFileName(number);
  // The client only reports success once the whole answer is in the file; a failed transfer
  // leaves no file behind.
  THttpClient client;
  client.GetToFile(url, fileName, [&](qint64 received, qint64 total) {
    const auto [position, max] = BarRange(received, total);
    host.ShowProgress(Format(Msg::DownloadingFileFmt, {QFileInfo(fileName).fileName()}), true, Msg::DownloadCaption,
                      position, max);
  });
}
