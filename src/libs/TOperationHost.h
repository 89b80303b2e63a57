#pragma once
#include "libs/ProgressRange.h"
#include "libs/TPrompts.h"
#include "libs/TRunJournal.h"
#include "libs/TRunLog.h"

#include <QString>

// What an operation may use of the program around it: the run log, the stage indicator,
// the progress of the current operation, questions, the event processing that keeps the
// program responsive, and the busy flags. The controller provides it; the operation classes
// take it in their constructors.
class TOperationHost : public TRunLog {
public:
  virtual TPrompts& Prompts() = 0;

  // Stage indicator: stage N (1..4) becomes current; 0 resets all.
  virtual void SetStage(int n) = 0;
  virtual void StepStage() = 0;
  virtual void CompleteStage() = 0;
  virtual void SetStageMax(int n, int max) = 0;

  // Progress of the current operation; events are processed afterwards.
  virtual void ShowProgress(const QString& text, bool showBar = false, const QString& caption = QString(),
                            int position = 0, int max = 0) = 0;
  virtual void HideProgress() = 0;
  // Progress of a transfer of Total bytes (-1: unknown): a bar as ShowProgress shows it, which
  // a view may show with bytes, rate and time left instead.
  virtual void ShowTransferProgress(const QString& text, const QString& caption, qint64 received, qint64 total) {
    const auto [position, max] = BarRange(received, total);
    ShowProgress(text, true, caption, position, max);
  }
  // ShowProgress, then a black run-log line with Text.
  void ShowProgressAndLog(const QString& text, bool showBar = false, const QString& caption = QString(),
                          int position = 0, int max = 0) {
    ShowProgress(text, showBar, caption, position, max);
    WriteLog(text, TLogColor::clBlack);
  }

  // Lets timers and clicks run in the middle of work.
  virtual void ProcessMessages() = 0;

  // Busy flags. A service (backup, restore, a file copy beside them) sets ServiceRunning while
  // it works; the flag nests, so several services in a row count as one step. While anything
  // runs, the database commands are greyed out and a close request waits for the step's end.
  virtual void SetServiceRunning(bool value) = 0;
  virtual bool Busy() const = 0;

  // The journal of the run that changes the installation now; none outside such a run.
  virtual TRunJournal* Journal() { return nullptr; }
  // Records Step in the run's journal, when there is one; called before the step's effect can
  // be seen (or, for a result, right after it). Raises when the journal cannot be written.
  void Record(const QString& step, const QList<QPair<QString, QString>>& fields = {}) {
    if (TRunJournal* journal = Journal()) journal->Record(step, fields);
  }
};
