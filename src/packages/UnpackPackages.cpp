// Unpack of the run's packages into the package list.
#include "packages/UnpackPackages.h"

#include "Messages.h"
#include "packages/PackageFiles.h"
#include "packages/PackageSignature.h"
#include "packages/PackageUnpack.h"
#include "platform/Format.h"

namespace {

// Unpacks the archive path + PackageFileName(number) into folder with host as the operation host.
// Only a non-empty result joins the list, so the list can end up shorter than the range.
void UnpackPackage(TOperationHost& host, int number, const QString& path, const QString& folder,
                   TPackageList& packages) {
  host.Trace(Msg::UnpackPackageTrace + QString::number(number));
  auto package = UnpackPackageArchive(
      number, path + PackageFileName(number), folder, host,
      [&host](int i, int count, const QString& name, qint64 size) {
        // The callback's index is zero-based; i + 1 makes the first file show as 1 of count.
        host.ShowProgressAndLog(Format(Msg::ExtractingFileFmt, {name, size}), true, Msg::UnpackCaption, i + 1, count);
      });
  if (package) packages.push_back(std::move(package));
}

}  // namespace

void UnpackPackages(TOperationHost& host, int installed, int available, const QString& unpackFolder,
                    TPackageList& packages, const QList<TTrustedKey>& trustedKeys) {
  host.SetStage(3);
  // One step per package: with installed 5 and available 8 there are 3 steps, for packages 6, 7
  // and 8.
  host.SetStageMax(3, available - installed);
  // Cleared first, so the list holds only this run's packages, in ascending number as the loop
  // goes.
  packages.clear();
  // Every archive of the run is checked before the first is unpacked.
  VerifyCachedPackages(host, trustedKeys, installed, available);
  for (int n = installed + 1; n <= available; ++n) {
    host.StepStage();
    host.ShowProgressAndLog(Format(Msg::UnpackingPackageFmt, {n}));
    UnpackPackage(host, n, PackageCacheFolder(), unpackFolder, packages);
  }
  host.CompleteStage();
}
