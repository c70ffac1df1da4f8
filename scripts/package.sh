#!/bin/sh
# Installs what building the Debian package needs, builds the program into build/ (no tests,
# no benchmarks) and makes build/tabledoc_VERSION_ARCH.deb of it.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLEDOC_TESTS=OFF \
    -DTABLEDOC_BENCH=OFF -DTABLEDOC_WERROR="${WERROR:-OFF}"
cmake --build build -j "${JOBS:-$(nproc)}"
(cd build && cpack -G DEB)
