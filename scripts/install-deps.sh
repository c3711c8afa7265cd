#!/usr/bin/env bash
# Installs the Debian 12 packages Quillmar needs to build, run and test.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins
  libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libpugixml-dev libzip-dev libcups2-dev zlib1g-dev
  xdg-utils fonts-liberation2
  # The tests' private servers (scripts/firebird-server.sh, scripts/cups-queue.sh).
  # Where services may start, these packages also start the system's firebird
  # (port 3050) and cupsd; the tests never use them.
  firebird3.0-server cups cups-client
)
if [ "${QUILLMAR_WITH_OFFICE:-1}" = 1 ]; then
  PKGS+=(libreoffice-writer-nogui)
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
