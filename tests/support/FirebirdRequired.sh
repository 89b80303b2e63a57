#!/bin/sh
# The database tests without a server (run in a network namespace of their own, where nothing
# answers on 127.0.0.1:3050): a plain local run skips them and says why; a run that needs the
# server (HV_FIREBIRD_REQUIRED=1, as tools/test.sh sets it) fails them.
# Usage: FirebirdRequired.sh DB-TEST-BINARY
binary=$1
filter=--gtest_filter='FbConnectionTest.*'
if ! unshare -rn true 2>/dev/null; then
  echo "no network namespace can be made here (unshare -rn)"
  exit 77
fi
out=$(env -u CI -u HV_FIREBIRD_REQUIRED unshare -rn "$binary" "$filter" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || ! printf '%s\n' "$out" | grep -q 'SKIPPED.*FbConnectionTest' ||
  ! printf '%s\n' "$out" | grep -q 'start it with tools/firebird.sh'; then
  printf '%s\n' "$out"
  echo "a plain run without a server should skip, with the reason (exit $rc)"
  exit 1
fi
out=$(env -u CI HV_FIREBIRD_REQUIRED=1 unshare -rn "$binary" "$filter" 2>&1)
rc=$?
if [ "$rc" -eq 0 ] || ! printf '%s\n' "$out" | grep -q 'FAILED.*FbConnectionTest' ||
  ! printf '%s\n' "$out" | grep -q 'and this run needs it'; then
  printf '%s\n' "$out"
  echo "with HV_FIREBIRD_REQUIRED=1 a missing server should fail the tests (exit $rc)"
  exit 1
fi
echo "without a server: skipped in a plain run, failed when required"
