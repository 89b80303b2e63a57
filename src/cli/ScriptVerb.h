#pragma once

struct TInvocation;

// "hvupdate script FILE": settings and database probe, then one SQL script as an update runs it.
int RunScriptVerb(const TInvocation& invocation);
