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
  grep -qx 'application/x-ckrv:\*.ckrv' "$tmp/usr/share/mime/globs" ||
    blad "*.ckrv not in the installed globs"
fi

# The launcher beside a stand-in viewer that prints its arguments.
mkdir "$tmp/stub"
cp "$tmp/usr/bin/melvan3d-open" "$tmp/stub/"
printf '#!/bin/sh\necho "$#"\nfor a in "$@"; do printf "%%s\\n" "$a"; done\n' >"$tmp/stub/melvan3d"
chmod +x "$tmp/stub/melvan3d"
sciezka="$tmp/Mapy łąk/it's a \"map\" \$HOME.ckrv"
wynik=$("$tmp/stub/melvan3d-open" "$sciezka")
[ "$wynik" = "1
'$sciezka'" ] || blad "launcher passed: $wynik"
wynik=$("$tmp/stub/melvan3d-open")
[ "$wynik" = "0" ] || blad "launcher without a file passed: $wynik"
# Several paths: the tiles' form, each path as it is, even one that looks
# like an option or holds a newline.
drugi="-N50E020.hgt"
trzeci="$tmp/wiersz
drugi.hgt"
wynik=$("$tmp/stub/melvan3d-open" "$sciezka" "$drugi" "$trzeci")
[ "$wynik" = "4
--kafle
$sciezka
$drugi
$trzeci" ] || blad "launcher passed for several: $wynik"
# A path given as the one argument is never taken for the tiles' form.
wynik=$("$tmp/stub/melvan3d-open" --kafle)
[ "$wynik" = "1
'--kafle'" ] || blad "launcher passed for --kafle alone: $wynik"
echo "PASS"
