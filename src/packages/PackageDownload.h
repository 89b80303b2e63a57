#pragma once
#include "libs/TOperationHost.h"

#include <QString>
#include <functional>

// Moves one file, replacing the target, with its copy progress shown.
using TMoveFile = std::function<void(const QString& source, const QString& target)>;

// Downloads packages Installed+1 .. Available of Edition from DownloadURL into the package
// cache (stage 2), through a temporary folder that is removed afterwards. Cached archives are
// overwritten without asking in unattended runs; attended runs ask per package.
void DownloadPackages(TOperationHost& host, const QString& downloadURL, int edition, int installed, int available,
                      bool unattended, const TMoveFile& moveFile);

// Fetches package Number from BaseURL into DownloadFolder with its progress shown.
void DownloadPackage(TOperationHost& host, const QString& baseURL, int number, const QString& downloadFolder);

// Position and maximum for a progress bar, whose range is a 32-bit integer: sizes beyond it
// are shown in KiB so the bar still moves forward.
std::pair<int, int> BarRange(qint64 position, qint64 max);
