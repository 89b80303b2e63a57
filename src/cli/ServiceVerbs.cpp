#include "cli/ServiceVerbs.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "cli/VerbRunner.h"

namespace {

// Runs Operation after the database part of the startup, with the verbose switch from
// --verbose. A question answered No or Cancel on the terminal ends the run with exit code 1:
// the window's commands then return without doing anything, and a script must not read that
// as done.
int RunOperation(const TInvocation& invocation, void (*operation)(TUpdater&, const TInvocation&)) {
  return RunOnController(invocation, TVerbStartup::Database, [&](TUpdater& updater, TConsoleView& view) {
    updater.SetVerboseBackup(invocation.Has(QStringLiteral("verbose")));
    operation(updater, invocation);
    view.HideProgress();
    if (!view.ConsolePrompts().Declined()) return int(ecSuccess);
    TConsoleView::Print(stderr, QString::fromLatin1(Msg::CliCanceled) + QLatin1Char('\n'));
    return int(ecFailure);
  });
}

}  // namespace

int RunBackupVerb(const TInvocation& invocation) {
  // With --file the operation asks nothing; without it the file and the confirmation are
  // asked on a terminal, and refused elsewhere.
  return RunOperation(invocation, [](TUpdater& u, const TInvocation& i) {
    u.BackupDatabase(false, i.Has(QStringLiteral("dated")), i.Options.value(QStringLiteral("file")));
  });
}

int RunRestoreVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.RestoreDatabase(false); });
}

int RunCycleVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.BackupRestoreCycle(); });
}

int RunRollbackVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.RollbackLastRun(); });
}

int RunShutdownVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.ShutdownCommand(); });
}

int RunOnlineVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.OnlineCommand(); });
}

int RunUsersVerb(const TInvocation& invocation) {
  return RunOperation(invocation, [](TUpdater& u, const TInvocation&) { u.ShowConnectedUsers(); });
}
