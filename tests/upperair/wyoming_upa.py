#!/usr/bin/python3
"""Turns University of Wyoming sounding listings (TEXT:LIST) into one
upper-air file of the own variable-count layout ("ZORUPA+").

Usage: wyoming_upa.py OUT LISTING...

Each listing becomes one station record: the rows at mandatory pressures go
to their mandatory slots, every row with a temperature becomes a significant
level (except, after the first, those at a mandatory pressure whose slot has
a height, which the layout carries in the slot), and the winds of rows at
whole thousands of feet (within half a metre) become wind levels, since the
layout keeps wind heights in thousands of feet. The groups are coded here
from the layout's rules, apart from the library's own encoders, so that a
test can compare the two.
"""
import math
import sys

MISS = -9999.0
MANDATORY = [1000, 925, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10]


def column(line, k):
    field = line[7 * k:7 * k + 7]
    return float(field) if field.strip() else MISS


def read_listing(path):
    """(station identifier, date label, rows of p, h, t, td, dir, spd)."""
    title, rows, dashes = None, [], 0
    for line in open(path):
        line = line.rstrip("\r\n")
        if not line or line.startswith("#"):
            continue
        if line.startswith("-----"):
            dashes += 1
            continue
        if dashes == 0:
            title = title or line
            continue
        if "Station information" in line:
            break
        if dashes < 2:
            continue
        row = [column(line, k) for k in (0, 1, 2, 3, 6, 7)]
        if row[0] != MISS:
            rows.append(row)
    words = title.split()
    # "72357 OUN Norman Observations at 00Z 04 May 1999"; a page without an
    # identifier names the station by its number.
    ident = words[1] if words[1].isalpha() and words[1].isupper() else words[0]
    at = words.index("at")
    hour, day, month, year = words[at + 1], int(words[at + 2]), words[at + 3].upper(), int(words[at + 4])
    label = "%s %2d %s %2.2d" % (hour, day, month, year % 100)
    return ident, label, rows


def whole(x):
    return int(x)  # toward zero, as the groups count


def enc_ph(p, h):
    if p == MISS:
        return "X"
    pp = "%2.2d" % ((whole(p) % 1000) // 10) if p >= 10 else "-%d" % whole(p)
    if h == MISS:
        return pp + "/"
    if h < 0:
        h = 500 - h
    d = whole(h) % 1000 if p > 500 else (whole(h) % 10000) // 10
    return pp + "%3.3d" % d


def enc_td(t, td):
    if t == MISS:
        return "X"
    n = whole((t + 0.01) * 10)
    code = (n // 2) * 2 if n >= 0 else -int(n / 2) * 2 + 1
    dep = 99
    if td != MISS:
        m = whole((t - td + 0.01) * 10)
        dep = m if m < 50 else 50 if m < 60 else m // 10 + 50
        if dep > 99 or dep < -9:
            dep = 99
    return "%3.3d%2.2d" % (code, dep)


def enc_wd(d, s):
    if d == MISS or s == MISS or d < 0 or s < 0:
        return "X"
    s = whole(s + 0.01)
    return "%3.3d%2.2d" % (whole(d + 2.5) // 5 * 5 + s // 100, s % 100)


def sig_pressure(p):
    if p >= 1000:
        return "%3.3d " % (whole(p) % 1000)
    if p >= 10:
        return "%3d " % whole(p)
    return "%3.1f " % p


def record(ident, rows):
    man = {}
    for r in rows:
        if r[0] in MANDATORY:
            man[MANDATORY.index(r[0]) + 1] = r
    out = ident + " "
    for slot in range(1, 17):
        p, h, t, td, d, s = man.get(slot, [MISS] * 6)
        out += "%s %s %s" % (enc_ph(p, h), enc_td(t, td), enc_wd(d, s))
        out += "\n" if slot % 4 == 0 else " "
    out += "X X X X X\n"
    sig = [r for r in rows if r[2] != MISS]
    kept = [r for i, r in enumerate(sig)
            if i == 0 or r[0] not in MANDATORY or man[MANDATORY.index(r[0]) + 1][1] == MISS]
    for i, r in enumerate(kept):
        out += sig_pressure(r[0]) + enc_td(r[2], r[3])
        out += "\n" if i % 7 == 6 and i != len(kept) - 1 else " "
    out += "X\n"
    winds = []
    for r in rows:
        if r[1] == MISS or r[4] == MISS or r[5] == MISS:
            continue
        k = round(r[1] / 304.8)
        if abs(r[1] - k * 304.8) <= 0.5:
            winds.append((k, r[4], r[5]))
    for i, (k, d, s) in enumerate(winds):
        out += "%2.2d %s" % (k, enc_wd(d, s))
        out += "\n" if i % 7 == 6 and i != len(winds) - 1 else " "
    return out + "$\n"


def main():
    out, listings = sys.argv[1], sys.argv[2:]
    text, label = "", None
    for path in listings:
        ident, lab, rows = read_listing(path)
        label = label or lab
        text += record(ident, rows)
    with open(out, "w") as f:
        f.write("ZORUPA+\n%s\n" % label + text)


if __name__ == "__main__":
    main()
