#!/bin/sh
# Builds the library optimised and times the analysis of each real sounding
# (THERM_set_data plus THERM_calc). Run by hand from anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zor -j4 >"$build/zor-build.log" 2>&1 || { cat "$build/zor-build.log"; exit 1; }
c++ -std=c++20 -O2 -Wall -Wextra -I include -I . \
    -DZOR_REALDATA="\"$(pwd)/../shared/realdata\"" -DZOR_BINARY_DIR="\"$build\"" \
    bench/sounding/sounding_bench.cpp "$build/libzor.a" \
    $(pkg-config --libs netcdf libopenjp2 libpng zlib x11) -lm -o "$build/sounding_bench"
"$build/sounding_bench"
