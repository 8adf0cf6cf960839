#!/usr/bin/python3
"""PROJ's side of the map projection benchmark.

Reads lat/lon float32 pairs (native byte order) from the file given first
and sets up pyproj for the PROJ string given second (earth radius 63.7122
map units of 100 km), then answers one line of its standard input with
one line:

  check LAT LON   writes x, y of every point, less those of the point
                  LAT, LON (the frame's centre), as float64 pairs into the
                  file given first with ".out" added; answers "ok"
  time            seconds of projecting every point once
  quit
"""
import sys
import time

import numpy as np
from pyproj import Transformer


def main():
    path = sys.argv[1]
    pts = np.fromfile(path, dtype=np.float32).reshape(-1, 2)
    lat = pts[:, 0].astype(np.float64)
    lon = pts[:, 1].astype(np.float64)
    tr = Transformer.from_crs("+proj=longlat +R=63.7122", sys.argv[2], always_xy=True)
    for line in sys.stdin:
        w = line.split()
        if not w or w[0] == "quit":
            break
        if w[0] == "check":
            x, y = tr.transform(lon, lat)
            cx, cy = tr.transform(float(w[2]), float(w[1]))
            np.column_stack([np.asarray(x) - cx, np.asarray(y) - cy]).astype(np.float64).tofile(path + ".out")
            print("ok", flush=True)
        elif w[0] == "time":
            s = time.perf_counter()
            tr.transform(lon, lat)
            print("%.9f" % (time.perf_counter() - s), flush=True)


if __name__ == "__main__":
    main()
