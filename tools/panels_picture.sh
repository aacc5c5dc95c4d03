#!/usr/bin/env bash
# Pictures of the two panels ("Poziom precyzji" and "Sterowanie widokiem")
# shown over the drawing, at the window's opening client of 615 x 491 (on a
# display with no window manager, where the maximise a second after start
# does nothing) and maximised on a 1920 x 1080 display with one: into
# docs/panele-615x491.png and docs/panele-1920x1080.png. The view is tilted
# by a drag first. Builds nothing; needs xdotool.
#   tools/panels_picture.sh [build dir]      (default: build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--na-ekranie" ]; then
  program="$2" obraz="$3" caly="$4"
  QT_QPA_PLATFORM=xcb "$program" "'maps/przyklad.ckrv'" >/dev/null 2>&1 &
  przegladarka=$!
  trap 'kill "$przegladarka" 2>/dev/null || true' EXIT
  okno=$(xdotool search --sync --onlyvisible --name 'Tolvar Systems' | head -n 1)
  sleep 3
  xdotool windowactivate --sync "$okno" 2>/dev/null || xdotool windowfocus --sync "$okno"
  # Tilt towards the top view: a left drag up over the drawing.
  eval "$(xdotool getwindowgeometry --shell "$okno")"
  xdotool mousemove $((X + 300)) $((Y + 400)) mousedown 1
  for i in $(seq 1 10); do xdotool mousemove $((X + 300 - 3 * i)) $((Y + 400 - 8 * i)); sleep 0.05; done
  xdotool mouseup 1
  # "Ustawienia" / "Poziom precyzji", then "Pomoc" / "Sterowanie widokiem".
  xdotool key --window "$okno" alt+u
  sleep 0.5
  xdotool key p
  sleep 0.5
  xdotool key --window "$okno" alt+m
  sleep 0.5
  xdotool key s
  xdotool mousemove $((X + 600)) $((Y + 480))
  sleep 1.5
  if [ "$caly" = 1 ]; then
    import -window root "$obraz"
  else
    import -window "$okno" "$obraz"
  fi
  exit 0
fi

budowa="${1:-build-release}"
program="$budowa/main/melvan3d"
[ -x "$program" ] || { echo "$program not found: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
mkdir -p docs

# No window manager: the window keeps the client it opens with.
katalog=$(mktemp -d)
exec 3>"$katalog/numer"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$katalog"' EXIT
for _ in $(seq 1 100); do [ -s "$katalog/numer" ] && break; sleep 0.1; done
DISPLAY=":$(head -n 1 "$katalog/numer")" bash tools/panels_picture.sh --na-ekranie "$program" docs/panele-615x491.png 0

bash tools/with-display.sh --private --screen 1920x1080x24 \
  bash tools/panels_picture.sh --na-ekranie "$program" docs/panele-1920x1080.png 1
echo "docs/panele-615x491.png docs/panele-1920x1080.png"
