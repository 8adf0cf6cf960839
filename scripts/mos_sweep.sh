#!/bin/sh
# The full damage sweep of the MOS row reader: every word of every row of
# every real bulletin beside the project and of every fixture damaged alone
# and in pairs in every way (words lost and grown, blanks made digits,
# lines cut at every column among them), each decode judged as the test
# MosTest.TwoDamagedWordsMoveNoValue judges it, with every case run.
# Builds the test optimised in build/sweep and runs one source per
# processor; ends 0 when every source passes.
#
#   sh scripts/mos_sweep.sh [JOBS]
set -e
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
build=build/sweep
launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=ON $launcher >/dev/null
cmake --build "$build" --target bulletins_mos_read_test -j "$jobs" >/dev/null
mkdir -p "$build/logs"
sources="sample ngm eta avn mrf 06 pyiem_MAVWC0 pyiem_METNC1 pyiem_MET_empty pyiem_MEXNC1.txt
pyiem_MEXNC1_winter avwx_mav_KJFK avwx_mav_PHNL avwx_mex_KJFK avwx_mex_KMCO"
start=$(date +%s)
printf '%s\n' $sources | xargs -P "$jobs" -I{} sh -c \
  "ZOR_MOS_ALL_PAIRS=1 ZOR_MOS_ALL_KINDS=1 ZOR_MOS_SOURCE='{}' \
   $build/tests/bulletins_mos_read_test --gtest_filter=MosTest.TwoDamagedWordsMoveNoValue \
   > $build/logs/'{}'.log 2>&1 && echo 'passed: {}' || echo 'FAILED: {} (see $build/logs/{}.log)'" | tee "$build/logs/summary"
echo "$(($(date +%s) - start)) seconds"
! grep -q FAILED "$build/logs/summary"
