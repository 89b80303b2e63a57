#include "cli/TConsoleView.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

// ANSI colours nearest to the window's: red, green (dark), blue, maroon, grey.
const char* Escape(TLogColor color) {
  switch (color) {
    case TLogColor::clBlack: return nullptr;
    case TLogColor::clRed: return "\033[31m";
    case TLogColor::clGreen: return "\033[32m";
    case TLogColor::clBlue: return "\033[34m";
    case TLogColor::clMaroon: return "\033[38;5;88m";
    case TLogColor::clGrayText: return "\033[90m";
  }
  return nullptr;
}

}  // namespace

void TConsoleView::LogLine(const QString& line, TLogColor color) {
  QString text = line;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const char* escape = FColour ? Escape(color) : nullptr;
  const QByteArray bytes = escape ? QByteArray(escape) + text.toUtf8() + "\033[0m\n" : text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);  // a scheduler's log holds every line, even of a run that is killed
}

void TConsoleView::ProcessMessages() { QCoreApplication::processEvents(); }

bool TConsoleView::UseColour() { return ::isatty(STDOUT_FILENO) && qEnvironmentVariableIsEmpty("NO_COLOR"); }
