#!/usr/bin/env bash
# Paradon's tray icon in a real Plasma session with plasmashell (with-plasma.sh, PLASMA_SHELL=1),
# used as through the panel: the icon is registered with the session's StatusNotifierWatcher and
# read by plasmashell's host; activating it (what a click on the panel's icon does) hides the
# shown window and brings it back, active, with the caret in the field it had; after F2 the
# window is hidden into the tray, not minimised, and comes back from it with that field, whose
# number the next F2 sends again; and the icon's menu (dbusmenu, as the panel shows it) hides,
# shows and quits. The window's state and focus are read over AT-SPI (window-state.py). F2 runs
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

# Every call made on a StatusNotifierItem, and who made it.
dbus-monitor --session "type='method_call',path='/StatusNotifierItem'" >"$work/item-calls" \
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

item() {
    gdbus call --session --dest "$item_service" --object-path "$item_path" --method "$@"
}
# A click on the icon in the panel.
activate() { item org.kde.StatusNotifierItem.Activate 100 10 >/dev/null; }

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

# 2. A number in the old-lira field; the icon hides the window and brings it back with it.
keys +$key_ctrl $key_a -$key_ctrl
type_text 1234567
expect_back 1.234.567 "typed"
activate
expect_hidden "the first activation"
activate
expect_back 1.234.567 "the second activation"

# 3. F2 hides the window into the tray; from there it comes back with the field, and F2 sends
# that field's number again.
for n in 1 2; do
    send_field "$n" 1234567
    expect_hidden "F2 number $n"
    activate
    expect_back 1.234.567 "the activation after F2 number $n"
done

# 4. The icon's menu, as the panel shows it: before it opens, the program is told
# (AboutToShow), then its entries are read (GetLayout) and one is clicked (Event).
menu_path=$(item org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    sed -n "s/^(<objectpath '\(.*\)'>,)$/\1/p")
[ -n "$menu_path" ] || fail "the item has no menu"
menu() {
    gdbus call --session --dest "$item_service" --object-path "$menu_path" \
        --method "com.canonical.dbusmenu.$1" "${@:2}"
}
# The id of the entry labelled $1, the menu being opened.
entry() {
    menu AboutToShow 0 >/dev/null
    menu GetLayout -- 0 -1 "[]" >"$work/menu-layout"
    grep -o "(\([0-9]*\), {[^}]*'label': <'$1'>" "$work/menu-layout" | head -1 |
        sed 's/^(\([0-9]*\),.*/\1/'
}
click() {
    local id
    id=$(entry "$1")
    [ -n "$id" ] || fail "the menu has no entry '$1': $(cat "$work/menu-layout")"
    menu Event "$id" clicked "<int32 0>" 0 >/dev/null
}
click Gizle
expect_hidden "the menu's Gizle"
click Göster
expect_back 1.234.567 "the menu's Göster"
send_field 3 1234567
activate
expect_back 1.234.567 "the activation after F2 number 3"
# Çıkış ends the program.
click Çıkış
wait_for 10 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "the menu's Çıkış did not end the program"
status=0
wait "$program_pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status after Çıkış"

check_row_end 1
echo "ok tray, $scenario: ${#expected} characters, the window hidden and brought back 5 times"
