#!/usr/bin/env bash
# Installs the viewer into a scratch prefix and checks what a desktop needs:
# the program and its launcher, the desktop entry, the map file type, the
# icons, the software centre's entry and the manual page, and that the
# launcher hands the viewer the path wrapped as it expects, and several
# paths in the tiles' form.
#   instalacja_test.sh <build dir>
set -euo pipefail
budowa="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
blad() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR= cmake --install "$budowa" --prefix "$tmp/usr" >/dev/null

# The installed files, as the package's are checked; the PNG icons where
# this build had rsvg-convert to render them.
source "$(dirname "${BASH_SOURCE[0]}")/../pakiet/pliki_instalacji.sh"
ikony=""
grep -q '^MELVAN_RSVG_CONVERT:FILEPATH=/' "$budowa/CMakeCache.txt" && ikony=--ikony
sprawdz_pliki_instalacji "$tmp/usr" $ikony
if command -v update-mime-database >/dev/null; then
  # The install has built the type database of the prefix.
  for glob in 'application/x-ckrv:\*.ckrv' 'application/x-srtm-hgt:\*.hgt' 'application/x-esri-ascii-grid:\*.asc' \
    'application/x-gdal-vrt:\*.vrt'; do
    grep -qx "$glob" "$tmp/usr/share/mime/globs" || blad "$glob not in the installed globs"
  done
fi

# The launcher beside a stand-in viewer that writes down each start: its
# arguments, one to a line, and a blank line after them, in a file of its own
# that appears whole (viewers started side by side write at the same time).
mkdir "$tmp/stub" "$tmp/starty"
cp "$tmp/usr/bin/melvan3d-open" "$tmp/stub/"
printf '#!/bin/sh\n{ echo "$#"; for a in "$@"; do printf "%%s\\n" "$a"; done; echo; } >"%s/.$$" && mv "%s/.$$" "%s/start.$$"\n' \
  "$tmp/starty" "$tmp/starty" "$tmp/starty" >"$tmp/stub/melvan3d"
chmod +x "$tmp/stub/melvan3d"
# What the viewers were started with, each start one record, in any order
# (text maps start in the background), once n starts are written.
starty() {
  local n="$1" i
  for i in $(seq 1 100); do
    [ "$(find "$tmp/starty" -name 'start.*' | wc -l)" -ge "$n" ] && break
    sleep 0.1
  done
  find "$tmp/starty" -name 'start.*' -exec cat {} + | awk -v RS= -v ORS='\0' '{ print }' | sort -z | tr '\0' '#'
  rm -f "$tmp/starty"/start.*
}
otworz() { "$tmp/stub/melvan3d-open" "$@"; }
sciezka="$tmp/Mapy łąk/it's a \"map\" \$HOME.ckrv"
otworz "$sciezka"
wynik=$(starty 1)
[ "$wynik" = "1
'$sciezka'#" ] || blad "launcher passed: $wynik"
otworz
wynik=$(starty 1)
[ "$wynik" = "0#" ] || blad "launcher without a file passed: $wynik"
# Several rasters: the tiles' form, each path as it is, even one that looks
# like an option or holds a newline.
drugi="-N50E020.hgt"
trzeci="$tmp/wiersz
drugi.hgt"
otworz "$tmp/N50E019.hgt" "$drugi" "$trzeci"
wynik=$(starty 1)
[ "$wynik" = "4
--kafle
$tmp/N50E019.hgt
$drugi
$trzeci#" ] || blad "launcher passed for several: $wynik"
# Text maps each in a viewer of their own, the rasters beside them as one
# map; one raster left is wrapped as a lone map is.
otworz "$sciezka" "$tmp/b.CKRV"
wynik=$(starty 2)
[ "$wynik" = "1
'$sciezka'#1
'$tmp/b.CKRV'#" ] || blad "launcher passed for two text maps: $wynik"
otworz "$tmp/N50E019.hgt" "$sciezka" "$drugi"
wynik=$(starty 2)
[ "$wynik" = "1
'$sciezka'#3
--kafle
$tmp/N50E019.hgt
$drugi#" ] || blad "launcher passed for text maps and rasters: $wynik"
otworz "$sciezka" "$tmp/N50E019.hgt"
wynik=$(starty 2)
[ "$wynik" = "1
'$sciezka'#1
'$tmp/N50E019.hgt'#" ] || blad "launcher passed for a text map and a raster: $wynik"
# A path given as the one argument is never taken for the tiles' form.
otworz --kafle
wynik=$(starty 1)
[ "$wynik" = "1
'--kafle'#" ] || blad "launcher passed for --kafle alone: $wynik"
echo "PASS"
