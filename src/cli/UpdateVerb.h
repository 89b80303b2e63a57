/*
 * Entry points for the update and plan verbs; each returns an exit code.
 */
#pragma once
struct TInvocation;
int RunUpdateVerb(const TInvocation& invocation);
int RunPlanVerb(const TInvocation& invocation);
