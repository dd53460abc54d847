#!/usr/bin/env bash
# End-to-end tests of F2 on a running X desktop (see with-x-desktop.sh): a real GTK program
# (zenity --entry) is the window the user worked in before, the program under test is started
# after it, and xdotool presses the keys. Each scenario runs REPEAT times in a row; every run
# prints the transfer's own timings (its paradon.transfer log lines).
#   transfer-e2e.sh probe|paradon PROGRAM SCENARIO [REPEAT]
# Scenarios: number, image, empty, shift, manager, tray (the real program only).
set -euo pipefail

kind=$1
program=$2
scenario=$3
repeat=${4:-5}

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
    echo "FAIL ($scenario, run $run): $*" >&2
    if [ -f "$work/program.log" ]; then
        sed 's/^/  program: /' "$work/program.log" >&2
    fi
    exit 1
}

# Waits until the command succeeds, at most $1 seconds.
wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

clipboard_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
is_visible() { [ -n "$(visible_window "$1")" ]; }
is_hidden() { [ -z "$(visible_window "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
logged() { grep -q "$1" "$work/program.log"; }
exited() { ! kill -0 "$1" 2>/dev/null; }

start_receiver() {
    zenity --entry --title=Receiver --text=Value >"$work/receiver.out" 2>"$work/receiver.err" &
    receiver_pid=$!
    pids+=("$receiver_pid")
    receiver=$(xdotool search --sync --onlyvisible --name '^Receiver$' | head -1)
    xdotool windowactivate --sync "$receiver"
    wait_for 5 active_is "$receiver" || fail "the receiver did not become active"
}

# Starts the program under test with its field showing $1 ("" for an empty field) and makes it
# the active window, as the user switching from the receiver to it.
start_program() {
    local text=$1
    if [ "$kind" = probe ]; then
        QT_LOGGING_RULES="paradon.transfer.debug=true" "$program" "$text" >"$work/program.log" 2>&1 &
    else
        QT_LOGGING_RULES="paradon.transfer.debug=true" "$program" >"$work/program.log" 2>&1 &
    fi
    program_pid=$!
    pids+=("$program_pid")
    window=$(xdotool search --sync --onlyvisible --name '^Paradon$' | head -1)
    xdotool windowactivate --sync "$window"
    wait_for 5 active_is "$window" || fail "the program did not become active"
    if [ "$kind" = paradon ] && [ -n "$text" ]; then
        # The field with the focus at start; the calculator groups the digits as they come.
        xdotool type --delay 30 "${text//./}"
    fi
}

# Presses Enter in the receiver and prints what it returns.
receiver_result() {
    wait_for 5 active_is "$receiver" || xdotool windowactivate --sync "$receiver"
    xdotool key Return
    wait_for 5 exited "$receiver_pid" || fail "the receiver did not close on Enter"
    head -1 "$work/receiver.out"
}

stop_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

timings() {
    sed -n 's/^paradon\.transfer: //p' "$work/program.log" | sed 's/^/  /'
}

run_number() {
    printf 'abc' | xclip -selection clipboard -i 2>/dev/null
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    local got
    got=$(receiver_result)
    [ "$got" = "1234567,89" ] || fail "the receiver got '$got'"
    stop_program
}

run_image() {
    convert -size 17x11 gradient:red-blue "$work/before.png"
    xclip -selection clipboard -t image/png -i "$work/before.png" 2>/dev/null
    start_receiver
    start_program "2.500.000"
    xdotool key F2
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
    xclip -selection clipboard -t TARGETS -o | grep -qx 'image/png' || fail "no image/png on the clipboard"
    xclip -selection clipboard -t image/png -o >"$work/after.png"
    cmp -s "$work/before.png" "$work/after.png" || fail "the image on the clipboard changed"
    local got
    got=$(receiver_result)
    [ "$got" = "2500000" ] || fail "the receiver got '$got'"
    stop_program
}

run_empty() {
    printf 'abc' | xclip -selection clipboard -i 2>/dev/null
    start_receiver
    start_program ""
    xdotool key F2
    # Nothing is to happen; give a transfer time to show itself if one ran.
    sleep 0.5
    is_visible '^Paradon$' || fail "the program's window was hidden"
    active_is "$window" || fail "the program's window is no longer active"
    logged "message:" && fail "a message was shown"
    logged "paradon.transfer" && fail "a transfer ran"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    local got
    got=$(receiver_result)
    [ -z "$got" ] || fail "the receiver got '$got'"
    stop_program
}

run_shift() {
    printf 'abc' | xclip -selection clipboard -i 2>/dev/null
    start_receiver
    start_program "1.234.567,89"
    # The user lets go of Shift only 300 ms after Shift+F2; Ctrl+V must not become Ctrl+Shift+V.
    xdotool keydown shift key F2 sleep 0.3 keyup shift
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
    logged "modifiers released" || fail "the modifiers were not seen released"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    local got
    got=$(receiver_result)
    [ "$got" = "1234567,89" ] || fail "the receiver got '$got'"
    stop_program
}

run_manager() {
    # A clipboard manager's stand-in: reads the clipboard over and over, from clients other than
    # the receiver, before and while the receiver pastes.
    (while :; do xclip -selection clipboard -o >/dev/null 2>&1 || true; done) &
    local manager=$!
    pids+=("$manager")
    run_number
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    logged "ignored: not the receiver" || fail "the manager's reads did not reach the transfer"
}

for run in $(seq "$repeat"); do
    "run_$scenario"
    echo "ok $scenario run $run"
    timings
    # Each run leaves nothing behind for the next.
    pids=()
done
