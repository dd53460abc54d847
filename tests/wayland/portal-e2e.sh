#!/usr/bin/env bash
# End-to-end rows of F2 through the desktop portal (with-weston.sh): Paradon runs as a Wayland
# client on a compositor without wlroots' protocols, as on GNOME or Plasma, with a private
# session bus on which tests/transfer/portal/portal-stand-in.py plays org.freedesktop.portal.Desktop
# and records every call; xdotool types into Paradon through weston's X11 keyboard.
#   portal-e2e.sh PARADON STAND_IN consent|refused|token|token-link|token-huge
# consent: the stand-in records CreateSession, SelectDevices (keyboard, persist_mode 2), Start
#          and a keysym press and release for each character of the number; the user's
#          clipboard is the same before and after.
# refused: the user refuses the dialog: the number is left on the clipboard with the message,
#          and a second F2 in the same run asks no second time.
# token:   the restore token that the first run received is handed over by the second run.
# token-link: a symbolic link to another file planted at the token's path: the file's content is
#          not sent as a token, and the file keeps its content and mode; the new token replaces
#          the link.
# token-huge: a 200 MB file at the token's path is not read (the program's peak memory stays
#          far below it), not sent, and is replaced by the new token.
set -euo pipefail

program=$1
stand_in=$2
scenario=$3

source "$(dirname "$0")/../e2e/lib.sh"
e2e_scratch
e2e_what() { echo "$scenario"; }

clipboard_is() { [ "$(wl-paste --no-newline 2>/dev/null)" = "$1" ]; }
press() { DISPLAY=$WESTON_KEYBOARD_DISPLAY xdotool "$@"; }

# The calls the stand-in logged, one a line: the name and what the row checks.
portal_calls() {
    python3 - "$work/portal.log" <<'EOF'
import json, sys
for line in open(sys.argv[1]):
    entry = json.loads(line)
    call = entry["call"]
    options = entry.get("options", {})
    if call == "SelectDevices":
        token = options.get("restore_token", ["s", "-"])[1]
        print(call, "types=%s:%s" % tuple(options["types"]),
              "persist=%s:%s" % tuple(options.get("persist_mode", ["-", "-"])), "token=" + token)
    elif call == "NotifyKeyboardKeysym":
        print(call, chr(entry["keysym"]), "down" if entry["state"] == 1 else "up")
    else:
        print(call)
EOF
}
count_calls() { portal_calls | grep -c "^$1\b" || true; }
calls_are() { [ "$(count_calls "$1")" = "$2" ]; }
# The characters that the keysyms spell, each pressed and released in turn.
typed_text() {
    portal_calls | awk '$1 == "NotifyKeyboardKeysym" {
        if ($3 == "down") { if (held != "") bad = 1; held = $2 }
        else { if (held != $2) bad = 1; text = text held; held = "" } }
        END { print (bad || held != "") ? "unpaired" : text }'
}
typed_is() { [ "$(typed_text)" = "$1" ]; }

start_portal() {
    dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
    pids+=($!)
    wait_for 10 test -s "$work/bus" || fail "dbus-daemon gave no address"
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    "$stand_in" --log "$work/portal.log" "$@" >"$work/stand-in.out" 2>&1 &
    pids+=($!)
    wait_for 10 grep -q ready "$work/stand-in.out" || fail "the portal stand-in did not start"
}

run=0
start_program() {
    run=$((run + 1))
    QT_QPA_PLATFORM=wayland \
        QT_LOGGING_RULES="paradon.transfer.debug=true;paradon.transfer.portal.debug=true" \
        "$program" >"$work/program$run.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    wait_for 15 grep -q "application active" "$work/program$run.log" ||
        fail "the program's window did not take the focus"
}
logged() { grep -q "$1" "$work/program$run.log"; }

stop_program() {
    kill -TERM "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# The user's own clipboard, put there by a program that stays its owner.
copy_users_text() {
    printf 'abc' | wl-copy
    wait_for 5 clipboard_is abc || fail "wl-copy did not take the clipboard"
}

f2_types() {
    local number=$1
    press type --delay 30 "$number"
    press key F2
    wait_for 10 logged "characters typed" || fail "F2 typed nothing"
    wait_for 5 typed_is "$number" || fail "the keysyms spell '$(typed_text)', not $number"
}

run_consent() {
    start_portal --consent given
    copy_users_text
    start_program
    f2_types 2500000
    [ "$(portal_calls | grep -v '^NotifyKeyboardKeysym' | tr '\n' ' ')" = \
        "Get CreateSession SelectDevices types=u:1 persist=u:2 token=- Start " ] ||
        fail "the portal saw: $(portal_calls | grep -v '^Notify' | tr '\n' ' ')"
    clipboard_is abc || fail "the user's clipboard holds '$(wl-paste 2>/dev/null)'"
    ! logged "stays on the clipboard" || fail "F2 fell back to the clipboard"
    window_back
}

# With no tray on this desktop the window, hidden while the keys went elsewhere, comes back by
# itself once the transfer has ended (minimised, which weston shows and focuses as it maps it).
window_back() {
    grep -q "application inactive" "$work/program$run.log" ||
        fail "the window kept the focus while the keys were typed"
    wait_for 5 eval '[ "$(sed -n "/transfer ended/,\$p" "$work/program$run.log" |
        grep -c "application active")" -ge 1 ]' ||
        fail "the window did not come back after the transfer"
}

second_fallback() { [ "$(grep -c "the user refused the keystrokes" "$work/program$run.log")" = 2 ]; }

run_refused() {
    start_portal --consent refused
    copy_users_text
    start_program
    press type --delay 30 2500000
    press key F2
    wait_for 10 logged "the user refused the keystrokes" || fail "F2 did not take the fallback"
    calls_are NotifyKeyboardKeysym 0 || fail "keys were typed"
    # The message box beside the window (window-modal: its Return closes it, and the window
    # takes F2 again).
    sleep 0.5
    press key Return
    sleep 0.3
    wait_for 5 clipboard_is 2500000 || fail "the clipboard holds '$(wl-paste 2>/dev/null)'"
    # F2 again in the same run: the refusal holds, and no second dialog is shown. Until the box
    # has gone, F2 reaches no window.
    local attempts=0
    until second_fallback || [ "$attempts" -ge 5 ]; do
        press key F2
        wait_for 1 second_fallback && break
        press key Return
        attempts=$((attempts + 1))
    done
    second_fallback || fail "the second F2 did not end in the fallback"
    calls_are Start 1 || fail "the desktop was asked $(count_calls Start) times"
    calls_are CreateSession 1 || fail "$(count_calls CreateSession) sessions were made"
}

run_token() {
    start_portal --consent given
    copy_users_text
    start_program
    f2_types 42
    # The program ends; its session is closed, and the token stays in its configuration.
    stop_program
    wait_for 5 calls_are Session.Close 1 || fail "the session was not closed at exit"

    : >"$work/portal.log"
    start_program
    f2_types 7
    # grep reads to the end: with -q it would stop at the match and fail the pipe.
    portal_calls | grep "^SelectDevices .* token=token-1$" >/dev/null ||
        fail "the second run passed no token: $(portal_calls | grep SelectDevices)"
    clipboard_is abc || fail "the user's clipboard holds '$(wl-paste 2>/dev/null)'"
}

token_file="$XDG_CONFIG_HOME/Paradon/portal-restore-token"

# F2 with something planted at the token's path: no token goes to the portal, and the new one
# takes the path's place as a file of the user's own.
planted_token_not_used() {
    start_portal --consent given
    copy_users_text
    start_program
    f2_types 42
    portal_calls | grep "^SelectDevices .* token=-$" >/dev/null ||
        fail "a token was sent: $(portal_calls | grep SelectDevices)"
    wait_for 5 test -f "$token_file" -a ! -L "$token_file" || fail "no token file of its own"
    [ "$(cat "$token_file")" = token-1 ] || fail "the token file holds '$(head -c 100 "$token_file")'"
    [ "$(stat -c %a "$token_file")" = 600 ] || fail "the token file is not private"
}

run_token-link() {
    mkdir -p "$(dirname "$token_file")"
    printf 'not a token\n' >"$work/victim"
    chmod 644 "$work/victim"
    ln -s "$work/victim" "$token_file"
    planted_token_not_used
    [ "$(cat "$work/victim")" = "not a token" ] || fail "the link's target was overwritten"
    [ "$(stat -c %a "$work/victim")" = 644 ] || fail "the link's target changed its mode"
}

run_token-huge() {
    mkdir -p "$(dirname "$token_file")"
    head -c 200000000 /dev/zero | tr '\0' 'a' >"$token_file"
    chmod 600 "$token_file"
    planted_token_not_used
    local peak
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")
    [ "$peak" -lt 150000 ] || fail "the program's peak memory was $peak kB"
}

"run_$scenario"
echo "ok $scenario"
