#!/bin/sh
# The fuzz targets: builds them with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, makes their seeds and runs
# them. A target that fails (a sanitizer report, an oracle, a crash, a
# hang, memory past the limits) is named with the input that failed, kept
# under build/fuzz/findings/TARGET/; the command then ends with status 1.
#
#   sh fuzz/run.sh SECONDS              every target for SECONDS each
#   sh fuzz/run.sh SECONDS TARGET...    the targets named
#   sh fuzz/run.sh --ci [RUNS]          every target over its seeds and
#                                       regression inputs, then RUNS
#                                       (default 300) inputs made from them
#                                       with a fixed random seed (the timing
#                                       target its seeds and regression
#                                       inputs only)
#   sh fuzz/run.sh --replay TARGET FILE...   runs a target on inputs,
#                                       showing what it prints
#   sh fuzz/run.sh --build              builds the targets only
#
# The corpus each target grows is kept in build/fuzz/corpus/TARGET and
# taken up again by the next run. ZOR_FUZZ_JOBS sets the build's jobs and
# the targets run at a time in --ci (default 2).
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
build=$top/build/fuzz
jobs=${ZOR_FUZZ_JOBS:-2}

# Every target and the longest input it takes (bytes).
TARGETS="
bulletin:32768
mos_damage:32768
grib:65536
grid:16384
grid_calc:256
upperair:16384
raw:16384
setup:4096
lookup:16384
font:16384
map:8192
image:16384
metafile:16384
domain:256
draw:2048
lines:4097
cmdline:16384
outputs:4099
"

usage() {
  echo "usage: sh fuzz/run.sh SECONDS [TARGET...] | --ci [RUNS] | --replay TARGET FILE... | --build" >&2
  exit 2
}

build_targets() {
  launcher=""
  if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
  # shellcheck disable=SC2086
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Fuzz -DZOR_FUZZ=ON -DZOR_TESTS=OFF \
    -DZOR_BUILD_TOOLS=OFF $launcher >/dev/null
  cmake --build "$build" --target fuzz_targets -j "$jobs"
}

# The seeds, made afresh: the GRIB and netCDF files the test fixtures'
# scripts make (where python3 and its eccodes, and ncgen, are there), then
# the seed maker's.
make_seeds() {
  rm -rf "$build/seeds" "$build/made"
  mkdir -p "$build/made"
  if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tests/data/grib/make_grib.py "$build/made" >/dev/null 2>&1 || true
    if /usr/bin/python3 -c 'import eccodes, numpy' >/dev/null 2>&1; then
      /usr/bin/python3 tests/data/grib/make_grib.py --edition2 "$build/made" >/dev/null 2>&1 || true
      /usr/bin/python3 tests/data/grib/make_grib.py --edition2-values "$build/made" >/dev/null 2>&1 || true
    fi
  fi
  if command -v ncgen >/dev/null 2>&1; then
    for cdl in tests/data/grid/*.cdl; do
      ncgen -k classic -o "$build/made/$(basename "$cdl" .cdl).nc" "$cdl" 2>/dev/null || true
    done
  fi
  "$build/fuzz/fuzz_seeds" "$build/seeds" "$build/made" 2>/dev/null | tail -1
}

max_len() {
  for entry in $TARGETS; do
    if [ "${entry%%:*}" = "$1" ]; then
      echo "${entry#*:}"
      return
    fi
  done
  echo "unknown target: $1" >&2
  exit 2
}

# run_target TARGET OPTIONS...: runs it over its corpus, seeds and
# regression inputs; 0, or 1 after naming the target and its input.
run_target() {
  t=$1
  shift
  len=$(max_len "$t")
  timeout=25
  [ "$t" = lines ] && timeout=120
  mkdir -p "$build/findings/$t" "$build/logs"
  log=$build/logs/$t.log
  regress=$top/fuzz/regress/$t
  [ -d "$regress" ] || regress=""
  status=0
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$t" "$@" -max_len="$len" -timeout=$timeout -rss_limit_mb=2560 -malloc_limit_mb=1024 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    $FUZZ_CORPUS "$build/seeds/$t" $regress >"$log" 2>&1 || status=$?
  runs=$(grep -a 'stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
  cov=$(grep -a -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  if [ "$status" -ne 0 ]; then
    input=$(grep -a -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "FINDING: target $t (status $status, after ${runs:-?} inputs, coverage ${cov:-?}): input ${input:-(none kept; see $log)}"
    grep -a -m 3 -E 'fuzz oracle|ERROR: |runtime error|SUMMARY' "$log" | sed 's/^/  /'
    echo "  replay: sh fuzz/run.sh --replay $t ${input:-FILE}"
    return 1
  fi
  echo "$t: ${runs:-?} inputs, coverage ${cov:-?}"
  return 0
}

case "$1" in
  --build)
    build_targets
    ;;
  --replay)
    [ $# -ge 3 ] || usage
    t=$2
    shift 2
    exec "$build/fuzz/fuzz_$t" -rss_limit_mb=2560 -malloc_limit_mb=1024 "$@"
    ;;
  --ci)
    runs=${2:-300}
    build_targets
    make_seeds
    failed=0
    empty=$(mktemp -d)
    trap 'rm -rf "$empty"' EXIT
    pids=""
    n=0
    for entry in $TARGETS; do
      t=${entry%%:*}
      mkdir -p "$empty/$t"
      # The seeds and regression inputs first, then the inputs made (none
      # for the timing target, whose every input reads half a megabyte
      # many times over).
      given=$(find "$build/seeds/$t" "$top/fuzz/regress/$t" -type f 2>/dev/null | wc -l)
      made=$runs
      [ "$t" = lines ] && made=0
      (FUZZ_CORPUS="$empty/$t" run_target "$t" -runs=$((given + made)) -seed=1 >"$build/logs.$t" 2>&1) &
      pids="$pids $!:$t"
      n=$((n + 1))
      if [ "$n" -ge "$jobs" ]; then
        for p in $pids; do
          wait "${p%%:*}" || failed=1
          cat "$build/logs.${p#*:}"
          rm -f "$build/logs.${p#*:}"
        done
        pids=""
        n=0
      fi
    done
    for p in $pids; do
      wait "${p%%:*}" || failed=1
      cat "$build/logs.${p#*:}"
      rm -f "$build/logs.${p#*:}"
    done
    exit $failed
    ;;
  ''|-*)
    usage
    ;;
  *)
    seconds=$1
    shift
    case "$seconds" in *[!0-9]*) usage ;; esac
    selected=$*
    if [ -z "$selected" ]; then
      for entry in $TARGETS; do selected="$selected ${entry%%:*}"; done
    fi
    build_targets
    make_seeds
    failed=0
    for t in $selected; do
      mkdir -p "$build/corpus/$t"
      FUZZ_CORPUS="$build/corpus/$t" run_target "$t" -max_total_time="$seconds" || failed=1
    done
    exit $failed
    ;;
esac
