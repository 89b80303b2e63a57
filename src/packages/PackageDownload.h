#pragma once
#include "libs/TOperationHost.h"
#include "libs/TrustedKeys.h"

#include <QString>
#include <functional>

// Moves one file, replacing the target, with its copy progress shown.
using TMoveFile = std::function<void(const QString& source, const QString& target)>;

// Downloads packages Installed+1 .. Available of Edition from DownloadURL into the package
// cache (stage 2). Each archive is fetched into the cache's folder of partial downloads, which
// outlives a failed run so that the next one continues where the transfer broke off, and moves
// into the cache only once it is whole and matches the checksum the server offers. Cached
// archives are overwritten without asking in unattended runs; attended runs ask per package.
// With TrustedKeys, each archive must come with "<archive>.minisig" by one of them, which is
// kept beside it in the cache (also fetched for a cached archive that has none); a package
// without a valid one is refused. Without them, the run log says once that nothing is checked.
void DownloadPackages(TOperationHost& host, const QString& downloadURL, int edition, int installed, int available,
                      bool unattended, const TMoveFile& moveFile, const QList<TTrustedKey>& trustedKeys = {});

// Fetches package Number from BaseURL into PartFolder, continuing an earlier part, and checks
// it against the server's "<archive>.sha256" when the server offers one (a failed check deletes
// it). Without one, the first call of a run (ChecksumNoticeGiven false) says so in the run log.
// Returns the whole, checked file.
QString DownloadPackage(TOperationHost& host, const QString& baseURL, int number, const QString& partFolder,
                        bool& checksumNoticeGiven);

// The package cache's folder of partial downloads (readable by its owner only), with a trailing separator.
QString PackagePartFolder();

// How often a transfer that broke off is tried again, and the pause before the first retry;
// each further pause is twice the one before.
struct TDownloadRetries {
  int Retries = 3;
  int FirstPauseMs = 2000;
};
TDownloadRetries DownloadRetries();
void SetDownloadRetries(const TDownloadRetries& retries);
