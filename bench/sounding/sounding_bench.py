#!/usr/bin/python3
"""numpy's side of the sounding benchmark.

Reads the soundings that the benchmark program wrote into the file given as
the first argument (per sounding: an int32 level count, then per level six
float32 p mb, h m, t C, td C, dir deg, spd kt, -9999 missing; native byte
order) and answers one line of its standard input with one line:

  check     per sounding the nine indices below, all on one line
  time R    seconds of R rounds of computing them for every sounding
  quit

The indices: precipitable water (inches, over the whole sounding), the
1000-500 mb thickness (m), the 700-500 mb lapse rate (C per m), the total,
vertical and cross totals, the K index, the SWEAT index and the energy
index (cal/g). Levels at 1000, 850, 700 and 500 mb are interpolated field
by field linearly in ln p between the nearest levels above and below that
have the field; a request below the bottom level by more than 0.01 in ln p,
or outside the levels that have a field, leaves it missing. Vapour
pressure is the Goff-Gratch form of the system's formulas; specific
humidity 622 e / p and mixing ratio 622 e / (p - e), in g/kg.
"""
import math
import sys
import time

import numpy as np

MISS = -9999.0
REQ = np.array([1000.0, 850.0, 700.0, 500.0])
LNREQ = -np.log(REQ)


def vapor_pr(t):
    """Saturation vapour pressure (mb) of temperatures t (K), an array."""
    lg = (23.832241 - 5.02808 * np.log10(t) - 1.3816e-7 * 10.0 ** (11.344 - 0.0303998 * t)
          + 0.008132801 * 10.0 ** (3.49149 - 1302.8844 / t) - 2949.076 / t)
    return 10.0 ** lg


def read(path):
    data = open(path, "rb").read()
    out = []
    at = 0
    while at + 4 <= len(data):
        n = int(np.frombuffer(data, dtype=np.int32, count=1, offset=at)[0])
        at += 4
        lev = np.frombuffer(data, dtype=np.float32, count=6 * n, offset=at).reshape(n, 6).astype(np.float64)
        at += 24 * n
        out.append(lev)
    return out


def interp(lev):
    """The four standard levels, each a row of p h t td dir spd (NaN missing)."""
    p = lev[:, 0]
    c = np.where(p > 0, -np.log(np.where(p > 0, p, 1.0)), np.nan)
    res = np.full((4, 6), np.nan)
    res[:, 0] = REQ
    if len(p) == 0 or np.isnan(c[0]):
        return res
    below = LNREQ < c[0] - 0.01
    near = (LNREQ < c[0]) & ~below
    for f in range(1, 6):
        v = lev[:, f]
        ok = (v != MISS) & ~np.isnan(c)
        if not ok.any():
            continue
        cx, vx = c[ok], v[ok]
        if f == 4:
            # Directions across north go the short way round.
            vx = np.degrees(np.unwrap(np.radians(vx)))
        r = np.interp(LNREQ, cx, vx, left=np.nan, right=np.nan)
        if f == 4:
            r = np.mod(r, 360.0)
        res[:, f] = r
    res[near] = np.where(lev[0] == MISS, np.nan, lev[0])
    res[below, 1:] = np.nan
    return res


def precip_water(lev):
    if len(lev) <= 2 or lev[0, 0] < 500 or (lev[:3, 3] == MISS).all():
        return MISS
    p, td = lev[:, 0], lev[:, 3]
    ok = td != MISS
    pp, tt = p[ok], td[ok] + 273.15
    q = 622.0 * vapor_pr(tt) / pp
    return float(np.sum((pp[:-1] - pp[1:]) * (((q[:-1] + q[1:]) / 2000.0) / 2.4892)))


def indices(lev):
    pw = precip_water(lev)
    s = interp(lev)
    h, t, td, d, sp = s[:, 1], s[:, 2], s[:, 3], s[:, 4], s[:, 5]
    thick = abs(h[3] - h[0])
    lapse = -(t[3] - t[2]) / (h[3] - h[2]) if h[3] != h[2] else np.nan
    tt = t[1] + td[1] - 2 * t[3]
    vt = t[1] - t[3]
    ct = td[1] - t[3]
    k = (td[1] + t[1]) - t[3] - (t[2] - td[2])
    if np.isnan(t[3]) or np.isnan(d[3]) or np.isnan(t[1]) or np.isnan(d[1]) or np.isnan(td[1]):
        sweat = np.nan
    else:
        sw = 12 * td[1] if td[1] > 0 else 0.0
        if tt > 49:
            sw += 20 * (tt - 49)
        if not np.isnan(sp[1]):
            sw += 2 * sp[1]
        if not np.isnan(sp[3]):
            sw += sp[3]
        if (135 <= d[1] <= 250 and 210 <= d[3] <= 310 and d[3] - d[1] > 0 and sp[1] >= 15
                and sp[3] >= 15):
            sw += 125 * (0.2 + math.sin(math.radians(d[3] - d[1])))
        sweat = sw
    e = vapor_pr(td[[1, 3]] + 273.15)
    w = 622.0 * e / (REQ[[1, 3]] - e)
    en = 0.24 * (t[[1, 3]] + 273.15) + h[[1, 3]] * 980 * 100 / 4.2e7 + 0.6 * w
    ei = en[1] - en[0]
    out = [pw, thick, lapse, tt, vt, ct, k, sweat, ei]
    return [MISS if (v is None or np.isnan(v)) else float(v) for v in out]


def main():
    soundings = read(sys.argv[1])
    for line in sys.stdin:
        w = line.split()
        if not w or w[0] == "quit":
            break
        if w[0] == "check":
            vals = []
            for lev in soundings:
                vals += ["%.6g" % v for v in indices(lev)]
            print(" ".join(vals), flush=True)
        elif w[0] == "time":
            rounds = int(w[1])
            s = time.perf_counter()
            for _ in range(rounds):
                for lev in soundings:
                    indices(lev)
            print("%.9f" % (time.perf_counter() - s), flush=True)


if __name__ == "__main__":
    main()
