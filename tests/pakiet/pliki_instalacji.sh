# What an install of the viewer must hold for a desktop, checked under one
# prefix: a scratch `cmake --install` or the package's unpacked files.
# Sourced; the caller defines blad MESSAGE (report and exit).
#   sprawdz_pliki_instalacji PREFIX [--ikony]
# --ikony: the PNG icons must be there (the package always has them; a
# developer's build without rsvg-convert has the SVG alone).

zrodla_instalacji="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

sprawdz_pliki_instalacji() {
  local usr="$1" ikony_wymagane=0
  [ "${2:-}" = "--ikony" ] && ikony_wymagane=1
  local f
  for f in bin/melvan3d bin/melvan3d-open; do
    [ -x "$usr/$f" ] || blad "$f not installed as a program"
  done
  cmp -s "$usr/share/melvan3d/przyklad.ckrv" "$zrodla_instalacji/maps/przyklad.ckrv" ||
    blad "the sample map is missing or differs"

  local wpis="$usr/share/applications/melvan3d.desktop"
  local typ="$usr/share/mime/packages/melvan3d.xml"
  [ -f "$wpis" ] || blad "no desktop entry"
  [ -f "$typ" ] || blad "no mime type"
  grep -qx 'Exec=melvan3d-open %F' "$wpis" || blad "Exec line: $(grep '^Exec=' "$wpis")"
  # The map type, and the rasters' as types it opens (listed, never made
  # their default: that is the user's mimeapps.list).
  grep -qx 'MimeType=application/x-ckrv;image/tiff;application/x-srtm-hgt;application/x-esri-ascii-grid;application/x-gdal-vrt;' \
    "$wpis" || blad "the entry's types: $(grep '^MimeType=' "$wpis")"
  grep -qx 'Icon=melvan3d' "$wpis" || blad "Icon line: $(grep '^Icon=' "$wpis")"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$wpis" || blad "desktop-file-validate"
  fi
  if command -v xmllint >/dev/null; then
    xmllint --noout "$typ" || blad "mime type is not well-formed XML"
  fi
  grep -q '<mime-type type="application/x-ckrv">' "$typ" || blad "mime type name"
  grep -q '<glob pattern="\*.ckrv"/>' "$typ" || blad "mime glob"
  local t
  for t in application/x-srtm-hgt application/x-esri-ascii-grid application/x-gdal-vrt; do
    grep -q "<mime-type type=\"$t\">" "$typ" || blad "no mime type $t"
  done

  # Icons: the SVG, and each bitmap at the size its folder names.
  local hicolor="$usr/share/icons/hicolor"
  [ -f "$hicolor/scalable/apps/melvan3d.svg" ] || blad "no SVG icon"
  local rozmiar png
  for rozmiar in 16 32 48 64 128 256; do
    png="$hicolor/${rozmiar}x${rozmiar}/apps/melvan3d.png"
    if [ ! -f "$png" ]; then
      [ "$ikony_wymagane" -eq 0 ] || blad "no ${rozmiar}px icon"
      continue
    fi
    grep -q "^PNG image data, $rozmiar x $rozmiar," <<<"$(file -b "$png")" ||
      blad "${rozmiar}px icon is $(file -b "$png")"
  done

  # The software centre's entry: valid with nothing to say, naming the
  # desktop entry, the map type and the programs installed beside it.
  local opis="$usr/share/metainfo/io.github.melvan3d.metainfo.xml"
  [ -f "$opis" ] || blad "no AppStream metainfo"
  if command -v appstreamcli >/dev/null; then
    local uwagi
    uwagi=$(appstreamcli validate --no-net --pedantic --explain "$opis" 2>&1) ||
      blad "appstreamcli validate: $uwagi"
    ! grep -q '^[EWIP]:' <<<"$uwagi" || blad "appstreamcli validate has something to say: $uwagi"
  fi
  grep -q '<launchable type="desktop-id">melvan3d.desktop</launchable>' "$opis" ||
    blad "the metainfo does not name the desktop entry melvan3d.desktop"
  grep -q '<mediatype>application/x-ckrv</mediatype>' "$opis" || blad "the metainfo lacks the map type"
  local program
  for program in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$opis"); do
    [ -x "$usr/bin/$program" ] || blad "the metainfo names $program, which is not installed"
  done

  sprawdz_strone_podrecznika "$usr"
}

# The manual page renders without a warning, names both programs, and lists
# every menu caption the window builds.
sprawdz_strone_podrecznika() {
  local man1="$1/share/man/man1" strona="" tmp
  for strona in "$man1/melvan3d.1" "$man1/melvan3d.1.gz"; do
    [ -f "$strona" ] && break
  done
  [ -f "$strona" ] || blad "no manual page melvan3d(1)"
  [ -e "$man1/melvan3d-open.1" ] || [ -e "$man1/melvan3d-open.1.gz" ] ||
    blad "no manual page melvan3d-open(1)"
  command -v man >/dev/null || return 0
  tmp=$(mktemp -d)
  local status=0
  ( set -e
    zcat -f "$strona" >"$tmp/strona.1"
    for urzadzenie in utf8 ascii ps; do
      groff -ww -man -T"$urzadzenie" -z "$tmp/strona.1" 2>"$tmp/groff" ||
        blad "groff -T$urzadzenie fails on the manual page"
      [ ! -s "$tmp/groff" ] || blad "groff -T$urzadzenie warns: $(cat "$tmp/groff")"
    done
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$strona" >"$tmp/tekst" 2>"$tmp/man" ||
      blad "man -l fails on the manual page"
    [ ! -s "$tmp/man" ] || blad "man -l warns: $(cat "$tmp/man")"
    nazwy=$(lexgrog "$strona") || blad "lexgrog finds no name line"
    grep -q ': "melvan3d - ' <<<"$nazwy" || blad "lexgrog reads: $nazwy"
    grep -q ': "melvan3d-open - ' <<<"$nazwy" || blad "lexgrog does not name melvan3d-open: $nazwy"
    # The captions of the menu's table: {&T::menu, [&T::item, ]"name", "caption", ...}.
    grep -oP '\{(?:&T::\w+, )+"\w+", "\K[^"]+' "$zrodla_instalacji/window/Okno3d_uklad.cpp" \
      >"$tmp/podpisy"
    [ -s "$tmp/podpisy" ] || blad "no menu captions found in the window's sources"
    while IFS= read -r podpis; do
      grep -qF -- "$podpis" "$tmp/tekst" || blad "the manual page lacks the menu caption \"$podpis\""
    done <"$tmp/podpisy"
  ) || status=$?
  rm -rf "$tmp"
  [ "$status" -eq 0 ] || exit "$status"
}
