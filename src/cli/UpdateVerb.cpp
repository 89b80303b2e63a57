#include "cli/UpdateVerb.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/PasswordInput.h"
#include "cli/TConsoleView.h"
#include "cli/VerbRunner.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>

namespace {

// --user with --password-file answer the login dialog.
void SetLogin(const TInvocation& invocation, TConsoleView& view) {
  const bool hasUser = invocation.Has(QStringLiteral("user"));
  if (hasUser != invocation.Has(QStringLiteral("password-file"))) throw Exception(Msg::CliUserNeedsPasswordFile);
  if (hasUser)
    view.ConsolePrompts().SetLogin(invocation.Options.value(QStringLiteral("user")),
                                   ReadPasswordFile(invocation.Options.value(QStringLiteral("password-file"))));
}

}  // namespace

int RunPlanVerb(const TInvocation& invocation) {
  return RunOnController(invocation, TVerbStartup::Full, [&invocation](TUpdater& updater, TConsoleView& view) {
    SetLogin(invocation, view);
    // The rehearsal's report is the run log's: on standard output like every log line.
    if (invocation.Has(QStringLiteral("rehearse")))
      return int(updater.RehearseUpdate(invocation.Has(QStringLiteral("keep"))).Failed ? ecFailure : ecSuccess);
    const TUpdatePlan plan = updater.PlanUpdate();
    for (const QString& line : PlanLines(plan)) TConsoleView::Print(stdout, line + QLatin1Char('\n'));
    return int(ecSuccess);
  });
}

int RunUpdateVerb(const TInvocation& invocation) {
  return RunOnController(invocation, TVerbStartup::Full, [&invocation](TUpdater& updater, TConsoleView& view) {
    SetLogin(invocation, view);
    updater.SetRehearseFirst(invocation.Has(QStringLiteral("rehearse")));
    updater.RunUpdate(!invocation.Has(QStringLiteral("attended")));
    // A run that installed everything leaves nothing available; one that still has packages
    // ended at the question about the other users.
    if (updater.PackagesAvailable()) return int(ecNotInstalled);
    return updater.InstallWarnings().isEmpty() ? int(ecSuccess) : int(ecInstalledWithWarnings);
  });
}
