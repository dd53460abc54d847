#!/usr/bin/env bash
# F2 on a real Plasma Wayland session (with-plasma.sh): twenty numbers in a row, with and without
# a decimal comma, each typed into Paradon and sent with F2 into a GTK 3 entry on the Wayland
# backend (tests/wayland/gtk-receiver.py), the program the user worked in. Paradon is started
# as Plasma's launcher starts it, in a scope named after its application id, so the portal knows
# it by that id and asks the user once (the dialog answered with Share over AT-SPI).
#   plasma-f2.sh PARADON wayland|xwayland|first|field
# wayland: Paradon on Qt's Wayland plugin; xwayland: on xcb, through KWin's XWayland.
# field:   (Wayland) one number left in the old-lira field, sent three times, the window brought
#          back from minimised after each F2: the caret must be back in that field.
# first:   the first keys after the portal's Start: Paradon (Wayland) is started four times, each
#          run asked once and sending one number with its first F2. (More runs in one session
#          crash Debian's xdg-desktop-portal-kde 5.27 now and then as it shows its 5th or a later
#          dialog.)
# Each number must arrive exactly; KWin offers data control, so the number is pasted: the
# portal's backend must see one Ctrl+V for each F2 and no key left held, and the user's clipboard
# (saved and put back through data control) must be the same, byte for byte, before and after, and Klipper's history must hold nothing but it. The keyboard layouts are the bed's
# (PLASMA_LAYOUTS, PLASMA_LAYOUT): the numbers are typed into Paradon on the active one.
set -euo pipefail

program=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
app_id=example.paradon.Paradon

source "$here/../../e2e/lib.sh"
# The row's own files sit beside the desktop's logs, so that a failure shows them all.
e2e_scratch "$E2E_WORK"
e2e_logs=$E2E_WORK
e2e_what() { echo "$scenario${PLASMA_LAYOUTS:+, layouts $PLASMA_LAYOUTS active ${PLASMA_LAYOUT:-0}}"; }

case $scenario in
wayland | first | field) platform=wayland ;;
xwayland) platform=xcb ;;
*) fail "unknown scenario" ;;
esac

source "$here/rows.sh"
set_up_row

numbers=(1234567 1234,5 42 0,75 2500000 3,14 999999999 7 1000000 100,25 86400 1,01 31415926
    250000,5 8 45,67 6000000 123456,78 10 5,5)
if [ "$scenario" = first ]; then
    runs=4
    for ((i = 0; i < runs; i++)); do
        start_program
        send_number 1 "${numbers[i]}"
        [ "$(wc -l <"$E2E_WORK/consent.log")" = "$run" ] ||
            fail "run $run: the consent dialog was shown $(wc -l <"$E2E_WORK/consent.log") times"
        stop_program
    done
elif [ "$scenario" = field ]; then
    # The number stays in the old-lira field, where the caret starts; the window comes back from
    # minimised after each F2 and the next F2 must send that field's number again, untyped.
    runs=1
    start_program
    keys +$key_ctrl $key_a -$key_ctrl
    type_text 1234567
    for n in 1 2 3; do
        send_field "$n" 1234567
        bring_back_after "$n"
    done
else
    runs=1
    start_program
    for ((n = 1; n <= ${#numbers[@]}; n++)); do
        send_number "$n" "${numbers[n - 1]}"
        # Without a tray the window comes back minimised once the keys are typed; the user brings
        # it back to type the next number.
        [ "$n" -lt "${#numbers[@]}" ] || break
        bring_back_after "$n"
    done
fi

check_row_end "$runs"
echo "ok $scenario: ${#expected} characters in $runs run(s)"
