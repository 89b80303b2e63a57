#!/usr/bin/env bash
# Builds the Updater and runs it on a local demo installation in .demo/:
# a Firebird medical database, a common folder, the Updater's settings, and a local
# update server that offers the three packages of tools/demo/packages/ (zipped afresh and
# signed with a demo maker's key, which the Updater's settings trust).
# Everything is made afresh on every run.
#   tools/demo.sh                      the window
#   tools/demo.sh hvupdate ARGS...     the command line instead, e.g. hvupdate plan
#   tools/demo.sh run COMMAND...       any command in the demo's environment (benchmarks):
#                                      HV_DEMO_URL, HV_DEMO_DB, HV_DEMO_DIR, HV_DEMO_BUILD are set
# HV_DEMO_DBDIR puts the database in another folder the server may write (default its data folder).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

tools/install-deps.sh
tools/firebird.sh
build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target halvera-webupdate hvupdate update-server

set -a; . "${HV_FIREBIRD_ENV:-/tmp/hv-firebird.env}"; set +a

demo="$here/.demo"
rm -rf "$demo"
mkdir -p "$demo/appdata" "$demo/common" "$demo/program" "$demo/packages/kq4_mvt"
export HV_COMMON_APPDATA="$demo/appdata"
export HV_REGISTRY_FILE="$demo/registry.ini"

# The medical database, in a folder the Firebird server may write.
dbdir=${HV_DEMO_DBDIR:-/var/lib/firebird/3.0/data}
db="$dbdir/halvera-demo.fdb"
as_root rm -f "$db"
echo "CREATE DATABASE '127.0.0.1:$db' USER '$ISC_USER' PASSWORD '$ISC_PASSWORD' PAGE_SIZE 8192;" \
  | isql-fb -q
isql-fb -q -b -user "$ISC_USER" -password "$ISC_PASSWORD" "127.0.0.1:$db" \
  -i tests/support/fixtures/medical.sql

# The product: its common folder (with its setup INI as marker) and install record.
cat > "$demo/common/hvsetup.ini" <<INI
[SYSTEM]
NetPath=$demo/common
Dialect=3
Charset=NONE
[IB]
NetPathMed=127.0.0.1:$dbdir
DBNameMedical=halvera-demo.fdb
INI
cp "$demo/common/hvsetup.ini" "$demo/program/hvsetup.ini"
mkdir -p "$demo/appdata/Dravon Software/Halvera"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<application>\r\n  <location>%s/</location>\r\n</application>\r\n' \
  "$demo/program" > "$demo/appdata/Dravon Software/Halvera/hv.config"
printf '[SOFTWARE\\Firebird Project\\Firebird Server\\Instances]\nDefaultInstance=/usr/\n' > "$HV_REGISTRY_FILE"

# Three packages above the installed one (120, metadata 7.9), zipped as a package maker would:
# 121 adds a column (metadata 7.10: backup, users off), 122 fills it (7.11, NOBACKUP NOLOGOUT),
# 123 runs an installer program (7.12); each but the last also brings a file update.
# Each is signed as the maker signs: minisign with the maker's secret key (a demo key without
# a password, made afresh), giving hvpack_N.zip.minisig beside the archive.
minisign -G -W -f -p "$demo/demo-maker.pub" -s "$demo/demo-maker.key" >/dev/null
for src in tools/demo/packages/*/; do
  n=$(basename "$src")
  (cd "$src" && zip -qr -X "$demo/packages/kq4_mvt/hvpack_$n.zip" .)
  minisign -S -s "$demo/demo-maker.key" -m "$demo/packages/kq4_mvt/hvpack_$n.zip" >/dev/null
done

cat > "$demo/answers.ini" <<INI
[server]
channel = hvrelease
[check]
edition = 0
language = 1033
exever = 7.7
reset = FALSE
current_ver3 = 123
metadata_ver3 = 7.012
message = Three update packages are ready for the demo installation.
[account]
user = demo
password = demo
level = 2
id = 1
[report]
code = 200
description = OK
INI

"$build/tools/update-server/update-server" --port 0 --answers "$demo/answers.ini" \
  --packages "$demo/packages" > "$demo/update-server.out" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$demo/update-server.out" ] && break; sleep 0.1; done
url=$(head -n 1 "$demo/update-server.out")
echo "demo: update server at $url (login demo / demo)"

# The Updater's settings: the local server, the demo database, the SYSDBA login.
python3 - "$demo" "$url" "$dbdir" "$ISC_USER" "$ISC_PASSWORD" <<'PY'
import os, sys
demo, url, dbdir, user, password = sys.argv[1:]
# Stored passwords are XOR 0xD6 per byte, written as Windows-1252 text.
undefined = {0x81: '\u0081', 0x8D: '\u008d', 0x8F: '\u008f', 0x90: '\u0090', 0x9D: '\u009d'}
def cp1252(b):
    return undefined.get(b) or bytes([b]).decode('cp1252')
scrambled = ''.join(cp1252(b ^ 0xD6) for b in password.encode('cp1252'))
keys = [
    ('internet', [('server', url), ('download', 'hvrelease')]),
    ('firebird', [('firebird', '/usr/'), ('usegbak', 'FALSE')]),
    ('other', [('skipnonexistingscriptcommands', 'FALSE'), ('checkemptyfiles', 'FALSE')]),
    ('hv', [('commonfolder', demo + '/common')]),
]
medical = [('server', '127.0.0.1'), ('path', dbdir + '/'), ('database', 'halvera-demo.fdb'),
           ('user', user.upper()), ('password', scrambled), ('charset', 'NONE'), ('dialect', '3'),
           ('library', 'gds32.dll')]
esc = lambda s: s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<configuration>']
for section, items in keys:
    lines.append('  <%s>' % section)
    lines += ['    <%s>%s</%s>' % (k, esc(v), k) for k, v in items]
    if section == 'hv':
        lines.append('    <medical>')
        lines += ['      <%s>%s</%s>' % (k, esc(v), k) for k, v in medical]
        lines.append('    </medical>')
    lines.append('  </%s>' % section)
lines.append('</configuration>')
folder = os.path.join(demo, 'appdata', 'Dravon Software', 'Halvera', 'Web Update')
os.makedirs(folder, exist_ok=True)
path = os.path.join(folder, 'WebUpdate.conf')
with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 'w', encoding='utf-8', newline='') as f:
    f.write('\r\n'.join(lines) + '\r\n')
PY
# The practice trusts the demo maker's key: every package must carry its signature.
"$build/hvupdate" config set internet/publickeys "$(sed -n 2p "$demo/demo-maker.pub")" >/dev/null

case "${1:-}" in
  hvupdate)
    shift
    "$build/hvupdate" "$@"
    exit
    ;;
  run)
    shift
    HV_DEMO_URL=$url HV_DEMO_DB="127.0.0.1:$db" HV_DEMO_DIR=$demo HV_DEMO_BUILD=$build "$@"
    exit
    ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; running under xvfb-run (the window is not visible)" >&2
  xvfb-run -a "$build/halvera-webupdate"
else
  "$build/halvera-webupdate"
fi
