# Sourced by the scripts that start the tests' private servers: stopping a
# process they started, found by the pid file they wrote.

# True while the process runs as the program named (a zombie no longer runs,
# and a pid taken over by another program is not ours).
started_process_runs() {
  local pid="$1" name="$2" stat
  [ -r "/proc/$pid/comm" ] || return 1
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] || return 1
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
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
