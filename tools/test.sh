#!/usr/bin/env bash
# Installs what is needed, builds, starts the Firebird test server and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

tools/install-deps.sh
if [ -x tools/firebird.sh ]; then
  tools/firebird.sh
fi

build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
