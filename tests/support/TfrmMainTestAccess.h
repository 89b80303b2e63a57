#pragma once
#include "app/ufrmMain.h"
#include "libs/TRunLog.h"

#include <QColor>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <functional>

class TScriptedPrompts;

// The main window as tests drive it: its state, its widgets by name, and startup steps
// that can be replaced. A step without a replacement runs the program's own.
class TfrmMainTestAccess : public TfrmMain {
public:
  TfrmMainTestAccess();
  // Installs scripted prompts and returns them (owned by the window).
  TScriptedPrompts& Script();

  std::function<void()> OnLoadSettings, OnProbeDatabase, OnCheckForUpdates;
  std::function<int()> OnCountConnectedUsers;
  std::function<bool()> OnShowSettingsDialog;
  int LoadSettingsCalls = 0, ProbeDatabaseCalls = 0, CheckForUpdatesCalls = 0, CountConnectedUsersCalls = 0,
      SettingsDialogCalls = 0;
  // Replaces every startup step by one that does nothing.
  void QuietSteps();

  template <class T> T* Find(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }
  QAction* Action(const char* name) const { return Find<QAction>(name); }
  QProgressBar* Bar(int n) const;
  QLabel* StageLabelOf(int n) const;
  QTextEdit* LogPane() const { return Find<QTextEdit>("eLogText"); }
  // Text and colour of the pane's lines.
  QStringList PaneLines() const;
  QColor PaneLineColor(int line) const;

  bool& Ready() { return FReady; }
  bool& CloseConfirmed() { return FCloseConfirmed; }
  bool DetailsHidden() const { return FDetailsHidden; }
  int& PackageNumber() { return FPackageNumber; }
  int& AvailablePackageNumber() { return FAvailablePackageNumber; }
  int& ServerMetadataMajor() { return FServerMetadataMajor; }
  int& ServerMetadataMinor() { return FServerMetadataMinor; }
  bool& MetadataUpdateRequired() { return FMetadataUpdateRequired; }
  int& UsersConnected() { return FUsersConnected; }
  QString& ServerMessage() { return FServerMessage; }
  const QString& LogFileName() const { return FLogFileName; }
  const QStringList& LogLines() const { return FLogLines; }
  int CurrentStage() const { return FCurrentStage; }
  TFbDatabase& Database() { return ibDB; }
  // Update server requests.
  QString& ServerURL() { return FServerURL; }
  QString& CheckURL() { return FCheckURL; }
  int& Edition() { return FEdition; }
  int& MetadataMajor() { return FMetadataMajor; }
  int& MetadataMinor() { return FMetadataMinor; }
  void CheckNow() { TfrmMain::CheckForUpdates(); }
  void ExecuteCheck() { actCheckExecute(); }
  QString ProgressDetail() const;
  void UpdateActionsNow() { UpdateActions(); }
  void IdleTick() { tIdleTimer(); }
  QString HelpTopicNow() const { return HelpTopic(); }
  void ExecuteProperties() { actPropertiesExecute(); }
  // Package pipeline.
  QString& DownloadURL() { return FDownloadURL; }
  const QString& CopySource() const { return FCopySource; }
  const QString& CopyTarget() const { return FCopyTarget; }
  void ExecuteClearCache() { actClearCacheExecute(); }

  // Every run-log line with its colour, as the window was asked to write it.
  struct TLogEntry {
    QString Text;
    TLogColor Color;
  };
  QList<TLogEntry> Logged;
  QStringList LoggedTexts() const;
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override;

  // --- settings file and database probe
  void LoadSettingsNow() { LoadSettings(); }
  void ProbeDatabaseNow() { ProbeDatabase(); }
  int CountConnectedUsersNow() { return CountConnectedUsers(); }
  TDBParameters& DBParameters() { return FDBParameters; }
  TXMLConfig& SettingsConfig() { return srvConfig; }
  const QString& CommonFolder() const { return FCommonFolder; }
  const QString& ServerURL() const { return FServerURL; }
  const QString& CheckURL() const { return FCheckURL; }
  const QString& DownloadURL() const { return FDownloadURL; }
  const QString& FirebirdFolder() const { return FFirebirdFolder; }
  bool UseGbak() const { return FUseGbak; }
  bool SkipNonExistingScriptCommands() const { return FSkipNonExistingScriptCommands; }
  bool CheckEmptyFiles() const { return FCheckEmptyFiles; }
  const QString& ServerVersion() const { return FServerVersion; }

protected:
  void LoadSettings() override;
  void ProbeDatabase() override;
  void CheckForUpdates() override;
  int CountConnectedUsers() override;
  bool ShowSettingsDialog() override;
};
