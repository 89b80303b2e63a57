#pragma once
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

  // Stage indicator (stages 1..4; SetStage(0) resets all).
  virtual void SetStage(int n) = 0;
  virtual void StepStage() = 0;
  virtual void CompleteStage() = 0;
  virtual void SetStageMax(int n, int max) = 0;

  // Progress of the current operation.
  virtual void ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) = 0;
  virtual void HideProgress() = 0;

  // The installation's status changed (versions, users, offer); KeepDetail leaves the
  // progress detail line as it is.
  virtual void StatusChanged(bool keepDetail) = 0;
  // Ready, busy or the package cache changed: what is possible now must be decided anew.
  virtual void FlagsChanged() = 0;

  // Processes pending events, so the view stays alive in the middle of work.
  virtual void ProcessMessages() = 0;

  virtual TPrompts& Prompts() = 0;
};
