#pragma once
#include "app/TUpdaterView.h"
#include "cli/TConsolePrompts.h"

#include <QElapsedTimer>
#include <cstdio>

// The terminal's view of the controller: run-log lines on standard output, coloured as the
// window colours them when Colour is set; stages and status stay silent (the summary at the
// end shows the status). Progress is one updating line when standard output is a terminal
// (ProgressLine), else not shown; the service output lines, which the window keeps to the
// log file, are printed as plain lines only when ServiceLines is set and there is no progress
// line to show them.
class TConsoleView : public TUpdaterView {
public:
  TConsoleView(bool colour, TAnswerMode mode, bool interactive) : FColour(colour), FPrompts(mode, interactive) {}

  void LogStarted() override {}
  void LogLine(const QString& line, TLogColor color) override;
  void FileOnlyLine(const QString& line) override;
  void SetStage(int) override {}
  void StepStage() override {}
  void CompleteStage() override {}
  void SetStageMax(int, int) override {}
  void ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) override;
  void HideProgress() override;
  // Bytes, rate and time left: as the progress line on a terminal, else as a plain line every
  // PlainTransferIntervalMs and one when the transfer is complete.
  void TransferProgress(const QString& text, const QString& caption, qint64 received, qint64 total) override;
  static constexpr qint64 PlainTransferIntervalMs = 10000;
  void StatusChanged(bool) override {}
  void FlagsChanged() override {}
  // Ends the waits in progress (a server's answer); the controller then ends the run.
  void CloseRequested() override;
  void ProcessMessages() override;
  TPrompts& Prompts() override { return FPrompts; }
  TConsolePrompts& ConsolePrompts() { return FPrompts; }

  void SetProgressLine(bool value) { FProgressLine = value; }
  void SetServiceLines(bool value) { FServiceLines = value; }

  // Whether standard output gets colours: a terminal, and NO_COLOR not set to a value.
  static bool UseColour();
  // Writes Text (UTF-8) to Stream at once.
  static void Print(FILE* stream, const QString& text);

  // "950 B", "12.3 kB", "4.5 MB", "1.2 GB"; "1:05" and "1:02:03".
  static QString ByteText(double bytes);
  static QString DurationText(double seconds);

private:
  void Write(const QByteArray& bytes);
  void DrawProgressLine(const QString& text, bool force);

  bool FColour;
  TConsolePrompts FPrompts;
  bool FProgressLine = false;
  bool FServiceLines = false;
  bool FProgressShown = false;  // the progress line stands on the terminal and must be cleared
  QElapsedTimer FProgressDrawn;
  // The transfer being shown: its text, where its clock started and the last plain line.
  QString FTransferText;
  qint64 FTransferStart = 0, FTransferLast = 0;
  QElapsedTimer FTransferClock, FTransferPlain;
};
