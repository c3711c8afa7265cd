#!/usr/bin/env bash
# A private CUPS scheduler for the tests, with one queue that writes every job
# to a file. It listens on a socket in its own folder only; the system's
# cupsd and its queues are never used or touched.
#
#   cups-queue.sh start DIR   starts it; writes DIR/env
#   cups-queue.sh stop DIR    stops it (harmless when it is not running)
#
# DIR/env holds the lines the tests need, to be sourced by the caller:
#   CUPS_SERVER                  the scheduler's socket (read by libcups and Qt)
#   QUILLMAR_TEST_PRINT_QUEUE    the queue's name
#   QUILLMAR_TEST_PRINT_OUTPUT   the file each job of the queue is written to
# or, when the scheduler could not start, QUILLMAR_TEST_PRINT_ERROR with the reason.
set -euo pipefail
source "$(dirname "$0")/private-server.sh"

QUEUE=quillmar-test
CUPSD="${QUILLMAR_CUPSD:-/usr/sbin/cupsd}"

stop_scheduler() {
  stop_started_process "$dir/cupsd.pid" cupsd
}

fail() {
  stop_scheduler
  printf 'export QUILLMAR_TEST_PRINT_ERROR=%q\n' "$1" >"$dir/env"
  echo "cups-queue: $1" >&2
  exit 1
}

start_scheduler() {
  # Filters run as the scheduler's own user (lp) and must reach the spool.
  prepare_server_folder 711
  [ -x "$CUPSD" ] || fail "$CUPSD is not installed (package cups)"
  command -v lpadmin >/dev/null || fail "lpadmin is not installed (package cups-client)"
  [ -x /usr/lib/cups/filter/gziptoany ] || fail "the CUPS filter gziptoany is missing (package cups)"

  mkdir -p "$dir/conf" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  local socket="$dir/cups.sock"
  cat >"$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
SystemGroup root
EOF
  cat >"$dir/conf/cupsd.conf" <<EOF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
MaxJobs 100
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
  # A raw queue with a file device writes nothing in this CUPS (no filter runs
  # to carry the data), so the queue gets a driver whose one filter passes raw
  # and PDF jobs through unchanged.
  cat >"$dir/passthrough.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QMTEST.PPD"
*Manufacturer: "Quillmar"
*Product: "(Test Queue)"
*ModelName: "Quillmar Test Queue"
*ShortNickName: "Quillmar Test Queue"
*NickName: "Quillmar Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
EOF

  setsid "$CUPSD" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  local up=0
  for _ in $(seq 100); do
    process_ended "$(cat "$dir/cupsd.pid")" && break
    if [ -S "$socket" ] && CUPS_SERVER="$socket" timeout 5 lpstat -r >/dev/null 2>&1; then
      up=1
      break
    fi
    sleep 0.1
  done
  [ "$up" = 1 ] || fail "cupsd did not start: $(tail -c 400 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null)"
  if ! CUPS_SERVER="$socket" timeout 20 lpadmin -p "$QUEUE" -v "file://$dir/out/printed" -P "$dir/passthrough.ppd" \
      -o printer-error-policy=abort-job -E >"$dir/log/lpadmin.out" 2>&1; then
    fail "lpadmin could not add the queue: $(tail -c 400 "$dir/log/lpadmin.out")"
  fi
  {
    printf 'export CUPS_SERVER=%q\n' "$socket"
    printf 'export QUILLMAR_TEST_PRINT_QUEUE=%q\n' "$QUEUE"
    printf 'export QUILLMAR_TEST_PRINT_OUTPUT=%q\n' "$dir/out/printed"
  } >"$dir/env"
  echo "cups-queue: queue $QUEUE on $socket writes to $dir/out/printed"
}

run_server_command start_scheduler stop_scheduler "$@"
