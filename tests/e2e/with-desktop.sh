#!/usr/bin/env bash
# Runs a command inside a private desktop of its own: a fresh Xvfb (display number chosen by the
# server through -displayfd, so parallel servers never collide), icewm with its XEmbed tray, and
# no session bus; its own HOME and runtime folder, so that nothing the programs write lands in
# the user's. Waits until the tray owns _NET_SYSTEM_TRAY_S0 before the command starts, and takes
# everything down again on any exit. The one way the end-to-end tests, scripts/check-deb and
# scripts/bench-startup get a desktop.
#
#   with-desktop.sh COMMAND [ARG...]
#
# The command sees DISPLAY, HOME, XDG_RUNTIME_DIR and E2E_WORK, a scratch folder removed
# afterwards. The tray wait is build/tests/e2e/wait_for_selection (another build folder through
# PARADON_BUILD_DIR, or the program itself through WAIT_FOR_SELECTION).
# With E2E_TRAY=off icewm runs with its task bar but without a notification area (as stock
# GNOME has none); the command can turn it on later (TaskBarEnableSystemTray=1 in
# $HOME/.icewm/preferences, then icesh restart).
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
for tool in Xvfb icewm; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-desktop: $tool is missing (scripts/install-deps --tests installs it)" >&2
        exit 2
    fi
done

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/paradon-e2e.XXXXXX")
export E2E_WORK
pids=()
cleanup() {
    local status=$?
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

# Qt and icewm start a dbus-launch of their own when no bus is set; a bus address where nothing
# listens keeps them from it (and makes Qt use the XEmbed tray).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
# An X desktop of its own, even when the tests run inside a Wayland session.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
export NO_AT_BRIDGE=1
export QT_QPA_PLATFORM=xcb

# Xvfb writes the number of the display it chose to this descriptor; a FIFO opened for both
# reading and writing never blocks the open.
mkfifo "$E2E_WORK/displayfd"
exec {displayfd}<>"$E2E_WORK/displayfd"
# E2E_SCREEN sets another screen size (WIDTHxHEIGHTxDEPTH).
Xvfb -displayfd "$displayfd" -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp -dpi 96 \
    >"$E2E_WORK/xvfb.log" 2>&1 &
pids+=($!)
# One read with a timeout: a read that times out part-way would lose what it had read.
display=""
read -r -t 20 display <&"$displayfd" || true
exec {displayfd}<&-
if [ -z "$display" ]; then
    echo "with-desktop: Xvfb gave no display number" >&2
    cat "$E2E_WORK/xvfb.log" >&2
    exit 3
fi
export DISPLAY=":$display"

# A plain theme and no start-up programs: the tray and the task bar are what the tests need.
mkdir -p "$HOME/.icewm"
tray=1
[ "${E2E_TRAY:-on}" = off ] && tray=0
printf 'ShowTaskBar=1\nTaskBarShowTray=1\nTaskBarEnableSystemTray=%s\nTaskBarShowClock=0\nTaskBarShowAPMStatus=0\nTaskBarShowMailboxStatus=0\nTaskBarShowCPUStatus=0\nTaskBarShowNetStatus=0\nTaskBarShowMEMStatus=0\n' \
    "$tray" >"$HOME/.icewm/preferences"
icewm >"$E2E_WORK/icewm.log" 2>&1 &
pids+=($!)

# icewm's tray comes up a few hundred milliseconds after icewm itself; a program started
# before it docks its icon only later.
root=$(cd "$(dirname "$0")/../.." && pwd)
wait_for_selection="${WAIT_FOR_SELECTION:-${PARADON_BUILD_DIR:-$root/build}/tests/e2e/wait_for_selection}"
ready=_NET_SYSTEM_TRAY_S0
[ "$tray" = 0 ] && ready=WM_S0
if ! "$wait_for_selection" "$ready" 10000; then
    echo "with-desktop: icewm (or its tray) did not come up" >&2
    cat "$E2E_WORK/icewm.log" >&2
    exit 3
fi

"$@"
