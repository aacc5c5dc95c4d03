#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the unit and window tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a bounded fuzz run of the map loader.
#   tools/test.sh          everything
#   tools/test.sh --quick  the plain build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=xcb

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

echo "== tests"
bash tools/with-display.sh ctest --test-dir build --output-on-failure -j"$jobs"

[ "${1:-}" = "--quick" ] && exit 0

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DMELVAN_SANITIZE=ON -DMELVAN_GUI=OFF -DMELVAN_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== fuzzing the map loader"
bash tools/fuzz.sh "${MELVAN_FUZZ_SECONDS:-60}"
