#!/usr/bin/env bash
# Checks that a built viewer opens a .ckrv map: it runs on a private display
# until the screen shows the mesh's dark teal with the main window as the
# only window (an error box is a window of its own, and with it the main
# window shows no terrain).
#   tools/opens-map.sh PROGRAM [MAP]      MAP defaults to maps/przyklad.ckrv
set -euo pipefail
zrodla="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" != "--na-ekranie" ]; then
  exec bash "$zrodla/tools/with-display.sh" --private --screen 1280x800x24 bash "${BASH_SOURCE[0]}" --na-ekranie "$@"
fi
shift
[ $# -ge 1 ] || { echo "usage: opens-map.sh PROGRAM [MAP]" >&2; exit 2; }
program=$(realpath "$1")
mapa=$(realpath "${2:-$zrodla/maps/przyklad.ckrv}")
blad() { echo "opens-map.sh: FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

# The viewer takes its argument with one extra character on each side.
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$program" "'$mapa'" >"$tmp/log" 2>&1 &
pid=$!
# Three seconds at least (it maximises after one), up to twenty on a busy machine.
teal=0
okna=0
for sekunda in $(seq 20); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/log" >&2; blad "the viewer exited"; }
  [ "$sekunda" -ge 3 ] || continue
  # Before openbox manages a window the list is missing or empty.
  okna=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l || true)
  import -window root "$tmp/ekran.png"
  # Pixels of the mesh's colour: all else black, those white, then counted.
  teal=$(convert "$tmp/ekran.png" -fuzz 8% -fill black +opaque '#002e2e' \
    -fill white -opaque '#002e2e' -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "$okna" -eq 1 ] && [ "$teal" -ge 5000 ] && break
done
[ "$okna" -eq 1 ] || blad "$okna windows on the screen, not the main window alone"
[ "$teal" -ge 5000 ] || blad "only $teal terrain-coloured pixels"
echo "opens-map.sh: $(basename "$mapa") open, $teal terrain pixels"
