#!/bin/sh
# Runs a static tabledoc-cli in a root folder that holds nothing but the program and a few
# sample tables (no C library, no loader, no /etc, /dev, /proc or /tmp), as it runs in a bare
# container: document, check and update there must write what the same program writes outside,
# and leave nothing behind. Needs root, or a user namespace in which to be root: exits 77
# (skipped) where neither is to be had.
#   static-alone.sh PROGRAM EXAMPLES
set -eu
program=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
outside=$work/outside

mkdir -p "$root/tables" "$root/out"
cp "$program" "$root/tabledoc-cli"
# The shop's tables come with their indexes and database container, which the keys are read
# from.
for table in CUSTOMER.DBF CUSTOMER.DBT ORDERS.DBF ORDERS.FPT AREACODE.DB PRODUCTS.DB SALARIES.DB \
    CLIENTS.DBF CLIENTS.CDX INVOICES.DBF INVOICES.CDX SHOP.DBC SHOP.DCT; do
    cp "$examples/$table" "$root/tables/"
done
cp -R "$root" "$outside"
listing() {
    (cd "$root" && find . -mindepth 1 | LC_ALL=C sort)
}
before=$(listing)

fail() {
    echo "$*"
    exit 1
}

# chroot exits 125 where it may not change the root at all.
userns=""
status=0
chroot "$root" /tabledoc-cli --version >/dev/null 2>&1 || status=$?
if [ $status -eq 125 ]; then
    unshare --user --map-root-user true 2>/dev/null || {
        echo "neither chroot nor a user namespace is allowed here: skipped"
        exit 77
    }
    userns=yes
fi

# tabledoc-cli ARGS... in the bare root, from its top (/); and in a copy of it, as usual.
inside() {
    if [ -n "$userns" ]; then
        unshare --user --map-root-user chroot "$root" /tabledoc-cli "$@"
    else
        chroot "$root" /tabledoc-cli "$@"
    fi
}
outside() {
    (cd "$outside" && ./tabledoc-cli "$@")
}

# The same run in the bare root and outside: the same exit status, output and errors.
same() {
    in_status=0
    out_status=0
    inside "$@" >"$work/in.out" 2>"$work/in.err" </dev/null || in_status=$?
    outside "$@" >"$work/outside.out" 2>"$work/outside.err" </dev/null || out_status=$?
    cmp -s "$work/in.out" "$work/outside.out" ||
        fail "tabledoc-cli $*: other output in the bare root"
    cmp -s "$work/in.err" "$work/outside.err" ||
        fail "tabledoc-cli $*: other errors in the bare root"
    [ $in_status -eq $out_status ] ||
        fail "tabledoc-cli $*: status $in_status in the bare root, $out_status outside"
    echo "tabledoc-cli $*: status $in_status, as outside"
}

version=$(inside --version) || fail "tabledoc-cli --version does not run in the bare root"
echo "in the bare root: $version"
same document tables
same document -f json tables
same document -f markdown tables/ORDERS.DBF
same document tables/missing.dbf
same check tables/CUSTOMER.DBF

# A dictionary written, checked and updated there, the password of SALARIES.DB typed in.
echo tabledoc | inside document --password-file - -o out/dictionary.html tables ||
    fail "document -o in the bare root failed"
mkdir -p "$outside/out"
echo tabledoc | outside document --password-file - -o out/dictionary.html tables ||
    fail "document -o outside failed"
cp "$outside/out/dictionary.html" "$work/dictionary.html"
cmp -s "$root/out/dictionary.html" "$work/dictionary.html" ||
    fail "the dictionary written in the bare root differs from the one written outside"
echo tabledoc | inside check --password-file - out/dictionary.html ||
    fail "check in the bare root does not find the dictionary true to its tables"
echo tabledoc | inside update --password-file - out/dictionary.html ||
    fail "update in the bare root failed"
cmp -s "$root/out/dictionary.html" "$work/dictionary.html" ||
    fail "update changed a dictionary that was up to date"

after=$(listing)
[ "$after" = "$(printf '%s\n./out/dictionary.html' "$before" | LC_ALL=C sort)" ] ||
    fail "the bare root holds other files than the dictionary written: $after"
echo "tabledoc-cli documents, checks and updates in a root that holds nothing else"
