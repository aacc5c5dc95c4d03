#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: the map loader against an
# iostream loop, then the frames of the real window (under Xvfb when there
# is no display) with the start-up time; the raster import against
# gdal_translate.
#   tools/bench.sh [loader side [runs]]
set -euo pipefail
zrodla="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
budowa="${MELVAN_BENCH_DIR:-$zrodla/build-bench}"

bash "$zrodla/tools/setup.sh"
cmake -S "$zrodla" --preset bench -B "$budowa" >/dev/null
cmake --build "$budowa" --target bench_wczytywanie bench_import bench_klatki -j"$(nproc)"
"$budowa/bench/bench_wczytywanie" "$@"
echo
"$budowa/bench/bench_import"
echo
QT_QPA_PLATFORM=xcb bash "$zrodla/tools/with-display.sh" "$budowa/bench/klatki/bench_klatki" 2>/dev/null
