#!/usr/bin/env bash
# End-to-end rows of F2 on a real GNOME (with-gnome.sh): Paradon started as the desktop starts
# it, in a scope named after its application id, and a GTK entry as the program the user worked
# in. Keys and clicks go through mutter's remote desktop, as a user's would.
#   gnome-f2.sh PARADON RECEIVER native|xwayland|x11|refused
# native:   Paradon on Qt's Wayland platform, F2 through the desktop portal; the user allows
#           remote interaction in the desktop's dialog at the first F2
# xwayland: the same with Paradon an X11 client of Xwayland
# x11:      GNOME on X11 (with-gnome.sh x11), F2 through the X server
# Each types 20 numbers, with and without a decimal comma, each pressed into Paradon's field and
# sent with F2: every one arrives exactly; a character typed afterwards arrives once (no key is
# left held); the user's clipboard, a text put on it first, is the same byte for byte.
# refused:  the user cancels the dialog: nothing is typed, the number stays on the clipboard, with
#           the message that permission was not given.
# field:    (Wayland) the user is in the old-lira field, its last two digits selected, and F2
#           sends its number; the window comes back (by Alt+Tab after F2, from minimised) with
#           the same field and selection, and each next F2 sends that field's number.
# launch:   (Wayland) the window minimised, a second Paradon launched by the shell as its app
#           launcher launches a program (a launch context: a startup id, the desktop's activation
#           token) brings it back active, with the field and selection it had; F2 sends that
#           field's number.
# The Wayland rows check that the portal knew Paradon by its application id.
set -euo pipefail

program=$1
receiver_script=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib.sh"
source "$here/lib.sh"
e2e_what() { echo "gnome $scenario"; }

e2e_scratch
e2e_logs=$E2E_WORK
app_id=example.paradon.Paradon

if [ "$scenario" = x11 ]; then
    x_display=$DISPLAY
else
    x_display=$GNOME_XWAYLAND_DISPLAY
fi

# --- the desktop, as seen through the shell --------------------------------------------------
focused_pid() { gnome_eval 'global.display.focus_window ? global.display.focus_window.get_pid() : 0'; }
focus_is() { [ "$(focused_pid)" = "$1" ]; }
# The frame of the first window whose title is TITLE: x y width height.
window_frame() {
    gnome_eval "(() => { const w = global.get_window_actors().map(a => a.meta_window)
        .find(w => w.get_title() === '$1'); if (!w) return ''; const r = w.get_frame_rect();
        return [r.x, r.y, r.width, r.height].join(' '); })()"
}
has_window() { [ -n "$(window_frame "$1")" ]; }
# A click on the title bar: it focuses the window and leaves the caret where it was.
click_window() {
    local x y width height
    read -r x y width height <<<"$(window_frame "$1")"
    gnome_click $((x + width / 2)) $((y + 12))
}

# --- the user's clipboard, held by an X11 program (mutter hands it on to Wayland programs) ----
users_text=$'Kullanıcının metni: çğış 12.345,67\n'
put_users_text() {
    printf '%s' "$users_text" >"$work/users-text"
    DISPLAY=$x_display xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/users-text" \
        >"$E2E_WORK/xclip.log" 2>&1 &
    pids+=($!)
    wait_for 5 clipboard_holds "$work/users-text" || fail "xclip did not take the clipboard"
}
clipboard_holds() {
    DISPLAY=$x_display timeout 5 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null |
        cmp -s - "$1"
}

# --- the receiver ----------------------------------------------------------------------------
start_receiver() {
    local backend=wayland
    [ "$scenario" = x11 ] && backend=x11
    : >"$work/received"
    DISPLAY=$x_display GDK_BACKEND=$backend /usr/bin/python3 "$receiver_script" receiver "$work/received" \
        >"$E2E_WORK/receiver.log" 2>&1 &
    receiver_pid=$!
    pids+=("$receiver_pid")
    wait_for 15 has_window receiver || fail "the receiver's window did not appear"
    click_window receiver
    wait_for 5 focus_is "$receiver_pid" || fail "the receiver did not take the focus"
}
received_is() { [ "$(cat "$work/received")" = "$1" ]; }

# --- Paradon, launched as the desktop launches it (../in-app-scope.sh) ------------------------
start_paradon() {
    local platform=$1
    QT_QPA_PLATFORM=$platform DISPLAY=$x_display \
        QT_LOGGING_RULES="paradon.transfer.debug=true;paradon.transfer.portal.debug=true" \
        "$here/../in-app-scope.sh" "$app_id" "$program" >"$E2E_WORK/program.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    wait_for 20 focus_is "$program_pid" || fail "Paradon's window did not take the focus"
}
logged_times() { grep -c "$1" "$E2E_WORK/program.log" || true; }

# --- the portal's consent dialog, answered with the pointer -----------------------------------
dialog_title="Remote desktop"
answer_dialog() {
    local answer=$1 x y width height
    wait_for 15 has_window "$dialog_title" || fail "the portal showed no dialog"
    read -r x y width height <<<"$(window_frame "$dialog_title")"
    # Cancel and Share at the ends of the header bar, the switch "Allow remote interaction" at
    # the right of the first row beneath it.
    if [ "$answer" = share ]; then
        gnome_click $((x + width - 70)) $((y + 74))
        gnome_click $((x + width - 47)) $((y + 23))
    else
        gnome_click $((x + 50)) $((y + 23))
    fi
    wait_for 5 eval '! has_window "$dialog_title"' || fail "the dialog stayed"
}

numbers=(1234567 0,5 98765,43 7 1000000 12,05 5 250000 3,75 99999999 42 0,01 123456,78 8
         1 600,5 314159 2,5 44444 9876543,21)

f2_row() {
    local platform=$1 expected="" i number
    put_users_text
    start_receiver
    start_paradon "$platform"
    for i in "${!numbers[@]}"; do
        number=${numbers[i]}
        # With no tray on GNOME the window, hidden while the keys went elsewhere, comes back
        # minimised: the user brings it back with Alt+Tab.
        # A user whose Alt+Tab went by unseen (mutter busy mapping the window) presses it again.
        attempts=0
        until focus_is "$program_pid"; do
            [ "$attempts" -lt 3 ] || fail "Paradon did not have the focus before F2 $((i + 1))"
            attempts=$((attempts + 1))
            gnome_press ffe9
            gnome_keys ff09
            gnome_release ffe9
            wait_for 5 focus_is "$program_pid" || true
        done
        # The field's text selected and typed over, as a user does.
        gnome_press ffe3
        gnome_keys 61
        gnome_release ffe3
        gnome_type "$number"
        gnome_keys ffbf
        if [ "$i" = 0 ] && [ "$scenario" != x11 ]; then
            answer_dialog share
        fi
        expected+=$number
        wait_for 10 eval '[ "$(logged_times "transfer ended")" -ge $((i + 1)) ]' ||
            fail "F2 $((i + 1)) did not end"
        wait_for 5 received_is "$expected" ||
            fail "F2 $((i + 1)) of $number: the receiver holds '$(cat "$work/received")', not '$expected'"
    done
    # No key left held: a character typed into the receiver arrives once.
    click_window receiver
    wait_for 5 focus_is "$receiver_pid" || fail "the receiver did not take the focus"
    gnome_keys ff57
    gnome_type "x"
    wait_for 5 received_is "${expected}x" || fail "the receiver holds '$(cat "$work/received")'"
    sleep 0.7
    received_is "${expected}x" || fail "a key repeated: the receiver holds '$(cat "$work/received")'"
    clipboard_holds "$work/users-text" || fail "the user's clipboard changed"
    [ "$(logged_times "stays on the clipboard")" = 0 ] || fail "F2 fell back to the clipboard"
}

# --- the window coming back -----------------------------------------------------------------
window_of_pid() {
    echo "global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() === $1)"
}
minimised() { [ "$(gnome_eval "$(window_of_pid "$program_pid").minimized")" = true ]; }
# Super+H, GNOME's key that minimises the focused window.
minimise_paradon() {
    gnome_press ffeb
    gnome_keys 68
    gnome_release ffeb
    wait_for 5 minimised || fail "Super+H did not minimise Paradon"
    wait_for 5 eval '! focus_is "$program_pid"' || fail "Paradon kept the focus, minimised"
}
alt_tab() {
    gnome_press ffe9
    gnome_keys ff09
    gnome_release ffe9
    wait_for 10 focus_is "$program_pid" || fail "Alt+Tab did not bring Paradon back"
}
# The old-lira field, where the caret starts: a number typed into it, its last two digits
# selected.
select_in_old_lira() {
    gnome_type 1234567
    gnome_press ffe1
    gnome_keys ff51 ff51
    gnome_release ffe1
    selection_is "the field's selection"
}
# Ctrl+C copies the focused field's selection: "67" while the old-lira field's "1.234.567" is
# the field with the caret and its last two digits are selected.
selection_is() {
    printf 'none' >"$work/none"
    DISPLAY=$x_display xclip -selection clipboard -i "$work/none"
    wait_for 5 clipboard_holds "$work/none" || fail "xclip did not take the clipboard"
    gnome_press ffe3
    gnome_keys 63
    gnome_release ffe3
    printf '67' >"$work/selected"
    wait_for 5 clipboard_holds "$work/selected" ||
        fail "$1: Ctrl+C copies '$(DISPLAY=$x_display xclip -o -selection clipboard)', not 67"
}
f2_sends() {
    local times=$1
    expected+=1234567
    gnome_keys ffbf
    [ "$times" = 1 ] && answer_dialog share
    wait_for 10 eval '[ "$(logged_times "transfer ended")" -ge $times ]' || fail "F2 $times did not end"
    wait_for 5 received_is "$expected" ||
        fail "F2 $times: the receiver holds '$(cat "$work/received")', not '$expected'"
}

# A second launch from the shell, as its app launcher makes one: the desktop entry (StartupNotify)
# run through a launch context of the shell, which gives the program a startup id that mutter
# knows as an activation token. The context carries the time of the user's action that launched
# (here: now, as a click now would); mutter lets only a launch newer than the user's last action
# take the focus. The launched copy writes down its token and its status.
launch_second() {
    local entry=$work/launch.desktop
    cat >"$work/launch" <<LAUNCH
#!/bin/sh
env | grep -E '^(DESKTOP_STARTUP_ID|XDG_ACTIVATION_TOKEN|QT_QPA_PLATFORM)=' >"$E2E_WORK/launch.log"
"$program" >"$E2E_WORK/second.log" 2>&1
echo \$? >"$work/launch-status"
LAUNCH
    chmod 755 "$work/launch"
    sed "s|^Exec=.*|Exec=$work/launch|" "$here/../../../shell/$app_id.desktop" >"$entry"
    [ "$(gnome_eval "(() => { const Gio = imports.gi.Gio;
        const context = global.create_app_launch_context(
            global.display.get_current_time_roundtrip(), -1);
        context.setenv('QT_QPA_PLATFORM', 'wayland');
        return Gio.DesktopAppInfo.new_from_filename('$entry').launch([], context); })()")" = true ] ||
        fail "the shell did not launch the second Paradon"
    wait_for 15 test -s "$work/launch-status" || fail "the second launch did not end"
    [ "$(cat "$work/launch-status")" = 0 ] ||
        fail "the second launch ended with status $(cat "$work/launch-status")"
    grep -q STARTUP_ID "$E2E_WORK/launch.log" || fail "the shell gave the second launch no startup id"
}

# The portal passes its backend the id it found for the caller, the argument after the session.
portal_knew_paradon() {
    grep -A4 "member=CreateSession" "$E2E_WORK/portal-calls.log" | grep -q "string \"$app_id\"" ||
        fail "the portal did not know Paradon as $app_id"
}

case "$scenario" in
native)
    f2_row wayland
    portal_knew_paradon
    ;;
xwayland)
    f2_row xcb
    portal_knew_paradon
    ;;
x11)
    f2_row xcb
    ;;
field)
    start_receiver
    start_paradon wayland
    select_in_old_lira
    expected=""
    f2_sends 1
    alt_tab
    selection_is "back after F2"
    f2_sends 2
    alt_tab
    minimise_paradon
    alt_tab
    selection_is "back from minimised"
    f2_sends 3
    ;;
launch)
    start_receiver
    start_paradon wayland
    select_in_old_lira
    minimise_paradon
    launch_second
    wait_for 10 focus_is "$program_pid" || fail "the second launch left Paradon's window minimised"
    if minimised; then fail "Paradon has the focus but stays minimised"; fi
    selection_is "back by a second launch"
    expected=""
    f2_sends 1
    ;;
refused)
    put_users_text
    start_receiver
    start_paradon wayland
    gnome_type 2500000
    gnome_keys ffbf
    answer_dialog cancel
    # The message that says permission was not given (rather than that this desktop cannot type).
    wait_for 10 eval '[ "$(logged_times "the user refused the keystrokes")" -ge 1 ]' ||
        fail "F2 did not end in the refusal's message"
    received_is "" || fail "the receiver got '$(cat "$work/received")'"
    printf '2500000' >"$work/number"
    wait_for 5 clipboard_holds "$work/number" || fail "the number is not on the clipboard"
    portal_knew_paradon
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "ok gnome $scenario"
