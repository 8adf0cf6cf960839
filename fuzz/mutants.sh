#!/bin/sh
# The mutant check: shows that the fuzz targets' regression inputs catch
# faults that were mended, by putting each back. Every file of
# fuzz/mutants/ is one fault: a line "Target: NAME" naming the target whose
# regression inputs (fuzz/regress/NAME/) must catch it, what the fault
# does, and a patch that puts it back. The check copies the tree into
# build/mutants/src (the tree itself is never changed), builds the targets
# there with clang as fuzz/run.sh does, replays each target's regression
# inputs on the copy as it is (all must pass), then for each mutant:
# applies its patch, builds its target, replays the inputs (one must fail:
# the mutant is caught) and takes the patch back. The copy is removed at
# the end (a copy of the sources would count as the tree's own for the
# tests that look through them); the logs stay in build/mutants/logs.
#
#   sh fuzz/mutants.sh             every mutant
#   sh fuzz/mutants.sh NAME...     the mutants named (fuzz/mutants/NAME.patch)
#
# Ends 0 when every mutant is caught; 1 when one is not caught, does not
# apply or does not build, or an input fails on the copy as it is.
# ZOR_FUZZ_JOBS sets the build's jobs (default 2).
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
scratch=$top/build/mutants
src=$scratch/src
# The copy's build lies where the tree's own does (build/fuzz), so that the
# compiler cache takes the objects the tree's fuzz build made.
build=$src/build/fuzz
jobs=${ZOR_FUZZ_JOBS:-2}

if [ $# -gt 0 ]; then
  patches=""
  for name in "$@"; do
    [ -f "fuzz/mutants/$name.patch" ] || { echo "no mutant $name (fuzz/mutants/$name.patch)" >&2; exit 2; }
    patches="$patches fuzz/mutants/$name.patch"
  done
else
  patches=$(ls fuzz/mutants/*.patch)
fi

target_of() { sed -n 's/^Target: *//p' "$1" | head -1; }

# The copy: the tree as it stands, with its lookup files, without builds
# or the repository.
rm -rf "$src" "$scratch/logs"
mkdir -p "$src" "$scratch/logs"
trap 'rm -rf "$src"' EXIT
tar -C "$top" --exclude=./build --exclude=./.git -cf - . | tar -C "$src" -xf -
launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Fuzz -DZOR_FUZZ=ON -DZOR_TESTS=OFF \
  -DZOR_BUILD_TOOLS=OFF $launcher >/dev/null

# replay TARGET LOG: runs the target on each of its regression inputs; 0
# when all pass, else 1 with the input that failed in LOG.
replay() {
  timeout=25
  [ "$1" = lines ] && timeout=120
  for input in "$top/fuzz/regress/$1"/*; do
    if ! "$build/fuzz/fuzz_$1" -timeout=$timeout -rss_limit_mb=2560 -malloc_limit_mb=1024 \
        -artifact_prefix="$scratch/logs/" "$input" >"$2" 2>&1; then
      echo "$input" >>"$2"
      return 1
    fi
  done
  return 0
}

failed=0
targets=""
for p in $patches; do
  t=$(target_of "$p")
  case " $targets " in *" $t "*) ;; *) targets="$targets $t" ;; esac
done
for t in $targets; do
  if ! ls "$top/fuzz/regress/$t"/* >/dev/null 2>&1; then
    echo "target $t has no regression inputs"
    failed=1
    continue
  fi
  cmake --build "$build" --target "fuzz_$t" -j "$jobs" >"$scratch/logs/build-$t.log" 2>&1 || {
    echo "target $t does not build (see $scratch/logs/build-$t.log)"
    exit 1
  }
  if ! replay "$t" "$scratch/logs/base-$t.log"; then
    echo "target $t fails on $(tail -1 "$scratch/logs/base-$t.log") without any mutant"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1

for p in $patches; do
  name=$(basename "$p" .patch)
  t=$(target_of "$p")
  if ! (cd "$src" && patch -p1 -s <"$top/$p"); then
    echo "mutant $name: the patch does not apply to the tree as it stands"
    failed=1
    continue
  fi
  log=$scratch/logs/$name.log
  if ! cmake --build "$build" --target "fuzz_$t" -j "$jobs" >"$log.build" 2>&1; then
    echo "mutant $name: does not build (see $log.build)"
    failed=1
  elif replay "$t" "$log"; then
    echo "mutant $name: NOT CAUGHT by the regression inputs of $t"
    failed=1
  else
    why=$(grep -a -m 1 -E 'fuzz oracle|ERROR: |runtime error' "$log" | sed 's/^ *//' | cut -c1-160)
    echo "mutant $name: caught by $t/$(basename "$(tail -1 "$log")"): $why"
  fi
  (cd "$src" && patch -R -p1 -s <"$top/$p")
done
exit $failed
