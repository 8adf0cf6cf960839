#!/bin/sh
# Builds the library optimised, writes a 2,000-station GFS MOS collective
# from the real MAV product beside the project, and times its decoding
# beside a plain read of the same file. Run by hand from anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
real=../shared/realdata/mos/pyiem_MAVWC0.txt
if [ ! -r "$real" ]; then
  echo "mos decode: not measured: the real GFS MOS product $real is missing (the real data beside the project)"
  echo "summary: mos decode | not measured (no $real) | - | - | <= 2 x the line read | no"
  exit 0
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zor -j4 >"$build/zor-build.log" 2>&1 || { cat "$build/zor-build.log"; exit 1; }
c++ -std=c++20 -O2 -Wall -Wextra -I include -I . \
    bench/mos_decode/mos_decode_bench.cpp "$build/libzor.a" \
    $(pkg-config --libs netcdf libopenjp2 libpng zlib x11) -lm -o "$build/mos_decode_bench"
/usr/bin/python3 tools/make_gfs_collective.py "$real" "$build/gfs_collective.txt" 2000
"$build/mos_decode_bench" "$build/gfs_collective.txt"
