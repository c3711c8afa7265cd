#!/usr/bin/env bash
# Runs a command as root on a machine of its own that has the distribution's
# Firebird server package installed as the package leaves it: in new mount,
# network and process namespaces, with the package's configuration
# (/etc/firebird/3.0), its data (/var/lib/firebird/3.0), its lock folder
# (/tmp/firebird), /run and its log folder replaced by copies under ROOT, and SYSDBA's password set anew and
# written to SYSDBA.password the way the package writes it (as shell, quoted).
# Only the loopback interface is up and nothing outside ROOT is changed; the
# service the command starts ends with the command.
#
#   package_server_machine.sh ROOT COMMAND [ARG...]
set -euo pipefail
root="$1"
shift
if [ "${QUILLMAR_PACKAGE_MACHINE:-}" != "$root" ]; then
  exec env QUILLMAR_PACKAGE_MACHINE="$root" unshare --mount --net --pid --fork --mount-proc --propagation private \
    bash "$0" "$root" "$@"
fi
ip link set lo up
for folder in etc var log run lock tmp-firebird; do mkdir -p "$root/$folder"; done
cp -a /etc/firebird/3.0/. "$root/etc/"
cp -a /var/lib/firebird/3.0/. "$root/var/"
mount --bind "$root/etc" /etc/firebird/3.0
mount --bind "$root/var" /var/lib/firebird/3.0
mount --bind "$root/log" /var/log/firebird
mount --bind "$root/run" /run
# The package's engine keeps its lock files in /tmp/firebird.
[ -d /tmp/firebird ] || install -d -m 770 -o firebird -g firebird /tmp/firebird
mount --bind "$root/tmp-firebird" /tmp/firebird

password="$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$password" |
  FIREBIRD_LOCK="$root/lock" isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb
chown -R firebird:firebird "$root/var" "$root/log" "$root/tmp-firebird"
chmod 770 "$root/var" "$root/log" "$root/tmp-firebird"
sed -i "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$password\"/" /etc/firebird/3.0/SYSDBA.password
"$@"
