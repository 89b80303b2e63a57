#!/usr/bin/env bash
# Installs what is needed, builds, starts the Firebird test server and runs every test; then
# builds everything again under AddressSanitizer and UndefinedBehaviorSanitizer (in its own
# folder) and runs every test there too: any sanitizer report fails the run.
# Between the two, the Debian package is built, checked, installed and removed again
# (tools/check-package.sh; HV_SKIP_PACKAGE=1 skips it).
# HV_BUILD_DIR and HV_ASAN_BUILD_DIR name the build folders; HV_SKIP_SANITIZE=1 skips the second run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

jobs=$(nproc)
# Runs one phase and says how long it took, also when it fails.
phase() {
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "test.sh: $name: $((SECONDS - start)) s"
  else
    echo "test.sh: $name: $((SECONDS - start)) s, failed (exit $rc)"
  fi
  return "$rc"
}
configure_and_build() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_WERROR=ON "${@:2}"
  cmake --build "$1" -j"$jobs"
}
run_tests() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@")
}

phase "install dependencies" tools/install-deps.sh
phase "format" tools/format.sh --check
if [ -x tools/firebird.sh ]; then
  phase "Firebird server" tools/firebird.sh
  # The server was started above: a database test that finds none fails instead of skipping,
  # so a server that stops in the middle of the run cannot end in "all phases passed".
  export HV_FIREBIRD_REQUIRED=1
fi

build=${HV_BUILD_DIR:-build}
phase "build" configure_and_build "$build"
phase "tests" run_tests "$build"
if [ "${HV_SKIP_PACKAGE:-0}" != 1 ]; then
  phase "package" tools/check-package.sh "$build"
fi

if [ "${HV_SKIP_SANITIZE:-0}" != 1 ]; then
  asan_build=${HV_ASAN_BUILD_DIR:-build-asan}
  # Leaks count too; nothing is suppressed. (The test binaries also run at build time, to list
  # their tests, so these hold for the build as well.)
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Warnings fail the normal build; under the sanitizers GCC warns where it cannot follow the
  # instrumented code (array bounds of Qt's shared empty array), so there they stay warnings.
  phase "sanitizer build" configure_and_build "$asan_build" -DHV_SANITIZE=ON -DHV_WERROR=OFF
  # Processes that attached to the Firebird server end with the client library's own threads
  # still running; LeakSanitizer's thread tracer crashes on them at exit now and then (signal 11
  # in the tracer, not a report; seen on other machines for any test that attached). Those tests
  # (label "firebird", and the hvupdate processes they start) run with every other check on and
  # only the exit leak scan off; everything else keeps the leak scan.
  phase "sanitizer tests" run_tests "$asan_build" -LE firebird
  phase "sanitizer tests without the exit leak scan" \
    env ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 bash -c "cd '$asan_build' && ctest --output-on-failure -j$jobs -L firebird"
fi
echo "test.sh: all phases passed in $SECONDS s"
