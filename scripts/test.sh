#!/bin/sh
# Installs what is missing, builds with the sanitizers and runs every test.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh --test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZOR_SANITIZE=ON -DZOR_TESTS=ON >/dev/null
cmake --build build/test -j "$(nproc)"
cd build/test && ctest --output-on-failure -j "$(nproc)" --timeout 300
