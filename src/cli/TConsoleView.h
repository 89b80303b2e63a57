#pragma once
#include "app/TUpdaterView.h"
#include "cli/TConsolePrompts.h"

#include <cstdio>

// The terminal's view of the controller: run-log lines on standard output, coloured as the
// window colours them when Colour is set; stages, progress and status stay silent (the
// summary at the end shows the status).
class TConsoleView : public TUpdaterView {
public:
  TConsoleView(bool colour, TAnswerMode mode, bool interactive) : FColour(colour), FPrompts(mode, interactive) {}

  void LogStarted() override {}
  void LogLine(const QString& line, TLogColor color) override;
  void SetStage(int) override {}
  void StepStage() override {}
  void CompleteStage() override {}
  void SetStageMax(int, int) override {}
  void ShowProgress(const QString&, bool, const QString&, int, int) override {}
  void HideProgress() override {}
  void StatusChanged(bool) override {}
  void FlagsChanged() override {}
  void ProcessMessages() override;
  TPrompts& Prompts() override { return FPrompts; }
  TConsolePrompts& ConsolePrompts() { return FPrompts; }

  // Whether standard output gets colours: a terminal, and NO_COLOR not set to a value.
  static bool UseColour();
  // Writes Text (UTF-8) to Stream at once.
  static void Print(FILE* stream, const QString& text);

private:
  bool FColour;
  TConsolePrompts FPrompts;
};
