#pragma once
#include "TScriptedPrompts.h"
#include "libs/TOperationHost.h"
#include "libs/TRunLockScope.h"

#include <QList>
#include <QStringList>
#include <memory>

// The host an operation class gets in a test of its own subsystem: it keeps the run-log lines
// (without time stamps) with their colours, the stage maxima and the busy flag, answers
// questions from scripted prompts (an unexpected one fails the test), and holds no lock.
class TRecordingHost : public TOperationHost, public TRunLockScope {
public:
  struct TLine {
    QString Text;
    TLogColor Color;
    bool FileOnly;
  };
  QList<TLine> Lines;
  int StageMax[5] = {0, 4, 100, 100, 100};
  int ServiceDepth = 0;
  bool Updating = false;

  QStringList Texts() const;
  // Installs fresh scripted prompts and returns them.
  TScriptedPrompts& Script() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    return *FPrompts;
  }
  TScriptedPrompts& Scripted() { return *FPrompts; }

  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) override {
    Lines.append({text, color, fileOnly});
  }
  TPrompts& Prompts() override { return *FPrompts; }
  void SetStage(int) override {}
  void StepStage() override {}
  void CompleteStage() override {}
  void SetStageMax(int n, int max) override {
    if (n >= 1 && n <= 4) StageMax[n] = max;
  }
  void ShowProgress(const QString&, bool, const QString&, int, int) override {}
  void HideProgress() override {}
  void ProcessMessages() override {}
  void SetServiceRunning(bool value) override { ServiceDepth += value ? 1 : -1; }
  bool Busy() const override { return Updating || ServiceDepth > 0; }
  void WithRunLock(const std::function<void()>& body) override { body(); }

private:
  std::unique_ptr<TScriptedPrompts> FPrompts = std::make_unique<TScriptedPrompts>();
};
