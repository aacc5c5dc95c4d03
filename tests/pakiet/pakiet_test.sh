#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree and checks it as Debian
# does (lintian), then its contents and the binary's hardening. Run as root
# it installs the package on this machine with apt, as a user would, checks
# that the desktop's caches took it up, that the map type opens with the
# viewer's entry and that the installed viewer opens the installed sample
# map, then purges it and checks that nothing of it is left and /usr/local
# was not touched. Without dpkg, or without root for the install, it says
# so and skips that part.
#   tests/pakiet/pakiet_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
zrodla=$PWD
blad() { echo "pakiet_test.sh: FAIL: $*" >&2; exit 1; }
pomin() { echo "pakiet_test.sh: SKIP: $*"; exit 0; }
source tests/pakiet/pliki_instalacji.sh

command -v dpkg-buildpackage >/dev/null || pomin "no dpkg-buildpackage: not a Debian system"

echo "== build"
bash tools/package.sh
wersja=$(sed -n 's/^project(melvan3d VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
pakiet="$zrodla/melvan3d_${wersja}_$(dpkg --print-architecture).deb"
[ -f "$pakiet" ] || blad "package.sh made no $pakiet"

echo "== lintian"
lintian --fail-on warning "$pakiet" || blad "lintian"

tmp=$(mktemp -d)
zainstalowany=0
sprzatnij() {
  if [ "$zainstalowany" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q melvan3d >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap sprzatnij EXIT

echo "== contents"
dpkg-deb -x "$pakiet" "$tmp/pakiet"
sprawdz_pliki_instalacji "$tmp/pakiet/usr" --ikony
# dpkg-shlibdeps' dependencies, the libraries the binary links.
zaleznosci=$(dpkg-deb -f "$pakiet" Depends)
for biblioteka in libqt6widgets6 libqt6gui6 libopengl0 libgdal libseccomp2 libc6; do
  grep -q "$biblioteka" <<<"$zaleznosci" || blad "Depends lacks $biblioteka: $zaleznosci"
done

# Stripped, their symbols in the -dbgsym package; dpkg-buildflags'
# hardening: the viewer, and the raster reader where helper programs go.
ls "$zrodla"/build-pakiet/melvan3d-dbgsym_"$wersja"_*.deb >/dev/null || blad "no -dbgsym package"
for program in "$tmp/pakiet/usr/bin/melvan3d" "$tmp/pakiet/usr/libexec/melvan3d/melvan3d-czytnik"; do
  [ -x "$program" ] || blad "$program is not in the package"
  elf() { readelf "$@" "$program"; }
  ! grep -q '\.symtab' <<<"$(elf -SW)" || blad "$program is not stripped"
  grep -q 'Type: *DYN' <<<"$(elf -h)" || blad "$program is not a position-independent executable"
  grep -q 'FLAGS_1.*PIE' <<<"$(elf -d)" || blad "$program is not a position-independent executable"
  grep -q GNU_RELRO <<<"$(elf -lW)" || blad "$program has no relro"
  grep -q 'BIND_NOW' <<<"$(elf -d)" || blad "$program has no bindnow"
  grep -q __stack_chk_fail <<<"$(elf --dyn-syms -W)" || blad "$program has no stack protector"
done

[ "$(id -u)" -eq 0 ] || pomin "installing the package on this machine needs root; built and checked it only"
if dpkg-query -W -f='${Status}' melvan3d 2>/dev/null | grep -q "ok installed"; then
  pomin "melvan3d is installed on this machine already; not replacing it"
fi

echo "== install"
stan_lokalny() { find /usr/local -printf '%p %y %s %m %T@\n' 2>/dev/null | sort; }
stan_lokalny >"$tmp/lokalne.przed"
# The package's paths, and which of them were there before it (shared
# folders such as /usr/share/icons stay after a purge; its own must not).
dpkg-deb --fsys-tarfile "$pakiet" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^\.\?$' >"$tmp/sciezki"
while IFS= read -r s; do
  if [ -e "$s" ] || [ -L "$s" ]; then echo "$s"; fi
done <"$tmp/sciezki" >"$tmp/byly"
zainstalowany=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$pakiet" >"$tmp/apt" 2>&1 ||
  { cat "$tmp/apt" >&2; blad "apt-get install"; }
dpkg -L melvan3d | grep -vxF /. >"$tmp/lista"
grep -qx /usr/bin/melvan3d "$tmp/lista" || blad "dpkg -L does not list /usr/bin/melvan3d"

# The triggers of shared-mime-info, desktop-file-utils and the icon cache.
grep -qx 'application/x-ckrv:\*.ckrv' /usr/share/mime/globs || blad "the MIME database lacks *.ckrv"
grep -q '^application/x-ckrv=.*melvan3d.desktop' /usr/share/applications/mimeinfo.cache ||
  blad "the desktop database does not map application/x-ckrv to melvan3d.desktop"
if command -v gtk-update-icon-cache >/dev/null; then
  grep -q melvan3d /usr/share/icons/hicolor/icon-theme.cache || blad "the icon cache lacks melvan3d"
fi
# A user of no desktop of their own, so only the system's choice counts.
mkdir -p "$tmp/dom"
domyslny=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
  HOME="$tmp/dom" XDG_CONFIG_HOME="$tmp/dom/.config" XDG_DATA_HOME="$tmp/dom/.local/share" \
  xdg-mime query default application/x-ckrv)
[ "$domyslny" = melvan3d.desktop ] || blad "xdg-mime opens application/x-ckrv with '$domyslny'"
MANWIDTH=80 man --warnings melvan3d-open 2>&1 >/dev/null | { ! grep .; } || blad "man melvan3d-open warns"

echo "== the installed viewer on the installed sample map, and on a raster through the installed reader"
bash tools/opens-map.sh /usr/bin/melvan3d /usr/share/melvan3d/przyklad.ckrv
bash tools/opens-map.sh /usr/bin/melvan3d "$zrodla/maps/przyklad.asc"

echo "== purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q melvan3d >"$tmp/apt" 2>&1 ||
  { cat "$tmp/apt" >&2; blad "apt-get purge"; }
zainstalowany=0
while IFS= read -r s; do
  if [ -e "$s" ] || [ -L "$s" ]; then
    grep -qxF -- "$s" "$tmp/byly" || blad "$s is left after the purge"
    [ -d "$s" ] && [ ! -L "$s" ] || blad "$s is left after the purge"
  fi
done <"$tmp/lista"
! grep -q 'x-ckrv' /usr/share/mime/globs || blad "the MIME database still has application/x-ckrv"
! grep -q 'melvan3d' /usr/share/applications/mimeinfo.cache ||
  blad "the desktop database still names melvan3d.desktop"
if command -v gtk-update-icon-cache >/dev/null; then
  ! grep -q melvan3d /usr/share/icons/hicolor/icon-theme.cache || blad "the icon cache still has melvan3d"
fi
stan_lokalny >"$tmp/lokalne.po"
diff "$tmp/lokalne.przed" "$tmp/lokalne.po" >&2 || blad "/usr/local changed"
echo "pakiet_test.sh: PASS"
