#!/usr/bin/env bash
# A whole unattended update run on a real-sized database: "hvupdate update" installs the demo's
# three packages plus package 124 (bench/large-update/124: a new column on a large table, then
# an UPDATE of every row) on a copy of a database of at least MB megabytes (default 500), against
# the same steps done by hand with the standard tools on a fresh copy of the same database, in
# the same run: curl, unzip, gfix, cp, gbak backup and restore through the server's services,
# the backup's test restore (gbak -c into a scratch database, every table counted on both sides:
# the run's backup check, on by default), isql-fb -i of the same scripts. Prints both times, their ratio (target: at or below 1.1) and how
# long the database was shut down on each side (the Updater's from its run log, whole seconds).
#   bench/run-large-update.sh [MB [ROUNDS]]   ROUNDS (default 1) alternating runs of each side
#   bench/run-large-update.sh --prepare [MB]  only make (or keep) the large database
# The large database is made once in HV_BENCH_DIR (default $TMPDIR or /tmp, /hv-bench-large)
# and reused while it is at least MB big; rm -rf that folder to drop it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
big=${HV_BENCH_DIR:-${TMPDIR:-/tmp}/hv-bench-large}
seed="$big/halvera-large-seed.fdb"

prepare=0
if [ "${1:-}" = --prepare ]; then prepare=1; shift; fi
megabytes=${1:-500}
rounds=${2:-1}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# The medical database (the demo's tables) plus patient_visits, filled in batches of rows of
# random text (they do not compress) until the file reaches the size.
make_seed() {
  local want=$((megabytes * 1024 * 1024)) svc=(-user "$ISC_USER" -password "$ISC_PASSWORD")
  if [ "$(size_of "$seed")" -ge "$want" ]; then
    echo "large database: reusing $seed ($(($(size_of "$seed") / 1048576)) MB)"
    return
  fi
  mkdir -p "$big"
  # The server runs as "firebird": it must be able to enter the folder and create files.
  if [ "$(id -u)" -eq 0 ] && chown firebird:firebird "$big" 2>/dev/null; then chmod 0770 "$big"; else chmod 0777 "$big"; fi
  rm -f "$seed"
  echo "large database: making $seed (at least $megabytes MB)"
  echo "CREATE DATABASE '127.0.0.1:$seed' USER '$ISC_USER' PASSWORD '$ISC_PASSWORD' PAGE_SIZE 8192;" | isql-fb -q
  isql-fb -q -b "${svc[@]}" "127.0.0.1:$seed" -i "$here/tests/support/fixtures/medical.sql"
  isql-fb -q -b "${svc[@]}" "127.0.0.1:$seed" <<'SQL'
CREATE TABLE patient_visits (
  id         INTEGER NOT NULL PRIMARY KEY,
  patient_id INTEGER NOT NULL,
  visit_date DATE NOT NULL,
  diagnosis  VARCHAR(20),
  note       VARCHAR(400)
);
COMMIT;
SQL
  local t0=$SECONDS
  while [ "$(size_of "$seed")" -lt "$want" ]; do
    isql-fb -q -b "${svc[@]}" "127.0.0.1:$seed" <<'SQL'
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 0;
  DECLARE n INTEGER;
  DECLARE s VARCHAR(400);
BEGIN
  SELECT COALESCE(MAX(id), 0) FROM patient_visits INTO n;
  WHILE (i < 100000) DO BEGIN
    s = uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) ||
        uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) ||
        uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) ||
        uuid_to_char(gen_uuid());
    INSERT INTO patient_visits VALUES (:n + :i + 1, MOD(:n + :i, 40000) + 1,
      DATEADD(-MOD(:n + :i, 3650) DAY TO DATE '2026-12-01'), 'ICD-' || MOD(:i, 997), :s);
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
  done
  echo "large database: $(($(size_of "$seed") / 1048576)) MB in $((SECONDS - t0)) s"
}

if [ -z "${HV_DEMO_DIR:-}" ]; then
  if [ -z "${ISC_PASSWORD:-}" ]; then
    "$here/tools/firebird.sh"
    set -a; . "${HV_FIREBIRD_ENV:-/tmp/hv-firebird.env}"; set +a
  fi
  make_seed
  [ "$prepare" -eq 1 ] && exit 0
  # The demo installation, its database in the large database's folder.
  HV_DEMO_DBDIR=$big exec "$here/tools/demo.sh" run "$here/bench/run-large-update.sh" "$megabytes" "$rounds"
fi

demo=$HV_DEMO_DIR
db=${HV_DEMO_DB#127.0.0.1:}
dbdir=$(dirname "$db")
svc=(-user "$ISC_USER" -password "$ISC_PASSWORD")
printf 'demo\n' > "$demo/password"
work="$demo/bench-work"
logs="$demo/appdata/Dravon Software/Halvera/Web Update/Application logs"

# Package 124 beside the demo's three, zipped and signed as they are, served by an update server
# of its own that offers 124 (metadata 7.13); the Updater's settings point at it.
packages="$demo/large-packages"
rm -rf "$packages"
cp -r "$demo/packages" "$packages"
(cd "$here/bench/large-update/124" && zip -qr -X "$packages/kq4_mvt/hvpack_124.zip" .)
minisign -S -s "$demo/demo-maker.key" -m "$packages/kq4_mvt/hvpack_124.zip" >/dev/null
sed -e 's/^current_ver3 = .*/current_ver3 = 124/' -e 's/^metadata_ver3 = .*/metadata_ver3 = 7.013/' \
  -e 's/^message = .*/message = Four update packages, one of them rewriting a large table./' \
  "$demo/answers.ini" > "$demo/large-answers.ini"
"$HV_DEMO_BUILD/tools/update-server/update-server" --port 0 --answers "$demo/large-answers.ini" \
  --packages "$packages" > "$demo/large-update-server.out" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$demo/large-update-server.out" ] && break; sleep 0.1; done
url=$(head -n 1 "$demo/large-update-server.out")
"$HV_DEMO_BUILD/hvupdate" config set internet/server "$url" >/dev/null

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# A fresh copy of the large database (nobody attaches to the original after it was made).
reset_state() {
  find "$dbdir" -maxdepth 1 -name 'halvera-demo*' -delete
  cp "$seed" "$db"
  chmod 0660 "$db"
  if [ "$(id -u)" -eq 0 ]; then chown firebird:firebird "$db"; else chmod 0666 "$db"; fi
  rm -rf "$demo/common/updates" "$work" "$demo/appdata/Dravon Software/Halvera/Web Update/Downloaded Packages"
  mkdir -p "$demo/common/updates" "$work"
  sync
}
isql() { isql-fb -q -b "${svc[@]}" "$HV_DEMO_DB" "$@"; }

program_run() {
  "$HV_DEMO_BUILD/hvupdate" update --user demo --password-file "$demo/password" > "$work/hvupdate.out" 2>&1 </dev/null
}

# Seconds between the run log's "Shutting down" line and its "- active" line.
program_shutdown() {
  local log
  log=$(ls -t "$logs"/*.log | head -n 1)
  awk '
    function secs(t) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    { sub(/\r$/, "") }
    / Shutting down .* database$/ && down == "" { down = secs($1) }
    / - active$/ { up = secs($1) }
    END {
      if (down == "" || up == "") { print "run log lacks its shutdown or online line" > "/dev/stderr"; exit 1 }
      d = up - down; if (d < 0) d += 86400; print d
    }' "$log"
}

# The run's backup check (on by default): the backup restored into a scratch database beside the
# live one, every user table counted on both sides, the scratch database dropped.
verify_by_hand() {
  local scratch="$dbdir/halvera-demo.verify.fdb" tables counts
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -c -page_size 8192 "$dbdir/halvera-demo.fbk" "$scratch"
  tables=$(printf '%s\n' 'SET HEADING OFF;' \
    'SELECT TRIM(rdb$relation_name) FROM rdb$relations WHERE rdb$system_flag = 0 AND rdb$view_blr IS NULL;' \
    | isql | awk 'NF { print $1 }')
  counts=$(for t in $tables; do printf 'SELECT COUNT(*) FROM "%s";\n' "$t"; done)
  [ "$(printf 'SET HEADING OFF;\n%s\n' "$counts" | isql | xargs)" = \
    "$(printf 'SET HEADING OFF;\n%s\n' "$counts" | isql-fb -q -b "${svc[@]}" "127.0.0.1:$scratch" | xargs)" ] \
    || { echo "standard tools: the test restore's rows differ" >&2; exit 1; }
  echo 'DROP DATABASE;' | isql-fb -q -b "${svc[@]}" "127.0.0.1:$scratch"
}

tools_down=0
by_hand() {
  local url=${url%/} n t_down
  curl -sf "$url/hvrelease.aspx" -o "$work/check.xml"
  curl -sf "$url/authuser.aspx?u=demo&p=demo" -o "$work/login.xml"
  echo "SELECT version_id, a_2 FROM user_registered;" | isql > /dev/null
  for n in 121 122 123 124; do curl -sf "$url/hvrelease/kq4_mvt/hvpack_$n.zip" -o "$work/hvpack_$n.zip"; done
  mkdir -p "$work/unpacked"
  for n in 121 122 123 124; do unzip -qo "$work/hvpack_$n.zip" -d "$work/unpacked/$n"; done
  t_down=$(now)
  gfix "${svc[@]}" -shut multi -force 0 "$HV_DEMO_DB"
  cp "$db" "$dbdir/halvera-demo.original"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -b "$db" "$dbdir/halvera-demo.fbk"
  cp "$dbdir/halvera-demo.fbk" "$dbdir/halvera-demo_dated.fbk"
  verify_by_hand
  for n in 121 122 123 124; do
    local folder="$work/unpacked/$n/updDB/DB0000$n" f
    case $n in
      121) isql -i "$folder/add_column.sql" ;;
      122) isql -i "$folder/practice_note.sql" ;;
      123) (cd "$folder" && ./install.exe "/i=$demo/common/hvsetup.ini" /demo "two words") && isql -i "$folder/version.sql" ;;
      124) isql -i "$folder/visits_reviewed.sql" ;;
    esac
    for f in "$work/unpacked/$n"/updFiles/*; do [ -e "$f" ] && mv "$f" "$demo/common/updates/"; done
    echo "update user_registered set a_2=$n, last_update='NOW'; update user_updates set installed=1 where update_number=$n;" | isql
  done
  cp "$db" "$dbdir/halvera-demo.original"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -b "$db" "$dbdir/halvera-demo.fbk"
  mv "$db" "$dbdir/halvera-demo.copy"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -r -rep -page_size 8192 "$dbdir/halvera-demo.fbk" "$db"
  gfix "${svc[@]}" -online "$HV_DEMO_DB" 2>/dev/null || true  # the restored database is online already
  tools_down=$(calc "$(now) - $t_down")
  curl -sf "$url/updateclientversion.aspx?web=124" -o "$work/report.xml"
}

check_reached() {
  local got
  got=$(echo "SELECT a_2 || ' ' || version_id || ' ' || (SELECT COUNT(*) FROM patient_visits WHERE reviewed = 1) FROM user_registered;" \
    | isql | awk 'NF { v = $0 } END { print v }' | xargs)
  echo "$got" | grep -q '^124 7\.13 [1-9]' || { echo "$1: database not at package 124 / 7.13 with every visit reviewed: $got" >&2; exit 1; }
  echo "$got"
}

best_program=999999 best_tools=999999 down_program=0 down_tools=0
for round in $(seq "$rounds"); do
  reset_state
  t0=$(now); program_run || true; t1=$(now)
  grep -q "All updates installed successfully" "$work/hvupdate.out" || { cat "$work/hvupdate.out"; exit 1; }
  p=$(calc "$t1 - $t0")
  pd=$(program_shutdown)
  # HV_BENCH_LOG=FILE keeps the round's run log (where the run spent its time).
  [ -n "${HV_BENCH_LOG:-}" ] && cp "$(ls -t "$logs"/*.log | head -n 1)" "$HV_BENCH_LOG.$round"
  rows=$(check_reached "hvupdate update" | awk '{ print $3 }')
  dbsize=$(($(stat -c %s "$db") / 1048576))
  reset_state
  t0=$(now); by_hand; t1=$(now)
  t=$(calc "$t1 - $t0")
  check_reached "standard tools" >/dev/null
  printf 'round %d: hvupdate update %.1f s (database shut down %d s), standard tools %.1f s (shut down %.1f s)\n' \
    "$round" "$p" "$pd" "$t" "$tools_down"
  if awk "BEGIN { exit !($p < $best_program) }"; then best_program=$p down_program=$pd; fi
  if awk "BEGIN { exit !($t < $best_tools) }"; then best_tools=$t down_tools=$tools_down; fi
done
printf 'database: %d MB to start (%s visits rewritten by package 124), %d MB after the restore\n' \
  "$(($(size_of "$seed") / 1048576))" "$rows" "$dbsize"
printf 'best: hvupdate update %.1f s, standard tools %.1f s, ratio %.2f (target <= 1.1); load %s\n' \
  "$best_program" "$best_tools" "$(calc "$best_program / $best_tools")" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'database shut down: hvupdate update %d s, standard tools %.1f s, ratio %.2f\n' \
  "$down_program" "$down_tools" "$(calc "$down_program / $down_tools")"
find "$dbdir" -maxdepth 1 -name 'halvera-demo*' -delete
