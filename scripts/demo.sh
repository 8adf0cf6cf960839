#!/bin/sh
# Installs what is missing, builds the optimised program and runs its main
# job on the bundled sample data: the bulletin file is found as the latest
# file of the "mos_dat" naming convention under data/sample, and the
# variable text is parsed into the variable table. Then one
# station's MOS table is printed from the same bulletin. The program and the
# tools stay in build/demo for use by path (build/demo/zormos -h).
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=ON >/dev/null
cmake --build build/demo -j "$(nproc)" --target zormos mos_table mos_dump
export zorcurtime=2026121012
set -x
./build/demo/zormos -ba -me mess -fp etc -dp data/sample -mo gfs -va "map,t[F:value],td,wind<u,v>"
./build/demo/tests/mos_table -full data/sample/26121000.mos KMSP gfs
