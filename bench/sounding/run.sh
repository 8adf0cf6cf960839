#!/bin/sh
# Builds the sounding benchmark optimised (sounding_bench, by CMake with
# ZOR_BENCH=ON), which compares nine indices of each real sounding beside
# the project with numpy computing them from the same levels
# (bench/sounding/sounding_bench.py), then times both on one processor in
# turn; last the whole analysis of each sounding (THERM_set_data plus
# THERM_calc). Soundings not found are named and left out. Run by hand from
# anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build "$build" --target sounding_bench -j4 >"$build/sounding-build.log" 2>&1 ||
  { cat "$build/sounding-build.log"; exit 1; }
[ -n "$ZOR_BENCH_CPU" ] || ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py)
export ZOR_BENCH_CPU
"$build/bench/sounding/sounding_bench"
