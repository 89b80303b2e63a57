#pragma once
#include <QString>

// Processes attached to the Firebird server end with the client library's threads still
// running, and LeakSanitizer's exit scan crashes on them now and then. So only the test
// binaries built for Firebird (CTest label "firebird", run without the exit leak scan) may load
// the client library; the others keep the exit leak scan. These helpers hold that rule.

// False in a test process whose guard is installed and that was not started for Firebird
// tests; true elsewhere (the Firebird tests, benchmarks).
bool FirebirdTestsAllowed();
// The failure message for a test that attaches outside such a process.
QString FirebirdMisplacedMessage();
// Installs a listener that fails every test after which the client library is loaded in a
// process not started for Firebird tests. FirebirdBinary is true for the test binaries built
// for Firebird (CTest label "firebird"); they install no guard.
void InstallFirebirdGuard(bool firebirdBinary);
// The same for the binary whose main calls it, by how that binary was built (each test
// binary's main is compiled with its binary's definitions, hence internal linkage).
static inline void InstallFirebirdGuardForThisBinary() {
#ifdef HV_FIREBIRD_TEST_BINARY
  InstallFirebirdGuard(true);
#else
  InstallFirebirdGuard(false);
#endif
}
// For child processes of tests not started for Firebird: the dynamic loader records what a
// child loads (LD_DEBUG=files, LD_DEBUG_OUTPUT=LogPrefix); true when the child with Pid loaded
// the client library. The record is removed.
bool ChildLoadedClientLibrary(const QString& logPrefix, qint64 pid);
