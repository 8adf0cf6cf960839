#!/usr/bin/python3
"""numpy Barnes analysis of a station file, for the MOS plot test.

Usage: mos_chain_barnes.py DIR NX NY DX DY FILTER RADIUS
DIR holds stations.csv (column, row from the top, value); writes
DIR/barnes.ref in the format of the analysis reference (one pass).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from object_test import MISS, write_case  # noqa: E402


def main():
    d = sys.argv[1]
    nx, ny = int(sys.argv[2]), int(sys.argv[3])
    dx, dy, filt, rad = (float(v) for v in sys.argv[4:8])
    s = np.loadtxt(os.path.join(d, "stations.csv"), delimiter=",", ndmin=2)
    write_case(d, "barnes", s[:, 0], s[:, 1], [s[:, 2]], nx, ny, dx, dy, [], filt, rad, 1, 0.2, 1, MISS)


if __name__ == "__main__":
    main()
