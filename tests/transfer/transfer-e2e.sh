#!/usr/bin/env bash
# End-to-end tests of F2 on a running X desktop (see ../e2e/with-desktop.sh): a real GTK program
# (zenity --entry) is the window the user worked in before, the program under test is started
# after it, and xdotool presses the keys. Each scenario runs REPEAT times in a row; every run
# prints the transfer's own timings (its paradon.transfer log lines).
#   transfer-e2e.sh probe|paradon PROGRAM SCENARIO [REPEAT]
# Scenarios: number, image, empty, shift, manager, tray (the real program only), and the faults:
# stall, die, typed-layout (typed instead under tr,us), slow (a format answered after 700 ms),
# formats-changed (an owner listing more formats than were learnt ahead), copied-during-save
# (another program copies while the clipboard is saved), large (20 MB), huge
# (100 MB), owner-stopped
# (an INCR owner stopped during the save), closed, no-earlier, shift-held, layout, copyq, quit, sigterm, sigterm-pending,
# quit-manager, sigterm-manager, self-paste; no-class (a receiver without WM_CLASS or pid), and
# the process that keeps the clipboard after exit: keeper-readers (a stalled reader beside a
# whole one), keeper-abandoned (a reader that gives a transfer up, then a newer clipboard),
# keeper-pipe (the program's output read through a pipe ends when the program does).
set -euo pipefail

kind=$1
program=$2
scenario=$3
repeat=${4:-5}

source "$(dirname "$0")/../e2e/lib.sh"
e2e_scratch
# Every process of this run carries it: the keeper of the clipboard is found by it.
export E2E_RUN="$work"
e2e_what() { echo "$scenario, run ${run:-0}"; }
e2e_poll=0.02

clipboard_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }
has_target() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; }
# xclip takes the clipboard only after it has gone to the background; wait until it has. Its
# output goes nowhere: in a command substitution it would be waited for until xclip ends.
set_clipboard_text() {
    printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
    wait_for 5 clipboard_is "$1" || fail "xclip did not take the clipboard"
}
copy_text() { set_clipboard_text "$1"; }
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
# Waits for a shown window with this name and prints its id.
find_window() {
    wait_for 15 is_visible "$1" || fail "no window named $1 appeared"
    visible_window "$1"
}
is_hidden() { [ -z "$(visible_window "$1")" ]; }
exited() { ! kill -0 "$1" 2>/dev/null; }

start_receiver() {
    zenity --entry --title=Receiver --text=Value >"$work/receiver.out" 2>"$work/receiver.err" &
    receiver_pid=$!
    pids+=("$receiver_pid")
    receiver=$(find_window '^Receiver$')
    activate "$receiver"
    wait_for 5 active_is "$receiver" || fail "the receiver did not become active"
}

# Starts the program under test with its field showing $1 ("" for an empty field) and makes it
# the active window, as the user switching from the receiver to it.
start_program() {
    local text=$1
    local logging="paradon.transfer.debug=true;paradon.transfer.x11.debug=true"
    if [ "$kind" = probe ]; then
        QT_LOGGING_RULES="$logging" "$program" "$text" >"$work/program.log" 2>&1 &
    else
        QT_LOGGING_RULES="$logging" "$program" >"$work/program.log" 2>&1 &
    fi
    program_pid=$!
    pids+=("$program_pid")
    window=$(find_window '^Paradon$')
    activate "$window"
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
    start_pings 800
    xdotool key F2
    wait_for_restore
    check_pings
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    stop_program
}

run_image() {
    convert -size "${image_size:-17x11}" "${image_source:-gradient:red-blue}" "$work/before.png"
    set_clipboard_file image/png "$work/before.png"
    start_receiver
    start_program "2.500.000"
    start_pings 800
    xdotool key F2
    wait_for_restore
    check_pings
    has_target image/png || fail "no image/png on the clipboard"
    # Only the format that was there, no conversions of it.
    local offered
    offered=$(xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -vx -e TARGETS -e TIMESTAMP | sort | tr '\n' ' ')
    [ "$offered" = "image/png " ] || fail "the clipboard offers '$offered', not image/png alone"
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
    activate "$receiver"
    expect_received ""
    stop_program
}

run_shift() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    # The user lets go of Shift only 300 ms after Shift+F2; Ctrl+V must not become Ctrl+Shift+V.
    start_pings 800
    xdotool keydown shift key F2 sleep 0.3 keyup shift
    wait_for_restore
    check_pings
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
    # short-lived windows would trip up xdotool's window searches. Three readers take turns, so
    # that one reads within the transfer's few tens of milliseconds even on a loaded machine.
    local managers=() reader
    for reader in 1 2 3; do
        (while :; do xclip -selection clipboard -o >/dev/null 2>&1 || true; done) &
        managers+=($!)
        pids+=($!)
    done
    sleep 0.2
    xdotool key F2
    wait_for_restore
    kill "${managers[@]}" 2>/dev/null || true
    wait "${managers[@]}" 2>/dev/null || true
    logged "ignored: not the receiver" || fail "the manager's reads did not reach the transfer"
    is_hidden '^Paradon$' || fail "the program's window is still shown"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    stop_program
}

# The text of the main window's field with the focus, read through the clipboard.
read_field() {
    local text
    set_clipboard_text '<nothing>'
    xdotool key ctrl+a ctrl+c
    # An empty field copies nothing: the marker stays.
    wait_for 1 eval '[ "$(clipboard_text)" != "<nothing>" ]' || true
    text=$(clipboard_text)
    [ "$text" = "<nothing>" ] && text=""
    printf '%s' "$text"
}

# The texts of the main window's nine fields in tab order, from the old-lira field on, each read
# through the clipboard; the focus is back in the old-lira field afterwards.
read_fields() {
    local i
    for i in $(seq 9); do
        printf '%s|' "$(read_field)"
        [ "$i" -lt 9 ] && xdotool key Tab
    done
    for i in $(seq 8); do
        xdotool key shift+Tab
    done
}


# A double click on the tray icon shows the window again; it becomes the active one.
show_from_tray() {
    icon=""
    wait_for 5 has_tray_icon || fail "no tray icon of the program"
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    wait_for 5 is_visible '^Paradon$' || fail "a double click on the tray icon did not show the window"
    activate "$window"
    wait_for 5 active_is "$window" || fail "the shown window did not become active"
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

    show_from_tray
    after=$(read_fields)
    [ "$after" = "$before" ] || fail "the fields read '$after' after the transfer, not '$before'"
    stop_program
}


# After F2 the user's clipboard is served by the program itself; the user pastes it into the
# program's own field. The window reads it synchronously on Qt's connection: the field gets it
# at once, the window keeps answering, and another program's read meanwhile is answered.
run_self-paste() {
    [ "$kind" = paradon ] || fail "the self-paste scenario needs the real program"
    set_clipboard_text 4321
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for_restore
    expect_received "1234567,89"
    show_from_tray
    start_pings 1500
    xdotool key ctrl+a ctrl+v
    local started read elapsed
    started=$(date +%s%N)
    read=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) || true
    elapsed=$((($(date +%s%N) - started) / 1000000))
    echo "  another program read the clipboard in $elapsed ms"
    [ "$read" = 4321 ] || fail "another program read '$read' during the paste, after $elapsed ms"
    [ "$elapsed" -le 1000 ] || fail "another program's read took $elapsed ms"
    check_pings
    local field
    field=$(read_field)
    [ "$field" = 4.321 ] || fail "the field reads '$field' after the paste, not 4.321"
    stop_program
}

# An image too large for one request: read and served again in INCR chunks, byte for byte.
run_big-image() {
    image_size=600x600 image_source=plasma:fractal run_image
    [ "$(stat -c %s "$work/before.png")" -gt 300000 ] || fail "the image is too small to need INCR"
}

# The window answers the window manager's pings within 100 ms while the transfer runs: a probe
# pings it every 10 ms for $1 ms in the background; check_pings waits for its verdict.
start_pings() {
    "$PING_PROBE" "$window" "$1" 100 >"$work/ping.out" 2>&1 &
    ping_pid=$!
    pids+=("$ping_pid")
}
check_pings() {
    local status=0
    wait "$ping_pid" || status=$?
    echo "  window answers: $(cat "$work/ping.out" | tr '\n' ' ')"
    [ "$status" -eq 0 ] || fail "the window did not answer its pings in time: $(cat "$work/ping.out")"
}
# A message box of the program: a second shown window of that name.
message_shown() { [ "$(search_windows --onlyvisible --name '^Paradon$' | wc -l)" -ge 2 ]; }
expect_message() {
    if [ "$kind" = probe ]; then
        wait_for 5 logged "message:" || fail "no message was shown"
    else
        wait_for 5 message_shown || fail "no message box was shown"
    fi
}

# A clipboard owner that lists six formats and never answers (stall), or lists two and dies
# when asked for one (die): the user's clipboard cannot be saved whole, so it is not taken; the
# number's characters are typed instead once the owner has been silent a while. The window
# answers throughout.
run_hostile_owner() {
    "$HOSTILE_CLIPBOARD_OWNER" "$@" >"$work/owner.out" 2>&1 &
    owner_pid=$!
    pids+=("$owner_pid")
    wait_for 5 grep -q "owner ready" "$work/owner.out" || fail "the hostile owner did not start"
    start_receiver
    start_program "1.234.567,89"
    start_pings 3000
    local started=$SECONDS
    xdotool key F2
    wait_for 5 logged "could not be saved whole" || fail "the transfer did not give the save up"
    [ $((SECONDS - started)) -le 3 ] || fail "the save was given up only after $((SECONDS - started)) s"
    wait_for 5 logged "characters typed" || fail "the number was not typed instead"
    check_pings
    logged "keys sent" && fail "Ctrl+V was typed over a clipboard that was not saved"
    expect_received "1234567,89"
    stop_program
}
run_stall() {
    run_hostile_owner stall 6
    # It gives the clipboard up (and ends) only when another program takes it.
    exited "$owner_pid" && fail "the stalling owner lost the clipboard"
    return 0
}
run_die() {
    run_hostile_owner die
    grep -q "owner dies" "$work/owner.out" || fail "the owner was not asked for its content"
}

# Typed instead under a layout whose groups put the comma on different keys (Turkish first, US
# second): a keycode is lent to the comma, the number arrives exactly, and the keyboard mapping
# is put back.
run_typed-layout() {
    setxkbmap -layout tr,us
    xkbcomp -xkb "$DISPLAY" "$work/keymap.before" 2>/dev/null
    run_hostile_owner stall 6
    xkbcomp -xkb "$DISPLAY" "$work/keymap.after" 2>/dev/null
    cmp -s "$work/keymap.before" "$work/keymap.after" || fail "the keyboard mapping was not put back"
    setxkbmap us
}

# The test's owner of a text ("abc") and a small image, in mode $1 with $2 ms (see
# HostileClipboardOwner.cpp); and the check that both are on the clipboard byte for byte.
start_image_owner() {
    convert -size 17x11 gradient:red-blue "$work/before.png"
    "$HOSTILE_CLIPBOARD_OWNER" "$1" "$2" "$work/before.png" >"$work/owner.out" 2>&1 &
    pids+=($!)
    wait_for 5 grep -q "owner ready" "$work/owner.out" || fail "the $1 owner did not start"
}
expect_text_and_image_back() {
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    xclip -selection clipboard -t image/png -o >"$work/after.png" 2>/dev/null ||
        fail "the clipboard lost its image"
    cmp -s "$work/before.png" "$work/after.png" || fail "the image did not come back as it was"
}

# An owner that takes 700 ms to make its image: the save waits for it, since the owner is not
# silent for long, and both formats come back byte for byte.
run_slow() {
    start_image_owner slow 700
    start_receiver
    start_program "2.500.000"
    start_pings 2500
    xdotool key F2
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
    check_pings
    grep -q "answered image/png" "$work/owner.out" || fail "the image was not asked for"
    expect_text_and_image_back
    expect_received "2500000"
    stop_program
}

# An owner whose formats grew after the program learnt them (it lists an image only from its
# second answer on, without taking the clipboard anew): the formats asked for ahead of F2 are
# let go, every format of its present list is saved, and both come back byte for byte.
run_formats-changed() {
    start_image_owner growing 0
    start_receiver
    start_program "2.500.000"
    wait_for 5 grep -q "listed 1" "$work/owner.out" || fail "the program did not learn the formats"
    xdotool key F2
    wait_for 5 logged "restored" || fail "the transfer did not put the clipboard back"
    grep -q "listed 2" "$work/owner.out" || fail "the owner was not asked for its list at F2"
    logged "formats changed" || fail "the change of formats went unseen"
    expect_text_and_image_back
    expect_received "2500000"
    stop_program
}

# Another program copies while the user's clipboard is still being saved (its owner takes 700 ms
# to make an image): the clipboard is taken as of the F2 key, so the newer copy keeps it; nothing
# is typed, and the window comes back.
run_copied-during-save() {
    start_image_owner slow 700
    start_receiver
    start_program "2.500.000"
    xdotool key F2
    sleep 0.3
    printf newer | xclip -selection clipboard -i 2>/dev/null
    wait_for 5 logged "transfer ended" || fail "the transfer did not end"
    logged "keys sent" && fail "Ctrl+V was typed over a clipboard another program took meanwhile"
    wait_for 5 is_visible '^Paradon$' || fail "the program's window did not come back"
    clipboard_is newer || fail "the clipboard holds '$(clipboard_text)', not the newer copy"
    stop_program
}

# Clipboards far larger than one request, served by xclip in INCR chunks: $1 MB of random bytes
# in a format of their own, then F2.
big_clipboard() {
    head -c $(($1 << 20)) /dev/urandom >"$work/before.bin"
    set_clipboard_file application/x-paradon-test "$work/before.bin"
    owner_pid=$(pgrep -n -f "xclip -selection clipboard -t application/x-paradon-test")
    start_receiver
    start_program "2.500.000"
    start_pings 4000
    xdotool key F2
}
# Whether the clipboard serves those bytes whole, within 20 s.
clipboard_whole() {
    timeout 20 xclip -selection clipboard -t application/x-paradon-test -o 2>/dev/null |
        cmp -s - "$work/before.bin"
}

# 20 MB are saved and come back byte for byte.
run_large() {
    big_clipboard 20
    wait_for 15 logged "restored" || fail "the transfer did not put the clipboard back"
    check_pings
    expect_received "2500000"
    clipboard_whole || fail "the 20 MB on the clipboard did not come back whole"
    stop_program
}

# 100 MB are more than a save holds: the clipboard is left to its owner and the number typed.
# The transfer the save began is taken to its end, so that the owner serves its content whole
# again, to others and after the program has quit.
run_huge() {
    big_clipboard 100
    wait_for 15 logged "characters typed" || fail "the number was not typed"
    logged "too large to save" || fail "the save did not stop at its size limit"
    check_pings
    expect_received "2500000"
    clipboard_whole || fail "the owner no longer serves its 100 MB whole"
    stop_program
    clipboard_whole || fail "the owner no longer serves its 100 MB whole after the program quit"
}

# The owner stops during the save (before, or in the middle of, its INCR transfer) and goes on
# only after the save's silence: the number is typed, and the owner serves its content whole
# once it goes on. (Should the save have ended before the stop, the number is pasted and the
# clipboard put back: the content must be whole all the same.)
run_owner-stopped() {
    big_clipboard 60
    sleep 0.15
    kill -STOP "$owner_pid"
    if wait_for 5 logged "could not be saved whole"; then
        sleep 0.5
        kill -CONT "$owner_pid"
        wait_for 5 logged "characters typed" || fail "the number was not typed"
        echo "  $(grep -m1 "clipboard read:" "$work/program.log")"
    else
        kill -CONT "$owner_pid"
        echo "  the save ended before the owner stopped"
        wait_for 10 logged "restored" || fail "the transfer did not put the clipboard back"
    fi
    check_pings
    expect_received "2500000"
    clipboard_whole || fail "the 60 MB on the clipboard did not stay whole"
    stop_program
}

# F2 with no window to type into: the window stays shown and says so, answering throughout,
# nothing is typed and the clipboard keeps the user's abc.
press_f2_and_expect_nothing_typed() {
    start_pings 800
    xdotool key F2
    expect_message
    check_pings
    is_visible '^Paradon$' || fail "the program's window was hidden"
    logged "keys sent" && fail "keys were typed"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
}

# The window the user worked in before is closed: nothing is typed anywhere, the window stays
# shown and says so, the clipboard keeps its content.
run_closed() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    kill "$receiver_pid"
    wait_for 5 exited "$receiver_pid" || fail "the receiver did not close"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    press_f2_and_expect_nothing_typed
    stop_program
}

# The test's own X11 window named $1, started with the options after $2 and made the active
# window; $2 says which in a failure. Its id in test_window, its process in test_window_pid.
start_active_window() {
    local name=$1 what=$2
    shift 2
    "$TEST_WINDOW" "$name" "$@" >"$work/$name.out" 2>&1 &
    test_window_pid=$!
    pids+=("$test_window_pid")
    wait_for 5 grep -q '^[0-9]' "$work/$name.out" || fail "$what did not start"
    test_window=$(head -1 "$work/$name.out")
    wait_for 5 is_visible "^$name\$" || fail "$what was not shown"
    activate "$test_window"
    wait_for 5 active_is "$test_window" || fail "$what did not become active"
}

# The window the user worked in before is closed and another program, started minimised, gets
# the same window id: that window is neither shown nor typed into.
run_recycled() {
    set_clipboard_text abc
    start_active_window first "the first window"
    local first=$test_window first_pid=$test_window_pid
    start_program "1.234.567,89"
    kill "$first_pid"
    wait_for 5 exited "$first_pid" || fail "the first window did not close"
    "$TEST_WINDOW" second --iconic >"$work/second.out" 2>&1 &
    pids+=($!)
    wait_for 5 grep -q '^[0-9]' "$work/second.out" || fail "the second window did not start"
    local second
    second=$(head -1 "$work/second.out")
    if [ "$second" = "$first" ]; then
        echo "  the second window has the first one's id $first"
    else
        echo "  ids $first and $second: the server did not hand the id on this time"
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    press_f2_and_expect_nothing_typed
    is_visible '^second$' && fail "the minimised window was shown"
    grep -q '^key' "$work/second.out" && fail "keys reached the other program's window"
    stop_program
}

# No other window was active since the program started: nothing is typed (not into the window
# manager's own windows either), the window stays shown and says so.
run_no-earlier() {
    set_clipboard_text abc
    start_program "1.234.567,89"
    press_f2_and_expect_nothing_typed
    stop_program
}

# Shift held a whole second after Shift+F2: no Ctrl+Shift+V reaches the receiver; the window
# comes back and the clipboard is put back.
run_shift-held() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    start_pings 2000
    xdotool keydown shift key F2 sleep 1.5 keyup shift
    wait_for 5 logged "modifiers still held" || fail "the transfer did not give the wait up"
    check_pings
    logged "keys sent" && fail "keys were typed"
    wait_for 5 is_visible '^Paradon$' || fail "the program's window did not come back"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    activate "$receiver"
    expect_received ""
    stop_program
}

# A Russian layout alone, with no "v" on any key: Ctrl+V still arrives, on a key lent to "v"
# for the keystroke and given back afterwards.
run_layout() {
    setxkbmap ru
    xkbcomp -xkb "$DISPLAY" "$work/keymap.before" 2>/dev/null
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    start_pings 1000
    xdotool key F2
    wait_for_restore
    check_pings
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    expect_received "1234567,89"
    logged 'lent to it' || fail "no key was lent to \"v\""
    xkbcomp -xkb "$DISPLAY" "$work/keymap.after" 2>/dev/null
    cmp -s "$work/keymap.before" "$work/keymap.after" || fail "the keyboard mapping was not put back"
    setxkbmap us
    stop_program
}

# CopyQ, with a configuration folder of its own, keeps no trace of the number in its history.
run_copyq() {
    export XDG_CONFIG_HOME="$work/copyq-config" XDG_DATA_HOME="$work/copyq-data"
    copyq >"$work/copyq.log" 2>&1 &
    local copyq_pid=$!
    pids+=("$copyq_pid")
    wait_for 20 copyq_ready || fail "CopyQ did not start"
    sleep 1
    set_clipboard_text abc
    wait_for 5 copyq_has abc || fail "CopyQ did not record the user's copy"
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for_restore
    expect_received "1234567,89"
    # CopyQ looks at a new clipboard again after a while; give it that time.
    sleep 1
    copyq_has "1234567,89" && fail "the number is in CopyQ's history"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    copyq exit >/dev/null 2>&1 || true
    wait_for 10 exited "$copyq_pid" || kill "$copyq_pid" 2>/dev/null || true
    unset XDG_CONFIG_HOME XDG_DATA_HOME
    stop_program
}
# The server answers before its clipboard monitor has started; copies before that go unseen.
copyq_ready() { [ "$(copyq monitoring 2>/dev/null)" = true ]; }
copyq_has() {
    local n i
    n=$(copyq count 2>/dev/null || echo 0)
    for ((i = 0; i < n; i++)); do
        [ "$(copyq read "$i" 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}

# After a transfer the clipboard lives in the program; it outlives the program's window
# closing, served by a process of its own until another program takes the clipboard.
run_quit() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for_restore
    expect_received "1234567,89"
    # The window closes from the tray's double click and Alt+F4, as a user would.
    show_from_tray
    xdotool key alt+F4
    wait_for 5 exited "$program_pid" || fail "the program did not end"
    expect_kept abc
}

# SIGTERM after a transfer: the same as closing the window.
run_sigterm() {
    set_clipboard_text abc
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for_restore
    kill -TERM "$program_pid"
    wait_for 5 exited "$program_pid" || fail "the program did not end on SIGTERM"
    expect_kept abc
    expect_received "1234567,89"
}

# SIGTERM while the restore is pending (the receiver has not read yet): the user's content goes
# back first and is kept after the program has gone.
run_sigterm-pending() {
    set_clipboard_text abc
    # A receiver that never reads the clipboard: the restore waits for its limit.
    zenity --info --title=Receiver --text=Value >/dev/null 2>&1 &
    receiver_pid=$!
    pids+=("$receiver_pid")
    receiver=$(find_window '^Receiver$')
    activate "$receiver"
    wait_for 5 active_is "$receiver" || fail "the receiver did not become active"
    start_program "1.234.567,89"
    xdotool key F2
    wait_for 5 logged "keys sent" || fail "no keys were typed"
    logged "restored" && fail "the restore was not pending"
    kill -TERM "$program_pid"
    wait_for 5 exited "$program_pid" || fail "the program did not end on SIGTERM"
    expect_kept abc
}

# With a clipboard manager running, the program hands the clipboard over to it at exit.
start_manager() {
    "$CLIPBOARD_MANAGER_STUB" >"$work/manager.out" 2>&1 &
    pids+=($!)
    wait_for 5 grep -q "manager ready" "$work/manager.out" || fail "the clipboard manager did not start"
}
run_quit-manager() {
    start_manager
    run_quit
    grep -q "manager saved [1-9]" "$work/manager.out" || fail "the manager was not handed the clipboard"
    logged "handed to the clipboard manager" || fail "the program did not hand the clipboard over"
}
run_sigterm-manager() {
    start_manager
    run_sigterm
    grep -q "manager saved [1-9]" "$work/manager.out" || fail "the manager was not handed the clipboard"
    logged "handed to the clipboard manager" || fail "the program did not hand the clipboard over"
}

# The clipboard holds $1 after the program has gone, and another program can take it over.
expect_kept() {
    clipboard_is "$1" || fail "after the exit the clipboard holds '$(clipboard_text)', not $1"
    set_clipboard_text newer
    clipboard_is newer || fail "another program could not take the clipboard over"
}

# A receiver window with neither WM_CLASS nor _NET_WM_PID, as some toolkits make them: it is the
# user's window by its id, its place in the window manager's list and its type, and the number
# arrives in it.
run_no-class() {
    set_clipboard_text abc
    start_active_window bare "the window without class" --no-class --no-pid
    start_program "1.234.567,89"
    start_pings 800
    xdotool key F2
    wait_for 5 logged "restored\|no window to type into" || fail "the transfer neither ended nor gave up"
    logged "no window to type into" && fail "the window without class was refused"
    check_pings
    wait_for 5 grep -qx 'pasted 1234567,89' "$work/bare.out" ||
        fail "the window without class got '$(grep '^pasted' "$work/bare.out" | tr '\n' ' ')'"
    clipboard_is abc || fail "the clipboard holds '$(clipboard_text)', not abc"
    stop_program
}

# 3 MB of random bytes on the clipboard (INCR in both directions), F2, and the program ends:
# the clipboard is the user's byte for byte, kept by a process of the program's.
big_clipboard_kept() {
    head -c 3000000 /dev/urandom >"$work/user.bin"
    set_clipboard_file application/octet-stream "$work/user.bin"
    start_receiver
    start_program "1.234.567,89"
    xdotool key F2
    wait_for 10 logged "restored" || fail "the transfer did not put the clipboard back"
    expect_received "1234567,89"
    kill -TERM "$program_pid"
    wait_for 5 exited "$program_pid" || fail "the program did not end on SIGTERM"
    [ -n "$(keeper_pids)" ] || fail "no process keeps the clipboard after the exit"
    read_whole "$work/kept.bin" "after the exit"
}
# The whole application/octet-stream of the clipboard into $1, byte for byte the user's.
read_whole() {
    timeout 10 xclip -selection clipboard -t application/octet-stream -o >"$1" 2>/dev/null ||
        fail "reading the clipboard $2 did not end ($(stat -c %s "$1") bytes)"
    cmp -s "$work/user.bin" "$1" ||
        fail "the clipboard $2 holds $(stat -c %s "$1") bytes, not the user's $(stat -c %s "$work/user.bin")"
}
start_stalled_reader() {
    "$STALLED_READER" application/octet-stream >"$work/stalled.out" 2>&1 &
    stalled_pid=$!
    pids+=("$stalled_pid")
    wait_for 5 grep -qx incr "$work/stalled.out" ||
        fail "the stalled reader got no INCR transfer: $(cat "$work/stalled.out")"
}

# Two readers of the kept clipboard, one of them stalled mid-transfer: the other gets it whole.
run_keeper-readers() {
    big_clipboard_kept
    start_stalled_reader
    read_whole "$work/second.bin" "beside a stalled reader"
    expect_keeper_leaves
}

# A reader that gives a transfer up (killed mid-INCR): the keeper still serves, and leaves once
# another program owns the clipboard.
run_keeper-abandoned() {
    big_clipboard_kept
    start_stalled_reader
    kill "$stalled_pid"
    wait_for 5 exited "$stalled_pid" || fail "the stalled reader did not end"
    read_whole "$work/second.bin" "after an abandoned read"
    start_stalled_reader
    kill "$stalled_pid"
    expect_keeper_leaves
}

# The program's output read through a pipe, as `out=$(paradon --new-instance)` does: after F2
# and the window closed, the pipe ends with the program, though a process of its own keeps the
# clipboard.
run_keeper-pipe() {
    [ "$kind" = paradon ] || fail "the pipe scenario needs the real program"
    set_clipboard_text abc
    start_receiver
    local logging="paradon.transfer.debug=true;paradon.transfer.x11.debug=true"
    (QT_LOGGING_RULES="$logging" "$program" --new-instance 2>&1 | cat >"$work/program.log") &
    local reader=$!
    pids+=("$reader")
    window=$(find_window '^Paradon$')
    program_pid=$(xdotool getwindowpid "$window")
    pids+=("$program_pid")
    activate "$window"
    wait_for 5 active_is "$window" || fail "the program did not become active"
    xdotool type --delay 30 "1234567,89"
    xdotool key F2
    wait_for_restore
    expect_received "1234567,89"
    show_from_tray
    xdotool key alt+F4
    wait_for 5 exited "$program_pid" || fail "the program did not end"
    [ -n "$(keeper_pids)" ] || fail "no process keeps the clipboard after the exit"
    wait_for 5 exited "$reader" || fail "the pipe did not end with the program (its keeper holds it)"
    clipboard_is abc || fail "after the exit the clipboard holds '$(clipboard_text)', not abc"
    expect_keeper_leaves
}

for run in $(seq "$repeat"); do
    "run_$scenario"
    echo "ok $scenario run $run"
    timings
    # Each run leaves nothing behind for the next.
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
done
