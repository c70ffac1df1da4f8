#!/usr/bin/env bash
# Builds the Debian package from build/, installs it with apt-get, checks that the program
# and its desktop entry are where the package says, starts the installed program under Xvfb,
# and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tabledoc_*_amd64.deb)
echo "built $deb"
dpkg-deb --field "$deb" Package Version Depends

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y tabledoc >/dev/null' EXIT

listed=$(dpkg -L tabledoc)
for f in /usr/bin/tabledoc /usr/share/applications/tabledoc.desktop \
    /usr/share/icons/hicolor/scalable/apps/tabledoc.svg \
    /usr/share/icons/hicolor/48x48/apps/tabledoc.png \
    /usr/share/tabledoc/examples/CUSTOMER.DBF; do
    grep -qx "$f" <<<"$listed" || { echo "the package does not list $f"; exit 1; }
    [ -e "$f" ] || { echo "$f is listed but not installed"; exit 1; }
done
desktop-file-validate /usr/share/applications/tabledoc.desktop

# The installed program must start and keep running until it is stopped.
work=$(mktemp -d)
status=0
(cd "$work" && timeout 8 xvfb-run -a /usr/bin/tabledoc) || status=$?
rm -rf "$work"
if [ "$status" -ne 124 ]; then
    echo "the installed program ended by itself with status $status"
    exit 1
fi
echo "package installs and the program starts"
