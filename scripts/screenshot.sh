#!/usr/bin/env bash
# Makes the README's picture: the real program under Xvfb (1280x800) and openbox documents a
# dBase table through its own dialogs, the save is cancelled, and the screen is taken.
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
# PROGRAM defaults to build/app/tabledoc, OUTPUT to docs/screenshot.png.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
program=$(realpath "${1:-$source_dir/build/app/tabledoc}")
output=$(realpath -m "${2:-$source_dir/docs/screenshot.png}")
fixture="$source_dir/tests/fixtures/luads__php-xbase/dBase/dBaseIV.dbf"
for tool in Xvfb xauth openbox xdotool xwininfo xprop import convert; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "$tool is not installed (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# A short fixed folder, because its path is part of the page in the picture.
demo="${TMPDIR:-/tmp}/tabledoc-demo"
if [ -e "$demo" ]; then
    echo "$demo is in the way: remove it first" >&2
    exit 1
fi

# shellcheck source=tests/e2e/xsession.sh
. "$source_dir/tests/e2e/xsession.sh"
finish() {
    xs_stop
    rm -rf "$demo"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

xs_start 1280x800
mkdir -p "$demo/tables"
cp "$fixture" "$demo/tables/PERSONS.DBF"
printf '%s\r\n' "$demo/tables" >"$demo/InitDir.INI"

xs_start_app "$program" "$demo"
xs_wait_window '^Wizard for documentation of tables' "the main window" $((2 * XS_TIMEOUT))
main=$XS_FOUND
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
# The bare name: the dialog starts in the work area.
xs_type_into "$XS_FOUND" PERSONS.DBF
xs_wait_window '^Save As$' "the save dialog after documenting the table"
xs_key "$XS_FOUND" Escape
xs_wait_gone "$XS_FOUND" "the save dialog"
# Three wheel notches of three lines each from the top: the table's path, the field table's
# heading and its first rows in view. Then the mouse out of the way.
xdotool mousemove --window "$main" 900 500 click 1
xdotool key ctrl+Home
xdotool click --repeat 3 --delay 100 5
xdotool mousemove 1279 799
sleep 1 # lets the last repaint land; nothing is checked by it

mkdir -p "$(dirname "$output")"
import -window root "$XS_DIR/screen.png"
# A palette of 64 colours keeps the file small; the window has few colours of its own.
convert "$XS_DIR/screen.png" -colors 64 -strip "PNG8:$output"
echo "wrote $output ($(stat -c %s "$output") bytes)"
