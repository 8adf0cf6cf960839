#!/usr/bin/python3
"""PROJ's side of the map projection benchmark: reads lat/lon float32 pairs
(native byte order) from the file given first and projects them all with
the PROJ string given second through pyproj, best of several runs; prints
the seconds per run."""
import sys
import time

import numpy as np
from pyproj import Transformer

pts = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2)
lat = pts[:, 0].astype(np.float64)
lon = pts[:, 1].astype(np.float64)
tr = Transformer.from_crs("+proj=longlat +R=63.7122", sys.argv[2], always_xy=True)
best = float("inf")
for _ in range(7):
    s = time.perf_counter()
    tr.transform(lon, lat)
    best = min(best, time.perf_counter() - s)
print(best)
