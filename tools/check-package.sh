#!/usr/bin/env bash
# Builds the Debian package in the build folder $1 and checks it as an administrator would
# meet it: its file list, lintian, the desktop entry, the manual pages and the systemd units;
# then installs it with apt-get, runs the installed hvupdate, and removes the package again
# (also when a check fails). A package that was installed before is left alone.
set -euo pipefail
build=${1:?usage: check-package.sh BUILD_FOLDER}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }
fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/halvera-webupdate_*.deb
cmake --build "$build" --target package
deb=$(ls "$build"/halvera-webupdate_*.deb)
# The version the programs report is the package's version.
version=$("$build/hvupdate" --version | head -n 1 | awk '{print $NF}')
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), programs $version"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libfbclient2 libqt6core6 libqt6widgets6 libpugixml1v5 libsodium23 libssl3; do
  grep -qw "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/halvera-webupdate ./usr/bin/hvupdate
  ./usr/share/applications/halvera-webupdate.desktop
  ./usr/share/man/man1/hvupdate.1.gz ./usr/share/man/man1/halvera-webupdate.1.gz
  ./usr/lib/systemd/system/halvera-webupdate-nightly.service
  ./usr/lib/systemd/system/halvera-webupdate-nightly.timer
  ./usr/share/doc/halvera-webupdate/copyright ./usr/share/doc/halvera-webupdate/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/halvera-webupdate.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
done
echo "check-package: $deb holds the ${#expected[@]} expected files"

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error --display-level '>=info' "$deb"
echo "check-package: lintian reports no error"

installed_before=$(dpkg-query -W -f='${Status}' halvera-webupdate 2>/dev/null || true)
if [ "$installed_before" = "install ok installed" ]; then
  echo "check-package: halvera-webupdate was installed before; not installing the new package over it"
  exit 0
fi
remove() { as_root apt-get purge -y -qq halvera-webupdate >/dev/null || echo "check-package: removing the package failed" >&2; }
trap remove EXIT
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$(realpath "$deb")"

[ "$(command -v hvupdate)" = /usr/bin/hvupdate ] || fail "hvupdate is not /usr/bin/hvupdate"
[ "$(/usr/bin/hvupdate --version | head -n 1 | awk '{print $NF}')" = "$version" ] || fail "the installed hvupdate is not $version"
/usr/bin/hvupdate --version
desktop-file-validate /usr/share/applications/halvera-webupdate.desktop
# The manual pages format without a warning, and hvupdate's lists every verb of --help.
for page in hvupdate halvera-webupdate; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$page" 2>&1 >/dev/null) || fail "man $page failed: $out"
  [ -z "$out" ] || fail "man $page: $out"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man hvupdate 2>/dev/null)
for verb in $(/usr/bin/hvupdate --help | awk '/^Verbs:/{on=1; next} on && NF==0{exit} on{print $1}'); do
  grep -qE "^ {3}$verb$" <<<"$page" || fail "man hvupdate has no section on the verb $verb"
done
systemd-analyze verify /usr/lib/systemd/system/halvera-webupdate-nightly.service \
  /usr/lib/systemd/system/halvera-webupdate-nightly.timer
echo "check-package: the package installs, hvupdate runs from /usr/bin, the desktop entry, manual pages and units are valid"
