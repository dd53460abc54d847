#!/usr/bin/env bash
# Paradon's tray icon in a real Plasma session with plasmashell (with-plasma.sh, PLASMA_SHELL=1),
# used as a user uses it, with the pointer and keys on plasmashell's panel: the icon is
# registered with the session's StatusNotifierWatcher and shown by plasmashell's system tray; a
# click on it hides the shown window and another brings it back, active, with the caret in the
# field it had; after F2 the window is hidden into the tray, not minimised, and a click brings
# it back with that field, whose number the next F2 sends again; and the icon's menu, opened
# with a right click and walked with the keys, hides the window, shows it and quits. Every
# activation of the icon and every click in its menu must come from plasmashell, which the
# user's pointer and keys reach. The window's state and focus are read over
# AT-SPI (window-state.py), and so is the icon's place in the panel (tray-icon-place.py). F2 runs
# as in plasma-f2.sh: asked once, the number pasted into a GTK 3 receiver, the user's clipboard
# and Klipper's history untouched.
#   plasma-tray.sh PARADON wayland|xwayland
set -euo pipefail

program=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
app_id=example.paradon.Paradon

source "$here/../../e2e/lib.sh"
source "$here/../lib.sh"
e2e_scratch "$E2E_WORK"
e2e_logs=$E2E_WORK
e2e_what() { echo "tray, $scenario"; }

case $scenario in
wayland) platform=wayland ;;
xwayland) platform=xcb ;;
*) fail "unknown scenario" ;;
esac
[ -n "${PLASMA_SHELL_PID:-}" ] || fail "the session runs no plasmashell (PLASMA_SHELL=1)"

source "$here/rows.sh"
set_up_row

# Every call made on a StatusNotifierItem and on a menu shown through D-Bus, and who made it.
dbus-monitor --session "type='method_call',path='/StatusNotifierItem'" \
    "type='method_call',interface='com.canonical.dbusmenu'" >"$work/item-calls" \
    2>"$work/item-monitor.log" &
pids+=($!)
wait_for 5 test -s "$work/item-calls" || fail "dbus-monitor did not start"

# Paradon joins the accessibility bus, where window-state.py reads it.
start_program QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# 1. The icon is registered with the watcher (kded5's, with which plasmashell's host registered),
# and plasmashell has read it.
bus=$DBUS_SESSION_BUS_ADDRESS
watcher_items() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems 2>/dev/null | grep -o "'[^']*'" | tr -d "'"
}
item_service="" item_path=""
find_item() {
    local entry
    for entry in $(watcher_items); do
        if [ "$(bus_pid_of "$bus" "${entry%%/*}")" = "$program_pid" ]; then
            item_service=${entry%%/*}
            item_path=/${entry#*/}
            return 0
        fi
    done
    return 1
}
wait_for 15 find_item ||
    fail "the watcher lists no item of the program: $(watcher_items | tr '\n' ' ')"
echo "the item: $item_service$item_path" >>"$work/tray.log"
# plasmashell reads the item's properties (GetAll) to show it, calling it by its name or by the
# unique name behind it.
item_owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner "$item_service" | sed -n "s/^('\(.*\)',)$/\1/p")
read_by_shell() {
    local sender
    for sender in $(grep -e "destination=$item_service " -e "destination=$item_owner " \
        "$work/item-calls" | grep -F "member=GetAll" | grep -o "sender=[^ ]*" | cut -d= -f2 |
        sort -u); do
        [ "$(bus_pid_of "$bus" "$sender")" = "$PLASMA_SHELL_PID" ] && return 0
    done
    return 1
}
wait_for 15 read_by_shell || fail "plasmashell did not read the program's item"

# The icon in the panel: where plasmashell's system tray shows it.
place=""
icon_shown() {
    place=$(/usr/bin/python3 "$here/tray-icon-place.py" "$PLASMA_SHELL_PID" Paradon \
        2>>"$work/tray-icon-place.log")
}
wait_for 15 icon_shown || fail "plasmashell's system tray does not show the icon"
echo "the icon at $place" >>"$work/tray.log"
clicks=0
# A left click on the icon.
click_icon() {
    keys "move:$place" click:272
    clicks=$((clicks + 1))
}

# The window as a screen reader sees it: "shown", "active", "focus" and "text" lines.
window_state() {
    /usr/bin/python3 "$here/window-state.py" "$program_pid" >"$work/window-state" \
        2>>"$work/window-state.log"
}
# The window's state holds each of the lines given.
window_is() {
    local line
    window_state || return 1
    for line in "$@"; do
        grep -qxF "$line" "$work/window-state" || return 1
    done
}
seen() { tr '\n' ';' <"$work/window-state"; }
field="focus Eski TL tutarı"
# Back, active, with the caret in the old-lira field showing $1 (the number as the field shows it,
# with its thousands separators).
expect_back() {
    wait_for 10 window_is "shown yes" "active yes" "$field" "text $1" ||
        fail "$2: the window is not back with the caret in the old-lira field: $(seen)"
}
# Hidden (not minimised, which would leave it shown), and still hidden a while later: the tray
# can bring it back.
expect_hidden() {
    wait_for 10 window_is "shown no" || fail "$1: the window was not hidden: $(seen)"
    sleep 1.5
    window_is "shown no" || fail "$1: the window did not stay hidden: $(seen)"
}

# The calls plasmashell made: one line for each, its member.
shell_calls() {
    local sender
    for sender in $(grep "^method call" "$work/item-calls" | grep -o "sender=[^ ]*" |
        cut -d= -f2 | sort -u); do
        [ "$(bus_pid_of "$bus" "$sender")" = "$PLASMA_SHELL_PID" ] || continue
        grep "^method call.* sender=$sender " "$work/item-calls" | grep -o "member=[^ ]*" |
            cut -d= -f2
    done
}
shell_called() { [ "$(shell_calls | grep -cx "$1")" -ge "$2" ]; }
# The menu's events that plasmashell sent (opened, clicked, closed), one a line.
shell_events() {
    awk '/^method call/ { sender = ""; if (/member=Event$/) { match($0, /sender=[^ ]*/);
            sender = substr($0, RSTART + 7, RLENGTH - 7) } next }
        sender != "" && /^ *string "/ { split($0, part, "\""); print sender, part[2]; sender = "" }' \
        "$work/item-calls" | while read -r sender event; do
        if [ "$(bus_pid_of "$bus" "$sender")" = "$PLASMA_SHELL_PID" ]; then
            echo "$event"
        fi
    done
}
shell_sent() { [ "$(shell_events | grep -cx "$1")" -ge "$2" ]; }

# 2. A number in the old-lira field; a click on the icon hides the window, another brings it
# back with it.
keys +$key_ctrl $key_a -$key_ctrl
type_text 1234567
expect_back 1.234.567 "typed"
click_icon
expect_hidden "the first click"
click_icon
expect_back 1.234.567 "the second click"

# 3. F2 hides the window into the tray; a click brings it back with the field, and F2 sends that
# field's number again.
for n in 1 2; do
    send_field "$n" 1234567
    expect_hidden "F2 number $n"
    click_icon
    expect_back 1.234.567 "the click after F2 number $n"
done

# 4. The icon's menu: a right click opens it (plasmashell tells the program, AboutToShow, reads
# the menu if it changed, and sends the event "opened" as it shows it), the menu takes the
# keyboard, and the key $1 (Down: the first entry, Gizle or Göster; Up: the last, Çıkış) then
# Return picks an entry (plasmashell sends the event "clicked" for it).
key_up=103 key_down=108 key_return=28
pick_from_menu() {
    local opened clicked
    opened=$(shell_events | grep -cx opened || true)
    clicked=$(shell_events | grep -cx clicked || true)
    keys "move:$place" click:273
    wait_for 10 shell_sent opened $((opened + 1)) ||
        fail "a right click on the icon did not open its menu; plasmashell called:" \
            "$(shell_calls | sort | uniq -c | tr '\n' ' ')"
    # The menu is shown just after it says so; the keys wait until the compositor has mapped it
    # and given it the keyboard.
    keys wait:1000 "$1" $key_return
    wait_for 10 shell_sent clicked $((clicked + 1)) ||
        fail "the menu's entry was not clicked; plasmashell sent: $(shell_events | tr '\n' ' ')"
}
pick_from_menu $key_down
expect_hidden "the menu's first entry, Gizle"
pick_from_menu $key_down
expect_back 1.234.567 "the menu's first entry, Göster"
# Çıkış ends the program.
pick_from_menu $key_up
wait_for 10 eval '! kill -0 "$program_pid" 2>/dev/null' ||
    fail "the menu's last entry, Çıkış, did not end the program"
status=0
wait "$program_pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status after Çıkış"

# Each click went through plasmashell, and no one else activated the icon or clicked in its menu.
shell_called Activate "$clicks" ||
    fail "plasmashell activated the icon $(shell_calls | grep -cx Activate || true) times" \
        "for $clicks clicks"
others=$(grep "^method call" "$work/item-calls" | grep -e "member=Activate" -e "member=Event" |
    grep -o "sender=[^ ]*" | cut -d= -f2 | sort -u | while read -r sender; do
        [ "$(bus_pid_of "$bus" "$sender")" = "$PLASMA_SHELL_PID" ] || echo "$sender"
    done)
[ -z "$others" ] || fail "the icon was activated by others than plasmashell: $others"

check_row_end 1
echo "ok tray, $scenario: ${#expected} characters, $clicks clicks on the icon," \
    "3 picks from its menu"
