# What the Plasma rows share (plasma-f2.sh, plasma-tray.sh), run inside with-plasma.sh: the keys
# typed into Paradon, the receiver of F2, Klipper, the user's clipboard, the keys the portal's
# backend is asked for, and Paradon started as Plasma's launcher starts it. Sourced after
# tests/e2e/lib.sh and e2e_scratch "$E2E_WORK", with $here (this folder), $app_id and $platform
# (Qt's platform plugin for Paradon) set.
#
# keys STEP...          plasma-keys' steps (Linux key codes); type_text TEXT: its characters
# set_up_row            the receiver (a GTK 3 entry) with the focus and empty, Klipper (unless
#                       the session's plasmashell serves it), the user's clipboard (a text with
#                       Turkish letters, saved in $work/before), and a watch on the keys the
#                       portal hands its backend
# start_program [VAR=VALUE...]
#                       Paradon in its scope, with the environment given; waits for its window
#                       to take the focus. $program_pid, its log $plog; stop_program ends it
# send_number N NUMBER  NUMBER typed into Paradon's field and sent with F2, as F2 number N; it
#                       must arrive, after all that $expected holds
# bring_back_after N    the window brought back (KWin's scripting) after F2 number N
# check_row_end RUNS    what every row ends with: asked once in each of RUNS runs, the program
#                       known by $app_id, the backend asked for exactly $expected_keys with no
#                       key held, the user's clipboard and Klipper's history untouched, and
#                       nothing more arriving once Paradon has gone

# Linux key codes (input-event-codes.h) of what is typed into Paradon. The comma sits where the
# active layout puts it: on the Turkish Q layout, on the key US keyboards have the backslash.
declare -A code=([1]=2 [2]=3 [3]=4 [4]=5 [5]=6 [6]=7 [7]=8 [8]=9 [9]=10 [0]=11 [x]=45)
IFS=, read -ra layouts <<<"${PLASMA_LAYOUTS:-us}"
active=${layouts[${PLASMA_LAYOUT:-0}]}
if [ "$active" = tr ]; then code[,]=43; else code[,]=51; fi
key_ctrl=29 key_a=30 key_backspace=14 key_f2=60

keys() { "$PLASMA_KEYS" "$@" 2>>"$work/keys.log"; }
type_text() {
    local text=$1 i steps=()
    for ((i = 0; i < ${#text}; i++)); do
        steps+=("${code[${text:i:1}]}")
    done
    keys "${steps[@]}"
}

received() { cat "$work/received" 2>/dev/null; }
received_is() { [ -f "$work/received" ] && [ "$(received)" = "$1" ]; }

# The clipboard's types and each type's bytes, as wl-paste reads them through data control. A
# type offered twice is one type (wl-copy offers its --type once more among the text types it
# adds).
save_clipboard() {
    local folder=$1 i=0 type
    mkdir -p "$folder"
    wl-paste --list-types | sort -u >"$folder/types"
    while IFS= read -r type; do
        i=$((i + 1))
        wl-paste --no-newline --type "$type" >"$folder/$i" 2>/dev/null || true
    done <"$folder/types"
}
clipboard_unchanged() {
    save_clipboard "$work/after"
    diff -r "$work/before" "$work/after" >/dev/null
}

received_any() { [ -n "$(received)" ]; }

# Klipper, Plasma's clipboard history, watches the clipboard as in a desktop session: a typed
# number must never enter its history. gdbus prints in the locale's character set: a "?" for each
# Turkish letter under plain C.
klipper_call() {
    LC_ALL=C.UTF-8 gdbus call --session --dest org.kde.klipper --object-path /klipper \
        --method "org.kde.klipper.klipper.$1"
}
user_text='Kasa: 1.234,50 ₺ — çğıöşü'

set_up_row() {
    local attempts=0
    # The receiver, then the user's clipboard: a text with Turkish letters, kept by its owner.
    GDK_BACKEND=wayland /usr/bin/python3 "$here/../../wayland/gtk-receiver.py" Alıcı \
        "$work/received" >"$work/receiver.log" 2>&1 &
    local receiver_pid=$!
    pids+=("$receiver_pid")
    # The receiver has the focus once a key typed on the bed's keyboard reaches it; then it is
    # emptied again. plasmashell makes its panel and desktop on its own time, and one of them
    # may take the focus as the receiver appears: then the user clicks the receiver.
    until received_any; do
        [ "$attempts" -lt 30 ] || fail "the receiver took no keys"
        attempts=$((attempts + 1))
        if [ $((attempts % 5)) -eq 0 ]; then
            activate_window_of "$receiver_pid"
        fi
        keys "${code[x]}"
        wait_for 1 received_any || true
    done
    echo "the receiver took keys after $attempts attempts" >>"$work/keys.log"
    attempts=0
    # The panel may take the focus again meanwhile (seen once in a fresh root): the receiver is
    # clicked again as above.
    while received_any; do
        [ "$attempts" -lt 30 ] || fail "the receiver could not be emptied: '$(received)'"
        attempts=$((attempts + 1))
        if [ $((attempts % 5)) -eq 0 ]; then
            activate_window_of "$receiver_pid"
        fi
        keys $key_backspace
        wait_for 1 eval '! received_any' || true
    done

    # In a session with plasmashell, its clipboard applet is Klipper.
    if ! klipper_call getClipboardContents >/dev/null 2>&1; then
        QT_QPA_PLATFORM=wayland klipper >"$work/klipper.log" 2>&1 &
        pids+=($!)
        wait_for 15 klipper_call getClipboardContents >/dev/null || fail "Klipper did not start"
    fi

    printf '%s' "$user_text" | wl-copy --foreground --type 'text/plain;charset=utf-8' \
        >"$work/wl-copy.log" 2>&1 &
    pids+=($!)
    wait_for 5 eval 'wl-paste --list-types 2>/dev/null | grep -q text/plain' ||
        fail "wl-copy did not take the clipboard"
    save_clipboard "$work/before"

    # The keys as the portal hands them to its KDE backend, in the order the backend gets them.
    dbus-monitor --session "type='method_call',interface='org.freedesktop.impl.portal.RemoteDesktop',member='NotifyKeyboardKeysym'" \
        >"$work/backend-keys" 2>"$work/dbus-monitor.log" &
    pids+=($!)
}

run=0
start_program() {
    run=$((run + 1))
    plog=$work/program$run.log
    env "$@" QT_QPA_PLATFORM="$platform" \
        QT_LOGGING_RULES="paradon.transfer.debug=true;paradon.transfer.portal.debug=true;paradon.transfer.wayland.debug=true" \
        "$here/../in-app-scope.sh" "$app_id" "$program" >"$plog" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    wait_for 20 grep -q "application active" "$plog" ||
        fail "the program's window did not take the focus"
}
stop_program() {
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

# What the portal's KDE backend was asked to type, from the calls it got in their order: the
# characters of the keys pressed and released in turn, then a BAD line for each key pressed
# while another was down, released when it was not, or left down at the end.
backend_keys() {
    /usr/bin/python3 - "$work/backend-keys" <<'EOF'
import re, sys
calls, current = [], None
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    if line.startswith("method call"):
        current = []
        calls.append(current)
    elif current is not None:
        m = re.match(r"\s*(int32|uint32) (\d+)", line)
        if m:
            current.append(int(m.group(2)))
# Keys go one at a time; only Control may stay down while another key goes (Ctrl+V, written
# "^v" in the text).
modifiers = {0xffe3}
held, text, bad = [], "", []
for keysym, state in (c[-2:] for c in calls if len(c) >= 2):
    if state == 1:
        others = [k for k in held if k not in modifiers]
        if others:
            bad.append("%d pressed while %d held" % (keysym, others[0]))
        held.append(keysym)
    else:
        if keysym not in held:
            bad.append("%d released while %s held" % (keysym, held))
            continue
        held.remove(keysym)
        if keysym not in modifiers:
            chord = "^" if any(k in modifiers for k in held) else ""
            text += chord + (chr(keysym) if keysym < 0x100 else "?")
for keysym in held:
    bad.append("%d left held" % keysym)
print(text)
for b in bad:
    print("BAD", b)
EOF
}

# KWin's scripting makes the normal window of process $1 the active one, as the user's click on
# it or on its task bar entry does.
activate_window_of() {
    cat >"$work/activate.js" <<SCRIPT
const clients = workspace.clientList();
for (let i = 0; i < clients.length; ++i) {
    if (clients[i].pid == $1 && clients[i].normalWindow) {
        clients[i].minimized = false;
        workspace.activeClient = clients[i];
    }
}
SCRIPT
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$work/activate.js" paradon-activate >/dev/null
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.start >/dev/null
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript paradon-activate >/dev/null
}
# The user brings the program's window back (in a session without a panel).
bring_back() { activate_window_of "$program_pid"; }
ended_count() { grep -c "transfer ended" "$plog" || true; }
# The user brings the window back after F2 number $1, again while it does not come.
bring_back_after() {
    local attempts=0
    until back_after "$1"; do
        [ "$attempts" -lt 5 ] || fail "F2 number $1: the window could not be brought back"
        attempts=$((attempts + 1))
        bring_back
        wait_for 2 back_after "$1" || true
    done
}
# The program's window has had the focus again since the transfer number $1 ended.
back_after() {
    awk -v n="$1" '/transfer ended/ { ended++ } ended >= n && /application active/ { found = 1 }
        END { exit found ? 0 : 1 }' "$plog"
}


expected=""
# What the portal's backend must have been asked for: one Ctrl+V for each F2, the number going
# through data control's clipboard.
expected_keys=""
# F2 number $1 of the run, the field holding $2: the receiver must get it.
send_field() {
    local n=$1 number=$2
    keys $key_f2
    expected+=$number
    expected_keys+="^v"
    wait_for 15 received_is "$expected" ||
        fail "F2 number $n ($number) of run $run: the receiver holds '$(received)', not" \
            "'$expected'; the backend was asked for: $(backend_keys | tr '\n' ' ')"
    wait_for 10 eval '[ "$(ended_count)" -ge "$n" ]' || fail "F2 number $n did not end"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
}
# Number $2 typed into Paradon's field and sent with F2, as the run's F2 number $1.
send_number() {
    keys +$key_ctrl $key_a -$key_ctrl
    type_text "$2"
    send_field "$@"
}

check_row_end() {
    local runs=$1
    # Asked once a run, the portal knowing the program by the id its scope gives it.
    [ "$(wc -l <"$E2E_WORK/consent.log")" = "$runs" ] ||
        fail "the consent dialog was shown $(wc -l <"$E2E_WORK/consent.log") times in $runs runs"
    [ "$(grep -c "app_id: *\"$app_id\"" "$E2E_WORK/portal-kde.log")" -ge $((3 * runs)) ] ||
        fail "the portal did not know the program as $app_id"

    backend_keys >"$work/keysyms"
    ! grep -q "^BAD" "$work/keysyms" ||
        fail "keys out of turn: $(grep BAD "$work/keysyms" | head -3)"
    [ "$(head -1 "$work/keysyms")" = "$expected_keys" ] ||
        fail "the portal's backend got '$(head -1 "$work/keysyms")'"

    clipboard_unchanged ||
        fail "the user's clipboard changed: $(diff -r "$work/before" "$work/after")"

    # Klipper's history holds the user's text alone.
    history_is_users() { [ "$(klipper_call getClipboardHistoryMenu)" = "(['$user_text'],)" ]; }
    wait_for 5 history_is_users ||
        fail "Klipper's history: $(klipper_call getClipboardHistoryMenu)"

    # With Paradon gone the receiver has the focus again: a key left down would repeat there.
    stop_program
    sleep 1.5
    received_is "$expected" || fail "after the end the receiver holds '$(received)'"
}
