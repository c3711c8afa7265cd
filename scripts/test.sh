#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#
# A private Firebird server and a private CUPS queue are started once for the
# run (scripts/firebird-server.sh, scripts/cups-queue.sh) and stopped when
# this script ends, however it ends. The tests that need one of them skip,
# saying why, when it could not start.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

servers=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-test-servers.XXXXXX")
# The print filters run as the scheduler's own user and must reach its spool.
chmod 711 "$servers"
stop_servers() {
  timeout 30 bash "$root/scripts/cups-queue.sh" stop "$servers/cups" || true
  timeout 30 bash "$root/scripts/firebird-server.sh" stop "$servers/firebird" || true
  rm -rf "$servers"
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

timeout 120 bash scripts/firebird-server.sh start "$servers/firebird" || true
[ -f "$servers/firebird/env" ] && source "$servers/firebird/env"
timeout 120 bash scripts/cups-queue.sh start "$servers/cups" || true
[ -f "$servers/cups/env" ] && source "$servers/cups/env"

cd build
ctest --output-on-failure -j "$(nproc)" --timeout 900
