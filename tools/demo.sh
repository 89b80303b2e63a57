#!/usr/bin/env bash
# Builds the Updater and runs it on a local demo installation in .demo/ (a fresh data folder).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

tools/install-deps.sh
build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target halvera-webupdate

demo="$here/.demo"
mkdir -p "$demo/appdata"
export HV_COMMON_APPDATA="$demo/appdata"
export HV_REGISTRY_FILE="$demo/registry.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; running under xvfb-run (the window is not visible)" >&2
  exec xvfb-run -a "$build/halvera-webupdate"
fi
exec "$build/halvera-webupdate"
