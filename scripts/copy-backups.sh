#!/usr/bin/env bash
# Copies the office's last backup set off the database server, for another
# disk or another place (run it on the server machine, as root):
#
#   bash scripts/copy-backups.sh [--home SERVER_HOME] [--owner USER] DEST
#
# The set is the quick backup's: QUILLMARFB.FBK, the archive's backup
# QUILLMARFB.ARCHIVE.FBK when there is one, and their set file
# QUILLMARFB.FBK.set, in SERVER_HOME/dbSQLBackup (default /srv/quillmar).
# They are copied into a new folder DEST/QUILLMARFB-<date and time> readable
# by its owner only (folder 0700, files 0600; the owner is the caller, else
# USER), then checked against the sizes and SHA-256 the set file records: a
# set whose backups are missing or are not the ones it recorded (a backup
# being written now) is refused, and nothing stays in DEST.
set -euo pipefail

usage() {
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
home=/srv/quillmar owner="" dest=""
while [ $# -gt 0 ]; do
  case "$1" in
    --home) home="${2:-}"; shift 2 ;;
    --owner) owner="${2:-}"; shift 2 ;;
    -*) usage ;;
    *) [ -z "$dest" ] || usage; dest="$1"; shift ;;
  esac
done
[ -n "$dest" ] || usage
fail() {
  echo "copy-backups: $1" >&2
  exit 1
}
backups="${home%/}/dbSQLBackup"
set_file="$backups/QUILLMARFB.FBK.set"
[ -f "$set_file" ] || fail "there is no backup set in $backups (take a quick backup first)"
stamp=$(date +%Y%m%d-%H%M%S)
mkdir -p "$dest"
copy=$(mktemp -d "$dest/.QUILLMARFB-$stamp.XXXXXX")
trap 'rm -rf "$copy"' EXIT
chmod 700 "$copy"
umask 077
cp "$set_file" "$copy/"
names=()
while read -r word size digest name; do
  [ "$word" = file ] || continue
  [ -f "$backups/$name" ] || fail "the set names $name, which is not in $backups"
  cp "$backups/$name" "$copy/$name"
  [ "$(stat -c %s "$copy/$name")" = "$size" ] && [ "$(sha256sum <"$copy/$name" | cut -d' ' -f1)" = "$digest" ] ||
    fail "$name is not the file its set recorded (a backup may be running): nothing was copied"
  names+=("$name")
done <"$copy/QUILLMARFB.FBK.set"
[ ${#names[@]} -gt 0 ] || fail "the set file $set_file names no backup"
chmod 600 "$copy"/*
[ -z "$owner" ] || chown -R "$owner:" "$copy"
final="$dest/QUILLMARFB-$stamp"
mv -T "$copy" "$final"
trap - EXIT
echo "Copied the backup set (${names[*]} and its set file) to $final, readable by $(stat -c %U "$final") only."
