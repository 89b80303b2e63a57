#!/bin/sh
# Package download against curl -o over loopback (build first: cmake --build build).
# Arguments: size in MiB (default 1024), folder (default the temporary folder). Five rounds;
# the ratios are those of the medians.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="${HV_BUILD_DIR:-$here/build}"
exec "$build/bench/bench_download" "$build/tools/update-server/update-server" "$@"
