#!/usr/bin/env bash
# Rows of what a user sees of the main window itself, one scenario a run:
#   scale2  at QT_SCALE_FACTOR=2 on a 1280 x 800 screen (run with E2E_SCREEN=1280x800x24) the
#           window starts wholly inside the screen, though its designed place would not fit
#   emoji   a character outside the Basic Multilingual Plane pasted into the one-character
#           decimals field stays whole: copied out again it is the same character
set -euo pipefail
: "${PARADON:?path of the paradon binary}"
scenario=${1:?scenario: scale2 or emoji}

source "$(dirname "$0")/lib.sh"
e2e_what() { echo "$scenario"; }
clipboard() {
    xclip -o -selection clipboard 2>/dev/null
}

start() {
    "$@" >"$E2E_WORK/paradon.log" 2>&1 &
    window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' | head -n 1) ||
        fail "no window titled Paradon appeared"
    activate "$window"
    eventually [ "$(xdotool getactivewindow)" = "$window" ] || fail "the window did not become active"
}

case "$scenario" in
scale2)
    read -r screen_width screen_height < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
    start env QT_SCALE_FACTOR=2 "$PARADON"
    inside() {
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] &&
            [ $((X + WIDTH)) -le "$screen_width" ] && [ $((Y + HEIGHT)) -le "$screen_height" ]
    }
    # The window manager frames the window first; the program then moves it inside.
    eventually inside || fail "window at ${X},${Y} size ${WIDTH}x${HEIGHT} is not inside ${screen_width}x${screen_height}"
    [ "$WIDTH" -ge 594 ] || fail "the window is ${WIDTH} wide: not drawn at scale 2"
    sleep 0.5
    inside || fail "the window left the screen again"
    echo "PASS: scale 2 window at ${X},${Y} size ${WIDTH}x${HEIGHT} inside ${screen_width}x${screen_height}"
    ;;
emoji)
    start "$PARADON"
    # The focus starts in the old-lira field; eight steps on is the decimals field.
    xdotool key --delay 40 Tab Tab Tab Tab Tab Tab Tab Tab
    printf '\360\237\230\200' | xclip -selection clipboard
    eventually [ "$(clipboard)" = $'\360\237\230\200' ] || fail "the clipboard did not take the emoji"
    xdotool key ctrl+a ctrl+v
    sleep 0.2
    xdotool key ctrl+a ctrl+c
    eventually [ "$(clipboard)" = $'\360\237\230\200' ] ||
        fail "the decimals field copies out '$(clipboard | od -An -tx1 | tr -d ' \n')', not f09f9880"
    echo "PASS: the pasted emoji stays whole in the decimals field"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
