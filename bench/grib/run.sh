#!/bin/sh
# Builds the GRIB benchmark optimised (grib_bench, by CMake with
# ZOR_BENCH=ON), makes large fields of simple packing with ecCodes
# (edition 1 of 16 bits, edition 2 of 16 and of 12 bits, the last with its
# rows from the south), and times the unpacking of each file beside
# ecCodes, both reading it from the system's cache (values checked to agree
# first), both on one processor, in turn: those fields and the real files
# beside the project, where they are. Run by hand from anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build "$build" --target grib_bench -j4 >"$build/grib-build.log" 2>&1 || { cat "$build/grib-build.log"; exit 1; }
[ -n "$ZOR_BENCH_CPU" ] || ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py)
export ZOR_BENCH_CPU
# Global fields on a regular latitude-longitude grid: edition, columns,
# rows, bits per value, rows from the south (as many regional models
# write them) and file name.
/usr/bin/python3 - "$build" <<'PY'
import os
import sys
import numpy as np
import eccodes as ec
for edition, ni, nj, bits, south_first, name in ((1, 1440, 721, 16, False, 'grib_ed1_large.grib'),
                                                 (2, 1440, 721, 16, False, 'grib_ed2_16bit.grib2'),
                                                 (2, 1800, 901, 12, True, 'grib_ed2_12bit.grib2')):
    h = ec.codes_grib_new_from_samples('regular_ll_sfc_grib%d' % edition)
    step = 360.0 / ni
    first, last = (-90, 90) if south_first else (90, -90)
    for k, v in (('Ni', ni), ('Nj', nj), ('jScansPositively', int(south_first)),
                 ('latitudeOfFirstGridPointInDegrees', first), ('longitudeOfFirstGridPointInDegrees', 0),
                 ('latitudeOfLastGridPointInDegrees', last), ('longitudeOfLastGridPointInDegrees', 360 - step),
                 ('iDirectionIncrementInDegrees', step), ('jDirectionIncrementInDegrees', 180.0 / (nj - 1)),
                 ('bitsPerValue', bits)):
        ec.codes_set(h, k, v)
    lat, lon = np.meshgrid(np.linspace(first, last, nj), np.linspace(0, 360 - step, ni), indexing='ij')
    ec.codes_set_values(h, (250 + 40 * np.cos(np.radians(lat)) + 5 * np.sin(np.radians(3 * lon))).ravel())
    assert ec.codes_get(h, 'packingType') == 'grid_simple' and ec.codes_get(h, 'bitsPerValue') == bits
    with open(os.path.join(sys.argv[1], name), 'wb') as f:
        ec.codes_write(h, f)
    ec.codes_release(h)
PY
"$build/bench/grib/grib_bench" -r 30 \
    "$build/grib_ed1_large.grib" \
    "$build/grib_ed2_16bit.grib2" \
    "$build/grib_ed2_12bit.grib2"
