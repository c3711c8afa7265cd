#!/usr/bin/env bash
# Makes this machine the office's database server (run it once, as root, on
# the server machine; running it again is harmless):
#
#   bash scripts/office-server.sh [--home SERVER_HOME] [--address HOST[/PORT]]
#        [--from-backup OFFICE.FBK] [--admin-password-file FILE]
#        [--server HOST/PORT --secrets FILE] [--server-account USER]
#
# 1. Installs the distribution's Firebird server (package firebird3.0-server)
#    and runs it as the system's service, the normal way; its SYSDBA password
#    is the one the package set up (/etc/firebird/3.0/SYSDBA.password, read
#    as the shell reads it). The package lets only this machine connect
#    (RemoteBindAddress = localhost): that line of firebird.conf is commented
#    out, so that the server listens on every address, and the service is
#    restarted; the script says so. A service that does not start, or does
#    not answer, stops the script. It says what starts the server again after
#    the machine restarts (nothing, on a machine without an init system).
#    With --server and --secrets an already running server is used instead
#    (its login read from the protected settings file FILE, [Database] User
#    and Password); the tests run it against their private server so.
# 2. Makes the shared home folder SERVER_HOME (default /srv/quillmar) with the
#    folders both programs use there (dbSQL for the database, dbSQLBackup,
#    dbSQLArchive, upgrade, reports, templates, ...); the database folders
#    belong to the account the server runs as (the owner of the server's
#    listening socket on this machine, else --server-account USER, else
#    firebird for the package and the caller for --server).
# 3. Makes the office login QUILLMAR (its password kept beside the package's
#    SYSDBA.password in /etc/firebird/3.0/quillmar-office-login.ini, or in
#    quillmar-office-login.ini beside FILE; root or the caller only; a login
#    already there with a password kept elsewhere gets a new one, and the
#    script says so), which may make
#    databases; the office's databases are
#    made as that login, so that it owns them and nothing else. The
#    workstations keep that login; SYSDBA stays on the server.
# 4. Makes the office database SERVER_HOME/dbSQL/QUILLMARFB.FDB on the server:
#    from OFFICE.FBK, the backup of a one-workstation office (the maintenance
#    program's Quick Database Backup writes it to dbSQLBackup/QUILLMARFB.FBK
#    of that office's home folder, with its archive backup
#    QUILLMARFB.ARCHIVE.FBK and their set file QUILLMARFB.FBK.set beside it:
#    copy the three). A set file naming a backup that is not beside it, or
#    not as it was written, is refused. The archive backup becomes the
#    archive database; when it comes later, a second run brings it in, if it
#    is of the set of the backup the office database was moved from. Without
#    OFFICE.FBK a new database is made by quillmar-createdb (the
#    Administrator's password from FILE, else $QUILLMAR_ADMIN_PASSWORD, else
#    asked). An existing database is kept.
# 5. Checks that the database answers at the address the workstations will
#    use (default: this machine's full name when it stands for a network
#    address, else its first network address; the port is the server's) and
#    prints what each workstation needs: that address, the paths and the
#    login, and the command to run there (scripts/workstation-settings.sh).
set -euo pipefail

usage() {
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

home=/srv/quillmar address="" backup="" admin_file="" server="" secrets="" owner=""
while [ $# -gt 0 ]; do
  case "$1" in
    --home) home="${2:-}"; shift 2 ;;
    --address) address="${2:-}"; shift 2 ;;
    --from-backup) backup="${2:-}"; shift 2 ;;
    --admin-password-file) admin_file="${2:-}"; shift 2 ;;
    --server) server="${2:-}"; shift 2 ;;
    --secrets) secrets="${2:-}"; shift 2 ;;
    --server-account) owner="${2:-}"; shift 2 ;;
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
# The account the server listening on port $1 of this machine runs as (the
# owner of its listening socket), empty when no such server is here.
server_account() {
  local hexport uid
  hexport=$(printf '%04X' "$1")
  uid=$(awk -v p=":$hexport" '$4 == "0A" && substr($2, length($2) - 4) == p { print $8; exit }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  [ -z "$uid" ] || getent passwd "$uid" | cut -d: -f1
}
# True when the server answers with the login exported below.
answers() {
  timeout 30 fbsvcmgr "$1:service_mgr" -info_server_version >"$work/answer" 2>&1
}
fail() {
  echo "office-server: $1" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
notes=()
if [ -z "$server" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "office-server: run it as root (it installs the Firebird server)" >&2
    exit 1
  fi
  if [ ! -x /usr/sbin/firebird ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y firebird3.0-server firebird3.0-utils
  fi
  conf_dir=/etc/firebird/3.0
  conf="$conf_dir/firebird.conf"
  # The package lets only this machine connect (RemoteBindAddress = localhost);
  # the workstations are other computers, so the server listens on every address.
  bound=$(sed -n 's/^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*\([^[:space:]#]\{1,\}\).*/\1/p' "$conf" | tail -1)
  restart=0
  if [ -n "$bound" ]; then
    [ -e "$conf.before-quillmar" ] || cp -p "$conf" "$conf.before-quillmar"
    sed -i 's/^\([[:space:]]*RemoteBindAddress[[:space:]]*=.*\)$/# \1   (office-server.sh: the server listens on every address, for the workstations)/' "$conf"
    echo "Changed $conf: \"RemoteBindAddress = $bound\" is commented out, so the server listens on every address of this machine; the service is restarted (the file before: $conf.before-quillmar)."
    restart=1
  fi
  if [ -d /run/systemd/system ]; then
    systemctl enable firebird3.0 >/dev/null 2>&1 || true
    if [ "$restart" = 1 ]; then verb=restart; else verb=start; fi
    systemctl "$verb" firebird3.0 || fail "systemctl $verb firebird3.0 failed; the server is not running (see journalctl -u firebird3.0)"
    notes+=("systemd starts the server at every boot (systemctl enable firebird3.0).")
  else
    if [ "$restart" = 1 ]; then verb=restart; else verb=start; fi
    service firebird3.0 "$verb" || fail "service firebird3.0 $verb failed; the server is not running (see /var/log/firebird/firebird3.0.log)"
    first=$(cat /proc/1/comm 2>/dev/null || echo unknown)
    if [ "$first" = init ] && ls /etc/rc[2-5].d/S*firebird3.0 >/dev/null 2>&1; then
      notes+=("The init system starts the server at every boot (/etc/init.d/firebird3.0).")
    else
      notes+=("Nothing on this machine starts services at boot (its first process is \"$first\", not an init system): after every restart of the machine run \"service firebird3.0 start\" as root (in a container, make it part of the container's start command).")
    fi
  fi
  # The package writes the login as shell (ISC_PASSWORD="..."): read it as the shell does.
  password_file="$conf_dir/SYSDBA.password"
  [ -r "$password_file" ] || fail "$password_file is not there (package firebird3.0-server)"
  # It is run as shell, as the package runs it: only as root's own file.
  [ "$(stat -c %u "$password_file")" = 0 ] && [ $(( 0$(stat -c %a "$password_file") & 022 )) = 0 ] ||
    fail "$password_file is not root's alone (owned by root, writable by nobody else): it was not read"
  { IFS= read -r user; IFS= read -r password; } < <(
    set +eu
    . "$password_file" >/dev/null 2>&1
    printf '%s\n%s\n' "${ISC_USER:-}" "${ISC_PASSWORD:-}"
  ) || true
  user="${user:-SYSDBA}"
  user="${user^^}"
  port=$(sed -n 's/^[[:space:]]*RemoteServicePort[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$conf" | tail -1)
  port="${port:-3050}"
  server="localhost/$port"
  if [ -z "$address" ]; then
    # A name other computers can use: this machine's full name when it stands
    # for an address of the network, else its first network address.
    host=$(hostname -f 2>/dev/null || hostname)
    if ! getent ahosts "$host" 2>/dev/null | awk '{ print $1 }' | grep -qv '^127\.\|^::1$'; then
      host=$(hostname -I 2>/dev/null | awk '{ print $1 }')
    fi
    [ -n "$host" ] || fail "this machine has no network address other computers can reach; give --address HOST"
    address="$host/$port"
  fi
  owner_default=firebird
  login_file=/etc/firebird/3.0/quillmar-office-login.ini
  case "$address" in */*) ;; *) address="$address/$port" ;; esac
else
  user=$(ini_get "$secrets" Database User)
  password=$(ini_get "$secrets" Database Password)
  user="${user:-SYSDBA}"
  address="${address:-$server}"
  port="${server##*/}"
  [ "$port" != "$server" ] || port=3050
  owner_default=$(id -un)
  login_file="$(dirname "$secrets")/quillmar-office-login.ini"
fi
if [ -z "$password" ]; then
  echo "office-server: the server's SYSDBA password was not found" >&2
  exit 1
fi
# Every client below reads the login from the environment, never the command line.
export ISC_USER="$user" ISC_PASSWORD="$password"
tries=0
until answers "$server"; do
  # The package's start script says nothing of a server that did not start.
  if [ -n "${conf:-}" ] && ! pidof fbguard firebird >/dev/null; then
    fail "the Firebird service did not start (service firebird3.0 $verb ran, but no server runs): see /var/log/firebird/firebird3.0.log"
  fi
  tries=$((tries + 1))
  [ "$tries" -lt 30 ] || fail "the Firebird server does not answer at $server: $(tail -c 400 "$work/answer")"
  sleep 1
done
# The server writes the database folders: they go to the account it runs as.
owner="${owner:-$(server_account "$port")}"
owner="${owner:-$owner_default}"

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
if [ "$(id -u)" -eq 0 ] && [ "$owner" != "$(id -un)" ] &&
    ! setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups test -w "$home/dbSQL" 2>/dev/null; then
  fail "the server's account $owner cannot write $home/dbSQL: a folder above it is closed to that account"
fi

# --- 3. the office login
# The workstations log in as the office's own login, never as SYSDBA: it owns
# the office's two databases (the programs back them up, restore them, shut
# them down for a swap and settle their limbo transactions) and may create a
# database (a restore onto a new file, the archive), but it cannot read the
# server's users, change them, or open any other database. Its password is
# kept on this machine for later runs, readable by root only.
office_user=QUILLMAR
mkdir -p "$(dirname "$login_file")"
(umask 077 && : >>"$login_file")
chmod 600 "$login_file"
# Two runs at once (the tests' servers) agree on one password.
exec 9<"$login_file"
flock 9
office_password=$(ini_get "$login_file" Database Password)
new_password=0
if [ -z "$office_password" ]; then
  new_password=1
  office_password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  # Written whole and renamed over the name: a run that opens it later finds both lines.
  fresh=$(umask 077 && mktemp "$login_file.XXXXXX")
  printf '[Database]\r\nUser=%s\r\nPassword=%s\r\n' "$office_user" "$office_password" >"$fresh"
  mv -f "$fresh" "$login_file"
fi
# The login is made in the server's security database through a scratch
# database of the server's, the statements on standard input.
scratch="$home/dbSQL/.office-login.$$.fdb"
if ! printf "CREATE DATABASE '%s';\nSELECT 'existed=' || COUNT(*) FROM SEC\$USERS WHERE SEC\$USER_NAME = '%s';\nCREATE OR ALTER USER %s PASSWORD '%s';\nGRANT CREATE DATABASE TO USER %s;\nCOMMIT;\nDROP DATABASE;\n" \
    "$server:$scratch" "$office_user" "$office_user" "$office_password" "$office_user" | timeout 60 isql-fb -q -b >"$work/login" 2>&1; then
  fail "the office login $office_user could not be made on $server: $(head -c 400 "$work/login")"
fi
if [ "$new_password" = 1 ] && grep -q 'existed=1' "$work/login"; then
  notes+=("The office login $office_user was there already with a password not kept in $login_file: it has the new password below; give it to every workstation again (workstation-settings.sh).")
fi
# The owner of a database on the server, as SYSDBA sees it.
owner_of() {
  printf "SELECT 'owner=' || TRIM(MON\$OWNER) FROM MON\$DATABASE;\n" | timeout 60 isql-fb -q "$server:$1" 2>/dev/null |
    sed -n 's/.*owner=\([^[:space:]]*\).*/\1/p' | tail -1
}
# Runs a client as the office login: what it makes, the office login owns.
as_office() {
  ISC_USER="$office_user" ISC_PASSWORD="$office_password" "$@"
}

# --- 4. the office database on the server
database="$home/dbSQL/QUILLMARFB.FDB"
archive="$home/dbSQLArchive/QUILLMARARCHIVE.FDB"
# The SHA-256 of the backup the office database was moved from, kept so that
# a later run brings in only the archive backup of that backup's set.
moved_from="$home/upgrade/moved-from-backup"
exists() {
  printf 'SELECT 1 FROM RDB$DATABASE;\n' | timeout 60 isql-fb -q "${2:-$server}:$1" >/dev/null 2>&1
}
archive_backup=""
if [ -n "$backup" ]; then
  archive_backup="${backup%.*}.ARCHIVE.${backup##*.}"
  set_file="$backup.set"
  # The backups of the live and archive databases are one set: every file the
  # set file names must be beside it as it was written.
  if [ -f "$set_file" ]; then
    while read -r word size digest name; do
      [ "$word" = file ] || continue
      file="$(dirname "$backup")/$name"
      [ -f "$file" ] ||
        fail "the backup set $set_file names $name, which is not beside it: copy the whole set (the backups and $(basename "$set_file")) and run this again"
      [ "$(stat -c %s "$file")" = "$size" ] && [ "$(sha256sum <"$file" | cut -d' ' -f1)" = "$digest" ] ||
        fail "$file is not the file its set $set_file recorded: copy the set again"
    done <"$set_file"
    grep -q "^file [0-9]* [0-9a-f]* $(basename "$archive_backup")\$" "$set_file" || archive_backup=""
  fi
  [ -f "$archive_backup" ] || archive_backup=""
fi
if exists "$database"; then
  echo "The office database $database is on the server already; it is kept as it is."
  if [ -n "$archive_backup" ] && ! exists "$archive"; then
    [ -f "$moved_from" ] && [ -f "$set_file" ] &&
      grep -q "^file [0-9]* $(cut -d' ' -f1 "$moved_from") $(basename "$backup")\$" "$set_file" ||
      fail "the archive backup $archive_backup is not of the set the office database was moved from; it was not brought in"
  fi
elif [ -n "$backup" ]; then
  echo "Moving the office database from $backup to $server:$database"
  as_office timeout 1800 gbak -c "$backup" "$server:$database"
  (umask 077 && printf '%s %s\n' "$(sha256sum <"$backup" | cut -d' ' -f1)" "$(basename "$backup")" >"$moved_from")
else
  if [ ! -x "$createdb" ]; then
    echo "office-server: $createdb is not built (bash scripts/build.sh, or set QUILLMAR_CREATEDB)" >&2
    exit 1
  fi
  # quillmar-createdb reads the login from a protected settings file of its own here.
  (umask 077 && : >"$work/quillmar-secrets.ini")
  ini_put "$work/quillmar-secrets.ini" Database User "$office_user"
  ini_put "$work/quillmar-secrets.ini" Database Password "$office_password"
  args=("$server:$database" --templates "$home/templates")
  [ -z "$admin_file" ] || args+=(--admin-password-file "$admin_file")
  QUILLMAR_INI_DIR="$work" QUILLMAR_DATA_DIR="$work/data" "$createdb" "${args[@]}"
fi
if [ -n "$archive_backup" ]; then
  if exists "$archive"; then
    echo "The archive database $archive is on the server already; it is kept as it is."
  else
    echo "Moving the archive database from $archive_backup to $server:$archive"
    as_office timeout 1800 gbak -c "$archive_backup" "$server:$archive"
  fi
fi
if ! exists "$database"; then
  echo "office-server: the office database $database cannot be opened on $server" >&2
  exit 1
fi
for db in "$database" "$archive"; do
  [ "$db" = "$database" ] || exists "$db" || continue
  db_owner=$(owner_of "$db")
  [ "$db_owner" = "$office_user" ] ||
    fail "$db belongs to ${db_owner:-another login}, not to the office login $office_user (it was made before the office had its own login): take a backup of it as SYSDBA on this machine, restore it as $office_user (ISC_USER=$office_user, ISC_PASSWORD from $login_file) to a new file with gbak -c, and put that file in its place while nobody works"
done
# The workstations connect at the address printed below: it must answer there.
as_office exists "$database" "$address" ||
  fail "the server does not answer at $address, the address printed for the workstations (give --address HOST)"

# --- 5. what each workstation needs
notes_text=""
for n in "${notes[@]}"; do notes_text+="  $n"$'\n'; done
cat <<END

The office's database server is ready.
${notes_text}  Server (host/port):  $address
  Database path:       $database
  Shared home folder:  $home/   (the same for every workstation)
  Archive database:    $archive
  Office login:        user $office_user, password $office_password
                       (kept in $login_file; SYSDBA stays on this machine)
On each workstation, as the user who runs Quillmar, run from its checkout
(type the office login's password above when asked; it goes into
quillmar-secrets.ini, mode 0600):
  bash scripts/workstation-settings.sh --server $address --home $home/
END
