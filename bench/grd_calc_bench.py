#!/usr/bin/python3
"""numpy's side of the grid calculator benchmark.

Reads the raw float32 grids u and v (native byte order) that the benchmark
program wrote into the directory given as the first argument, times the
same expressions with the same missing-value mask (-9999 in, -9999 out),
best of several runs, and prints one line "name seconds" per expression.
The grids are 1000 by 1000 points on a latitude/longitude domain centred at
40N with a spacing of 0.1 degree; the relative vorticity is the np.gradient
form on spacings in units of 100 km.
"""
import os
import sys
import time

import numpy as np

MISS = np.float32(-9999.0)
N = 1000
CLAT, STEP = 40.0, 0.1
DEG = 1.11195


def best(f, runs=7):
    t = float("inf")
    for _ in range(runs):
        s = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - s)
    return t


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
    hx = (STEP * DEG * np.cos(np.radians(lat)))[:, None]
    hy = STEP * DEG
    U, V = u.reshape(N, N), v.reshape(N, N)

    def rvort():
        r = np.gradient(V, axis=1) / hx + np.gradient(U, axis=0) / hy
        r[(U == MISS) | (V == MISS)] = MISS
        return r

    for name, f in (("add", add), ("mul", mul), ("sqrt", sqrt), ("rvort", rvort), ("speed", speed)):
        print(name, best(f))


if __name__ == "__main__":
    main()
