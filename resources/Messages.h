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
// AES cipher
inline constexpr const char* AESInvalidInput = "Invalid input data";
inline constexpr const char* AESInputNotBlockSize = "Input size is not multiple AES block size";
inline constexpr const char* AESPKCSError = "Error decoding in PKCS";
inline constexpr const char* AESInvalidKeyLength = "Invalid AES key length: %d bits (128, 192 or 256 expected)";
inline constexpr const char* AESInvalidContext = "The AES key schedule is not valid";
// INI files and the code page of the product's Windows files
inline constexpr const char* IniCannotRead = "Cannot read the file \"%s\": %s";
inline constexpr const char* IniCannotWrite = "Cannot write the file \"%s\": %s";
inline constexpr const char* IniNotWindows1252 =
    "Cannot write %s/%s to \"%s\": the value holds characters outside the Windows-1252 code page";
inline constexpr const char* IniLineBreakInValue = "Cannot write %s/%s to \"%s\": the value holds a line break";

// --- HTTP client

// --- settings file and legacy INI
inline constexpr const char* IniInvalidIntegerFmt = "'%s' is not a valid integer value";

// --- database

// --- web service

// --- packages

}  // namespace Msg
