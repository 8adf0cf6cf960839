#!/bin/sh
# Builds the library optimised with a small program that links it and
# ecCodes, makes a large edition-1 field of simple packing with ecCodes,
# and times the unpacking of each file beside ecCodes from the same bytes
# in memory (values checked to agree first). Run by hand from anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
real=../shared/realdata/grib
[ -d "$real" ] || { echo "no real GRIB files at $real" >&2; exit 1; }
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zor -j3 >"$build/zor-build.log" 2>&1 || { cat "$build/zor-build.log"; exit 1; }
c++ -std=c++20 -O3 -Wall -Wextra -I include -I . -DZOR_SOURCE_DIR="\"$(pwd)\"" \
    bench/grib/grib_bench.cpp "$build/libzor.a" \
    $(pkg-config --libs eccodes netcdf libopenjp2 libpng zlib x11) -lm -o "$build/grib_bench"
# 0.25-degree global field, 16 bits, edition 1.
/usr/bin/python3 - "$build/grib_ed1_large.grib" <<'PY'
import sys
import numpy as np
import eccodes as ec
h = ec.codes_grib_new_from_samples('regular_ll_sfc_grib1')
for k, v in (('Ni', 1440), ('Nj', 721), ('latitudeOfFirstGridPointInDegrees', 90),
             ('longitudeOfFirstGridPointInDegrees', 0), ('latitudeOfLastGridPointInDegrees', -90),
             ('longitudeOfLastGridPointInDegrees', 359.75), ('iDirectionIncrementInDegrees', 0.25),
             ('jDirectionIncrementInDegrees', 0.25), ('bitsPerValue', 16)):
    ec.codes_set(h, k, v)
lat, lon = np.meshgrid(np.linspace(90, -90, 721), np.linspace(0, 359.75, 1440), indexing='ij')
ec.codes_set_values(h, (250 + 40 * np.cos(np.radians(lat)) + 5 * np.sin(np.radians(3 * lon))).ravel())
with open(sys.argv[1], 'wb') as f:
    ec.codes_write(h, f)
PY
"$build/grib_bench" -r 30 \
    "$real/cfgrib_regular_ll_msl.grib" \
    "$build/grib_ed1_large.grib" \
    "$real/pygrib_dspr.temp.bin" \
    "$real/cfgrib_ds.waveh.5.grib" \
    "$real/gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2" \
    "$real/ncl_wafsgfs_L_t06z_intdsk60.grib2"
