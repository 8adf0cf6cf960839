#!/usr/bin/python3
"""Independent check of the values of decoded GRIB edition-2 fields.

    grib2_values.py GRIB_FILE VALUES_FILE [WGRIB2_XZ]

VALUES_FILE is what the grib_dump tool wrote for GRIB_FILE (float32, host
order, every field of every message one after the other, nx * ny
values each, first row the northern one, -9999 missing). For every field
ecCodes reads (the fields of a message one by one), its values
(python3-eccodes, missing points -9999) are turned from the file's
scanning order into north-first rows and compared
within half the packing step (2^E x 10^-D) plus float rounding, with the
same missing points. Rows of a thinned grid are first interpolated to the
longest row: output point k of a row of n points lies at k (n - 1) / (nx - 1)
between the row's points, linearly, missing when either neighbour is.

The fields of small latitude/longitude and Mercator grids are also
compared with grib_get_data's values placed by the latitude and longitude
it gives each point, which checks the scanning order independently
(ecCodes 2.28 places alternating rows on Mercator grids only, so
latitude/longitude grids with them are left to the first comparison).

WGRIB2_XZ, an xz-compressed dump of the first field by wgrib2 (float32,
little-endian, the file's scan order), is a second reference for it.

A message ecCodes cannot read (its end marker missing, its length
wrong) is passed as ecCodes' reader passes it, and the fields after it
are compared; grib_get_data stops at such a message, so the placement
check is then left out.

Prints one line per disagreement and exits 1 when there is any.
"""
import lzma
import subprocess
import sys

import numpy as np
from eccodes import (codes_get, codes_get_array, codes_get_values, codes_grib_multi_support_on,
                     codes_grib_new_from_file, codes_release, codes_set)

MISS = -9999.0


def to_rows(values, h, nx, ny):
    """Values in the file's scan order (as ecCodes' value array and
    wgrib2's raw dump hold them) into north-first rows, west to east; with
    alternative row scanning every second line runs the other way (ecCodes'
    point iterator agrees)."""
    cols = codes_get(h, 'jPointsAreConsecutive')
    a = values.reshape((nx, ny) if cols else (ny, nx)).copy()
    if codes_get(h, 'alternativeRowScanning'):
        a[1::2] = a[1::2, ::-1]
    if cols:
        a = a.T
    if codes_get(h, 'iScansNegatively'):
        a = a[:, ::-1]
    if codes_get(h, 'jScansPositively'):
        a = a[::-1, :]
    return a


def thinned(values, pl, nx):
    rows = []
    b = 0
    for n in pl:
        row = values[b:b + n]
        b += n
        if n == 0:
            rows.append(np.full(nx, MISS))
            continue
        if n == 1 or nx == 1:
            rows.append(np.full(nx, row[0]))
            continue
        pos = np.arange(nx) * (n - 1) / (nx - 1)
        i0 = np.minimum(np.floor(pos).astype(int), n - 2)
        f = pos - i0
        p0, p1 = row[i0], row[i0 + 1]
        out = f * p1 + (1 - f) * p0
        out[(p0 == MISS) | (p1 == MISS)] = MISS
        rows.append(out)
    return np.concatenate(rows)


def compare(k, mine, want, tol_step, faults, what='ecCodes', rel=2.4e-7):
    miss_w, miss_m = want == MISS, mine == MISS
    if mine.size != want.size:
        faults.append('field %d: %d values, %s %d' % (k, mine.size, what, want.size))
        return
    if (miss_w != miss_m).any():
        faults.append('field %d: missing points differ from %s (%d ours, %d theirs)'
                      % (k, what, int(miss_m.sum()), int(miss_w.sum())))
        return
    ok = ~miss_w
    tol = tol_step + np.abs(want[ok]) * rel + 1e-30
    bad = np.abs(mine[ok] - want[ok]) > tol
    if bad.any():
        i = int(np.argmax(bad))
        faults.append('field %d: %d values differ from %s, e.g. %r against %r'
                      % (k, int(bad.sum()), what, float(mine[ok][i]), float(want[ok][i])))


def get_data(path):
    """Every message's (latitude, longitude, value) rows as grib_get_data
    prints them, -9999 missing."""
    out = subprocess.run(['grib_get_data', '-m', '-9999', path], capture_output=True, text=True,
                         check=True).stdout
    msgs, cur = [], None
    for line in out.splitlines():
        if line.startswith('Latitude'):
            cur = []
            msgs.append(cur)
        elif line.strip():
            cur.append([float(w) for w in line.split()[:3]])
    return [np.array(m) for m in msgs]


def by_location(h, points, nx, ny):
    """Values placed by the latitude and longitude ecCodes gives each
    point: on latitude/longitude and Mercator grids every row has one
    latitude and every column one longitude."""
    west = codes_get(h, 'longitudeOfLastGridPointInDegrees' if codes_get(h, 'iScansNegatively')
                     else 'longitudeOfFirstGridPointInDegrees')
    lats = np.round(points[:, 0], 3)
    east_of = (points[:, 1] - west) % 360
    east_of[east_of > 360 - 1e-3] -= 360  # the western column printed a little west of its key
    lons = np.round(east_of, 3)
    ulat, rows = np.unique(-lats, return_inverse=True)
    ulon, cols = np.unique(lons, return_inverse=True)
    if ulat.size != ny or ulon.size != nx:
        return None
    a = np.full((ny, nx), np.nan)
    a[rows, cols] = points[:, 2]
    return a.ravel()


def main():
    grib_path, values_path = sys.argv[1:3]
    wgrib2 = sys.argv[3] if len(sys.argv) > 3 else None
    ours = np.fromfile(values_path, dtype=np.float32).astype(np.float64)
    faults = []
    offset = 0
    k = 0
    located = None
    codes_grib_multi_support_on()
    unreadable = 0
    with open(grib_path, 'rb') as f:
        while True:
            try:
                h = codes_grib_new_from_file(f)
            except Exception:  # ecCodes raises its own error kinds for a message it cannot read
                unreadable += 1
                if unreadable > 1000:
                    faults.append('ecCodes keeps failing to read a message')
                    break
                continue
            if h is None:
                break
            codes_set(h, 'missingValue', MISS)
            values = codes_get_values(h).astype(np.float64)
            ny = codes_get(h, 'Nj')
            step = 2.0 ** codes_get(h, 'binaryScaleFactor') * 10.0 ** -codes_get(h, 'decimalScaleFactor')
            rel = 2.4e-7
            if codes_get(h, 'gridType') == 'reduced_ll':
                pl = [int(n) for n in codes_get_array(h, 'pl')]
                nx = max(pl)
                values = thinned(values, pl, nx)
                rel = 1e-5
            else:
                nx = codes_get(h, 'Ni')
            mine = ours[offset:offset + nx * ny]
            offset += nx * ny
            want = to_rows(values, h, nx, ny).ravel()
            compare(k, mine, want, step / 2, faults, rel=rel)
            kind = codes_get(h, 'gridType')
            # The placement once more from where ecCodes puts each point
            # (its latitude/longitude grids do not alternate rows).
            if (kind == 'mercator' or (kind == 'regular_ll' and not codes_get(h, 'alternativeRowScanning'))) and \
                    nx * ny <= 200000 and unreadable == 0:
                if located is None:
                    located = get_data(grib_path)
                placed = by_location(h, located[k], nx, ny)
                if placed is None:
                    faults.append('field %d: ecCodes locations do not form the grid' % k)
                else:
                    compare(k, mine, placed, step / 2, faults, 'ecCodes locations')
            if wgrib2 is not None and k == 0:
                raw = np.frombuffer(lzma.open(wgrib2).read(), dtype='<f4').astype(np.float64)
                raw[raw > 9e20] = MISS
                compare(k, mine, to_rows(raw, h, nx, ny).ravel(), step / 2, faults, 'wgrib2')
            codes_release(h)
            k += 1
    if offset != ours.size:
        faults.append('%d values written, ecCodes has %d' % (ours.size, offset))
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
