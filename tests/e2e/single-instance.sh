#!/usr/bin/env bash
# One copy per display under attack: nothing a launch meets in the runtime folder or on the
# socket may hang it or keep the program from starting, and the running copy's window keeps
# answering throughout. Runs inside with-desktop.sh.
#   single-instance.sh ROW
# Rows: backlog (the first copy stopped with its socket's queue full: a launch says so and ends
# with status 1 in a few seconds; once the copy runs again, a launch brings its window back),
# signals (SIGTERM and SIGINT end a launch waiting for a stopped copy at once), lock-empty,
# lock-garbage, lock-foreign-pid, lock-foreign-holder (a lock file left as no running Paradon
# leaves it: the launch opens its window), idle (300 connections that never send, the copy
# allowed 24 descriptors, fewer than its connections take: a launch is still served, the copy
# does not spin), no-runtime (no XDG_RUNTIME_DIR and the fallback folder made first by another
# user: the lock and socket go to a private folder of the user's own, never to "/", and a second
# launch still finds the first),
# activation (a second launch with a startup id, as a launcher gives it, raises the window) and
# field (the window comes back from the tray, from minimised and by a second launch with the
# caret in the field it had, its selection too).
set -euo pipefail
: "${PARADON:?path of the paradon binary}"
: "${PING_PROBE:?path of the ping_probe helper}"
: "${SERVER_TIME:?path of the server_time helper}"
row=$1

source "$(dirname "$0")/lib.sh"
e2e_scratch
e2e_what() { echo "$row"; }
# A copy left stopped would take no signal to end it; whatever has not ended a few seconds after
# SIGTERM is killed, so that a failed row ends.
finish() {
    local status=$? pid
    [ -z "${first:-}" ] || kill -CONT "$first" 2>/dev/null || true
    touch "$work/release"
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait_for 5 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
    done
    (exit "$status")
    e2e_cleanup
}
trap finish EXIT

search_windows() { xdotool search "$@" 2>/dev/null || true; }
lock="$XDG_RUNTIME_DIR/paradon-xcb-_${DISPLAY#:}.lock"
socket="$XDG_RUNTIME_DIR/paradon-xcb-_${DISPLAY#:}.socket"

# The window, shown and done with its start (its tray icon docked a moment after it shows).
shown_window() {
    window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' | head -1) ||
        fail "${1:-the first copy showed no window}"
    wait_for 10 has_tray_icon || fail "no tray icon"
}
start_first() {
    "$PARADON" >"$work/program.log" 2>&1 &
    first=$!
    pids+=("$first")
    shown_window
}

# The window answers _NET_WM_PING, through the program's event loop, each ping within 100 ms
# for DURATION ms (300 unless given).
answers() {
    kill -0 "$first" 2>/dev/null || fail "the first copy ended"
    "$PING_PROBE" "$window" "${1:-300}" 100 >"$work/ping.log" ||
        fail "the window did not answer pings within 100 ms: $(cat "$work/ping.log")"
}

# Makes COUNT connections to the socket that never send, and keeps them until the file
# $work/release appears; writes how many it made to $work/held.
hold_connections() {
    /usr/bin/python3 - "$socket" "$1" "$work/held" "$work/release" <<'PY' &
import os, socket, sys, time
path, count, report, release = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
held = []
# A full queue refuses for a moment (EAGAIN); the attack goes on until the count is reached or
# the queue stays full (a stopped copy).
deadline = time.monotonic() + 5
while len(held) < count and time.monotonic() < deadline:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(path)
        held.append(s)
    except OSError:
        s.close()
        time.sleep(0.01)
with open(report, "w") as f:
    f.write(str(len(held)))
while not os.path.exists(release):
    time.sleep(0.05)
PY
    pids+=($!)
    wait_for 10 test -s "$work/held" || fail "the connections were not made"
}

# A second launch: its status in $status, its time in ms in $took.
launch() {
    local start=$(date +%s%N)
    status=0
    timeout 20 "$PARADON" "$@" >"$work/second.log" 2>&1 || status=$?
    took=$((($(date +%s%N) - start) / 1000000))
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A lock file as no running Paradon leaves it; the launch must open its window.
corrupt_lock() {
    printf '%s' "$1" >"$lock"
    "$PARADON" >"$work/program.log" 2>&1 &
    first=$!
    pids+=("$first")
    shown_window "no window: the lock file ($(od -c "$lock" | head -2)) blocked the start"
    answers
    launch
    [ "$status" -eq 0 ] || fail "a second launch ended with status $status"
}

case $row in
backlog)
    start_first
    kill -STOP "$first"
    hold_connections 200
    launch
    [ "$status" -eq 1 ] || fail "the launch against a full queue ended with status $status, not 1"
    [ "$took" -lt 8000 ] || fail "the launch against a full queue took $took ms"
    grep -q "yanıt vermedi" "$work/second.log" || fail "the launch did not say that no copy answered"
    touch "$work/release"
    kill -CONT "$first"
    answers
    launch
    [ "$status" -eq 0 ] || fail "a launch after the copy ran again ended with status $status"
    answers
    ;;
signals)
    start_first
    kill -STOP "$first"
    for signal in TERM INT; do
        # As from a terminal: a script's background job would start with SIGINT ignored.
        /usr/bin/python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$PARADON" >"$work/second.log" 2>&1 &
        stuck=$!
        sleep 0.5
        kill -0 "$stuck" 2>/dev/null || fail "the launch did not wait for the stopped copy"
        kill "-$signal" "$stuck"
        wait_for 1 eval "! kill -0 $stuck 2>/dev/null" || fail "SIG$signal did not end the launch at once"
        wait "$stuck" 2>/dev/null || true
    done
    kill -CONT "$first"
    answers
    ;;
lock-empty) corrupt_lock "" ;;
lock-garbage) corrupt_lock $'\x01garbage\n\xff' ;;
lock-foreign-pid)
    sleep 60 &
    pids+=($!)
    corrupt_lock "$!"$'\nparadon\n'
    ;;
lock-foreign-holder)
    # Another program holds the file locked, as a process that inherited the descriptor would;
    # the file names a process that has ended.
    sh -c 'exit 0' &
    gone=$!
    wait "$gone"
    /usr/bin/python3 - "$lock" "$work/release" "$gone" <<'PY' &
import fcntl, os, sys, time
lock, release, pid = sys.argv[1:]
with open(lock, "w") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    f.write(pid + "\n")
    f.flush()
    open(lock + ".held", "w").close()
    while not os.path.exists(release):
        time.sleep(0.05)
PY
    pids+=($!)
    wait_for 5 test -e "$lock.held" || fail "the lock was not taken"
    "$PARADON" >"$work/program.log" 2>&1 &
    first=$!
    pids+=("$first")
    shown_window "no window: a lock held by another program blocked the start"
    answers
    launch
    [ "$status" -eq 0 ] || fail "a second launch ended with status $status"
    touch "$work/release"
    ;;
idle)
    ( ulimit -n 24 && exec "$PARADON" ) >"$work/program.log" 2>&1 &
    first=$!
    pids+=("$first")
    shown_window
    hold_connections 300
    before=$(cpu_ticks "$first")
    answers
    launch
    [ "$status" -eq 0 ] || fail "a launch among 300 idle connections ended with status $status"
    [ "$took" -lt 3000 ] || fail "a launch among 300 idle connections took $took ms"
    answers 2000
    spent=$(($(cpu_ticks "$first") - before))
    # Clock ticks (1/100 s): a loop on accept would spend most of the 2 s.
    [ "$spent" -le 40 ] || fail "the copy spent $spent ticks on idle connections"
    touch "$work/release"
    launch
    [ "$status" -eq 0 ] || fail "a launch after the idle connections ended with status $status"
    ;;
no-runtime)
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to make a folder of another user"; exit 0; }
    export TMPDIR="$work/tmp"
    mkdir -m 1777 "$TMPDIR"
    mkdir -m 755 "$TMPDIR/runtime-$(id -un)"
    chown nobody "$TMPDIR/runtime-$(id -un)"
    unset XDG_RUNTIME_DIR
    in_root=/paradon-xcb-_${DISPLAY#:}.lock
    [ ! -e "$in_root" ] || in_root=""
    start_first
    [ -z "$in_root" ] || [ ! -e "$in_root" ] || fail "the lock went into /"
    [ -z "$(ls -A "$TMPDIR/runtime-$(id -un)")" ] || fail "files were written into the other user's folder"
    private="$HOME/.cache/paradon-runtime"
    [ -S "$private/paradon-xcb-_${DISPLAY#:}.socket" ] || fail "no socket in $private"
    [ "$(stat -c %a "$private")" = 700 ] || fail "$private is not private"
    launch
    [ "$status" -eq 0 ] || fail "the second launch ended with status $status"
    eventually [ "$(search_windows --onlyvisible --name '^Paradon$' | grep -c .)" = 1 ] ||
        fail "the second launch opened a window of its own"
    answers
    ;;
activation)
    start_first
    zenity --info --title=Other --text=Other >"$work/other.log" 2>&1 &
    pids+=($!)
    other=$(timeout 15 xdotool search --sync --onlyvisible --name '^Other$' | head -1) ||
        fail "zenity showed no window"
    activate "$other"
    time=$("$SERVER_TIME")
    DESKTOP_STARTUP_ID="test-launcher-$$-0_TIME$time" launch
    [ "$status" -eq 0 ] || fail "the second launch ended with status $status"
    eventually active_is "$window" || fail "the window is not active after the second launch"
    answers
    ;;
field)
    start_first
    activate "$window"
    eventually active_is "$window" || fail "the window did not become active"
    # The new-lira field, a number in it, its last two digits selected.
    xdotool key Tab
    xdotool type --delay 40 1234
    xdotool key shift+Left shift+Left
    selection_kept() {
        printf 'none' | xclip -selection clipboard
        xdotool key ctrl+c
        wait_for 3 eval '[ "$(xclip -o -selection clipboard 2>/dev/null)" = 34 ]' ||
            fail "$1: the focused field's selection copies '$(xclip -o -selection clipboard)', not 34"
    }
    selection_kept "before"
    has_tray_icon || fail "no tray icon"
    hidden() { [ -z "$(search_windows --onlyvisible --name '^Paradon$')" ]; }
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    eventually hidden || fail "the tray icon did not hide the window"
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    eventually active_is "$window" || fail "the window did not come back from the tray"
    selection_kept "back from the tray"
    xdotool windowminimize --sync "$window"
    launch
    [ "$status" -eq 0 ] || fail "the second launch ended with status $status"
    eventually active_is "$window" || fail "the window did not come back by a second launch"
    selection_kept "back from minimised by a second launch"
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    eventually hidden || fail "the tray icon did not hide the window"
    launch
    eventually active_is "$window" || fail "the window did not come back from the tray by a launch"
    selection_kept "back from the tray by a second launch"
    answers
    ;;
*)
    echo "unknown row $row" >&2
    exit 2
    ;;
esac
echo "PASS: $row"
