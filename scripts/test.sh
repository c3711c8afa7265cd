#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; arguments
# go to ctest (for example -R Server).
#
# A private Firebird server and a private CUPS queue are started once for the
# run (scripts/firebird-server.sh, scripts/cups-queue.sh) and stopped when
# this script ends, however it ends. The tests that need one of them skip,
# saying why, when it could not start.
#
# The embedded engine's lock folder is a fresh one for the run, never the
# machine-wide /tmp/firebird that a killed process elsewhere can wedge. A test
# program that does not end within QUILLMAR_TEST_EXIT_SECONDS (60) after its
# last test says so and fails, rather than holding the run to its time-out.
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
# Should this script be killed outright, a watchdog outside its process group
# stops the servers once it is gone.
setsid bash -c 'source "$1/scripts/private-server.sh"
  until process_ended "$0"; do sleep 1; done
  bash "$1/scripts/cups-queue.sh" stop "$2/cups"; bash "$1/scripts/firebird-server.sh" stop "$2/firebird"
  rm -rf "$2"' "$$" "$root" "$servers" </dev/null >/dev/null 2>&1 &
watchdog=$!
tests=""
finish() {
  trap '' INT TERM
  [ -z "$tests" ] || kill "$tests" 2>/dev/null || true
  stop_servers
  kill -- "-$watchdog" 2>/dev/null || true
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

timeout 120 bash scripts/firebird-server.sh start "$servers/firebird" || true
[ -f "$servers/firebird/env" ] && source "$servers/firebird/env"
timeout 120 bash scripts/cups-queue.sh start "$servers/cups" || true
[ -f "$servers/cups/env" ] && source "$servers/cups/env"

# Every test program makes a lock folder of its own inside it, which the
# processes it starts inherit (tests/support/test_main.cpp).
export FIREBIRD_LOCK="$servers/engine-lock"
mkdir -p "$FIREBIRD_LOCK"

cd build
# In the background, so that a signal is handled at once rather than after the whole run.
ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@" &
tests=$!
status=0
wait "$tests" || status=$?
tests=""
exit "$status"
