#pragma once

struct TInvocation;

// The database commands of the window on the command line: each runs the controller's
// operation after the settings and the database probe.
int RunBackupVerb(const TInvocation& invocation);
int RunRestoreVerb(const TInvocation& invocation);
int RunCycleVerb(const TInvocation& invocation);
int RunRollbackVerb(const TInvocation& invocation);
int RunShutdownVerb(const TInvocation& invocation);
int RunOnlineVerb(const TInvocation& invocation);
int RunUsersVerb(const TInvocation& invocation);
