#!/bin/sh
# Builds the benchmarks optimised and runs each beside its reference on the
# same input, in one run; each prints its own times, the reference's and
# their ratio. Benchmarks with a script of their own (bench/*/run.sh) run
# after those built here. Run by hand: sh bench/run.sh
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build build/bench -j4 >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
status=0
for b in build/bench/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
for s in bench/*/run.sh; do
  [ -f "$s" ] || continue
  echo "== $s"
  sh "$s" || status=1
done
exit $status
