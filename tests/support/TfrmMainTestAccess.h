#pragma once
#include "TTestUpdater.h"
#include "app/ufrmMain.h"

#include <QColor>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <functional>

class TScriptedPrompts;

// The main window as tests drive it: its widgets by name, its controller (U) with startup
// steps that can be replaced, and the settings dialog's answer.
class TfrmMainTestAccess : public TfrmMain {
public:
  TfrmMainTestAccess();
  // Installs scripted prompts and returns them (owned by the window).
  TScriptedPrompts& Script();
  TTestUpdater& U() const { return static_cast<TTestUpdater&>(Updater()); }

  std::function<bool()> OnShowSettingsDialog;
  int SettingsDialogCalls = 0;
  // Replaces every startup step and the settings dialog by ones that do nothing.
  void QuietSteps();

  template <class T>
  T* Find(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }
  QAction* Action(const char* name) const { return Find<QAction>(name); }
  QProgressBar* Bar(int n) const;
  QLabel* StageLabelOf(int n) const;
  QTextEdit* LogPane() const { return Find<QTextEdit>("eLogText"); }
  // Text and colour of the pane's lines, every line written so far (the waiting batch shown first).
  QStringList PaneLines() const;
  QColor PaneLineColor(int line) const;
  // The lines the pane shows at this moment, without showing the waiting batch.
  QStringList ShownPaneLines() const;

  bool DetailsHidden() const { return FDetailsHidden; }
  int CurrentStage() const { return FCurrentStage; }
  QString ProgressDetail() const;
  void UpdateActionsNow() { UpdateActions(); }
  void IdleTick() { tIdleTimer(); }
  QTimer* IdleTimer() const { return tIdle; }
  QString HelpTopicNow() const { return HelpTopic(); }
  void ExecuteProperties() { actPropertiesExecute(); }

protected:
  bool ShowSettingsDialog() override;
};
