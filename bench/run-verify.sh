#!/bin/sh
# Runs the backup verification benchmark against the local Firebird server (build first:
# cmake --build build). Arguments: rounds (default 5) and database size in MB (default 200).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
QT_QPA_PLATFORM=offscreen exec "${HV_BUILD_DIR:-$here/build}/bench/bench_verify" "$@"
