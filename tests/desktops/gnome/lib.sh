# What scripts inside tests/desktops/gnome/with-gnome.sh use to drive and inspect the desktop.
# Sourced after `set -euo pipefail`.
#
# gnome_eval JS        the value of a JavaScript expression in the shell (its unsafe mode, for
#                      inspection only); fails when the shell reports an error
# gnome_keys KEYSYM... press and release each keysym (hexadecimal) through mutter's remote desktop
# gnome_type TEXT      type TEXT's characters there
# gnome_click X Y      click the left button at X,Y of the screen
# gnome_press KEYSYM, gnome_release KEYSYM
# Each returns once mutter has answered every call of it.

gnome_eval() {
    local reply
    reply=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1") || return 1
    # (true, 'VALUE') with the value as JSON inside a GVariant string.
    case "$reply" in
        "(true, "*) ;;
        *) echo "$reply" >&2; return 1 ;;
    esac
    /usr/bin/python3 - "$reply" <<'PY'
import ast, json, sys
text = sys.argv[1]
value = ast.literal_eval(text[len("(true, "):-1]) if text != "(true, '')" else ""
try:
    value = json.loads(value)
except ValueError:
    pass
print(value if not isinstance(value, bool) else str(value).lower())
PY
}

gnome_input_count=0
gnome_input() {
    gnome_input_count=$((gnome_input_count + 1))
    local id="$$.$gnome_input_count" deadline=$((SECONDS + 20)) answer
    printf '%s %s\n' "$id" "$*" >"$GNOME_INPUT"
    until answer=$(grep -m1 "^$id " "$GNOME_INPUT_DONE"); do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "gnome_input: no answer to '$*'" >&2
            return 1
        fi
        sleep 0.02
    done
    [ "$answer" = "$id ok" ] || { echo "gnome_input: $answer" >&2; return 1; }
}
gnome_keys() { gnome_input keys "$@"; }
gnome_type() { gnome_input type "$1"; }
gnome_click() { gnome_input click "$1" "$2"; }
gnome_press() { gnome_input press "$1"; }
gnome_release() { gnome_input release "$1"; }
