#!/usr/bin/env bash
# A private Firebird 3 server for the tests: the Debian server binary run from
# a folder of our own, listening on 127.0.0.1 on a free port, with its own
# copy of the security database. The system's firebird service (port 3050),
# whether it runs or not, is never used or touched.
#
#   firebird-server.sh start DIR   starts it; writes DIR/env
#   firebird-server.sh stop DIR    stops it (harmless when it is not running)
#   firebird-server.sh restart DIR starts a stopped one again on its port and
#                                  password (a server that went away and came back)
#
# DIR/env holds the lines the tests need, to be sourced by the caller:
#   QUILLMAR_TEST_FIREBIRD_SERVER   "127.0.0.1/PORT": the server part of a connection string
#   QUILLMAR_TEST_FIREBIRD_SECRETS  a protected settings file (mode 0600) with SYSDBA's password
# or, when the server could not start, QUILLMAR_TEST_FIREBIRD_ERROR with the reason.
# The password is random for each start and is never put on a command line.
set -euo pipefail
source "$(dirname "$0")/private-server.sh"

SERVER_BIN="${QUILLMAR_FIREBIRD_SERVER_BIN:-/usr/sbin/firebird}"
SYSTEM_SECURITY="${QUILLMAR_FIREBIRD_SECURITY_DB:-/var/lib/firebird/3.0/system/security3.fdb}"

system_root() {
  local c
  for c in "${QUILLMAR_FIREBIRD_SYSTEM_ROOT:-}" /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -n "$c" ] && [ -d "$c/plugins" ]; then
      echo "$c"
      return 0
    fi
  done
  return 1
}

# True when something accepts connections on 127.0.0.1:$1.
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

stop_server() {
  stop_started_process "$dir/server.pid" firebird
}

fail() {
  stop_server
  printf 'export QUILLMAR_TEST_FIREBIRD_ERROR=%q\n' "$1" >"$dir/env"
  echo "firebird-server: $1" >&2
  exit 1
}

start_server() {
  prepare_server_folder 700
  [ -x "$SERVER_BIN" ] || fail "$SERVER_BIN is not installed (package firebird3.0-server)"
  [ -r "$SYSTEM_SECURITY" ] || fail "$SYSTEM_SECURITY is missing (package firebird3.0-server)"
  local sys
  sys=$(system_root) || fail "the system's Firebird folder (plugins, intl, firebird.msg) was not found"

  local name
  for name in plugins intl lib UDF firebird.msg plugins.conf; do
    if [ -e "$sys/$name" ]; then ln -sfn "$sys/$name" "$dir/$name"; fi
  done
  mkdir -p "$dir/lock"
  cp "$SYSTEM_SECURITY" "$dir/security3.fdb"
  chmod 600 "$dir/security3.fdb"

  # SYSDBA gets a password of our own in our copy, set through the embedded
  # engine before any server runs on it; the statement goes in on standard input.
  local password
  password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  printf 'SecurityDatabase = %s/security3.fdb\n' "$dir" >"$dir/firebird.conf"
  if ! printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$password" |
      FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" timeout 30 isql-fb -q -user SYSDBA "$dir/security3.fdb" \
        >"$dir/isql.log" 2>&1; then
    fail "setting SYSDBA's password in the private security database failed: $(head -c 400 "$dir/isql.log")"
  fi
  (umask 077 && printf '[Database]\nUser=SYSDBA\nPassword=%s\n' "$password" >"$dir/quillmar-secrets.ini")

  # A free port: a few tries from a start that differs between runs, so test
  # runs of several checkouts on one machine do not collide.
  local port tries pid
  port=$((20000 + (RANDOM * 7 + $$) % 20000))
  for tries in 1 2 3 4 5; do
    while listening "$port"; do port=$((port + 1)); done
    cat >"$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
EOF
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid "$SERVER_BIN" </dev/null >"$dir/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/server.pid"
    for _ in $(seq 100); do
      process_ended "$pid" && break
      if listening "$port"; then
        {
          printf 'export QUILLMAR_TEST_FIREBIRD_SERVER=%q\n' "127.0.0.1/$port"
          printf 'export QUILLMAR_TEST_FIREBIRD_SECRETS=%q\n' "$dir/quillmar-secrets.ini"
        } >"$dir/env"
        echo "firebird-server: listening on 127.0.0.1:$port (folder $dir)"
        return 0
      fi
      sleep 0.1
    done
    stop_server
    port=$((port + 1))
  done
  fail "the server did not listen on 127.0.0.1 after five tries: $(tail -c 400 "$dir/server.log" 2>/dev/null; tail -c 400 "$dir/firebird.log" 2>/dev/null)"
}

restart_server() {
  dir=$(cd "$dir" && pwd)
  [ -f "$dir/firebird.conf" ] || { echo "firebird-server: $dir holds no server" >&2; exit 1; }
  stop_server
  local port pid
  port=$(sed -n 's/^RemoteServicePort = //p' "$dir/firebird.conf")
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid "$SERVER_BIN" </dev/null >>"$dir/server.log" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/server.pid"
  for _ in $(seq 100); do
    process_ended "$pid" && break
    if listening "$port"; then
      echo "firebird-server: listening again on 127.0.0.1:$port (folder $dir)"
      return 0
    fi
    sleep 0.1
  done
  echo "firebird-server: the server did not listen again on 127.0.0.1:$port" >&2
  exit 1
}

if [ "${1:-}" = restart ] && [ -n "${2:-}" ]; then
  dir="$2"
  restart_server
  exit 0
fi
run_server_command start_server stop_server "$@"
