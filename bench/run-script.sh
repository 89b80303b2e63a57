#!/bin/sh
# SQL script execution against isql-fb -q -i on the local Firebird server (tools/firebird.sh).
# Arguments: statements (default 20000), rounds (default 5), folder (default the temporary folder).
# Credentials: ISC_USER/ISC_PASSWORD, else the file tools/firebird.sh writes.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$ISC_PASSWORD" ]; then
  set -a
  . "${HV_FIREBIRD_ENV:-/tmp/hv-firebird.env}"
  set +a
fi
exec "${HV_BUILD_DIR:-$here/build}/bench/bench_script" "$@"
