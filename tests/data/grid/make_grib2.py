#!/usr/bin/python3
"""Writes small GRIB edition-2 files for the grid file tests, made with
ecCodes from its GRIB2 sample (3 x 2 latitude/longitude fields, simple
packing) and spliced into messages of several fields.

  make_grib2.py OUTDIR

three.grb2   one message of three fields (500, 700 and 850 hPa temperature,
             values 1..6, 11..16, 21..26), then a message of one field (300
             hPa, values 31..36)
nofield.grb2 a message of sections 1 and 3 only, then the single field
offsets.txt  per file the offset of each product's message, one per line
             "file offset"
"""
import struct
import sys

import eccodes


def field(level, base):
    h = eccodes.codes_grib_new_from_samples('GRIB2')
    eccodes.codes_set(h, 'Ni', 3)
    eccodes.codes_set(h, 'Nj', 2)
    eccodes.codes_set(h, 'latitudeOfFirstGridPointInDegrees', 41.0)
    eccodes.codes_set(h, 'latitudeOfLastGridPointInDegrees', 40.0)
    eccodes.codes_set(h, 'longitudeOfFirstGridPointInDegrees', 260.0)
    eccodes.codes_set(h, 'longitudeOfLastGridPointInDegrees', 262.0)
    eccodes.codes_set(h, 'iDirectionIncrementInDegrees', 1.0)
    eccodes.codes_set(h, 'jDirectionIncrementInDegrees', 1.0)
    eccodes.codes_set(h, 'discipline', 0)
    eccodes.codes_set(h, 'parameterCategory', 0)
    eccodes.codes_set(h, 'parameterNumber', 0)
    eccodes.codes_set(h, 'typeOfFirstFixedSurface', 100)
    eccodes.codes_set(h, 'scaleFactorOfFirstFixedSurface', 0)
    eccodes.codes_set(h, 'scaledValueOfFirstFixedSurface', level * 100)
    eccodes.codes_set(h, 'bitsPerValue', 16)
    eccodes.codes_set_values(h, [base + i for i in range(6)])
    msg = eccodes.codes_get_message(h)
    eccodes.codes_release(h)
    return msg


def sections(msg):
    """The sections of a message after its indicator, as (number, bytes)."""
    out = []
    pos = 16
    while msg[pos:pos + 4] != b'7777':
        length = struct.unpack('>I', msg[pos:pos + 4])[0]
        out.append((msg[pos + 4], msg[pos:pos + length]))
        pos += length
    return out


def message(parts):
    body = b''.join(parts) + b'7777'
    return b'GRIB\0\0\0\2' + struct.pack('>Q', 16 + len(body)) + body


def main():
    out = sys.argv[1]
    msgs = [sections(field(level, base)) for level, base in ((500, 1), (700, 11), (850, 21), (300, 31))]
    head = [s for n, s in msgs[0] if n in (1, 3)]
    tails = [[s for n, s in m if n >= 4] for m in msgs]
    three = message(head + tails[0] + tails[1] + tails[2])
    single = message([s for n, s in msgs[3]])
    nofield = message(head)
    offsets = []
    with open(out + '/three.grb2', 'wb') as f:
        f.write(three + single)
    offsets += ['three.grb2 0'] * 3 + ['three.grb2 %d' % len(three)]
    with open(out + '/nofield.grb2', 'wb') as f:
        f.write(nofield + single)
    offsets += ['nofield.grb2 0', 'nofield.grb2 %d' % len(nofield)]
    with open(out + '/offsets.txt', 'w') as f:
        f.write('\n'.join(offsets) + '\n')


main()
