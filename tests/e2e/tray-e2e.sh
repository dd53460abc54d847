#!/usr/bin/env bash
# End-to-end rows of the tray rules on an X desktop (with-desktop.sh; E2E_TRAY=off for notray
# and traylater): F2 hides the window into a tray that runs from the start, the window is never
# lost where no tray runs, the icon docks when a tray appears later, and a window hidden into a
# tray comes back when the tray goes away. On each, the user's clipboard before F2 is a text or
# an image, and holds exactly that again afterwards.
#   tray-e2e.sh PARADON tray|notray|traylater text|image
# A GTK program (zenity --entry) is the receiver of F2, as in the transfer's own rows.
set -euo pipefail

program=$1
scenario=$2
content=${3:-text}

source "$(dirname "$0")/lib.sh"
e2e_scratch
e2e_what() { echo "$scenario, $content"; }

clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
# The formats on offer, without the owner's own targets, on one line.
offered_targets() {
    xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -vx -e TARGETS -e TIMESTAMP |
        sort | tr '\n' ' '
}
set_clipboard_text() {
    printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null
    wait_for 5 clipboard_is "$1" || fail "xclip did not take the clipboard"
}

# The user's clipboard before F2: the text abc, or a small PNG image offered as image/png alone.
set_user_clipboard() {
    case "$content" in
    text) set_clipboard_text abc ;;
    image)
        [ -f "$work/before.png" ] || convert -size 17x11 gradient:red-blue "$work/before.png"
        xclip -selection clipboard -t image/png -i "$work/before.png" 2>/dev/null
        wait_for 5 eval '[ "$(offered_targets)" = "image/png " ]' ||
            fail "xclip did not take the clipboard"
        ;;
    *) fail "unknown clipboard content '$content'" ;;
    esac
}
# After F2 the clipboard holds the user's content again, byte for byte, in its formats alone.
user_clipboard_is_back() {
    case "$content" in
    text) clipboard_is abc ;;
    image)
        [ "$(offered_targets)" = "image/png " ] || return 1
        xclip -selection clipboard -t image/png -o >"$work/after.png" 2>/dev/null || return 1
        cmp -s "$work/before.png" "$work/after.png"
        ;;
    esac
}
expect_user_clipboard() {
    user_clipboard_is_back ||
        fail "the clipboard was not put back: it offers '$(offered_targets)'"
}
# xdotool's search dies with BadWindow when a short-lived window goes while it looks.
search_windows() {
    local found
    for _ in $(seq 50); do
        if found=$(xdotool search "$@" 2>/dev/null); then
            echo "$found"
            return 0
        fi
        sleep 0.02
    done
    return 1
}
# The ICCCM state that the window manager gives the window: Normal, Iconic, or nothing once the
# window is withdrawn (hidden).
wm_state() { xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
state_is() { [ "$(wm_state)" = "$1" ]; }
is_withdrawn() { [ -z "$(wm_state)" ]; }

start_receiver() {
    zenity --entry --title=Receiver --text=Value >"$work/receiver.out" 2>/dev/null &
    receiver_pid=$!
    pids+=("$receiver_pid")
    wait_for 15 is_visible '^Receiver$' || fail "the receiver did not appear"
    receiver=$(visible_window '^Receiver$')
    activate "$receiver"
    wait_for 5 active_is "$receiver" || fail "the receiver did not become active"
}

start_program() {
    QT_LOGGING_RULES="paradon.transfer.debug=true" "$program" >"$work/program.log" 2>&1 &
    pids+=($!)
    wait_for 15 is_visible '^Paradon$' || fail "the program's window did not appear"
    window=$(visible_window '^Paradon$')
    activate "$window"
    wait_for 5 active_is "$window" || fail "the program did not become active"
    xdotool type --delay 30 "$1"
}

expect_received() {
    wait_for 5 active_is "$receiver" || fail "the receiver is not the active window"
    xdotool key Return
    wait_for 5 eval '! kill -0 "$receiver_pid" 2>/dev/null' || fail "the receiver did not close"
    local got
    got=$(head -1 "$work/receiver.out")
    [ "$got" = "$1" ] || fail "the receiver got '$got', not '$1'"
}

# Turns icewm's tray on or off; icewm restarts in place and keeps the windows it manages.
set_tray() {
    sed -i "s/^TaskBarEnableSystemTray=.*/TaskBarEnableSystemTray=$1/" "$HOME/.icewm/preferences"
    # icesh reports a failure even where icewm restarts; the checks after it tell.
    icesh restart || true
}

# F2 with a tray from the start: the window hides into it, the number arrives, the clipboard
# comes back, and a double click on the icon shows the window again.
run_tray() {
    set_user_clipboard
    start_receiver
    start_program 2500000
    icon=""
    wait_for 15 has_tray_icon || fail "the icon did not dock into the tray"
    xdotool key F2
    wait_for 5 logged restored || fail "the transfer did not put the clipboard back"
    wait_for 5 is_withdrawn || fail "the window is '$(wm_state)', not hidden into the tray"
    expect_user_clipboard
    expect_received 2500000
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    wait_for 5 is_visible '^Paradon$' || fail "a double click on the icon did not show the window"
    wait_for 5 state_is Normal || fail "the shown window is '$(wm_state)', not normal"
}

# F2 with no tray: the number arrives, the clipboard comes back, and the window goes to the
# taskbar (minimised) instead of vanishing; activating it from there brings it back.
run_notray() {
    set_user_clipboard
    start_receiver
    start_program 2500000
    xdotool key F2
    wait_for 5 logged restored || fail "the transfer did not put the clipboard back"
    wait_for 5 state_is Iconic || fail "the window is '$(wm_state)', not minimised"
    expect_user_clipboard
    expect_received 2500000
    has_tray_icon && fail "an icon docked with no tray running"
    activate "$window"
    wait_for 5 state_is Normal || fail "the window did not come back from the taskbar"
    wait_for 5 is_visible '^Paradon$' || fail "the window is not shown"
}

# A tray that starts after the program: the icon docks by itself, F2 then hides the window into
# it, a double click brings the window back and its menu hides it again; when the tray goes while
# the window is hidden, the window comes back minimised.
run_traylater() {
    start_program 2500000
    sleep 0.5
    has_tray_icon && fail "an icon docked with no tray running"
    set_tray 1
    icon=""
    wait_for 15 has_tray_icon || fail "the icon did not dock into the tray that came up"

    set_user_clipboard
    start_receiver
    activate "$window"
    wait_for 5 active_is "$window" || fail "the program did not become active"
    xdotool key F2
    wait_for 5 logged restored || fail "the transfer did not put the clipboard back"
    wait_for 5 is_withdrawn || fail "the window is '$(wm_state)', not hidden into the tray"
    expect_user_clipboard
    expect_received 2500000

    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    wait_for 5 is_visible '^Paradon$' || fail "a double click on the icon did not show the window"
    # The icon's context menu hides it: its first entry, "Gizle", while the window is shown.
    xdotool mousemove --window "$icon" 8 8 click 3
    wait_for 5 is_visible '^Paradon$' || fail "the window went on a right click"
    sleep 0.3
    xdotool key Down Return
    wait_for 5 is_withdrawn || fail "the icon's menu did not hide the window"

    set_tray 0
    wait_for 10 state_is Iconic || fail "the window did not come back when the tray went"
    activate "$window"
    wait_for 5 is_visible '^Paradon$' || fail "the window is not shown"
}

"run_$scenario"
echo "ok $scenario $content"
