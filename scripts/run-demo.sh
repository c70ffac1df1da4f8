#!/usr/bin/env bash
# Starts tabledoc in its demo work area: a folder of the user's own (nothing in the checkout
# changes) holding copies of the sample tables and an InitDir.INI that points at them.
#   scripts/run-demo.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
examples="$(cd "$(dirname "$0")/../examples" && pwd)"
# Without a desktop Qt aborts with advice to reinstall, which misleads; say what is missing.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "tabledoc's window needs a graphical desktop: start it from a terminal there" \
        "(neither DISPLAY nor WAYLAND_DISPLAY is set). The program is $program." >&2
    exit 1
fi
demo="${TABLEDOC_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tabledoc/demo}"

mkdir -p "$demo/tables"
# The tables with their memo files, indexes and database container.
find "$examples" -maxdepth 1 -type f \( -iname '*.db*' -o -iname '*.fpt' -o -iname '*.mb' \
    -o -iname '*.cdx' -o -iname '*.dct' \) -exec cp -n -t "$demo/tables" {} +
if [ ! -e "$demo/InitDir.INI" ]; then
    printf '%s\r\n' "$demo/tables" > "$demo/InitDir.INI"
fi

echo "tabledoc demo work area: $demo"
cd "$demo"
exec "$program"
