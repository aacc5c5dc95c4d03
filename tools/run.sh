#!/usr/bin/env bash
# Builds the viewer and opens it on the bundled sample map (or on the map
# given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

map=$(realpath "${1:-maps/przyklad.ckrv}")
if [ -z "${DISPLAY:-}" ]; then
  echo "No X display: set DISPLAY, or run it under tools/with-display.sh" >&2
  exit 1
fi
# The viewer takes its argument with one extra character on each side.
exec build-release/main/melvan3d "'$map'"
