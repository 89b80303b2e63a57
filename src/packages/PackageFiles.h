#pragma once
#include "libs/TRunLog.h"

#include <QString>

// File rules of the package pipeline that need no window: archive names, the server's edition
// folders, the package cache, and the guarded delete that only touches the pipeline's own paths.

// "hvpack_<n>.zip", n in decimal without leading zeros.
QString PackageFileName(int number);
// The update server's folder of an edition: 1 is "quorvel", every other edition "kq4_mvt".
QString EditionFolder(int edition);
// The Updater's package cache ("Downloaded Packages" in its data folder), with a trailing separator.
QString PackageCacheFolder();

// Texts one of which a path must contain to be deleted or moved (case-sensitive).
inline constexpr const char* DeletePathMarkers[] = {"updFiles", "updDB", "Downloaded Packages", "~"};

// True when Path contains one of DeletePathMarkers; otherwise writes the red
// "Warning: Cannot delete file: <path>" line and answers false.
bool CanDeletePath(const QString& path, TRunLog& log);

// Empties and removes Folder, deleting only what CanDeletePath allows (refused files and
// folders are warned about and stay). Symbolic links are removed as links, never followed,
// Folder itself included.
// A blank path or the root writes the system-folder error line and touches nothing. Never raises.
void DeleteFolder(const QString& folder, TRunLog& log);
