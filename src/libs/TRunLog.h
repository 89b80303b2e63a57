#pragma once
#include <QString>

// Colours of run-log lines.
enum class TLogColor {
  clBlack,     // ordinary progress lines
  clRed,       // errors and lines that need attention
  clGreen,     // confirmations
  clBlue,      // headings of execution steps
  clMaroon,    // skipped script commands
  clGrayText,  // verbose service output (file only)
};

// Where operations write their run-log lines; the main window implements it.
class TRunLog {
public:
  virtual ~TRunLog() = default;
  virtual void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool fileOnly = false) = 0;
  // Diagnostic trace hook: texts given here are discarded, never shown or stored.
  virtual void Trace(const QString&) {}
};
