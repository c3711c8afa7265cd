#!/usr/bin/env bash
# Installs what is missing, builds, makes the embedded office database when
# there is none, and starts Quillmar on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --office-gui
# Only the programs: the tests are built by scripts/test.sh.
bash scripts/build.sh quillmar maintenance quillmar-createdb

data="${QUILLMAR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quillmar}"
# Every program finds the embedded engine's root in "$data/engine" (made by quillmar-createdb).
export QUILLMAR_DATA_DIR="$data"
ini_dir="${QUILLMAR_INI_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/quillmar}"
export QUILLMAR_INI_DIR="$ini_dir"
db="$data/QUILLMARFB.FDB"
# The settings and folders first: the new database takes its letter
# precedents from the templates folder they name.
bash scripts/office-settings.sh "$data" "$ini_dir" "$db"
if [ ! -e "$db" ]; then
  echo "Creating the office database $db"
  ./build/quillmar-createdb "$db"
fi
exec ./build/quillmar "$@"
