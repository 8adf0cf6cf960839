#!/usr/bin/python3
"""The reference side of the objective analysis benchmark.

Answers one line of its standard input with one line:

  case DIR NX NY FILTER RADIUS
      reads DIR/stations.f32 (column, row from the top and value per
      station, float32), finds the station-grid pairs inside the radius,
      analyses for one and for three passes and compares with the program's
      grids DIR/grid1.f32 and DIR/grid3.f32; answers "ok PAIRS REL DENSE
      REL_DENSE": the pairs inside the radius, the largest difference over
      the largest value (infinity where the missing points differ), and
      whether the dense analysis runs for this case (1) with its difference.
  time sparse P / time dense P
      times one analysis of P passes of the last case, pairs found anew:
      answers the seconds.
  quit

The analysis is the plain one in float64: weight exp(-d^2/filter) for the
pairs with d^2 <= R^2, bilinear residuals, later passes with the filter
times the convergence 0.2. "sparse" takes the pairs from scipy's
cKDTree.sparse_distance_matrix and sums with numpy.bincount; "dense"
computes every pair with numpy, row by row, where the pairs fit in memory.
"""
import os
import sys
import time

import numpy as np
from scipy.spatial import cKDTree

MISS = np.float32(-9999.0)
DENSE_LIMIT = 2e7  # station-grid pairs of the dense analysis


def residuals(g, x, y, v64, nx, ny):
    inside = (x >= 0) & (y >= 0) & (x <= nx - 1) & (y <= ny - 1)
    i0 = np.minimum(np.floor(np.clip(x, 0, nx - 1)).astype(int), max(nx - 2, 0))
    j0 = np.minimum(np.floor(np.clip(y, 0, ny - 1)).astype(int), max(ny - 2, 0))
    i1 = np.minimum(i0 + 1, nx - 1)
    j1 = np.minimum(j0 + 1, ny - 1)
    fx = x - i0
    fy = y - j0
    c = [g[j0, i0], g[j0, i1], g[j1, i0], g[j1, i1]]
    ok = inside & np.all([q != MISS for q in c], axis=0)
    b = (c[0].astype(np.float64) * (1 - fx) * (1 - fy) + c[1] * fx * (1 - fy) + c[2] * (1 - fx) * fy
         + c[3] * fx * fy)
    return v64 - b, ok


def passes_over(weighted, x, y, v, nx, ny, filt, npass, conv=0.2):
    """Successive passes given weighted(obs, valid, filter) -> (mean, bad)."""
    v64 = v.astype(np.float64)
    f = np.float32(filt)
    mean, bad = weighted(v64, v != MISS, float(f))
    g = np.where(bad, MISS, mean).astype(np.float32)
    for _ in range(2, npass + 1):
        res, ok = residuals(g, x, y, v64, nx, ny)
        f = np.float32(np.float32(conv) * f)
        corr, bad = weighted(res, ok, float(f))
        bad = bad | (g == MISS)
        g = np.where(bad, MISS, g.astype(np.float64) + corr).astype(np.float32)
    return g


def sparse(x, y, v, nx, ny, filt, rad, npass):
    """Pairs inside the radius from the k-d trees; sums by bincount."""
    jj, ii = np.mgrid[0:ny, 0:nx]
    grid_pts = np.column_stack([ii.ravel(), jj.ravel()]).astype(np.float64)
    # A hair wider than the radius, then the plain test d^2 <= R^2 as the
    # program makes it, so that both take the same pairs.
    r = float(np.float32(rad))
    m = cKDTree(grid_pts).sparse_distance_matrix(cKDTree(np.column_stack([x, y])), r * (1 + 1e-9),
                                                 output_type="coo_matrix")
    ex = x[m.col] - grid_pts[m.row, 0]
    ey = y[m.col] - grid_pts[m.row, 1]
    d2 = ex * ex + ey * ey
    keep = d2 <= r * r
    gi, si, d2 = m.row[keep], m.col[keep], d2[keep]

    def weighted(obs, valid, f):
        ok = valid[si]
        w = np.where(ok, np.exp(-d2 / f), 0.0)
        ws = np.bincount(gi, weights=w, minlength=nx * ny)
        s = np.bincount(gi, weights=w * np.where(ok, obs[si], 0.0), minlength=nx * ny)
        b = ws == 0
        out = np.where(b, 0.0, s / np.where(b, 1.0, ws))
        return out.reshape(ny, nx), b.reshape(ny, nx)

    return passes_over(weighted, x, y, v, nx, ny, filt, npass), len(gi)


def dense(x, y, v, nx, ny, filt, rad, npass):
    """Every pair's d^2, row by row."""
    r2 = float(np.float32(rad)) ** 2
    ii = np.arange(nx, dtype=np.float64)

    def weighted(obs, valid, f):
        mean = np.zeros((ny, nx))
        bad = np.zeros((ny, nx), dtype=bool)
        o = np.where(valid, obs, 0.0)
        for j in range(ny):
            ex = x[None, :] - ii[:, None]
            ey = y[None, :] - j
            d2 = ex * ex + ey * ey
            ok = (d2 <= r2) & valid[None, :]
            w = np.where(ok, np.exp(-d2 / f), 0.0)
            ws = w.sum(axis=1)
            b = ws == 0
            mean[j] = np.where(b, 0.0, (w @ o) / np.where(b, 1.0, ws))
            bad[j] = b
        return mean, bad

    return passes_over(weighted, x, y, v, nx, ny, filt, npass)


def difference(ours, ref):
    if np.any((ours == MISS) != (ref == MISS)):
        return float("inf")
    both = ours != MISS
    if not both.any():
        return 0.0
    return float(np.max(np.abs(ours[both].astype(np.float64) - ref[both])) / np.max(np.abs(ref[both])))


def main():
    state = {}
    for line in sys.stdin:
        w = line.split()
        if not w:
            continue
        if w[0] == "quit":
            break
        if w[0] == "case":
            d, nx, ny, filt, rad = w[1], int(w[2]), int(w[3]), float(w[4]), float(w[5])
            st = np.fromfile(os.path.join(d, "stations.f32"), dtype=np.float32).reshape(-1, 3)
            x, y, v = st[:, 0].astype(np.float64), st[:, 1].astype(np.float64), st[:, 2]
            use_dense = len(v) * nx * ny <= DENSE_LIMIT
            state = dict(x=x, y=y, v=v, nx=nx, ny=ny, filt=filt, rad=rad)
            rel = rel_dense = 0.0
            pairs = 0
            for npass in (1, 3):
                ours = np.fromfile(os.path.join(d, "grid%d.f32" % npass), dtype=np.float32).reshape(ny, nx)
                g, pairs = sparse(x, y, v, nx, ny, filt, rad, npass)
                rel = max(rel, difference(ours, g))
                if use_dense:
                    rel_dense = max(rel_dense, difference(ours, dense(x, y, v, nx, ny, filt, rad, npass)))
            print("ok %d %.3g %d %.3g" % (pairs, rel, int(use_dense), rel_dense), flush=True)
        elif w[0] == "time":
            f = sparse if w[1] == "sparse" else dense
            s = time.perf_counter()
            f(state["x"], state["y"], state["v"], state["nx"], state["ny"], state["filt"], state["rad"], int(w[2]))
            print("%.9f" % (time.perf_counter() - s), flush=True)
        else:
            print("unknown request", flush=True)


if __name__ == "__main__":
    main()
