#!/usr/bin/env bash
# Runs a Plasma row, and runs it once more, in a new session, when Debian's
# xdg-desktop-portal-kde 5.27 crashed under it (KCrash in its log): the backend now and then
# crashes as it builds the consent dialog, and the row then tells nothing of Paradon. Any other
# failure stands, and so does a second crash.
#   again-if-portal-crashed.sh COMMAND [ARG...]
set -uo pipefail

output=$(mktemp "${TMPDIR:-/tmp}/plasma-row.XXXXXX")
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "KCrash: Application Name = xdg-desktop-portal-kde" "$output"; then
    echo "again-if-portal-crashed: xdg-desktop-portal-kde crashed; the row runs once more"
    "$@"
    status=$?
fi
exit "$status"
