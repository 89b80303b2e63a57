// Unpack of the run's packages into the package list, and the pre-check of a database update.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "libs/Format.h"
#include "packages/PackageFiles.h"
#include "packages/PackageUnpack.h"
#include "packages/TDBUpdateCommands.h"

// Rebuilds FPackages from FPackageNumber + 1 to FAvailablePackageNumber, one stage step per
// package.
void TfrmMain::UnpackPackages(const QString& unpackFolder) {
  SetStage(3);
  SetStageMax(3, FAvailablePackageNumber - FPackageNumber);
  FPackages.clear();
  for (int n = FPackageNumber + 1; n <= FAvailablePackageNumber; ++n) {
    StepStage();
    ShowProgressAndLog(Format(Msg::UnpackingPackageFmt, {n}));
    UnpackPackage(n, PackageCacheFolder(), unpackFolder);
  }
  CompleteStage();
}

// The form itself is the host. Each extracted file shows its name and size, and its one-based
// index out of count.
void TfrmMain::UnpackPackage(int number, const QString& path, const QString& folder) {
  Trace(Msg::UnpackPackageTrace + QString::number(number));
  auto package = UnpackPackageArchive(
      number, path + PackageFileName(number), folder, *this, [this](int i, int count, const QString& name, qint64 size) {
        ShowProgressAndLog(Format(Msg::ExtractingFileFmt, {name, size}), true, Msg::UnpackCaption, i + 1, count);
      });
  // Only a non-empty result is kept.
  if (package) FPackages.push_back(std::move(package));
}

// Both outputs are set to false first, so a raised check leaves them false.
void TfrmMain::CheckPackage(const QString& updateFolder, const QString& package, bool& needBackup, bool& needLogout) {
  needBackup = false;
  needLogout = false;
  const TPackageCheck check =
      ::CheckPackage(updateFolder, package, {FMetadataMajor, FMetadataMinor},
                     [this](const QString& text, bool showBar, const QString& caption, int position, int max) {
                       // The check's progress is forwarded unchanged.
                       ShowProgress(text, showBar, caption, position, max);
                     });
  needBackup = check.NeedBackup;
  needLogout = check.NeedLogout;
}
