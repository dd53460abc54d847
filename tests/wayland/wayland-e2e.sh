#!/usr/bin/env bash
# End-to-end rows of F2 in a Wayland session (with-sway.sh): a Wayland-native terminal (foot,
# running cat into a file) is the program the user worked in, Paradon runs beside it on XWayland
# (as where Qt's Wayland plugin is missing), and xdotool types into Paradon through XWayland.
#   wayland-e2e.sh PARADON xwayland
# Where no way of typing keys into another Wayland program is open to Paradon, F2 leaves the
# number on the clipboard, keeps the window shown and says so in a message.
set -euo pipefail

program=$1
scenario=$2

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($scenario): $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
}

wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The number of shown windows with this title in sway's tree.
shown_windows() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
title = sys.argv[1]
print(sum(1 for n in walk(json.load(sys.stdin))
          if n.get("name") == title and n.get("visible") and n.get("pid")))' "$1"
}
shown_is() { [ "$(shown_windows "$1")" = "$2" ]; }
focused_is() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
sys.exit(0 if any(n.get("focused") and n.get("name") == sys.argv[1]
                  for n in walk(json.load(sys.stdin))) else 1)' "$1"
}
clipboard_is() { [ "$(wl-paste --no-newline 2>/dev/null)" = "$1" ]; }
logged() { grep -q "$1" "$work/program.log"; }

start_receiver() {
    foot --title Receiver sh -c "cat >'$work/received'" >"$work/foot.log" 2>&1 &
    pids+=($!)
    wait_for 15 shown_is Receiver 1 || fail "the receiver did not appear"
}

start_program() {
    DISPLAY=$XWAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        QT_LOGGING_RULES="paradon.transfer.debug=true" "$program" >"$work/program.log" 2>&1 &
    pids+=($!)
    wait_for 15 shown_is Paradon 1 || fail "the program's window did not appear"
    wait_for 5 focused_is Paradon || fail "the program did not take the focus"
}

press() {
    DISPLAY=$XWAYLAND_DISPLAY xdotool "$@"
}

run_xwayland() {
    printf 'abc' | wl-copy
    wait_for 5 clipboard_is abc || fail "wl-copy did not take the clipboard"
    start_receiver
    start_program
    press type --delay 30 2500000
    press key F2
    wait_for 5 logged "no keystrokes on this desktop" || fail "F2 did not take the fallback"
    # The main window stays, and the message box beside it.
    wait_for 5 shown_is Paradon 2 || fail "no message beside the shown window"
    wait_for 5 clipboard_is 2500000 || fail "the clipboard holds '$(wl-paste 2>/dev/null)'"
    [ ! -s "$work/received" ] || fail "the receiver got '$(cat "$work/received")'"
}

"run_$scenario"
echo "ok $scenario"
