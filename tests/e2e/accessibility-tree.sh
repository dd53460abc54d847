#!/usr/bin/env bash
# A screen reader's walk over the program: with the main window, the help window and the About
# box open, every object reachable from the application's root over AT-SPI has its properties
# read, the whole walk a few times over; the program must still be running at the end. A GetAll
# that Qt's bridge misreads ended the program with a segmentation fault. On each interface of
# each object GetAll must answer, with exactly the values that Get gives one by one for the
# properties the object's introspection lists there.
set -euo pipefail
: "${PARADON:?path of the paradon binary}"

source "$(dirname "$0")/lib.sh"

launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher is missing (scripts/install-deps --tests installs it)"

pids=()
trap e2e_cleanup EXIT

# A session bus of our own, and on it the launcher of the accessibility bus.
{
    read -r address
    read -r bus_pid
} < <(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS="$address"
"$launcher" --launch-immediately >"$E2E_WORK/launcher.log" 2>&1 &
pids+=($!)

a11y=""
for _ in $(seq 100); do
    a11y=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^('\(.*\)',)$/\1/p") || true
    [ -n "$a11y" ] && break
    sleep 0.1
done
[ -n "$a11y" ] || fail "the accessibility bus did not come up"

unset NO_AT_BRIDGE
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PARADON" >"$E2E_WORK/paradon.log" 2>&1 &
paradon=$!
pids+=("$paradon")

alive() {
    kill -0 "$paradon" 2>/dev/null
}

window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Paradon$' | head -n 1) ||
    fail "no window titled Paradon appeared"

a11ycall() {
    gdbus call --address "$a11y" --timeout 5 "$@"
}

# The program's unique name on the accessibility bus: the connection with its process id.
name=""
for _ in $(seq 100); do
    for candidate in $(a11ycall --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
        pid=$(a11ycall --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$candidate" 2>/dev/null |
            sed -n 's/^(uint32 \([0-9]*\),)$/\1/p') || true
        [ "$pid" = "$paradon" ] && name=$candidate && break
    done
    [ -n "$name" ] && break
    sleep 0.1
done
[ -n "$name" ] || fail "paradon did not connect to the accessibility bus"

# The help window (Alt+S) and the About box (Alt+H) open next to the main window.
activate "$window"
xdotool key --clearmodifiers alt+s
timeout 10 xdotool search --sync --onlyvisible --name '^AÇIKLAMALAR$' >/dev/null ||
    fail "Alt+S showed no help window"
activate "$window"
xdotool key --clearmodifiers alt+h
windows=$(xdotool search --onlyvisible --class '^paradon$' | wc -l)

# The properties that the introspection of the object at $1 lists under the interface $2.
properties_of() {
    gdbus introspect --address "$a11y" --dest "$name" --object-path "$1" --xml 2>/dev/null |
        awk -v interface="$2" '
            /<interface / { inside = index($0, "name=\"" interface "\"") > 0 }
            /<\/interface>/ { inside = 0 }
            inside && /<property / { match($0, /name="[^"]*"/); print substr($0, RSTART + 6, RLENGTH - 7) }'
}

# GetAll of the interface $2 at $1 holds each property that Get answers, with Get's value, and
# nothing else. gdbus prints a value the same way on its own and inside the dictionary.
check_getall() {
    local path=$1 interface=$2 all value property answered=0 keys
    all=$(a11ycall --dest "$name" --object-path "$path" \
        --method org.freedesktop.DBus.Properties.GetAll "$interface" 2>&1) ||
        fail "GetAll $interface at $path: $all"
    for property in $(properties_of "$path" "$interface"); do
        if value=$(a11ycall --dest "$name" --object-path "$path" \
            --method org.freedesktop.DBus.Properties.Get "$interface" "$property" 2>/dev/null); then
            value=${value#(}
            value=${value%,)}
            case "$all" in
            *"'$property': $value"[,}]*) ;;
            *) fail "GetAll $interface at $path: $all; Get $property: $value" ;;
            esac
            answered=$((answered + 1))
        else
            case "$all" in
            *"'$property': "*) fail "GetAll $interface at $path has $property, which Get does not answer" ;;
            esac
        fi
    done
    keys=$(grep -o "'[A-Za-z]*': <" <<<"$all" | wc -l)
    [ "$keys" -eq "$answered" ] ||
        fail "GetAll $interface at $path has $keys properties, Get answers $answered: $all"
    echo "$answered" >>"$E2E_WORK/compared"
}

# One walk: every object from the root down, through GetChildren.
walk() {
    local queue=(/org/a11y/atspi/accessible/root) seen=" " path interface objects=0
    while [ "${#queue[@]}" -gt 0 ]; do
        path=${queue[0]}
        queue=("${queue[@]:1}")
        case "$seen" in *" $path "*) continue ;; esac
        seen+="$path "
        objects=$((objects + 1))
        for interface in $(a11ycall --dest "$name" --object-path "$path" \
            --method org.a11y.atspi.Accessible.GetInterfaces 2>/dev/null |
            grep -o "'org\.a11y\.atspi\.[A-Za-z]*'" | tr -d "'"); do
            check_getall "$path" "$interface"
        done
        a11ycall --dest "$name" --object-path "$path" \
            --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name \
            >/dev/null 2>&1 || true
        a11ycall --dest "$name" --object-path "$path" \
            --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible ChildCount \
            >/dev/null 2>&1 || true
        alive || fail "paradon ended while its properties at $path were read"
        for child in $(a11ycall --dest "$name" --object-path "$path" \
            --method org.a11y.atspi.Accessible.GetChildren 2>/dev/null |
            grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'"); do
            [ "$child" = /org/a11y/atspi/accessible/null ] || queue+=("$child")
        done
    done
    echo "$objects"
}

for round in 1 2 3; do
    objects=$(walk) || exit 1
    echo "walk $round: $objects objects"
    # The root, three windows and their widgets.
    [ "$objects" -ge 10 ] || fail "walk $round reached only $objects objects"
done
alive || fail "paradon is no longer running"
compared=$(awk '{ n += $1 } END { print n + 0 }' "$E2E_WORK/compared")
# Every object has at least the Accessible interface's name and child count.
[ "$compared" -ge $((3 * 2 * objects)) ] || fail "GetAll was compared with Get on only $compared values"
echo "PASS: $objects accessible objects in $windows windows read three times over;" \
    "$compared values of GetAll equal to Get"
