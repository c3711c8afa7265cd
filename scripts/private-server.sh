# Sourced by the scripts that run the tests' private servers: their command
# line, and stopping a process they started, found by the pid file they wrote.

# "start DIR" runs the start function, "stop DIR" the stop function (nothing
# when DIR is missing), each with $dir set; anything else is a usage error.
run_server_command() {
  local start_fn="$1" stop_fn="$2" cmd="${3:-}"
  dir="${4:-}"
  if [ -n "$dir" ]; then
    case "$cmd" in
      start)
        "$start_fn"
        return
        ;;
      stop)
        [ -d "$dir" ] || return 0
        "$stop_fn"
        return
        ;;
    esac
  fi
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

# Makes $dir (an absolute path from then on) with the given mode and empties
# its env file, so that a start that dies half way leaves no stale settings.
prepare_server_folder() {
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod "$1" "$dir"
  : >"$dir/env"
}

# True once the process has ended (a zombie has ended too).
process_ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# True while the process runs as the program named (a pid taken over by
# another program is not ours).
started_process_runs() {
  local pid="$1" name="$2"
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] && ! process_ended "$pid"
}

# Stops the process of a pid file (TERM, then KILL after 10 seconds) and
# removes the file. Harmless when there is no file or the process has ended.
stop_started_process() {
  local pidfile="$1" name="$2" pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  started_process_runs "$pid" "$name" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    started_process_runs "$pid" "$name" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
