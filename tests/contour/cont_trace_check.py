"""Checks the contour tracer's output against contourpy.

Usage: cont_trace_check.py DIR
DIR holds grid.txt ("nx ny" then the values, top row first, -9999 missing),
levels.txt (one level a line), and lines.txt ("k x0 y0 x1 y1": a segment of
level k, the lines taken apart) or fills.txt ("k n x1 y1 ... xn yn": a
polygon of the band from level k to level k+1, first point repeated, its
holes joined to it by cuts). Coordinates are grid indices, x the column and
y the row counted from the bottom row.

Lines: per level, the same number of closed and of open lines as
contourpy's lines() after chaining the segments by shared end points; on
levels where a saddle cell is resolved apart by the two rules (the sum of the
crossing distances against contourpy's centre value), the vertices only.
Fills: per band on saddle-free bands the summed area equals filled(lo, hi)
within 1e-5 of the domain area, and the centre of every cell without a
missing corner lies in exactly one polygon, that of every other cell in
none.
Prints the differences and exits 1 when any is found.
"""
import sys
from collections import defaultdict

import numpy as np
import contourpy
from scipy.spatial import cKDTree


def load(d):
    with open(d + "/grid.txt") as f:
        nx, ny = (int(v) for v in f.readline().split())
        vals = np.array(f.read().split(), dtype=np.float32).reshape(ny, nx)
    levels = np.loadtxt(d + "/levels.txt", dtype=np.float32, ndmin=1)
    z = np.flipud(vals).astype(np.float64)
    mask = z == -9999
    return nx, ny, np.ma.array(z, mask=mask), levels


def apart_saddles(z, level):
    """Cells where the level is a saddle and the two rules pair differently."""
    zz = z.filled(np.nan)
    c0, c1 = zz[:-1, :-1], zz[:-1, 1:]
    c2, c3 = zz[1:, :-1], zz[1:, 1:]
    with np.errstate(invalid="ignore", divide="ignore"):
        a = (c0 > level) & (c3 > level) & (c1 < level) & (c2 < level)
        b = (c0 < level) & (c3 < level) & (c1 > level) & (c2 > level)
        sad = a | b
        d0 = (level - c0) / (c1 - c0)
        d1 = (level - c0) / (c2 - c0)
        d2 = (level - c2) / (c3 - c2)
        d3 = (level - c1) / (c3 - c1)
        total = (d0 + d1) + (2 - d2 - d3)
        # The rule of the tracer cuts off c1 and c2 when total >= 2.
        cut_high = np.where(total >= 2, c1 > level, c0 > level)
        mid = (c0 + c1 + c2 + c3) / 4
        # contourpy keeps the corners on the centre's side together.
        mid_high = mid > level
        apart = sad & ((cut_high == mid_high) | (mid == level))
    return int(np.count_nonzero(apart))


def chain_counts(segs):
    """Closed and open chains of two-point segments joined at equal ends."""
    adj = defaultdict(list)
    for i, (p, q) in enumerate(segs):
        adj[p].append(i)
        adj[q].append(i)
    used = [False] * len(segs)
    closed = opened = 0
    for start in range(len(segs)):
        if used[start]:
            continue
        # Walk both ways from the segment.
        used[start] = True
        ends = []
        for end in segs[start]:
            cur = end
            while True:
                nxt = [j for j in adj[cur] if not used[j]]
                if not nxt:
                    break
                j = nxt[0]
                used[j] = True
                p, q = segs[j]
                cur = q if p == cur else p
            ends.append(cur)
        if ends[0] == ends[1] and len(adj[ends[0]]) >= 2:
            closed += 1
        else:
            opened += 1
    return closed, opened


def cp_counts(lines, codes):
    closed = opened = 0
    for pts, c in zip(lines, codes):
        if len(pts) < 2:
            continue
        if c[-1] == 79 or np.array_equal(pts[0], pts[-1]):
            closed += 1
        else:
            opened += 1
    return closed, opened


def check_lines(d, nx, ny, z, levels, gen, tol):
    segs = defaultdict(list)
    with open(d + "/lines.txt") as f:
        for line in f:
            k, x0, y0, x1, y1 = line.split()
            segs[int(k)].append(((float(x0), float(y0)), (float(x1), float(y1))))
    bad = 0
    compared = 0
    for k, level in enumerate(levels):
        lines, codes = gen.lines(float(level))
        lines = [l for l in lines if len(l) >= 2]
        mine = segs.get(k, [])
        cp_pts = np.concatenate(lines) if lines else np.zeros((0, 2))
        my_pts = np.array([p for s in mine for p in s]) if mine else np.zeros((0, 2))
        if len(cp_pts) != 0 or len(my_pts) != 0:
            compared += 1
        if len(cp_pts) == 0 or len(my_pts) == 0:
            if len(cp_pts) != len(my_pts):
                print(f"level {level}: {len(my_pts)} vertices here, {len(cp_pts)} in contourpy")
                bad += 1
            continue
        # Every vertex on both sides has a partner within the tolerance.
        for name, a, b in (("ours", my_pts, cp_pts), ("contourpy", cp_pts, my_pts)):
            dist, _ = cKDTree(b).query(a)
            if dist.max() > tol:
                print(f"level {level}: a vertex of {name} is {dist.max():.3g} from the other side")
                bad += 1
        if apart_saddles(z, level):
            continue
        mc = chain_counts(mine)
        cc = cp_counts(lines, codes)
        if mc != cc:
            print(f"level {level}: closed/open {mc} here, {cc} in contourpy")
            bad += 1
    print(f"lines: {compared} levels compared")
    return bad


def area(pts):
    x, y = pts[:, 0], pts[:, 1]
    return 0.5 * (np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def check_fills(d, nx, ny, z, levels, gen):
    from matplotlib.path import Path

    band_area = defaultdict(float)
    polys = []
    with open(d + "/fills.txt") as f:
        for line in f:
            v = line.split()
            k, n = int(v[0]), int(v[1])
            pts = np.array(v[2:2 + 2 * n], dtype=np.float64).reshape(n, 2)
            band_area[k] += abs(area(pts))
            polys.append(pts)
    dom = (nx - 1) * (ny - 1)
    bad = 0
    compared = 0
    for k in range(len(levels) - 1):
        lo, hi = float(levels[k]), float(levels[k + 1])
        if apart_saddles(z, lo) or apart_saddles(z, hi):
            continue
        # Each polygon is its outer ring and its holes; their signed areas add.
        points, offsets = gen.filled(lo, hi)
        ref = abs(sum(area(p[o[i]:o[i + 1]]) for p, o in zip(points, offsets) for i in range(len(o) - 1)))
        compared += 1
        if abs(band_area[k] - ref) > 1e-5 * dom:
            print(f"band {lo} to {hi}: area {band_area[k]:.7f} here, {ref:.7f} in contourpy")
            bad += 1
    zz = z.filled(np.nan)
    valid = ~np.isnan(zz[:-1, :-1] + zz[:-1, 1:] + zz[1:, :-1] + zz[1:, 1:])
    jj, ii = np.mgrid[0:ny - 1, 0:nx - 1]
    centres = np.column_stack([ii.ravel() + 0.5, jj.ravel() + 0.5])
    count = np.zeros(len(centres), dtype=int)
    for p in polys:
        count += Path(p).contains_points(centres)
    want = valid.ravel().astype(int)
    wrong = np.nonzero(count != want)[0]
    if len(wrong):
        i, j = centres[wrong[0]] - 0.5
        print(f"{len(wrong)} cells covered wrongly, the first {int(i)},{int(j)}: {count[wrong[0]]} times")
        bad += 1
    print(f"fills: {compared} bands compared")
    return bad


def main():
    d = sys.argv[1]
    nx, ny, z, levels = load(d)
    x = np.arange(nx, dtype=np.float64)
    y = np.arange(ny, dtype=np.float64)
    gen = contourpy.contour_generator(x, y, z, name="serial", corner_mask=False,
                                      line_type="SeparateCode", fill_type="OuterOffset")
    # The tracer works in float: the rounding of a coordinate on this grid.
    tol = 1e-6 + 4 * np.finfo(np.float32).eps * max(nx, ny)
    bad = 0
    import os
    if os.path.exists(d + "/lines.txt"):
        bad += check_lines(d, nx, ny, z, levels, gen, tol)
    if os.path.exists(d + "/fills.txt"):
        bad += check_fills(d, nx, ny, z, levels, gen)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
