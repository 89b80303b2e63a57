#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// File, path and web-text helpers. Small helpers report failure through their result
// (empty text, false, -1) and never raise, unless said otherwise.

// Folders and files
// Creates Folder and its missing parents; true when Folder did not exist and its creation was
// attempted (callers that depend on it test for the folder), false for "", the root and an
// existing folder.
bool ForceDirectoryPath(const QString& folder);
// The user's temporary folder ($TMPDIR, else /tmp) with its trailing "/".
QString GetTempFolder();
// A full name in Folder (the temporary folder when empty) that did not exist a moment ago:
// Prefix (its first three characters), hexadecimal digits and Extension ("" for none; a "."
// is put in front when missing). No file is left behind. "" on failure.
QString GetUniqueTempFileName(const QString& folder, const QString& prefix, const QString& extension);
// Creates a new folder "~" + hexadecimal digits, owner-only, in the temporary folder; Folder
// gets its name (no trailing "/"). True only when this call created it.
bool CreateTempFolder(QString& folder);
// True when the file exists and is read-only, cannot be opened for reading and writing, or
// another process holds a lock on it (flock or fcntl record lock). False for a folder.
bool IsFileLocked(const QString& fileName);
// Deletes the file (false), or, when it is locked, renames it to the ".$hv" extension,
// replacing a file of that name (true). Failures of either are not reported.
bool DeleteOrRenameFile(const QString& fileName);
// Size of the first entry (in name order) that matches the expanded name, whose last part may
// hold the wildcards * and ?; a folder counts 0; -1 when nothing matches.
qint64 GetFileSizeByName(const QString& fileName);

// Text and paths
QString AppendCharIfMissing(const QString& text, QChar ch);
QString IncludeTrailingSeparator(const QString& text);
bool HasSubString(const QString& subText, const QString& text);
// Percent-encodes the bytes of Text (8-bit text; a QString is taken as UTF-8).
QString URLEncode(const QByteArray& text);
QString URLEncode(const QString& text);

// Shell
// Starts FileName with Parameters split as a shell splits quoted words ("a b" is one word,
// backslashes stay as they are), in Folder as working folder (none when empty), and waits for
// it while processing events; returns its exit code, or 128 + the signal number when a signal
// ended it. A relative FileName is looked for in Folder first, then along PATH. Show lets the
// program write to our output; otherwise its output is discarded. Its input is always empty.
// Raises Exception "System Error.  Code: %d.\r\n..." naming the file (and Folder) when it cannot
// be started.
int RunAndWait(const QString& fileName, const QString& folder, const QString& parameters, bool show);
// The help site's search page address for Topic.
QString HelpSearchURL(const QString& topic);

// Network
QString GetLocalIPAddresses();

// Registry stand-in, Firebird and the client library
// The machine registry stand-in: $HV_REGISTRY_FILE, else /etc/halvera/registry.ini.
QString RegistryFileName();
QString ReadMachineRegistryString(const QString& key, const QString& valueName);
QString GetFirebirdFolder();
QString GetFirebirdBinFolder();
QString LocateClientLibrary(const QString& libraryName);
