#!/usr/bin/env bash
# What tabledoc writes for every sample table, kept byte for byte: the HTML pages, the JSON
# and the Markdown of 'tabledoc document', its messages and exit status, and what the engine
# reports of each table (tabledoc_engine_facts). PROGRAM is tabledoc-cli or tabledoc; their
# messages are kept as tabledoc starts them, the one thing in which the two differ.
#   golden.sh PROGRAM FACTS            compares with tests/golden/expected (exit 1 on a change)
#   golden.sh --update PROGRAM FACTS   writes tests/golden/expected anew
set -euo pipefail
update=false
if [ "${1:-}" = --update ]; then
    update=true
    shift
fi
program=$(realpath "$1")
facts=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Every table and companion file the tests and the examples hold, in byte order, named from
# the source folder so that the outputs do not depend on where it is.
tables=()
while IFS= read -r -d '' file; do
    tables+=("$file")
done < <(find examples tests/fixtures tests/tables -type f \
    ! -iname '*.md' ! -iname '*.py' ! -iname '*.c' -print0 | LC_ALL=C sort -z)

name=$(basename "$program")
printf 'tabledoc\nsecret\n' >"$out/passwords"
for format in html json markdown; do
    status=0
    "$program" document -q -f "$format" --password-file "$out/passwords" "${tables[@]}" \
        >"$out/document.$format" 2>"$out/messages" || status=$?
    sed "s/^$name: /tabledoc: /" "$out/messages" >"$out/document.$format.stderr"
    rm "$out/messages"
    echo "exit status $status" >>"$out/document.$format.stderr"
done
"$facts" "${tables[@]}" >"$out/engine-facts.txt"
rm "$out/passwords"

if $update; then
    rm -rf "$here/expected"
    cp -r "$out" "$here/expected"
    exit 0
fi
if ! diff -r -u "$here/expected" "$out" >"$out.diff"; then
    head -n 200 "$out.diff"
    rm -f "$out.diff"
    echo "The outputs differ from tests/golden/expected; see tests/golden/README.md." >&2
    exit 1
fi
rm -f "$out.diff"
