#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// File, path and web-text helpers. Small helpers report failure through their result
// (empty text, false, -1) and never raise, unless said otherwise.

// Folders and files
bool ForceDirectoryPath(const QString& folder);
QString GetTempFolder();
QString GetUniqueTempFileName(const QString& folder, const QString& prefix, const QString& extension);
bool CreateTempFolder(QString& folder);
bool IsFileLocked(const QString& fileName);
bool DeleteOrRenameFile(const QString& fileName);
qint64 GetFileSizeByName(const QString& fileName);

// Text and paths
QString AppendCharIfMissing(const QString& text, QChar ch);
QString IncludeTrailingSeparator(const QString& text);
bool HasSubString(const QString& subText, const QString& text);
// Percent-encodes the bytes of Text (8-bit text; a QString is taken as UTF-8).
QString URLEncode(const QByteArray& text);
QString URLEncode(const QString& text);

// Shell
// Starts FileName in Folder with Parameters split as a shell splits quoted words, waits while
// processing events and returns the exit code; raises Exception when it cannot be started.
int RunAndWait(const QString& fileName, const QString& folder, const QString& parameters, bool show);
// The help site's search page address for Topic.
QString HelpSearchURL(const QString& topic);

// Network
QString GetLocalIPAddresses();

// Registry stand-in, Firebird and the client library
QString ReadMachineRegistryString(const QString& key, const QString& valueName);
QString GetFirebirdFolder();
QString GetFirebirdBinFolder();
QString LocateClientLibrary(const QString& libraryName);
