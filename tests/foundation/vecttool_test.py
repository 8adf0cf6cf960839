#!/usr/bin/python3
"""Reference products of three-component vectors, computed by numpy.

Writes "products.txt" into the directory given as the only argument: one line
per pair of random float32 vectors u and v, "ux uy uz vx vy vz dot wx wy wz",
with dot = numpy.dot(u, v) and w = numpy.cross(u, v), both in float64.
"""
import os
import sys

import numpy as np

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(29)
with open(os.path.join(out, "products.txt"), "w") as f:
    for _ in range(200):
        scale = 10.0 ** rng.integers(-2, 4)
        u = (rng.uniform(-1, 1, 3) * scale).astype(np.float32)
        v = (rng.uniform(-1, 1, 3) * scale).astype(np.float32)
        u64, v64 = u.astype(np.float64), v.astype(np.float64)
        d = np.dot(u64, v64)
        w = np.cross(u64, v64)
        vals = list(u) + list(v) + [d] + list(w)
        f.write(" ".join(repr(float(x)) for x in vals) + "\n")
