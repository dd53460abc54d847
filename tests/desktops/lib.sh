# What the real-desktop beds (gnome/with-gnome.sh, plasma/with-plasma.sh) share: the scratch
# session, its private buses, and ending everything on them. Sourced after `set -euo pipefail`
# and tests/e2e/lib.sh (wait_for, fail).
#
# bed_start NAME        E2E_WORK (a scratch folder, open to the users a bed runs programs as),
#                       a private XDG_RUNTIME_DIR, HOME and XDG_CONFIG/DATA/CACHE/STATE_HOME in it;
#                       $pids for what the bed starts; on exit bed_cleanup. NAME prefixes the
#                       bed's messages.
# bed_give_up MESSAGE...
#                       says why the desktop did not come up, with its logs, and exits 3
# bed_session_bus SERVICES
#                       a private session bus at $XDG_RUNTIME_DIR/bus that activates only the
#                       services in the folder SERVICES; exports DBUS_SESSION_BUS_ADDRESS
# bed_bus ADDRESS...    also ends what runs on the bus at ADDRESS (an accessibility bus)
# bus_names ADDRESS     the unique names on a bus; bus_pid_of ADDRESS NAME: the process behind one
# name_owned NAME       some client of the session bus owns NAME
#
# bed_cleanup ends, in turn: what the bed started (the last first), every other process with a
# name on its buses (what D-Bus activation started: the permission store, the document portal,
# dconf, ...), the buses; then unmounts the document portal's FUSE mount, removes the scopes
# in-app-scope.sh made and the scratch folder. A bed may define bed_closing, run first.

bed_start() {
    bed_name=$1
    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/paradon-$bed_name.XXXXXX")
    chmod 755 "$E2E_WORK"
    export E2E_WORK
    e2e_logs=$E2E_WORK
    pids=()
    bed_bus_pids=()
    bed_bus_addresses=()
    trap bed_cleanup EXIT
    trap 'exit 130' INT TERM

    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export HOME="$E2E_WORK/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
}

e2e_what() { echo "with-$bed_name"; }
bed_give_up() {
    # The bed's own status, apart from a row's failures (1).
    e2e_fail_status=3 fail "$@"
}

bed_session_bus() {
    cat >"$E2E_WORK/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <servicedir>$1</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    bed_bus_pids+=("$(dbus-daemon --config-file="$E2E_WORK/session.conf" --fork --nosyslog \
        --print-pid 2>"$E2E_WORK/session-bus.log")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    bed_bus_addresses+=("$DBUS_SESSION_BUS_ADDRESS")
}
bed_bus() { bed_bus_addresses+=("$@"); }

bus_names() {
    gdbus call --address "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'"
}
bus_pid_of() {
    gdbus call --address "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$2" 2>/dev/null |
        sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}
name_owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

bed_cleanup() {
    local status=$? i pid address name others=() own
    declare -F bed_closing >/dev/null && bed_closing
    for address in "${bed_bus_addresses[@]}"; do
        for name in $(bus_names "$address"); do
            pid=$(bus_pid_of "$address" "$name") || continue
            [ -n "$pid" ] || continue
            own=no
            for i in $$ "${bed_bus_pids[@]}" "${pids[@]}" "${others[@]}"; do
                [ "$pid" = "$i" ] && own=yes && break
            done
            [ "$own" = no ] && others+=("$pid")
        done
    done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${others[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}" "${others[@]}"; do
        # What the bus started is no child of this shell: waited for by polling.
        for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if mountpoint -q "$XDG_RUNTIME_DIR/doc" 2>/dev/null; then
        fusermount3 -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null || fusermount -u "$XDG_RUNTIME_DIR/doc" ||
            umount -l "$XDG_RUNTIME_DIR/doc" || true
    fi
    for pid in "${bed_bus_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    bed_remove_scopes
    if [ -f "$E2E_WORK/mounts" ]; then
        while IFS= read -r mounted; do
            umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
        done <"$E2E_WORK/mounts"
    fi
    rm -rf "$E2E_WORK"
    exit "$status"
}

# The scopes in-app-scope.sh made, once their programs have gone (a process that has just been
# reaped leaves its cgroup a moment later), and the slices above them that no one else uses.
bed_remove_scopes() {
    local scope folder
    [ -f "$E2E_WORK/scopes" ] || return 0
    while IFS= read -r scope; do
        for _ in $(seq 50); do
            rmdir "$scope" 2>/dev/null && break
            sleep 0.1
        done
        folder=$(dirname "$scope")
        while [ "$(basename "$folder")" != user.slice ] && rmdir "$folder" 2>/dev/null; do
            folder=$(dirname "$folder")
        done
        [ "$(basename "$folder")" = user.slice ] && rmdir "$folder" 2>/dev/null || true
    done <"$E2E_WORK/scopes"
}
