/*
 * Holds every text the program shows or writes as an inline constexpr constant in namespace Msg,
 * so each has one definition shared by every file that includes the header. Besides sentences it
 * holds file and folder names, addresses, query templates, SQL statements and a date pattern, and
 * changing those changes what the program builds, not only its wording. Most names ending in Fmt
 * carry printf-style placeholders (%s, %d, %f, %1.1f, %3d, %%), and some names without Fmt carry
 * them too. The arguments given must match those placeholders in number, order and kind. Several
 * texts quote other texts or setting paths word for word, so a change in one may need the same
 * change in another.
 */
#pragma once
// The program's user-visible texts, exactly as the program shows them.
// Fill placeholders with Format (libs/Format.h). Add new texts in the section of their area.

namespace Msg {

// --- program identity
inline constexpr const char* ProductName = "Halvera";
inline constexpr const char* UpdaterName = "Web Update";
inline constexpr const char* CompanyName = "Dravon Software";
// Two strings joined by one blank: ProductName and UpdaterName would give the same words as
// VersionFileDescription.
inline constexpr const char* TitleFmt = "%s %s";
inline constexpr const char* AboutCaption = "&About";
inline constexpr const char* ErrorCaption = "Error";
// The address has no trailing slash, and HelpSearchPathFmt further down starts with one, so the
// two joined give exactly one slash. That search path has no host of its own and needs a base
// address in front. Its & is a query separator, not an accelerator marker.
inline constexpr const char* HelpSiteBase = "http://help.halvera.example";

// --- startup and main window
inline constexpr const char* MenuFile = "&File";
inline constexpr const char* MenuServices = "&Services";
inline constexpr const char* MenuAdvanced = "&Advanced";
inline constexpr const char* MenuEdit = "&Edit";
inline constexpr const char* MenuSettings = "&Settings";
inline constexpr const char* MenuView = "&View";
inline constexpr const char* MenuHelp = "&Help";
// Holds no &, so unlike the menu texts around it this action has no keyboard accelerator.
inline constexpr const char* ActCheck = "Check";
// CliUpdateHelp calls this the window's Start button in its own words, so renaming the action
// leaves that help naming the old label.
inline constexpr const char* ActUpdate = "Start";
// CliOptionAttended quotes this text word for word; a new wording here needs the same change
// there.
inline constexpr const char* ActAttendedRun = "Run update with confirmations";
// CliBackupHelp and CliRestoreHelp quote "Backup database" and "Restore database" as command
// names, so a change to either action text needs the same change in that help.
inline constexpr const char* ActBackup = "Backup database";
inline constexpr const char* ActRestore = "Restore database";
inline constexpr const char* ActBackupRestore = "Execute Backup/Restore cycle";
inline constexpr const char* ActOnline = "Bring database online";
inline constexpr const char* ActShutdown = "Shutdown database";
// CliResetPackageHelp spells out the path File > Advanced > Reset Package number, made of
// MenuFile, MenuAdvanced and this text without their ampersands. A change to any of the three
// needs that help changed by hand.
inline constexpr const char* ActResetPackage = "Reset Package number";
inline constexpr const char* ActClearCache = "Delete cache files";
inline constexpr const char* ActProperties = "Change";
// In a Qt menu, label or button text a & marks the next letter as its keyboard accelerator, here
// the x of Exit. A literal ampersand would have to be written &&, and texts without one, such as
// ActCheck, get no accelerator.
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
// The four stage names of the progress area, listed in the same order as the update run that
// CliUpdateHelp describes: preparation, download, unpack, installation.
inline constexpr const char* StagePrepare = "Prepare";
inline constexpr const char* StageDownload = "Download";
inline constexpr const char* StageUnpack = "Unpack";
inline constexpr const char* StageInstall = "Install updates";
inline constexpr const char* DetailsCaption = "Details";
inline constexpr const char* EditionBasic = "Basic";
inline constexpr const char* EditionCorvani = "Corvani";
// Four placeholders in order: a package number, the two parts of a metadata version, and a string.
// For example 812, 5, 3 and an empty string give "Available package 812; Metadata version 5.3 "
// with a trailing blank.
inline constexpr const char* AvailablePackageFmt = "Available package %d; Metadata version %d.%d %s";
// Begins with a carriage return and a line feed, so wherever it is placed after another text its
// words start on a new line.
inline constexpr const char* MetadataUpdateRequired = "\r\nMetadata update required";
inline constexpr const char* NoUpdateAvailable = "No update is available.";
// The update line while the update check runs, and after it failed.
inline constexpr const char* CheckingForUpdates = "Checking for updates\u2026";
// Holds no reason of its own and sends the reader to the log instead. It pairs with
// CheckingForUpdates above as the two states of the update line.
inline constexpr const char* UpdateCheckFailed = "Update check failed; see the log";
// Major and minor as whole numbers joined by a dot, not a decimal fraction. For example 5 and 12
// give "5.12" while 5 and 1 give "5.1", so versions 5.1 and 5.10 stay apart.
inline constexpr const char* MetadataVersionFmt = "%d.%d";
inline constexpr const char* CloseConfirmFmt = "Do you want to close %s?";
inline constexpr const char* StartupErrorFmt = "Error: %s";
// A termination signal (SIGTERM, Ctrl+C) while an update or a database service runs.
inline constexpr const char* CloseAfterStep =
    "The program was asked to close; it will close when the running step has ended.";
// Ends the operation that a termination signal interrupted (nothing was changed yet).
inline constexpr const char* CloseRequested = "The program was asked to close.";
// The idle users count failed; it is tried again less often until it works.
inline constexpr const char* UsersRefreshFailedFmt = "Users connected: count failed: %s";
// The short form of the users count failure, with no reason. UsersRefreshFailedFmt above is the
// longer line that takes the reason as %s after the same "Users connected:" words as
// LabelUsersConnected.
inline constexpr const char* UsersCountFailed = "count failed";
// Commands whose operation is still to come say so in the run log.
inline constexpr const char* HelpMainPage = "Main Page";
// A folder name, not a sentence, as is LogFolderName below. Both contain a blank, so any command
// line built from a path with them has to keep that path quoted.
inline constexpr const char* PackageCacheFolderName = "Downloaded Packages";

// --- run log
inline constexpr const char* LogFolderName = "Application logs";
// Three strings and a %f. In printf notation %f prints six digits after the point, so a version of
// 1.5 would appear as "1.500000".
inline constexpr const char* LogHeaderFmt = "%s: %s %s (ver. %f)";

// --- XML configuration store
inline constexpr const char* XmlNoSource = "File name or URL not specified";
// Two %s: the source after "from", then the reported error after "Error reported:", with no full
// stop closing the text.
inline constexpr const char* XmlReadErrorFmt = "Error read XML data from %s. Error reported: %s";
// A parse error: the parser's description, then where it stopped.
inline constexpr const char* XmlParseErrorFmt = "%s at line %d, column %d";
inline constexpr const char* XmlSaveErrorFmt = "Cannot save file %s: %s";
inline constexpr const char* XmlUnknownEncodingFmt =
    "The document declares the encoding \"%s\", which this program does not read.";
// The value is shown in single quotes, so an empty value reads as ''. IniInvalidIntegerFmt further
// down holds the same wording as a separate constant, so changing one leaves the other as it was.
inline constexpr const char* InvalidIntegerFmt = "'%s' is not a valid integer value";
inline constexpr const char* InvalidBooleanFmt = "'%s' is not a valid boolean value";
inline constexpr const char* InvalidFloatFmt = "'%s' is not a valid floating point value";

// --- utilities and platform
inline constexpr const char* HelpSearchPathFmt = "/index.php/Special:Search?search=%s&go=Go";
// Two blanks after "System Error." begin the text. The code comes as %d, and the message follows
// on its own line after the carriage return and line feed.
inline constexpr const char* SystemErrorFmt = "System Error.  Code: %d.\r\n%s";
inline constexpr const char* OSFunctionFailed = "A call to an OS function failed";
// Copy and move failures take three %s each: the two paths in double quotes, so a path with blanks
// or a trailing space stays readable, then the reason after the colon. The start texts below
// follow the same pattern with one or two quoted names.
inline constexpr const char* CopyFileFailedFmt = "Cannot copy \"%s\" to \"%s\": %s";
inline constexpr const char* MoveFileFailedFmt = "Cannot move \"%s\" to \"%s\": %s";
inline constexpr const char* StartFileFailedFmt = "Cannot start \"%s\": %s";
inline constexpr const char* StartFileInFolderFailedFmt = "Cannot start \"%s\" in the folder \"%s\": %s";
// AES cipher
inline constexpr const char* AESInvalidInput = "Invalid input data";
inline constexpr const char* AESInputNotBlockSize = "Input size is not multiple AES block size";
inline constexpr const char* AESPKCSError = "Error decoding in PKCS";
// Takes one %d, the key length in bits, although the name lacks Fmt. 128, 192 and 256 are the
// three AES key sizes, so a 20-byte key would read "Invalid AES key length: 160 bits (128, 192 or
// 256 expected)".
inline constexpr const char* AESInvalidKeyLength = "Invalid AES key length: %d bits (128, 192 or 256 expected)";
inline constexpr const char* AESInvalidContext = "The AES key schedule is not valid";
// INI files and the code page of the product's Windows files
inline constexpr const char* IniCannotRead = "Cannot read the file \"%s\": %s";
// Like IniCannotRead above, this takes two %s although its name lacks Fmt: the file in double
// quotes, then the reason after the colon.
inline constexpr const char* IniCannotWrite = "Cannot write the file \"%s\": %s";
// The first two %s are joined by a slash into one path, and the file follows in double quotes.
// Windows-1252 is a single-byte code page, so most characters outside Western European scripts
// cannot be written in it.
inline constexpr const char* IniNotWindows1252 =
    "Cannot write %s/%s to \"%s\": the value holds characters outside the Windows-1252 code page";
inline constexpr const char* IniLineBreakInValue = "Cannot write %s/%s to \"%s\": the value holds a line break";

// --- HTTP client
inline constexpr const char* DownloadErrorFmt = "Error downloading URL: %s";
// The same with the cause as a second sentence (address, cause).
inline constexpr const char* DownloadErrorCauseFmt = "Error downloading URL: %s. %s";
// This and the Http texts after it start with a capital and end with a full stop, so each reads as
// a sentence of its own when it fills the second %s of DownloadErrorCauseFmt. With an address U
// that text reads "Error downloading URL: U. The server sent no HTTP answer."
inline constexpr const char* HttpInvalidUrl = "The address is not a valid http or https URL.";
// The status code as %d and the reason phrase as %s, for example 404 and "Not Found".
// HttpStatusCodeFmt is the form for an answer without a reason phrase.
inline constexpr const char* HttpStatusFmt = "The server answered with HTTP status %d %s.";
inline constexpr const char* HttpStatusCodeFmt = "The server answered with HTTP status %d.";
inline constexpr const char* HttpNoAnswer = "The server sent no HTTP answer.";
// Seconds and milliseconds have separate texts, and neither converts a unit. For example a stall
// of 1500 ms needs HttpStalledMsFmt with 1500, not this text with 1.5.
inline constexpr const char* HttpStalledFmt = "No data was received for %d seconds.";
inline constexpr const char* HttpStalledMsFmt = "No data was received for %d milliseconds.";
// Two %d: bytes received, then bytes expected. For example 500 and 1000 give "The connection
// closed after 500 of 1000 bytes."
inline constexpr const char* HttpTruncatedFmt = "The connection closed after %d of %d bytes.";
inline constexpr const char* HttpFileCreateFmt = "The file %s could not be created: %s.";
inline constexpr const char* HttpFileWriteFmt = "The file %s could not be written: %s.";

// --- settings file and legacy INI
inline constexpr const char* IniInvalidIntegerFmt = "'%s' is not a valid integer value";
// Settings file WebUpdate.conf and its reset marker
inline constexpr const char* SettingsFileName = "WebUpdate.conf";
// Shares its base name with SettingsFileName and differs only in its extension.
inline constexpr const char* ResetMarkerFileName = "WebUpdate.reset";
// CommonFolderMarkerFileName, LegacyIniFileName and ProgramSetupIniName hold the same file name as
// three separate constants. PropertiesImportHint and ImportDialogFilter spell it out once more, so
// renaming the file means changing all five.
inline constexpr const char* CommonFolderMarkerFileName = "hvsetup.ini";
inline constexpr const char* LegacyIniFileName = "hvsetup.ini";
inline constexpr const char* UpdatesFolderName = "updates";
// Ends with a slash, the form CliConfigHelp gives for a stored server address. CheckQueryFmt
// appends "?id=" right after an address.
inline constexpr const char* DefaultUpdateServer = "https://update.halvera.example/";
inline constexpr const char* DefaultDownloadName = "hvrelease";
// SYSDBA is the built-in administrator account of a Firebird server; CliShutdownHelp names it as
// the one user that can still attach after a shutdown.
inline constexpr const char* DefaultDatabaseUser = "SYSDBA";
inline constexpr const char* SettingsResetting = "Application setting resetting to default values";
inline constexpr const char* ConfigFileCreatingFmt = "Config file %s does not exist. Creating.";
// Three %s: the settings file, the folder, then the reason after the colon.
inline constexpr const char* SettingsFileCreateErrorFmt = "Cannot create the settings file %s in the folder %s: %s";
inline constexpr const char* ConfigFileReadingFmt = "Reading config file %s";
inline constexpr const char* InvalidCommonFolderFmt = "Folder \"%s\" is not valid %s folder";
inline constexpr const char* SettingUpdatePathFmt = "Setting update path to \"%s\"";
inline constexpr const char* UpdatePathReadOnlyFmt =
    "Folder \"%s\" is read only or you don't have permittions to write in it";
inline constexpr const char* ValidCommonFolderFmt = "Found valid %s folder \"%s\"";
// The folder goes right before "bin" with no separator, so it has to end with one. For example a
// folder /opt/firebird/ gives "/opt/firebird/bin".
inline constexpr const char* GbakNotFoundFmt =
    "The Firebird backup program was not found in \"%sbin\". Check if the Firebird server package was installed.";
inline constexpr const char* FirebirdFoundFmt = "Found the Firebird installation in folder \"%s\"";
inline constexpr const char* BackupUsesServices = "The Firebird backup will use server services.";

// --- database
inline constexpr const char* FbLibraryLoadFmt = "Cannot load the Firebird client library \"%s\": %s";
// Two %s: the function name first, then the library in double quotes.
inline constexpr const char* FbLibraryFunctionFmt =
    "The function %s was not found in the Firebird client library \"%s\"";
// The limit of 255 bytes is part of the text, as 65535 is in FbServiceParamTooLongFmt, so a change
// of the limit that is checked needs these texts changed by hand.
inline constexpr const char* FbParamTooLongFmt =
    "Range check error: the connection parameter \"%s\" is longer than 255 bytes";
inline constexpr const char* FbNotConnected = "The database is not connected";
inline constexpr const char* FbTransactionNotActive = "The transaction is not active";
inline constexpr const char* FbTransactionParamFmt = "Unknown transaction parameter \"%s\"";
inline constexpr const char* FbStatementNotPrepared = "The statement is not prepared";
// Two %d: the index asked for, then the number of fields. For example 7 and 5 give "Field index 7
// is out of range (5 fields)".
inline constexpr const char* FbFieldIndexFmt = "Field index %d is out of range (%d fields)";
inline constexpr const char* FbConversionFmt = "Cannot convert the value \"%s\" to %s";
inline constexpr const char* FbNullConversionFmt = "Cannot convert NULL to %s";
inline constexpr const char* FbErrorCodeFmt = "Firebird error %d";
inline constexpr const char* FbUnsupportedTypeFmt = "Unsupported Firebird column type %d";
// The error text comes first and the database after "while connecting to", so any attach error is
// wrapped without being reworded.
inline constexpr const char* FbAttachFailedFmt = "%s (while connecting to %s)";
// A database given as a bare path names no server for the services manager.
// PropertiesDefaultDBPath shows the server:path form this text asks for.
inline constexpr const char* FbServiceNoServer =
    "The database services need the name of the database server (a database given as server:path)";
inline constexpr const char* FbServiceParamTooLongFmt =
    "Range check error: the service parameter \"%s\" is longer than 65535 bytes";
inline constexpr const char* FbServiceBusy = "A database service request is still running on this connection";
inline constexpr const char* FbServiceBadReply =
    "The database server's services manager sent an answer that cannot be read";
// Connection and version probe
inline constexpr const char* ServerVersionUnknown = "Unknown";
inline constexpr const char* ConnectingFmt = "Connecting to %s using %s";
// A server version string with its major and minor parts, then the SQL dialect, each number as %d.
inline constexpr const char* ServerVersionFmt = "Server: %s (%d.%d); Dialect: %d";
inline constexpr const char* ClientVersionFmt = "Client: %s (%d.%d)";
inline constexpr const char* CheckingDBVersion = "Checking current DB version";
// The metadata version as two %d joined by a dot, then the last downloaded package number.
inline constexpr const char* DBVersionFmt = "Metadata: %d.%d, Last downloaded package: %d";
inline constexpr const char* UsersConnectedFmt = "Users connected: %d";

// --- web service
// Update check
inline constexpr const char* CheckingServerFmt = "Checking web server \"%s\" for updates";
// An address followed directly by "?id=" and a number. An address that already held a query would
// end up with two question marks.
inline constexpr const char* CheckQueryFmt = "%s?id=%d";
inline constexpr const char* ResetRequested = "Application setting requested to be reset";
inline constexpr const char* FileNotCreatedFmt = "File %s can not be created";
// Two versions as %1.1f, one digit after the point. For example 2 prints as "2.0", and a version
// with two decimals loses its second one.
inline constexpr const char* OutdatedVersionFmt = "Outdated version %1.1f, upgrade to %1.1f is required.";
// A count as %d and a string. "package(s)" avoids a choice between singular and plural: 1 gives
// "Available 1 update package(s) for X".
inline constexpr const char* AvailablePackagesFmt = "Available %d update package(s) for %s";
// A required value of a server answer that is missing or empty (the element's path).
inline constexpr const char* AnswerValueMissingFmt = "The update server's answer has no value for %s";
// "Update required" dialog
inline constexpr const char* NewVersionCaption = "Update required";
// Four placeholders in order: %s, %1.1f, %s, %s. The two carriage-return line-feed pairs leave an
// empty line before the sentence about the link.
inline constexpr const char* NewVersionTextFmt =
    "In order to install %s updates, a new version %1.1f of %s is required. Please download and restart %s "
    "program.\r\n\r\nClick on the URL link below to begin the download.";
// Ends with a slash while DownloadPagePath starts without one, so the two joined give one slash
// between them.
inline constexpr const char* DownloadPageBase = "https://www.halvera.example/";
inline constexpr const char* DownloadPagePath = "Downloads/Update/";
inline constexpr const char* NewVersionOK = "OK";
// Web login
inline constexpr const char* LoginCaption = "Login";
inline constexpr const char* LoginGroupFmt = "Logging to %s web site";
inline constexpr const char* LoginUserLabel = "&User name:";
inline constexpr const char* LoginPasswordLabel = "&Password:";
inline constexpr const char* LoginRemember = "&Remember this information";
inline constexpr const char* LoginButton = "Login";
inline constexpr const char* LoginCancelButton = "Cancel";
// Starts with "?" and so fits after an address without a query. The user name goes after u= and
// the password after p=, in that order.
inline constexpr const char* LoginQueryFmt = "?u=%s&p=%s";
// The same message as ConnectErrorFmt with advice added. Both take the address as %s.
inline constexpr const char* ConnectRetryFmt = "Error connecting to %s. Check connection and try again.";
inline constexpr const char* ConnectErrorFmt = "Error connecting to %s";
// Client version report
inline constexpr const char* ReportAddressFmt = "%s%s?id=%d&db=%s&img=%s&web=%s&upg=%s&note=%s";
// Three strings separated by "; ", the last one after "Last update: ".
inline constexpr const char* ReportNoteFmt = "%s; %s; Last update: %s";
// Three %d joined by dots; for example 2, 1 and 5 give "2.1.5".
inline constexpr const char* ReportVersionFmt = "%d.%d.%d";
// With ReportReading as its %s it reads "Update Reading database information"; ReportSending fills
// it the same way.
inline constexpr const char* ReportProgressFmt = "Update %s database information";
inline constexpr const char* ReportReading = "Reading";
inline constexpr const char* ReportSending = "Sending";
inline constexpr const char* ReportDone = "Done";
inline constexpr const char* ReportSent = "Information sent";
inline constexpr const char* ReportErrorFmt = "Error updating. %s";
inline constexpr const char* ReportDescriptionFmt = "Description returned: %s";
// Names the same table user_registered that PackageNumberSql updates.
inline constexpr const char* ReportNoRegistration = "The table user_registered of the medical database holds no row";

// --- packages
// Package archive reader
inline constexpr const char* CannotOpenFileFmt = "Cannot open file \"%s\". %s";
// As in CannotOpenFileFmt, the second %s follows a full stop, so the reason reads as a sentence of
// its own after the quoted file.
inline constexpr const char* CannotCreateFileFmt = "Cannot create file \"%s\". %s";
inline constexpr const char* ZipIndexOutOfRange = "Index out of range.";
inline constexpr const char* ZipCRCErrorFmt = "CRC Error in \"%s\".";
inline constexpr const char* ZipInflateError = "Error";
inline constexpr const char* ZipUnsafeEntryNameFmt =
    "The archive \"%s\" is refused: its entry \"%s\" has an unsafe name "
    "(an absolute path, a drive letter or a \"..\" part).";
// The third %s is a feature text: ZipFeatureZip64, ZipFeatureEncryption, or ZipFeatureMethodFmt
// filled first with a method number. For method n and entry a.txt the text reads "... its entry
// "a.txt" uses compression method n, which this program does not read." ZipUnsupportedArchiveFmt
// takes the same feature texts for the whole archive.
inline constexpr const char* ZipUnsupportedEntryFmt =
    "The archive \"%s\" cannot be unpacked: its entry \"%s\" uses %s, which this program does not read.";
inline constexpr const char* ZipUnsupportedArchiveFmt =
    "The archive \"%s\" cannot be unpacked: it uses %s, which this program does not read.";
inline constexpr const char* ZipFeatureZip64 = "ZIP64";
inline constexpr const char* ZipFeatureEncryption = "encryption";
inline constexpr const char* ZipFeatureMethodFmt = "compression method %d";
// The archive, then the entry, in the same order as ZipUnsafeEntryNameFmt.
inline constexpr const char* ZipSymbolicLinkFmt =
    "The archive \"%s\" is refused: its entry \"%s\" is a symbolic link, which a package may not hold.";
// "The archive ... is incomplete or damaged: <reason> Delete it ..."
inline constexpr const char* ZipDamagedFmt =
    "The archive \"%s\" is incomplete or damaged: %s Delete it from the package cache and run the update again.";
// This and the reasons after it fill the second %s of ZipDamagedFmt, between its colon and "Delete
// it", so each starts in lower case and ends with a full stop. With this reason the text reads
// "... is incomplete or damaged: it does not begin like a ZIP archive (...). Delete it from the
// package cache ...".
inline constexpr const char* ZipNotAnArchive =
    "it does not begin like a ZIP archive (a web page or other data may have been saved in its place).";
inline constexpr const char* ZipTruncatedFmt =
    "it ends before its table of contents lists every entry (%d entries read).";
// Two %d: the count the table of contents lists, then the count found. For example 12 and 10 give
// "its table of contents lists 12 entries, but the archive holds only 10."
inline constexpr const char* ZipMoreRecordsFmt =
    "its table of contents lists %d entries, but the archive holds only %d.";
inline constexpr const char* ZipUnlistedEntryFmt = "its entry \"%s\" is missing from its table of contents.";
inline constexpr const char* ZipEntryMismatchFmt =
    "its entry \"%s\" does not match what its table of contents says about it.";
inline constexpr const char* ZipMisplacedDirectory =
    "its table of contents does not stand where its end record says it does.";
// Database-update command file and its pre-check
inline constexpr const char* ListIndexOutOfBoundsFmt = "List index out of bounds (%d)";
inline constexpr const char* PreprocessDBUpdatesFmt = "Preprocess database updates %s";
inline constexpr const char* CheckingCaption = "Checking";
// Download and cache
inline constexpr const char* PackageFileNameFmt = "hvpack_%d.zip";
inline constexpr const char* EditionFolderQuorvel = "quorvel";
inline constexpr const char* EditionFolderKq4 = "kq4_mvt";
inline constexpr const char* PrepareDownload = "Prepare download";
inline constexpr const char* CreatingTempFolder = "Creating temporary folder";
inline constexpr const char* FailedToCreateTempFolder = "Failed to create temporary folder.";
inline constexpr const char* CheckPackageFolder = "Check package folder";
inline constexpr const char* DownloadingPackageFmt = "Downloading package %d";
inline constexpr const char* DownloadCaption = "Download";
// A question with the package number. PackageExistsSkippingFmt and PackageExistsOverwritingFmt
// below are log lines for its two outcomes and take the same number.
inline constexpr const char* PackageExistsOverwriteFmt = "Package %d already exists, do you want to overwrite it?";
inline constexpr const char* PackageExistsSkippingFmt = "Package %d exists, skipping";
inline constexpr const char* PackageExistsOverwritingFmt = "Package %d exists, overwriting";
inline constexpr const char* SavingPackageFmt = "Saving package %d (%s)";
inline constexpr const char* SavingCaption = "Saving";
inline constexpr const char* DownloadDone = "Done";
inline constexpr const char* DownloadingFileFmt = "Downloading file %s";
inline constexpr const char* CopyingFileFmt = "Copying file %s to %s";
inline constexpr const char* CopyCaption = "Copy";
// Guarded delete and the package cache
inline constexpr const char* CannotDeleteFileWarning = "Warning: Cannot delete file: ";
// The doubled backslash of the literal is one backslash in the shown text.
inline constexpr const char* CannotDeleteSystemFolder = "Error: Cannot delete folder: (\\).  This is a system folder.";
// Ends with a colon and a blank and has no placeholder, so the folder is appended after it, not
// inserted. CannotDeleteFileWarning above and UnpackPackageTrace below work the same way.
inline constexpr const char* RemovingFolder = "Removing Folder: ";
// A question with no placeholder; ClearingCacheFmt names the folder being cleared, and
// FolderDeletedFmt and FolderNotDeletedFmt report how it ended.
inline constexpr const char* ClearCacheConfirm =
    "This will clear all cached packages from this computer. Installed updates will not be deleted. Continue?";
inline constexpr const char* ClearingCacheFmt = "Clearing cached packages in %s";
inline constexpr const char* FolderDeletedFmt = "Folder \"%s\" deleted";
inline constexpr const char* FolderNotDeletedFmt =
    "The folder \"%s\" could not be deleted completely; some of its files are still there.";
// Unpack
inline constexpr const char* UnpackingPackageFmt = "Unpacking package %d";
// The file name, then its size in bytes as %d inside the parentheses.
inline constexpr const char* ExtractingFileFmt = "Extracting file %s (%d bytes)";
inline constexpr const char* UnpackCaption = "Unpack";
inline constexpr const char* UnpackPackageTrace = "UnpackPackage: Package=";
inline constexpr const char* CannotCreateFolderFmt = "Cannot create folder \"%s\".";
// A sentence with no placeholder. It reads as a second sentence after CannotCreateFolderFmt, which
// ends with a full stop.
inline constexpr const char* TargetNotReplaceable =
    "It already exists and its path is not one the program may delete or replace.";

// --- command line (hvupdate)
inline constexpr const char* CliProgramName = "hvupdate";
// Four strings, the middle two inside the parentheses.
inline constexpr const char* CliVersionFmt = "%s (%s %s) %s";
// The second line is indented by seven blanks, the length of "Usage: ", so both lines start
// "hvupdate" in the same column. Texts for the terminal break lines with \n, not \r\n. Like
// CliVerbUsageFmt, CliVerbHelpHint and CliConfigHelp, this text spells out "hvupdate" itself
// instead of using CliProgramName, so a renamed program needs each of them changed.
inline constexpr const char* CliUsage =
    "Usage: hvupdate VERB [options]\n"
    "       hvupdate --version | --help\n";
inline constexpr const char* CliVerbsHeading = "Verbs:";
inline constexpr const char* CliVerbHelpHint = "Run \"hvupdate VERB --help\" for a verb's options.";
inline constexpr const char* CliVerbUsageFmt = "Usage: hvupdate %s [options]";
inline constexpr const char* CliOptionsHeading = "Options:";
// Exit codes: each entry is "  N  text"; deeper-indented lines continue it.
inline constexpr const char* CliExitCodesHeading = "Exit codes:";
// The exit-code texts start in lower case and end without a full stop, because each is printed
// after its number as the rule above describes.
inline constexpr const char* CliExitSuccess = "success";
inline constexpr const char* CliExitUpToDate = "the installation is up to date";
inline constexpr const char* CliExitFailure = "failure; the error is printed on standard error";
inline constexpr const char* CliExitUsage = "usage error";
inline constexpr const char* CliExitPackagesAvailable = "the update server offers newer packages";
inline constexpr const char* CliExitNotInstalled =
    "nothing was installed because the other users were not to be disconnected";
// The continuation line starts with blanks, which marks it as part of this entry under the
// exit-code rule; the line break is written by hand.
inline constexpr const char* CliExitWithWarnings =
    "everything was installed, with warnings: an installer program failed or a script\n"
    "     was missing from its package (the run log and the warning name them)";
// SIGTERM is signal 15 on Linux, and 143 is 128 plus 15, the usual shell exit code of a program
// ended by that signal. The continuation lines are indented with blanks, as the exit-code list
// requires.
inline constexpr const char* CliExitInterrupted =
    "interrupted by Ctrl+C (SIGINT); 143 ended by SIGTERM. While an update or a database\n"
    "       service runs, the program first finishes the running step: an update stops before\n"
    "       its next package (at once while it has changed nothing yet), a database service or\n"
    "       the backup/restore cycle runs to its end";
inline constexpr const char* CliOptionHelp = "show this help";
// Lists the positive answers; CliOptionNo names the opposite ones. CliOptionYesOnly further down
// is the form that lists only OK and Yes.
inline constexpr const char* CliOptionYes = "answer every question with yes (Yes, OK, Retry)";
inline constexpr const char* CliOptionNo = "answer every question with no (No, Cancel, Abort)";
inline constexpr const char* CliStatusSummary =
    "Check the installation and the update server, and show the version state";
// The help texts are broken into lines by hand with \n and print as written, so new wording needs
// its own breaks to keep the width.
inline constexpr const char* CliStatusHelp =
    "Runs the startup checks of the window program: settings file, database, connected users,\n"
    "update server. Prints the run-log lines (the same run-log file is written) and a summary.\n"
    "An earlier update run that did not finish is made safe first (see the README: the run\n"
    "journal), and said so in the summary.";
inline constexpr const char* CliScriptSummary = "Run one SQL script against the installation's database";
inline constexpr const char* CliScriptHelp =
    "Loads the settings and checks the database as the window program does, then runs the SQL script\n"
    "FILE (written for Firebird's isql) the way an update runs its scripts: in one transaction,\n"
    "committed when every statement succeeded, rolled back at the first error. The run-log lines\n"
    "are printed and written to the run-log file.";
inline constexpr const char* CliMissingArgumentFmt = "%s is missing.";
inline constexpr const char* CliUnknownVerbFmt = "Unknown verb \"%s\".";
inline constexpr const char* CliUnknownOptionFmt = "Unknown option \"%s\" for %s.";
inline constexpr const char* CliMissingValueFmt = "Option \"%s\" needs a value.";
inline constexpr const char* CliUnexpectedArgumentFmt = "Unexpected argument \"%s\".";
inline constexpr const char* CliNoVerb = "No verb given.";
inline constexpr const char* CliConflictingOptions = "--yes and --no exclude each other.";
inline constexpr const char* CliUsageHintFmt = "Run \"%s --help\" for help.";
inline constexpr const char* CliQuestionInterrupted = "Interrupted at the question; nothing more was done.";
// The question is shown in double quotes. CliQuestionRefusedYesFmt further down is the same text
// offering only --yes.
inline constexpr const char* CliQuestionRefusedFmt =
    "A question needs an answer, and none can be given here: \"%s\". Run again with --yes or --no.";
inline constexpr const char* CliDialogRefusedFmt =
    "The dialog \"%s\" needs an answer that the command line can not give.";
// Two strings around an arrow, a question and the answer given, for example "Continue? -> Yes".
inline constexpr const char* CliQuestionAnsweredFmt = "%s -> %s";
// The answers come in brackets after the question. The trailing blank keeps the typed answer apart
// from the closing bracket.
inline constexpr const char* CliAnswerPromptFmt = "%s [%s] ";
inline constexpr const char* CliPackageAvailable = "Package available on the server:";
inline constexpr const char* CliServerMetadata = "Metadata version on the server:";
inline constexpr const char* CliServerMessage = "Message from the server:";
inline constexpr const char* CliQuestionRefusedYesFmt =
    "A question needs an answer, and none can be given here: \"%s\". Run again with --yes.";
// The first %s stands before the colon, and the proposed file comes in double quotes at the end.
inline constexpr const char* CliFileRefusedFmt =
    "%s: the backup file is not given, and it can not be asked here. Run again with --file FILE "
    "(the proposed file is \"%s\").";
inline constexpr const char* CliCanceled = "Canceled; nothing was done.";
// %3d pads the percentage to three characters, and %% prints one percent sign. For example 7 gives
// "  7%" and 100 gives "100%", so the line keeps its width while it counts up.
inline constexpr const char* CliProgressFmt = "%s %3d%% %s";
inline constexpr const char* CliOptionFile =
    "the backup file on the database server (asked on a terminal when not given)";
inline constexpr const char* CliOptionDated = "also keep a copy of the backup named with the date and time";
inline constexpr const char* CliOptionVerbose =
    "report every step of the server's backup and restore (into the run-log file; printed when not on a terminal)";
inline constexpr const char* CliOptionYesOnly = "answer every question with yes (OK, Yes)";
inline constexpr const char* CliBackupSummary = "Back up the database through the database server";
// ".original" here is the text of OriginalExtension, so a change to one needs the other changed
// too.
inline constexpr const char* CliBackupHelp =
    "Backs up the database as the \"Backup database\" command does: a copy of the database file\n"
    "(\".original\", when the server is this computer), then the server's backup into FILE.\n"
    "On a terminal the progress is one updating line; the server's output lines go to the\n"
    "run-log file, and with --verbose when standard output is not a terminal also to it.";
inline constexpr const char* CliRestoreSummary = "Restore the database from a backup file";
inline constexpr const char* CliRestoreHelp =
    "Restores the database as the \"Restore database\" command does, from FILE. Replacing an\n"
    "existing database is a question: --yes answers it; without a terminal it is refused.";
inline constexpr const char* CliCycleSummary = "Shut down, back up, restore and bring the database online";
inline constexpr const char* CliCycleHelp =
    "Runs the backup/restore cycle: shutdown, backup to the default backup file, restore from it,\n"
    "and the database online again on every exit. Asks first: --yes answers.";
inline constexpr const char* CliShutdownSummary = "Shut the database down, ending every connection";
// Asks twice, and names SYSDBA, the value of DefaultDatabaseUser, as the one user that can still
// attach.
inline constexpr const char* CliShutdownHelp =
    "Forces the database offline: every connection ends, only SYSDBA can attach. Asks first\n"
    "(twice): --yes answers.";
inline constexpr const char* CliOnlineSummary = "Bring the database online again";
inline constexpr const char* CliOnlineHelp = "Brings a shut-down database online again. Asks first: --yes answers.";
inline constexpr const char* CliUsersSummary = "List the connections to the database";
inline constexpr const char* CliUsersHelp =
    "Lists the connections to the database: user, address, process id and process.";
inline constexpr const char* CliUpdateSummary = "Install every package the update server offers";
// Names the setting other/rehearse and points to plan --help, whose text is CliPlanHelp. The
// rehearsal steps are described there, not here.
inline constexpr const char* CliUpdateHelp =
    "Runs the startup checks, then the update run of the window's Start button: login to the web\n"
    "site, download, unpack, installation and the version report, with the same run-log lines.\n"
    "The login uses --user with the password in the first line of the file --password-file, else\n"
    "the remembered login, else asks on the terminal. With --rehearse (or the setting\n"
    "other/rehearse) the pending database updates are first rehearsed on a copy of the database\n"
    "(see plan --help); when a command fails there, the run stops before the database is shut\n"
    "down, prints the rehearsal's report and changes nothing.";
inline constexpr const char* CliOptionAttended =
    "ask as \"Run update with confirmations\" does (warning, backup, cycle)";
inline constexpr const char* CliOptionUser = "the web site's user name (with --password-file)";
inline constexpr const char* CliOptionPasswordFile = "file whose first line is the web site's password";
inline constexpr const char* CliOptionSettingPasswordFile = "file whose first line is the password to store";
inline constexpr const char* CliUserNeedsPasswordFile = "--user and --password-file go together.";
inline constexpr const char* CliPasswordFileFmt = "Cannot read the password file \"%s\": %s";
inline constexpr const char* CliLoginRefused = "The web site refused the login.";
// Both prompts end with a blank so the typed text does not touch the colon. The user prompt takes
// the site as %s.
inline constexpr const char* CliUserPrompt = "User name for %s: ";
inline constexpr const char* CliPasswordPrompt = "Password: ";

// --- script executor (statements of SQL scripts run as isql runs them)
inline constexpr const char* FbTransactionActive = "The transaction is already active";
inline constexpr const char* ScriptUnterminatedFmt =
    "Expected end of statement, encountered end of file: the statement in line %d has no terminator \"%s\"";
inline constexpr const char* ScriptBadTerminatorFmt =
    "Invalid terminator \"%s\" in line %d: a terminator cannot contain -, *, /, ' or \"";
inline constexpr const char* ScriptUnknownSetFmt = "Unknown command \"%s\" in line %d";
inline constexpr const char* ScriptUnsupportedFmt = "The command \"%s\" in line %d cannot be run in an update script";
inline constexpr const char* ScriptNulByteFmt =
    "The statement in line %d contains a NUL byte; the script file is damaged";
inline constexpr const char* ScriptDialectFmt = "Invalid SQL dialect \"%s\" in line %d";
inline constexpr const char* ScriptConnectNameFmt = "CONNECT in line %d names no database";
// States the rule in its own words: SET TRANSACTION may only follow a COMMIT of the statements
// before it.
inline constexpr const char* ScriptSetTransactionFmt =
    "SET TRANSACTION in line %d follows statements that are not committed yet; put COMMIT before it";
// The value in double quotes comes first and the line second; only ON and OFF are named as valid.
inline constexpr const char* ScriptAutoDDLValueFmt = "SET AUTODDL takes ON or OFF, not \"%s\", in line %d";

// --- database services
// Backup
inline constexpr const char* BackupCaptionFmt = "Backup %s to ...";
inline constexpr const char* BackupFilePrompt = "Backup file name:";
// Three %s, each in double quotes: database, server, backup file.
inline constexpr const char* BackupConfirmFmt =
    "This process will backup the database \"%s\" on server \"%s\" to file \"%s\". Continue?";
inline constexpr const char* BackupCanceled = "Backup canceled";
inline constexpr const char* DatabaseNotLocal = "Database is not on local server";
inline constexpr const char* FileSavedFmt = "File %s saved";
inline constexpr const char* CopyFileErrorFmt = "Error copy file, error retuned: \"%s\"";
inline constexpr const char* CannotSaveCopy = "Can not save copy of database.";
inline constexpr const char* StartingBackupFmt = "Starting backup %s database to %s";
inline constexpr const char* BackupProgress = "Backup";
// Hours, minutes and seconds as three %d, so the duration has to be split first. For example 3725
// seconds gives 1, 2 and 5: "Backup complete in 1 h. 2 min 5 sec." RestoreCompleteInFmt works the
// same way.
inline constexpr const char* BackupCompleteInFmt = "Backup complete in %d h. %d min %d sec.";
inline constexpr const char* CopyOriginalBackupFmt = "Copy original backup file %s to %s";
inline constexpr const char* DatedCopyErrorFmt =
    "Error copying the backup file. DOS error returned: \"%s\" , trying alternative way";
inline constexpr const char* BackupComplete = "Backup complete";
// Three strings with a blank only between the first two; for example A, B and C give "A BC".
inline constexpr const char* DatedBackupFileFmt = "%s %s%s";
// A Qt date-time pattern: four-digit year, two-digit month and day, a dash, then hours on the
// 24-hour clock, minutes and seconds, all zero-padded. Names made with it therefore sort in time
// order and hold no colon.
inline constexpr const char* DatedBackupTimeFormat = "yyyyMMdd-HHmmss";
// Each extension begins with its dot, so it is appended to a file name as it stands.
inline constexpr const char* BackupExtension = ".fbk";
inline constexpr const char* OriginalExtension = ".original";
inline constexpr const char* MovedAsideExtension = ".copy";
// The backup file dialog
inline constexpr const char* SelectFileOK = "OK";
inline constexpr const char* SelectFileBrowse = "Browse";
inline constexpr const char* SelectFileCancel = "Cancel";
inline constexpr const char* SelectBackupFileTitle = "Select Backup File";
// Pairs of a description and its pattern, all separated by |. There are three pairs here, the last
// matching every file; ImportDialogFilter has two pairs.
inline constexpr const char* BackupFileFilter =
    "Interbase Backup Files (*.gbk)|*.gbk|Firebird Backup Files (*.fbk)|*.fbk|All Files (*.*)|*.*";
// Restore and the backup/restore cycle
inline constexpr const char* RestoreCaptionFmt = "Restore %s from ...";
// Three %s in double quotes: database, server, backup file, in the same order as BackupConfirmFmt.
inline constexpr const char* RestoreConfirmFmt =
    "This process will restore the database \"%s\" on server \"%s\" from backup file \"%s\". Continue?";
// A separate question for a database that already exists, with the database in double quotes as
// its one %s.
inline constexpr const char* RestoreOverwriteFmt = "This process will overwrite existing database \"%s\", Continue?";
inline constexpr const char* RestoreCanceled = "Restore canceled";
inline constexpr const char* RenameBeforeRestore = "Rename original database file before restore process";
inline constexpr const char* CannotRenameOriginal = "Can not rename original database. Overriding.";
inline constexpr const char* RestoreOverCopiedFmt =
    "Can not rename original database. Overriding; its copy is kept in %s.";
// Each of these refusals ends with "The database is left as it is." RestoreOthersAttachedFmt takes
// the number of other connections as %d, and RestoreAttachmentsUnknownFmt takes the reason the
// count failed.
inline constexpr const char* RestoreWithoutCopyFmt =
    "The database %s was not restored: the backup before could not save a copy of it, and without one "
    "a failed restore could lose it. The database is left as it is.";
inline constexpr const char* RestoreOthersAttachedFmt =
    "The database %s was not restored: %d other connection(s) to it still exist; a restore now could lose "
    "what they write. The database is left as it is.";
inline constexpr const char* RestoreAttachmentsUnknownFmt =
    "The database %s was not restored: its connections could not be counted (%s). The database is left as it is.";
// Two %s: the file left behind, then the name it was kept under.
inline constexpr const char* LeftoverKeptFmt =
    "The file %s left by an earlier restore was kept as %s; delete it only when the database is known to be good.";
inline constexpr const char* FailedRestoreSuffix = ".failed";
inline constexpr const char* DatabasePutBackFmt = "The restore failed; the database %s was put back as it was.";
inline constexpr const char* DatabasePutBackKeptFmt =
    "The restore failed; the database %s was put back as it was, the file the restore left is kept as %s.";
// Three %s: the file that holds the intact database, where it belongs, then a reason in
// parentheses.
inline constexpr const char* DatabaseNotPutBackFmt =
    "The restore failed and the database could not be put back: the intact database is %s; move it back to %s "
    "(%s).";
inline constexpr const char* StartingRestoreFmt = "Starting restore of %s database from %s";
inline constexpr const char* RestoreProgress = "Restore";
inline constexpr const char* RestoreCompleteInFmt = "Restore complete in %d h. %d min %d sec.";
inline constexpr const char* RestoreComplete = "Restore complete";
inline constexpr const char* BackupRestoreConfirm = "Backup and Restore the database?";
// Shutdown and online
inline constexpr const char* ShutdownConfirm =
    "Shutdown the database. Users will NOT be able to connect to the database, and any current connection will "
    "be terminated!\rContinue?";
// Like ShutdownConfirm above and OnlineConfirm below, this breaks lines with a lone carriage
// return, while most other dialog texts use \r\n.
inline constexpr const char* ShutdownWarning =
    "All current users will be forced to disconnect and work that has not been saved will be lost!\rContinue?";
inline constexpr const char* OnlineConfirm =
    "Bring the database back online. Users will be able to reconnect the database.\rContinue?";
// Each of these four texts takes the database as %s. The offline and active lines report how a
// shutdown and an online command ended.
inline constexpr const char* ShuttingDownFmt = "Shutting down %s database";
inline constexpr const char* DatabaseOfflineFmt = "Database %s - offline";
inline constexpr const char* BringingOnlineFmt = "Bringing %s database online";
inline constexpr const char* DatabaseActiveFmt = "Database %s - active";
// Connected users
inline constexpr const char* ConnectedUsersCaption = "Users Connected to Medical Database";
// The first of four column headings in the order user, address, process id, process, the same
// order as CliUsersHelp lists them.
inline constexpr const char* ConnectedUsersColUser = "User";
inline constexpr const char* ConnectedUsersColAddress = "IP Address";
inline constexpr const char* ConnectedUsersColPid = "PID";
inline constexpr const char* ConnectedUsersColProcess = "Process";
inline constexpr const char* ConnectedUsersOK = "OK";
// --- scripts and programs of database updates
inline constexpr const char* LoadingScriptFmt = "Loading script %s";
// The text holds the setting's full path and value,
// configuration/other/skipnonexistingscriptcommands=true, so a renamed setting needs this text
// changed.
inline constexpr const char* ScriptMissingSkippedFmt =
    "File %s not exists, options set to skip (configuration/other/skipnonexistingscriptcommands=true), skipping";
inline constexpr const char* ExecuteScriptFmt = "Execute script %s";
inline constexpr const char* ScriptErrorFmt = "Error executing script \"%s\". %s";
// A script's source is framed by these three texts, each starting with "!". Every line of the
// source gets "!" and two blanks in front of it.
inline constexpr const char* ScriptSourceBegin = "! === Script source: ";
inline constexpr const char* ScriptSourceLineFmt = "!  %s";
inline constexpr const char* ScriptSourceEnd = "! === end script.";
inline constexpr const char* ChangeDirectoryFailedFmt = "Can't change current directory to \"%s\"";
// Statement number and line as two %d, then the message after a lone carriage return.
inline constexpr const char* ScriptStatementErrorFmt = "Statement: %d; Line: %d\r%s";
inline constexpr const char* ScriptSwitchingFmt = "Switching: \"%s\" => \"%s\"";
// Statement number and line as two %d; the text ties the immediate commit to SET AUTODDL ON.
inline constexpr const char* ScriptDDLCommittedFmt = "Statement %d (line %d) committed at once (SET AUTODDL ON)";
inline constexpr const char* UpdateTransactionName = "UpdateTransaction";
inline constexpr const char* ExecuteFileFmt = "Execute file %s";
inline constexpr const char* ProgramSetupIniName = "hvsetup.ini";
// Wraps the file in double quotes inside the switch. For example C:\a b\hvsetup.ini gives /i="C:\a
// b\hvsetup.ini", which keeps the blank inside one argument.
inline constexpr const char* ProgramIniSwitchFmt = "/i=\"%s\"";
// The program and its exit code. The text says the installation goes on, as WarningProgramExitFmt
// records the same case for the warnings list.
inline constexpr const char* ProgramExitCodeFmt = "The program %s ended with exit code %d; the installation goes on";

// --- installation of packages
inline constexpr const char* NoPackagesToInstall = "No packages to install";
// One %d, the number of users or services still connected. Lines are broken with \r\n, and the
// bracketed lines spell out what the Yes and No buttons do.
inline constexpr const char* ForceCloseUsersFmt =
    "To successfully install this update all users must close Halvera and all Services must be shutdown.\r\n"
    "There are still: %d users or services connected.\r\nWould you like to force close these connections?\r\n"
    " [Yes] = Will disconnect all users, and proceed with update\r\n [No] = Will cancel the update";
inline constexpr const char* UsersConnectedIgnoringFmt = "%d users connected, ignoring";
inline constexpr const char* ReadyToBackupFmt =
    "Are you ready to backup the database %s before running the update process?";
// The doubled carriage return leaves an empty line between the question and the warning. The %s
// follows "making a backup".
inline constexpr const char* SkipBackupFmt =
    "Are you sure you want to skip making a backup %s?\r\rIn case of an error, the database may become unusable. If "
    "this "
    "should occur you will have to restore the database from last good backup.";
inline constexpr const char* BackupSkippedFmt = "The backup process is being skipped.   %s";
inline constexpr const char* InstallingPackageFmt = "Installing package %d";
inline constexpr const char* InstallingMetadataFmt = "Installing metadata update %s in package %d";
// The leading blanks indent these log lines: one blank for a step, two for the items under it, as
// in UpdateFilesFmt, ScriptFileFmt and UpdateContentFmt.
inline constexpr const char* CopyUpdateFiles = " Copy update files";
inline constexpr const char* UpdateFilesFmt = "  Update %s";
inline constexpr const char* NoUpdateFiles = " There are no update files to install";
inline constexpr const char* SetPackageNumberFmt = " Update %s, set package number %d";
inline constexpr const char* BackupRestoreAfterUpdate =
    "All update files have been installed successfully.\rBecause of this metadata update, it is highly recommended "
    "that you backup and restore database to recompute indexes, clear space left by deleted records and check overall "
    "database validity.\rDo you want to perform the backup/restore of the database now?";
inline constexpr const char* ProcessMetadataUpdate = "Process metadata update.";
inline constexpr const char* ApplyingUpdateCaption = "Applying update";
inline constexpr const char* PreparsedCommandFmt = "Preparsed command: \"%s\"";
inline constexpr const char* UnknownExtensionFmt = "Unknown extension in command \"%s\", skipping";
inline constexpr const char* ScriptFileFmt = "  Script file %s";
inline constexpr const char* UpdateContentFmt = "  Update content, folder \"%s\"";
inline constexpr const char* MoveFolderFmt = "MoveFolder: Moving Folder %s to %s";
inline constexpr const char* DestinationNotCreatedFmt = "Destination path \"%s\" can not be created";
// An SQL statement, not a text a user sees. The %d is written into the SQL text as a number, and
// 'NOW' is the Firebird literal for the current date and time.
inline constexpr const char* PackageNumberSql = "update user_registered set user_registered.a_2=%d,last_update='NOW'";
// Also SQL: marks the row with the given update number as installed and stamps it with 'NOW'.
inline constexpr const char* PackageInstalledSql =
    "update user_updates set installed=1,install_date='NOW' where update_number=%d";
// The reason, then a second string after a lone carriage return.
inline constexpr const char* PackageNumberFailedFmt = "Recording the package number failed: %s\r%s";

// The update run
inline constexpr const char* InstallPathNotWritableFmt =
    "Path to install updates \"%s\" is read-only or not accessible. Please verify the path and permissions to create "
    "files on the drive";
inline constexpr const char* MetadataChangesWarning =
    "Installing updates will require metadata changes in database. For this reason, all users must be disconnected at "
    "the time of update";
inline constexpr const char* AbortedByUser = "Aborted by user";
inline constexpr const char* AuthenticationError = "Authentication error";
// The address stands alone on the line after \n, so it can be copied whole.
inline constexpr const char* NoBrowserFmt =
    "No web browser could be started. Open this address in a browser on any computer:\n%s";
// Three %s: the setting, its value in double quotes, then what the dialog shows instead.
inline constexpr const char* PropertiesUnreadableFmt = "%s: \"%s\" could not be read; the dialog shows %s";
inline constexpr const char* PropertiesUnreadableTitle = "The settings file could not be read completely:";
inline constexpr const char* PropertiesReplaceUnreadableFmt =
    "The settings file holds values that could not be read:\n%s\n\nReplace them with the values shown?";
inline constexpr const char* SyncFailedFmt = "The files in %s could not be written to disk: %s";
inline constexpr const char* DatabaseNotOnlineFmt =
    "The database %s is shut down (%s): the practice cannot work with it. Bring it online with Database > "
    "Online, or \"hvupdate online --yes\".";
// The three shutdown mode names are lower-case words that fit the parenthesis of
// DatabaseNotOnlineFmt above; for example "(single-user)".
inline constexpr const char* ShutdownModeMaintenance = "maintenance";
inline constexpr const char* ShutdownModeSingle = "single-user";
inline constexpr const char* ShutdownModeFull = "full shutdown";
inline constexpr const char* CliDatabaseState = "Database state:";
inline constexpr const char* CliDatabaseOnline = "online";
inline constexpr const char* PackageFailedFmt = "Package %d: %s";
// Five placeholders in order: database update, script, statement number, line, message.
// CommandFailedFmt is the shorter form with one command in place of the script and statement.
inline constexpr const char* ScriptCommandFailedFmt = "database update %s, script %s, statement %d (line %d): %s";
inline constexpr const char* CommandFailedFmt = "database update %s, %s: %s";
// Follows another error, which is why it starts with "After that error". The %s is the clean-up's
// own reason.
inline constexpr const char* CleanUpFailedFmt = "After that error, the clean-up failed too: %s";
inline constexpr const char* AllUpdatesInstalled = "All updates installed successfully";
// The warnings follow on a new line. WarningScriptSkippedFmt and WarningProgramExitFmt start in
// lower case and end without a full stop, so they read as items of that list.
inline constexpr const char* AllUpdatesInstalledWithWarningsFmt = "All updates installed, with warnings:\n%s";
inline constexpr const char* ScriptFileMissingFmt = "The script file \"%s\" does not exist";
inline constexpr const char* WarningScriptSkippedFmt =
    "the script %s of the database update %s was missing and skipped";
inline constexpr const char* WarningProgramExitFmt = "the program %s of the database update %s ended with exit code %d";
// Four %s: where, by whom and since when the other run holds the lock, then the lock file to
// delete. RunLockTakenOverFmt uses the same first three.
inline constexpr const char* RunLockHeldFmt =
    "Another update of this installation is running on %s by %s since %s. Wait until it has finished; if that run "
    "has ended without cleaning up, delete the file \"%s\".";
inline constexpr const char* RunLockTakenOverFmt = "Taking over the lock of an ended update run on %s by %s since %s";
inline constexpr const char* RunLockCreateFmt = "Cannot create the lock file \"%s\": %s";

// What an update run would do (hvupdate plan)
inline constexpr const char* CliPlanSummary = "Show what an update run would do, changing nothing";
// The empty line in the middle is a \n standing alone between two lines of the help.
inline constexpr const char* CliPlanHelp =
    "Logs in to the web site, downloads and unpacks the packages the update server offers (the\n"
    "downloads stay in the package cache), then prints per package its database updates with the\n"
    "blocks still to apply against the database's metadata version and their commands, its file\n"
    "updates, and whether the run would back the database up and force the other users off.\n"
    "Neither the database nor the common folder is changed; the login is as for update.\n"
    "\n"
    "With --rehearse the database is also backed up online (it stays in use), the backup restored\n"
    "into a scratch database beside it, and every pending block of every package run on that\n"
    "copy as the update would run it; installer programs are not run. Printed per package and\n"
    "command: applied, or failed with the statement's number, line and text and the server's\n"
    "message; then the metadata version the copy reached. The scratch database and the backup\n"
    "file are removed afterwards (--keep keeps them and says where); a rehearsal cut off\n"
    "half-way leaves them to the program's next start on this computer, which removes them.\n"
    "Exit code 1 when a command failed.";
inline constexpr const char* PlanNothing = "No packages to install: the database is up to date.";
// The plan's lines nest by indentation. A package starts at column 0, a database update or file
// update at 2 blanks, a block at 4 and a command at 6. A new kind of line has to keep this depth.
inline constexpr const char* PlanPackageFmt = "Package %d";
inline constexpr const char* PlanDBUpdateFmt = "  Database update %s";
inline constexpr const char* PlanBlockPendingFmt = "    %s  to apply";
inline constexpr const char* PlanBlockAppliedFmt = "    %s  applied already, skipped";
inline constexpr const char* PlanCommandFmt = "      %s";
// Indented like PlanCommandFmt, for a command an earlier run finished before it ended.
inline constexpr const char* PlanCommandDoneFmt =
    "      %s (finished by an earlier run that did not end: not run again)";
inline constexpr const char* PlanFileUpdateFmt = "  File update %s";
inline constexpr const char* PlanNoFileUpdates = "  No file updates";
// From and to as strings, for example "Metadata version: 5.3 -> 5.4".
inline constexpr const char* PlanMetadataFmt = "Metadata version: %s -> %s";
inline constexpr const char* PlanBackupFmt = "Database backup before installing: %s";
// The %s takes PlanYes or PlanNo, and the %d the number of connections now. For example: "Other
// users forced off: yes (3 connected now)".
inline constexpr const char* PlanLogoutFmt = "Other users forced off: %s (%d connected now)";
// PlanYes and PlanNo are lower-case words, so they read right after the colon in PlanBackupFmt and
// PlanLogoutFmt.
inline constexpr const char* PlanYes = "yes";
inline constexpr const char* PlanNo = "no";

// --- package number reset, the about box and the version resource, hvupdate reset-package
inline constexpr const char* NewNumberCaption = "Updating package number";
inline constexpr const char* NewNumberWarning =
    "Do not change this value unless instructed to do so. This can damage existing installation and/or database.";
inline constexpr const char* NewNumberLabel = "New package number:";
inline constexpr const char* ButtonOK = "OK";
inline constexpr const char* ButtonCancel = "Cancel";
inline constexpr const char* ResetPackageNumberFmt = "Reset package number %d to %d";
// The number asked for first, then the number the database holds.
inline constexpr const char* ResetPackageNotRecordedFmt =
    "The package number %d was not recorded; the database holds package number %d.";
// The number given, then the two bounds. CliResetPackageHelp writes the range as 100 to 999999 in
// its own text, so a change of the bounds needs that text changed too.
inline constexpr const char* NewNumberOutOfRangeFmt = "The package number %d is outside %d to %d; nothing was changed.";
inline constexpr const char* VersionFileDescription = "Halvera Web Update";
inline constexpr const char* VersionLegalCopyright = "Copyright (C) 2025";
inline constexpr const char* VersionComments = "Keeps a Halvera installation up to date from the update server.";
inline constexpr const char* AboutFormCaption = "About";
inline constexpr const char* AboutVersionPrefix = "version ";
// Major, minor, release and build as four %d. For example 2, 1, 5 and 340 give "2.1, Release 5
// (Build 340)".
inline constexpr const char* AboutVersionFmt = "%d.%d, Release %d (Build %d)";
inline constexpr const char* AboutCompanySeparator = " by ";
inline constexpr const char* AboutFlagDebug = "Debug";
inline constexpr const char* AboutFlagPreRelease = "Pre-Release";
inline constexpr const char* AboutFlagPrivate = "Private";
inline constexpr const char* AboutFlagSpecial = "Special";
inline constexpr const char* AboutBuiltPrefix = "Built: ";
inline constexpr const char* AboutLanguagePrefix = "Language: ";
// A system name, then its major, minor and build numbers.
inline constexpr const char* AboutSystemFmt = "%s, version %d.%d (Build %d)";
inline constexpr const char* AboutMemoryFmt = "Memory free: %d KB";
inline constexpr const char* AboutNoVersionInfo = "Unable to load version info resource";
inline constexpr const char* CliResetPackageSummary = "Set the installed package number recorded in the database";
inline constexpr const char* CliResetPackageHelp =
    "Runs the startup checks, then records N as the installed package number, as File > Advanced >\n"
    "Reset Package number does: the red run-log line, the database's version re-read and the update\n"
    "check again. N is a whole number from 100 to 999999. The change is confirmed on the terminal\n"
    "(Enter cancels) or with --yes; without a terminal and without --yes it is refused.";
// A text first, then the question on a new line with the old and new package numbers.
inline constexpr const char* CliResetPackageConfirmFmt = "%s\nSet the installed package number from %d to %d?";
// The two bounds as %d, then the refused input in double quotes.
inline constexpr const char* CliResetPackageNumberFmt =
    "The package number must be a whole number from %d to %d, not \"%s\".";
inline constexpr const char* CliResetPackageUnchangedFmt =
    "The installed package number is %d already; nothing was changed.";

// --- settings dialog, advanced properties, form settings and the config verb
inline constexpr const char* PropertiesPage = "Properties";
inline constexpr const char* PropertiesGroupUpdate = "Update";
inline constexpr const char* PropertiesGroupFirebird = "Firebird/Interbase";
inline constexpr const char* PropertiesGroupHalvera = "Halvera";
inline constexpr const char* PropertiesURL = "URL:";
inline constexpr const char* PropertiesDownloadLink = "Download link:";
inline constexpr const char* PropertiesProxy = "Proxy:";
inline constexpr const char* PropertiesProxyPassword = "Proxy password:";
inline constexpr const char* PropertiesProxyPlaceholder = "from the environment (https_proxy), or none";
// Gives the same three proxy choices as CliConfigHelp: an address, "none" to go direct, or empty
// to follow the environment variables it names.
inline constexpr const char* PropertiesProxyHint =
    "The proxy to the update server, such as http://user@proxy.example:3128/; \"none\" goes direct; empty follows "
    "https_proxy, http_proxy, all_proxy and no_proxy";
inline constexpr const char* PropertiesCheckEmpty = "Check for empty files in archive";
inline constexpr const char* PropertiesUseGbak = "Use GBAK for backup/restore";
inline constexpr const char* PropertiesFBPath = "Path to firebird installation folder:";
inline constexpr const char* PropertiesCommonFolder = "Halvera common folder:";
inline constexpr const char* PropertiesBrowseCmnHint = "Path to Halvera common folder";
inline constexpr const char* PropertiesBrowseNetHint = "Browse for folder in local network";
inline constexpr const char* PropertiesDatabaseHeading = "Database path and login:";
inline constexpr const char* PropertiesPath = "Path";
inline constexpr const char* PropertiesUser = "Username";
inline constexpr const char* PropertiesPassword = "Password";
inline constexpr const char* PropertiesTest = "Test";
inline constexpr const char* PropertiesHelp = "&Help";
inline constexpr const char* PropertiesImport = "Import";
inline constexpr const char* PropertiesImportHint = "Import settings from hvsetup.ini";
inline constexpr const char* PropertiesOK = "OK";
inline constexpr const char* PropertiesCancel = "Cancel";
// The doubled backslashes of the literal are single ones in the text. The value is a server, a
// colon and a folder ending in a backslash, the server:path form that FbServiceNoServer asks for.
inline constexpr const char* PropertiesDefaultDBPath = "127.0.0.1:C:\\GDBMED\\";
// Database as %s, dialect as %d, then charset and library as %s.
inline constexpr const char* PropertiesInfoFmt = "%s (Dialect %d, charset %s); Library: %s";
inline constexpr const char* PropertiesHelpTopicFmt = "Web Update %s";
inline constexpr const char* CannotSaveChangesFmt =
    "Can not save changes, check if you have permissions to write to \"%s\"";
inline constexpr const char* SuccessfullyConnectedFmt = "Successfully connected to %s";
inline constexpr const char* ImportDialogTitle = "Configuration File";
inline constexpr const char* ImportDialogFilter = "HV Configuration file (hvsetup.ini)|hvsetup.ini|All Files (*.*)|*.*";
inline constexpr const char* BrowseFolderDefaultTitle = "Select folder...";
// The same code page rule as IniNotWindows1252, stated for the password field.
inline constexpr const char* PasswordNotWindows1252 =
    "The password holds characters outside the Windows-1252 code page; the settings file cannot keep it.";
inline constexpr const char* AdvancedCaption = "Advanced properties";
inline constexpr const char* AdvancedDatabaseName = "Database name:";
inline constexpr const char* AdvancedCharset = "Charset:";
inline constexpr const char* AdvancedDialect = "Dialect:";
inline constexpr const char* AdvancedLibrary = "Firebird client DLL:";
// Firebird character set names separated by commas with no blanks. AdvancedDialects uses the same
// form for its two dialects, 1 and 3.
inline constexpr const char* AdvancedCharsets =
    "NONE,OCTETS,ASCII,UNICODE_FSS,SJIS_0208,EUCJ_0208,DOS437,DOS850,DOS865,ISO8859_1,ISO8859_2,ISO8859_3,"
    "ISO8859_4,ISO8859_5,ISO8859_6,ISO8859_7,ISO8859_8,ISO8859_9,ISO8859_13,DOS852,DOS857,DOS860,DOS861,DOS863,"
    "CYRL,DOS737,DOS775,DOS858,DOS862,DOS864,DOS866,DOS869,WIN1250,WIN1251,WIN1252,WIN1253,WIN1254,NEXT,WIN1255,"
    "WIN1256,WIN1257,KSC_5601,BIG_5,GB_2312";
inline constexpr const char* AdvancedDialects = "1,3";
inline constexpr const char* FormSettingsFileName = "AutoSettings";
inline constexpr const char* DuplicateItemName = "Duplicate item name";
inline constexpr const char* RegistryUserFileName = "registry.ini";
inline constexpr const char* RegistryCannotWriteFmt = "Cannot write the registry key \"%s\": %s";
inline constexpr const char* RegistryReadOnlyStore = "the store was opened for reading only";
inline constexpr const char* CliConfigSummary = "Show the settings, change one, or test the database login";
// Continuation lines are indented with blanks so they stand under the descriptions. The text names
// settings by their paths, so a renamed setting needs it changed too.
inline constexpr const char* CliConfigHelp =
    "hvupdate config              prints the settings in effect (the passwords as ***)\n"
    "hvupdate config set KEY VALUE  writes one setting, as the settings dialog writes the file\n"
    "hvupdate config set PASSWORDKEY [--password-file F]  writes a password (hv/medical/password,\n"
    "                             internet/proxypassword) from the file's first line, else from\n"
    "                             standard input (not echoed on a terminal); never as an argument\n"
    "hvupdate config test         tests the database login with the settings\n"
    "KEY is a setting's path as the file holds it (for example internet/server or hv/medical/path;\n"
    "the leading \"configuration/\" may be given). Passwords are stored scrambled, the server\n"
    "address with a trailing \"/\". internet/proxy is the proxy to the update server\n"
    "(http://user@proxy.example:3128/), \"none\" to go direct, or empty to follow https_proxy,\n"
    "http_proxy, all_proxy and no_proxy. internet/publickeys holds the minisign public keys that\n"
    "packages must be signed with (the base64 lines of their .pub files, separated by blanks);\n"
    "empty, packages are not signature-checked. A missing settings file is created with defaults\n"
    "first.";
// The unknown key, then the list of known settings as one string.
inline constexpr const char* CliConfigUnknownKeyFmt = "Unknown setting \"%s\". Settings: %s";
inline constexpr const char* CliConfigUnknownActionFmt = "Unknown config action \"%s\" (set or test).";
inline constexpr const char* CliConfigSetUsage = "config set needs a KEY and a VALUE.";
inline constexpr const char* CliConfigNotBooleanFmt = "\"%s\" is not a Boolean value (TRUE or FALSE) for %s.";
inline constexpr const char* CliConfigNotIntegerFmt = "\"%s\" is not a whole number for %s.";
inline constexpr const char* CliConfigWrittenFmt = "%s written to %s";
inline constexpr const char* CliConfigFileFmt = "Settings file: %s";
// Three asterisks whatever the length of the password, so the mask reveals nothing about it.
inline constexpr const char* CliConfigPasswordMask = "***";

// Downloads that survive a bad line: resume, retries, checksums, the terminal's progress line
inline constexpr const char* HttpFileReadFmt = "The file %s could not be read: %s.";
// The range as the server sent it, in double quotes, then the byte the download asked to start
// from as %d.
inline constexpr const char* HttpRangeMismatchFmt =
    "The server answered with the range \"%s\" where byte %d was asked for.";
// Bytes received first, bytes the server announced second.
inline constexpr const char* HttpLengthMismatchFmt = "The file received has %d bytes where the server announced %d.";
// Five placeholders: the file, the reason, the wait in seconds to one decimal, the retry number
// and the retry limit. For example 2.5 seconds on retry 1 of 5 reads "trying again in 2.5 s (retry
// 1 of 5)".
inline constexpr const char* DownloadRetryFmt =
    "The transfer of %s failed (%s); trying again in %1.1f s (retry %d of %d)";
// The file, then the byte at which the download continues.
inline constexpr const char* DownloadResumingFmt = "Continuing the download of %s at byte %d";
inline constexpr const char* DownloadRestartingFmt =
    "The update server cannot continue the download of %s; it starts over";
inline constexpr const char* NoChecksumOfferedFmt =
    "Package %d: no checksum offered by the update server; packages without one are checked only when they are "
    "unpacked";
inline constexpr const char* ChecksumVerifiedFmt = "Package %d matches its SHA-256 checksum";
// The package number and a name in parentheses, then the server's sum and the file's sum. A
// SHA-256 sum written in hexadecimal is 64 characters long.
inline constexpr const char* ChecksumMismatchFmt =
    "Package %d (%s) failed its integrity check and was deleted: the update server's SHA-256 is %s, the downloaded "
    "file's is %s";
inline constexpr const char* ChecksumInvalidFmt =
    "The checksum the update server offers for package %d is not a SHA-256 sum: \"%s\"";
// The parts of the progress line arrive as strings the caller has already formatted: name, amount
// done, total, speed per second and time left. The Unknown form drops total and time left, and the
// Done form gives the elapsed time instead.
inline constexpr const char* CliTransferFmt = "%s: %s of %s, %s/s, %s left";
inline constexpr const char* CliTransferUnknownFmt = "%s: %s, %s/s";
inline constexpr const char* CliTransferDoneFmt = "%s: %s in %s, %s/s";

// SHA-256 sums (OpenSSL's libcrypto): the library's reason, or none when it gave none
inline constexpr const char* Sha256FailedFmt = "The SHA-256 sum could not be computed: %s";
inline constexpr const char* Sha256NoReason = "the cryptographic library gave no reason";

// The proxy to the update server (the setting, else the environment as curl reads it)
inline constexpr const char* ProxySourceSetting = "the setting internet/proxy";
// Fills the second %s of ProxyNameFmt, as ProxySourceSetting does. For example, with https_proxy
// and an address P the result is "the proxy P (from the environment variable https_proxy)", which
// reads right after "by" or "through" in the proxy texts below.
inline constexpr const char* ProxySourceEnvironmentFmt = "the environment variable %s";
inline constexpr const char* ProxyInvalidFmt = "The proxy address \"%s\" is not a valid proxy address.";
inline constexpr const char* ProxySchemeUnsupportedFmt =
    "The proxy scheme \"%s\" of \"%s\" is not supported; use http, socks5 or socks5h.";
// (proxy address, where it came from)
inline constexpr const char* ProxyNameFmt = "the proxy %s (from %s)";
// 407 is the HTTP status of a proxy that wants a login. ProxyLoginRefusedFmt takes the status as
// %d.
inline constexpr const char* ProxyLoginMissingFmt =
    "The connection was refused by %s: it asks for a login (HTTP status 407 Proxy Authentication Required). Give the "
    "proxy's user name in its address and its password in the settings.";
inline constexpr const char* ProxyLoginRefusedFmt =
    "The connection was refused by %s: it did not accept the user name and password (HTTP status %d).";
inline constexpr const char* ProxyUnreachableFmt = "The update server could not be reached through %s: %s";
inline constexpr const char* CheckingServerViaProxyFmt = "Checking web server \"%s\" for updates through %s";
inline constexpr const char* CliConfigProxyPasswordInAddress =
    "The proxy's password is not taken in its address on the command line; set internet/proxypassword with "
    "--password-file FILE or from standard input.";
// States why passwords are not taken as arguments: any user can read a process's arguments in the
// process list.
inline constexpr const char* CliConfigPasswordArgument =
    "A password is not taken as an argument: every user could read it in the process list. Give it with "
    "--password-file FILE, or leave the value out to type it (or pipe it) on standard input.";
inline constexpr const char* CliConfigPasswordPrompt = "Password for %s: ";

// Signed packages: minisign signatures checked against the keys the practice trusts
inline constexpr const char* TrustedKeyInvalidFmt =
    "\"%s\" in internet/publickeys is not a minisign public key (the base64 line of a minisign .pub file).";
inline constexpr const char* TrustedKeyTwiceFmt = "The key %s is given twice in internet/publickeys.";
inline constexpr const char* SignaturesNotChecked =
    "Packages are not signature-checked: no trusted keys are set (internet/publickeys)";
// The package number as %d, then the key as %s.
inline constexpr const char* SignatureVerifiedFmt = "Package %d is signed by the trusted key %s";
inline constexpr const char* VerifyingSignatureFmt = "Checking the signature of package %d";
// (package number, archive name, reason)
inline constexpr const char* SignatureRefusedFmt =
    "Package %d (%s) was refused: %s It is not kept in the package cache, and nothing was installed.";
// Each reason that fills SignatureRefusedFmt starts in lower case and ends with a full stop,
// because it stands between "was refused:" and "It is not kept". Here the first %s is the
// signature file and the second the trusted keys.
inline constexpr const char* SignatureMissingFmt =
    "the update server offers no signature %s for it, and with trusted keys set (%s) every package must be signed by "
    "one of them.";
inline constexpr const char* SignatureMalformedFmt = "its signature %s is not a minisign signature.";
inline constexpr const char* SignatureUnknownKeyFmt =
    "it is signed with the key %s, which is not one of the trusted keys (%s).";
inline constexpr const char* SignatureMismatchFmt =
    "its signature by the key %s does not match the file: the file was changed after it was signed.";
inline constexpr const char* SignatureCommentAlteredFmt =
    "the trusted comment of its signature by the key %s was changed after signing.";
// Three %s: the key, the trusted comment as signed, then the archive name that has to follow
// "file:" in that comment.
inline constexpr const char* SignatureOtherFileFmt =
    "its signature by the key %s was made for another file: its trusted comment is \"%s\", where \"file:%s\" is "
    "required.";
inline constexpr const char* SignatureUnreadableFmt = "The package %s could not be read for its signature check: %s";
inline constexpr const char* SodiumInitFailed = "The signature check could not start: libsodium failed to initialise.";
inline constexpr const char* CannotDeleteRefusedFmt = "The refused package %s could not be deleted: %s";
// Stands where the list of trusted keys would be shown when that list is empty.
inline constexpr const char* TrustedKeysNone = "none (packages are not signature-checked)";
inline constexpr const char* TrustedKeysLabel = "Trusted package keys:";

// --- backup verification before an update
inline constexpr const char* VerifyingBackup = "Verifying backup";
// (backup file, scratch database)
inline constexpr const char* VerifyingBackupFmt = "Verifying backup %s: test restore into %s";
// (metadata version, package number, tables, rows, seconds)
inline constexpr const char* BackupVerifiedFmt =
    "Backup verified: metadata version %s, package %d, %d tables with %s rows match the database (%d sec.)";
// Names the setting path configuration/other/verifybackup in its text.
inline constexpr const char* BackupNotVerified =
    "The backup is not verified before the update (configuration/other/verifybackup is FALSE)";
// (backup file, error)
inline constexpr const char* VerifyRestoreFailedFmt =
    "The backup %s failed its verification: it could not be restored (%s). Nothing was changed; the backup is kept for "
    "inspection.";
inline constexpr const char* VerifyReadFailedFmt =
    "The backup %s could not be verified: reading the database or its restored copy failed (%s). Nothing was changed; "
    "the backup is kept for inspection.";
// (backup file, database, differences)
inline constexpr const char* VerifyMismatchFmt =
    "The backup %s does not match the database %s: %s. Nothing was changed; the backup is kept for inspection.";
// (database's, copy's)
inline constexpr const char* VerifyMetadataDiffersFmt = "metadata version %s in the database, %s in the backup";
// This and the other difference texts around it start in lower case and end without a full stop,
// so joined they fit the third %s of VerifyMismatchFmt before ". Nothing was changed".
// VerifyRowsDifferFmt below takes its row counts as %s, so they arrive already formatted as text.
inline constexpr const char* VerifyPackageDiffersFmt = "package number %d in the database, %d in the backup";
// (table, database's rows, copy's rows)
inline constexpr const char* VerifyRowsDifferFmt = "table %s has %s rows in the database, %s in the backup";
inline constexpr const char* VerifyTableMissingFmt = "table %s is missing from the backup";
inline constexpr const char* VerifyTableExtraFmt = "table %s is in the backup but not in the database";
// (scratch database, error)
inline constexpr const char* ScratchNotRemovedFmt = "The scratch database %s could not be removed: %s";
// (scratch database or its backup file, start of the cut-off check or rehearsal)
inline constexpr const char* LeftScratchRemovedFmt =
    "Removed %s, left by a backup check or rehearsal that started %s and was cut off.";
inline constexpr const char* PropertiesVerifyBackup = "Verify the backup before the update";

// Run journal: one record per step of a run that changes the installation, for recovery and resume
inline constexpr const char* JournalWriteFmt = "Cannot write the run journal %s: %s";
inline constexpr const char* JournalNotRenamed = "it could not be renamed";
// Three %s for when, where and by whom the run started, then its last step after the semicolon.
inline constexpr const char* InterruptedRunFmt =
    "An earlier update run did not finish: started %s on %s by %s; its last step: %s.";
inline constexpr const char* InterruptedRunInProgressFmt =
    "An update run started %s on %s by %s is still running; its journal is left to it.";
inline constexpr const char* RecoveryBroughtOnline = "That run had shut the database down: it is online again.";
inline constexpr const char* RecoveryOnlineFailedFmt =
    "That run had shut the database down, and it could not be brought online: %s";
inline constexpr const char* RecoveryUnpackRemovedFmt = "That run's unpack folder %s was removed.";
inline constexpr const char* RecoveryPuttingBackFmt =
    "That run was cut off during the restore of %s: the database moved aside to %s is put back.";
inline constexpr const char* RecoveryDoneFmt = "cut off; made safe by the next start on %s";
inline constexpr const char* RecoveryNothingToDo = "Nothing of that run needed to be undone.";
inline constexpr const char* RecoveryIncompleteFmt =
    "The installation is not safe yet: the journal %s stays, and the next start tries again.";
inline constexpr const char* RecoveryIncompleteStopsRun =
    "An earlier update run that did not finish could not be made safe (see the red lines above); "
    "this run changes nothing.";
inline constexpr const char* CliExitEarlierRunInterrupted = "an earlier update run did not finish; see the log";
// Both texts report work skipped because an earlier run of the same update finished it: a whole
// command here, a single statement by number and line below.
inline constexpr const char* ResumeCommandSkippedFmt =
    "%s of %s was finished by an earlier run of this update: not run again";
inline constexpr const char* ResumeStatementSkippedFmt =
    "Statement %d (line %d) was committed by an earlier run of this update: not run again";

// Rollback of the last update run
inline constexpr const char* ActRollback = "Roll back the last update...";
inline constexpr const char* CliRollbackSummary = "Return the installation to the state before the last update run";
inline constexpr const char* CliRollbackHelp =
    "Restores the database from the backup the last update run (finished, failed or cut off) made\n"
    "before its changes into a new file and swaps it in (the current database is kept beside it\n"
    "under a dated name), removes the files that run moved into the common folder and puts back\n"
    "the files they replaced, and removes that run's packages from the package cache. Every user\n"
    "is disconnected. Refused when the run made no backup, the backup is missing, or another run\n"
    "holds the lock. Asks first; --yes answers the question.";
inline constexpr const char* RollbackNoRunFmt = "There is no update run to roll back: %s holds no journal of one.";
// The refusals that name a run start alike, with its start time first and the computer second;
// RollbackBackupMissingFmt adds the backup file as a third %s.
inline constexpr const char* RollbackDoneAlreadyFmt = "The update run started %s on %s was rolled back already.";
inline constexpr const char* RollbackNoBackupFmt =
    "The update run started %s on %s cannot be rolled back: it made no backup of the database before "
    "its changes.";
inline constexpr const char* RollbackBackupMissingFmt =
    "The update run started %s on %s cannot be rolled back: its backup %s is missing.";
inline constexpr const char* RollbackNotLocalFmt =
    "The database can be rolled back only on the database server's own computer; %s is on %s.";
// Two %s for the run's start and computer, then the backup. The pair of \n leaves an empty line
// before the explanation.
inline constexpr const char* RollbackConfirmFmt =
    "Roll the installation back to the state before the update run started %s on %s?\n\n"
    "The database is replaced by the backup %s (the current one is kept beside it), the files that run "
    "put into the common folder are removed and the files they replaced put back. Every user is "
    "disconnected.";
inline constexpr const char* RollbackCanceled = "Rollback canceled";
inline constexpr const char* RollbackRestoringFmt = "Restoring the backup %s into %s";
inline constexpr const char* RollbackRestoreFailedFmt = "The backup %s could not be restored: %s";
inline constexpr const char* RollbackSwappedFmt =
    "The database %s is the one from before the update run; the one it replaced is kept as %s.";
inline constexpr const char* RollbackFileRemovedFmt = "Removed %s";
inline constexpr const char* RollbackFilePutBackFmt = "Put back %s";
inline constexpr const char* RollbackCacheRemovedFmt = "Removed %s from the package cache";
inline constexpr const char* FileNotDeletedFmt = "The file %s could not be deleted.";
// The start time as %s, the package number as %d and the metadata version as two %d joined by a
// dot.
inline constexpr const char* RollbackDoneFmt =
    "The installation is back as it was before the update run started %s: package %d, metadata version %d.%d.";

// --- rehearsal of an update on a copy of the database
inline constexpr const char* Rehearsing = "Rehearsing";
inline constexpr const char* RehearsalStart =
    "Rehearsing the update on a copy of the database: the database stays online and is not changed";
// (database, backup file)
inline constexpr const char* RehearsalBackupFmt = "Rehearsal: online backup of %s into %s";
// (scratch database)
inline constexpr const char* RehearsalRestoreFmt = "Rehearsal: restoring the backup into the scratch database %s";
// (package number)
inline constexpr const char* RehearsingPackageFmt = "Rehearsing package %d";
// (installer program)
inline constexpr const char* NotRehearsedProgramFmt = "Not rehearsed: installer program %s";
// (alias, database)
inline constexpr const char* RehearsalOtherDatabaseFmt =
    "The rehearsal runs on the copy of the medical database only: CONNECT '%s' reaches %s, which it does not change";
// (backup file, error)
inline constexpr const char* RehearsalBackupNotRemovedFmt = "The rehearsal's backup file %s could not be removed: %s";
// (backup file, server)
inline constexpr const char* RehearsalBackupOnServerFmt =
    "The rehearsal's backup file %s stays on the database server %s: remove it there";
// (scratch database, backup file)
inline constexpr const char* RehearsalKeptFmt = "Kept for inspection: the scratch database %s and the backup file %s";
inline constexpr const char* RehearsalRemoved = "The scratch database and the rehearsal's backup file are removed";
// The report, per package and command.
inline constexpr const char* RehearsalHeading =
    "Rehearsal on a copy of the database (nothing of the database changed):";
// The report nests by indentation as the plan does: a package at column 0, a database update at 2
// blanks, a command at 4, its statement at 6.
inline constexpr const char* RehearsalPackageFmt = "Package %d";
inline constexpr const char* RehearsalDBUpdateFmt = "  Database update %s";
inline constexpr const char* RehearsalAppliedFmt = "    %s: applied";
inline constexpr const char* RehearsalSkippedFmt = "    %s: missing from the package, skipped";
inline constexpr const char* RehearsalNotRehearsedFmt = "    %s: not rehearsed (installer program)";
inline constexpr const char* RehearsalIgnoredFmt = "    %s: unknown command, ignored";
// (command, statement number, line, server's message)
inline constexpr const char* RehearsalFailedAtFmt = "    %s: FAILED at statement %d, line %d: %s";
// (command, message)
inline constexpr const char* RehearsalFailedFmt = "    %s: FAILED: %s";
// The failed statement's text, indented under its command. RehearsalFailedAtFmt above gives its
// position: command, statement number, line and the server's message.
inline constexpr const char* RehearsalStatementFmt = "      statement: %s";
inline constexpr const char* RehearsalNoDBUpdates = "  No database updates";
inline constexpr const char* RehearsalNotReached = "  Not reached: an earlier command failed";
// (from, to)
inline constexpr const char* RehearsalMetadataFmt = "Metadata version of the copy: %s -> %s";
// The passing counterpart of RehearsalFailedSummaryFmt below, which ends without a full stop
// because RehearsalStopsRunFmt adds one after its %s.
inline constexpr const char* RehearsalAllApplied = "Rehearsal passed: every command applied on the copy";
// (package, database update, command)
inline constexpr const char* RehearsalFailedSummaryFmt =
    "Rehearsal failed: package %d, database update %s, command %s did not apply on the copy";
// (summary)
inline constexpr const char* RehearsalStopsRunFmt =
    "%s. The update stops before the database is shut down; nothing was changed.";
inline constexpr const char* ActRehearse = "Rehearse update";
inline constexpr const char* PropertiesRehearse = "Rehearse the update on a copy of the database before installing";
inline constexpr const char* CliOptionRehearse = "run the pending database updates on a copy (see above)";
inline constexpr const char* CliOptionKeep = "with --rehearse: keep the scratch database and its backup file";
inline constexpr const char* CliOptionUpdateRehearse =
    "rehearse on a copy first; install only when every command applied there";
inline constexpr const char* CliExitRehearsalFailed = "a command failed in the rehearsal (or another error)";
inline constexpr const char* CliKeepNeedsRehearse = "--keep goes with --rehearse.";

}  // namespace Msg
