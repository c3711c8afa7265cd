#!/usr/bin/env bash
# The settings and folders of an office on this workstation, as scripts/run.sh
# makes them and as the first-day test starts from.
#
#   bash scripts/office-settings.sh DATA_DIR INI_DIR DATABASE
#
# Every folder the two programs derive from the office's home folder is made
# under DATA_DIR when missing: the shared home itself (ServerHome), backups
# (dbSQLBackup, Backup), the upgrade and utilities folders, the archive,
# saved reports, training movies, the letters' working folder, and the
# report definitions and templates (copied from the checkout: a shipped
# report replaces an older copy; a template the office has changed is kept).
# QUILLMAR.INI in INI_DIR is written when missing; in an existing file only
# the keys it lacks are added, so nothing the office set is overwritten.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: office-settings.sh DATA_DIR INI_DIR DATABASE" >&2
  exit 2
fi
data="${1%/}"
ini_dir="${2%/}"
db="$3"
checkout="$(cd "$(dirname "$0")/.." && pwd)"

mkdir -p "$data" "$ini_dir"
chmod 700 "$data" "$ini_dir"
for folder in dbSQLBackup dbSQLArchive Backup upgrade utils downloads uploads SavedReports TrainingMovies \
              temp reports templates; do
  mkdir -p "$data/$folder"
done
cp -rpu "$checkout"/reports/. "$data/reports/"
cp -rn "$checkout"/templates/. "$data/templates/"

ini="$ini_dir/QUILLMAR.INI"
[ -e "$ini" ] || : > "$ini"

source "$checkout/scripts/ini-edit.sh"
# Adds KEY=VALUE to [SECTION] only when the section has no such key.
ini_default() {
  ini_put "$ini" "$1" "$2" "$3" default
}

ini_default SQLServer Current QuillMAR
alias="$(ini_get "$ini" SQLServer Current)"
alias="${alias:-QuillMAR}"
ini_default "$alias" Server "$(hostname)"
ini_default "$alias" ServerPath "$db"
ini_default "$alias" ServerProtocol cpLocal
ini_default "$alias" ServerHome "$data/"
ini_default "$alias" ArchivePath "$data/dbSQLArchive/QUILLMARARCHIVE.FDB"
ini_default Directories ReportsDir "$data/reports/"
ini_default Directories TemplateDir "$data/templates/"
ini_default Word TempDocPath "$data/temp/"
ini_default Backup TempBackupPath "$data/Backup"
chmod 600 "$ini"
