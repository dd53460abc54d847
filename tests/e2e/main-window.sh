#!/usr/bin/env bash
# The real program in a real desktop: it starts with its window titled "Paradon", converts
# 5.000.000 old lira to 5,00 new lira typed by the keyboard, and its tray icon's left double
# click hides and shows the window. Leaves a screenshot of the window in $E2E_OUTPUT.
set -euo pipefail
: "${PARADON:?path of the paradon binary}"
output="${E2E_OUTPUT:-$E2E_WORK}"

source "$(dirname "$0")/lib.sh"

shown() {
    xdotool search --onlyvisible --name '^Paradon$' >/dev/null 2>&1
}
hidden() {
    ! shown
}

"$PARADON" >"$E2E_WORK/paradon.log" 2>&1 &
paradon=$!

window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' | head -n 1) ||
    fail "no window titled Paradon appeared"
[ "$(xdotool getwindowname "$window")" = "Paradon" ] || fail "wrong window title"
activate "$window"
eventually [ "$(xdotool getactivewindow)" = "$window" ] || fail "the window did not become active"

# The focus starts in the old-lira field.
xdotool type --delay 40 5000000
xdotool key Return
# Tab goes to the new-lira field; its text is read back through the clipboard.
xdotool key Tab ctrl+a ctrl+c
eventually [ "$(xclip -o -selection clipboard 2>/dev/null)" = "5,00" ] ||
    fail "new-lira field reads '$(xclip -o -selection clipboard 2>/dev/null)', not 5,00"
xdotool key shift+Tab ctrl+a ctrl+c
eventually [ "$(xclip -o -selection clipboard 2>/dev/null)" = "5.000.000" ] ||
    fail "old-lira field reads '$(xclip -o -selection clipboard 2>/dev/null)', not 5.000.000"
xdotool key End

sleep 0.2
import -window "$window" "$output/main-window.png"

# The tray icon: Qt's XEmbed window of the same program, docked into icewm's tray a moment
# after the window first shows.
icon=""
find_icon() {
    for candidate in $(xdotool search --class '^paradon$'); do
        [ "$candidate" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$candidate")"
        if [ "$WIDTH" -ge 8 ] && [ "$WIDTH" -le 64 ] && [ "$WIDTH" = "$HEIGHT" ]; then
            icon=$candidate
            return 0
        fi
    done
    return 1
}
eventually find_icon || fail "no tray icon of paradon"

double_click_icon() {
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
}

double_click_icon
eventually hidden || fail "a double click on the tray icon did not hide the window"
sleep 0.5
hidden || fail "the window came back by itself"
double_click_icon
eventually shown || fail "a second double click did not show the window"
sleep 0.5
shown || fail "the window went away again"

# Closing the main window ends the program with exit code 0, also while the help window is
# open.
# xdotool matches a name through Xlib's WM_NAME, which takes the title in the program's C
# library encoding: in a C-locale session this is also what shows that "AÇIKLAMALAR" got there
# right.
activate "$window"
xdotool key --clearmodifiers alt+s
timeout 10 xdotool search --sync --onlyvisible --name '^AÇIKLAMALAR$' >/dev/null ||
    fail "Alt+S showed no help window"
activate "$window"
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do
    kill -0 "$paradon" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$paradon" 2>/dev/null; then
    kill "$paradon"
    fail "closing the window did not end the program"
fi
status=0
wait "$paradon" || status=$?
[ "$status" -eq 0 ] || fail "paradon ended with exit code $status"
echo "PASS: main window, conversion, tray toggle; screenshot $output/main-window.png"
