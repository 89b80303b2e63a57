#pragma once
struct TInvocation;
// hvupdate config [set KEY VALUE | test]
int RunConfigVerb(const TInvocation& invocation);
