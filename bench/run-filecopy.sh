#!/bin/sh
# Copy with progress against cp + sync. Arguments: size in MiB (default 512), folder (default the temporary folder).
set -e
cd "$(dirname "$0")/.."
exec build/bench/bench_FileCopy "$@"
