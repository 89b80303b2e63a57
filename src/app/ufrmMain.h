#pragma once
#include "config/TDBParameters.h"
#include "config/TXMLConfig.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TPrompts.h"
#include "libs/TRunLog.h"
#include "packages/TPackage.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Ui {
class TfrmMain;
}

// The main window and update controller: holds the program's state, runs the startup
// sequence, shows stages, progress, status and the run log, and decides which actions
// are possible at any moment.
class TfrmMain : public QMainWindow, public TRunLog {
  Q_OBJECT
  friend class TfrmMainTestAccess;

public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Shows the window; the startup timer then runs the startup sequence once.
  void Start();

  TPrompts& Prompts() { return *FPrompts; }
  void SetPrompts(std::unique_ptr<TPrompts> prompts);

  // Run log.
  void StartLog();
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override;
  void Trace(const QString& text) override;

  // Controller operations.
  void RunStartup();
  bool PackagesAvailable() const { return FPackageNumber < FAvailablePackageNumber; }
  void RefreshStatus(bool keepDetail);
  static QString EditionName(int index);
  void SetStage(int n);
  void StepStage();
  void CompleteStage();
  void SetStageMax(int n, int max);
  void ShowProgress(const QString& text, bool showBar = false, const QString& caption = QString(),
                    int position = 0, int max = 0);
  void ShowProgressAndLog(const QString& text, bool showBar = false, const QString& caption = QString(),
                          int position = 0, int max = 0);
  void HideProgress();
  void ToggleDetails();

  // Busy flags; each change re-evaluates the actions at once.
  void SetUpdating(bool value);
  void SetServiceRunning(bool value);

  // --- settings file and database probe
  // FPackageNumber, FMetadataMajor and FMetadataMinor from the database's version row; the
  // connection is open during the call and closed after it, also on error.
  void ReadDatabaseVersion();

  // --- update server requests
  // Asks for the web-site login until the server accepts it; the account identifier, or 0
  // when the user cancelled. Abort after a connection error raises.
  int WebLogin(const QString& serverURL);
  // Sends the installation's versions to the update server; a refusal is only logged.
  void ReportClientVersion(int accountId);
  // The "Update required" dialog, modal.
  void ShowNewVersionDialog(double requiredVersion);

  // --- package pipeline
  // Download of the missing packages into the package cache (stage 2).
  void DownloadPackages(bool unattended);
  void DownloadPackage(const QString& baseURL, int number, const QString& cacheFolder, const QString& downloadFolder);
  void actDownloadDownloadProgress(const QString& fileName, qint64 progress, qint64 progressMax);
  // Moves one file (also across file systems), replacing Target, with copy progress shown.
  void MoveFile(const QString& source, const QString& target);
  // Shows the progress of the move or copy named by FCopySource/FCopyTarget; always continues.
  bool CopyProgressCallback(qint64 totalBytes, qint64 bytesTransferred);
  bool CanDeletePath(const QString& path);
  void DeleteFolder(const QString& folder);
  // Unpack of the run's packages into UnpackFolder, rebuilding FPackages (stage 3).
  void UnpackPackages(const QString& unpackFolder);
  void UnpackPackage(int number, const QString& path, const QString& folder);
  // Pre-check of one database update against the database's metadata version.
  void CheckPackage(const QString& updateFolder, const QString& package, bool& needBackup, bool& needLogout);
  const TPackageList& Packages() const { return FPackages; }


protected:
  // Startup steps and dialogs that other parts of the program provide.
  virtual void LoadSettings();
  virtual void ProbeDatabase();
  virtual void CheckForUpdates();
  virtual int CountConnectedUsers();
  // The settings dialog; true when it ended with OK.
  virtual bool ShowSettingsDialog();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Construction helpers.
  void SetUpTexts();
  void SetUpActions();
  void SetUpImages();
  void LayOutNow();
  void ApplySizeLimits();

  void SetReady(bool value);
  // Recomputes the enabled state of every action.
  void UpdateActions();
  bool Busy() const { return FUpdating || FServiceRunning; }
  QString HelpTopic() const;
  void ResetStage(int n);
  QProgressBar* StageBar(int n) const;
  QLabel* StageLabel(int n) const;
  void ProcessMessages();
  bool WriteLogFile(const QString& line);

  // Timer and action handlers.
  void tStartupTimer();
  void tIdleTimer();
  void actCheckExecute();
  void actUpdateExecute();
  void actAttendedRunExecute();
  void actPropertiesExecute();
  void actAboutExecute();
  void HelpContentsExecute();

  // Operations of other parts of the program.
  void RunUpdate(bool unattended);
  void actBackupExecute();
  void actRestoreExecute();
  void actBackupRestoreExecute();
  void actOnlineExecute();
  void actShutdownExecute();
  void actResetPackageExecute();
  void actClearCacheExecute();
  void lblUsersConnectedClick();

  std::unique_ptr<Ui::TfrmMain> FUi;
  std::unique_ptr<TPrompts> FPrompts;
  QTimer* tIdle = nullptr;
  QTimer* tStartup = nullptr;
  QTimer* tActions = nullptr;  // idle tick of the action update
  QMenu* pmLog = nullptr;
  QList<QIcon> ilMain;
  TFbDatabase ibDB;  // connection of the medical database; its name is shown in the Settings group
  bool FConstructed = false;
  bool FIdleTickRunning = false;

  // Controller state.
  bool FDetailsHidden = false;
  QString FCommonFolder;
  QString FServerURL;
  QString FCheckURL;
  QString FDownloadURL;
  QString FFirebirdFolder;
  QString FServerVersion;
  bool FUseGbak = false;
  bool FCheckEmptyFiles = false;
  int FEdition = 0;
  bool FSkipNonExistingScriptCommands = false;
  bool FCloseConfirmed = false;
  QString FCopySource;
  QString FCopyTarget;
  int FPackageNumber = 0;
  int FMetadataMajor = 0;
  int FMetadataMinor = 0;
  int FServerMetadataMajor = 0;
  int FServerMetadataMinor = 0;
  int FUsersConnected = 0;
  QString FServerMessage;
  QString FLogFileName;
  QStringList FLogLines;
  qint64 FLogFileSize = 0;          // bytes the log file holds when it is complete
  bool FLogRewriteNeeded = true;    // the file must be written whole on the next line
  int FCurrentStage = 0;
  bool FUpdating = false;
  bool FServiceRunning = false;
  bool FReady = false;
  bool FMetadataUpdateRequired = false;
  int FAvailablePackageNumber = 0;

  // --- settings file and database probe state
  TXMLConfig srvConfig;                                        // the settings file WebUpdate.conf
  TDBParameters FDBParameters{QStringLiteral("gds32.dll")};  // applied to ibDB by LoadSettings

  // --- update server requests state

  // --- package pipeline state
  TPackageList FPackages;  // the run's packages in ascending number; owns them

};
