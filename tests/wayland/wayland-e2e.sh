#!/usr/bin/env bash
# End-to-end rows of F2 in a Wayland session (with-sway.sh). A Wayland-native program is the one
# the user worked in (the receiver): foot running a shell that writes what it reads to a file,
# with Ctrl+V bound to paste as many users bind it, or a GTK 3 entry on GDK's Wayland backend
# that writes its text to a file. Paradon runs beside it and types Ctrl+V through the
# compositor's virtual keyboard; after the paste the user's clipboard (wl-copy) is back, every
# type of it byte for byte.
#   wayland-e2e.sh PARADON SCENARIO
# Scenarios: sway-foot-text, sway-foot-image, sway-gtk-text, sway-gtk-image (Paradon on Qt's
# Wayland plugin, keys typed into it with wtype; the user's clipboard a text or a PNG picture),
# sway-notray (as sway-foot-text, with no tray: the window comes back by itself once the
# transfer has ended), xwayland (Paradon on XWayland, as where Qt's Wayland plugin is missing,
# keys typed into it with xdotool; foot receiver, text clipboard), xwayland-image (the same
# with a PNG picture) and sway-field (no tray: the user is in the old-lira field, its last two
# digits selected, F2 sends its number and the window comes back with that field and selection,
# for the next F2 to send it again; then, the window behind the receiver,
# a second launch with a launcher's activation token ($LAUNCHER_TOKEN) marks it urgent, and the
# window the user goes to has the field and selection still); and the process that keeps the
# clipboard once the program has gone: sway-keeper-readers (3 MB kept, one reader stalled and
# another reading it whole, then a newer clipboard ends the keeper) and sway-keeper-pipe (the
# program's output read through a pipe ends with the program).
set -euo pipefail

program=$1
scenario=$2
# Debian's python3-gi and python3-pil belong to its own Python, whichever python3 comes first on
# the PATH; the scripts that need them run with /usr/bin/python3.
here=$(cd "$(dirname "$0")" && pwd)
number=2500000
app_id=example.paradon.Paradon

source "$here/../e2e/lib.sh"
e2e_scratch
# Every process of this run carries it: the program's processes are found by it.
export E2E_RUN="$work"
e2e_what() { echo "$scenario"; }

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
# Whether a window of sway's tree with this title has a state set: focused, urgent.
window_is() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
sys.exit(0 if any(n.get(sys.argv[2]) and n.get("name") == sys.argv[1]
                  for n in walk(json.load(sys.stdin))) else 1)' "$1" "$2"
}
focused_is() { window_is "$1" focused; }
clipboard_text() { wl-paste --no-newline 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }
copy_text() { printf '%s' "$1" | wl-copy 3<&-; }
clipboard_offers() { wl-paste --list-types 2>/dev/null | grep -qx "$1"; }
logged() { grep -q "$1" "$work/program.log"; }
received_is() { [ -f "$work/received" ] && [ "$(cat "$work/received")" = "$1" ]; }

# The user's clipboard before F2, and a copy of each of its types as wl-paste gives them.
set_clipboard() {
    case $1 in
    text)
        printf 'abc' | wl-copy
        wait_for 5 clipboard_is abc || fail "wl-copy did not take the clipboard"
        ;;
    image)
        /usr/bin/python3 -c '
import sys
from PIL import Image
picture = Image.new("RGB", (7, 5))
picture.putdata([(x * 30, y * 50, (x * y) % 256) for y in range(5) for x in range(7)])
picture.save(sys.argv[1])' "$work/user.png"
        wl-copy --type image/png <"$work/user.png"
        wait_for 5 clipboard_offers image/png || fail "wl-copy did not take the clipboard"
        ;;
    esac
    save_clipboard "$work/before"
}
save_clipboard() {
    mkdir -p "$1"
    wl-paste --list-types | sort >"$1/types"
    local i=0
    while IFS= read -r type; do
        wl-paste --no-newline --type "$type" >"$1/$i"
        i=$((i + 1))
    done <"$1/types"
}
# The user's clipboard after F2: the same types, each with the same bytes.
check_clipboard_back() {
    save_clipboard "$work/after"
    diff -u "$work/before/types" "$work/after/types" >&2 ||
        fail "the clipboard's types differ from the user's"
    diff -r "$work/before" "$work/after" >&2 || fail "the clipboard's content differs from the user's"
    if [ -f "$work/user.png" ]; then
        wl-paste --type image/png | cmp - "$work/user.png" || fail "the picture came back changed"
    fi
}

start_receiver() {
    case $1 in
    foot)
        # Most terminals paste with Ctrl+Shift+V; Ctrl+V is bound here as users of the transfer
        # bind it. The shell reads without waiting for a line, so the number arrives alone.
        mkdir -p "$work/foot"
        printf '[key-bindings]\nclipboard-paste=Control+v Control+Shift+v\n' >"$work/foot/foot.ini"
        foot --config="$work/foot/foot.ini" --title Receiver \
            sh -c "stty -icanon -echo; exec cat >'$work/received'" >"$work/receiver.log" 2>&1 &
        ;;
    gtk)
        NO_AT_BRIDGE=1 GDK_BACKEND=wayland \
            /usr/bin/python3 "$here/gtk-receiver.py" Receiver "$work/received" >"$work/receiver.log" 2>&1 &
        ;;
    esac
    pids+=($!)
    wait_for 15 shown_is Receiver 1 || fail "the receiver did not appear"
    wait_for 5 focused_is Receiver || fail "the receiver did not take the focus"
}

# A session bus of the row's own that starts no services: nothing of the machine's (the
# accessibility bus, dconf) joins the row.
start_bus() {
    cat >"$work/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
    pids+=($!)
    wait_for 5 test -s "$work/bus" || fail "no session bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# A tray, as sway's bar is one: the window hidden for the transfer stays hidden. Without one the
# program shows its window again once the transfer has ended (it has no other way back), and
# sway, which has no minimised state, shows it as it was.
start_tray() {
    start_bus
    /usr/bin/python3 "$here/tray-host.py" >"$work/tray.log" 2>&1 &
    pids+=($!)
    wait_for 5 grep -q ready "$work/tray.log" || fail "the tray did not start"
}

start_program() {
    local platform=$1
    if [ "$platform" = xcb ]; then
        DISPLAY=$XWAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
            QT_LOGGING_RULES="paradon.transfer*.debug=true" "$program" >"$work/program.log" 2>&1 &
    else
        QT_QPA_PLATFORM=wayland \
            QT_LOGGING_RULES="paradon.transfer*.debug=true" "$program" >"$work/program.log" 2>&1 &
    fi
    program_pid=$!
    pids+=("$program_pid")
    wait_for 30 shown_is Paradon 1 || fail "the program's window did not appear"
    wait_for 5 focused_is Paradon || fail "the program did not take the focus"
    # The icon docks a moment after the window shows; F2 before it would find no tray.
    if [ -f "$work/tray.log" ]; then
        wait_for 5 grep -q '^item' "$work/tray.log" || fail "the program's tray icon did not dock"
    fi
}

# F2 with the number typed in the window; the number arrives in the receiver, the window goes,
# and the user's clipboard comes back.
transfer_and_check() {
    local platform=$1
    if [ "$platform" = xcb ]; then
        DISPLAY=$XWAYLAND_DISPLAY xdotool type --delay 30 "$number"
        DISPLAY=$XWAYLAND_DISPLAY xdotool key F2
    else
        wtype -d 30 "$number"
        wtype -k F2
    fi
    wait_for 10 received_is "$number" ||
        fail "the receiver got '$(cat "$work/received" 2>/dev/null)' instead of $number"
    wait_for 5 logged "restored" || fail "the user's clipboard was not put back"
    ! logged "no keystrokes on this desktop" || fail "F2 took the fallback"
    if [ -f "$work/tray.log" ]; then
        wait_for 5 shown_is Paradon 0 || fail "the window stayed after the transfer"
    else
        # Without a tray the window is back once the transfer has ended, and not before: mapped
        # earlier, it would have taken the focus and the keys.
        wait_for 5 shown_is Paradon 1 || fail "without a tray the window did not come back"
    fi
    check_clipboard_back
}

# A second launch brings the first copy's window back.
bring_back() {
    local platform=$1
    if [ "$platform" = xcb ]; then
        DISPLAY=$XWAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" >"$work/second.log" 2>&1
    else
        QT_QPA_PLATFORM=wayland "$program" >"$work/second.log" 2>&1
    fi
    wait_for 10 shown_is Paradon 1 || fail "a second launch did not bring the window back"
}

run_native() {
    local receiver=$1 clipboard=$2 tray=${3:-tray}
    if [ "$tray" = tray ]; then
        start_tray
    else
        start_bus
    fi
    set_clipboard "$clipboard"
    start_receiver "$receiver"
    start_program wayland
    transfer_and_check wayland
    bring_back wayland
}

run_xwayland() {
    local clipboard=$1
    start_tray
    set_clipboard "$clipboard"
    start_receiver foot
    start_program xcb
    transfer_and_check xcb
    bring_back xcb
}

exited() { ! kill -0 "$1" 2>/dev/null; }

# SIGTERM once the transfer is done: the program ends, a process of its own keeps the clipboard.
end_program() {
    kill -TERM "$program_pid"
    wait_for 5 exited "$program_pid" || fail "the program did not end on SIGTERM"
    [ -n "$(keeper_pids)" ] || fail "no process keeps the clipboard after the exit"
}
# The pipe on descriptor 3 is full: its writer waits for a reader that never comes.
pipe_full() {
    [ "$(/usr/bin/python3 -c 'import array, fcntl, termios
count = array.array("i", [0])
fcntl.ioctl(3, termios.FIONREAD, count)
print(count[0])')" -ge 65536 ]
}

run_keeper_readers() {
    start_tray
    head -c 3000000 /dev/urandom >"$work/user.bin"
    wl-copy --type application/octet-stream <"$work/user.bin"
    wait_for 5 clipboard_offers application/octet-stream || fail "wl-copy did not take the clipboard"
    save_clipboard "$work/before"
    start_receiver foot
    start_program wayland
    transfer_and_check wayland
    end_program
    # A reader that stops: wl-paste (and the cat it copies with) writing into a pipe that nobody
    # reads. Its stderr goes to a file: the cat, left behind when wl-paste is ended, must not
    # hold the test's output open; it ends once this script, the pipe's last reader, has gone.
    mkfifo "$work/stalled"
    exec 3<>"$work/stalled"
    wl-paste --type application/octet-stream >"$work/stalled" 2>"$work/stalled.log" 3<&- &
    local stalled=$!
    pids+=("$stalled")
    wait_for 5 pipe_full || fail "the stalled reader did not start reading"
    timeout 10 wl-paste --type application/octet-stream >"$work/second.bin" 3<&- ||
        fail "the second reader did not get to the end ($(stat -c %s "$work/second.bin") bytes)"
    cmp -s "$work/user.bin" "$work/second.bin" ||
        fail "the second reader got $(stat -c %s "$work/second.bin") of $(stat -c %s "$work/user.bin") bytes"
    expect_keeper_leaves
    kill "$stalled" 2>/dev/null || true
    exec 3<&-
}

run_keeper_pipe() {
    start_tray
    set_clipboard text
    start_receiver foot
    (QT_QPA_PLATFORM=wayland QT_LOGGING_RULES="paradon.transfer*.debug=true" \
        "$program" --new-instance 2>&1 | cat >"$work/program.log") &
    local reader=$!
    pids+=("$reader")
    wait_for 30 shown_is Paradon 1 || fail "the program's window did not appear"
    wait_for 5 focused_is Paradon || fail "the program did not take the focus"
    wait_for 5 grep -q '^item' "$work/tray.log" || fail "the program's tray icon did not dock"
    program_pid=$(program_pids | head -1)
    [ -n "$program_pid" ] || fail "the program's process was not found"
    transfer_and_check wayland
    end_program
    wait_for 5 exited "$reader" || fail "the pipe did not end with the program (its keeper holds it)"
    check_clipboard_back
    expect_keeper_leaves
}

sway_command() {
    swaymsg "$@" >>"$work/sway-commands.log" 2>&1 || fail "sway refused: $*"
}
# Whether sway marks the program's window urgent, the way it answers an activation request.
urgent_is() { window_is Paradon urgent; }
# Ctrl+C copies the focused field's selection: "67" while the old-lira field's "1.234.567" has
# the caret and its last two digits are selected.
selection_is() {
    printf 'none' | wl-copy
    wait_for 5 clipboard_is none || fail "wl-copy did not take the clipboard"
    wtype -M ctrl -k c -m ctrl
    wait_for 5 clipboard_is 67 || fail "$1: Ctrl+C copies '$(wl-paste --no-newline)', not 67"
    # The user's clipboard another program's again.
    printf 'abc' | wl-copy
    wait_for 5 clipboard_is abc || fail "wl-copy did not take the clipboard"
}
f2_sends() {
    expected+=1234567
    wtype -k F2
    wait_for 10 received_is "$expected" ||
        fail "F2 $1: the receiver holds '$(cat "$work/received" 2>/dev/null)', not '$expected'"
    wait_for 5 focused_is Paradon || fail "the window did not come back after F2 $1"
}
run_field() {
    : "${LAUNCHER_TOKEN:?path of launcher-token}"
    local token status=0
    start_bus
    start_receiver foot
    start_program wayland
    # The old-lira field has the caret at start.
    wtype -d 30 1234567
    wtype -M shift -k Left -k Left -m shift
    selection_is "the field's selection"
    expected=""
    f2_sends 1
    selection_is "back after F2"
    f2_sends 2
    # The receiver in front, covering the program's window (which sway floats, as a window of a
    # fixed size): floating too, over the whole screen.
    sway_command '[title="^Receiver$"] floating enable, resize set 1280 1024, move position 0 0, focus'
    wait_for 5 focused_is Receiver || fail "the receiver did not come in front"
    token=$("$LAUNCHER_TOKEN" "$app_id") || fail "sway gave the launcher no token"
    XDG_ACTIVATION_TOKEN=$token QT_QPA_PLATFORM=wayland "$program" >"$work/second.log" 2>&1 ||
        status=$?
    [ "$status" = 0 ] || fail "the second launch ended with status $status"
    wait_for 5 eval 'urgent_is || focused_is Paradon' ||
        fail "the second launch left the window neither in front nor marked urgent"
    # The user goes to the window that asks for attention.
    focused_is Paradon || sway_command '[urgent=latest] focus'
    wait_for 5 focused_is Paradon || fail "the urgent window did not take the focus"
    selection_is "back by a second launch"
    f2_sends 3
}

# An owner that takes 700 ms to answer (wl-copy stopped meanwhile): the save waits for it, and
# the user's picture comes back byte for byte.
run_slow() {
    start_tray
    set_clipboard image
    local owner
    owner=$(pgrep -n -x wl-copy)
    start_receiver foot
    start_program wayland
    wtype -d 30 "$number"
    kill -STOP "$owner"
    wtype -k F2
    sleep 0.7
    kill -CONT "$owner"
    wait_for 10 received_is "$number" ||
        fail "the receiver got '$(cat "$work/received" 2>/dev/null)' instead of $number"
    wait_for 5 logged "restored" || fail "the user's clipboard was not put back"
    check_clipboard_back
}

# A clipboard of $1 MB of random bytes: up to the save's limit (64 MB) it is saved and comes back
# byte for byte; past it, it is left to its owner and the number typed instead, the owner
# serving it whole afterwards.
run_big() {
    start_tray
    head -c $(($1 << 20)) /dev/urandom >"$work/user.bin"
    wl-copy --type application/x-paradon-test <"$work/user.bin"
    wait_for 5 clipboard_offers application/x-paradon-test || fail "wl-copy did not take the clipboard"
    save_clipboard "$work/before"
    start_receiver foot
    start_program wayland
    wtype -d 30 "$number"
    wtype -k F2
    wait_for 20 received_is "$number" ||
        fail "the receiver got '$(cat "$work/received" 2>/dev/null)' instead of $number"
    if [ "$1" -gt 64 ]; then
        wait_for 5 logged "characters typed" || fail "the number was not typed"
        logged "too large to save" || fail "the save did not stop at its size limit"
    else
        wait_for 5 logged "restored" || fail "the user's clipboard was not put back"
    fi
    check_clipboard_back
}

case $scenario in
sway-slow) run_slow ;;
sway-large) run_big 20 ;;
sway-huge) run_big 100 ;;
sway-keeper-readers) run_keeper_readers ;;
sway-keeper-pipe) run_keeper_pipe ;;
sway-foot-text) run_native foot text ;;
sway-foot-image) run_native foot image ;;
sway-gtk-text) run_native gtk text ;;
sway-gtk-image) run_native gtk image ;;
sway-notray) run_native foot text notray ;;
xwayland) run_xwayland text ;;
xwayland-image) run_xwayland image ;;
sway-field) run_field ;;
*) fail "no such scenario" ;;
esac
echo "ok $scenario"
