#!/bin/sh
# Checks that a built tabledoc-cli needs no Qt, X, Wayland or GL library: the libraries it
# names itself are the C and C++ runtime (and the sanitizers' where it was built with them),
# and none of those the loader brings in with them is graphical. A static build names none.
#   links-no-qt.sh PROGRAM
set -eu
program=$1
graphical='libQt|libX|libxcb|libxkb|libwayland|libGL|libEGL|libOpenGL|libgbm|libdrm|libvulkan|libfontconfig|libfreetype|libharfbuzz|libdbus|libglib|libicu'

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p')
if ! readelf -l "$program" | grep -q 'Requesting program interpreter'; then
    if [ -n "$needed" ]; then
        echo "$program has no program interpreter but names libraries: $needed"
        exit 1
    fi
    echo "$program is static: it names no library"
    exit 0
fi
status=0
for library in $needed; do
    case $library in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux-*.so.*) ;;
    libasan.so.* | libubsan.so.*) ;;
    *)
        echo "$program needs $library, which is neither the C nor the C++ runtime"
        status=1
        ;;
    esac
done
loaded=$(ldd "$program")
if printf '%s\n' "$loaded" | grep -E "$graphical"; then
    echo "$program loads the graphical libraries above"
    status=1
fi
[ $status -eq 0 ] && echo "$program needs only:" $needed
exit $status
