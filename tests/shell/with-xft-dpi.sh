#!/usr/bin/env bash
# Runs a command with the X server's Xft.dpi set, as GNOME and Plasma on X11 set it for a screen
# scale (144 for 150 %); Qt reads it when it connects and scales its windows by it.
#   with-xft-dpi.sh DPI COMMAND [ARG...]     (inside tests/e2e/with-desktop.sh)
set -euo pipefail
dpi=$1
shift
command -v xrdb >/dev/null || {
    echo "with-xft-dpi: xrdb is missing (scripts/install-deps --tests installs it)" >&2
    exit 2
}
# No preprocessor: a single resource needs none, and cpp may not be installed.
echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
exec "$@"
