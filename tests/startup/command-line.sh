#!/usr/bin/env bash
# The real binary's command line, without any display: options, exit statuses, and what it says
# when no display, a dead X display or a dead Wayland display is all it has. Never an abort.
#   command-line.sh PARADON
set -uo pipefail
paradon=${1:?path of the paradon binary}
work=$(mktemp -d "${TMPDIR:-/tmp}/paradon-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

# An X display number nobody serves: no socket and no lock file.
dead=50
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do
    dead=$((dead + 1))
done

failures=0
# case NAME STATUS STREAM PATTERN ENV... -- ARG...
#   runs paradon with only ENV set (besides PATH and its own runtime folder), expects the exit
#   STATUS and a line matching PATTERN (grep -E) on STREAM (out or err; the other stays empty).
case_() {
    local name=$1 status=$2 stream=$3 pattern=$4
    shift 4
    local env=()
    while [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    shift
    local actual=0
    timeout 20 env -i PATH="$PATH" XDG_RUNTIME_DIR="$work/runtime" "${env[@]}" \
        "$paradon" "$@" >"$work/out" 2>"$work/err" || actual=$?
    local other=out
    [ "$stream" = out ] && other=err
    local problem=""
    if [ "$actual" -ne "$status" ]; then
        problem="exit status $actual, not $status"
    elif ! grep -qE -- "$pattern" "$work/$stream"; then
        problem="std$stream has no line matching '$pattern'"
    elif [ -s "$work/$other" ]; then
        problem="std$other is not empty"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL $name: $problem"
        sed 's/^/    stdout: /' "$work/out"
        sed 's/^/    stderr: /' "$work/err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

no_x="DISPLAY tanımlı değil"
dead_x="X ekranı :$dead açılamadı"
dead_wl="Wayland ekranı nothing-here açılamadı \\($work/runtime/nothing-here\\)"

#     name                         status stream pattern                                  env -- args
case_ help                         0 out '^Kullanım: paradon \[--new-instance\]$'          -- --help
case_ help-short                   0 out '^  -h, --help'                                  -- -h
case_ version                      0 out '^Paradon [0-9]+\.[0-9]+\.[0-9]+$'               -- --version
case_ version-about-box            0 out '"Versiyon 1\.0" ve "Rev 0\.0\.2"'              -- --version
case_ version-then-help            0 out '^Paradon [0-9]'                                 -- --version --help
case_ help-with-new-instance       0 out '^Kullanım'                                      -- --new-instance --help
case_ help-on-dead-display         0 out '^Kullanım'                  DISPLAY=:$dead      -- --help
case_ unknown-option               2 err '^paradon: bilinmeyen seçenek: --bogus$'         -- --bogus
case_ unknown-after-help           2 err '^paradon: bilinmeyen seçenek: -x$'              -- --help -x
case_ unknown-points-to-help       2 err '^Ayrıntılar için: paradon --help$'              -- --bogus
case_ qt-option-not-taken          2 err 'bilinmeyen seçenek: -platform$'                 -- -platform offscreen
case_ stray-argument               2 err '^paradon: fazladan bağımsız değişken: extra$'   -- extra
case_ no-display                   1 err "$no_x"                                          --
case_ no-display-new-instance      1 err "$no_x"                                          -- --new-instance
case_ dead-x                       1 err "$dead_x"                    DISPLAY=:$dead      --
case_ dead-x-screen                1 err "X ekranı :$dead.0 açılamadı" DISPLAY=:$dead.0   --
case_ dead-x-chosen                1 err "$dead_x"                    DISPLAY=:$dead QT_QPA_PLATFORM=xcb --
case_ dead-wayland                 1 err "$dead_wl; $no_x"            WAYLAND_DISPLAY=nothing-here --
case_ dead-wayland-and-x           1 err "$dead_wl; $dead_x"          WAYLAND_DISPLAY=nothing-here DISPLAY=:$dead --
case_ dead-wayland-session         1 err "Wayland ekranı wayland-0 açılamadı" XDG_SESSION_TYPE=wayland DISPLAY=:$dead --
case_ dead-wayland-chosen          1 err "^paradon: .*$dead_wl\\.$"   QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nothing-here DISPLAY=:$dead --
case_ message-says-what-to-do      1 err "masaüstü oturumunda çalıştırın" DISPLAY=:$dead  --

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "PASS: every command line case"
