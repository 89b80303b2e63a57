#pragma once
#include "libs/ProgressRange.h"
#include "libs/TPrompts.h"
#include "libs/TRunLog.h"

#include <QString>

// The one way the controller reaches the person: the window is one view, the command line
// another, tests have a recording one. Views include the controller, never the reverse.
class TUpdaterView {
public:
  virtual ~TUpdaterView() = default;

  // Run log: a new log begins (the shown lines are cleared); one line, already time-stamped.
  virtual void LogStarted() = 0;
  virtual void LogLine(const QString& line, TLogColor color) = 0;
  // A line that goes to the log file only (a service's output lines): not shown in the log
  // pane; a view may still print it where printing costs nothing.
  virtual void FileOnlyLine(const QString&) {}

  // Stage indicator (stages 1..4; SetStage(0) resets all).
  virtual void SetStage(int n) = 0;
  virtual void StepStage() = 0;
  virtual void CompleteStage() = 0;
  virtual void SetStageMax(int n, int max) = 0;

  // Progress of the current operation.
  virtual void ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) = 0;
  virtual void HideProgress() = 0;
  // Progress of a transfer of Total bytes (-1: unknown). The window shows it on its bar; a
  // terminal shows bytes, rate and time left.
  virtual void TransferProgress(const QString& text, const QString& caption, qint64 received, qint64 total) {
    const auto [position, max] = BarRange(received, total);
    ShowProgress(text, true, caption, position, max);
  }

  // The installation's status changed (versions, users, offer); KeepDetail leaves the
  // progress detail line as it is.
  virtual void StatusChanged(bool keepDetail) = 0;
  // Ready, busy or the package cache changed: what is possible now must be decided anew.
  virtual void FlagsChanged() = 0;

  // A close was asked for and may happen now (CloseConfirmed is set).
  virtual void CloseRequested() {}

  // Processes pending events, so the view stays alive in the middle of work.
  virtual void ProcessMessages() = 0;

  virtual TPrompts& Prompts() = 0;
};
