#!/bin/sh
# Builds every benchmark optimised (CMake with ZOR_BENCH=ON, into
# build/bench) and runs each beside its reference on the same input, in one
# run; each prints its table lines "case | ours | reference | ratio | what
# is compared". The programs of bench/*_bench.cpp run as they are; those of
# bench/*/ run through the run.sh beside them, which makes their input.
# Before each benchmark the processor that was least busy is chosen
# (bench/cpu.py) and named to it in ZOR_BENCH_CPU: it runs both sides
# there, in turn. One whose data is not there says what is missing and the
# rest go on. The run ends with one table of the targets: case | ours |
# reference or floor | ratio | target | met. Run by hand: sh bench/run.sh
set -e
cd "$(dirname "$0")/.."
mkdir -p build/bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build build/bench -j4 >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
all=build/bench/run.log
one=build/bench/run-one.log
: >"$all"
status=0
# One benchmark on the processor least busy at its start: its output less
# the summary lines, all of it kept.
run() {
  echo "== $1"
  shift
  ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py) "$@" >"$one" 2>&1 || { status=1; echo "(failed)" >>"$one"; }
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
# One line per target: the last one a benchmark printed for it. A target
# may come in several lines, its name followed by a qualifier in brackets
# ("grib simple (edition 1)"): the last of each is shown. Lines of targets
# not listed here follow.
targets="barnes|contour lines|contour fills|grib simple|grib complex|grib jpeg2000|mos decode|text worst case|end to end|start-up"
grep '^summary: ' "$all" | sed 's/^summary: //' >build/bench/summary.log || true
IFS='|'
for c in $targets; do
  lines=$(grep -e "^$c |" -e "^$c (" build/bench/summary.log || true)
  if [ -z "$lines" ]; then
    echo "$c | not measured | - | - | - | no"
  else
    echo "$lines" | awk -F' [|] ' '!seen[$1]++ {order[++n]=$1} {last[$1]=$0} END {for (i = 1; i <= n; i++) print last[order[i]]}'
  fi
done
unset IFS
grep -v -E "^($targets)( [|]| [(])" build/bench/summary.log || true
exit $status
