/*
 * Runs one SQL script file through the controller, with the console as its view; questions are
 * asked only when standard input is a terminal. A failure after a termination signal exits with
 * 128 plus that signal's number, and any other failure with 1.
 */
#include "cli/ScriptVerb.h"

#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "platform/Exception.h"

#include <unistd.h>
#include <QFileInfo>

int RunScriptVerb(const TInvocation& invocation) {
  TConsoleView view(TConsoleView::UseColour(), TAnswerMode::Ask, ::isatty(STDIN_FILENO));
  TUpdater updater(view);
  updater.HandleTerminationSignals();
  try {
    // Absolute, so the log names the file wherever the program was started.
    updater.RunScriptCommand(QFileInfo(invocation.Argument).absoluteFilePath());
  } catch (const std::exception& e) {
    TConsoleView::Print(stderr, ExceptionMessage(e) + QLatin1Char('\n'));
    return updater.ClosePending() ? InterruptedExitCode(updater.CloseSignal()) : ecFailure;
  }
  return ecSuccess;
}
