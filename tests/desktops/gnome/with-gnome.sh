#!/usr/bin/env bash
# Runs a command inside a GNOME desktop of its own, from Debian's packages, headless, as root or
# not, with no systemd: gnome-shell (mutter) on a virtual monitor (wayland) or on an Xvfb of its
# own (x11), a private session bus and a private "system" bus, xdg-desktop-portal with its GNOME
# backend only, and for keyboard and pointer one session of mutter's own remote-desktop interface
# (mutter-input.py), kept for the whole run. Everything it started is ended by pid on any exit,
# the document portal's FUSE mount unmounted.
#
#   with-gnome.sh wayland|x11 COMMAND [ARG...]
#
# The command sees HOME, XDG_RUNTIME_DIR, XDG_CONFIG/DATA/CACHE_HOME, DBUS_SESSION_BUS_ADDRESS,
# DBUS_SYSTEM_BUS_ADDRESS, XDG_CURRENT_DESKTOP=GNOME, XDG_SESSION_TYPE, E2E_WORK (a scratch
# folder removed afterwards), and
#   wayland: WAYLAND_DISPLAY, and GNOME_XWAYLAND_DISPLAY with XAUTHORITY for X11 clients (DISPLAY
#            itself stays unset, as Qt would otherwise take it over Wayland)
#   x11:     DISPLAY
#   GNOME_INPUT, GNOME_INPUT_DONE: the input driver's command FIFO and answers; the command
#            sources tests/desktops/gnome/lib.sh to use them (gnome_type, gnome_keys, gnome_click,
#            gnome_eval).
set -euo pipefail

if [ "$#" -lt 2 ] || { [ "$1" != wayland ] && [ "$1" != x11 ]; }; then
    echo "usage: $0 wayland|x11 COMMAND [ARG...]" >&2
    exit 2
fi
mode=$1
shift
tools=(gnome-shell dbus-daemon gdbus /usr/bin/python3 /usr/libexec/xdg-desktop-portal
       /usr/libexec/xdg-desktop-portal-gnome)
[ "$mode" = x11 ] && tools+=(Xvfb)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-gnome: $tool is missing (scripts/install-deps --tests installs it)" >&2
        exit 2
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib.sh"
source "$here/../lib.sh"
bed_start gnome
input_fd=""
bed_closing() { [ -z "$input_fd" ] || exec {input_fd}>&-; }

unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome XDG_SESSION_TYPE=$mode
export NO_AT_BRIDGE=1 GTK_A11Y=none

# The session bus starts only the services of this bed: all of the system's but those of another
# desktop (KDE's portal backend and its kin), which could otherwise be started here by name.
mkdir "$E2E_WORK/services"
for service in /usr/share/dbus-1/services/*.service; do
    case "$(basename "$service")" in
        *kde* | *KDE* | *plasma* | *kwin* | *.wlr.* | org.freedesktop.systemd1.*) continue ;;
    esac
    ln -s "$service" "$E2E_WORK/services/"
done
bed_session_bus "$E2E_WORK/services"
# gnome-shell aborts without a system bus where the machine has /run/systemd/seats; a plain bus of
# its own, where nothing answers for logind or the accounts service, keeps it from the machine's.
bed_bus_pids+=("$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nosyslog \
    --address="unix:path=$XDG_RUNTIME_DIR/system_bus" --fork --print-pid \
    2>"$E2E_WORK/system-bus.log")")
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"

# Settings in a key file rather than dconf: no lock screen, no hot corner (the pointer is parked
# in the top left corner between clicks), no animations to wait for, and the bed's extension.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'KEYS'
[org/gnome/shell]
enabled-extensions=['paradon-bed@example.paradon']
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-hot-corners=false
enable-animations=false

[org/gnome/desktop/screensaver]
lock-enabled=false

[org/gnome/desktop/session]
idle-delay=uint32 0

[org/gnome/desktop/notifications]
show-banners=false
KEYS
# The extension turns on the shell's unsafe mode (org.gnome.Shell.Eval, for inspection only) and
# leaves the overview that a session starts in.
extension="$XDG_DATA_HOME/gnome-shell/extensions/paradon-bed@example.paradon"
mkdir -p "$extension"
cat >"$extension/metadata.json" <<'JSON'
{"uuid": "paradon-bed@example.paradon", "name": "Paradon test bed", "description": "Inspection for the tests", "shell-version": ["43"]}
JSON
cat >"$extension/extension.js" <<'JS'
const Main = imports.ui.main;
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            if (Main.layoutManager._startingUp)
                Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
            else
                Main.overview.hide();
        },
        disable() {},
    };
}
JS

# The portal of this bed knows only the backends meant for GNOME.
mkdir "$E2E_WORK/portals"
for portal in /usr/share/xdg-desktop-portal/portals/*.portal; do
    if grep -qi '^UseIn=.*\bgnome\b' "$portal"; then
        cp "$portal" "$E2E_WORK/portals/"
    fi
done
export XDG_DESKTOP_PORTAL_DIR="$E2E_WORK/portals"

if [ "$mode" = wayland ]; then
    # Mutter starts Xwayland only where the X sockets' folder is open to all, as X wants it
    # (1777); an X server started under a strict umask may have left it otherwise.
    if [ ! -d /tmp/.X11-unix ]; then
        mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true
    fi
    if [ "$(stat -c %a /tmp/.X11-unix)" != 1777 ] && [ -O /tmp/.X11-unix ]; then
        chmod 1777 /tmp/.X11-unix
    fi
    export WAYLAND_DISPLAY=gnome-bed
    gnome-shell --headless --wayland --wayland-display="$WAYLAND_DISPLAY" \
        --virtual-monitor 1280x800 >"$E2E_WORK/gnome-shell.log" 2>&1 &
    pids+=($!)
else
    mkfifo "$E2E_WORK/displayfd"
    exec {displayfd}<>"$E2E_WORK/displayfd"
    Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp -dpi 96 \
        >"$E2E_WORK/xvfb.log" 2>&1 &
    pids+=($!)
    display=""
    read -r -t 20 display <&"$displayfd" || true
    exec {displayfd}<&-
    [ -n "$display" ] || bed_give_up "Xvfb gave no display number"
    export DISPLAY=":$display"
    gnome-shell --x11 --replace >"$E2E_WORK/gnome-shell.log" 2>&1 &
    pids+=($!)
fi
shell_pid=${pids[-1]}

source "$here/lib.sh"
shell_ready() {
    kill -0 "$shell_pid" 2>/dev/null || bed_give_up "gnome-shell ended"
    [ "$(gnome_eval '!Main.layoutManager._startingUp && !Main.overview.visible' 2>/dev/null)" = true ]
}
wait_for 60 shell_ready || bed_give_up "gnome-shell did not come up"

if [ "$mode" = wayland ]; then
    # Xwayland takes the first free X display, and its own authority file.
    GNOME_XWAYLAND_DISPLAY=$(gnome_eval "imports.gi.GLib.getenv('DISPLAY')")
    XAUTHORITY=$(gnome_eval "imports.gi.GLib.getenv('XAUTHORITY')")
    export GNOME_XWAYLAND_DISPLAY XAUTHORITY
fi

# What D-Bus activation starts from here on runs on this desktop.
activation_env="'XDG_CURRENT_DESKTOP': 'GNOME', 'XDG_SESSION_TYPE': '$mode'"
for variable in WAYLAND_DISPLAY DISPLAY XAUTHORITY; do
    if [ -n "${!variable:-}" ]; then
        activation_env+=", '$variable': '${!variable}'"
    fi
done
if [ "$mode" = wayland ]; then
    activation_env+=", 'DISPLAY': '$GNOME_XWAYLAND_DISPLAY'"
fi
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment "{$activation_env}" >/dev/null

# Every call to the portal's backends, with the application id the portal gives each caller.
dbus-monitor --session "interface='org.freedesktop.impl.portal.RemoteDesktop'" \
    >"$E2E_WORK/portal-calls.log" 2>&1 &
pids+=($!)

# The portal and its backend, started here rather than by activation, so that they log where a
# row can read them; the backend first, or the portal would have the bus start a second one.
/usr/libexec/xdg-desktop-portal-gnome --verbose >"$E2E_WORK/portal-gnome.log" 2>&1 &
pids+=($!)
wait_for 20 name_owned org.freedesktop.impl.portal.desktop.gnome || bed_give_up "the GNOME portal backend did not start"
/usr/libexec/xdg-desktop-portal --verbose >"$E2E_WORK/portal.log" 2>&1 &
pids+=($!)
wait_for 20 name_owned org.freedesktop.portal.Desktop || bed_give_up "the portal did not start"

# The keyboard and pointer.
export GNOME_INPUT="$E2E_WORK/input" GNOME_INPUT_DONE="$E2E_WORK/input-done"
mkfifo "$GNOME_INPUT"
: >"$GNOME_INPUT_DONE"
/usr/bin/python3 "$here/mutter-input.py" "$GNOME_INPUT" "$GNOME_INPUT_DONE" >"$E2E_WORK/input.log" 2>&1 &
pids+=($!)
# Held open here (for reading too, so that the open never blocks), so that the driver sees no end
# of its commands between two writers.
exec {input_fd}<>"$GNOME_INPUT"
wait_for 10 grep -q '^0 ok' "$GNOME_INPUT_DONE" || bed_give_up "mutter's remote desktop took no session"

"$@"
