#!/usr/bin/env bash
# Takes a screenshot of the built viewer on the sample map, on a private
# 1280x800 display (tools/with-display.sh), into docs/. Builds nothing.
#   tools/screenshot.sh [--wypelnienie] [build dir] [map] [picture]
# Defaults: build-release (what tools/run.sh builds), maps/przyklad.ckrv,
# docs/screenshot.png. With xdotool installed the view is first tilted by
# a mouse drag; without it the picture shows the edge-on start view.
# --wypelnienie: the terrain filled, coloured by band and lit, chosen from
# the menu with the keyboard (needs xdotool); the picture defaults to
# docs/screenshot-wypelnienie.png.
set -euo pipefail
cd "$(dirname "$0")/.."

# The rest runs again inside a private display of its own.
if [ "${1:-}" != "--na-ekranie" ]; then
  exec bash tools/with-display.sh --private --screen 1280x800x24 bash tools/screenshot.sh --na-ekranie "$@"
fi
shift

wypelnienie=
if [ "${1:-}" = "--wypelnienie" ]; then
  wypelnienie=1
  shift
  command -v xdotool >/dev/null || { echo "--wypelnienie needs xdotool" >&2; exit 1; }
fi

budowa="${1:-build-release}"
program="$budowa/main/melvan3d"
mapa="${2:-maps/przyklad.ckrv}"
obraz="${3:-docs/screenshot${wypelnienie:+-wypelnienie}.png}"

[ -x "$program" ] || { echo "$program not found: build the viewer first" >&2; exit 1; }
[ -f "$mapa" ] || { echo "$mapa not found" >&2; exit 1; }
mkdir -p "$(dirname "$obraz")"

# The viewer takes its argument with one extra character on each side; the
# caption shows the path as given.
QT_QPA_PLATFORM=xcb "$program" "'$mapa'" >/dev/null 2>&1 &
przegladarka=$!
trap 'kill "$przegladarka" 2>/dev/null || true' EXIT
# It maximises one second after start.
sleep 2.5

if [ -n "$wypelnienie" ]; then
  source tools/menu-wypelnienie.sh
  wypelnij_koloruj_oswietl 0.3
fi

if command -v xdotool >/dev/null; then
  # Tilt towards the top view and turn a little: a left drag up and left.
  xdotool mousemove 700 500 mousedown 1
  for i in $(seq 1 20); do xdotool mousemove $((700 - i * 3)) $((500 - i * 5)); sleep 0.02; done
  xdotool mouseup 1 mousemove 1279 799
  sleep 0.5
fi

import -window root "$obraz"
echo "wrote $obraz"
