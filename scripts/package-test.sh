#!/usr/bin/env bash
# Builds the two Debian packages from build/ and checks them: tabledoc-cli depends on nothing
# but the C and C++ runtime, tabledoc on tabledoc-cli of its version; no file is in both, and
# together they hold everything the build installs. Installs tabledoc-cli alone and runs its
# commands on the sample tables, then installs tabledoc and checks its desktop entry, AppStream
# metainfo, icon and samples, starts the installed window under Xvfb, and removes both again.
set -euo pipefail
cd "$(dirname "$0")/.."
apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if [ "$(id -u)" -ne 0 ]; then
    apt_get=(sudo "${apt_get[@]}")
fi
fail() {
    echo "$*"
    exit 1
}

version=$(sed -n 's/^project(tabledoc VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -f build/tabledoc_*.deb build/tabledoc-cli_*.deb
(cd build && cpack -G DEB >/dev/null)
cli_deb=build/tabledoc-cli_${version}_amd64.deb
window_deb=build/tabledoc_${version}_amd64.deb
for deb in "$cli_deb" "$window_deb"; do
    [ -f "$deb" ] || fail "the package build made no $deb"
    echo "built $deb"
    dpkg-deb --field "$deb" Package Version Depends
done

# tabledoc-cli: the C and C++ runtime only, whatever dpkg-shlibdeps finds.
cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
IFS=',' read -ra dependencies <<<"$cli_depends"
for dependency in "${dependencies[@]}"; do
    name=$(awk '{print $1}' <<<"$dependency")
    case $name in
    libc6 | libgcc-s1 | libstdc++6) ;;
    *) fail "tabledoc-cli depends on $name, which is not the C or C++ runtime" ;;
    esac
done
if grep -qiE 'qt|libx|xcb|libgl|libegl|libopengl|wayland|xkb|fontconfig' <<<"$cli_depends"; then
    fail "tabledoc-cli depends on a graphical library: $cli_depends"
fi
grep -q "tabledoc-cli (= $version)" <<<"$(dpkg-deb --field "$window_deb" Depends)" ||
    fail "tabledoc does not depend on tabledoc-cli $version"

# No file in both; nothing the build installs left out of both.
files_of() {
    dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's:^\./:/:' | LC_ALL=C sort
}
both=$(LC_ALL=C comm -12 <(files_of "$cli_deb") <(files_of "$window_deb"))
[ -z "$both" ] || fail "in both packages: $both"
stage=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$stage" "$work"' EXIT
DESTDIR="$stage" cmake --install build --prefix /usr >/dev/null
installed=$(cd "$stage" && find . ! -type d | sed 's:^\./:/:' | LC_ALL=C sort)
packaged=$(cat <(files_of "$cli_deb") <(files_of "$window_deb") | LC_ALL=C sort)
left_out=$(LC_ALL=C comm -23 <(echo "$installed") <(echo "$packaged"))
[ -z "$left_out" ] || fail "installed by the build but in neither package: $left_out"

# Each package lists what it must hold, and the files are there once it is installed.
expect_files() {
    local package=$1
    shift
    local listed
    listed=$(dpkg -L "$package")
    for f in "$@"; do
        grep -qx "$f" <<<"$listed" || fail "the package $package does not list $f"
        [ -e "$f" ] || fail "$f is listed by $package but not installed"
    done
}
trap '"${apt_get[@]}" remove -y tabledoc tabledoc-cli >/dev/null 2>&1 || true; rm -rf "$stage" "$work"' EXIT

"${apt_get[@]}" install -y --no-install-recommends "./$cli_deb" >/dev/null
doc_dir=/usr/share/doc/tabledoc-cli
expect_files tabledoc-cli /usr/bin/tabledoc-cli /usr/share/man/man1/tabledoc.1 \
    /usr/share/man/man1/tabledoc-cli.1 "$doc_dir/README.md" "$doc_dir/docs/json.md" \
    "$doc_dir/docs/dictionary.md" "$doc_dir/docs/command-line.md"
for page in tabledoc tabledoc-cli; do
    zcat -f "/usr/share/man/man1/$page.1" | grep -q '^\.TH' || fail "$page.1 is not a man page"
done
[ "$(readlink /usr/share/man/man1/tabledoc-cli.1)" = tabledoc.1 ] ||
    fail "tabledoc-cli.1 is not a link to tabledoc.1"

# The installed commands, on copies of the samples, as a CI job runs them.
cp examples/*.DB examples/*.DBF examples/*.DBT examples/*.FPT examples/*.CDX examples/*.DBC \
    examples/*.DCT "$work/"
(
    cd "$work"
    status=0
    /usr/bin/tabledoc-cli 2>usage.txt || status=$?
    [ $status -eq 2 ] && grep -q '^Usage: tabledoc-cli document' usage.txt ||
        fail "tabledoc-cli without a command did not print its usage (status $status)"
    echo tabledoc | /usr/bin/tabledoc-cli document --password-file - -o dictionary.html . ||
        fail "the installed tabledoc-cli document failed"
    echo tabledoc | /usr/bin/tabledoc-cli check --password-file - dictionary.html ||
        fail "the installed tabledoc-cli check does not find its own dictionary true"
    rm CUSTOMER.DBF
    status=0
    echo tabledoc | /usr/bin/tabledoc-cli check --password-file - dictionary.html >/dev/null ||
        status=$?
    [ $status -eq 1 ] || fail "tabledoc-cli check of a dictionary whose table is gone: $status"
)

"${apt_get[@]}" install -y --no-install-recommends "./$window_deb" >/dev/null
metainfo=/usr/share/metainfo/io.github.tabledoc.metainfo.xml
expect_files tabledoc /usr/bin/tabledoc /usr/share/applications/tabledoc.desktop "$metainfo" \
    /usr/share/icons/hicolor/scalable/apps/tabledoc.svg \
    /usr/share/icons/hicolor/48x48/apps/tabledoc.png /usr/share/tabledoc/examples/CUSTOMER.DBF \
    /usr/share/doc/tabledoc
[ -e /usr/share/doc/tabledoc/README.md ] || fail "/usr/share/doc/tabledoc leads nowhere"
desktop-file-validate /usr/share/applications/tabledoc.desktop
appstreamcli validate --no-net "$metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
if [ -z "$launchable" ] || [ ! -e "/usr/share/applications/$launchable" ]; then
    fail "the metainfo launches '$launchable', which the package does not install"
fi

# The installed window must start and keep running until it is stopped.
mkdir "$work/window"
status=0
(cd "$work/window" && timeout 8 xvfb-run -a /usr/bin/tabledoc) || status=$?
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"
echo "both packages install, tabledoc-cli runs its commands and the window starts"
