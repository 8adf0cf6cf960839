#!/usr/bin/python3
"""matplotlib's side of the MOS plot benchmark: the same picture as

    zormos -mo gfs -pr 7 -ft h24 -in 5 -pd DOMAIN -va temp::cf,temp::value ...

from the same GFS MOS collective, with the same elements and the same
analysis: parse the bulletin and the station table, place the stations on
the Lambert conformal map of the domain, analyse the 24-hour temperatures
onto the grid by one Barnes pass with filter 1 (map units squared, a map
unit being 100 km) over the stations within 3 grid intervals (scipy's
k-d trees find the pairs), fill the bands every 5 F with contourf (no
contour lines: the program draws none), write every station's value in the
colour of its band, draw the map lines of etc/zor.map and the colour bar,
the title and the lowest and highest value, and save a 1000 x 800 PNG.

    mos_plot.py BULLETIN OUT.png NX NY CLAT CLON DX TRUELAT1 TRUELAT2

DX is the grid spacing in map units. Prints "stations N seconds S" (the
time after the imports) on the standard output.
"""
import math
import os
import struct
import sys
import time

import numpy as np
from scipy.spatial import cKDTree

import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

EARTH = 63.7122  # earth radius in map units (100 km)
HOUR = 24        # forecast hour plotted
FILTER = 1.0     # Barnes filter, map units squared
RADIUS = 3       # radius of influence, grid intervals
ETC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "etc")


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


def read_map(path):
    """The lines of a map line file as (lat, lon) arrays."""
    with open(path, "rb") as f:
        data = f.read()
    head = struct.Struct(">H4fi")
    lines = []
    at = 0
    while at + head.size <= len(data):
        n = head.unpack_from(data, at)[0]
        if n == 0:
            break
        at += head.size
        pts = np.frombuffer(data, dtype=">f4", count=2 * n, offset=at).reshape(n, 2)
        lines.append(pts)
        at += 8 * n
    return lines


def lambert(clat, clon, t1, t2):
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

    def project(lat, lon):
        theta = n * np.radians(np.asarray(lon) - clon)
        r = rho(np.asarray(lat))
        return r * np.sin(theta), rho(clat) - r * np.cos(theta)

    return project


def barnes(sx, sy, val, nx, ny, dx):
    """One Barnes pass over the pairs within the radius; NaN where no
    station is within reach."""
    jj, ii = np.mgrid[0:ny, 0:nx]
    gx = (ii.ravel() - (nx - 1) / 2.0) * dx
    gy = ((ny - 1) / 2.0 - jj.ravel()) * dx
    m = cKDTree(np.column_stack([gx, gy])).sparse_distance_matrix(
        cKDTree(np.column_stack([sx, sy])), RADIUS * dx, output_type="coo_matrix")
    w = np.exp(-(m.data * m.data) / FILTER)
    ws = np.bincount(m.row, weights=w, minlength=nx * ny)
    s = np.bincount(m.row, weights=w * val[m.col], minlength=nx * ny)
    with np.errstate(invalid="ignore", divide="ignore"):
        g = np.where(ws > 0, s / ws, np.nan)
    return g.reshape(ny, nx)


def main(argv):
    if len(argv) != 10:
        sys.stderr.write(__doc__)
        return 2
    bulletin, out = argv[1], argv[2]
    nx, ny = int(argv[3]), int(argv[4])
    clat, clon, dx, t1, t2 = (float(a) for a in argv[5:10])
    start = time.perf_counter()

    cty = read_cty(os.path.join(ETC, "mos.cty"))
    temps = read_temps(bulletin)
    ids = [s for s in temps if s in cty]
    lat = np.array([cty[s][0] for s in ids])
    lon = np.array([cty[s][1] for s in ids])
    val = np.array([temps[s] for s in ids])
    project = lambert(clat, clon, t1, t2)
    sx, sy = project(lat, lon)
    grid = barnes(sx, sy, val, nx, ny, dx)
    field = np.ma.masked_invalid(grid)

    # Plot in map units over the grid's extent.
    x0, x1 = -(nx - 1) / 2.0 * dx, (nx - 1) / 2.0 * dx
    y0, y1 = -(ny - 1) / 2.0 * dx, (ny - 1) / 2.0 * dx
    gx = np.linspace(x0, x1, nx)
    gy = np.linspace(y1, y0, ny)
    fig = plt.figure(figsize=(10, 8), dpi=100)
    ax = fig.add_axes([0.0, 0.1, 1.0, 0.84])
    lo, hi = 5 * math.floor(field.min() / 5), 5 * math.ceil(field.max() / 5)
    levels = np.arange(lo, hi + 5, 5)
    cmap = plt.get_cmap("jet")
    norm = matplotlib.colors.BoundaryNorm(levels, cmap.N)
    filled = ax.contourf(gx, gy, field, levels=levels, cmap=cmap, norm=norm)
    inside = (sx >= x0) & (sx <= x1) & (sy >= y0) & (sy <= y1)
    for x, y, v in zip(sx[inside], sy[inside], val[inside]):
        ax.text(x, y, "%.0f" % v, fontsize=5, color=cmap(norm(v)), ha="left", va="bottom")
    segs = []
    for pts in read_map(os.path.join(ETC, "zor.map")):
        mx, my = project(pts[:, 0], pts[:, 1])
        segs.append(np.column_stack([mx, my]))
    ax.add_collection(LineCollection(segs, colors="black", linewidths=0.5))
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    ax.set_axis_off()
    fig.suptitle("Surface Temperature (F)   %d hour" % HOUR, x=0.02, ha="left")
    fig.text(0.98, 0.02, "LO: %.1f  HI: %.1f" % (field.min(), field.max()), ha="right")
    fig.colorbar(filled, ax=ax, orientation="horizontal", fraction=0.05, pad=0.01, shrink=0.5)
    fig.savefig(out)
    plt.close(fig)
    print("stations %d seconds %.4f" % (len(val), time.perf_counter() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
