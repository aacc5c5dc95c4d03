#!/usr/bin/env bash
# Installs what the project builds and tests with, on Debian 12. Run as root
# it installs what is missing; otherwise it prints the line that would.
#   tools/setup.sh [--bench]   --bench: also the benchmarks' peer viewer
set -euo pipefail

packages=(
  cmake make g++
  # The sanitizer build and the fuzzer (clang only recommends their libraries).
  clang libclang-rt-14-dev
  # The tree's formatting (.clang-format) and its check in the tests.
  clang-format
  # GoogleTest (gtest_main; its sources come along as a dependency).
  libgtest-dev
  # GL headers, and Mesa's software GL for the viewer under Xvfb.
  libgl-dev libgl1-mesa-dri libglx-mesa0
  # Qt Widgets and Test; Qt OpenGL.
  qt6-base-dev libqt6opengl6-dev
  # Qt's own texts in Polish (qtbase_pl.qm): the open dialog, the boxes.
  qt6-translations-l10n
  # libxcb: whether an X display answers, the window manager's close.
  libxcb1-dev
  # Qt's Wayland platform, which Qt prefers wherever a Wayland display is
  # named: the program's test of its choice of X11 runs with it there.
  qt6-wayland
  # The raster import and its tests; the raster reader's system call
  # filter, found through pkg-config.
  libgdal-dev libseccomp-dev pkg-config
  # bench_import's peer, gdal_translate.
  gdal-bin
  # tools/with-display.sh: the server, a window manager, xdpyinfo and xprop.
  xvfb openbox x11-utils
  # Screenshots and their checks (import, convert), the About picture.
  imagemagick
  # tools/screenshot.sh's mouse drag and menu keys.
  xdotool
  # The install test's desktop-file-validate, the install's cache update.
  desktop-file-utils
  # tools/fuzz.sh shows the inputs that failed.
  xxd
  # tools/make_sample_map.py and make_sample_dem.py.
  python3
  # The PNG icons, rendered from the SVG at build time (rsvg-convert).
  librsvg2-bin
  # tools/package.sh: dpkg-buildpackage and dpkg-shlibdeps, debhelper's dh.
  dpkg-dev debhelper
  # The package test: lintian, appstreamcli for the metainfo, man and
  # lexgrog for the manual page, file for the icons' sizes, xmllint.
  lintian appstream man-db file libxml2-utils
  # The package test: xdg-mime, and the MIME database and icon cache the
  # package's triggers refresh.
  xdg-utils shared-mime-info gtk-update-icon-cache
)

# The frame benchmark's peer: F3D, a general 3D viewer, given the same maps.
if [ "${1:-}" = "--bench" ]; then
  packages+=(f3d)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. As root, run:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
