#!/usr/bin/env bash
# Builds the Debian package melvan3d_<version>_<arch>.deb into the repository
# root, from a copy of the source tree (the files git tracks or would track,
# nothing from the build trees) in build-pakiet/. The build goes through
# debian/ and dpkg-buildpackage (debian/rules says why not CPack); the
# debug symbols stay in build-pakiet/ as melvan3d-dbgsym_*.deb.
#   tools/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
zrodla=$PWD

bash tools/setup.sh

# The one version is the project's own.
wersja=$(sed -n 's/^project(melvan3d VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$wersja" ] || { echo "package.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
arch=$(dpkg --print-architecture)
budowa=build-pakiet
kopia="$budowa/melvan3d-$wersja"

rm -rf "$budowa"
mkdir -p "$kopia"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files as they are now, and new ones not ignored; not the deleted.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$kopia"
else
  tar --exclude='./build*' --exclude='./melvan3d*.deb' -cf - . | tar -xf - -C "$kopia"
fi

# The changelog carries the version and the date of the sources (the last
# commit's), so the same tree builds the same package; dpkg-buildpackage
# hands that date on as SOURCE_DATE_EPOCH.
data=$(git log -1 --format=%aD 2>/dev/null || date -R)
cat >"$kopia/debian/changelog" <<EOF
melvan3d ($wersja) unstable; urgency=medium

  * Release $wersja.

 -- $(sed -n 's/^Maintainer: //p' debian/control)  $data
EOF

echo "package.sh: building melvan3d $wersja (log: $budowa/budowa.log)"
if ! (cd "$kopia" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
      dpkg-buildpackage -us -uc -b) >"$budowa/budowa.log" 2>&1; then
  tail -40 "$budowa/budowa.log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $budowa/budowa.log" >&2
  exit 1
fi

pakiet="melvan3d_${wersja}_${arch}.deb"
cp "$budowa/$pakiet" "$zrodla/$pakiet"
echo "package.sh: $pakiet"
