#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the unit and window tests,
# the viewer built without GDAL and GoogleTest opening the sample map, the
# whole suite again, viewer and window tests included, under AddressSanitizer
# and UndefinedBehaviorSanitizer (third-party leaks in tools/lsan.supp), a
# bounded fuzz run of the map loader, and the Debian package built, checked
# and (as root) installed and removed. Build trees, targets and the
# sanitizers' settings are CMakePresets.json's (cmake --list-presets=all).
#   tools/test.sh          everything
#   tools/test.sh --quick  the plain build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=xcb

echo "== build"
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"

echo "== tests"
# Each window test starts a private display of its own.
ctest --preset test -j"$jobs"

[ "${1:-}" = "--quick" ] && exit 0

echo "== the viewer without GDAL and GoogleTest, on the sample map"
cmake --preset minimal >/dev/null
cmake --build --preset minimal -j"$jobs"
bash tools/opens-map.sh build-minimal/main/melvan3d

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

echo "== fuzzing the map loader"
bash tools/fuzz.sh "${MELVAN_FUZZ_SECONDS:-60}"

echo "== the Debian package: built, lintian, installed and purged"
bash tests/pakiet/pakiet_test.sh
