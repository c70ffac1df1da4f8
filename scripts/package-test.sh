#!/usr/bin/env bash
# Builds the Debian package from build/, installs it with apt-get, checks that the program,
# its desktop entry, AppStream metainfo, man page and the documents the man page names are
# where the package says and valid, starts the installed program under Xvfb, and removes the
# package again.
set -euo pipefail
cd "$(dirname "$0")/.."
apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if [ "$(id -u)" -ne 0 ]; then
    apt_get=(sudo "${apt_get[@]}")
fi

(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tabledoc_*_amd64.deb)
echo "built $deb"
dpkg-deb --field "$deb" Package Version Depends

"${apt_get[@]}" install -y --no-install-recommends "./$deb" >/dev/null
trap '"${apt_get[@]}" remove -y tabledoc >/dev/null' EXIT

listed=$(dpkg -L tabledoc)
metainfo=/usr/share/metainfo/io.github.tabledoc.metainfo.xml
expected=(/usr/bin/tabledoc /usr/share/applications/tabledoc.desktop "$metainfo"
    /usr/share/icons/hicolor/scalable/apps/tabledoc.svg
    /usr/share/icons/hicolor/48x48/apps/tabledoc.png
    /usr/share/tabledoc/examples/CUSTOMER.DBF
    /usr/share/doc/tabledoc/README.md /usr/share/doc/tabledoc/docs/json.md
    /usr/share/doc/tabledoc/docs/dictionary.md /usr/share/doc/tabledoc/docs/command-line.md)
# The man page is expected once the source has one.
if [ -e packaging/tabledoc.1 ]; then
    man_page=$(grep -xE '/usr/share/man/man1/tabledoc\.1(\.gz)?' <<<"$listed") ||
        { echo "the source has packaging/tabledoc.1 but the package does not list it"; exit 1; }
    expected+=("$man_page")
fi
for f in "${expected[@]}"; do
    grep -qx "$f" <<<"$listed" || { echo "the package does not list $f"; exit 1; }
    [ -e "$f" ] || { echo "$f is listed but not installed"; exit 1; }
done
desktop-file-validate /usr/share/applications/tabledoc.desktop
if [ -n "${man_page:-}" ]; then
    zcat -f "$man_page" | grep -q '^\.TH' || { echo "$man_page is not a man page"; exit 1; }
fi
appstreamcli validate --no-net "$metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
if [ -z "$launchable" ] || [ ! -e "/usr/share/applications/$launchable" ]; then
    echo "the metainfo launches '$launchable', which the package does not install"
    exit 1
fi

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
