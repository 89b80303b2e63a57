// Download of the run's packages into the package cache, and the file move with progress.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/THttpClient.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "platform/FileCopy.h"
#include "platform/ShellFolders.h"

#include <QFileInfo>

#include <climits>

namespace {

// Position and maximum for a progress bar, whose range is a 32-bit integer: sizes beyond it
// are shown in KiB so the bar still moves forward.
std::pair<int, int> BarRange(qint64 position, qint64 max) {
  while (max > INT_MAX || position > INT_MAX) {
    max /= 1024;
    position /= 1024;
  }
  return {static_cast<int>(std::max<qint64>(position, 0)), static_cast<int>(std::max<qint64>(max, 0))};
}

}  // namespace

void TfrmMain::DownloadPackages(bool unattended) {
  SetStage(2);
  SetStageMax(2, FAvailablePackageNumber - FPackageNumber);
  ShowProgressAndLog(Msg::PrepareDownload);
  ShowProgress(Msg::CreatingTempFolder);
  QString downloadFolder;
  // Only a folder this call made is ours to delete afterwards.
  if (!CreateTempFolder(downloadFolder) || downloadFolder.trimmed().isEmpty() || downloadFolder.trimmed() == "\\")
    throw Exception(Msg::FailedToCreateTempFolder);

  try {
    ShowProgress(Msg::CheckPackageFolder);
    const QString cache = PackageCacheFolder();
    if (!QFileInfo(cache).isDir()) ForceDirectoryPath(cache);

    bool overwriteAll = unattended;
    bool skipAll = false;
    for (int n = FPackageNumber + 1; n <= FAvailablePackageNumber; ++n) {
      StepStage();
      ShowProgressAndLog(Format(Msg::DownloadingPackageFmt, {n}), true, Msg::DownloadCaption, 0);
      const QString target = cache + PackageFileName(n);
      const bool exists = QFileInfo::exists(target);
      if (exists && !overwriteAll && !skipAll) {
        const int answer = Prompts().MessageDlg(Format(Msg::PackageExistsOverwriteFmt, {n}), TMsgDlgType::mtConfirmation,
                                                mbYes | mbNo | mbNoToAll | mbYesToAll, mbYes);
        if (answer == mrNoToAll) {
          skipAll = true;
        } else if (answer == mrYesToAll) {
          overwriteAll = true;
        } else if (answer != mrYes) {
          // No, or the box closed without an answer: the cached archive stays.
          WriteLog(Format(Msg::PackageExistsSkippingFmt, {n}));
          continue;
        }
      }
      if (exists && overwriteAll) WriteLog(Format(Msg::PackageExistsOverwritingFmt, {n}));
      if (exists && skipAll) {
        WriteLog(Format(Msg::PackageExistsSkippingFmt, {n}));
        continue;
      }
      const QString baseURL = AppendCharIfMissing(FDownloadURL, QLatin1Char('/')) + EditionFolder(FEdition);
      DownloadPackage(baseURL, n, cache, downloadFolder);
      ShowProgressAndLog(Format(Msg::SavingPackageFmt, {n, PackageFileName(n)}), true, Msg::SavingCaption, 1, 1);
      MoveFile(AppendCharIfMissing(downloadFolder, QLatin1Char(PathDelim)) + PackageFileName(n), target);
      ShowProgress(Msg::DownloadDone, true, QString(), 0);
    }
  } catch (...) {
    DeleteFolder(downloadFolder);
    throw;
  }
  DeleteFolder(downloadFolder);
  CompleteStage();
}

void TfrmMain::DownloadPackage(const QString& baseURL, int number, const QString& /*cacheFolder*/,
                               const QString& downloadFolder) {
  const QString url = AppendCharIfMissing(baseURL, QLatin1Char('/')) + PackageFileName(number);
  const QString fileName = AppendCharIfMissing(downloadFolder, QLatin1Char(PathDelim)) + PackageFileName(number);
  // The client only reports success once the whole answer is in the file; a failed transfer
  // leaves no file behind.
  THttpClient client;
  client.GetToFile(url, fileName, [&](qint64 received, qint64 total) {
    actDownloadDownloadProgress(fileName, received, total);
  });
}

void TfrmMain::actDownloadDownloadProgress(const QString& fileName, qint64 progress, qint64 progressMax) {
  const auto [position, max] = BarRange(progress, progressMax);
  ShowProgress(Format(Msg::DownloadingFileFmt, {QFileInfo(fileName).fileName()}), true, Msg::DownloadCaption, position,
               max);
}

void TfrmMain::MoveFile(const QString& source, const QString& target) {
  FCopySource = QFileInfo(source).fileName();
  FCopyTarget = target;
  MoveFileWithProgress(source, target, TExistingTarget::Replace,
                       [this](qint64 total, qint64 transferred) { return CopyProgressCallback(total, transferred); });
}

bool TfrmMain::CopyProgressCallback(qint64 totalBytes, qint64 bytesTransferred) {
  const auto [position, max] = BarRange(bytesTransferred, totalBytes);
  ShowProgress(Format(Msg::CopyingFileFmt, {FCopySource, FCopyTarget}), true, Msg::CopyCaption, position, max);
  return true;
}
