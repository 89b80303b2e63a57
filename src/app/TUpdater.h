#pragma once
#include "app/TRunLogFile.h"
#include "app/TUpdaterView.h"
#include "config/TDBParameters.h"
#include "config/TXMLConfig.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TOperationHost.h"
#include "packages/TPackage.h"
#include "web/InstalledVersion.h"

#include <QString>
#include <QStringList>

struct TLoadedSettings;

// The controller: holds the program's state and runs every operation. It reaches the person
// only through its view (run log lines, stages, progress, status notices, prompts); the
// window and the command line are two such views. One thread: the view's event processing
// at every log line and progress step lets timers and clicks run in the middle of work, and
// the flags Ready, Updating and ServiceRunning keep work from overlapping.
class TUpdater : public TOperationHost {
public:
  explicit TUpdater(TUpdaterView& view);
  ~TUpdater() override;
  TUpdater(const TUpdater&) = delete;
  TUpdater& operator=(const TUpdater&) = delete;

  TUpdaterView& View() const { return FView; }

  // --- run log: every line is shown by the view and stored in this start's log file
  void StartLog();
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override;
  void Trace(const QString& text) override;
  const QString& LogFileName() const { return FLog.FileName(); }
  const QStringList& LogLines() const { return FLog.Lines(); }

  // --- what operations use of the view
  TPrompts& Prompts() override { return FView.Prompts(); }
  void SetStage(int n) override { FView.SetStage(n); }
  void StepStage() override { FView.StepStage(); }
  void CompleteStage() override { FView.CompleteStage(); }
  void SetStageMax(int n, int max) override { FView.SetStageMax(n, max); }
  void ShowProgress(const QString& text, bool showBar = false, const QString& caption = QString(), int position = 0,
                    int max = 0) override;
  void HideProgress() override { FView.HideProgress(); }
  void ProcessMessages() override { FView.ProcessMessages(); }

  // --- startup and status
  // The startup sequence: new log, settings, database probe, update check. Sets Ready on
  // success; logs "Error: ..." in red and raises on failure (TNewVersionException when the
  // server demands a newer Updater; CloseConfirmed is then set).
  void RunStartup();
  // The Check command: the update check, then the status.
  void Check();
  // The idle refresh: recount the users and show the status.
  void RefreshUsers();
  // Tells the view the status changed, then processes events.
  void RefreshStatus(bool keepDetail);
  bool PackagesAvailable() const { return FPackageNumber < FAvailablePackageNumber; }
  static QString EditionName(int index);
  // The progress detail line of the status: what the server offers, or that nothing is.
  QString StatusDetail() const;

  // --- flags; every change is announced to the view at once
  bool Ready() const { return FReady; }
  bool Updating() const { return FUpdating; }
  bool ServiceRunning() const { return FServiceRunning; }
  bool Busy() const { return FUpdating || FServiceRunning; }
  bool CloseConfirmed() const { return FCloseConfirmed; }
  void SetUpdating(bool value);
  void SetServiceRunning(bool value);

  // --- state as the views show it
  const QString& CommonFolder() const { return FCommonFolder; }
  QString DatabaseName() const { return ibDB.DBName(); }
  const QString& ServerURL() const { return FServerURL; }
  const QString& ServerVersion() const { return FServerVersion; }
  const QString& ServerMessage() const { return FServerMessage; }
  int Edition() const { return FEdition; }
  int UsersConnected() const { return FUsersConnected; }
  int PackageNumber() const { return FPackageNumber; }
  int AvailablePackageNumber() const { return FAvailablePackageNumber; }
  int MetadataMajor() const { return FMetadataMajor; }
  int MetadataMinor() const { return FMetadataMinor; }
  int ServerMetadataMajor() const { return FServerMetadataMajor; }
  int ServerMetadataMinor() const { return FServerMetadataMinor; }
  bool MetadataUpdateRequired() const { return FMetadataUpdateRequired; }
  const TPackageList& Packages() const { return FPackages; }

  // --- operations
  // FPackageNumber, FMetadataMajor and FMetadataMinor from the database's version row.
  void ReadDatabaseVersion();
  // The web login; the account identifier, or 0 when the user cancelled.
  int WebLogin(const QString& serverURL);
  // Sends the installation's versions to the update server; a refusal is only logged.
  void ReportClientVersion(int accountId);
  // Download of the missing packages into the package cache (stage 2).
  void DownloadPackages(bool unattended);
  // Moves one file (also across file systems), replacing Target, with copy progress shown.
  void MoveFile(const QString& source, const QString& target);
  // Shows the progress of the move or copy named by FCopySource/FCopyTarget; always continues.
  bool CopyProgressCallback(qint64 totalBytes, qint64 bytesTransferred);
  bool CanDeletePath(const QString& path);
  void DeleteFolder(const QString& folder);
  // Unpack of the run's packages into UnpackFolder, rebuilding FPackages (stage 3).
  void UnpackPackages(const QString& unpackFolder);
  // Pre-check of one database update against the database's metadata version.
  void CheckPackage(const QString& updateFolder, const QString& package, bool& needBackup, bool& needLogout);
  // "Delete cache files".
  void ClearCache();

  // --- operations still to come; each says so in the run log
  void RunUpdate(bool unattended);
  void BackupDatabase();
  void RestoreDatabase();
  void BackupRestoreCycle();
  void ShutdownDatabase();
  void BringDatabaseOnline();
  void ResetPackageNumber();
  void ShowConnectedUsers();

protected:
  // Startup steps (replaceable by tests).
  virtual void LoadSettings();
  virtual void ProbeDatabase();
  virtual void CheckForUpdates();
  virtual int CountConnectedUsers();

  TInstalledVersion Installed() const { return {FPackageNumber, FMetadataMajor, FMetadataMinor, FEdition}; }
  void SetReady(bool value);

  TUpdaterView& FView;
  TRunLogFile FLog;

  // Settings
  QString FCommonFolder;
  QString FServerURL;
  QString FCheckURL;
  QString FDownloadURL;
  QString FFirebirdFolder;
  bool FUseGbak = false;
  bool FCheckEmptyFiles = false;
  bool FSkipNonExistingScriptCommands = false;
  TXMLConfig srvConfig;                                      // the settings file WebUpdate.conf
  TDBParameters FDBParameters{QStringLiteral("gds32.dll")};  // applied to ibDB by LoadSettings
  TFbDatabase ibDB;                                          // connection of the medical database

  // Database and server versions
  QString FServerVersion;
  int FEdition = 0;
  int FPackageNumber = 0;
  int FMetadataMajor = 0;
  int FMetadataMinor = 0;
  int FServerMetadataMajor = 0;
  int FServerMetadataMinor = 0;
  int FUsersConnected = 0;
  QString FServerMessage;
  bool FMetadataUpdateRequired = false;
  int FAvailablePackageNumber = 0;

  // Flags
  bool FCloseConfirmed = false;
  bool FUpdating = false;
  bool FServiceRunning = false;
  bool FReady = false;

  // The current run
  QString FCopySource;
  QString FCopyTarget;
  TPackageList FPackages;  // the run's packages in ascending number; owns them

private:
  void TakeSettings(const TLoadedSettings& settings);
  void NotAvailableYet(const char* operation);
};
