#!/usr/bin/python3
"""Writes the GRIB fixtures of the decoder tests into a directory.

    make_grib.py OUTDIR [REALDATA_GRIB_DIR]
    make_grib.py --edition2 OUTDIR

Products of editions 0 and 1 are assembled octet by octet from their
sections; the values they hold are given to the tests by hand, not from
here. With --edition2, fields of every edition-2 product definition
template the decoder reads, and a message of three fields, are written
with python3-eccodes instead.
With the directory of the real GRIB files, fixtures derived from them are
made as well (edition-1 copies of an NGM file, one without its grid
description, and a second-order packed copy), with ecCodes' tools.
"""
import os
import shutil
import struct
import subprocess
import sys


def u(n, width):
    return n.to_bytes(width, 'big')


def signed(v, width):
    """Sign bit and magnitude."""
    m = abs(int(round(v)))
    if v < 0:
        m |= 1 << (8 * width - 1)
    return u(m, width)


def deg(v):
    return signed(v * 1000, 3)


def ibm(x):
    """IBM single precision."""
    if x == 0:
        return b'\0\0\0\0'
    sign = 0x80 if x < 0 else 0
    x = abs(x)
    exp = 64
    while x >= 1:
        x /= 16
        exp += 1
    while x < 1 / 16:
        x *= 16
        exp -= 1
    frac = int(x * (1 << 24) + 0.5)
    if frac >= 1 << 24:
        frac >>= 4
        exp += 1
    return bytes([sign | exp]) + u(frac, 3)


def section(body, length=None):
    """A section: three octets of length then the body (octets 4 on)."""
    n = len(body) + 3 if length is None else length
    return u(n, 3) + body


def pds(centre=7, process=96, grid=255, gds=True, bms=False, param=11, ltype=100, l1=0x01, l2=0xF4,
        yy=99, mm=1, dd=15, hh=12, mi=0, unit=1, p1=0, p2=0, tri=0, nave=0, century=20, subcentre=0,
        dscale=0, table=2, extra=b'', length=None):
    flag = (0x80 if gds else 0) | (0x40 if bms else 0)
    body = bytes([table, centre, process, grid, flag, param, ltype, l1, l2, yy, mm, dd, hh, mi, unit, p1, p2,
                  tri]) + u(nave, 2) + bytes([0, century, subcentre]) + signed(dscale, 2) + extra
    return section(body, length)


def gds_ll(ni, nj, la1, lo1, la2, lo2, di, dj, scan=0x40, res=0x80, nv=0, pv=255, extra=b'', length=None):
    body = bytes([nv, pv, 0]) + u(ni, 2) + u(nj, 2) + deg(la1) + deg(lo1) + bytes([res]) + deg(la2) + \
        deg(lo2) + u(di, 2) + u(dj, 2) + bytes([scan]) + b'\0' * 4 + extra
    return section(body, length)


def gds_lambert(nx, ny, la1, lo1, lov, dx_m, dy_m, latin1, latin2, scan=0x40):
    body = bytes([0, 255, 3]) + u(nx, 2) + u(ny, 2) + deg(la1) + deg(lo1) + bytes([0x08]) + deg(lov) + \
        u(dx_m, 3) + u(dy_m, 3) + bytes([0, scan]) + deg(latin1) + deg(latin2) + deg(0) + deg(0) + b'\0\0'
    return section(body)


def bms(bits):
    """Bit map of a list of 0/1 points, padded to an even length."""
    data = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        if b:
            data[i // 8] |= 0x80 >> (i % 8)
    if (len(data) + 6) % 2:
        data.append(0)
    unused = len(data) * 8 - len(bits)
    return section(bytes([unused, 0, 0]) + bytes(data))


def pack(values, bits):
    acc, n, out = 0, 0, bytearray()
    for v in values:
        acc = (acc << bits) | v
        n += bits
        while n >= 8:
            n -= 8
            out.append((acc >> n) & 0xFF)
            acc &= (1 << n) - 1
    if n:
        out.append((acc << (8 - n)) & 0xFF)
    return bytes(out)


def bds(packed, bits, e=0, r=0.0, flag=0, length=None, raw=None):
    data = pack(packed, bits) if raw is None else raw
    if (len(data) + 11) % 2:
        data += b'\0'
    unused = 0 if raw is not None else len(data) * 8 - len(packed) * bits
    return section(bytes([flag | unused]) + signed(e, 2) + ibm(r) + bytes([bits]) + data, length)


def message(*sections, total=None):
    body = b''.join(sections) + b'7777'
    n = len(body) + 8 if total is None else total
    return b'GRIB' + u(n, 3) + b'\x01' + body


def message0(*sections):
    """Edition 0: the product definition follows the magic."""
    return b'GRIB' + b''.join(sections) + b'7777'


def small(param=11, values=(0, 1, 2, 3, 4, 5), **kw):
    """A 3 x 2 product, rows south first, 8 bits, R 10, E 1, D 1."""
    return message(pds(param=param, dscale=1, **kw), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                   bds(list(values), 8, e=1, r=10))


def write(out, name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


def hand_made(out):
    m = [small(param=p) for p in (11, 33, 34, 7)]
    soh = b'\x01\r\r\n456\r\r\nYUXX60 KWBC 020000\r\r\n'
    write(out, 'mixed.grb',
          b'** KWBC HDR1XYZ\n' + m[0] + b'\n' +
          b'\x01\r\r\n123\r\r\nYTXX50 KWBC 010000\r\r\n' + m[1] + b'\r\r\n\x03' +
          b'GRIB: %d\n' % len(soh + m[2]) + soh + m[2] + b'\n' +
          b'some junk text before a raw product\n' + m[3])
    soh2 = b'\x01\r\r\n789\r\r\nYUXX61 KWBC 030000\r\r\n'
    write(out, 'oldzor.grb',
          b'GRIB: %d\n' % len(soh + m[0]) + soh + m[0] + b'\n' + m[1] +
          b'GRIB: %d\n' % len(soh2 + m[2]) + soh2 + m[2] + b'\n')
    write(out, 'lacking.grb', b'** ABCDEFG\n' + m[0] + b'\n' + m[1] + b'\n** KWBC SECONDXYZ\n' + m[2] + b'\n')
    write(out, 'raw.grb', m[0] + m[1] + m[2])
    write(out, 'ggrib.grb', b'junk G' + m[0])
    for name, kw in (('info_99.grb', {'yy': 99}), ('info_05.grb', {'yy': 5}), ('info_m13.grb', {'mm': 13})):
        write(out, name, small(**kw))

    # Values.
    write(out, 'v3x2.grb', small())
    write(out, 'v3x2_bitmap.grb',
          message(pds(dscale=1, bms=True), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                  bms([1, 1, 0, 1, 0, 0]), bds([0, 1, 2], 8, e=1, r=10)))
    write(out, 'v_zero.grb',
          message(pds(dscale=1), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000), bds([], 0, e=1, r=10)))
    write(out, 'scan80.grb', message(pds(dscale=1), gds_ll(3, 2, 40, -98, 41, -100, 1000, 1000, scan=0xC0),
                                     bds(list(range(6)), 8, e=1, r=10)))
    write(out, 'scan02.grb', message(pds(dscale=1), gds_ll(3, 2, 41, -100, 40, -98, 1000, 1000, scan=0x02),
                                     bds(list(range(6)), 8, e=1, r=10)))
    write(out, 'scan20.grb', message(pds(dscale=1), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000, scan=0x60),
                                     bds(list(range(6)), 8, e=1, r=10)))
    # A hybrid-level product: its description carries two vertical
    # coordinates after octet 32 (located by octet 5), and is not thinned.
    write(out, 'hybrid.grb',
          message(pds(dscale=1, ltype=109, l1=0, l2=5),
                  gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000, nv=2, pv=33, extra=ibm(1.5) + ibm(2.5)),
                  bds(list(range(6)), 8, e=1, r=10)))
    for grid, count in ((21, 1333), (23, 1333), (25, 1297), (50, 964)):
        write(out, 'g%d.grb' % grid,
              message(pds(grid=grid, gds=False), bds([i % 2048 for i in range(count)], 11)))
    # Thinned: a row of 73 points and a row of 37 (nx 73).
    rows = [73, 37]
    pl = b''.join(u(n, 2) for n in rows)
    write(out, 'thin.grb',
          message(pds(), gds_ll(0xFFFF, 2, 0, 0, 1, 90, 0xFFFF, 1000, res=0x80, pv=33, extra=pl),
                  bds(list(range(73)) + [2 * i for i in range(37)], 8)))
    # Thinned rows of 0 and 1 points beside a full row of 4.
    pl = b''.join(u(n, 2) for n in (4, 1, 0))
    write(out, 'thin01.grb',
          message(pds(), gds_ll(0xFFFF, 3, 0, 0, 2, 3, 0xFFFF, 1000, res=0x80, pv=33, extra=pl),
                  bds([1, 2, 3, 4, 9], 8)))

    # Grid descriptions.
    write(out, 'global.grb', message(pds(), gds_ll(144, 73, 90, 0, -90, 357.5, 2500, 2500, scan=0),
                                     bds([], 0, r=1)))
    write(out, 'global_noinc.grb', message(pds(), gds_ll(144, 73, 90, 0, -90, 357.5, 0, 0, scan=0, res=0),
                                           bds([], 0, r=1)))
    write(out, 'noinc.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -96, 0, 0, res=0), bds([], 0, r=1)))
    # A 0.25-degree global product of 16 bits (over 2,000,000 bytes), every
    # packed value 0x0102.
    write(out, 'quarter.grb', message(pds(), gds_ll(1440, 721, 90, 0, -90, 359.75, 250, 250, scan=0),
                                      bds([], 16, raw=b'\x01\x02' * (1440 * 721))))
    write(out, 'ny2001.grb', message(pds(), gds_ll(2, 2001, 90, 0, -90, 1, 1000, 90, scan=0), bds([], 0, r=1)))
    write(out, 'lambert.grb', message(pds(), gds_lambert(94, 66, 12.19, -133.459, 265, 81271, 81271, 25, 25),
                                      bds([], 0, r=1)))
    # A product without grid description whose grid number is not known.
    write(out, 'nogrid.grb', message(pds(grid=6, gds=False), bds([], 0, r=1)))

    # Edition 0: centre 7, parameter 4 (temperature in C), 3 x 2 values
    # R 10, E 1 and 8 bits; its packed data hold "7777B" before the end.
    pds0 = pds(param=4, yy=85, l1=0x01, l2=0xF4, table=0)[:24]
    pds0 = u(24, 3) + pds0[3:]
    ed0 = message0(pds0, gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000), bds([0x37, 0x37, 0x37, 0x37, 0x42, 1], 8,
                                                                            e=1, r=10))
    write(out, 'ed0.grb', b'** ED0 FIRSTXYZ\n' + ed0 + b'\n** ED0 SECONDXYZ\n' + small() + b'\n')

    # Faults.
    good = small()
    write(out, 'len_past_end.grb', good[:4] + u(len(good) + 100, 3) + good[7:])
    write(out, 'pds_short.grb', message(pds(length=12), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                        bds(list(range(6)), 8, e=1, r=10)))
    write(out, 'big_pds.grb', message(pds(dscale=1, extra=b'\0' * (480 - 28)), gds_ll(3, 2, 40, -100, 41, -98, 1000,
                                                                                       1000),
                                      bds(list(range(6)), 8, e=1, r=10)))
    write(out, 'short_bds.grb', message(pds(dscale=1), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                        bds([], 8, e=1, r=10, raw=b'\0\1\2\3')))
    write(out, 'bits33.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                     bds([], 33, raw=b'\0' * 26)))
    write(out, 'bds_len5.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                       bds(list(range(6)), 8, length=5)))
    write(out, 'gds_past.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000, length=500),
                                       bds(list(range(6)), 8)))
    write(out, 'spectral_flag.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                            bds(list(range(6)), 8, flag=0x80)))


def edition2(out):
    """Edition-2 fields of the product definition templates, one message
    each, in ed2_templates.grb2; a message of three fields sharing sections
    1 and 3 in ed2_multi.grb2."""
    from eccodes import (codes_get_message, codes_grib_multi_append, codes_grib_multi_new,
                         codes_grib_multi_release, codes_grib_multi_write, codes_grib_new_from_samples,
                         codes_release, codes_set, codes_set_missing)

    def field(tmpl, keys, missing=()):
        h = codes_grib_new_from_samples('GRIB2')
        codes_set(h, 'centre', 7)
        codes_set(h, 'productDefinitionTemplateNumber', tmpl)
        for key, value in keys:
            codes_set(h, key, value)
        for key in missing:
            codes_set_missing(h, key)
        return h

    pl = [('typeOfFirstFixedSurface', 100), ('scaleFactorOfFirstFixedSurface', 0),
          ('scaledValueOfFirstFixedSurface', 85000)]
    t850 = [('discipline', 0), ('parameterCategory', 0), ('parameterNumber', 0)] + pl
    stat = [('indicatorOfUnitOfTimeRange', 1), ('forecastTime', 6), ('indicatorOfUnitForTimeRange', 1),
            ('lengthOfTimeRange', 6)]
    cases = [
        # Surfaces: 2 m; a soil layer whose second depth has its own scale;
        # a layer of pressure differences; a sigma layer; ground.
        (0, [('typeOfFirstFixedSurface', 103), ('scaleFactorOfFirstFixedSurface', 0),
             ('scaledValueOfFirstFixedSurface', 2)], ()),
        # (ecCodes clears the first surface when the second one's type is
        # set, so that comes first.)
        (0, [('typeOfSecondFixedSurface', 106), ('typeOfFirstFixedSurface', 106),
             ('scaleFactorOfFirstFixedSurface', 1), ('scaledValueOfFirstFixedSurface', 0),
             ('scaleFactorOfSecondFixedSurface', 2), ('scaledValueOfSecondFixedSurface', 10)], ()),
        (0, [('typeOfSecondFixedSurface', 108), ('typeOfFirstFixedSurface', 108),
             ('scaleFactorOfFirstFixedSurface', 0), ('scaledValueOfFirstFixedSurface', 3000),
             ('scaleFactorOfSecondFixedSurface', 0), ('scaledValueOfSecondFixedSurface', 0)], ()),
        (0, [('typeOfSecondFixedSurface', 104), ('typeOfFirstFixedSurface', 104),
             ('scaleFactorOfFirstFixedSurface', 2), ('scaledValueOfFirstFixedSurface', 47),
             ('scaleFactorOfSecondFixedSurface', 0), ('scaledValueOfSecondFixedSurface', 1)], ()),
        (0, [('typeOfFirstFixedSurface', 1)], ('scaleFactorOfFirstFixedSurface', 'scaledValueOfFirstFixedSurface')),
        # Forecast times in days, seconds and 12-hour units.
        (0, t850 + [('indicatorOfUnitOfTimeRange', 2), ('forecastTime', 2)], ()),
        (0, t850 + [('indicatorOfUnitOfTimeRange', 13), ('forecastTime', 7200)], ()),
        (0, t850 + [('indicatorOfUnitOfTimeRange', 12), ('forecastTime', 3)], ()),
        # Members: control, negative and positive perturbations, another kind.
        (1, t850 + [('typeOfEnsembleForecast', 0), ('perturbationNumber', 0)], ()),
        (1, t850 + [('typeOfEnsembleForecast', 2), ('perturbationNumber', 3), ('parameterCategory', 3),
                    ('parameterNumber', 5)], ()),
        (1, t850 + [('typeOfEnsembleForecast', 3), ('perturbationNumber', 12)], ()),
        (1, t850 + [('typeOfEnsembleForecast', 192), ('perturbationNumber', 4)], ()),
        # Derived products: unweighted and weighted means, deviation, spread.
        (2, t850 + [('derivedForecast', 0)], ()),
        (2, t850 + [('derivedForecast', 1)], ()),
        (2, t850 + [('derivedForecast', 2)], ()),
        (2, t850 + [('derivedForecast', 4)], ()),
        # Probabilities.
        (5, t850 + [('typeOfGeneratingProcess', 5), ('probabilityType', 1), ('scaleFactorOfUpperLimit', 2),
                    ('scaledValueOfUpperLimit', 254)], ()),
        (5, t850 + [('typeOfGeneratingProcess', 4), ('probabilityType', 0), ('scaleFactorOfLowerLimit', 1),
                    ('scaledValueOfLowerLimit', -5)], ()),
        (5, t850 + [('typeOfGeneratingProcess', 2), ('probabilityType', 2), ('scaleFactorOfLowerLimit', 0),
                    ('scaledValueOfLowerLimit', 1), ('scaleFactorOfUpperLimit', 0),
                    ('scaledValueOfUpperLimit', 3)], ()),
        (5, t850 + [('typeOfGeneratingProcess', 0), ('probabilityType', 1), ('scaleFactorOfUpperLimit', 0),
                    ('scaledValueOfUpperLimit', 7)], ()),
        # Statistics: accumulation over 6 h; the same in 6-hour units; an
        # average in minutes; an unknown process.
        (8, t850 + stat + [('typeOfStatisticalProcessing', 1)], ()),
        (8, t850 + [('indicatorOfUnitOfTimeRange', 11), ('forecastTime', 1), ('indicatorOfUnitForTimeRange', 11),
                    ('lengthOfTimeRange', 1), ('typeOfStatisticalProcessing', 1)], ()),
        (8, t850 + [('indicatorOfUnitOfTimeRange', 0), ('forecastTime', 45), ('indicatorOfUnitForTimeRange', 0),
                    ('lengthOfTimeRange', 15), ('typeOfStatisticalProcessing', 0)], ()),
        (8, t850 + stat + [('typeOfStatisticalProcessing', 192)], ()),
        (8, t850 + [('indicatorOfUnitOfTimeRange', 1), ('forecastTime', 6), ('indicatorOfUnitForTimeRange', 0),
                    ('lengthOfTimeRange', 90), ('typeOfStatisticalProcessing', 2)], ()),
        # Probabilities over a period.
        (9, t850 + stat + [('typeOfStatisticalProcessing', 1), ('typeOfGeneratingProcess', 5),
                           ('probabilityType', 2), ('scaleFactorOfLowerLimit', 0), ('scaledValueOfLowerLimit', 1),
                           ('scaleFactorOfUpperLimit', 1), ('scaledValueOfUpperLimit', 25)], ()),
        (9, t850 + stat + [('typeOfStatisticalProcessing', 1), ('typeOfGeneratingProcess', 2),
                           ('probabilityType', 3), ('scaleFactorOfLowerLimit', 0), ('scaledValueOfLowerLimit', 10)],
         ()),
        (9, t850 + stat + [('typeOfStatisticalProcessing', 192), ('typeOfGeneratingProcess', 4),
                           ('probabilityType', 1), ('scaleFactorOfUpperLimit', 0), ('scaledValueOfUpperLimit', 5)],
         ()),
        # Members and derived products over a period.
        (11, t850 + stat + [('typeOfStatisticalProcessing', 2), ('typeOfEnsembleForecast', 3),
                            ('perturbationNumber', 2)], ()),
        (12, t850 + stat + [('typeOfStatisticalProcessing', 0), ('derivedForecast', 1)], ()),
    ]
    with open(os.path.join(out, 'ed2_templates.grb2'), 'wb') as f:
        for tmpl, keys, missing in cases:
            h = field(tmpl, keys, missing)
            f.write(codes_get_message(h))
            codes_release(h)

    mh = codes_grib_multi_new()
    for cat, num, level in ((0, 0, 85000), (2, 2, 50000), (3, 5, 30000)):
        h = field(0, [('parameterCategory', cat), ('parameterNumber', num), ('typeOfFirstFixedSurface', 100),
                      ('scaleFactorOfFirstFixedSurface', 0), ('scaledValueOfFirstFixedSurface', level),
                      ('forecastTime', 12)])
        codes_grib_multi_append(h, 4, mh)
        codes_release(h)
    with open(os.path.join(out, 'ed2_multi.grb2'), 'wb') as f:
        codes_grib_multi_write(mh, f)
    codes_grib_multi_release(mh)


def real_derived(out, real):
    ngm = os.path.join(real, 'pygrib_ngm.grb')
    if os.path.exists(ngm) and shutil.which('grib_set') and shutil.which('grib_copy'):
        first = os.path.join(out, 'ngm_first.grb')
        subprocess.run(['grib_copy', '-w', 'count=1', ngm, first], check=True)
        subprocess.run(['grib_set', '-s', 'edition=1', first, os.path.join(out, 'ngm1.grb')], check=True)
        os.unlink(first)
        with open(os.path.join(out, 'ngm1.grb'), 'rb') as f:
            m = f.read()
        # Without its grid description: flag 0x80 cleared, grid number 6.
        p = int.from_bytes(m[8:11], 'big')
        g = int.from_bytes(m[8 + p:8 + p + 3], 'big')
        pd = bytearray(m[8:8 + p])
        pd[6] = 6
        pd[7] &= 0x7F
        rest = bytes(pd) + m[8 + p + g:]
        stripped = b'GRIB' + u(len(rest) + 8, 3) + b'\x01' + rest
        write(out, 'ngm1_nogds.grb', stripped)
        write(out, 'ngm1_both.grb', stripped + m)
    src = os.path.join(real, 'pygrib_regular_latlon_surface.grib1')
    if os.path.exists(src) and shutil.which('grib_set'):
        subprocess.run(['grib_set', '-r', '-s', 'packingType=grid_second_order', src,
                        os.path.join(out, 'second_order.grb')], check=True)


def main():
    if sys.argv[1] == '--edition2':
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        edition2(out)
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    hand_made(out)
    if len(sys.argv) > 2 and os.path.isdir(sys.argv[2]):
        real_derived(out, sys.argv[2])


if __name__ == '__main__':
    main()
