#!/bin/sh
# Runs the run-log benchmark (build first: cmake --build build).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
QT_QPA_PLATFORM=offscreen exec "${HV_BUILD_DIR:-$here/build}/bench/bench_runlog"
