#pragma once
#include "TScriptedPrompts.h"
#include "TTestUpdater.h"
#include "app/TUpdaterView.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// A view that keeps what the window would show: log lines, stages, progress, notices.
// Questions go to scripted prompts, so any unexpected one fails the test.
class TRecordingView : public TUpdaterView {
public:
  TRecordingView();

  struct TLine {
    QString Text;  // time-stamped, as the log pane shows it
    TLogColor Color;
  };
  QList<TLine> Lines;
  QStringList PaneLines() const;

  int CurrentStage = 0;
  int StageValue[5] = {0, 0, 0, 0, 0};
  int StageMax[5] = {0, 4, 100, 100, 100};
  bool ProgressVisible = false;
  QString ProgressText, ProgressCaption;
  int ProgressPosition = 0, ProgressMax = 100;
  int StatusChanges = 0, FlagsChanges = 0;
  std::function<void()> OnProgress;  // after each progress update

  // Installs fresh scripted prompts and returns them.
  TScriptedPrompts& Script();
  TScriptedPrompts& Scripted() { return *FPrompts; }

  void LogStarted() override { Lines.clear(); }
  void LogLine(const QString& line, TLogColor color) override { Lines.append({line, color}); }
  void SetStage(int n) override;
  void StepStage() override;
  void CompleteStage() override;
  void SetStageMax(int n, int max) override;
  void ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) override;
  void HideProgress() override;
  void StatusChanged(bool) override { ++StatusChanges; }
  void FlagsChanged() override { ++FlagsChanges; }
  void ProcessMessages() override;
  TPrompts& Prompts() override { return *FPrompts; }

private:
  std::unique_ptr<TScriptedPrompts> FPrompts;
};

// Base-from-member: the view is made before the controller that keeps a reference to it.
struct TRecordingViewHolder {
  TRecordingView FRecordingView;
};

// A controller with a recording view: what operations show, without a window.
class TRecordedUpdater : private TRecordingViewHolder, public TTestUpdater {
public:
  TRecordedUpdater() : TTestUpdater(FRecordingView) {}
  TRecordingView& Recorded() { return FRecordingView; }
  TScriptedPrompts& Script() { return FRecordingView.Script(); }
  TScriptedPrompts& Scripted() { return FRecordingView.Scripted(); }
  QStringList PaneLines() const { return FRecordingView.PaneLines(); }
  TLogColor PaneLineColor(int line) const { return FRecordingView.Lines.value(line).Color; }
};
