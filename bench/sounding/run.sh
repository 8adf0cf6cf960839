#!/bin/sh
# Builds the library optimised and compares nine indices of each real
# sounding beside the project with numpy computing them from the same
# levels (bench/sounding/sounding_bench.py), then times both in turn; last
# the whole analysis of each sounding (THERM_set_data plus THERM_calc).
# Soundings not found are named and left out. Run by hand from anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zor -j4 >"$build/zor-build.log" 2>&1 || { cat "$build/zor-build.log"; exit 1; }
c++ -std=c++20 -O2 -Wall -Wextra -I include -I . \
    -DZOR_REALDATA="\"$(pwd)/../shared/realdata\"" -DZOR_SOURCE_DIR="\"$(pwd)\"" -DZOR_BINARY_DIR="\"$build\"" \
    bench/sounding/sounding_bench.cpp "$build/libzor.a" \
    $(pkg-config --libs netcdf libopenjp2 libpng zlib x11) -lm -o "$build/sounding_bench"
"$build/sounding_bench"
