#!/usr/bin/python3
"""Writes the GRIB fixtures of the decoder tests into a directory.

    make_grib.py OUTDIR [REALDATA_GRIB_DIR]
    make_grib.py --edition2 OUTDIR
    make_grib.py --edition2-values OUTDIR

Products of editions 0 and 1 are assembled octet by octet from their
sections; the values they hold are given to the tests by hand, not from
here. With --edition2, fields of every edition-2 product definition
template the decoder reads, and a message of three fields, are written
with python3-eccodes instead; with --edition2-values, edition-2 fields of
every packing the decoder reads (see edition2_values).
With the directory of the real GRIB files, fixtures derived from them are
made as well (edition-1 copies of an NGM file, one without its grid
description, and a second-order packed copy), with ecCodes' tools. An
edition-1 product of IEEE packing is written with python3-eccodes.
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
    # A WMO GRID product first, then text, then a GRIB product.
    write(out, 'grid_first.grb', b'GRID\x00\x00\x10\x01body7777\nsome text\n' + m[1])
    # A GRID product laid out as edition 1 but stating no length, first in
    # the file; its packed data hold "7777B" before its end.
    g1 = message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                 bds([0x37, 0x37, 0x37, 0x37, 0x42, 1], 8, e=1, r=10))
    write(out, 'grid_ed1.grb', b'GRID\x00\x00\x00\x01' + g1[8:] + b'\nsome text\n' + m[1])
    for name, kw in (('info_99.grb', {'yy': 99}), ('info_05.grb', {'yy': 5}), ('info_m13.grb', {'mm': 13})):
        write(out, name, small(**kw))

    # Values.
    write(out, 'v3x2.grb', small())
    write(out, 'v3x2_bitmap.grb',
          message(pds(dscale=1, bms=True), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                  bms([1, 1, 0, 1, 0, 0]), bds([0, 1, 2], 8, e=1, r=10)))
    # A bad value (250 between 10 and 20) on the surface and at 500 mb.
    for name, kw in (('spike_sfc.grb', {'ltype': 1, 'l1': 0, 'l2': 0}), ('spike_500.grb', {'ltype': 100}),
                     ('spike_msl.grb', {'ltype': 102, 'l1': 0, 'l2': 0})):
        write(out, name, message(pds(dscale=1, **kw), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                 bds([10, 250, 20, 30, 40, 50], 8, e=1, r=10)))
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
    # A stated length of 5 that the broken sections cannot replace.
    write(out, 'len5.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                   bds(list(range(6)), 8, length=5), total=5))
    write(out, 'gds_past.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000, length=500),
                                       bds(list(range(6)), 8)))
    write(out, 'spectral_flag.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                            bds(list(range(6)), 8, flag=0x80)))
    # Additional flags in octet 14 (a matrix of values at each point).
    write(out, 'matrix_flag.grb', message(pds(), gds_ll(3, 2, 40, -100, 41, -98, 1000, 1000),
                                          bds(list(range(6)), 8, flag=0x10)))


def ieee_packed(out):
    """An edition-1 product of IEEE packing (values 260 to 300), written by
    ecCodes as ieee1.grb."""
    from eccodes import (codes_get, codes_get_message, codes_grib_new_from_samples, codes_release, codes_set,
                         codes_set_values)
    h = codes_grib_new_from_samples('GRIB1')
    codes_set(h, 'Ni', 4)
    codes_set(h, 'Nj', 3)
    codes_set(h, 'packingType', 'grid_ieee')
    codes_set_values(h, [260 + 40 * i / 11 for i in range(12)])
    assert codes_get(h, 'packingType') == 'grid_ieee' and codes_get(h, 'max') == 300
    write(out, 'ieee1.grb', codes_get_message(h))
    codes_release(h)


def edition2(out):
    """Edition-2 fields of the product definition templates, one message
    each, in ed2_templates.grb2; quarter-hour averages past 999 minutes in
    ed2_quarter_hours.grb2; a message of three fields sharing sections 1
    and 3 in ed2_multi.grb2."""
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

    # Quarter-hour averages from 990 to 1080 minutes: ends past 999.
    with open(os.path.join(out, 'ed2_quarter_hours.grb2'), 'wb') as f:
        for start in range(990, 1066, 15):
            h = field(8, t850 + [('indicatorOfUnitOfTimeRange', 0), ('forecastTime', start),
                                 ('indicatorOfUnitForTimeRange', 0), ('lengthOfTimeRange', 15),
                                 ('typeOfStatisticalProcessing', 0)])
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


# ---- edition-2 values ----

def sections2(msg):
    """The sections of an edition-2 message after its indicator, as
    (number, bytes) pairs."""
    secs, p = [], 16
    while msg[p:p + 4] != b'7777':
        n = int.from_bytes(msg[p:p + 4], 'big')
        secs.append((msg[p + 4], msg[p:p + n]))
        p += n
    return secs


def message2(msg, *tail):
    """The message's sections up to 4 (from ecCodes), then tail."""
    body = b''.join(b for num, b in sections2(msg) if num < 5) + b''.join(tail) + b'7777'
    return msg[:8] + u(len(body) + 16, 8) + body


def sect(num, body):
    return u(len(body) + 5, 4) + bytes([num]) + body


def ieee(x):
    return struct.pack('>f', x)


def bits_for(n):
    """Bits that hold the integers 0 to n."""
    return int(n).bit_length()


def bitmap6(present):
    data = bytearray((len(present) + 7) // 8)
    for i, b in enumerate(present):
        if b:
            data[i // 8] |= 0x80 >> (i % 8)
    return sect(6, b'\0' + bytes(data))


def complex_pack(ints, miss, lengths, order=0, mgmt=0, ref=100.0, e=0, d=1, extra_bytes=2):
    """Sections 5 and 7 of complex packing (5.2, or 5.3 when order > 0) of
    the integers ints, miss[i] 1 or 2 marking primary or secondary missing
    values (mgmt 1 or 2), in groups of the given lengths."""
    n = len(ints)
    x = list(ints)
    kept = [i for i in range(n) if not miss[i]]
    firsts, minimum = [], 0
    if order:
        y = [ints[i] for i in kept]
        if order == 1:
            diff = [y[i] - y[i - 1] for i in range(1, len(y))]
        else:
            diff = [y[i] - 2 * y[i - 1] + y[i - 2] for i in range(2, len(y))]
        firsts = y[:order]
        minimum = min(diff)
        packed = [0] * order + [v - minimum for v in diff]
        for i, v in zip(kept, packed):
            x[i] = v
    groups, at = [], 0
    for ln in lengths:
        groups.append(list(range(at, at + ln)))
        at += ln
    assert at == n
    refs, widths = [], []
    for g in groups:
        vals = [x[i] for i in g if not miss[i]]
        if not vals:
            refs.append(None if any(miss[i] == 1 for i in g) else -1)  # all missing: marked below
            widths.append(0)
            continue
        lo, hi = min(vals), max(vals)
        has_miss = any(miss[i] for i in g)
        if hi == lo and not has_miss:
            refs.append(lo)
            widths.append(0)
            continue
        w = max(1, bits_for(hi - lo + mgmt))
        refs.append(lo)
        widths.append(w)
    top = max([r for r in refs if r is not None and r >= 0] + [0])
    gref = max(1, bits_for(top + mgmt))
    refs = [(1 << gref) - 1 if r is None else (1 << gref) - 2 if r == -1 else r for r in refs]
    out_vals = []
    for g, r, w in zip(groups, refs, widths):
        for i in g:
            if w == 0:
                continue
            if miss[i] == 1:
                out_vals.append(((1 << w) - 1, w))
            elif miss[i] == 2:
                out_vals.append(((1 << w) - 2, w))
            else:
                out_vals.append((x[i] - r, w))
    wref = min(widths)
    lref = min(lengths[:-1]) if len(lengths) > 1 else lengths[0]
    nbw = bits_for(max(widths) - wref)
    nbl = bits_for(max(lengths[:-1] or [lref]) - lref)

    def packbits(items):
        acc, nb, outb = 0, 0, bytearray()
        for v, w in items:
            acc = (acc << w) | v
            nb += w
        pad = (-nb) % 8
        acc <<= pad
        nb += pad
        return acc.to_bytes(nb // 8, 'big') if nb else b''

    data = b''
    if order:
        data = b''.join(signed(v, extra_bytes) for v in firsts + [minimum])
    data += packbits([(r, gref) for r in refs])
    data += packbits([(w - wref, nbw) for w in widths])
    data += packbits([(ln - lref, nbl) for ln in lengths[:-1]] + [(0, nbl)])
    data += packbits(out_vals)
    body5 = u(n, 4) + u(3 if order else 2, 2) + ieee(ref) + signed(e, 2) + signed(d, 2) + bytes([gref, 0, 1, mgmt]) + \
        ieee(9999.0) + ieee(-9999.0 if mgmt == 2 else 0) + u(len(groups), 4) + bytes([wref, nbw]) + u(lref, 4) + \
        bytes([1]) + u(lengths[-1], 4) + bytes([nbl])
    if order:
        body5 += bytes([order, extra_bytes])
    return sect(5, body5), sect(7, data)


def grib_get_data(path):
    """Every message's values as grib_get_data prints them (-9999 missing)."""
    out = subprocess.run(['grib_get_data', '-m', '-9999', path], capture_output=True, text=True, check=True).stdout
    msgs, cur = [], None
    for line in out.splitlines():
        if line.startswith('Latitude'):
            cur = []
            msgs.append(cur)
        elif line.strip():
            cur.append(float(line.split()[2]))
    return msgs


def edition2_values(out):
    """Fields whose values the decoder tests check against ecCodes, in
    ed2_values.grb2: simple packing under every scanning mode, also with a
    bit map; JPEG 2000 with and without bit map and a constant field;
    complex packing in many groups of varying length, with missing value
    management 1 and 2, with spatial differencing of orders 1 and 2 (these
    sections are assembled here: ecCodes writes 5.3 only with order 0), and
    as ecCodes writes it. Each assembled field is checked with grib_get_data
    before use. Also: run lengths of level values (5.200, which ecCodes does
    not read) in ed2_runs.grb2 with the values they hold, north row first,
    in ed2_runs.f32 (float32, host order); fields that are refused
    (ed2_ieee.grb2, ed2_ccsds.grb2, ed2_predefined_bitmap.grb2,
    ed2_reuse_first.grb2); JPEG 2000 code streams with their integers
    (j2k_known.j2k and .txt, j2k_row.j2k and .txt), and of the integers 0
    to 5 as 3 x 2 and 6 x 1 images (j2k_3x2.j2k, j2k_6x1.j2k)."""
    import numpy as np
    from eccodes import (codes_get, codes_get_message, codes_get_values, codes_grib_new_from_file,
                         codes_grib_new_from_samples, codes_release, codes_set, codes_set_values)

    rng = np.random.default_rng(37)

    def grid(ni, nj, scan=0x40, packing='grid_simple', bits=16):
        """A latitude/longitude grid of 1-degree steps; the packing is
        set by `encoded` once the values are in."""
        h = codes_grib_new_from_samples('GRIB2')
        codes_set(h, 'centre', 7)
        codes_set(h, 'Ni', ni)
        codes_set(h, 'Nj', nj)
        codes_set(h, 'iScansNegatively', 1 if scan & 0x80 else 0)
        codes_set(h, 'jScansPositively', 1 if scan & 0x40 else 0)
        codes_set(h, 'jPointsAreConsecutive', 1 if scan & 0x20 else 0)
        codes_set(h, 'alternativeRowScanning', 1 if scan & 0x10 else 0)
        west, east = (0.0, ni - 1.0) if not scan & 0x80 else (ni - 1.0, 0.0)
        south, north = 10.0, 10.0 + nj - 1
        first, last = (south, north) if scan & 0x40 else (north, south)
        codes_set(h, 'latitudeOfFirstGridPointInDegrees', first)
        codes_set(h, 'latitudeOfLastGridPointInDegrees', last)
        codes_set(h, 'longitudeOfFirstGridPointInDegrees', west)
        codes_set(h, 'longitudeOfLastGridPointInDegrees', east)
        codes_set(h, 'iDirectionIncrementInDegrees', 1.0)
        codes_set(h, 'jDirectionIncrementInDegrees', 1.0)
        codes_set(h, 'bitsPerValue', bits)
        return h, packing

    def encoded(hp, values, bitmap=False):
        h, packing = hp
        if bitmap:
            codes_set(h, 'bitmapPresent', 1)
            codes_set(h, 'missingValue', 9999)
        codes_set_values(h, values)
        codes_set(h, 'packingType', packing)
        m = codes_get_message(h)
        codes_release(h)
        return m

    msgs = []
    # Simple packing, every scanning mode, on 5 x 4 points.
    for scan in (0x00, 0x80, 0x40, 0x20, 0x10, 0xC0, 0x60, 0x50, 0x30, 0xF0):
        msgs.append(encoded(grid(5, 4, scan), np.arange(20) * 1.5 + 3))
    with_gaps = np.arange(20) * 1.5 + 3
    with_gaps[[0, 3, 4, 11, 19]] = 9999
    msgs.append(encoded(grid(5, 4, 0x50), with_gaps, bitmap=True))
    # JPEG 2000: 12 x 7 without and with a bit map, a constant field.
    field = np.round(rng.normal(280, 8, 84), 1)
    msgs.append(encoded(grid(12, 7, 0x40, 'grid_jpeg', 12), field))
    gaps = field.copy()
    gaps[rng.random(84) < 0.25] = 9999
    msgs.append(encoded(grid(12, 7, 0x00, 'grid_jpeg', 12), gaps, bitmap=True))
    msgs.append(encoded(grid(12, 7, 0x40, 'grid_jpeg', 12), np.full(84, 7.5)))
    # Complex packing as ecCodes writes it (5.2 and 5.3 of order 0), with a
    # bit map.
    smooth = np.round(np.cumsum(rng.normal(0, 1, 40 * 30)) + 200, 1)
    msgs.append(encoded(grid(40, 30, 0x40, 'grid_complex', 12), smooth))
    holes = smooth.copy()
    holes[rng.random(holes.size) < 0.3] = 9999
    msgs.append(encoded(grid(40, 30, 0x40, 'grid_complex_spatial_differencing', 12), holes, bitmap=True))

    # Assembled complex packing on 30 x 20 points: many groups of varying
    # length; missing values of both kinds; spatial differencing.
    base = encoded(grid(30, 20, 0x40), np.zeros(600))
    n = 600
    ints = [int(v) for v in np.round(np.cumsum(rng.integers(-6, 7, n)) + 500)]
    ints = [v - min(ints) for v in ints]

    def lengths(total):
        out, left = [], total
        while left:
            ln = min(left, int(rng.integers(1, 31)))
            out.append(ln)
            left -= ln
        return out

    none = [0] * n
    miss1 = [1 if rng.random() < 0.2 else 0 for _ in range(n)]
    miss1[40:70] = [1] * 30   # whole groups missing
    miss2 = [int(rng.choice([0, 0, 0, 1, 2])) for _ in range(n)]
    miss2[100:130] = [2] * 30
    cases = [dict(miss=none), dict(miss=miss1, mgmt=1), dict(miss=miss2, mgmt=2), dict(miss=none, order=1),
             dict(miss=none, order=2), dict(miss=miss1, mgmt=1, order=2, extra_bytes=3)]
    for c in cases:
        miss = c['miss']
        lens = lengths(n)
        if c.get('mgmt'):
            # The whole-missing runs as groups of their own.
            lens = []
            i = 0
            while i < n:
                j = i
                while j < n and j - i < 30 and (miss[j] != 0) == (miss[i] != 0) and (miss[i] == 0 or miss[j] == miss[i]):
                    j += 1
                j = max(j, i + 1)
                if miss[i] == 0:
                    j = min(j, i + int(rng.integers(1, 31)))
                lens.append(j - i)
                i = j
        s5, s7 = complex_pack(ints, miss, lens, order=c.get('order', 0), mgmt=c.get('mgmt', 0),
                              extra_bytes=c.get('extra_bytes', 2))
        msgs.append(message2(base, s5, sect(6, b'\xff'), s7))
        want = [-9999.0 if miss[i] else (100 + ints[i]) / 10 for i in range(n)]
        c['want'] = want
    # Spatial differencing of order 1 under a bit map: the packed values
    # are those of the present points.
    present = [0 if rng.random() < 0.3 else 1 for _ in range(n)]
    sub = [ints[i] for i in range(n) if present[i]]
    s5, s7 = complex_pack(sub, [0] * len(sub), lengths(len(sub)), order=1)
    msgs.append(message2(base, s5, bitmap6(present), s7))
    path = os.path.join(out, 'ed2_values.grb2')
    with open(path, 'wb') as f:
        f.write(b''.join(msgs))
    # The assembled fields read back by ecCodes as they were meant.
    got = grib_get_data(path)
    first = len(msgs) - len(cases) - 1
    for k, c in enumerate(cases):
        # grib_get_data lists the points south first, as they are stored.
        if not np.allclose(got[first + k], c['want'], atol=1e-4):
            sys.exit('ecCodes reads assembled field %d otherwise' % k)
    want = [(100 + ints[i]) / 10 if present[i] else -9999.0 for i in range(n)]
    if not np.allclose(got[-1], want, atol=1e-4):
        sys.exit('ecCodes reads the bit-mapped spatial differencing otherwise')

    # Run lengths of level values on 6 x 4 points, rows south first: levels
    # 1.5, 2.5 and 10 (D 1), level index 0 missing; 3 bits per value, so
    # indexes 0 to 3 and run digits 4 to 7 (base 4).
    levels = [15, 25, 100]
    runs = [(1, 5), (0, 2), (3, 1), (2, 9), (1, 7)]   # (level index, count): 24 points
    codes = []
    for lev, count in runs:
        codes.append(lev)
        rest = count - 1
        while rest:
            codes.append(4 + rest % 4)
            rest //= 4
    pad = (-3 * len(codes)) % 8
    acc = 0
    for c in codes:
        acc = (acc << 3) | c
    packed = (acc << pad).to_bytes((3 * len(codes) + pad) // 8, 'big')
    s5 = sect(5, u(24, 4) + u(200, 2) + bytes([3]) + u(3, 2) + u(3, 2) + bytes([1]) + b''.join(u(v, 2) for v in levels))
    rl_base = encoded(grid(6, 4, 0x40), np.zeros(24))
    with open(os.path.join(out, 'ed2_runs.grb2'), 'wb') as f:
        f.write(message2(rl_base, s5, sect(6, b'\xff'), sect(7, packed)))
    scan = []
    for lev, count in runs:
        scan += [-9999.0 if lev == 0 else levels[lev - 1] / 10] * count
    np.array(scan, dtype=np.float32).reshape(4, 6)[::-1].tofile(os.path.join(out, 'ed2_runs.f32'))

    # Refused: other packings, a predefined bit map, and a bit map reused
    # (indicator 254) by the first field of a message.
    for name, packing in (('ed2_ieee.grb2', 'grid_ieee'), ('ed2_ccsds.grb2', 'grid_ccsds')):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(encoded(grid(5, 4, 0x40, packing), np.arange(20) * 1.5))
    simple = encoded(grid(5, 4, 0x40), np.arange(20) * 1.5)
    s = dict((num, b) for num, b in sections2(simple))
    with open(os.path.join(out, 'ed2_predefined_bitmap.grb2'), 'wb') as f:
        f.write(message2(simple, s[5], sect(6, b'\x05'), s[7]))
    with open(os.path.join(out, 'ed2_reuse_first.grb2'), 'wb') as f:
        f.write(message2(simple, s[5], sect(6, b'\xfe'), s[7]))

    # JPEG 2000 code streams: ecCodes' of known integers (12-bit 0 to 4095
    # steps on 16 x 9 samples, R 0, E 0, D 0), and the one-row stream of
    # its reduced Gaussian sample.
    ints = [(i * 97) % 4096 for i in range(144)]
    hp = grid(16, 9, 0x40, 'grid_jpeg', 12)
    codes_set(hp[0], 'decimalScaleFactor', 0)
    m = encoded(hp, np.array(ints, dtype=float))
    s = dict((num, b) for num, b in sections2(m))
    with open(os.path.join(out, 'j2k_known.j2k'), 'wb') as f:
        f.write(s[7][5:])
    with open(os.path.join(out, 'j2k_known.txt'), 'w') as f:
        f.write('16 9 %s\n' % ' '.join(map(str, ints)))
    # Small images of the integers 0 to 5: 3 x 2, and one row of 6.
    for name, ni, nj in (('j2k_3x2', 3, 2), ('j2k_6x1', 6, 1)):
        hp = grid(ni, nj, 0x40, 'grid_jpeg', 3)
        codes_set(hp[0], 'decimalScaleFactor', 0)
        s = dict((num, b) for num, b in sections2(encoded(hp, np.arange(6.0))))
        with open(os.path.join(out, name + '.j2k'), 'wb') as f:
            f.write(s[7][5:])
    sample = '/usr/share/eccodes/samples/reduced_gg_sfc_jpeg_grib2.tmpl'
    if os.path.exists(sample):
        with open(sample, 'rb') as f:
            data = f.read()
        with open(sample, 'rb') as f:
            h = codes_grib_new_from_file(f)
        r, e, d = codes_get(h, 'referenceValue'), codes_get(h, 'binaryScaleFactor'), codes_get(h, 'decimalScaleFactor')
        v = codes_get_values(h)
        codes_release(h)
        x = np.round((v * 10.0 ** d - r) / 2.0 ** e).astype(int)
        s = dict((num, b) for num, b in sections2(data))
        with open(os.path.join(out, 'j2k_row.j2k'), 'wb') as f:
            f.write(s[7][5:])
        with open(os.path.join(out, 'j2k_row.txt'), 'w') as f:
            f.write('%d 1 %s\n' % (len(x), ' '.join(map(str, x))))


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
    if sys.argv[1] == '--edition2-values':
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        edition2_values(out)
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    hand_made(out)
    ieee_packed(out)
    if len(sys.argv) > 2 and os.path.isdir(sys.argv[2]):
        real_derived(out, sys.argv[2])


if __name__ == '__main__':
    main()
