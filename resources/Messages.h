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
inline constexpr const char* XmlNoSource = "File name or URL not specified";
inline constexpr const char* XmlReadErrorFmt = "Error read XML data from %s. Error reported: %s";
// A parse error: the parser's description, then where it stopped.
inline constexpr const char* XmlParseErrorFmt = "%s at line %d, column %d";
inline constexpr const char* XmlSaveErrorFmt = "Cannot save file %s: %s";
inline constexpr const char* InvalidIntegerFmt = "'%s' is not a valid integer value";
inline constexpr const char* InvalidBooleanFmt = "'%s' is not a valid boolean value";
inline constexpr const char* InvalidFloatFmt = "'%s' is not a valid floating point value";

// --- utilities and platform
inline constexpr const char* HelpSearchPathFmt = "/index.php/Special:Search?search=%s&go=Go";

// --- HTTP client
inline constexpr const char* DownloadErrorFmt = "Error downloading URL: %s";
// The same with the cause as a second sentence (address, cause).
inline constexpr const char* DownloadErrorCauseFmt = "Error downloading URL: %s. %s";
inline constexpr const char* HttpInvalidUrl = "The address is not a valid http or https URL.";
inline constexpr const char* HttpStatusFmt = "The server answered with HTTP status %d %s.";
inline constexpr const char* HttpStatusCodeFmt = "The server answered with HTTP status %d.";
inline constexpr const char* HttpNoAnswer = "The server sent no HTTP answer.";
inline constexpr const char* HttpStalledFmt = "No data was received for %d seconds.";
inline constexpr const char* HttpStalledMsFmt = "No data was received for %d milliseconds.";
inline constexpr const char* HttpTruncatedFmt = "The connection closed after %d of %d bytes.";
inline constexpr const char* HttpFileCreateFmt = "The file %s could not be created: %s.";
inline constexpr const char* HttpFileWriteFmt = "The file %s could not be written: %s.";

// --- settings file and legacy INI

// --- database

// --- web service

// --- packages

}  // namespace Msg
