#!/usr/bin/env bash
# Installs (when missing) and starts the Firebird 3 server on 127.0.0.1:3050 for the tests,
# without systemd and without any question, then writes the SYSDBA credentials where the
# tests read them. Does nothing more when the server already answers.
#
# Credentials file: $HV_FIREBIRD_ENV, else /tmp/hv-firebird.env, owned by the user who ran
# this script, mode 0600, shell syntax:  ISC_USER=...  ISC_PASSWORD=...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
env_file=${HV_FIREBIRD_ENV:-/tmp/hv-firebird.env}
password_file=/etc/firebird/3.0/SYSDBA.password
host=127.0.0.1
port=3050
timeout_s=${HV_FIREBIRD_TIMEOUT:-30}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }
fail() { echo "firebird.sh: $*" >&2; exit 1; }
port_answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

if [ ! -x /usr/sbin/fbguard ] || [ ! -x /etc/init.d/firebird3.0 ]; then
  echo "firebird.sh: installing the Firebird 3 server"
  "$here/tools/install-deps.sh"
  [ -x /usr/sbin/fbguard ] || fail "the Firebird server (firebird3.0-server) could not be installed"
fi

if port_answers; then
  echo "firebird.sh: Firebird already answers on $host:$port"
else
  echo "firebird.sh: starting Firebird on $host:$port"
  # fbguard's lock folder is compiled in; lock files left by an embedded (root) user block
  # the server, so hand them to the firebird user.
  as_root install -d -o firebird -g firebird -m 0770 /run/firebird3.0
  if [ -d /tmp/firebird ]; then as_root chown -R firebird:firebird /tmp/firebird; fi
  # The SysV script does not consult policy-rc.d, so it also works in containers.
  as_root /etc/init.d/firebird3.0 start >/dev/null || true
  waited=0
  until port_answers; do
    if [ "$waited" -ge $((timeout_s * 5)) ]; then
      log=/var/log/firebird/firebird3.0.log
      if as_root test -r "$log"; then as_root tail -n 20 "$log" >&2 || true; fi
      fail "Firebird did not answer on $host:$port within ${timeout_s} s"
    fi
    sleep 0.2
    waited=$((waited + 1))
  done
  echo "firebird.sh: Firebird is running"
fi

# Credentials: ISC_USER/ISC_PASSWORD when the caller sets them, else the ones the package
# recorded for SYSDBA (root-only file).
if [ -n "${ISC_PASSWORD:-}" ]; then
  user=${ISC_USER:-SYSDBA}
  password=$ISC_PASSWORD
  source_of_password="ISC_PASSWORD"
else
  as_root test -r "$password_file" || fail "$password_file is missing; run: dpkg-reconfigure firebird3.0-server"
  user=$(as_root sed -n 's/^ISC_USER=//p' "$password_file" | tail -n 1)
  password=$(as_root sed -n 's/^ISC_PASSWORD=//p' "$password_file" | tail -n 1)
  user=${user#\"}; user=${user%\"}
  password=${password#\"}; password=${password%\"}
  source_of_password=$password_file
fi
[ -n "$user" ] || user=SYSDBA
[ -n "$password" ] || fail "no SYSDBA password in $password_file"

if command -v fbsvcmgr >/dev/null 2>&1; then
  if ! out=$(fbsvcmgr "$host/$port:service_mgr" user "$user" password "$password" info_server_version 2>&1); then
    echo "$out" >&2
    fail "the SYSDBA password from $source_of_password is not accepted by the server"
  fi
fi

tmp=$(mktemp "$env_file.XXXXXX")
chmod 0600 "$tmp"
# Single-quoted shell words, so the file can be sourced and read by the tests alike.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
{ echo "ISC_USER=$(quote "$user")"; echo "ISC_PASSWORD=$(quote "$password")"; } >"$tmp"
mv -f "$tmp" "$env_file"
echo "firebird.sh: credentials written to $env_file"
