#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: the map loader against an
# iostream loop; the raster import against gdal_translate; then the frame
# benchmark (under Xvfb when there is no display), which prints its tables
# in markdown: the start-up to the first frame shown beside F3D's on the same
# maps, the frames of the turning view beside their floor, and whole turns.
#   tools/bench.sh [loader side [runs]]
#   tools/bench.sh --klatki [ARG...]   the frame benchmark alone, with its arguments
#                                       (none, --start-up, --frames 7 2049 ..., or
#                                       --streamed [seconds])
set -euo pipefail
zrodla="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
budowa="${MELVAN_BENCH_DIR:-$zrodla/build-bench}"

bash "$zrodla/tools/setup.sh" --bench
cmake -S "$zrodla" --preset bench -B "$budowa" >/dev/null
cmake --build "$budowa" --target bench_wczytywanie bench_import bench_klatki -j"$(nproc)" >&2
klatki() {
  QT_QPA_PLATFORM=xcb bash "$zrodla/tools/with-display.sh" "$budowa/bench/klatki/bench_klatki" "$@" 2>/dev/null
}
if [ "${1:-}" = "--klatki" ]; then
  shift
  klatki "$@"
  exit
fi
"$budowa/bench/bench_wczytywanie" "$@"
echo
"$budowa/bench/bench_import"
echo
klatki
