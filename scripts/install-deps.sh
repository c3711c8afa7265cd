#!/usr/bin/env bash
# Installs the Debian 12 packages Quillmar needs to build, run and test.
# Safe to run again: only missing packages are installed.
#
#   --office-gui   the graphical LibreOffice Writer, so that documents can be
#                  opened for editing (the run command asks for it)
#
# Debian's LibreOffice comes as two builds that exclude each other: the
# graphical one (libreoffice-writer) and the one without windows
# (libreoffice-writer-nogui), which is enough for conversions and PDFs. Tests
# and builds take whichever is installed and bring in the smaller one only when
# neither is there, so a machine never flips between the two on every call;
# only --office-gui replaces the one without windows.
set -euo pipefail

office=any
for arg in "$@"; do
  case "$arg" in
    --office-gui) office=gui ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

PKGS=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins
  qt6-pdf-dev libqt6pdfwidgets6
  # The web browser window (Tfrm_Browser).
  qt6-webengine-dev
  libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libpugixml-dev libzip-dev libcups2-dev zlib1g-dev
  xdg-utils fonts-liberation2
  # A desktop calculator for Tools > Calculator (xcalc).
  x11-apps
  # To try the programs on a machine without a display (xvfb-run, xdotool).
  xvfb xauth xdotool
  # The tests' private servers (scripts/firebird-server.sh, scripts/cups-queue.sh).
  # Where services may start, these packages also start the system's firebird
  # (port 3050) and cupsd; the tests never use them.
  firebird3.0-server cups cups-client
  # The server command's test brings up the loopback interface of a network
  # namespace of its own (ip, unshare).
  iproute2 util-linux
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if [ "${QUILLMAR_WITH_OFFICE:-1}" = 1 ]; then
  if [ "$office" = gui ]; then
    PKGS+=(libreoffice-writer)
  elif ! installed libreoffice-writer; then
    PKGS+=(libreoffice-writer-nogui)
  fi
fi

missing=()
for p in "${PKGS[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
