#pragma once

struct TInvocation;

// "hvupdate status": the startup sequence as the window runs it, then a summary.
int RunStatusVerb(const TInvocation& invocation);
