#!/usr/bin/env bash
# Starts a program the way GNOME's and Plasma's launchers do: in a systemd scope of its own named
# after its application id, app-ID-N.scope, under the user's app.slice. There is no systemd here,
# so the scope is made by hand in the cgroup2 tree; xdg-desktop-portal reads the application id
# from it through libsystemd, which looks only under a user manager's unit (user@UID.service).
# The scope folder is listed in $E2E_WORK/scopes for the bed to remove at the end, and a cgroup2
# tree it had to mount in $E2E_WORK/mounts (bed_cleanup in tests/desktops/lib.sh).
#
#   in-app-scope.sh ID COMMAND [ARG...]
set -euo pipefail

id=$1
shift
root=""
while read -r _ target type _; do
    [ "$type" = cgroup2 ] && root=$target && break
done </proc/mounts
if [ -z "$root" ] && [ -d /sys/fs/cgroup ]; then
    # No cgroup2 tree mounted (a chroot with /sys bound but not its mounts): it is mounted where
    # libsystemd, which the portal asks, looks for it; bed_cleanup unmounts it.
    if mount -t cgroup2 cgroup2 /sys/fs/cgroup 2>/dev/null; then
        echo /sys/fs/cgroup >>"$E2E_WORK/mounts"
        root=/sys/fs/cgroup
    fi
fi
if [ -z "$root" ] || [ ! -w "$root" ]; then
    echo "in-app-scope: no writable cgroup2 tree to make a scope in" >&2
    exit 3
fi
uid=$(id -u)
scope="$root/user.slice/user-$uid.slice/user@$uid.service/app.slice/app-$id-$$.scope"
mkdir -p "$scope"
echo "$scope" >>"$E2E_WORK/scopes"
echo "$$" >"$scope/cgroup.procs"
exec "$@"
