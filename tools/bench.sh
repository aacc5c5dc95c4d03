#!/usr/bin/env bash
# Builds the benchmarks in Release and runs the map loader benchmark.
#   tools/bench.sh [side] [runs]
set -euo pipefail
zrodla="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
budowa="${MELVAN_BENCH_DIR:-$zrodla/build-bench}"

cmake -S "$zrodla" -B "$budowa" -DMELVAN_GUI=OFF -DMELVAN_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$budowa" --target bench_wczytywanie -j"$(nproc)"
"$budowa/bench/bench_wczytywanie" "$@"
