#!/usr/bin/env bash
# One copy per display: a second launch brings back the running copy's window, from the tray or
# from minimised (shown, in front, active), and ends with status 0 without a window of its own;
# --new-instance starts a second copy with its own window. Runs inside with-desktop.sh.
set -euo pipefail
: "${PARADON:?path of the paradon binary}"

source "$(dirname "$0")/lib.sh"
e2e_what() { echo "${row:-}"; }

windows() { xdotool search --onlyvisible --name '^Paradon$' 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
count_is() { [ "$(window_count)" = "$1" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
minimised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
not_minimised() { ! minimised "$1"; }
hidden() { ! windows | grep -qx "$1"; }

# The tray icon: the program's small square XEmbed window beside its main window.
tray_icon() {
    local candidate
    for candidate in $(xdotool search --class '^paradon$' 2>/dev/null); do
        [ "$candidate" = "$1" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null)" || continue
        if [ "$WIDTH" -ge 8 ] && [ "$WIDTH" -le 64 ] && [ "$WIDTH" = "$HEIGHT" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

hide_to_tray() {
    local icon
    icon=$(eventually tray_icon "$1" && tray_icon "$1") || fail "no tray icon"
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    eventually hidden "$1" || fail "a double click on the tray icon did not hide the window"
}
minimise() {
    xdotool windowminimize --sync "$1"
    eventually minimised "$1" || fail "the window did not minimise"
}
# Something else in front, so that "active again" means the second launch did it.
other_window_in_front() {
    zenity --info --title=Other --text=Other >"$E2E_WORK/other.log" 2>&1 &
    other_pids+=($!)
    local other
    other=$(timeout 15 xdotool search --sync --onlyvisible --name '^Other$' | head -1) ||
        fail "zenity showed no window"
    activate "$other"
}

stop_all() {
    for pid in "${paradon_pids[@]}" "${other_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    paradon_pids=()
    other_pids=()
    eventually count_is 0 || fail "windows left over from the previous case"
}

paradon_pids=()
other_pids=()
trap stop_all EXIT

# row NAME PREPARE SECOND-LAUNCH-ARGUMENTS...
#   starts a first copy, PREPAREs its window (hide_to_tray, minimise, or nothing), then launches
#   again with the arguments and checks the outcome the arguments ask for.
row() {
    row=$1
    local prepare=$2
    shift 2
    "$PARADON" >"$E2E_WORK/first.log" 2>&1 &
    paradon_pids+=($!)
    local first
    first=$(timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' | head -1) ||
        fail "the first copy showed no window"
    [ -z "$prepare" ] || "$prepare" "$first"
    other_window_in_front

    if [ "${1:-}" = --new-instance ]; then
        "$PARADON" "$@" >"$E2E_WORK/second.log" 2>&1 &
        paradon_pids+=($!)
        eventually count_is 2 || fail "--new-instance showed no second window ($(window_count) shown)"
        kill -0 "${paradon_pids[0]}" || fail "the first copy ended"
    else
        local status=0
        timeout 20 "$PARADON" "$@" >"$E2E_WORK/second.log" 2>&1 || status=$?
        [ "$status" -eq 0 ] || fail "the second launch ended with status $status"
        eventually count_is 1 || fail "$(window_count) windows shown after the second launch, not 1"
        windows | grep -qx "$first" || fail "the first copy's window is not shown"
        eventually not_minimised "$first" || fail "the first copy's window is still minimised"
        eventually active_is "$first" || fail "the first copy's window is not active"
    fi
    echo "ok   $row"
    stop_all
}

#   name                    prepare       second launch
row "shown, in the back"    ""
row "hidden to the tray"    hide_to_tray
row "minimised"             minimise
row "new instance"          ""            --new-instance

# A copy that crashed leaves its socket and lock file behind: the next launch opens its window.
row="after a crashed copy"
"$PARADON" >"$E2E_WORK/first.log" 2>&1 &
crashed=$!
timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' >/dev/null ||
    fail "the first copy showed no window"
kill -KILL "$crashed"
wait "$crashed" 2>/dev/null || true
compgen -G "$XDG_RUNTIME_DIR/paradon-*.socket" >/dev/null || fail "no socket file was left behind"
"$PARADON" >"$E2E_WORK/second.log" 2>&1 &
paradon_pids+=($!)
eventually count_is 1 || fail "the launch after the crash showed no window"
kill -0 "${paradon_pids[0]}" || fail "the launch after the crash ended"
echo "ok   $row"
stop_all
echo "PASS: second launches"
