#!/usr/bin/env bash
# End-to-end tests of F2 on a running X desktop (see ../e2e/with-desktop.sh): a real GTK program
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
has_target() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; }
# xclip takes the clipboard only after it has gone to the background; wait until it has.
set_clipboard_text() {
    printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null
    wait_for 5 clipboard_is "$1" || fail "xclip did not take the clipboard"
}
set_clipboard_file() {
    xclip -selection clipboard -t "$1" -i "$2" 2>/dev/null
    wait_for 5 has_target "$1" || fail "xclip did not take the clipboard"
}
# xdotool's search dies with BadWindow when a window goes away while it looks (GTK and xclip
# make short-lived ones); it looks again then. Fails only when no window matches.
search_windows() {
    local found
    for _ in $(seq 50); do
        if found=$(xdotool search "$@" 2>"$work/search.err"); then
            echo "$found"
            return 0
        fi
        grep -q "X Error" "$work/search.err" || return 1
        sleep 0.02
    done
    return 1
}
visible_window() { search_windows --onlyvisible --name "$1" | head -1; }
# Waits for a shown window with this name and prints its id.
find_window() {
    wait_for 15 is_visible "$1" || fail "no window named $1 appeared"
    visible_window "$1"
}
is_visible() { [ -n "$(visible_window "$1")" ]; }
is_hidden() { [ -z "$(visible_window "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
logged() { grep -q "$1" "$work/program.log"; }
exited() { ! kill -0 "$1" 2>/dev/null; }

start_receiver() {
    zenity --entry --title=Receiver --text=Value >"$work/receiver.out" 2>"$work/receiver.err" &
    receiver_pid=$!
    pids+=("$receiver_pid")
    receiver=$(find_window '^Receiver$')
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
    window=$(find_window '^Paradon$')
    xdotool windowactivate --sync "$window"
    wait_for 5 active_is "$window" || fail "the program did not become active"
    if [ "$kind" = paradon ] && [ -n "$text" ]; then
        # The field with the focus at start; the calculator groups the digits as they come.
        xdotool type --delay 30 "${text//./}"
    fi
}

# Presses Enter in the receiver, which must be the active window, and prints what it returns.
receiver_result() {
    wait_for 5 active_is "$receiver" || fail "the receiver is not the active window"
    xdotool key Return
    wait_for 5 exited "$receiver_pid" || fail "the receiver did not close on Enter"
    head -1 "$work/receiver.out"
}

stop_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

wait_for_restore() {
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
}

# The receiver's text after Enter is exactly $1.
expect_received() {
    local got
    got=$(receiver_result)
    [ "$got" = "$1" ] || fail "the receiver got '$got'"
}

timings() {
    sed -n 's/^paradon\.transfer: //p' "$work/program.log" | sed 's/^/  /'
}

run_number() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for_restore
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    stop_program
}

run_image() {
    convert -size 17x11 gradient:red-blue "$work/before.png"
    set_clipboard_file image/png "$work/before.png"
    start_receiver
    start_program "2.500.000"
    xdotool key F2
    wait_for_restore
    has_target image/png || fail "no image/png on the clipboard"
    xclip -selection clipboard -t image/png -o >"$work/after.png"
    cmp -s "$work/before.png" "$work/after.png" || fail "the image on the clipboard changed"
    expect_received "2500000"
    stop_program
}

run_empty() {
    set_clipboard_text abc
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
    xdotool windowactivate --sync "$receiver"
    expect_received ""
    stop_program
}

run_shift() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    # The user lets go of Shift only 300 ms after Shift+F2; Ctrl+V must not become Ctrl+Shift+V.
    xdotool keydown shift key F2 sleep 0.3 keyup shift
    wait_for_restore
    logged "modifiers released" || fail "the modifiers were not seen released"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    stop_program
}

run_manager() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    # A clipboard manager's stand-in: reads the clipboard over and over, from clients other than
    # the receiver, before and while the receiver pastes. It runs only around F2, as its
    # short-lived windows would trip up xdotool's window searches.
    (while :; do xclip -selection clipboard -o >/dev/null 2>&1 || true; done) &
    local manager=$!
    pids+=("$manager")
    sleep 0.2
    xdotool key F2
    wait_for_restore
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    logged "ignored: not the receiver" || fail "the manager's reads did not reach the transfer"
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    stop_program
}

# The texts of the main window's nine fields in tab order, from the old-lira field on, each read
# through the clipboard; the focus is back in the old-lira field afterwards.
read_fields() {
    local i text
    for i in $(seq 9); do
        set_clipboard_text '<nothing>'
        xdotool key ctrl+a ctrl+c
        # An empty field copies nothing: the marker stays.
        wait_for 1 eval '[ "$(clipboard_text)" != "<nothing>" ]' || true
        text=$(clipboard_text)
        [ "$text" = "<nothing>" ] && text=""
        printf '%s|' "$text"
        [ "$i" -lt 9 ] && xdotool key Tab
    done
    for i in $(seq 8); do
        xdotool key shift+Tab
    done
}

# The tray icon: Qt's XEmbed window of the program, docked into icewm's tray a moment after the
# window first shows.
tray_icon() {
    local candidate
    for candidate in $(search_windows --class '^paradon$'); do
        [ "$candidate" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null)" || continue
        if [ "$WIDTH" -ge 8 ] && [ "$WIDTH" -le 64 ] && [ "$WIDTH" = "$HEIGHT" ]; then
            echo "$candidate"
            return
        fi
    done
}

# Sets $icon to the tray icon once it has docked.
has_tray_icon() {
    icon=$(tray_icon)
    [ -n "$icon" ]
}

run_tray() {
    [ "$kind" = paradon ] || fail "the tray scenario needs the real program"
    start_receiver
    start_program "1.234.567,89"
    # Enter fills the new-lira field too, so that more than one field holds a value.
    xdotool key Return
    local before after
    before=$(read_fields)
    case "$before" in
    "1.234.567,89|"?*) ;;
    *) fail "the fields read '$before' before F2" ;;
    esac
    set_clipboard_text abc
    xdotool key F2
    wait_for_restore
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"

    icon=""
    wait_for 5 has_tray_icon || fail "no tray icon of the program"
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    wait_for 5 is_visible '^Paradon$' || fail "a double click on the tray icon did not show the window"
    xdotool windowactivate --sync "$window"
    wait_for 5 active_is "$window" || fail "the shown window did not become active"
    after=$(read_fields)
    [ "$after" = "$before" ] || fail "the fields read '$after' after the transfer, not '$before'"
    stop_program
}

for run in $(seq "$repeat"); do
    "run_$scenario"
    echo "ok $scenario run $run"
    timings
    # Each run leaves nothing behind for the next.
    pids=()
done
