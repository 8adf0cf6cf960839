#!/bin/sh
# Installs the Debian packages that are missing (as root, or through sudo)
# and builds the city databases, the stroke fonts and the map line files.
# Without an argument: what building and running the program and showing
# its pictures needs (the demo). With --test also the reference tools and
# libraries the tests and benchmarks compare against.
set -e
# One package a line, so that additions merge cleanly.
# Build, run and pictures: compiler and libraries, the X server, window
# capture and ImageMagick the demo uses, Ghostscript and hp2xx that show
# the PostScript and HP-GL pages, the netCDF tools, and the packages the
# converters make the lookup files from (xygrib-maps: the station list the
# city databases' positions are checked against).
PKGS="
  cmake
  g++
  make
  pkg-config
  libnetcdf-dev
  libx11-dev
  libxext-dev
  libpng-dev
  zlib1g-dev
  libopenjp2-7-dev
  xvfb
  xfonts-base
  x11-apps
  xdotool
  imagemagick
  ghostscript
  hp2xx
  netcdf-bin
  python3
  weather-util-data
  xygrib-maps
  iso-codes
  hershey-fonts-data
"
# The tests and benchmarks: GoogleTest, clang (CI builds with both
# compilers) and its runtime libraries (the fuzz targets' libFuzzer), the
# independent readers and references, GNU time (peak memory) and strace
# (write calls).
TEST_PKGS="
  libgtest-dev
  clang
  libclang-rt-14-dev
  libxfixes-dev
  giflib-tools
  pngcheck
  netpbm
  python3-pil
  x11-utils
  python3-numpy
  python3-contourpy
  python3-scipy
  python3-matplotlib
  libeccodes-tools
  libeccodes-data
  libeccodes-dev
  python3-eccodes
  proj-bin
  python3-netcdf4
  python3-xarray
  libxml2-utils
  python3-pyproj
  locales
  time
  strace
"
case "$1" in
  --test) PKGS="$PKGS $TEST_PKGS" ;;
  "") ;;
  *) echo "usage: sh scripts/setup.sh [--test]" >&2; exit 2 ;;
esac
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

# Stroke fonts and the font list built from the Hershey fonts of
# hershey-fonts-data.
cd "$(dirname "$0")/.."
if [ ! -s etc/zor.fnl ] || [ tools/make_fonts.py -nt etc/zor.fnl ]; then
  /usr/bin/python3 tools/make_fonts.py /usr/share/hershey-fonts etc/
fi

# City databases built from the station list of weather-util-data and the
# project's table of MOS stations, the positions checked against the METAR
# station list of xygrib-maps.
if [ ! -s etc/mos.cty ] || [ tools/make_cty.py -nt etc/mos.cty ] || [ tools/mos_stations.txt -nt etc/mos.cty ]; then
  /usr/bin/python3 tools/make_cty.py /usr/share/weather-util etc/ --table tools/mos_stations.txt \
    --check /usr/share/maps/gis/stations_metar.txt.gz
fi

# Map line files from the npm packages world-atlas and us-atlas (Natural
# Earth and US Census outlines, public domain), fetched once into a cache
# outside the tree.
MAP_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/zormos/npm"
if [ ! -s etc/zor.map ] || [ ! -s etc/cont.map ] || [ ! -s etc/country.map ] || [ tools/make_maps.py -nt etc/zor.map ]; then
  if ! command -v npm >/dev/null 2>&1; then
    # npm may come with a nodejs of another origin; the Debian package only
    # when there is none.
    echo "Installing: npm"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO=sudo; fi
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm
  fi
  mkdir -p "$MAP_CACHE"
  for pkg in world-atlas@2.0.2 us-atlas@3.0.1; do
    dir="$MAP_CACHE/${pkg%@*}-${pkg#*@}"
    if [ ! -d "$dir" ]; then
      (cd "$MAP_CACHE" && npm pack --silent "$pkg" >/dev/null)
      mkdir -p "$dir.tmp" && tar xzf "$MAP_CACHE/${pkg%@*}-${pkg#*@}.tgz" -C "$dir.tmp" --strip-components=1
      mv "$dir.tmp" "$dir"
    fi
  done
  echo "Map line files from Natural Earth (world-atlas 2.0.2) and US Census (us-atlas 3.0.1) outlines"
  /usr/bin/python3 tools/make_maps.py "$MAP_CACHE/world-atlas-2.0.2" "$MAP_CACHE/us-atlas-3.0.1" etc/
fi
