#!/usr/bin/python3
"""contourpy's side of the contour benchmark.

Reads the raw float32 field (native byte order, 1000 by 1000, first row the
bottom row) and the levels (float32) that the benchmark program wrote into
the directory given as the first argument, then answers one line of its
standard input with one line:

  check     per level "closed open" of the lines, then per band its area,
            all on one line; then the point counts "lines N fills M"
  lines     seconds of serial lines() over every level
  fills     seconds of serial filled() over every band
  quit

Lines are joined polylines (SeparateCode), fills outer rings with their
holes (OuterCode), as contourpy makes them.
"""
import sys
import time

import numpy as np
import contourpy

N = 1000


def area(p):
    x, y = p[:, 0], p[:, 1]
    return 0.5 * (np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def main():
    d = sys.argv[1]
    z = np.fromfile(d + "/field.f32", dtype=np.float32).reshape(N, N).astype(np.float64)
    levels = [float(v) for v in np.fromfile(d + "/levels.f32", dtype=np.float32)]
    x = np.arange(N, dtype=np.float64)
    gen = contourpy.contour_generator(x, x, z, name="serial", line_type="SeparateCode", fill_type="OuterCode")
    for line in sys.stdin:
        w = line.split()
        if not w or w[0] == "quit":
            break
        if w[0] == "check":
            out = []
            npl = 0
            for v in levels:
                lines, codes = gen.lines(v)
                closed = sum(1 for c in codes if len(c) and c[-1] == 79)
                out.append("%d %d" % (closed, len(lines) - closed))
                npl += sum(len(p) for p in lines)
            npf = 0
            for k in range(len(levels) - 1):
                pts, codes = gen.filled(levels[k], levels[k + 1])
                a = 0.0
                for p, c in zip(pts, codes):
                    starts = list(np.nonzero(c == 1)[0]) + [len(c)]
                    for i in range(len(starts) - 1):
                        a += area(p[starts[i]:starts[i + 1]])
                    npf += len(p)
                out.append("%.6f" % abs(a))
            print(" ".join(out) + " points %d %d" % (npl, npf), flush=True)
        elif w[0] == "lines":
            s = time.perf_counter()
            for v in levels:
                gen.lines(v)
            print("%.9f" % (time.perf_counter() - s), flush=True)
        elif w[0] == "fills":
            s = time.perf_counter()
            for k in range(len(levels) - 1):
                gen.filled(levels[k], levels[k + 1])
            print("%.9f" % (time.perf_counter() - s), flush=True)


if __name__ == "__main__":
    main()
