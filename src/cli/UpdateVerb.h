#pragma once
struct TInvocation;
int RunUpdateVerb(const TInvocation& invocation);
