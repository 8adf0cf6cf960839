#!/bin/sh
# Installs what is missing, builds the optimised program and runs its main
# job on the bundled sample data.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"
./build/demo/zormos -h
