#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
# One package a line, so that additions merge cleanly.
PKGS="
  cmake
  g++
  make
  pkg-config
  libgtest-dev
  libnetcdf-dev
  netcdf-bin
  libx11-dev
  libpng-dev
  zlib1g-dev
  libopenjp2-7-dev
  xvfb
  xauth
  x11-utils
  xdotool
  x11-apps
  imagemagick
  python3-numpy
  weather-util-data
  proj-bin
"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

# City databases built from the station list of weather-util-data.
cd "$(dirname "$0")/.."
if [ ! -s etc/mos.cty ] || [ tools/make_cty.py -nt etc/mos.cty ]; then
  /usr/bin/python3 tools/make_cty.py /usr/share/weather-util etc/
fi
