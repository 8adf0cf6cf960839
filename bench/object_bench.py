#!/usr/bin/python3
"""numpy's side of the objective analysis benchmark.

Reads the stations (stations.f32: column, row from the top and value per
station, float32, native byte order) that the benchmark program wrote into
the directory given as the first argument, analyses them onto the NX by NY
grid (second and third arguments) with the filter and radius given next,
for one and for three passes (convergence 0.2), best of several runs, and
compares with the program's grids (grid1.f32, grid3.f32). Prints one line
"passes seconds largest-difference" per analysis.

The analysis is the plain one: every station-grid point pair's d^2, weight
exp(-d^2/filter) where d^2 <= R^2, sums in float64, bilinear residuals,
later passes with the filter times the convergence.
"""
import os
import sys
import time

import numpy as np

MISS = np.float32(-9999.0)


def barnes(x, y, v, nx, ny, filt, rad, npass, conv=0.2):
    r2 = float(rad) ** 2
    ii = np.arange(nx, dtype=np.float64)
    v64 = v.astype(np.float64)

    jj, ia = np.meshgrid(np.arange(ny, dtype=np.float64), ii, indexing="ij")
    ex = x[None, :] - ia.ravel()[:, None]
    ey = y[None, :] - jj.ravel()[:, None]
    d2 = ex * ex + ey * ey
    inr = d2 <= r2

    def weighted(obs, valid, f):
        ok = inr & valid[None, :]
        w = np.where(ok, np.exp(-d2 / f), 0.0)
        ws = w.sum(axis=1)
        s = w @ np.where(valid, obs, 0.0)
        b = ws == 0
        out = np.where(b, 0.0, s / np.where(b, 1.0, ws))
        return out.reshape(ny, nx), b.reshape(ny, nx)

    def residuals(g):
        inside = (x >= 0) & (y >= 0) & (x <= nx - 1) & (y <= ny - 1)
        i0 = np.minimum(np.floor(np.clip(x, 0, nx - 1)).astype(int), nx - 2)
        j0 = np.minimum(np.floor(np.clip(y, 0, ny - 1)).astype(int), ny - 2)
        fx = x - i0
        fy = y - j0
        c = [g[j0, i0], g[j0, i0 + 1], g[j0 + 1, i0], g[j0 + 1, i0 + 1]]
        ok = inside & np.all([q != MISS for q in c], axis=0)
        b = (c[0].astype(np.float64) * (1 - fx) * (1 - fy) + c[1] * fx * (1 - fy) + c[2] * (1 - fx) * fy
             + c[3] * fx * fy)
        return v64 - b, ok

    f = np.float32(filt)
    valid = v != MISS
    mean, bad = weighted(v64, valid, float(f))
    g = np.where(bad, MISS, mean).astype(np.float32)
    for _ in range(2, npass + 1):
        res, ok = residuals(g)
        f = np.float32(np.float32(conv) * f)
        corr, bad = weighted(res, ok, float(f))
        bad = bad | (g == MISS)
        g = np.where(bad, MISS, g.astype(np.float64) + corr).astype(np.float32)
    return g


def main():
    d = sys.argv[1]
    nx, ny = int(sys.argv[2]), int(sys.argv[3])
    filt, rad = float(sys.argv[4]), float(sys.argv[5])
    st = np.fromfile(os.path.join(d, "stations.f32"), dtype=np.float32).reshape(-1, 3)
    x = st[:, 0].astype(np.float64)
    y = st[:, 1].astype(np.float64)
    v = st[:, 2]
    for npass in (1, 3):
        best = float("inf")
        for _ in range(3):
            s = time.perf_counter()
            g = barnes(x, y, v, nx, ny, filt, rad, npass)
            best = min(best, time.perf_counter() - s)
        ours = np.fromfile(os.path.join(d, "grid%d.f32" % npass), dtype=np.float32).reshape(ny, nx)
        both = (ours != MISS) & (g != MISS)
        diff = float(np.max(np.abs(ours[both].astype(np.float64) - g[both]))) if both.any() else 0.0
        if np.any((ours == MISS) != (g == MISS)):
            diff = float("inf")
        print("%d %.6f %.3g" % (npass, best, diff))


if __name__ == "__main__":
    main()
