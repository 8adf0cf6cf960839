#!/bin/sh
# Start-up: "zormos -h" (built optimised) beside /bin/true, each started as
# a new process many times in turn, both on one processor, with its output
# to /dev/null; prints the minimum and median wall times, their ratio, the
# page faults and the write calls of one run of each. Run by hand from
# anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build "$build" --target zormos -j4 >"$build/zormos-build.log" 2>&1 || { cat "$build/zormos-build.log"; exit 1; }
[ -n "$ZOR_BENCH_CPU" ] || ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py)
export ZOR_BENCH_CPU
/usr/bin/python3 bench/startup/startup.py "$build/zormos"
