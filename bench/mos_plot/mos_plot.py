#!/usr/bin/python3
"""matplotlib's side of the MOS plot benchmark: the same picture as

    zormos -mo gfs -pr 7 -ft h24 -in 5 -pd DOMAIN -va temp::cf,temp::value ...

from the same GFS MOS collective: parse the bulletin, place the stations on
the Lambert conformal grid of the domain, analyse the 24-hour temperatures
onto the grid with numpy's Barnes analysis (one pass, filter 1, radius 3
grid intervals), fill the bands every 5 F with contourf, draw the contour
lines with contour and their labels with clabel, write every station's
value, and save a 1000 x 800 PNG.

    mos_plot.py BULLETIN OUT.png NX NY CLAT CLON DX TRUELAT1 TRUELAT2

DX is the grid spacing in map units (100 km). Prints "stations N seconds S"
(the time after the imports) on the standard output.
"""
import math
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from object_bench import barnes  # noqa: E402  numpy Barnes of the analysis benchmark

import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

EARTH = 63.7122  # earth radius in map units (100 km)
HOUR = 24        # forecast hour plotted


def read_cty(path):
    """Station id to (lat, lon) of the city database."""
    pos = {}
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            tok = line.split()
            if len(tok) >= 7:
                try:
                    pos[tok[3]] = (float(tok[5]), float(tok[6]))
                except ValueError:
                    pass
    return pos


def read_temps(path):
    """Station id to the temperature of the HOUR-hour column of every
    station block of a 3-hourly GFS MOS collective."""
    col = (HOUR - 6) // 3
    temps = {}
    sid = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "GFS MOS GUIDANCE" in line:
                sid = line.split()[0]
            elif sid and line.startswith("TMP "):
                cell = line[4 + 3 * col:7 + 3 * col].strip()
                if cell and cell != "999":
                    temps[sid] = float(cell)
                sid = None
    return temps


def lambert(lat, lon, clat, clon, t1, t2):
    """Lambert conformal x, y (map units) of points about the centre."""
    p1, p2 = math.radians(t1), math.radians(t2)
    if abs(t1 - t2) < 1e-6:
        n = math.sin(p1)
    else:
        n = math.log(math.cos(p1) / math.cos(p2)) / math.log(
            math.tan(math.pi / 4 + p2 / 2) / math.tan(math.pi / 4 + p1 / 2))
    f = math.cos(p1) * math.tan(math.pi / 4 + p1 / 2) ** n / n

    def rho(phi):
        return EARTH * f / np.tan(np.pi / 4 + np.radians(phi) / 2) ** n

    theta = n * np.radians(np.asarray(lon) - clon)
    r = rho(np.asarray(lat))
    return r * np.sin(theta), rho(clat) - r * np.cos(theta)


def main(argv):
    if len(argv) != 10:
        sys.stderr.write(__doc__)
        return 2
    bulletin, out = argv[1], argv[2]
    nx, ny = int(argv[3]), int(argv[4])
    clat, clon, dx, t1, t2 = (float(a) for a in argv[5:10])
    start = time.perf_counter()

    cty = read_cty(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "etc", "mos.cty"))
    temps = read_temps(bulletin)
    ids = [s for s in temps if s in cty]
    lat = np.array([cty[s][0] for s in ids])
    lon = np.array([cty[s][1] for s in ids])
    val = np.array([temps[s] for s in ids], dtype=np.float32)
    x, y = lambert(lat, lon, clat, clon, t1, t2)
    # Grid columns from the left, rows from the top; stations off the grid
    # are not plotted.
    col = x / dx + (nx - 1) / 2.0
    row = (ny - 1) / 2.0 - y / dx
    inside = (col >= 0) & (col <= nx - 1) & (row >= 0) & (row <= ny - 1)
    col, row, val = col[inside], row[inside], val[inside]

    grid = barnes(col, row, val, nx, ny, 1.0, 3.0, 1)
    field = np.ma.masked_equal(grid, -9999.0)

    fig = plt.figure(figsize=(10, 8), dpi=100)
    ax = fig.add_axes([0.05, 0.12, 0.9, 0.83])
    gx, gy = np.arange(nx), np.arange(ny)
    lo, hi = 5 * math.floor(field.min() / 5), 5 * math.ceil(field.max() / 5)
    levels = np.arange(lo, hi + 5, 5)
    filled = ax.contourf(gx, gy, field, levels=levels, cmap="jet")
    lines = ax.contour(gx, gy, field, levels=levels, colors="black", linewidths=0.6)
    ax.clabel(lines, fmt="%.0f", fontsize=7)
    for c, r, v in zip(col, row, val):
        ax.text(c, r, "%.0f" % v, fontsize=5, ha="left", va="bottom")
    ax.set_xlim(0, nx - 1)
    ax.set_ylim(ny - 1, 0)
    ax.set_title("temp (F)  h%d  LO: %.0f  HI: %.0f" % (HOUR, field.min(), field.max()))
    fig.colorbar(filled, ax=ax, orientation="horizontal", fraction=0.05, pad=0.03)
    fig.savefig(out)
    plt.close(fig)
    print("stations %d seconds %.4f" % (len(val), time.perf_counter() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
