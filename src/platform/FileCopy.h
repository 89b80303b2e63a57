#pragma once
#include <QString>
#include <functional>

// Copy and move of one file with progress, for large files (package archives, database files).
//
// Both raise Exception on any failure, with the message
//   "System Error.  Code: <errno>.\r\nCannot copy|move "<source>" to "<target>": <system text>"
// and leave no partial target: the data is written to a temporary file ("~cp" + hex + ".tmp")
// in the target's folder, flushed to disk and then renamed to the target's name. An existing
// target is replaced only when the copy has fully succeeded, and only with
// TExistingTarget::Replace; with TExistingTarget::Fail an existing target raises (EEXIST) and
// stays untouched. When a call returns, the data and the new directory entries are on disk.

// Called before the first chunk with (total, 0) and after every chunk with the bytes written
// so far; the last call has BytesTransferred == TotalBytes. Returning false cancels: the
// operation raises (code ECANCELED), no target is left and the source is kept.
using TCopyProgress = std::function<bool(qint64 totalBytes, qint64 bytesTransferred)>;

enum class TExistingTarget { Fail, Replace };

// Copies the file Source to Target; the target gets the source's permissions and times.
void CopyFileWithProgress(const QString& source, const QString& target, TExistingTarget existing,
                          const TCopyProgress& progress = {});

// Moves the file Source to Target: a rename when both are on one file system (the progress
// routine is then called once with the full size and cannot cancel), else a copy as above
// followed by deleting the source; the source is deleted only after the copy succeeded.
// A folder can be moved within one file system only.
void MoveFileWithProgress(const QString& source, const QString& target, TExistingTarget existing,
                          const TCopyProgress& progress = {});

// Flushes the directory that holds FileName, so a rename or delete in it survives a crash.
void FlushFolderOf(const QString& fileName);
// Writes every changed file of the file system that holds Path to disk; raises the system's
// error when it cannot.
void SyncFileSystemOf(const QString& path);
