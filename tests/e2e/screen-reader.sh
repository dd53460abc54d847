#!/usr/bin/env bash
# What a blind user hears: the real Orca, in Turkish, on the at-spi bus of a private session, its
# speech going through speech-dispatcher to a file instead of a sound card (a generic module whose
# "synthesiser" appends each text it is given to the file). A plain Qt window is heard first, as
# the measure of what Qt's own widgets give; then the program: after an amount, Enter must make
# the new amount heard once; Tab through every field must then say each field's name (and the
# value it shows), and Tab on past the buttons must reach the two banners as links.
#
#   with-desktop.sh screen-reader.sh     (PARADON and PLAIN_QT_WINDOW: the two programs)
# SCREEN_READER_SURVEY=1 lists every text that was not said instead of stopping at the first;
# SCREEN_READER_KEEP=folder keeps what was said and Orca's debug log there.
set -euo pipefail
: "${PARADON:?path of the paradon binary}"
: "${PLAIN_QT_WINDOW:?path of the plain Qt window}"

source "$(dirname "$0")/lib.sh"
e2e_scratch

for tool in orca speech-dispatcher; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (scripts/install-deps --tests installs it)"
done
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher is missing (scripts/install-deps --tests installs it)"
module=""
for candidate in /usr/lib/speech-dispatcher-modules/sd_generic \
    /usr/lib/*/speech-dispatcher-modules/sd_generic; do
    [ -x "$candidate" ] && module=$(dirname "$candidate") && break
done
[ -n "$module" ] || fail "speech-dispatcher's generic module is missing"

export LANG=tr_TR.UTF-8 LANGUAGE=tr
unset LC_ALL NO_AT_BRIDGE

# A session bus of our own, and on it the launcher of the accessibility bus, with every
# toolkit told that a screen reader runs.
{
    read -r address
    read -r bus_pid
} < <(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS="$address"
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
a11y_up() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress 2>/dev/null | grep -q unix
}
wait_for 10 a11y_up || fail "the accessibility bus did not come up"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled \
    '<true>' >/dev/null

# speech-dispatcher with one output module: every text appended to $speech, one line each. The
# modules open a sound device even so: libao's null driver, which plays nothing.
speech="$work/speech.txt"
: >"$speech"
echo "default_driver=null" >"$HOME/.libao"
mkdir -p "$work/speechd/modules"
cat >"$work/speechd/speechd.conf" <<EOF
LogLevel 3
AudioOutputMethod "libao"
DefaultLanguage "tr"
DefaultModule "file"
AddModule "file" "sd_generic" "file.conf"
EOF
cat >"$work/speechd/modules/file.conf" <<EOF
GenericExecuteSynth "echo \'\$DATA\' >> $speech"
GenericLanguage "tr" "tr" "utf-8"
AddVoice "tr" "MALE1" "tr"
EOF
socket="$XDG_RUNTIME_DIR/speechd.sock"
speech-dispatcher --run-single --timeout 0 --config-dir "$work/speechd" --module-dir "$module" \
    --communication-method unix_socket --socket-path "$socket" --log-dir "$work" \
    >"$work/speechd.log" 2>&1 &
pids+=($!)
export SPEECHD_ADDRESS="unix_socket:$socket"
wait_for 10 test -S "$socket" || fail "speech-dispatcher made no socket"

# Orca with fresh preferences (speech on, key echo on, its defaults), its log kept for a FAIL.
orca --replace --user-prefs "$work/orca" --debug-file "$work/orca-debug.txt" \
    >"$work/orca.log" 2>&1 &
orca=$!
pids+=("$orca")
# Orca's own shutdown on SIGTERM waits on the buses that are going away with it.
# SCREEN_READER_KEEP=folder keeps the speech and Orca's debug log there.
trap 'status=$?; kill -KILL "$orca" 2>/dev/null
[ -z "${SCREEN_READER_KEEP:-}" ] || cp "$speech" "$work/orca-debug.txt" "$SCREEN_READER_KEEP/"
(exit "$status"); e2e_cleanup' EXIT
# Orca greets the user once it listens: "Ekran okuyucu açık" (screen reader on).
wait_for 60 grep -q . "$speech" || fail "Orca said nothing at start"

# The lines said since the mark, and a wait for one that holds a text.
mark() { said_from=$(($(wc -l <"$speech") + 1)); }
heard() { tail -n "+$said_from" "$speech" | grep -qiF -- "$1"; }
# SCREEN_READER_SURVEY=1 goes on after a text that was not said, to list all that is missing.
hear() {
    wait_for "${SCREEN_READER_SURVEY:+4}${SCREEN_READER_SURVEY:-15}" heard "$1" && return
    local missing="Orca did not say \"$1\"; it said: $(said_since)"
    [ -n "${SCREEN_READER_SURVEY:-}" ] || fail "$missing"
    echo "MISSING: $missing"
}
said_since() { tail -n "+$said_from" "$speech" | tr '\n' '|'; }

search_windows() { xdotool search "$@" 2>/dev/null || true; }
press() {
    mark
    xdotool key --clearmodifiers "$1"
}

# --- The plain Qt window: the first field has the focus; Tab names the second.
"$PLAIN_QT_WINDOW" >"$work/plain.log" 2>&1 &
plain=$!
pids+=("$plain")
wait_for 15 is_visible '^Düz pencere$' || fail "the plain Qt window did not appear"
plain_window=$(visible_window '^Düz pencere$')
mark
activate "$plain_window"
# Orca usually says the window when it sees it activated; the checks below are what count.
wait_for 15 heard "" || echo "note: Orca said nothing when the plain window came up"
sleep 1
press Tab
hear "İkinci alan"
sleep 1
plain_said=$(said_since)
echo "plain Qt window, Tab: $plain_said"
kill "$plain"
wait "$plain" 2>/dev/null || true

# --- The program.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PARADON" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for 15 is_visible '^Paradon$' || fail "no window titled Paradon appeared"
window=$(visible_window '^Paradon$')
mark
activate "$window"
wait_for 15 heard "" || echo "note: Orca said nothing when the program's window came up"
sleep 1

mark
xdotool type --delay 60 5000000
# Qt hands every key to the screen reader first and waits for its answer: on a busy machine
# typing lags. The typed digits are echoed one by one.
wait_for 30 heard "0" || fail "Orca did not echo the typed amount; it said: $(said_since)"
sleep 2
press Return
# Enter changes the other fields, the focus staying where it is: the new-lira amount is said in
# lira and kuruş, once.
wait_for 30 heard "5 lira 0 kuruş" ||
    fail "Orca did not say the new amount after Enter; it said: $(said_since)"
sleep 3
times=$(tail -n "+$said_from" "$speech" | grep -cF "5 lira 0 kuruş" || true)
[ "$times" -eq 1 ] || fail "Orca said the new amount $times times after Enter: $(said_since)"
echo "Enter: $(said_since)"

# Tab through every field after the calculation: each is named, with the value it shows.
fields=("Yeni TL tutarı" "Dolar tutarı" "Euro tutarı" "Dolar kuru, eski TL"
    "Dolar kuru, yeni TL" "Euro kuru, eski TL" "Euro kuru, yeni TL"
    "Virgülden sonraki basamak sayısı")
# Orca reads "5,00" as "5,0"; the decimals field's whole text is selected, said as "seçilmiş".
values=("5,0" "" "" "" "0,0" "" "0,0" "seçilmiş")
for i in "${!fields[@]}"; do
    press Tab
    hear "${fields[i]}"
    [ -z "${values[i]}" ] || hear "${values[i]}"
    sleep 0.5
    echo "Tab: $(said_since)"
done

# On past the four buttons to the two banners: links, reached by the keyboard.
for button in "Sıkça Sorulan Sorular" "Program Hakkında" "Hesapla" "Sıfırla"; do
    press Tab
    hear "$button"
    sleep 0.3
done
# A link is "bağ." in Orca's Turkish.
press Tab
hear "Destekçinin sayfası"
hear "bağ"
echo "Tab: $(said_since)"
sleep 0.5
press Tab
hear "Geliştiricinin sayfası"
hear "bağ"
echo "Tab: $(said_since)"
sleep 0.5
press Tab
hear "Eski TL tutarı"

kill -0 "$orca" 2>/dev/null || fail "Orca ended during the run"
echo "PASS: Orca said the new amount once after Enter, named every field after the" \
    "calculation and reached both banners as links;" \
    "the plain Qt window: $plain_said"
