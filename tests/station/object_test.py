#!/usr/bin/python3
"""numpy reference of the Barnes analysis for object_test.cpp.

Writes into the directory given as the first argument, for every case,
<case>.csv (stations: column, row from the top, value), <case>.args (the
obj_grid arguments, one a line) and <case>.ref: lines "rms F VALUE" (or
"rms F none") in the order the analysis prints them, then per field
"field F NX NY" and NY rows of values, then "near I J" for every grid point
with a station within 1e-5 R^2 of the radius (its mask may differ by
rounding; it is left out of the comparison).

The analysis is the plain one, written from its description: every pair's
d^2, weight exp(-d^2/filter) where d^2 <= R^2, sums in float64, the minimum
station count, bilinear residuals (the cell moved left or up on the last
column or row), later passes with the filter times the convergence.
"""
import os
import sys

import numpy as np

MISS = -9999.0
# ZOR_REALDATA names the real data's folder (empty: there is none), else
# the folder beside the project.
REALDATA = os.environ.get("ZOR_REALDATA")
if REALDATA is None:
    REALDATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "realdata")
elif REALDATA == "":
    REALDATA = "/dev/null/no-realdata"


def analyze(cols, rows, vals, nx, ny, dx, dy, filt, rad, npass, conv, minsta, miss):
    """The grids (float32), the RMS errors after every pass and the mask of
    grid points with a station at the radius's edge."""
    f32 = np.float32
    x = cols.astype(np.float64)
    y = rows.astype(np.float64)
    dx = float(f32(dx))
    dy = float(f32(dy))
    vals = [np.where(np.isfinite(v), v, f32(MISS)).astype(f32) for v in vals]
    if miss != MISS:
        vals = [np.where(v == f32(MISS), f32(miss), v).astype(f32) for v in vals]
    r2 = (float(f32(rad)) * dx) ** 2
    ii = np.arange(nx, dtype=np.float64)
    near = np.zeros(nx * ny, dtype=bool)

    def weighted(obs, filt):
        """Weighted mean of obs around every grid point, and where it is missing."""
        mean = np.zeros(nx * ny)
        bad = np.zeros(nx * ny, dtype=bool)
        valid = obs != f32(MISS)
        o = obs.astype(np.float64)
        for j in range(ny):
            ex = dx * (x[None, :] - ii[:, None])
            ey = dy * (y[None, :] - j)
            d2 = ex * ex + ey * ey
            near[j * nx:(j + 1) * nx] |= np.any(np.abs(d2 - r2) <= 1e-5 * r2, axis=1)
            ok = (d2 <= r2) & valid[None, :]
            w = np.where(ok, np.exp(-np.where(ok, d2, 0.0) / float(filt)), 0.0)
            ws = w.sum(axis=1)
            s = (w * o[None, :]).sum(axis=1)
            cnt = ok.sum(axis=1)
            b = (ws == 0) | (cnt < minsta)
            with np.errstate(invalid="ignore", divide="ignore"):
                mean[j * nx:(j + 1) * nx] = np.where(b, 0.0, s / np.where(b, 1.0, ws))
            bad[j * nx:(j + 1) * nx] = b
        return mean, bad

    def residuals(g, v):
        """Residuals (float32) and the RMS of those present (None without any)."""
        g = g.reshape(ny, nx)
        res = np.full(len(v), f32(MISS))
        total, n = 0.0, 0
        for s in range(len(v)):
            xs, ys = x[s], y[s]
            if v[s] == f32(MISS) or xs < 0 or ys < 0 or xs > nx - 1 or ys > ny - 1:
                continue
            i0 = min(int(xs), max(nx - 2, 0))
            j0 = min(int(ys), max(ny - 2, 0))
            i1 = min(i0 + 1, nx - 1)
            j1 = min(j0 + 1, ny - 1)
            fx = xs - i0
            fy = ys - j0
            c = [g[j0, i0], g[j0, i1], g[j1, i0], g[j1, i1]]
            if any(q == f32(MISS) for q in c):
                continue
            b = (float(c[0]) * (1 - fx) * (1 - fy) + float(c[1]) * fx * (1 - fy) + float(c[2]) * (1 - fx) * fy
                 + float(c[3]) * fx * fy)
            d = float(v[s]) - b
            res[s] = f32(d)
            total += d * d
            n += 1
        return res, (None if n == 0 else np.sqrt(total / n))

    def finish(g):
        g = np.where(np.abs(g) < 1e-10, 0.0, g)
        return g.astype(f32)

    filt = f32(filt)
    grids, res, rms = [], [], []
    for v in vals:
        mean, bad = weighted(v, filt)
        grids.append(finish(np.where(bad, MISS, mean)))
    for f, v in enumerate(vals):
        r, e = residuals(grids[f], v)
        res.append(r)
        rms.append((f, e))
    for _ in range(2, npass + 1):
        filt = f32(f32(conv) * filt)
        for f in range(len(vals)):
            mean, bad = weighted(res[f], filt)
            bad = bad | (grids[f] == f32(MISS))
            grids[f] = finish(np.where(bad, MISS, grids[f].astype(np.float64) + mean))
        for f, v in enumerate(vals):
            res[f], e = residuals(grids[f], v)
            rms.append((f, e))
    return grids, rms, near


def write_case(out, name, cols, rows, vals, nx, ny, dx, dy, args, filt, rad, npass, conv, minsta, miss):
    cols = cols.astype(np.float32)
    rows = rows.astype(np.float32)
    vals = [v.astype(np.float32) for v in vals]
    with open(os.path.join(out, name + ".csv"), "w") as fh:
        for s in range(len(cols)):
            items = [repr(float(cols[s])), repr(float(rows[s]))] + [repr(float(v[s])) for v in vals]
            fh.write(",".join(items) + "\n")
    with open(os.path.join(out, name + ".args"), "w") as fh:
        fh.write("\n".join(args + ["-v", str(nx), str(ny), repr(dx), repr(dy)]) + "\n")
    # -v shows the error messages, so every pass is followed by residuals.
    grids, rms, near = analyze(cols, rows, vals, nx, ny, dx, dy, filt, rad, npass, conv, minsta, miss)
    with open(os.path.join(out, name + ".ref"), "w") as fh:
        for f, r in rms:
            fh.write("rms %d %s\n" % (f + 1, "none" if r is None else repr(float(r))))
        for f, g in enumerate(grids):
            fh.write("field %d %d %d\n" % (f + 1, nx, ny))
            g = g.reshape(ny, nx)
            for j in range(ny):
                fh.write(" ".join(repr(float(q)) for q in g[j]) + "\n")
        for k in np.nonzero(near)[0]:
            fh.write("near %d %d\n" % (k % nx, k // nx))


def real_stations():
    path = os.path.join(REALDATA, "stations", "gempak_gfsmos.stn")
    if not os.path.exists(path):
        return None
    lat, lon, elev = [], [], []
    with open(path) as fh:
        for line in fh:
            if line.startswith("!") or len(line) < 74:
                continue
            try:
                la, lo, el = int(line[54:61]), int(line[61:68]), int(line[68:74])
            except ValueError:
                continue
            lat.append(la / 100.0)
            lon.append(lo / 100.0)
            elev.append(float(el))
    return np.array(lat), np.array(lon), np.array(elev)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(20240612)
    nx, ny = 41, 31
    n = 300
    cols = rng.uniform(0, nx - 1, n)
    rows = rng.uniform(0, ny - 1, n)
    field = 280 + 10 * np.sin(cols / 3) * np.cos(rows / 4)

    write_case(out, "basic", cols, rows, [field], nx, ny, 1.0, 1.0, ["-f", "1", "-r", "3"],
               1.0, 3.0, 1, 0.2, 1, MISS)
    write_case(out, "object_param", cols, rows, [field], nx, ny, 1.0, 1.0, ["-o", "2,4,3"],
               2.0, 4.0, 3, 0.2, 1, MISS)
    write_case(out, "min_sta", cols, rows, [field], nx, ny, 1.0, 1.0, ["-o", "1,3,2,0.3,2"],
               1.0, 3.0, 2, 0.3, 2, MISS)
    holes = field.copy()
    holes[rng.choice(n, n // 20, replace=False)] = MISS
    write_case(out, "miss", cols, rows, [holes], nx, ny, 1.0, 1.0, ["-f", "1", "-r", "3", "-n", "2", "-p", "miss=0"],
               1.0, 3.0, 2, 0.2, 1, 0.0)
    write_case(out, "radius", cols, rows, [field], nx, ny, 1.0, 1.0, ["-f", "1", "-n", "2"],
               1.0, 1000.0, 2, 0.2, 1, MISS)
    ocols = rng.uniform(-6, nx + 5, n)
    orows = rng.uniform(-6, ny + 5, n)
    ofield = 280 + 10 * np.sin(ocols / 3) * np.cos(orows / 4)
    second = 5 * np.cos(ocols / 5) + orows / 10
    write_case(out, "outside", ocols, orows, [ofield, second], nx, ny, 1.0, 1.0, ["-o", "1,3,3,0.4"],
               1.0, 3.0, 3, 0.4, 1, MISS)
    # Spacings other than 1: distances and the filter in map units.
    write_case(out, "spacing", cols, rows, [field], nx, ny, 0.5, 0.25, ["-o", "0.3,3,2"],
               0.3, 3.0, 2, 0.2, 1, MISS)

    # A wider grid, no multiple of the vector widths, and a radius whose
    # runs span several vectors; sharp later passes.
    wnx, wny = 97, 45
    wcols = rng.uniform(-3, wnx + 2, 400)
    wrows = rng.uniform(-3, wny + 2, 400)
    wfield = 280 + 10 * np.sin(wcols / 7) * np.cos(wrows / 5)
    write_case(out, "wide", wcols, wrows, [wfield], wnx, wny, 1.0, 1.0, ["-o", "30,12,3"],
               30.0, 12.0, 3, 0.2, 1, MISS)
    # The same stations with a gentle filter: every pass keeps its weights
    # within single precision, a station's box spans several vectors.
    write_case(out, "gentle", wcols, wrows, [wfield], wnx, wny, 1.0, 1.0, ["-o", "200,12,2"],
               200.0, 12.0, 2, 0.2, 1, MISS)

    stations = real_stations()
    if stations is None:
        # A reference left by a run that had the data is not this run's.
        for ext in (".csv", ".args", ".ref"):
            if os.path.exists(os.path.join(out, "realdata" + ext)):
                os.remove(os.path.join(out, "realdata" + ext))
    else:
        lat, lon, elev = stations
        # CONUS on half a degree: 125W to 65W, 50N to 24N; the stations of
        # Alaska, Hawaii and the islands lie off the grid.
        rnx, rny, step = 121, 53, 0.5
        rcols = (lon + 125.0) / step
        rrows = (50.0 - lat) / step
        write_case(out, "realdata", rcols, rrows, [elev], rnx, rny, step, step, ["-o", "0.25,3,2"],
                   0.25, 3.0, 2, 0.2, 1, MISS)


if __name__ == "__main__":
    main()
