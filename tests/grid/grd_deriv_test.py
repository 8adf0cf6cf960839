#!/usr/bin/python3
"""Reference derivatives of smooth fields, computed by numpy.

Writes into the directory given as the only argument:
  cases.txt     "grid NAME PROJ CLAT DX DY NX NY MAPFACTOR" lines describing the
                grids, then one line per case:
                "NAME FILE FUNCTION COMPONENT OPERAND..." where COMPONENT is 1
                or 2 (the second output of "grad");
  *.f32         little-endian float32 arrays, rows from the north: the
                operand fields (NAME_u.f32, ...) and the expected results.
The stencil: np.gradient with edge_order=1 (centred inside, one-sided at the
edges) over spacings in units of 100 km (map units times the map factor;
on latitude/longitude grids 1.11195 per degree, the x spacing times the
cosine of each row's latitude); y grows northward; second differences
centred one point inside at the edges; on latitude/longitude grids the rows
at the poles are -9999 for everything but d/dy.
"""
import os
import sys

import numpy as np

MISS = np.float32(-9999.0)
DEG = 1.11195

# name, projection code, centre latitude, dx, dy, nx, ny, map factor
GRIDS = [
    ("proj", 1, 60.0, 0.5, 0.5, 23, 17, -9999.0),
    ("mf", 3, 20.0, 0.8, 0.6, 19, 14, 1.7),
    ("ll", 2, 0.0, 5.0, 2.5, 24, 73, -9999.0),
]


def fields(nx, ny):
    j, i = np.mgrid[0:ny, 0:nx].astype(np.float64)
    u = np.sin(0.3 * i) * np.cos(0.2 * j) + 0.01 * i * j
    v = np.cos(0.25 * i) * np.sin(0.35 * j) - 0.02 * i + 0.015 * j * j
    s = np.sin(0.1 * i + 0.2 * j) + 0.001 * i * i + 3.0
    return {k: a.astype(np.float32) for k, a in (("u", u), ("v", v), ("s", s))}


def spacing(proj, clat, dx, dy, ny, mf):
    """x spacing per row, y spacing, pole rows."""
    if proj == 2:
        lat = clat - dy * (ny - 1) / 2.0 + dy * (ny - 1 - np.arange(ny))
        hx = dx * DEG * np.cos(np.radians(lat))
        return hx, dy * DEG, np.abs(lat) >= 90.0
    f = mf if mf != -9999.0 else 1.0
    return np.full(ny, dx * f), dy * f, np.zeros(ny, dtype=bool)


def second(a, axis):
    d = np.diff(a, n=2, axis=axis)
    first = np.take(d, [0], axis=axis)
    last = np.take(d, [-1], axis=axis)
    return np.concatenate([first, d, last], axis=axis)


def reference(g, hx, hy, pole):
    f = {k: a.astype(np.float64) for k, a in g.items()}

    def ddx(a):
        return np.gradient(a, axis=1, edge_order=1) / hx[:, None]

    def ddy(a):
        return -np.gradient(a, axis=0, edge_order=1) / hy

    u, v, s = f["u"], f["v"], f["s"]
    conv = -(ddx(u) + ddy(v))
    out = [
        ("dx", 1, ["s"], ddx(s), True),
        ("dy", 1, ["s"], ddy(s), False),
        ("grad", 1, ["u"], ddx(u), True),
        ("grad", 2, ["u"], ddy(u), False),
        ("lapl", 1, ["s"], second(s, 1) / (hx[:, None] ** 2) + second(s, 0) / hy**2, True),
        ("conv", 1, ["u", "v"], conv, True),
        ("conv", 1, ["u", "v", "s"], conv * s, True),
        ("diverg", 1, ["u", "v"], -conv, True),
        ("vconv", 1, ["u", "v", "s"], conv * s, True),
        ("rvort", 1, ["u", "v"], ddx(v) - ddy(u), True),
        ("def1", 1, ["u", "v"], ddx(u) - ddy(v), True),
        ("def2", 1, ["u", "v"], -ddx(v) - ddy(u), True),
        ("adv", 1, ["u", "v", "s"], -(u * ddx(s) + v * ddy(s)), True),
    ]
    for func, comp, ops, val, poles in out:
        r = val.astype(np.float32)
        if poles:
            r[pole, :] = MISS
        yield func, comp, ops, r


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for name, proj, clat, dx, dy, nx, ny, mf in GRIDS:
        lines.append("grid %s %d %g %g %g %d %d %g" % (name, proj, clat, dx, dy, nx, ny, mf))
        g = fields(nx, ny)
        for k, a in g.items():
            a.astype("<f4").tofile(os.path.join(out, "%s_%s.f32" % (name, k)))
        hx, hy, pole = spacing(proj, clat, dx, dy, ny, mf)
        with np.errstate(all="ignore"):
            for n, (func, comp, ops, r) in enumerate(reference(g, hx, hy, pole)):
                fname = "%s_%02d.f32" % (name, n)
                r.astype("<f4").tofile(os.path.join(out, fname))
                lines.append("%s %s %s %d %s" % (name, fname, func, comp, " ".join(ops)))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
