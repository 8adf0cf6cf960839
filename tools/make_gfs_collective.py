#!/usr/bin/python3
"""Writes a large short-range GFS MOS collective for the decoding benchmark.

    make_gfs_collective.py MAV_FILE OUT_FILE [STATIONS]

The station blocks of MAV_FILE (a real GFS MOS product) are written again
and again under other station ids ("KAAA", "KAAB", ...) until the
collective holds STATIONS stations (2000 by default), in products of at
most 100 stations under the headings FOUS21 to FOUS26. The values are the
real ones; only the ids differ.
"""
import string
import sys


def station_blocks(text):
    """The station blocks of a product: from a "GFS MOS GUIDANCE" line up to
    and including the blank line that ends the block."""
    blocks, block = [], None
    for line in text.splitlines(keepends=True):
        if "GFS MOS GUIDANCE" in line:
            block = [line]
        elif block is not None:
            block.append(line)
            if line.strip() == "":
                blocks.append(block)
                block = None
    if block:
        blocks.append(block + ["\n"])
    return blocks


def station_id(n):
    letters = string.ascii_uppercase
    return "K" + letters[n // 676 % 26] + letters[n // 26 % 26] + letters[n % 26]


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="latin-1") as f:
        blocks = station_blocks(f.read())
    if not blocks:
        sys.stderr.write("%s: no GFS MOS station block in %s\n" % (argv[0], argv[1]))
        return 1
    try:
        count = int(argv[3]) if len(argv) == 4 else 2000
    except ValueError:
        count = -1
    if count < 1:
        sys.stderr.write("%s: STATIONS must be a positive number\n" % argv[0])
        return 2
    per_product = 100
    out = []
    for n in range(count):
        if n % per_product == 0:
            product = n // per_product
            out.append("734 \nFOUS2%d KWNO 010000\nMAV%03d\n" % (product % 6 + 1, product))
        block = blocks[n % len(blocks)]
        out.append(station_id(n) + block[0][4:])
        out.extend(block[1:])
    with open(argv[2], "w", encoding="latin-1") as f:
        f.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
