#!/bin/sh
# Installs what building the Debian packages needs, builds the programs into build/ (no tests,
# no benchmarks) and makes two packages of them:
#   build/tabledoc-cli_VERSION_ARCH.deb  the commands, the man page and the documents
#   build/tabledoc_VERSION_ARCH.deb      the window and its desktop files; needs tabledoc-cli
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLEDOC_TESTS=OFF \
    -DTABLEDOC_BENCH=OFF -DTABLEDOC_WERROR="${WERROR:-OFF}"
cmake --build build -j "${JOBS:-$(nproc)}"
(cd build && cpack -G DEB)
