#!/bin/sh
# Installs the Debian packages tabledoc needs; does nothing when they are all there already.
#   scripts/install-deps.sh run      building and running the program (./run)
#   scripts/install-deps.sh package  that, and what making the Debian package needs
#   scripts/install-deps.sh test     all that, and the tools of the tests, fuzzer and CI (./test)
# Works on a bare Debian 12: as root directly, otherwise through sudo.
set -eu

run_packages="build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev"
package_packages="$run_packages dpkg-dev file"
test_packages="$package_packages
    pkg-config clang-14 clang-format-14 libclang-rt-14-dev libqt6svg6
    libgtest-dev libbenchmark-dev pxlib-dev libshp-dev
    xvfb xauth xdotool openbox x11-utils procps imagemagick fonts-dejavu-core
    desktop-file-utils appstream
    sqlite3 postgresql mariadb-server chromium default-jre-headless graphviz python3-dbf"

case "${1:-}" in
run) packages=$run_packages ;;
package) packages=$package_packages ;;
test) packages=$test_packages ;;
*)
    echo "usage: $0 run|package|test" >&2
    exit 2
    ;;
esac

# The site's tests drive Chromium with Playwright and check pages with the Nu HTML Checker,
# both from npm, as tests/site/package-lock.json pins them.
npm_packages() {
    [ "$1" = test ] || return 0
    site="$(cd "$(dirname "$0")/.." && pwd)/tests/site"
    if [ ! -f "$site/node_modules/.package-lock.json" ] ||
        ! cmp -s "$site/package-lock.json" "$site/.installed-lock.json"; then
        echo "Installing the npm packages of tests/site"
        (cd "$site" && npm ci --no-audit --no-fund --loglevel=error &&
            cp package-lock.json .installed-lock.json)
    fi
}

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
# Node.js from Debian, unless a node and an npm of another origin are there already.
if [ "$1" = test ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi
if [ -z "$missing" ]; then
    npm_packages "$1"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "These Debian packages are missing:$missing" >&2
    echo "Installing them needs root, and sudo is not installed. Run this again as root" >&2
    echo "(for example: su -c '$0 $1'), or install them with: apt-get install$missing" >&2
    exit 1
fi

echo "Installing:$missing"
# A fresh desktop often runs its own updates at first: wait for them rather than fail.
wait_for_lock="-o DPkg::Lock::Timeout=600"
# shellcheck disable=SC2086 # one word per option and package
$as_root apt-get $wait_for_lock update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get $wait_for_lock install -y \
    --no-install-recommends $missing
npm_packages "$1"
