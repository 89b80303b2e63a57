#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: packages already present are skipped; sudo only when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libqt6network6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins
  libgl1-mesa-dev libxkbcommon-dev
  libpugixml-dev zlib1g-dev libcpp-httplib-dev libssl-dev openssl ca-certificates
  # signed packages: libsodium checks them, minisign signs them in the tests and the demo
  libsodium-dev minisign
  libgtest-dev googletest
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  zip unzip libarchive-tools python3 xvfb xauth imagemagick
  # the Debian package: its build (file, for the library dependencies) and its checks
  file lintian desktop-file-utils man-db systemd
  # the benchmarks against the standard tools
  curl
  # a real proxy for the tests of the way to the update server through one
  tinyproxy
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The Firebird server package asks for the SYSDBA password; answer it up front.
echo 'firebird3.0-server shared/firebird/enabled boolean true' | as_root debconf-set-selections || true
echo 'firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey' | as_root debconf-set-selections || true
echo 'firebird3.0-server shared/firebird/sysdba_password/upgrade_reconfigure password masterkey' | as_root debconf-set-selections || true
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
