# What the end-to-end scripts share. Each sources it after `set -euo pipefail`:
#   source "$(dirname "$0")/../e2e/lib.sh"
#
# e2e_scratch [FOLDER] $work, a scratch folder, and $pids, for the background processes the
#                      script starts; at exit the processes are stopped, the last started first,
#                      and the folder removed. With FOLDER (a bed's), $work is that folder, which
#                      its owner removes.
# fail MESSAGE...      "FAIL (WHAT): MESSAGE" on stderr, then every *.log file of the run, each
#                      line marked with its file's name, and exit 1 (or $e2e_fail_status). WHAT
#                      is what the script's e2e_what prints (its scenario, its run; left out when
#                      it has none). The logs are those in $e2e_logs, by default $work or else
#                      $E2E_WORK.
# wait_for SECONDS COMMAND...
#                      runs COMMAND until it succeeds, every $e2e_poll seconds (0.05 unless the
#                      script sets it) for at most SECONDS; fails if it never did.
# eventually COMMAND...
#                      wait_for with at least five seconds (SECONDS counts whole seconds).
#
# On an X desktop (with-desktop.sh), with the script's own search_windows (xdotool search with
# the retries the script needs) and $window, the program's main window:
# visible_window NAME  the first shown window whose name matches; is_visible NAME: there is one
# active_is WINDOW     WINDOW has the keyboard focus
# logged TEXT          the program's log ($work/program.log) holds TEXT
# tray_icon            the program's XEmbed tray icon, docked (nothing while it is not)
# has_tray_icon        there is one; sets $icon to it

e2e_scratch() {
    if [ "$#" -gt 0 ]; then
        work=$1
        e2e_keep_work=1
    else
        work=$(mktemp -d)
    fi
    pids=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local status=$? i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    [ -n "${work:-}" ] && [ -z "${e2e_keep_work:-}" ] && rm -rf "$work"
    exit "$status"
}

fail() {
    local what="" log
    if declare -F e2e_what >/dev/null; then
        what=" ($(e2e_what))"
    fi
    echo "FAIL$what: $*" >&2
    for log in "${e2e_logs:-${work:-${E2E_WORK:-}}}"/*.log; do
        [ -f "$log" ] && sed "s|^|  $(basename "$log" .log): |" "$log" >&2
    done
    exit "${e2e_fail_status:-1}"
}

wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep "${e2e_poll:-0.05}"
    done
}

eventually() {
    wait_for 6 "$@"
}

visible_window() { search_windows --onlyvisible --name "$1" | head -1; }
is_visible() { [ -n "$(visible_window "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Asks the window manager to activate window $1 and waits until it is active. xdotool's wait
# dies of BadWindow when, under load, no window is active for a moment (it then asks a property
# of window 0): it is asked again.
activate() {
    local try
    for try in 1 2 3; do
        xdotool windowactivate --sync "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
logged() { grep -q "$1" "$work/program.log"; }

# Qt's XEmbed window: a small square window of the program's class that is not the main window.
tray_icon() {
    local candidate
    for candidate in $(search_windows --class '^paradon$'); do
        [ "$candidate" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null)" || continue
        if [ "$WIDTH" -ge 8 ] && [ "$WIDTH" -le 64 ] && [ "$WIDTH" = "$HEIGHT" ]; then
            echo "$candidate"
            return
        fi
    done
}
has_tray_icon() {
    icon=$(tray_icon)
    [ -n "$icon" ]
}

# The processes of the program under test ($program) that carry this run's mark (E2E_RUN=$work,
# exported by the row): the program and what it forked.
program_pids() {
    local pid
    for pid in $(pidof -- "$(readlink -f "$program")"); do
        grep -qzxF "E2E_RUN=$work" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
    done
    return 0
}
# The process that keeps the clipboard after the program ($program_pid) has gone: its fork.
keeper_pids() { program_pids | grep -vx "$program_pid" || true; }
no_keeper() { [ -z "$(keeper_pids)" ]; }
# Another program takes the clipboard with "newer" (the row's copy_text): the keeper is gone
# soon after, whatever its readers do. The row reads the clipboard with clipboard_text.
expect_keeper_leaves() {
    copy_text newer
    local started=$SECONDS
    if ! wait_for 15 no_keeper; then
        kill $(keeper_pids) 2>/dev/null || true
        fail "the keeper still ran $((SECONDS - started)) s after another program took the clipboard"
    fi
    echo "  the keeper left $((SECONDS - started)) s after another program took the clipboard"
    [ "$(clipboard_text)" = newer ] || fail "the clipboard holds '$(clipboard_text)', not newer"
}
