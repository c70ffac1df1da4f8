#!/usr/bin/env bash
# Makes the README's pictures: the real program under Xvfb (1280x800) and openbox, started in
# the demo work area as ./run starts it, documents the sample CUSTOMER.DBF through its own
# dialogs, the save is cancelled, and the screen is taken; then Ctrl+E opens the Describe
# panel, three descriptions are typed into its grid, and its grid and its preview are taken.
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
# PROGRAM defaults to build/app/tabledoc, OUTPUT to docs/screenshot.png; the panel's pictures
# go beside OUTPUT as describe-grid.png and describe-preview.png.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
program=$(realpath "${1:-$source_dir/build/app/tabledoc}")
output=$(realpath -m "${2:-$source_dir/docs/screenshot.png}")
for tool in Xvfb xauth openbox xdotool xwininfo xprop import convert; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "$tool is not installed (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# A short fixed home, because the demo's path is part of the page in the picture.
home="${TMPDIR:-/tmp}/home"
if [ -e "$home" ]; then
    echo "$home is in the way: remove it first" >&2
    exit 1
fi

# shellcheck source=tests/e2e/xdisplay.sh
. "$source_dir/tests/e2e/xdisplay.sh"
finish() {
    xs_stop
    rm -rf "$home"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

xs_start 1280x800
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$home"
# The demo work area exactly as ./run makes it; run-demo.sh becomes the program itself.
xs_start_app "$source_dir/scripts/run-demo.sh" "$home" "$program"
xs_wait_window '^Wizard for documentation of tables' "the main window" $((2 * XS_TIMEOUT))
main=$XS_FOUND
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
# The bare name: the dialog starts in the work area.
xs_type_into "$XS_FOUND" CUSTOMER.DBF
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
# shot FILE: the screen into FILE.
shot() {
    import -window root "$XS_DIR/screen.png"
    # A palette of 64 colours keeps the file small; the window has few colours of its own.
    convert "$XS_DIR/screen.png" -colors 64 -strip "PNG8:$1"
    echo "wrote $1 ($(stat -c %s "$1") bytes)"
}
shot "$output"

# The grid at the page's first empty cell: three descriptions typed, each ended with Return.
xs_key "$main" ctrl+e
for words in "Customers" "The people and firms we sell to" "Customer number, given by the accounts office"; do
    xdotool type --delay 20 -- "$words"
    xdotool key Return
done
xdotool mousemove 1279 799
sleep 1
shot "$(dirname "$output")/describe-grid.png"
# The same page as a browser shows it, in the panel's second tab (Alt+P).
xs_key "$main" alt+p
sleep 1
shot "$(dirname "$output")/describe-preview.png"
