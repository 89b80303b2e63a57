#pragma once
#include <QString>

class TXMLConfig;

// The settings file WebUpdate.conf: its sections and keys, the file written when it is
// missing, and the values the main window derives from it.

namespace SettingsKeys {
inline constexpr const char* Internet = "configuration/internet";
inline constexpr const char* Firebird = "configuration/firebird";
inline constexpr const char* Other = "configuration/other";
inline constexpr const char* HV = "configuration/hv";
inline constexpr const char* Medical = "configuration/hv/medical";
}  // namespace SettingsKeys

// The database password of a new settings file (the file keeps it scrambled).
QString DefaultDatabasePassword();

// Writes a complete settings file with default values into Config's FileName, seeded from
// the product's legacy setup INI (the install location's hvsetup.ini, else the one in the
// current folder; its defaults where it lacks a key). The file is readable and writable by
// its owner only and replaces an old one in one step. A failed save is not reported here
// (the following load fails); an unreadable legacy INI raises its error.
void CreateDefaultSettings(TXMLConfig& config);

// Write test: creates and deletes a uniquely named "$hv....tmp" file in Folder (the
// temporary folder when empty); its full name, or "" when no file could be created.
QString GetTempFileNameIn(const QString& folder);

// Address of the update check document: Server with a trailing "/", the download name
// without a trailing "/", then ".aspx".
QString MakeCheckURL(const QString& server, const QString& download);
// Base address of the package downloads: Server and the download name, each with a "/".
QString MakeDownloadURL(const QString& server, const QString& download);
// The common folder's "updates" subfolder, with a trailing separator.
QString MakeUpdatePath(const QString& commonFolder);
// A server-side database folder with its trailing separator: "\" when it holds a "\"
// anywhere, else "/" (an empty folder becomes "/").
QString NormalizeDatabasePath(const QString& path);
