#!/usr/bin/env bash
# Runs a command inside a Wayland desktop of its own: sway on its headless backend with the
# software renderer, XWayland started on first use, in a private runtime folder, and for a
# keyboard a virtual one that types nothing. Sway refuses to run as root, so as root (CI) it runs as the unprivileged user "nobody";
# the command itself runs as the caller and reaches sway's sockets all the same.
#
#   with-sway.sh COMMAND [ARG...]
#
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK (for swaymsg), XWAYLAND_DISPLAY
# (the X display that sway's XWayland serves; DISPLAY itself stays unset) and E2E_WORK, a
# scratch folder removed afterwards.
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
for tool in sway swaymsg Xwayland xhost wtype; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-sway: $tool is missing (scripts/install-deps --tests installs it)" >&2
        exit 2
    fi
done

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/paradon-sway.XXXXXX")
chmod 755 "$E2E_WORK"
export E2E_WORK
sway_pid=""
keyboard_pid=""
cleanup() {
    local status=$?
    if [ -n "$keyboard_pid" ]; then
        kill "$keyboard_pid" 2>/dev/null || true
        wait "$keyboard_pid" 2>/dev/null || true
    fi
    if [ -n "$sway_pid" ]; then
        kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
    rm -rf "$E2E_WORK"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$E2E_WORK/home"
mkdir -p "$HOME"
if [ "${#as_user[@]}" -gt 0 ]; then
    chown nobody:nogroup "$XDG_RUNTIME_DIR"
fi

# XWayland's display is only known inside sway; a deferred exec runs once it is set up. XWayland
# lets in only the user that runs it: the caller is let in too.
cat >"$E2E_WORK/config" <<EOF
output HEADLESS-1 resolution 1280x1024
xwayland enable
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null; echo "\$DISPLAY" >"$XDG_RUNTIME_DIR/xwayland-display"'
EOF
chmod 644 "$E2E_WORK/config"

unset DISPLAY WAYLAND_DISPLAY
# No bus: nothing of the session is to leak in, and Qt is to find no tray host.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
sway_command=("${as_user[@]}" sway -c "$E2E_WORK/config")
# wlroots hands its buffers and keymaps to clients through POSIX shared memory (/dev/shm). A root
# whose /dev/shm is not the usual world-writable mount (a bare chroot with /dev bound in) leaves
# the user sway runs as unable to make any, and sway crashes as the first keyboard appears: sway
# then gets a shared-memory mount of its own, in a mount namespace of its own. Inside a chroot
# the root is no mount point, so unshare cannot make the mounts private itself; the mount it
# makes must not reach the machine's /dev, so they are made private here.
if [ "${#as_user[@]}" -gt 0 ] && ! "${as_user[@]}" test -w /dev/shm; then
    sway_command=(unshare --mount --propagation unchanged sh -c '
        { mount --make-rprivate / 2>/dev/null || mount --make-rprivate /dev; } &&
            mount -t tmpfs -o mode=1777,size=64m shm /dev/shm && exec "$@"' sh "${sway_command[@]}")
fi
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${sway_command[@]}" >"$E2E_WORK/sway.log" 2>&1 &
sway_pid=$!

deadline=$((SECONDS + 20))
until [ -s "$XDG_RUNTIME_DIR/xwayland-display" ] && ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$sway_pid" 2>/dev/null; then
        echo "with-sway: sway did not come up" >&2
        cat "$E2E_WORK/sway.log" >&2
        exit 3
    fi
    sleep 0.05
done
WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* | grep -v lock | head -1)
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
XWAYLAND_DISPLAY=$(cat "$XDG_RUNTIME_DIR/xwayland-display")
export WAYLAND_DISPLAY SWAYSOCK XWAYLAND_DISPLAY
# A Wayland session as a login manager describes it.
export XDG_SESSION_TYPE=wayland

# A desktop has a keyboard; the headless backend has none, and a seat without one has no keyboard
# capability, so its clients hold no wl_keyboard. A virtual keyboard made then gives the seat that
# capability, but its first keys reach nobody: the focused client gets the capability, binds its
# keyboard and receives enter and keymap only after them. wtype sleeping before typing nothing
# holds a virtual keyboard for the bed's lifetime, as a plugged-in keyboard would be.
wtype -s 2000000 &
keyboard_pid=$!
deadline=$((SECONDS + 10))
seat_has_keyboard() {
    swaymsg -r -t get_seats | python3 -c '
import json, sys
sys.exit(0 if any(seat["capabilities"] & 2 for seat in json.load(sys.stdin)) else 1)'
}
until seat_has_keyboard; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$keyboard_pid" 2>/dev/null; then
        echo "with-sway: the seat got no keyboard" >&2
        exit 3
    fi
    sleep 0.05
done

"$@"
