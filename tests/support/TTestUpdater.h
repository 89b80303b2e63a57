#pragma once
#include "app/TUpdater.h"

#include <QList>
#include <functional>

// The controller as tests drive it: its state by reference, and startup steps that can be
// replaced. A step without a replacement runs the program's own.
class TTestUpdater : public TUpdater {
public:
  explicit TTestUpdater(TUpdaterView& view) : TUpdater(view) {}

  std::function<void()> OnLoadSettings, OnProbeDatabase, OnCheckForUpdates;
  std::function<int()> OnCountConnectedUsers;
  int LoadSettingsCalls = 0, ProbeDatabaseCalls = 0, CheckForUpdatesCalls = 0, CountConnectedUsersCalls = 0;
  // Replaces every startup step by one that does nothing.
  void QuietSteps();

  // Every run-log line with its colour, as the controller was asked to write it.
  struct TLogEntry {
    QString Text;
    TLogColor Color;
  };
  QList<TLogEntry> Logged;
  std::function<void(const TLogEntry&)> OnLog;  // after each line is recorded
  QStringList LoggedTexts() const;
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override;

  bool& Ready() { return FReady; }
  bool& CloseConfirmed() { return FCloseConfirmed; }
  int& PackageNumber() { return FPackageNumber; }
  int& AvailablePackageNumber() { return FAvailablePackageNumber; }
  int& ServerMetadataMajor() { return FServerMetadataMajor; }
  int& ServerMetadataMinor() { return FServerMetadataMinor; }
  bool& MetadataUpdateRequired() { return FMetadataUpdateRequired; }
  int& UsersConnected() { return FUsersConnected; }
  QString& ServerMessage() { return FServerMessage; }
  TFbDatabase& Database() { return ibDB; }
  QString& ServerURL() { return FServerURL; }
  QString& CheckURL() { return FCheckURL; }
  QString& DownloadURL() { return FDownloadURL; }
  int& Edition() { return FEdition; }
  int& MetadataMajor() { return FMetadataMajor; }
  int& MetadataMinor() { return FMetadataMinor; }
  const QString& CopySource() const { return FCopies.CopySource(); }
  const QString& CopyTarget() const { return FCopies.CopyTarget(); }
  TDBParameters& DBParameters() { return FDBParameters; }
  QString& CommonFolder() { return FCommonFolder; }
  TPackageList& PackageList() { return FPackages; }
  QList<TTrustedKey>& TrustedKeys() { return FTrustedKeys; }
  TXMLConfig& SettingsConfig() { return srvConfig; }
  const QString& FirebirdFolder() const { return FFirebirdFolder; }
  bool UseGbak() const { return FUseGbak; }
  bool SkipNonExistingScriptCommands() const { return FSkipNonExistingScriptCommands; }
  bool CheckEmptyFiles() const { return FCheckEmptyFiles; }

  // The program's own steps, whatever replaces them in the startup sequence.
  void LoadSettingsNow() { TUpdater::LoadSettings(); }
  void ProbeDatabaseNow() { TUpdater::ProbeDatabase(); }
  void CheckNow() { TUpdater::CheckForUpdates(); }
  int CountConnectedUsersNow() { return TUpdater::CountConnectedUsers(); }

protected:
  void LoadSettings() override;
  void ProbeDatabase() override;
  void CheckForUpdates() override;
  int CountConnectedUsers() override;
};
