#!/usr/bin/env bash
# Makes the README's picture of a page in a browser: the sample CUSTOMER.DBF documented by the
# command line in the demo work area's path, its cells filled in, served over HTTP on the
# loopback (so the page's own charset declaration is what the browser goes by) and taken by
# headless Chromium. Needs chromium on PATH (Debian's package chromium) and python3.
#   scripts/page-picture.sh [PROGRAM [OUTPUT]]
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
program=$(realpath "${1:-$source_dir/build/app/tabledoc}")
output=$(realpath -m "${2:-$source_dir/docs/page-in-browser.png}")
for tool in chromium python3 convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
done

# The same short fixed home as scripts/screenshot.sh, because the path is part of the page.
home="${TMPDIR:-/tmp}/home"
if [ -e "$home" ]; then
    echo "$home is in the way: remove it first" >&2
    exit 1
fi
work=$(mktemp -d)
server=""
finish() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$home" "$work"
}
trap finish EXIT

tables="$home/.local/share/tabledoc/demo/tables"
mkdir -p "$tables"
cp "$source_dir"/examples/CUSTOMER.* "$tables/"
"$program" document -o "$work/page.html" "$tables/CUSTOMER.DBF"

# The cells, in the order they stand on the page: Alias, Description, then one a field.
cells=(
    "CUSTOMERS"
    "Everyone who has bought from us, one row each; the café’s regulars too."
    "Customer number, given in order of first purchase"
    "Full name as written on invoices"
    "City of the delivery address"
    "Date of birth, for the loyalty programme"
    "Credit limit in euros"
    "False once the account is closed"
    "Free notes from the sales team"
)
CELLS="$(printf '%s\n' "${cells[@]}")" perl -CSD -0pi -e '
    use Encode;
    my @cells = split /\n/, Encode::decode("UTF-8", $ENV{CELLS});
    my $i = 0;
    s{(<td width="(?:50|45)%">)(</td>)}{$1 . ($cells[$i++] // "") . $2}ge;
' "$work/page.html"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/page.html')" \
        2>/dev/null && break
    sleep 0.1
done

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --hide-scrollbars --window-size=1000,360
    --user-data-dir="$work/profile")
# Chromium will not start as root without it; a user's run keeps the sandbox.
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
chromium "${flags[@]}" --screenshot="$work/page.png" "http://127.0.0.1:$port/page.html" \
    >/dev/null 2>&1
mkdir -p "$(dirname "$output")"
convert "$work/page.png" -colors 64 -strip "PNG8:$output"
echo "wrote $output ($(stat -c %s "$output") bytes)"
