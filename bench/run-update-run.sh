#!/usr/bin/env bash
# A whole unattended update run of the demo's three packages ("hvupdate update": check, login,
# download, unpack, shutdown, backup with its copies, scripts, installer program, file moves,
# package numbers, backup and restore, online, report) against the same steps done by hand with
# the standard tools (curl, unzip, isql-fb, gbak, gfix, cp, mv), in the same run, on the demo
# installation that tools/demo.sh makes. Each side runs ROUNDS times (default 3) from the same
# starting database, alternating; the best of each is compared. Target: ratio at or below 1.15.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${HV_DEMO_DIR:-}" ]; then
  exec "$here/tools/demo.sh" run "$here/bench/run-update-run.sh" "$@"
fi
rounds=${1:-3}
demo=$HV_DEMO_DIR
db=${HV_DEMO_DB#127.0.0.1:}
dbdir=$(dirname "$db")
svc=(-user "$ISC_USER" -password "$ISC_PASSWORD")
start="$dbdir/halvera-demo-bench-start.fbk"  # written by the server, in its own folder
gbak "${svc[@]}" -se 127.0.0.1:service_mgr -b "$db" "$start"
printf 'demo\n' > "$demo/password"
work="$demo/bench-work"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
reset_state() {
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -r -rep -page_size 8192 "$start" "$db"
  rm -rf "$demo/common/updates" "$work" "$demo/appdata/Dravon Software/Halvera/Web Update/Downloaded Packages"
  find "$dbdir" -maxdepth 1 -name 'halvera-demo*' ! -name 'halvera-demo.fdb' ! -name "$(basename "$start")" -delete
  mkdir -p "$demo/common/updates" "$work"
}
isql() { isql-fb -q -b "${svc[@]}" "$HV_DEMO_DB" "$@"; }

program_run() {
  "$HV_DEMO_BUILD/hvupdate" update --user demo --password-file "$demo/password" > "$work/hvupdate.out" 2>&1 </dev/null
}

by_hand() {
  local url=${HV_DEMO_URL%/} n
  curl -sf "$url/hvrelease.aspx" -o "$work/check.xml"
  curl -sf "$url/authuser.aspx?u=demo&p=demo" -o "$work/login.xml"
  echo "SELECT version_id, a_2 FROM user_registered;" | isql > /dev/null
  for n in 121 122 123; do curl -sf "$url/hvrelease/kq4_mvt/hvpack_$n.zip" -o "$work/hvpack_$n.zip"; done
  mkdir -p "$work/unpacked"
  for n in 121 122 123; do unzip -qo "$work/hvpack_$n.zip" -d "$work/unpacked/$n"; done
  gfix "${svc[@]}" -shut multi -force 0 "$HV_DEMO_DB"
  cp "$db" "$dbdir/halvera-demo.original"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -b "$db" "$dbdir/halvera-demo.fbk"
  cp "$dbdir/halvera-demo.fbk" "$dbdir/halvera-demo_dated.fbk"
  for n in 121 122 123; do
    local folder="$work/unpacked/$n/updDB/DB0000$n" f
    case $n in
      121) isql -i "$folder/add_column.sql" ;;
      122) isql -i "$folder/practice_note.sql" ;;
      123) (cd "$folder" && ./install.exe "/i=$demo/common/hvsetup.ini" /demo "two words") && isql -i "$folder/version.sql" ;;
    esac
    for f in "$work/unpacked/$n"/updFiles/*; do [ -e "$f" ] && mv "$f" "$demo/common/updates/"; done
    echo "update user_registered set a_2=$n, last_update='NOW'; update user_updates set installed=1 where update_number=$n;" | isql
  done
  cp "$db" "$dbdir/halvera-demo.original"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -b "$db" "$dbdir/halvera-demo.fbk"
  mv "$db" "$dbdir/halvera-demo.copy"
  gbak "${svc[@]}" -se 127.0.0.1:service_mgr -r -rep -page_size 8192 "$dbdir/halvera-demo.fbk" "$db"
  gfix "${svc[@]}" -online "$HV_DEMO_DB" 2>/dev/null || true  # the restored database is online already
  curl -sf "$url/updateclientversion.aspx?web=123" -o "$work/report.xml"
}

best_program=999999 best_tools=999999
for round in $(seq "$rounds"); do
  reset_state
  t0=$(now); program_run; t1=$(now)
  grep -q "All updates installed successfully" "$work/hvupdate.out" || { cat "$work/hvupdate.out"; exit 1; }
  p=$(calc "$t1 - $t0")
  reset_state
  t0=$(now); by_hand; t1=$(now)
  t=$(calc "$t1 - $t0")
  printf 'round %d: hvupdate update %.2f s, standard tools %.2f s\n' "$round" "$p" "$t"
  best_program=$(calc "($p < $best_program) ? $p : $best_program")
  best_tools=$(calc "($t < $best_tools) ? $t : $best_tools")
done
reset_state
rm -f "$start"
printf 'best: hvupdate update %.2f s, standard tools %.2f s, ratio %.2f (target <= 1.15); load %s\n' \
  "$best_program" "$best_tools" "$(calc "$best_program / $best_tools")" "$(cut -d' ' -f1-3 /proc/loadavg)"
