/*
 * Builds the terminal view from a verb's options and from whether standard input and output are
 * terminals. It then runs the controller's startup and the verb's body, printing any exception on
 * standard error. If a termination signal arrived, its interrupted exit code takes precedence over
 * both success and failure.
 */
#include "cli/VerbRunner.h"

#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "platform/Exception.h"

#include <unistd.h>

int RunOnController(const TInvocation& invocation, TVerbStartup startup,
                    const std::function<int(TUpdater&, TConsoleView&)>& body) {
  // With both --yes and --no given, --yes wins.
  const TAnswerMode mode = invocation.Has(QStringLiteral("yes"))  ? TAnswerMode::Yes
                           : invocation.Has(QStringLiteral("no")) ? TAnswerMode::No
                                                                  : TAnswerMode::Ask;
  // Questions are answered on the terminal only when standard input is one, and the progress line
  // is shown only when standard output is one.
  TConsoleView view(TConsoleView::UseColour(), mode, ::isatty(STDIN_FILENO));
  view.SetProgressLine(::isatty(STDOUT_FILENO));
  view.SetServiceLines(invocation.Has(QStringLiteral("verbose")));
  view.ConsolePrompts().SetFileName(invocation.Options.value(QStringLiteral("file")));
  const TCliVerb* verb = FindVerb(invocation.Verb);
  // An unknown verb (null) is not treated as yes-only.
  view.ConsolePrompts().SetYesOnly(verb && !verb->Offers("--no"));
  TUpdater updater(view);
  // Installed before startup, so a signal during startup is also reported through ClosePending.
  updater.HandleTerminationSignals();
  try {
    updater.RunStartup(startup == TVerbStartup::Full);
    const int code = body(updater, view);
    return updater.ClosePending() ? InterruptedExitCode(updater.CloseSignal()) : code;
  } catch (const std::exception& e) {
    view.HideProgress();  // a failed operation may leave its progress line standing
    TConsoleView::Print(stderr, ExceptionMessage(e) + QLatin1Char('\n'));
    return updater.ClosePending() ? InterruptedExitCode(updater.CloseSignal()) : ecFailure;
  }
}
