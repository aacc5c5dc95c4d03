#!/usr/bin/env bash
# Installs what the project builds and tests with, on Debian 12. Run as root
# it installs what is missing; otherwise it prints the line that would.
set -euo pipefail

packages=(
  build-essential cmake g++ clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  qt6-base-dev libqt6opengl6-dev libgdal-dev
  xvfb xauth openbox x11-utils imagemagick xdotool desktop-file-utils
)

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
