#!/bin/sh
# Builds the MOS decoding benchmark optimised (mos_decode_bench, by CMake
# with ZOR_BENCH=ON), which writes a 2,000-station GFS MOS collective from
# the real MAV product beside the project and times its decoding beside a
# plain read of the same file, on one processor, in turn. Run by hand from
# anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build "$build" --target mos_decode_bench -j4 >"$build/mos_decode-build.log" 2>&1 ||
  { cat "$build/mos_decode-build.log"; exit 1; }
[ -n "$ZOR_BENCH_CPU" ] || ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py)
export ZOR_BENCH_CPU
"$build/bench/mos_decode/mos_decode_bench"
