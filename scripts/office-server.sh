#!/usr/bin/env bash
# Makes this machine the office's database server (run it once, as root, on
# the server machine):
#
#   bash scripts/office-server.sh [--home SERVER_HOME] [--address HOST]
#        [--from-backup OFFICE.FBK] [--admin-password-file FILE]
#        [--server HOST/PORT --secrets FILE]
#
# 1. Installs the distribution's Firebird server (package firebird3.0-server)
#    and runs it as the system's service, the normal way; its SYSDBA password
#    is the one the package set up (/etc/firebird/3.0/SYSDBA.password).
#    With --server and --secrets an already running server is used instead
#    (its login read from the protected settings file FILE, [Database] User
#    and Password); the tests run it against their private server so.
# 2. Makes the shared home folder SERVER_HOME (default /srv/quillmar) with the
#    folders both programs use there (dbSQL for the database, dbSQLBackup,
#    dbSQLArchive, upgrade, reports, templates, ...), the server's folders
#    writable by the server's account.
# 3. Makes the office database SERVER_HOME/dbSQL/QUILLMARFB.FDB on the server:
#    from OFFICE.FBK, the backup of a one-workstation office (the maintenance
#    program's Quick Database Backup writes it to dbSQLBackup/QUILLMARFB.FBK
#    of that office's home folder; its archive backup QUILLMARFB.ARCHIVE.FBK,
#    when beside it, becomes the archive database), else a new database made
#    by quillmar-createdb (the Administrator's password from FILE, else
#    $QUILLMAR_ADMIN_PASSWORD, else asked). An existing database is kept.
# 4. Prints what each workstation needs: the server's address, the paths and
#    the login, and the command to run there (scripts/workstation-settings.sh).
set -euo pipefail

usage() {
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

home=/srv/quillmar address="" backup="" admin_file="" server="" secrets=""
while [ $# -gt 0 ]; do
  case "$1" in
    --home) home="${2:-}"; shift 2 ;;
    --address) address="${2:-}"; shift 2 ;;
    --from-backup) backup="${2:-}"; shift 2 ;;
    --admin-password-file) admin_file="${2:-}"; shift 2 ;;
    --server) server="${2:-}"; shift 2 ;;
    --secrets) secrets="${2:-}"; shift 2 ;;
    *) usage ;;
  esac
done
case "$home" in
  /*) ;;
  *) echo "office-server: --home must be an absolute path" >&2; exit 2 ;;
esac
if { [ -n "$server" ] && [ -z "$secrets" ]; } || { [ -z "$server" ] && [ -n "$secrets" ]; }; then
  echo "office-server: --server and --secrets go together" >&2
  exit 2
fi
if [ -n "$backup" ] && [ ! -f "$backup" ]; then
  echo "office-server: the backup $backup is not there" >&2
  exit 1
fi
home="${home%/}"
checkout="$(cd "$(dirname "$0")/.." && pwd)"
source "$checkout/scripts/ini-edit.sh"
createdb="${QUILLMAR_CREATEDB:-$checkout/build/quillmar-createdb}"

# --- 1. the server and its login
if [ -z "$server" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "office-server: run it as root (it installs the Firebird server)" >&2
    exit 1
  fi
  if [ ! -x /usr/sbin/firebird ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y firebird3.0-server firebird3.0-utils
  fi
  if [ -d /run/systemd/system ]; then
    systemctl enable --now firebird3.0
  else
    service firebird3.0 start || true
  fi
  password_file=/etc/firebird/3.0/SYSDBA.password
  user=$(sed -n 's/^ISC_USER=//p' "$password_file" | head -1)
  password=$(sed -n 's/^ISC_PASSWORD=//p' "$password_file" | head -1)
  user="${user:-SYSDBA}"
  user="${user^^}"
  port=$(sed -n 's/^[[:space:]]*RemoteServicePort[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' \
    /etc/firebird/3.0/firebird.conf | tail -1)
  port="${port:-3050}"
  server="localhost/$port"
  address="${address:-$(hostname -f 2>/dev/null || hostname)}/$port"
  owner=firebird
else
  user=$(ini_get "$secrets" Database User)
  password=$(ini_get "$secrets" Database Password)
  user="${user:-SYSDBA}"
  address="${address:-$server}"
  owner=$(id -un)
fi
if [ -z "$password" ]; then
  echo "office-server: the server's SYSDBA password was not found" >&2
  exit 1
fi
# Every client below reads the login from the environment, never the command line.
export ISC_USER="$user" ISC_PASSWORD="$password"

# --- 2. the shared home folder
mkdir -p "$home"
for folder in dbSQL dbSQLBackup dbSQLArchive upgrade utils downloads uploads SavedReports TrainingMovies \
              reports templates; do
  mkdir -p "$home/$folder"
done
cp -rpu "$checkout"/reports/. "$home/reports/"
cp -rn "$checkout"/templates/. "$home/templates/"
# The server writes the database, its backups and the archive there; nobody else reads them.
for folder in dbSQL dbSQLBackup dbSQLArchive; do
  chown "$owner:" "$home/$folder"
  chmod 770 "$home/$folder"
done

# --- 3. the office database on the server
database="$home/dbSQL/QUILLMARFB.FDB"
archive="$home/dbSQLArchive/QUILLMARARCHIVE.FDB"
exists() {
  printf 'SELECT 1 FROM RDB$DATABASE;\n' | timeout 60 isql-fb -q "$server:$1" >/dev/null 2>&1
}
if exists "$database"; then
  echo "The office database $database is on the server already; it is kept as it is."
elif [ -n "$backup" ]; then
  echo "Moving the office database from $backup to $server:$database"
  timeout 1800 gbak -c "$backup" "$server:$database"
  archive_backup="${backup%.*}.ARCHIVE.${backup##*.}"
  if [ -f "$archive_backup" ] && ! exists "$archive"; then
    echo "Moving the archive database from $archive_backup to $server:$archive"
    timeout 1800 gbak -c "$archive_backup" "$server:$archive"
  fi
else
  if [ ! -x "$createdb" ]; then
    echo "office-server: $createdb is not built (bash scripts/build.sh, or set QUILLMAR_CREATEDB)" >&2
    exit 1
  fi
  # quillmar-createdb reads the login from a protected settings file of its own here.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (umask 077 && : >"$work/quillmar-secrets.ini")
  ini_put "$work/quillmar-secrets.ini" Database User "$user"
  ini_put "$work/quillmar-secrets.ini" Database Password "$password"
  args=("$server:$database" --templates "$home/templates")
  [ -z "$admin_file" ] || args+=(--admin-password-file "$admin_file")
  QUILLMAR_INI_DIR="$work" QUILLMAR_DATA_DIR="$work/data" "$createdb" "${args[@]}"
fi
if ! exists "$database"; then
  echo "office-server: the office database $database cannot be opened on $server" >&2
  exit 1
fi

# --- 4. what each workstation needs
cat <<END

The office's database server is ready.
  Server (host/port):  $address
  Database path:       $database
  Shared home folder:  $home/   (the same for every workstation)
  Archive database:    $archive
  Server login:        user $user, password $password
On each workstation, as the user who runs Quillmar, run from its checkout
(type the password above when asked; it goes into quillmar-secrets.ini, mode 0600):
  bash scripts/workstation-settings.sh --server $address --home $home/
END
