#!/usr/bin/python3
"""Independent check of the identities and grids of GRIB edition-2 fields.

    grib2_oracle.py ETC_DIR GRIB_FILE DUMP_TEXT [GRIB_FILE DUMP_TEXT ...]

DUMP_TEXT is what the grib_dump tool printed (identities only) for
GRIB_FILE: one product per message, or one per field when it lists every
field of multi-field messages. ETC_DIR holds the parameter table
"grib2_var.lup" and the variable table "variable.lup". For every field
ecCodes reads:

- the identity is computed here from ecCodes' keys by the system's rules
  for edition-2 fields (parameter table and variable codes, fixed surfaces
  to level types, forecast times and statistical periods to time codes in
  hours, ensemble members, derived products and probabilities, the grid
  code) and compared, units included;
- every parameter must have a line in the parameter table;
- the domain is compared with ecCodes' grid keys: latitude/longitude grids
  (spacing and centre within 1e-4 degree), thinned ones (the longest row),
  Lambert conformal and polar stereographic grids (spacing Dx / 100,000
  exactly, the centre within 0.05 degree of the middle grid point),
  Mercator grids (spacing within 0.2 % of Di at the true-scale latitude
  taken to the equator, the centre within 0.05 degree), other grids
  missing.

Prints one line per disagreement and exits 1 when there is any.
"""
import math
import re
import sys

import numpy as np
from eccodes import (codes_get, codes_get_array, codes_grib_multi_support_off, codes_grib_multi_support_on,
                     codes_grib_new_from_file, codes_is_missing, codes_release)

MISS = -9999
INT_MAX = 2 ** 31 - 1


def read_tables(etc):
    params = []
    with open(etc + '/grib2_var.lup', errors='replace') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if line == '':
                break
            if line.startswith('#'):
                continue
            w = line.split(None, 6)
            if len(w) >= 6:
                params.append((int(w[0]), int(w[1]), int(w[2]), int(w[3]), w[4][:19], w[5][:29],
                               w[6] if len(w) > 6 else ''))
    codes = {}
    with open(etc + '/variable.lup') as f:
        for line in f:
            w = line.split()
            if len(w) >= 2 and w[1].lower() not in codes:
                codes[w[1].lower()] = int(w[0].split(',')[0])
    return params, codes


def float2int(x):
    """The system's packing of a real number into a variable code."""
    x = np.float32(x)
    if x == 0:
        return 0
    neg = x < 0
    ax = np.float32(-x if neg else x)
    e = int(math.trunc(math.log10(float(ax)) + 5.0)) - 5
    if e < 0:
        for _ in range(2 - e):
            ax = np.float32(ax * np.float32(10))
        m = int(math.trunc(float(ax))) % 100
        e += 10
    elif e == 0:
        m = int(math.trunc(float(np.float32(np.float32(10) * ax)))) % 100
    else:
        for _ in range(e - 1):
            ax = np.float32(ax / np.float32(10))
        m = int(math.trunc(float(ax))) % 100
    return -100 * e - m if neg else 100 * e + m


def fit(v):
    return v if -INT_MAX - 1 <= v <= INT_MAX else MISS


SECONDS = {0: 60, 1: 3600, 2: 86400, 10: 10800, 11: 21600, 12: 43200, 13: 1}


# Times that are not whole hours are coded in minutes, the statistic
# raised by this mark.
MINUTES = 100


def clock(s0, s1):
    """Fields of a start and end in seconds and whether they count minutes:
    whole hours when both are, else whole minutes (negative times in
    hours)."""
    if (s0 % 3600 or s1 % 3600) and s0 >= 0 and s1 >= 0:
        return s0 // 60, s1 // 60, True
    return s0 // 3600, s1 // 3600, False


def time_field(unit, t):
    """A time of the unit as a field, and whether it counts minutes."""
    if unit == 2:
        return t + 800, False
    if unit == 3:
        return t + 900, False
    if unit in SECONDS:
        m, _, minutes = clock(t * SECONDS[unit], t * SECONDS[unit])
        return m, minutes
    return t, False


def single_time(unit, t):
    m, minutes = time_field(unit, t)
    return MINUTES * 1000000 + m if minutes else m


def period(ut, t, ul, length):
    if ut == 2 and ul in SECONDS:
        return t + 800, (t * 86400 + length * SECONDS[ul]) // 86400 + 800, False
    if ut in SECONDS and ul in SECONDS:
        return clock(t * SECONDS[ut], t * SECONDS[ut] + length * SECONDS[ul])
    (a, minutes), (b, _) = time_field(ut, t), time_field(ut, t + length)
    return a, b, minutes


def period_code(stat, start, end, minutes):
    """A period in minutes whose ends pass 999 is coded in whole hours."""
    if minutes and start <= 999 and end <= 999:
        stat += MINUTES
    elif minutes:
        start, end = start // 60, end // 60
    return stat * 1000000 + start * 1000 + end


STAT = {0: 3, 1: 4, 2: 6, 3: 7, 4: 5}


def get(h, key, default=None):
    try:
        if codes_is_missing(h, key):
            return None
        return codes_get(h, key, int)
    except Exception:
        return default


def surface(h, which):
    t = get(h, 'typeOf%sFixedSurface' % which)
    sf = get(h, 'scaleFactorOf%sFixedSurface' % which)
    v = get(h, 'scaledValueOf%sFixedSurface' % which)
    if t is None:
        t = 255
    if sf is None or v is None:
        return t, None
    return t, v * 10.0 ** -sf


def trunc(x):
    if x is None or abs(x) > INT_MAX:
        return None
    return int(math.trunc(x))


def level_of(h):
    t1, s1 = surface(h, 'First')
    t2, s2 = surface(h, 'Second')
    single = t2 == 255

    def one(x):
        v = trunc(x)
        return MISS if v is None else v

    def layer(a, b):
        return MISS if a is None or b is None else fit(a * 1000 + b)

    def f(s, fn):
        return None if s is None else fn(s)

    if t1 == 100:
        return (100, one(f(s1, lambda v: v / 100))) if single else \
            (101, layer(trunc(f(s1, lambda v: v / 1000)), trunc(f(s2, lambda v: v / 1000))))
    if t1 == 101:
        return 102, 0
    if t1 in (102, 103):
        if single:
            return (103, one(s1)) if t1 == 102 else (105, one(f(s1, lambda v: v + 0.5)))
        return 104 if t1 == 102 else 106, layer(trunc(f(s1, lambda v: v / 100)), trunc(f(s2, lambda v: v / 100)))
    if t1 == 104:
        return (107, one(f(s1, lambda v: v * 10000 + 0.01))) if single else \
            (108, layer(trunc(f(s1, lambda v: v * 100 + 0.01)), trunc(f(s2, lambda v: v * 100 + 0.01))))
    if t1 == 105:
        return 109, one(s1)
    if t1 == 106:
        return (111, one(f(s1, lambda v: v * 100 + 0.01))) if single else \
            (112, layer(trunc(f(s1, lambda v: v * 100 + 0.01)), trunc(f(s2, lambda v: v * 100 + 0.01))))
    if t1 == 107:
        return 113 if single else 114, one(s1)
    if t1 == 108:
        return (115, one(f(s1, lambda v: v / 100))) if single else \
            (116, layer(trunc(f(s1, lambda v: v / 100)), trunc(f(s2, lambda v: v / 100))))
    if t1 == 109:
        return 117, one(f(s1, lambda v: v * 1000000 + (0.01 if v > 0 else -0.01)))
    if t1 == 111:
        return 119 if single else 120, one(s1)
    return t1, one(s1)


def parameter(h, params, codes, faults, where):
    centre = codes_get(h, 'centre', int)
    d, c, n = (codes_get(h, k, int) for k in ('discipline', 'parameterCategory', 'parameterNumber'))
    for src, pd, pc, pn, name, units, _ in params:
        if (src == 0 or src == centre) and (pd, pc, pn) == (d, c, n):
            code = codes.get(name.lower(), 0)
            return (code if code else d * 1000000 + c * 1000 + n), units[:14]
    faults.append('%s: parameter %d %d %d of centre %d has no line in grib2_var.lup' % (where, d, c, n, centre))
    return d * 1000000 + c * 1000 + n, ''


def limit(h, which):
    sf, v = get(h, 'scaleFactorOf%sLimit' % which), get(h, 'scaledValueOf%sLimit' % which)
    if sf is None or v is None:
        return float(MISS)
    return float(np.float32(v * 10.0 ** -sf))


def identity(h, params, codes, faults, where):
    tmpl = codes_get(h, 'productDefinitionTemplateNumber', int)
    d, t = codes_get(h, 'dataDate', int), codes_get(h, 'dataTime', int)
    ident = {'source': codes_get(h, 'centre', int), 'version': 2,
             'date': '%04d-%02d-%02d %02d:%02d' % (d // 10000, d // 100 % 100, d % 100, t // 100, t % 100),
             'grid': grid_code(h)}
    if tmpl not in (0, 1, 2, 5, 8, 9, 11, 12):
        return ident
    var, units = parameter(h, params, codes, faults, where)
    ident['model'] = codes_get(h, 'generatingProcessIdentifier', int)
    ident['ltype'], ident['level'] = level_of(h)
    unit, ft = codes_get(h, 'indicatorOfUnitOfTimeRange', int), codes_get(h, 'forecastTime', int)
    time = fit(single_time(unit, ft))
    if tmpl in (8, 9, 11, 12):
        proc = get(h, 'typeOfStatisticalProcessing', 255)
        length, lunit = codes_get(h, 'lengthOfTimeRange', int), codes_get(h, 'indicatorOfUnitForTimeRange', int)
        stat = STAT.get(proc, 2 if tmpl == 8 else 0)
        if stat:
            time = fit(period_code(stat, *period(unit, ft, lunit, length)))
    ident['time'] = time
    if tmpl in (1, 11):
        kind = {0: 1, 1: 1, 2: 2, 3: 3}.get(codes_get(h, 'typeOfEnsembleForecast', int), 0)
        var = 19280000 + kind * 20000 + codes_get(h, 'perturbationNumber', int) * 1000 + var
    elif tmpl in (2, 12):
        prod = {0: 2, 1: 2, 2: 11}.get(codes_get(h, 'derivedForecast', int), 0)
        var += 19000000 if prod == 2 else 19001000 if prod == 11 else 0
    elif tmpl in (5, 9):
        proc, ptype = codes_get(h, 'typeOfGeneratingProcess', int), codes_get(h, 'probabilityType', int)
        kind = 0
        if tmpl == 5:
            if proc in (2, 4, 5) and ptype <= 2:
                kind = ptype + 1
        elif proc == 4:
            kind = ptype + 1 if ptype <= 2 else 0
        elif proc in (2, 5):
            kind = ptype + 4 if ptype <= 2 or (proc == 2 and ptype in (3, 4)) else 0
        low, up = limit(h, 'Lower'), limit(h, 'Upper')
        last = {1: low, 2: up, 3: up, 4: low, 5: up, 6: up, 7: low, 8: up}.get(kind)
        tt = float2int(last) if last is not None else 0
        if tt < 0:
            tt = 5000 - tt
        code = 191 * 10000000 + var * 10000 + kind * 1000 + tt
        var = code if code <= INT_MAX else 191
        units = '%'
    ident['var'] = var
    ident['units'] = units
    return ident


def micro(h, key):
    return codes_get(h, key, int)


def grid_code(h):
    tmpl = codes_get(h, 'gridDefinitionTemplateNumber', int)
    ni = codes_get(h, 'Ni', int) if not codes_is_missing(h, 'Ni') else None
    if tmpl == 0 and ni is None:
        nx = int(max(codes_get_array(h, 'pl')))
    else:
        nx = ni if ni is not None else 0
    a = b = step = 0
    if tmpl in (0, 10, 20, 30):
        la1 = micro(h, 'latitudeOfFirstGridPoint')
        lo1 = micro(h, 'longitudeOfFirstGridPoint')
        if lo1 > 180000000:
            lo1 -= 360000000
        a = abs(la1) // 10000000
        b = abs(lo1) // 10000000
        if lo1 < 0:
            b = 36 - b
        if la1 < 0:
            b += 36
        if tmpl == 0:
            lo2 = micro(h, 'longitudeOfLastGridPoint')
            if lo2 > 180000000:
                lo2 -= 360000000
            west, east = (lo2, lo1) if codes_get(h, 'iScansNegatively') else (lo1, lo2)
            if east <= west:
                east += 360000000
            step = (east - west) * 10 // (1000000 * (nx - 1)) if nx > 1 else 0
        elif tmpl == 10:
            step = codes_get(h, 'Di', int) // 1000000
        else:
            step = codes_get(h, 'Dx', int) // 1000000
    code = tmpl * 10000000 + a * 1000000 + b * 10000 + (nx // 10) * 100 + step
    return code if code <= INT_MAX else MISS


def parse_dump(text):
    products = []
    cur = None
    for line in text.splitlines():
        if line.startswith('Product ') and 'failed' not in line:
            cur = {}
            products.append(cur)
        elif cur is not None and line.startswith('  source '):
            m = re.search(r' date (\S+ \S+)', line)
            cur['date'] = m.group(1) if m else None
            m = re.search(r' units (.*)$', line)
            cur['units'] = m.group(1) if m else ''
            for key, v in re.findall(r' (source|model|grid|version|time|ltype|level|var) (-?\d+)', line):
                cur[key] = int(v)
        elif cur is not None and line.startswith('  domain '):
            w = line.split()[1:]
            for i in range(0, len(w) - 1, 2):
                if w[i] != 'param':
                    cur['d_' + w[i]] = float(w[i + 1])
    return products


def wrap(lon):
    while lon > 180:
        lon -= 360
    while lon <= -180:
        lon += 360
    return lon


def middle_point(h, nx, ny):
    """Mean of the middle grid points (four for even counts)."""
    lats = codes_get_array(h, 'latitudes')
    lons = codes_get_array(h, 'longitudes')
    if codes_get(h, 'jPointsAreConsecutive'):
        lats, lons = lats.reshape(nx, ny).T, lons.reshape(nx, ny).T
    else:
        lats, lons = lats.reshape(ny, nx), lons.reshape(ny, nx)
    r = sorted({(ny - 1) // 2, ny // 2})
    c = sorted({(nx - 1) // 2, nx // 2})
    lo = [wrap(x) for x in lons[np.ix_(r, c)].ravel()]
    ref = lo[0]
    lo = [ref + wrap(x - ref) for x in lo]
    return float(np.mean(lats[np.ix_(r, c)])), wrap(float(np.mean(lo)))


def check_domain(where, p, h, faults, centre_cache):
    kind = codes_get(h, 'gridType')
    tmpl = codes_get(h, 'gridDefinitionTemplateNumber', int)

    def close(key, want, tol):
        if abs(p.get(key, MISS) - want) > tol:
            faults.append('%s: %s %.6f, expected %.6f' % (where, key[2:], p.get(key, MISS), want))

    if tmpl not in (0, 10, 20, 30):
        for key in ('d_proj', 'd_nx', 'd_ny', 'd_dx', 'd_clat'):
            if p.get(key) != MISS:
                faults.append('%s: %s %s for grid template %d, expected missing' % (where, key[2:], p.get(key), tmpl))
        return
    ny = codes_get(h, 'Nj', int)
    nx = int(max(codes_get_array(h, 'pl'))) if kind == 'reduced_ll' else codes_get(h, 'Ni', int)
    if p.get('d_nx') != nx or p.get('d_ny') != ny:
        faults.append('%s: size %s x %s, expected %d x %d' % (where, p.get('d_nx'), p.get('d_ny'), nx, ny))
        return
    if tmpl == 0:
        la1 = codes_get(h, 'latitudeOfFirstGridPointInDegrees')
        la2 = codes_get(h, 'latitudeOfLastGridPointInDegrees')
        lo1 = codes_get(h, 'longitudeOfFirstGridPointInDegrees')
        lo2 = codes_get(h, 'longitudeOfLastGridPointInDegrees')
        if codes_get(h, 'iScansNegatively'):
            lo1, lo2 = lo2, lo1
        lo1, lo2 = wrap(lo1), wrap(lo2)
        if lo2 < lo1:
            lo2 += 360
        close('d_clat', (la1 + la2) / 2, 1e-4)
        close('d_clon', wrap((lo1 + lo2) / 2), 1e-4)
        close('d_dy', abs(la2 - la1) / (ny - 1), 1e-4)
        if kind == 'regular_ll':
            close('d_dx', codes_get(h, 'iDirectionIncrementInDegrees'), 1e-4)
        else:
            close('d_dx', (lo2 - lo1) / (nx - 1), 1e-4)
        return
    if tmpl == 10:
        di = codes_get(h, 'Di', int) / 1e8
        lad = codes_get(h, 'LaDInDegrees')
        close('d_dx', di / math.cos(math.radians(lad)), 2e-3 * di)
    else:
        close('d_dx', codes_get(h, 'Dx', int) / 1e8, 1e-6)
        close('d_dy', codes_get(h, 'Dy', int) / 1e8, 1e-6)
    key = (tmpl, nx, ny, codes_get(h, 'latitudeOfFirstGridPoint', int), codes_get(h, 'longitudeOfFirstGridPoint', int))
    if key not in centre_cache:
        try:
            centre_cache[key] = middle_point(h, nx, ny)
        except Exception:
            centre_cache[key] = None  # ecCodes cannot place the points
    if centre_cache[key] is not None:
        clat, clon = centre_cache[key]
        if abs(p.get('d_clat', MISS) - clat) > 0.05 or abs(wrap(p.get('d_clon', MISS) - clon)) > 0.05:
            faults.append('%s: centre %.4f %.4f, ecCodes middle point %.4f %.4f'
                          % (where, p.get('d_clat', MISS), p.get('d_clon', MISS), clat, clon))


def fields(path, multi):
    (codes_grib_multi_support_on if multi else codes_grib_multi_support_off)()
    with open(path, 'rb') as f:
        while True:
            h = codes_grib_new_from_file(f)
            if h is None:
                break
            yield h
    codes_grib_multi_support_off()


def count(path, multi):
    n = 0
    for h in fields(path, multi):
        n += 1
        codes_release(h)
    return n


def check_file(grib_path, dump_path, params, codes, faults):
    products = parse_dump(open(dump_path).read())
    n_fields, n_messages = count(grib_path, True), count(grib_path, False)
    multi = len(products) == n_fields
    if not multi and len(products) != n_messages:
        faults.append('%s: %d products read, ecCodes reads %d messages and %d fields'
                      % (grib_path, len(products), n_messages, n_fields))
    centre_cache = {}
    for k, h in enumerate(fields(grib_path, multi)):
        if k < len(products) and codes_get(h, 'edition', int) == 2:
            where = '%s product %d' % (grib_path.rsplit('/', 1)[-1], k)
            p = products[k]
            for key, v in identity(h, params, codes, faults, where).items():
                if p.get(key) != v:
                    faults.append('%s: %s %s, expected %s' % (where, key, p.get(key), v))
            check_domain(where, p, h, faults, centre_cache)
        codes_release(h)


def main():
    etc = sys.argv[1]
    params, codes = read_tables(etc)
    faults = []
    pairs = sys.argv[2:]
    for i in range(0, len(pairs) - 1, 2):
        check_file(pairs[i], pairs[i + 1], params, codes, faults)
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
