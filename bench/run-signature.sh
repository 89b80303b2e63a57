#!/bin/sh
# Package signature check against minisign -V. Arguments: size in MiB (default 256), folder
# (default the temporary folder).
set -e
cd "$(dirname "$0")/.."
exec build/bench/bench_signature "$@"
