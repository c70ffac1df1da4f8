#!/bin/sh
# Installs the build into a scratch folder as the package does (prefix /usr) and checks that
# every document the man page names is installed: each path under /usr/share/doc/tabledoc-cli,
# and each docs/NAME of the source under that folder's docs/.
#   check-man-documents.sh BUILD_DIR MAN_PAGE
set -eu
build=$1
man_page=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

doc_dir=/usr/share/doc/tabledoc-cli
named=$(grep -o "$doc_dir/[A-Za-z0-9_./-]*[A-Za-z0-9]" "$man_page" | sort -u)
from_source=$(grep -o '\(^\|[^/A-Za-z]\)docs/[A-Za-z0-9_.-]*[A-Za-z0-9]' "$man_page" |
    sed 's:^[^d]*::' | sort -u)
if [ -z "$named" ]; then
    echo "$man_page names no document under $doc_dir"
    exit 1
fi
status=0
for path in $named; do
    [ -f "$stage$path" ] || { echo "$man_page names $path, which is not installed"; status=1; }
done
for path in $from_source; do
    [ -f "$stage$doc_dir/$path" ] ||
        { echo "$man_page names $path, which is not installed as $doc_dir/$path"; status=1; }
done
exit $status
