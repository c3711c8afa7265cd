#!/usr/bin/env bash
# The settings of one workstation of an office whose database is on a
# Firebird server (run it on each workstation, as the user who runs Quillmar):
#
#   bash scripts/workstation-settings.sh --server HOST[/PORT] --home SERVER_HOME \
#        [--database PATH] [--archive PATH] [--alias NAME] [--user USER] \
#        [--password-file FILE] [--data DATA_DIR] [--ini-dir INI_DIR]
#
# It writes, in QUILLMAR.INI of INI_DIR (default $QUILLMAR_INI_DIR, else
# ~/.config/quillmar), the server profile NAME (default QuillMAR) and makes
# it current:
#   Server=HOST/PORT, ServerProtocol=cpTCP_IP,
#   ServerPath=PATH (the database's path on the server, default
#     SERVER_HOME/dbSQL/QUILLMARFB.FDB),
#   ServerHome=SERVER_HOME/ and ArchivePath (default
#     SERVER_HOME/dbSQLArchive/QUILLMARARCHIVE.FDB): folders of the server, in
#     the server's own form, the same for every workstation;
# then this workstation's own folders (reports, templates, the letters' work
# folder, the zip backups' folder) under DATA_DIR (default $QUILLMAR_DATA_DIR,
# else ~/.local/share/quillmar) through scripts/office-settings.sh, which
# keeps any folder already set. The server's login goes into the protected
# settings file quillmar-secrets.ini beside QUILLMAR.INI (mode 0600), in the
# profile's own section: the user (default QUILLMAR, the office login that
# scripts/office-server.sh makes) and the password, read
# from FILE's first line, else from standard input (asked for when it is a
# terminal). The password is never put on a command line or in QUILLMAR.INI.
# scripts/office-server.sh prints the values for an office's server.
set -euo pipefail

usage() {
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

server="" home="" database="" archive="" alias="QuillMAR" user="QUILLMAR" password_file=""
data="${QUILLMAR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quillmar}"
ini_dir="${QUILLMAR_INI_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/quillmar}"
while [ $# -gt 0 ]; do
  case "$1" in
    --server) server="${2:-}"; shift 2 ;;
    --home) home="${2:-}"; shift 2 ;;
    --database) database="${2:-}"; shift 2 ;;
    --archive) archive="${2:-}"; shift 2 ;;
    --alias) alias="${2:-}"; shift 2 ;;
    --user) user="${2:-}"; shift 2 ;;
    --password-file) password_file="${2:-}"; shift 2 ;;
    --data) data="${2:-}"; shift 2 ;;
    --ini-dir) ini_dir="${2:-}"; shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$server" ] && [ -n "$home" ] || usage
case "$home" in
  /*) ;;
  *) echo "workstation-settings: --home must be the server's own absolute path (for example /srv/quillmar)" >&2
     exit 2 ;;
esac
case "$alias" in
  *[][=\;]*|"") echo "workstation-settings: the alias cannot be empty or hold [ ] = ;" >&2; exit 2 ;;
esac
home="${home%/}/"
database="${database:-${home}dbSQL/QUILLMARFB.FDB}"
archive="${archive:-${home}dbSQLArchive/QUILLMARARCHIVE.FDB}"
checkout="$(cd "$(dirname "$0")/.." && pwd)"

if [ -n "$password_file" ]; then
  IFS= read -r password <"$password_file" || true
elif [ -t 0 ]; then
  IFS= read -r -s -p "Password of the server's user $user: " password
  echo >&2
else
  IFS= read -r password || true
fi
password="${password%$'\r'}"
if [ -z "$password" ]; then
  echo "workstation-settings: no password was given; nothing was written" >&2
  exit 1
fi

source "$checkout/scripts/ini-edit.sh"
mkdir -p "$ini_dir"
chmod 700 "$ini_dir"
ini="$ini_dir/QUILLMAR.INI"
[ -e "$ini" ] || (umask 077 && : >"$ini")
ini_put "$ini" SQLServer Current "$alias"
ini_put "$ini" "$alias" Server "$server"
ini_put "$ini" "$alias" ServerPath "$database"
ini_put "$ini" "$alias" ServerProtocol cpTCP_IP
ini_put "$ini" "$alias" ServerHome "$home"
ini_put "$ini" "$alias" ArchivePath "$archive"

# The workstation's own folders; the profile's keys above stay as written.
bash "$checkout/scripts/office-settings.sh" "$data" "$ini_dir" "$database"

secrets="$ini_dir/quillmar-secrets.ini"
if [ -L "$secrets" ]; then
  echo "workstation-settings: $secrets is a link; nothing was written there" >&2
  exit 1
fi
[ -e "$secrets" ] || (umask 077 && printf '; Quillmar: database credentials and other secrets of this workstation.\r\n; Keep this file readable by its owner only (chmod 600).\r\n' >"$secrets")
chmod 600 "$secrets"
ini_put "$secrets" "$alias" User "$user"
ini_put "$secrets" "$alias" Password "$password"
chmod 600 "$secrets"

echo "This workstation's profile $alias: the database $database on $server"
echo "  shared home folder (on the server): $home; archive database: $archive"
echo "  settings: $ini; the server's login: $secrets (mode 0600)"
