#!/bin/sh
# Builds the benchmarks optimised and runs each beside its reference on the
# same input, in one run; each prints its table lines "case | ours |
# reference | ratio | what is compared". Benchmarks with a script of their
# own (bench/*/run.sh) run after those built here. The run ends with one
# table of the targets: case | ours | reference or floor | ratio | target |
# met. Run by hand: sh bench/run.sh
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build build/bench -j4 >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
all=build/bench/run.log
one=build/bench/run-one.log
: >"$all"
status=0
# One benchmark: its output less the summary lines, all of it kept.
run() {
  echo "== $1"
  shift
  "$@" >"$one" 2>&1 || status=1
  grep -v '^summary: ' "$one" || true
  cat "$one" >>"$all"
}
for b in build/bench/bench/*_bench; do
  [ -x "$b" ] || continue
  run "$(basename "$b")" "$b"
done
for s in bench/*/run.sh; do
  [ -f "$s" ] || continue
  run "$s" sh "$s"
done
echo
echo "Targets"
echo "case | ours | reference or floor | ratio | target | met"
for c in "barnes" "contour lines" "contour fills" "grib simple" "grib complex" "grib jpeg2000 (one thread)" "mos decode" \
         "end to end"; do
  line=$(grep "^summary: $c |" "$all" | tail -n 1 | sed 's/^summary: //')
  if [ -n "$line" ]; then echo "$line"; else echo "$c | not measured | - | - | - | no"; fi
done
exit $status
