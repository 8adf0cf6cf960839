#!/bin/sh
# Builds the library optimised with a small program that links it and
# ecCodes, makes large fields of simple packing with ecCodes (edition 1 of
# 16 bits, edition 2 of 16 and of 12 bits, the last with its rows from the
# south), and times the unpacking of each file beside ecCodes, both reading
# it from the system's cache (values checked to agree first): those fields
# and the real files beside the project, where they are. Run by hand from
# anywhere.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
real=../shared/realdata/grib
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zor -j3 >"$build/zor-build.log" 2>&1 || { cat "$build/zor-build.log"; exit 1; }
c++ -std=c++20 -O3 -Wall -Wextra -I include -I . -DZOR_SOURCE_DIR="\"$(pwd)\"" \
    bench/grib/grib_bench.cpp "$build/libzor.a" \
    $(pkg-config --libs eccodes netcdf libopenjp2 libpng zlib x11) -lm -o "$build/grib_bench"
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
if [ -d "$real" ]; then
  echo "real GRIB files from $real"
else
  echo "no real GRIB files at $real (the data beside the project): only the fields made here are timed"
fi
"$build/grib_bench" -r 30 \
    "$build/grib_ed1_large.grib" \
    "$build/grib_ed2_16bit.grib2" \
    "$build/grib_ed2_12bit.grib2" \
    "$real/cfgrib_regular_ll_msl.grib" \
    "$real/pygrib_dspr.temp.bin" \
    "$real/cfgrib_ds.waveh.5.grib" \
    "$real/gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2" \
    "$real/ncl_wafsgfs_L_t06z_intdsk60.grib2"
