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
inline constexpr const char* MenuFile = "&File";
inline constexpr const char* MenuServices = "&Services";
inline constexpr const char* MenuAdvanced = "&Advanced";
inline constexpr const char* MenuEdit = "&Edit";
inline constexpr const char* MenuSettings = "&Settings";
inline constexpr const char* MenuView = "&View";
inline constexpr const char* MenuHelp = "&Help";
inline constexpr const char* ActCheck = "Check";
inline constexpr const char* ActUpdate = "Start";
inline constexpr const char* ActAttendedRun = "Run update with confirmations";
inline constexpr const char* ActBackup = "Backup database";
inline constexpr const char* ActRestore = "Restore database";
inline constexpr const char* ActBackupRestore = "Execute Backup/Restore cycle";
inline constexpr const char* ActOnline = "Bring database online";
inline constexpr const char* ActShutdown = "Shutdown database";
inline constexpr const char* ActResetPackage = "Reset Package number";
inline constexpr const char* ActClearCache = "Delete cache files";
inline constexpr const char* ActProperties = "Change";
inline constexpr const char* ActExit = "E&xit";
inline constexpr const char* ActHelpContents = "&Contents";
inline constexpr const char* ActShowDetails = "Show details";
inline constexpr const char* ActShowBackRest = "Verbose Backup/Restore";
inline constexpr const char* ActCopy = "&Copy";
inline constexpr const char* ActSelectAll = "Select &All";
inline constexpr const char* GroupSettings = "Settings";
inline constexpr const char* GroupVersion = "Current Version";
inline constexpr const char* GroupUpdate = "Update";
inline constexpr const char* LabelHVFolder = "HV shared folder:";
inline constexpr const char* LabelMedical = "Medical database:";
inline constexpr const char* LabelEdition = "HV update edition:";
inline constexpr const char* LabelUsersConnected = "Users connected:";
inline constexpr const char* LabelPackage = "Last downloaded update package:";
inline constexpr const char* LabelMetadata = "Metadata version:";
inline constexpr const char* ProgressCaption = "Progress";
inline constexpr const char* StagePrepare = "Prepare";
inline constexpr const char* StageDownload = "Download";
inline constexpr const char* StageUnpack = "Unpack";
inline constexpr const char* StageInstall = "Install updates";
inline constexpr const char* DetailsCaption = "Details";
inline constexpr const char* EditionBasic = "Basic";
inline constexpr const char* EditionCorvani = "Corvani";
inline constexpr const char* AvailablePackageFmt = "Available package %d; Metadata version %d.%d %s";
inline constexpr const char* MetadataUpdateRequired = "\r\nMetadata update required";
inline constexpr const char* NoUpdateAvailable = "No update is available.";
inline constexpr const char* MetadataVersionFmt = "%d.%d";
inline constexpr const char* CloseConfirmFmt = "Do you want to close %s?";
inline constexpr const char* StartupErrorFmt = "Error: %s";
inline constexpr const char* HelpMainPage = "Main Page";
inline constexpr const char* PackageCacheFolderName = "Downloaded Packages";
// Shown by About until the about box arrives: title, then "Version" and the build version.
inline constexpr const char* AboutTextFmt = "%s %s\nVersion %s";

// --- run log
inline constexpr const char* LogFolderName = "Application logs";
inline constexpr const char* LogHeaderFmt = "%s: %s %s (ver. %f)";

// --- XML configuration store

// --- utilities and platform
inline constexpr const char* HelpSearchPathFmt = "/index.php/Special:Search?search=%s&go=Go";

// --- HTTP client

// --- settings file and legacy INI

// --- database

// --- web service

// --- packages

}  // namespace Msg
