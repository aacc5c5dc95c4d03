#!/usr/bin/env bash
# The frame's cost in the running program: the viewer itself (the release
# build) maximised on a private 1920x1080 display, "Obrót poziomy" turning
# the map, at precision steps 1, 2 and 6, for the bundled sample map, a
# full SRTM-like 1" tile (3601 x 3601) and a mosaic of nine (10801 x 10801).
# CPU over all the process's threads per frame shown (/proc/PID/stat, the
# frames counted by bench/licznik_klatek.c preloaded), over 8 s of turning.
# Prints a markdown table, each map's row beside the sample map's.
#   tools/turning_cost.sh [build dir]        (default: build-release)
# With --beside, another build of the viewer (an earlier commit's) side by
# side with this one in one run, on no map (the empty frame) and the sample
# map, each beside a bare GLX clear and swap of the maximised client's size
# (bench/gola_klatka.c) on the same display:
#   tools/turning_cost.sh --beside OTHER_BUILD_DIR [build dir]
# MELVAN_RDZENIE=0,1 runs the viewers and the bare program on those CPUs
# alone (taskset), as on a machine of that many cores.
# Needs xdotool (tools/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

sekundy=8
if [ "${1:-}" = "--na-ekranie" ]; then
  # program, counter library, step, then the program's arguments
  program="$2" licznik="$3" krok="$4"
  shift 4
  klatki=$(mktemp)
  MELVAN_LICZNIK_KLATEK="$klatki" LD_PRELOAD="$licznik" QT_QPA_PLATFORM=xcb \
    ${MELVAN_RDZENIE:+taskset -c "$MELVAN_RDZENIE"} "$program" "$@" >/dev/null 2>&1 &
  przegladarka=$!
  trap 'kill "$przegladarka" 2>/dev/null || true; rm -f "$klatki"' EXIT
  okno=$(xdotool search --sync --onlyvisible --name 'Tolvar Systems' | head -n 1)
  # Maximised one second after start; a large raster's first frame comes
  # after its load.
  sleep 12
  xdotool windowactivate --sync "$okno" 2>/dev/null || xdotool windowfocus --sync "$okno"
  if [ "$krok" != 2 ]; then
    # "Ustawienia" / "Poziom precyzji": the panel shows at the drawing's top
    # left corner, under the menu bar of the maximised window; its field
    # takes the step, then its "OK".
    xdotool key --window "$okno" alt+u
    sleep 0.5
    xdotool key p
    sleep 0.5
    xdotool mousemove 44 66 click 1
    xdotool key ctrl+a "$krok"
    xdotool mousemove 148 66 click 1 mousemove 1900 1000
    sleep 0.5
  fi
  # "Animacja" / "Obrót poziomy".
  xdotool key --window "$okno" alt+a
  sleep 0.5
  xdotool key o
  sleep 3
  czas() { awk '{print $14 + $15}' "/proc/$przegladarka/stat"; }
  k0=$(cat "$klatki"); c0=$(czas); t0=$(date +%s.%N)
  sleep "$sekundy"
  k1=$(cat "$klatki"); c1=$(czas); t1=$(date +%s.%N)
  tiki=$(getconf CLK_TCK)
  awk -v k="$((k1 - k0))" -v c="$((c1 - c0))" -v t0="$t0" -v t1="$t1" -v hz="$tiki" \
    'BEGIN { if (k <= 0) { print "0 0 0"; exit } printf "%.1f %.1f %d\n", c / hz * 1000 / k, (t1 - t0) * 1000 / k, k }'
  exit 0
fi

inna=""
if [ "${1:-}" = "--beside" ]; then
  inna="$2"
  shift 2
fi
budowa="${1:-build-release}"
program="$budowa/main/melvan3d"
[ -x "$program" ] || { echo "$program not found: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O2 -shared -fPIC -o "$tmp/licznik.so" bench/licznik_klatek.c -ldl
rastry=build-rastry
[ -f "$rastry/N50E019.hgt" ] || python3 tools/make_test_rasters.py "$rastry"
# Nine copies of the tile, named as the SRTM tiles of a 3 x 3 block: one
# 10801 x 10801 map.
kafle=()
for n in 50 51 52; do
  for e in 019 020 021; do
    ln -sf "$(realpath "$rastry/N50E019.hgt")" "$tmp/N${n}E${e}.hgt"
    kafle+=("$tmp/N${n}E${e}.hgt")
  done
done

pomiar() {  # step, then the program's arguments
  bash tools/with-display.sh --private --screen 1920x1080x24 \
    bash tools/turning_cost.sh --na-ekranie "$program" "$tmp/licznik.so" "$@"
}

if [ -n "$inna" ]; then
  [ -x "$inna/main/melvan3d" ] || { echo "$inna/main/melvan3d not found" >&2; exit 1; }
  cc -O2 -o "$tmp/gola" bench/gola_klatka.c -lGL -lX11
  # The maximised window's client under the display's window manager.
  read -r gola_cpu gola_sciana gola_klatek < <(bash tools/with-display.sh --private --screen 1920x1080x24 \
    ${MELVAN_RDZENIE:+taskset -c "$MELVAN_RDZENIE"} "$tmp/gola" 1920 1061 "$sekundy")
  echo "| viewer | map | step | CPU per frame | wall per frame | frames in ${sekundy} s | CPU over the bare frame | frames over the other build's |"
  echo "|---|---|---|---|---|---|---|---|"
  awk -v c="$gola_cpu" -v s="$gola_sciana" -v n="$gola_klatek" \
    'BEGIN { printf "| bare GLX clear and swap, 1920×1061 | none | | %.1f ms | %.1f ms | %d | 1.00× | |\n", c, s, n }'
  wiersz() {  # viewer, map, step, CPU, wall, frames, the other build's frames
    awk -v v="$1" -v m="$2" -v k="$3" -v c="$4" -v s="$5" -v n="$6" -v o="$7" -v g="$gola_cpu" \
      'BEGIN { printf "| %s | %s | %s | %.1f ms | %.1f ms | %d | %.2f× | %s |\n", v, m, k, c, s, n, (g > 0 ? c / g : 0), (o == "" ? "" : sprintf("%.2f×", (o > 0 ? n / o : 0))) }'
  }
  for mapa in none sample; do
    for krok in 1 2 6; do
      [ "$mapa" = none ] && [ "$krok" != 2 ] && continue
      argumenty=()
      [ "$mapa" = sample ] && argumenty=("'maps/przyklad.ckrv'")
      opis=$([ "$mapa" = sample ] && echo "256² sample map" || echo "none (empty frame)")
      program="$inna/main/melvan3d"
      read -r c1 s1 n1 < <(pomiar "$krok" "${argumenty[@]}")
      program="$budowa/main/melvan3d"
      read -r c2 s2 n2 < <(pomiar "$krok" "${argumenty[@]}")
      wiersz "$inna" "$opis" "$krok" "$c1" "$s1" "$n1" ""
      wiersz "$budowa" "$opis" "$krok" "$c2" "$s2" "$n2" "$n1"
    done
  done
  exit 0
fi

echo "| map | step | CPU per frame | wall per frame | frames in ${sekundy} s | CPU against the sample map |"
echo "|---|---|---|---|---|---|"
for krok in 1 2 6; do
  read -r probka sciana klatek < <(pomiar "$krok" "'maps/przyklad.ckrv'")
  wiersz() {  # what, CPU, wall, frames
    awk -v o="$1" -v k="$krok" -v c="$2" -v s="$3" -v n="$4" -v p="$probka" \
      'BEGIN { printf "| %s | %d | %.1f ms | %.1f ms | %d | %.2f× |\n", o, k, c, s, n, (p > 0 ? c / p : 0) }'
  }
  wiersz "256² sample map" "$probka" "$sciana" "$klatek"
  read -r cpu sciana klatek < <(pomiar "$krok" "'$rastry/N50E019.hgt'")
  wiersz "3601² tile" "$cpu" "$sciana" "$klatek"
  read -r cpu sciana klatek < <(pomiar "$krok" --kafle "${kafle[@]}")
  wiersz "10801² mosaic of nine tiles" "$cpu" "$sciana" "$klatek"
done
