/*
 * Checks the new package number from the verb's argument against the bounds
 * TNewPackageNumberRequest declares, and only then runs the full startup through RunOnController.
 * The number is handed to the console prompts before ResetPackageNumber runs. If it equals the
 * current number, nothing changes and the verb still ends with success. If the confirmation is
 * declined, the exit code is 1.
 */
#include "cli/ResetPackageVerb.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "cli/VerbRunner.h"
#include "libs/PromptRequests.h"
#include "platform/Format.h"

int RunResetPackageVerb(const TInvocation& invocation) {
  // Checked before anything starts: the window's field cannot hold such a number either, and a
  // number quietly moved to a bound would not be what the administrator typed.
  bool isNumber = false;
  // toInt fails on text, on an empty argument and on numbers beyond int, all of which lead to the
  // usage error.
  const int number = invocation.Argument.toInt(&isNumber);
  if (!isNumber || number < TNewPackageNumberRequest::MinNumber || number > TNewPackageNumberRequest::MaxNumber) {
    TConsoleView::Print(
        stderr, Format(Msg::CliResetPackageNumberFmt, {TNewPackageNumberRequest::MinNumber,
                                                       TNewPackageNumberRequest::MaxNumber, invocation.Argument}) +
                    QLatin1Char('\n') + Format(Msg::CliUsageHintFmt, {QStringLiteral("hvupdate reset-package")}) +
                    QLatin1Char('\n'));
    return ecUsage;
  }
  return RunOnController(invocation, TVerbStartup::Full, [number](TUpdater& updater, TConsoleView& view) {
    if (updater.PackageNumber() == number) {
      TConsoleView::Print(stderr, Format(Msg::CliResetPackageUnchangedFmt, {number}) + QLatin1Char('\n'));
      return int(ecSuccess);
    }
    view.ConsolePrompts().SetNewPackageNumber(number);
    updater.ResetPackageNumber();
    if (!view.ConsolePrompts().Declined()) return int(ecSuccess);
    TConsoleView::Print(stderr, QString::fromLatin1(Msg::CliCanceled) + QLatin1Char('\n'));
    return int(ecFailure);
  });
}
