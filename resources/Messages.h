#pragma once
// The program's user-visible texts, exactly as the program shows them.
// Fill placeholders with Format (libs/Format.h). Add new texts in the section of their area.

namespace Msg {

// --- program identity
inline constexpr const char* ProductName = "Halvera";
inline constexpr const char* UpdaterName = "Web Update";
inline constexpr const char* CompanyName = "Dravon Software";
inline constexpr const char* TitleFmt = "%s %s";
inline constexpr const char* AboutCaption = "&About";
inline constexpr const char* ErrorCaption = "Error";
inline constexpr const char* HelpSiteBase = "http://help.halvera.example";

// --- startup and main window

// --- run log

// --- XML configuration store

// --- utilities and platform
inline constexpr const char* HelpSearchPathFmt = "/index.php/Special:Search?search=%s&go=Go";

// --- HTTP client

// --- settings file and legacy INI

// --- database
inline constexpr const char* FbLibraryLoadFmt = "Cannot load the Firebird client library \"%s\": %s";
inline constexpr const char* FbLibraryFunctionFmt = "The function %s was not found in the Firebird client library \"%s\"";
inline constexpr const char* FbParamTooLongFmt = "Range check error: the connection parameter \"%s\" is longer than 255 bytes";
inline constexpr const char* FbNotConnected = "The database is not connected";
inline constexpr const char* FbTransactionNotActive = "The transaction is not active";
inline constexpr const char* FbTransactionParamFmt = "Unknown transaction parameter \"%s\"";
inline constexpr const char* FbStatementNotPrepared = "The statement is not prepared";
inline constexpr const char* FbFieldIndexFmt = "Field index %d is out of range (%d fields)";
inline constexpr const char* FbConversionFmt = "Cannot convert the value \"%s\" to %s";
inline constexpr const char* FbNullConversionFmt = "Cannot convert NULL to %s";
inline constexpr const char* FbErrorCodeFmt = "Firebird error %d";
inline constexpr const char* FbUnsupportedTypeFmt = "Unsupported Firebird column type %d";

// --- web service

// --- packages

}  // namespace Msg
