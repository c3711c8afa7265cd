#!/usr/bin/env bash
# Runs a database tool of the client library (isql, gbak, gfix, gstat, ...)
# on the office's embedded databases with the office's own engine root and
# lock folder, the ones Quillmar and the maintenance program use, so that the
# tool and the programs share one lock manager:
#
#   scripts/db-tool.sh isql -user SYSDBA ~/.local/share/quillmar/QUILLMARFB.FDB
#   scripts/db-tool.sh gbak -b -user SYSDBA ~/.local/share/quillmar/QUILLMARFB.FDB office.fbk
#
# The data folder is $QUILLMAR_DATA_DIR, else $XDG_DATA_HOME/quillmar
# (~/.local/share/quillmar), as the programs find it. Whatever FIREBIRD and
# FIREBIRD_LOCK say in the caller's environment is replaced: one of them
# alone would give the tool a lock manager of its own beside the programs.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 TOOL [ARGUMENT...]   (TOOL: isql, gbak, gfix, gstat, ...)" >&2
  exit 2
fi
data=${QUILLMAR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quillmar}
root=$data/engine
if [ ! -f "$root/firebird.conf" ]; then
  echo "$root is not the office's engine folder yet: start Quillmar, the maintenance program or quillmar-createdb once first." >&2
  exit 1
fi
# Trusted as the programs trust it: a folder of this user or root that
# nobody else can change (the tool would load what its configuration names).
owner=$(stat -c %u "$root")
mode=$(stat -c %a "$root")
if { [ "$owner" != "$(id -u)" ] && [ "$owner" != 0 ]; } || (( 8#$mode & 8#022 )); then
  echo "The engine folder $root belongs to another user or can be changed by others: not used. Start Quillmar once (it makes the folder afresh or says what to change)." >&2
  exit 1
fi

tool=$1
shift
# Debian names isql "isql-fb" (another isql belongs to ODBC).
case $tool in
  isql) candidates="isql-fb isql" ;;
  *) candidates=$tool ;;
esac
program=""
for candidate in $candidates; do
  if program=$(command -v "$candidate"); then
    break
  fi
done
if [ -z "$program" ]; then
  echo "$tool was not found (Debian package firebird3.0-utils)" >&2
  exit 1
fi

export FIREBIRD=$root
export FIREBIRD_LOCK=$root/lock
export ISC_USER=${ISC_USER:-SYSDBA}
exec "$program" "$@"
