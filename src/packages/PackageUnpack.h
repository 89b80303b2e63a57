#pragma once
#include "libs/TRunLog.h"
#include "packages/TPackage.h"

#include <QString>
#include <functional>
#include <memory>

// Called before each entry is written: its index, the entry count, its name with local
// separators and its uncompressed size.
using TUnpackProgress = std::function<void(int index, int count, const QString& name, qint64 size)>;

// Unpacks the package archive ArchiveFile whole into Folder and returns what it holds: the
// names of its database updates ("updDB/" + 9 characters + ".../_Version.DBU") and file
// updates ("updFiles/" + 8 characters + "...upd"), taken by position in archive order.
// Returns null for a well-formed archive without entries (nothing is written). Before anything
// is written, refuses a file that is no sound archive (cut, damaged, other data), and an archive
// with an unsafe entry name, a symbolic link or an entry this reader cannot extract. An existing
// target is replaced only when CanDeletePath allows it; otherwise the unpack stops.
// Each file appears whole or not at all, with the permission bits the archive records.
std::unique_ptr<TPackage> UnpackPackageArchive(int number, const QString& archiveFile, const QString& folder,
                                               TRunLog& log, const TUnpackProgress& progress = {});
