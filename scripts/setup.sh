#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
PKGS="cmake g++ make pkg-config libgtest-dev libnetcdf-dev netcdf-bin libx11-dev libpng-dev zlib1g-dev libopenjp2-7-dev xvfb xauth x11-utils xdotool python3-numpy weather-util-data"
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
