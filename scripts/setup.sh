#!/bin/sh
# Installs the Debian packages the build, the tests, the demo and the
# benchmarks use, when missing (as root, or through sudo), and builds the
# city databases.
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
  x11-utils
  xdotool
  x11-apps
  imagemagick
  python3
  python3-numpy
  python3-contourpy
  python3-scipy
  libeccodes-tools
  libeccodes-data
  libeccodes-dev
  python3-eccodes
  weather-util-data
  iso-codes
  proj-bin
  python3-netcdf4
  python3-xarray
  libxml2-utils
"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "setup: these Debian packages are missing:$missing" >&2
    echo "setup: installing them needs root, and sudo is not installed. As root, run" >&2
    echo "  apt-get update && apt-get install -y$missing" >&2
    echo "setup: then run this command again." >&2
    exit 1
  fi
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi

# City databases built from the station list of weather-util-data.
cd "$(dirname "$0")/.."
if [ ! -s etc/mos.cty ] || [ tools/make_cty.py -nt etc/mos.cty ]; then
  /usr/bin/python3 tools/make_cty.py /usr/share/weather-util etc/
fi
