#!/usr/bin/env bash
# Runs a command inside a Wayland desktop of its own that, like GNOME and Plasma, offers no
# protocol for typing keys into other programs or for keeping the clipboard (no wlroots virtual
# keyboard, no data control): weston with its desktop shell, shown in an Xvfb of its own through
# weston's X11 backend, which gives weston a seat with a keyboard and a pointer (its headless
# backend has no seat at all, so no program there could take the focus or the clipboard).
# Weston, as sway, is run as the unprivileged user "nobody" when the caller is root; the command
# itself runs as the caller and reaches weston's socket all the same.
#
#   with-weston.sh COMMAND [ARG...]
#
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, WESTON_KEYBOARD_DISPLAY (the X display
# whose keyboard weston reads: xdotool there types into weston's focused window; DISPLAY itself
# stays unset) and E2E_WORK, a scratch folder removed afterwards.
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
for tool in weston Xvfb xhost xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-weston: $tool is missing (scripts/install-deps --tests installs it)" >&2
        exit 2
    fi
done

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/paradon-weston.XXXXXX")
chmod 755 "$E2E_WORK"
export E2E_WORK
pids=()
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -f "$E2E_WORK/weston.log" ]; then
        echo "with-weston: weston's log:" >&2
        tail -n 30 "$E2E_WORK/weston.log" | sed 's/^/  weston: /' >&2
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_WORK"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# Weston's runtime folder is its user's; the command gets one of its own, as Qt (and the
# program's one-copy socket) want a runtime folder that their user owns.
weston_runtime="$E2E_WORK/weston-runtime"
mkdir -m 700 "$weston_runtime"
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
if [ "${#as_user[@]}" -gt 0 ]; then
    chown nobody:nogroup "$weston_runtime"
fi
unset DISPLAY WAYLAND_DISPLAY
# No bus unless the command brings its own: nothing of the session is to leak in.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
export NO_AT_BRIDGE=1

mkfifo "$E2E_WORK/displayfd"
exec {displayfd}<>"$E2E_WORK/displayfd"
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
    >"$E2E_WORK/xvfb.log" 2>&1 &
pids+=($!)
display=""
read -r -t 20 display <&"$displayfd" || true
exec {displayfd}<&-
if [ -z "$display" ]; then
    echo "with-weston: Xvfb gave no display number" >&2
    cat "$E2E_WORK/xvfb.log" >&2
    exit 3
fi
WESTON_KEYBOARD_DISPLAY=":$display"
export WESTON_KEYBOARD_DISPLAY
if [ "${#as_user[@]}" -gt 0 ]; then
    DISPLAY=$WESTON_KEYBOARD_DISPLAY xhost +si:localuser:nobody >/dev/null
fi

# No on-screen keyboard (an empty input method), no screen locking.
cat >"$E2E_WORK/weston.ini" <<EOF
[core]
idle-time=0
[input-method]
path=
EOF
chmod 644 "$E2E_WORK/weston.ini"
DISPLAY=$WESTON_KEYBOARD_DISPLAY XDG_RUNTIME_DIR=$weston_runtime "${as_user[@]}" weston --backend=x11-backend.so --use-pixman \
    --width=1280 --height=1024 --socket=wayland-1 --config="$E2E_WORK/weston.ini" \
    >"$E2E_WORK/weston.log" 2>&1 &
pids+=($!)

deadline=$((SECONDS + 20))
until [ -S "$weston_runtime/wayland-1" ] && grep -q "launching.*weston-desktop-shell" "$E2E_WORK/weston.log"; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "with-weston: weston did not come up" >&2
        cat "$E2E_WORK/weston.log" >&2
        exit 3
    fi
    sleep 0.05
done
# Named as on a desktop, relative to the runtime folder (an absolute path would also make the
# program's one-copy socket name too long for a socket).
ln -s "$weston_runtime/wayland-1" "$XDG_RUNTIME_DIR/wayland-1"
export WAYLAND_DISPLAY=wayland-1
# A Wayland session as a login manager describes it.
export XDG_SESSION_TYPE=wayland
# Xvfb has no window manager: the keyboard goes to the window under the pointer, weston's.
DISPLAY=$WESTON_KEYBOARD_DISPLAY xdotool mousemove 1270 1010

"$@"
