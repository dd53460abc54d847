#!/usr/bin/env bash
# Runs a command inside a Plasma Wayland session of its own, from Debian's own packages: KWin on
# its virtual output with XWayland, a private session bus with an accessibility bus, and on it
# xdg-desktop-portal with only its KDE backend. The portal's consent dialog is answered over
# AT-SPI as a user would answer it (consent-answerer.py), and keys are pressed through KWin's
# fake-input protocol (plasma-keys). Headless, as root, with no systemd.
#
#   with-plasma.sh PLASMA_KEYS COMMAND [ARG...]
#
# Settings, from the environment:
#   PLASMA_LAYOUTS    keyboard layouts, e.g. "us,tr" (default: KWin's own, us), as kxkbrc lists
#                     them
#   PLASMA_LAYOUT     the index of the one active at start (default 0)
#   PLASMA_CONSENT    share (default) or cancel: how the consent dialog is answered
#   PLASMA_SHELL      1: plasmashell too, the desktop with its panel and system tray, which hosts
#                     the programs' StatusNotifierItems (plasmashell.log; PLASMA_SHELL_PID is its
#                     process). It takes a while to start, so only the rows that need it ask.
#
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, DISPLAY and
# XAUTHORITY (KWin's XWayland), PLASMA_KEYS, E2E_WORK (a scratch folder removed afterwards, whose
# *.log files are the desktop's logs: kwin.log, portal.log (xdg-desktop-portal),
# portal-kde.log (its KDE backend), consent.log (each dialog seen and the button pressed)), and
# the helper ../in-app-scope.sh, which starts a program the way Plasma's launcher does.
set -euo pipefail

if [ "$#" -lt 2 ]; then
    echo "usage: $0 PLASMA_KEYS COMMAND [ARG...]" >&2
    exit 2
fi
PLASMA_KEYS=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
portal=/usr/libexec/xdg-desktop-portal
portal_kde=""
for candidate in /usr/lib/*/libexec/xdg-desktop-portal-kde /usr/libexec/xdg-desktop-portal-kde; do
    [ -x "$candidate" ] && portal_kde=$candidate && break
done
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
for tool in /usr/bin/kwin_wayland "$portal" "$portal_kde" "$launcher" /usr/bin/Xwayland \
    /usr/bin/wl-copy "$PLASMA_KEYS"; do
    if [ ! -x "$tool" ]; then
        echo "with-plasma: ${tool:-a program} is missing (scripts/install-deps --tests installs it)" >&2
        exit 2
    fi
done

source "$here/../../e2e/lib.sh"
source "$here/../lib.sh"
bed_start plasma
export PLASMA_KEYS

unset DISPLAY WAYLAND_DISPLAY XAUTHORITY NO_AT_BRIDGE
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
export KDE_SESSION_VERSION=5 DESKTOP_SESSION=plasmawayland

# The keyboard layouts KWin reads at start, as Plasma's keyboard settings write them.
if [ -n "${PLASMA_LAYOUTS:-}" ]; then
    cat >"$XDG_CONFIG_HOME/kxkbrc" <<EOF
[Layout]
LayoutList=$PLASMA_LAYOUTS
Use=true
EOF
fi

# The bus activates only what is listed here: the portal and its KDE backend are started by
# hand, with this session's environment, and no other desktop's backend can be activated on it.
mkdir "$E2E_WORK/services"
cat >"$E2E_WORK/services/org.freedesktop.impl.portal.PermissionStore.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.impl.portal.PermissionStore
Exec=/usr/libexec/xdg-permission-store
EOF
bed_session_bus "$E2E_WORK/services"
on_bus() { bus_names "$DBUS_SESSION_BUS_ADDRESS" >/dev/null && name_owned "$1"; }

# The accessibility bus, through which the consent dialog is read and answered.
"$launcher" --launch-immediately >"$E2E_WORK/a11y.log" 2>&1 &
pids+=($!)
a11y_address=""
a11y_up() {
    a11y_address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^('\(.*\)',)$/\1/p")
    [ -n "$a11y_address" ]
}
wait_for 10 a11y_up || bed_give_up "the accessibility bus did not come up"
# What runs on it (the consent dialog's readers) is ended with the bed.
bed_bus "$a11y_address"

# Debian's kwin_wayland carries the file capability cap_sys_resource, which a container's
# bounding set may lack (exec then fails): a copy without it. KWin uses its own Qt platform
# plugin only in a binary of that name.
mkdir "$E2E_WORK/kwin"
cp /usr/bin/kwin_wayland "$E2E_WORK/kwin/kwin_wayland"
# KWin starts the program named after its options once XWayland is up, with DISPLAY and
# XAUTHORITY set for it: it writes them down for the command.
cat >"$E2E_WORK/kwin/session-started" <<'EOF'
#!/bin/sh
printf '%s\n%s\n' "$DISPLAY" "$XAUTHORITY" >"$XDG_RUNTIME_DIR/xwayland.tmp"
mv "$XDG_RUNTIME_DIR/xwayland.tmp" "$XDG_RUNTIME_DIR/xwayland"
EOF
chmod 755 "$E2E_WORK/kwin/session-started"
export WAYLAND_DISPLAY=wayland-plasma
# KWIN_COMPOSE=Q: the software renderer, there being no GPU. The permission checks would let only
# programs that Plasma ships use the fake-input protocol.
KWIN_COMPOSE=Q KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
    "$E2E_WORK/kwin/kwin_wayland" --virtual --width 1280 --height 800 --socket "$WAYLAND_DISPLAY" \
    --xwayland --no-lockscreen --no-global-shortcuts --no-kactivities \
    "$E2E_WORK/kwin/session-started" >"$E2E_WORK/kwin.log" 2>&1 &
kwin_pid=$!
pids+=("$kwin_pid")
kwin_up() {
    kill -0 "$kwin_pid" 2>/dev/null || bed_give_up "KWin ended"
    test -s "$XDG_RUNTIME_DIR/xwayland"
}
wait_for 30 kwin_up || bed_give_up "KWin and its XWayland did not come up"
{
    read -r DISPLAY
    read -r XAUTHORITY
} <"$XDG_RUNTIME_DIR/xwayland"
export DISPLAY XAUTHORITY
if [ -n "${PLASMA_LAYOUTS:-}" ] && [ "${PLASMA_LAYOUT:-0}" != 0 ]; then
    # KWin serves its layouts under the name org.kde.keyboard once there are two.
    layouts() {
        gdbus call --session --dest org.kde.keyboard --object-path /Layouts \
            --method "org.kde.KeyboardLayouts.$1" "${@:2}"
    }
    wait_for 10 layouts getLayoutsList >/dev/null || bed_give_up "KWin offers no keyboard layouts"
    layouts setLayout "$PLASMA_LAYOUT" >/dev/null
    [ "$(layouts getLayout)" = "(uint32 $PLASMA_LAYOUT,)" ] ||
        bed_give_up "KWin did not switch to layout $PLASMA_LAYOUT: $(layouts getLayoutsList)"
fi

# The portal's KDE backend, a Qt program whose dialogs are read over AT-SPI, and the portal, which
# reads its backends from a folder that holds only the KDE one.
QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    QT_LOGGING_RULES="xdp-kde-*=true" \
    "$portal_kde" >"$E2E_WORK/portal-kde.log" 2>&1 &
portal_kde_pid=$!
pids+=("$portal_kde_pid")
kde_portal_up() {
    kill -0 "$portal_kde_pid" 2>/dev/null || bed_give_up "the KDE portal ended"
    on_bus org.freedesktop.impl.portal.desktop.kde
}
wait_for 15 kde_portal_up || bed_give_up "the KDE portal did not start"
mkdir "$E2E_WORK/portals"
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$E2E_WORK/portals/"
XDG_DESKTOP_PORTAL_DIR="$E2E_WORK/portals" "$portal" --verbose >"$E2E_WORK/portal.log" 2>&1 &
portal_pid=$!
pids+=("$portal_pid")
portal_up() {
    kill -0 "$portal_pid" 2>/dev/null || bed_give_up "xdg-desktop-portal ended"
    on_bus org.freedesktop.portal.Desktop
}
wait_for 15 portal_up || bed_give_up "xdg-desktop-portal did not start"

if [ "${PLASMA_SHELL:-0}" = 1 ]; then
    # What plasmashell needs on the bus: started by D-Bus activation these would lack the
    # session's display and abort, so they are started here, each waited for by its name.
    start_on_bus() {
        local name=$1 log=$2
        shift 2
        QT_QPA_PLATFORM=wayland "$@" >"$E2E_WORK/$log.log" 2>&1 &
        local pid=$!
        pids+=("$pid")
        started() {
            kill -0 "$pid" 2>/dev/null || bed_give_up "$log ended"
            on_bus "$name"
        }
        wait_for 30 started || bed_give_up "$log did not start"
    }
    activity_manager=""
    for candidate in /usr/lib/*/libexec/kactivitymanagerd /usr/libexec/kactivitymanagerd; do
        [ -x "$candidate" ] && activity_manager=$candidate && break
    done
    for tool in "$activity_manager" /usr/bin/kded5 /usr/bin/kglobalaccel5 /usr/bin/plasmashell; do
        [ -x "$tool" ] || bed_give_up "${tool:-kactivitymanagerd} is missing" \
            "(scripts/install-deps --tests installs it)"
    done
    start_on_bus org.kde.ActivityManager kactivitymanagerd "$activity_manager"
    start_on_bus org.kde.kglobalaccel kglobalaccel5 /usr/bin/kglobalaccel5
    # kded5 serves the StatusNotifierWatcher (its module statusnotifierwatcher), with which the
    # programs' items and plasmashell's host register.
    start_on_bus org.kde.kded5 kded5 /usr/bin/kded5
    # On the accessibility bus, where the row presses its panel's buttons as a screen reader does.
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        start_on_bus org.kde.plasmashell plasmashell /usr/bin/plasmashell --no-respawn
    PLASMA_SHELL_PID=${pids[-1]}
    export PLASMA_SHELL_PID
    # The shell is ready for the programs' icons once its system tray's host has registered.
    tray_host_up() {
        kill -0 "$PLASMA_SHELL_PID" 2>/dev/null || bed_give_up "plasmashell ended"
        gdbus call --session --dest org.kde.StatusNotifierWatcher \
            --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
            org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null |
            grep -q true
    }
    wait_for 120 tray_host_up || bed_give_up "plasmashell's system tray did not come up"
fi

/usr/bin/python3 "$here/consent-answerer.py" "${PLASMA_CONSENT:-share}" \
    "$E2E_WORK/consent.log" 2>"$E2E_WORK/consent-answerer.log" &
pids+=($!)
wait_for 10 test -f "$E2E_WORK/consent.log" || bed_give_up "the consent answerer did not start"

"$@"
