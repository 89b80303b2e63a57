#pragma once
struct TInvocation;
// hvupdate reset-package N [--yes]: the package number reset with N as the new number.
int RunResetPackageVerb(const TInvocation& invocation);
