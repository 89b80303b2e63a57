#!/bin/sh
# Package unpack against unzip -oq. Arguments: size in MiB (default 64), files (default 2000),
# folder (default the temporary folder).
set -e
cd "$(dirname "$0")/.."
exec build/bench/bench_unpack "$@"
