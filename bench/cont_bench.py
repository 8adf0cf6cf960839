#!/usr/bin/python3
"""contourpy's side of the contour benchmark.

Reads the raw float32 field (native byte order, 1000 by 1000, first row the
bottom row) and the levels (float32) that the benchmark program wrote into
the directory given as the first argument; times contourpy's serial lines()
over every level and filled() over every band, best of several runs, and
prints "lines seconds", "fills seconds" and one line "level closed open" per
level.
"""
import sys
import time

import numpy as np
import contourpy

N = 1000


def best(f, runs=5):
    t = float("inf")
    for _ in range(runs):
        s = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - s)
    return t


def main():
    d = sys.argv[1]
    z = np.fromfile(d + "/field.f32", dtype=np.float32).reshape(N, N).astype(np.float64)
    levels = [float(v) for v in np.fromfile(d + "/levels.f32", dtype=np.float32)]
    x = np.arange(N, dtype=np.float64)
    gen = contourpy.contour_generator(x, x, z, name="serial", line_type="SeparateCode", fill_type="OuterCode")
    print("lines", best(lambda: [gen.lines(v) for v in levels]))
    print("fills", best(lambda: [gen.filled(levels[k], levels[k + 1]) for k in range(len(levels) - 1)]))
    for v in levels:
        lines, codes = gen.lines(v)
        closed = sum(1 for c in codes if len(c) and c[-1] == 79)
        print(v, closed, len(lines) - closed)


if __name__ == "__main__":
    main()
