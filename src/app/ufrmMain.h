#pragma once
#include "app/TFlushingPrompts.h"
#include "app/TUpdater.h"
#include "app/TUpdaterView.h"
#include "libs/TPrompts.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class TAboutBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class TFormSettings;
class TLogPane;

namespace Ui {
class TfrmMain;
}

// The main window: one view of the controller TUpdater. It shows the stages, the progress,
// the status and the run log, decides which actions are possible, runs the timers and the
// close query; its handlers call the controller.
class TfrmMain : public QMainWindow, public TUpdaterView {
  Q_OBJECT
  friend class TfrmMainTestAccess;

public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Shows the window; the startup timer then runs the startup sequence once.
  void Start();

  TUpdater& Updater() const { return *FUpdater; }
  TPrompts& Prompts() override { return *FPrompts; }
  void SetPrompts(std::unique_ptr<TPrompts> prompts);

  // The startup sequence; a server that demands a newer Updater closes the window.
  void RunStartup();
  void RefreshStatus(bool keepDetail) { FUpdater->RefreshStatus(keepDetail); }
  void ToggleDetails();
  // Shows the run-log lines that wait for the pane's next batch now.
  void FlushLogPane();

  // --- the view
  void LogStarted() override;
  void LogLine(const QString& line, TLogColor color) override;
  void SetStage(int n) override;
  void StepStage() override;
  void CompleteStage() override;
  void SetStageMax(int n, int max) override;
  void ShowProgress(const QString& text, bool showBar = false, const QString& caption = QString(), int position = 0,
                    int max = 0) override;
  void HideProgress() override;
  void StatusChanged(bool keepDetail) override;
  void FlagsChanged() override;
  void CloseRequested() override;
  void ProcessMessages() override;

protected:
  // Builds the window around the controller that MakeUpdater makes for it.
  using TUpdaterFactory = std::function<std::unique_ptr<TUpdater>(TUpdaterView&)>;
  TfrmMain(const TUpdaterFactory& makeUpdater, QWidget* parent);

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
  void SetUpFormSettings();
  void LayOutNow();
  void ApplySizeLimits();
  // After the window grew: moved up so that all of it is on its screen, and shortened (the
  // log pane) only when it is taller than the screen's free area.
  void KeepOnScreen();

  // Recomputes the enabled state of every action.
  void UpdateActions();
  QString HelpTopic() const;
  void ResetStage(int n);
  QProgressBar* StageBar(int n) const;
  QLabel* StageLabel(int n) const;

  // Timer and action handlers.
  void tStartupTimer();
  void tIdleTimer();
  void actPropertiesExecute();
  void actAboutExecute();
  void HelpContentsExecute();
  void lblUsersConnectedClick();

  std::unique_ptr<Ui::TfrmMain> FUi;
  std::unique_ptr<TFlushingPrompts> FPrompts;
  std::unique_ptr<TUpdater> FUpdater;
  TAboutBox* dlgAbout = nullptr;
  QTimer* tIdle = nullptr;
  QTimer* tStartup = nullptr;
  QTimer* tActions = nullptr;  // idle tick of the action update
  QMenu* pmLog = nullptr;
  TLogPane* FLogPane = nullptr;  // batches the lines of eLogText
  TFormSettings* FS = nullptr;   // the window's placement and the verbose tick
  QList<QIcon> ilMain;
  bool FConstructed = false;
  bool FIdleTickRunning = false;
  bool FDetailsHidden = false;
  int FCurrentStage = 0;
};
