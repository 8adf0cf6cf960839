#!/usr/bin/python3
"""Independent check of decoded GRIB edition-1 products.

    grib_oracle.py GRIB_FILE DUMP_TEXT VALUES_FILE

DUMP_TEXT is what the grib_dump tool printed for GRIB_FILE and VALUES_FILE
the values it wrote (float32, host order, every product one after the
other, first row the northern one). For every message ecCodes reads:

- the identity (centre, process, grid number, reference date, time code,
  level type, level, variable code) is computed here from ecCodes' keys by
  the system's rules for edition-1 product definitions and compared;
- the domain is compared with ecCodes' grid keys (lat/lon spacing and
  centre within 1e-4 degree; projected spacing Dx/100000 and the centre
  within 0.05 degree of the middle grid point);
- the values are compared with `grib_get_data -m -9999`, turned from the
  file's scanning order into north-first rows, within half the packing
  step plus float rounding, with the same missing points.

Prints one line per disagreement and exits 1 when there is any.
"""
import re
import subprocess
import sys

import numpy as np
from eccodes import (codes_get, codes_get_message, codes_grib_new_from_file,
                     codes_release)

# Centre 98's own parameters: (variable, level type or None, level or None).
CENTRE98 = {129: (6, None, None), 130: (11, None, None), 139: (11, None, None),
            131: (33, None, None), 132: (34, None, None), 134: (1, None, None),
            135: (39, None, None), 146: (122, None, None), 147: (121, None, None),
            151: (1, 102, None), 157: (52, None, None), 164: (71, 200, 0),
            165: (33, 105, 10), 166: (34, 105, 10), 167: (11, 105, 2),
            168: (17, 105, 2), 172: (81, None, None), 176: (111, None, None),
            177: (112, None, None), 180: (326, None, None), 181: (327, None, None),
            228: (61, None, None)}

ZERO_LEVEL = {1, 4, 6, 7, 102, 200}
SINGLE = {5, 100, 103, 105, 107, 111, 113, 117, 119}
LAYER = {101, 104, 106, 108, 109, 112, 114, 116, 120}


SECONDS = {0: 60, 1: 3600, 10: 10800, 11: 21600, 12: 43200, 254: 1}
MONTHS = {3: 1, 4: 12, 5: 120, 6: 360, 7: 1200}


def conv(p, unit):
    """A count of units as its field of the time code; None when it has none."""
    if unit == 2:
        return p + 800 if p <= 99 else None
    if unit in MONTHS:
        return p * MONTHS[unit] + 900 if p * MONTHS[unit] <= 99 else None
    sec = SECONDS.get(unit)
    if sec is None:
        return 0 if p == 0 else None
    if p * sec % 3600 or p * sec // 3600 > 999:
        return None
    return p * sec // 3600


def single(p, unit):
    """A single time: past hour 999 in minutes (statistic 100)."""
    c = conv(p, unit)
    if c is None and unit in SECONDS and p * SECONDS[unit] % 3600 == 0 and p * SECONDS[unit] // 60 < 1000000:
        return 100000000 + p * SECONDS[unit] // 60
    return -9999 if c is None else c


def time_code(k):
    unit, p1, p2, r = k['unitOfTimeRange'], k['P1'], k['P2'], k['timeRangeIndicator']
    if r == 0:
        return single(p1, unit)
    if r == 1:
        return 0
    if 2 <= r <= 5:
        a, b = conv(p1, unit), conv(p2, unit)
        return -9999 if a is None or b is None else r * 1000000 + a * 1000 + b
    if r == 10:
        return single(p1 * 256 + p2, unit)
    if r in (113, 118, 123):
        a, s = conv(p1, unit), conv(p2 * k['numberIncludedInAverage'], unit)
        if a is None or s is None:
            return -9999
        if r == 123:
            return 23000000 + s
        return (13000000 if r == 113 else 18000000) + a * 1000 + s
    return -9999


def identity(h):
    k = {n: codes_get(h, n) for n in (
        'centre', 'generatingProcessIdentifier', 'table2Version', 'indicatorOfParameter',
        'P1', 'P2', 'timeRangeIndicator', 'unitOfTimeRange', 'numberIncludedInAverage',
        'dataDate', 'dataTime', 'gridDefinition')}
    k['centre'] = codes_get(h, 'centre', int)
    ltype = codes_get(h, 'indicatorOfTypeOfLevel', int)
    # The two level octets as the product holds them (octets 11 and 12 of
    # the product definition, which follows the 8-octet indicator).
    msg = codes_get_message(h)
    a, b = msg[8 + 10], msg[8 + 11]
    if ltype in ZERO_LEVEL:
        level = 0
    elif ltype in SINGLE:
        level = a * 256 + b
    elif ltype in LAYER:
        level = a * 1000 + b
    else:
        level = -9999
    param = k['indicatorOfParameter']
    if k['table2Version'] == 129:
        var = 491 if param == 212 else -9999
    else:
        var = 571 if param == 177 else param
    if k['centre'] == 98 and var > 128 and var in CENTRE98:
        var, lt, lv = CENTRE98[var]
        ltype = lt if lt is not None else ltype
        level = lv if lv is not None else level
    if ltype == 1 and k['generatingProcessIdentifier'] == 44 and var == 7:
        var = 161
    d, t = k['dataDate'], k['dataTime']
    return {'source': k['centre'], 'model': k['generatingProcessIdentifier'],
            'grid': k['gridDefinition'], 'version': 1,
            'date': '%04d-%02d-%02d %02d:%02d' % (d // 10000, d // 100 % 100, d % 100, t // 100, t % 100),
            'time': time_code(k), 'ltype': ltype, 'level': level, 'var': var}


def parse_dump(text):
    products = {}
    cur = None
    for line in text.splitlines():
        if line.startswith('Product ') and 'failed' not in line:
            cur = {}
            products[int(line.split()[1].rstrip(':'))] = cur
        elif cur is not None and line.startswith('  source '):
            m = re.search(r' date (\S+ \S+)', line)
            cur['date'] = m.group(1) if m else None
            for key, v in re.findall(r' (source|model|grid|version|time|ltype|level|var) (-?\d+)', line):
                cur[key] = int(v)
        elif cur is not None and line.startswith('  domain '):
            w = line.split()[1:]
            for i in range(0, len(w) - 1, 2):
                if w[i] != 'param':
                    cur['d_' + w[i]] = float(w[i + 1])
    return products


def to_rows(values, h):
    ni, nj = codes_get(h, 'Ni'), codes_get(h, 'Nj')
    if codes_get(h, 'jPointsAreConsecutive'):
        a = values.reshape(ni, nj).T
    else:
        a = values.reshape(nj, ni)
    if codes_get(h, 'iScansNegatively'):
        a = a[:, ::-1]
    if codes_get(h, 'jScansPositively'):
        a = a[::-1, :]
    return a


def get_data(path):
    out = subprocess.run(['grib_get_data', '-m', '-9999', path], capture_output=True,
                         text=True, check=True).stdout
    messages, cur = [], None
    for line in out.splitlines():
        if line.startswith('Latitude'):
            cur = []
            messages.append(cur)
        elif line.strip():
            w = line.split()
            cur.append((float(w[0]), float(w[1]), float(w[2])))
    return [np.array(m) for m in messages]


def wrap(lon):
    while lon > 180:
        lon -= 360
    while lon <= -180:
        lon += 360
    return lon


def check_domain(k, p, h, data, faults):
    grid_type = codes_get(h, 'gridType')
    nx, ny = codes_get(h, 'Ni'), codes_get(h, 'Nj')
    if p.get('d_nx') != nx or p.get('d_ny') != ny:
        faults.append('product %d: size %s x %s, ecCodes %d x %d' % (k, p.get('d_nx'), p.get('d_ny'), nx, ny))
        return
    if grid_type == 'regular_ll':
        la1 = codes_get(h, 'latitudeOfFirstGridPointInDegrees')
        la2 = codes_get(h, 'latitudeOfLastGridPointInDegrees')
        lo1 = codes_get(h, 'longitudeOfFirstGridPointInDegrees')
        lo2 = codes_get(h, 'longitudeOfLastGridPointInDegrees')
        if codes_get(h, 'iScansNegatively'):
            lo1, lo2 = lo2, lo1
        if lo2 < lo1:
            lo2 += 360
        want = {'d_dx': codes_get(h, 'iDirectionIncrementInDegrees'),
                'd_dy': codes_get(h, 'jDirectionIncrementInDegrees'),
                'd_clat': (la1 + la2) / 2, 'd_clon': wrap((lo1 + lo2) / 2)}
        for key, v in want.items():
            if abs(p[key] - v) > 1e-4:
                faults.append('product %d: %s %.6f, ecCodes %.6f' % (k, key[2:], p[key], v))
    else:
        want = {'d_dx': codes_get(h, 'DxInMetres') / 100000.0, 'd_dy': codes_get(h, 'DyInMetres') / 100000.0}
        for key, v in want.items():
            if abs(p[key] - v) > 1e-5:
                faults.append('product %d: %s %.6f, ecCodes %.6f' % (k, key[2:], p[key], v))
        lats = to_rows(data[:, 0], h)
        lons = to_rows(data[:, 1], h)
        r = [(ny - 1) // 2, ny // 2]
        c = [(nx - 1) // 2, nx // 2]
        clat = float(np.mean(lats[np.ix_(r, c)]))
        clon = wrap(float(np.mean([wrap(x) for x in lons[np.ix_(r, c)].ravel()])))
        if abs(p['d_clat'] - clat) > 0.05 or abs(wrap(p['d_clon'] - clon)) > 0.05:
            faults.append('product %d: centre %.4f %.4f, ecCodes middle point %.4f %.4f'
                          % (k, p['d_clat'], p['d_clon'], clat, clon))


def main():
    grib_path, dump_path, values_path = sys.argv[1:4]
    products = parse_dump(open(dump_path).read())
    ours = np.fromfile(values_path, dtype=np.float32)
    data = get_data(grib_path)
    faults = []
    offset = 0
    with open(grib_path, 'rb') as f:
        k = 0
        while True:
            h = codes_grib_new_from_file(f)
            if h is None:
                break
            p = products.get(k)
            if p is None:
                faults.append('product %d: not read' % k)
                codes_release(h)
                k += 1
                continue
            for key, v in identity(h).items():
                if p.get(key) != v:
                    faults.append('product %d: %s %s, expected %s' % (k, key, p.get(key), v))
            check_domain(k, p, h, data[k], faults)
            n = codes_get(h, 'Ni') * codes_get(h, 'Nj')
            mine = ours[offset:offset + n]
            offset += n
            want = to_rows(data[k][:, 2], h).ravel()
            step = 2.0 ** codes_get(h, 'binaryScaleFactor') * 10.0 ** -codes_get(h, 'decimalScaleFactor')
            miss_w, miss_m = want == -9999, mine == -9999
            if len(mine) != n or (miss_w != miss_m).any():
                faults.append('product %d: missing points differ (%d ours, %d ecCodes)'
                              % (k, int(miss_m.sum()), int(miss_w.sum())))
            else:
                ok = ~miss_w
                tol = step / 2 + np.abs(want[ok]) * 2.4e-7 + 1e-30
                bad = np.abs(mine[ok] - want[ok]) > tol
                if bad.any():
                    i = int(np.argmax(bad))
                    faults.append('product %d: %d values differ, e.g. %r against %r'
                                  % (k, int(bad.sum()), float(mine[ok][i]), float(want[ok][i])))
            codes_release(h)
            k += 1
    if len(products) != k:
        faults.append('%d products read, ecCodes reads %d' % (len(products), k))
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
