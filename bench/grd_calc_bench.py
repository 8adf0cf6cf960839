#!/usr/bin/python3
"""numpy's side of the grid calculator benchmark.

Reads the raw float32 grids u and v (native byte order) that the benchmark
program wrote into the directory given as the first argument and answers
one line of its standard input with one line:

  check NAME   writes the result of the expression NAME as raw float32
               into NAME.out in the same directory; answers "ok"
  time NAME    seconds of one evaluation of NAME (the best of three)
  quit

The expressions are "add", "mul", "sqrt", "rvort" and "speed", with the
program's missing-value rule (-9999 in, -9999 out). The grids are 1000 by
1000 points on a latitude/longitude domain centred at 40N with a spacing
of 0.1 degree, first row the north row. The relative vorticity is
dv/dx - du/dy per 100 km: centred differences, one-sided at an edge or
beside a missing neighbour, 0 where both neighbours are unavailable.
"""
import os
import sys
import time

import numpy as np

MISS = np.float32(-9999.0)
N = 1000
CLAT, STEP = 40.0, 0.1
DEG = 1.11195


def main():
    d = sys.argv[1]
    u = np.fromfile(os.path.join(d, "u.f32"), dtype=np.float32)
    v = np.fromfile(os.path.join(d, "v.f32"), dtype=np.float32)

    def add():
        r = u + v
        r[(u == MISS) | (v == MISS)] = MISS
        return r

    def mul():
        r = u * v
        r[(u == MISS) | (v == MISS)] = MISS
        return r

    def sqrt():
        with np.errstate(invalid="ignore"):
            r = np.sqrt(u)
        r[(u == MISS) | (u < 0)] = MISS
        return r

    def speed():
        r = np.sqrt(u * u + v * v)
        r[(u == MISS) | (v == MISS)] = MISS
        return r

    lat = CLAT - STEP * (N - 1) / 2.0 + STEP * (N - 1 - np.arange(N))
    hx = (STEP * DEG * np.cos(np.radians(lat))).astype(np.float32)[:, None]
    hy = np.float32(STEP * DEG)
    U, V = u.reshape(N, N), v.reshape(N, N)
    half = np.float32(0.5)

    def deriv(f, axis, h):
        """Differences along axis 1 (east) or 0 (north, the rows going
        south), with the neighbours that are in the grid and present."""
        ok = f != MISS
        lo = f.copy()  # west, or south
        hi = f.copy()  # east, or north
        lo_ok = np.zeros(f.shape, dtype=bool)
        hi_ok = np.zeros(f.shape, dtype=bool)
        if axis == 1:
            lo_ok[:, 1:], hi_ok[:, :-1] = ok[:, :-1], ok[:, 1:]
            np.copyto(lo[:, 1:], f[:, :-1], where=lo_ok[:, 1:])
            np.copyto(hi[:, :-1], f[:, 1:], where=hi_ok[:, :-1])
        else:
            lo_ok[:-1], hi_ok[1:] = ok[1:], ok[:-1]
            np.copyto(lo[:-1], f[1:], where=lo_ok[:-1])
            np.copyto(hi[1:], f[:-1], where=hi_ok[1:])
        d = hi - lo
        d /= h
        np.multiply(d, half, out=d, where=lo_ok & hi_ok)
        return d

    def rvort():
        r = deriv(V, 1, hx)
        r -= deriv(U, 0, hy)
        np.copyto(r, MISS, where=(U == MISS) | (V == MISS))
        return r

    funcs = {"add": add, "mul": mul, "sqrt": sqrt, "rvort": rvort, "speed": speed}
    for line in sys.stdin:
        w = line.split()
        if not w or w[0] == "quit":
            break
        f = funcs.get(w[1]) if len(w) > 1 else None
        if f is None:
            print("unknown", flush=True)
        elif w[0] == "check":
            np.asarray(f(), dtype=np.float32).tofile(os.path.join(d, w[1] + ".out"))
            print("ok", flush=True)
        elif w[0] == "time":
            # Best of three: the first evaluation after another one takes
            # fresh memory from the system, whose first touch costs more
            # than the arithmetic.
            best = float("inf")
            for _ in range(3):
                s = time.perf_counter()
                f()
                best = min(best, time.perf_counter() - s)
            print("%.9f" % best, flush=True)


if __name__ == "__main__":
    main()
