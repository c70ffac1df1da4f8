#!/usr/bin/env bash
# Builds the engine's fuzzer with clang, ASan and UBSan, and runs it for the given number of
# seconds (default 60) on a corpus seeded from the real tables under tests/fixtures; then the
# dictionary's fuzzer and the companion readers' fuzzer for as long again each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTABLEDOC_FUZZ=ON -DTABLEDOC_SANITIZE=ON -DTABLEDOC_GUI=OFF -DTABLEDOC_BENCH=OFF \
    -DTABLEDOC_WERROR="${WERROR:-OFF}" >/dev/null
cmake --build build-fuzz --target tabledoc_fuzz_engine tabledoc_fuzz_replay -j "${JOBS:-$(nproc)}"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
find tests/fixtures tests/tables -type f \( -iname '*.dbf' -o -iname '*.db' \) \
    -exec cp --backup=numbered -t "$corpus" {} + 2>/dev/null || true
mkdir -p build-fuzz/artifacts
build-fuzz/fuzz/tabledoc_fuzz_engine "$corpus" -max_total_time="$seconds" -max_len=70000 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ 2>&1 | tail -n 25

# The dictionary's reader, update and check, for as long again, seeded from the pages that
# tabledoc writes and that users break (tests/pages) and the page the end-to-end test expects.
cmake --build build-fuzz --target tabledoc_fuzz_dictionary \
    -j "${JOBS:-$(nproc)}"
pages=$(mktemp -d)
trap 'rm -rf "$corpus" "$pages"' EXIT
cp --backup=numbered -t "$pages" tests/pages/*.html tests/e2e/expected/people.html
build-fuzz/fuzz/tabledoc_fuzz_dictionary "$pages" -max_total_time="$seconds" -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -dict=fuzz/dictionary.dict \
    -artifact_prefix=build-fuzz/artifacts/dictionary- 2>&1 | tail -n 25

# The exports of the same pages, for half as long.
cmake --build build-fuzz --target tabledoc_fuzz_export -j "${JOBS:-$(nproc)}"
build-fuzz/fuzz/tabledoc_fuzz_export "$pages" -max_total_time="$((seconds / 2))" -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -dict=fuzz/dictionary.dict \
    -artifact_prefix=build-fuzz/artifacts/export- 2>&1 | tail -n 25

# The companion readers (index, validity and container files, dBase 7 field properties), seeded
# with each companion file of the fixtures alone and each table with the files it reads, and
# with the inputs that once found a fault (fuzz/keys).
cmake --build build-fuzz --target tabledoc_fuzz_keys tabledoc_fuzz_keys_replay \
    -j "${JOBS:-$(nproc)}"
keys=$(mktemp -d)
trap 'rm -rf "$corpus" "$pages" "$keys"' EXIT
build-fuzz/fuzz/tabledoc_fuzz_keys_replay --write-corpus "$keys" tests/fixtures/keys \
    tests/tables/paradox/keys fuzz/keys >/dev/null
build-fuzz/fuzz/tabledoc_fuzz_keys "$keys" -max_total_time="$seconds" -max_len=131072 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/keys- 2>&1 | tail -n 25

# The lists of patterns that leave tables out (.tabledocignore), for a quarter as long.
cmake --build build-fuzz --target tabledoc_fuzz_ignore -j "${JOBS:-$(nproc)}"
ignore=$(mktemp -d)
trap 'rm -rf "$corpus" "$pages" "$keys" "$ignore"' EXIT
cp -t "$ignore" fuzz/ignore/*.tabledocignore
build-fuzz/fuzz/tabledoc_fuzz_ignore "$ignore" -max_total_time="$((seconds / 4))" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ignore- 2>&1 | tail -n 25
