#!/usr/bin/python3
"""matplotlib's side of the MOS plot benchmark: the picture of

    zormos -mo gfs -pr 7 -ft h24 -in 5 \\
        -va 'temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb' ...

from the same GFS MOS collective, written as a matplotlib user would write
it to be quick: parse the bulletin and the station table, place every
station of the frame on the polar stereographic map of the domain,
analyse the 24-hour temperatures onto the domain's grid by one Barnes pass
(weights exp(-d * d / filter), filter 1 map unit squared, a map unit being
100 km, over the stations within 3 grid intervals, pairs found by scipy's
k-d trees), fill the bands every 5 F with contourf in the fill colours of
the colour table, write the temperature above left and the dew point below
left of each station as one collection of text outlines (one path per
distinct text, kept), in the band's colour where it stands out from the
band (contrast ratio 3 or more) and else in black or white, draw every
wind barb with one call of barbs, the map lines of etc/zor.map as one
LineCollection, the labels of the items, the interval and the lowest and
highest value, and save the page (PostScript, US letter landscape) or a
1000 x 800 PNG.

    mos_plot.py BULLETIN OUT PROJ CLAT CLON DX NX NY [CHECK_DIR]

PROJ is the PROJ string of the map (earth radius 63.7122 map units), the
frame centred at CLAT, CLON with NX by NY grid points DX map units apart.
OUT ends in .ps or .png. With CHECK_DIR the grid (float32, NaN where no
station is in reach, first row the north row) and the drawn values ("id
temperature dew point direction speed" a line) are also written there.
Prints "stations N seconds S" (S: the time after the imports).
"""
import datetime
import math
import os
import sys
import time

import numpy as np
from pyproj import Transformer
from scipy.spatial import cKDTree

import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import LineCollection, PathCollection  # noqa: E402
from matplotlib.colors import BoundaryNorm, ListedColormap  # noqa: E402
from matplotlib.font_manager import FontProperties  # noqa: E402
from matplotlib.textpath import TextPath  # noqa: E402
from matplotlib.transforms import Affine2D  # noqa: E402

HOUR = 24        # forecast hour plotted
FILTER = 1.0     # Barnes filter, map units squared
RADIUS = 3       # radius of influence, grid intervals
INTERVAL = 5.0   # contour interval, F
ETC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "etc")
FILLS = ["Magenta", "LMagenta", "Blue", "LBlue", "Cyan", "LCyan", "Green", "LGreen", "Brown", "Yellow",
         "Red", "LRed", "DGray", "LGray", "White"]
FONT = FontProperties(family="DejaVu Sans")
TEXT_SIZE = 6.0  # points


def read_colours(path):
    """Colour name (lower case) to (r, g, b) of the colour table."""
    table = {}
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            tok = line.split()
            if not tok or tok[0].startswith("#") or tok[0] == "END":
                continue
            if tok[0].isdigit():
                tok = tok[1:]
            if len(tok) >= 2 and tok[1].startswith("#") and len(tok[1]) == 7:
                h = tok[1]
                rgb = tuple(int(h[i:i + 2], 16) / 255.0 for i in (1, 3, 5))
            elif len(tok) >= 4:
                try:
                    rgb = tuple(float(v) for v in tok[1:4])
                except ValueError:
                    continue
            else:
                continue
            table.setdefault(tok[0].lower(), rgb)
    return table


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


def read_bulletin(path):
    """Station id to (temperature, dew point, direction, speed) of the
    HOUR-hour column of every station block of a 3-hourly GFS MOS
    collective, NaN where a row has no value; and the run's time."""
    col = (HOUR - 6) // 3
    rows = {"TMP": 0, "DPT": 1, "WDR": 2, "WSP": 3}
    out = {}
    run = None
    sid, vals = None, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "GFS MOS GUIDANCE" in line:
                tok = line.split()
                sid = tok[0]
                vals = out[sid] = [math.nan] * 4
                if run is None:
                    run = datetime.datetime.strptime(tok[4] + " " + tok[5], "%m/%d/%Y %H%M")
            elif sid is not None and line[:3] in rows:
                cell = line[4 + 3 * col:7 + 3 * col].strip()
                if cell and cell != "999":
                    v = float(cell)
                    k = rows[line[:3]]
                    vals[k] = v * 10 if k == 2 else v
            elif not line.strip():
                sid = None
    return out, run


def read_map(path):
    """The lines of a map line file as (lat, lon) arrays."""
    data = np.fromfile(path, dtype=np.uint8)
    lines = []
    at = 0
    while at + 22 <= len(data):
        n = int(data[at]) << 8 | int(data[at + 1])
        if n == 0:
            break
        at += 22
        lines.append(data[at:at + 8 * n].view(">f4").reshape(n, 2))
        at += 8 * n
    return lines


def barnes(sx, sy, val, nx, ny, dx):
    """One Barnes pass over the pairs within the radius; NaN where no
    station is within reach. Grid points in map units about the centre."""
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


def luminance(rgb):
    c = np.asarray(rgb, dtype=float)
    c = np.where(c <= 0.03928, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return c @ np.array([0.2126, 0.7152, 0.0722])


def contrast(a, b):
    hi, lo = np.maximum(a, b), np.minimum(a, b)
    return (hi + 0.05) / (lo + 0.05)


def main(argv):
    if len(argv) not in (9, 10):
        sys.stderr.write(__doc__)
        return 2
    bulletin, out, proj = argv[1], argv[2], argv[3]
    clat, clon, dx = float(argv[4]), float(argv[5]), float(argv[6])
    nx, ny = int(argv[7]), int(argv[8])
    check = argv[9] if len(argv) == 10 else None
    start = time.perf_counter()

    colours = read_colours(os.path.join(ETC, "zor.clr"))
    cty = read_cty(os.path.join(ETC, "mos.cty"))
    reports, run = read_bulletin(bulletin)
    valid = run + datetime.timedelta(hours=HOUR)
    ids = [s for s in reports if s in cty]
    lat = np.array([cty[s][0] for s in ids])
    lon = np.array([cty[s][1] for s in ids])
    obs = np.array([reports[s] for s in ids]).reshape(-1, 4)
    tr = Transformer.from_crs("+proj=longlat +R=63.7122", proj, always_xy=True)
    cx, cy = tr.transform(clon, clat)
    sx, sy = tr.transform(lon, lat)
    sx, sy = np.asarray(sx) - cx, np.asarray(sy) - cy
    x0, x1 = -(nx - 1) / 2.0 * dx, (nx - 1) / 2.0 * dx
    y0, y1 = -(ny - 1) / 2.0 * dx, (ny - 1) / 2.0 * dx
    inside = (sx >= x0) & (sx <= x1) & (sy >= y0) & (sy <= y1)
    ids = [s for s, k in zip(ids, inside) if k]
    sx, sy, lon, obs = sx[inside], sy[inside], lon[inside], obs[inside]
    temp, dewp, wdir, wspd = obs.T
    have = ~np.isnan(temp)
    grid = barnes(sx[have], sy[have], temp[have], nx, ny, dx)
    field = np.ma.masked_invalid(grid)
    if check:
        grid.astype(np.float32).tofile(os.path.join(check, "grid.f32"))
        with open(os.path.join(check, "values.txt"), "w") as f:
            for k, s in enumerate(ids):
                f.write("%s %s\n" % (s, " ".join("-9999" if math.isnan(v) else "%g" % v for v in obs[k])))

    if out.endswith(".ps"):
        fig = plt.figure(figsize=(11, 8.5))
    else:
        fig = plt.figure(figsize=(10, 8), dpi=100)
    ax = fig.add_axes([0.03, 0.06, 0.94, 0.86])
    lo, hi = float(field.min()), float(field.max())
    levels = np.arange(INTERVAL * math.floor(lo / INTERVAL), INTERVAL * math.ceil(hi / INTERVAL) + INTERVAL / 2,
                       INTERVAL)
    if len(levels) < 2:
        levels = np.array([levels[0], levels[0] + INTERVAL])
    band_rgb = np.array([colours[FILLS[k % len(FILLS)].lower()] for k in range(len(levels) - 1)])
    cmap = ListedColormap(band_rgb)
    norm = BoundaryNorm(levels, cmap.N)
    gx = np.linspace(x0, x1, nx)
    gy = np.linspace(y1, y0, ny)
    ax.contourf(gx, gy, field, levels=levels, cmap=cmap, norm=norm)

    # Map lines, one collection.
    segs = []
    for pts in read_map(os.path.join(ETC, "zor.map")):
        mx, my = tr.transform(pts[:, 1].astype(np.float64), pts[:, 0].astype(np.float64))
        segs.append(np.column_stack([np.asarray(mx) - cx, np.asarray(my) - cy]))
    ax.add_collection(LineCollection(segs, colors="black", linewidths=0.5))

    # Values: the band under each station chooses the text colour.
    gi = np.clip(np.rint((sx - x0) / dx).astype(int), 0, nx - 1)
    gj = np.clip(np.rint((y1 - sy) / dx).astype(int), 0, ny - 1)
    under = grid[gj, gi]
    band = np.clip(np.searchsorted(levels, np.nan_to_num(under, nan=levels[0]), side="right") - 1, 0,
                   len(band_rgb) - 1)
    back = np.where(np.isnan(under)[:, None], 1.0, band_rgb[band])
    lum_back = luminance(back)
    cache = {}

    def outline(text, where):
        key = (text, where)
        p = cache.get(key)
        if p is None:
            p = TextPath((0, 0), text, size=TEXT_SIZE, prop=FONT)
            e = p.get_extents()
            up = 1.5 - e.y0 if where == "ul" else -1.5 - e.y1
            p = p.transformed(Affine2D().translate(-1.5 - e.x1, up))
            cache[key] = p
        return p

    for vals, where in ((temp, "ul"), (dewp, "ll")):
        ok = ~np.isnan(vals)
        if not ok.any():
            continue
        idx = np.searchsorted(levels, vals[ok], side="right") - 1
        own = band_rgb[np.clip(idx, 0, len(band_rgb) - 1)]
        lb = lum_back[ok]
        keep = contrast(luminance(own), lb) >= 3
        bw = np.where((contrast(lb, 0.0) >= contrast(lb, 1.0))[:, None], 0.0, 1.0) * np.ones((1, 3))
        rgb = np.where(keep[:, None], own, bw)
        paths = [outline("%.0f" % v, where) for v in vals[ok]]
        ax.add_collection(PathCollection(paths, offsets=np.column_stack([sx[ok], sy[ok]]),
                                         offset_transform=ax.transData,
                                         transform=Affine2D().scale(fig.dpi / 72.0),
                                         facecolors=rgb, edgecolors="none"))

    # Wind barbs, one call: directions turned to the grid's north.
    ok = ~np.isnan(wdir) & ~np.isnan(wspd)
    a = np.radians(wdir[ok] - (lon[ok] - float(proj.split("+lon_0=")[1].split()[0])))
    ax.barbs(sx[ok], sy[ok], -wspd[ok] * np.sin(a), -wspd[ok] * np.cos(a), length=6, linewidth=0.5)

    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    ax.set_aspect("equal")
    ax.set_xticks([])
    ax.set_yticks([])
    label = "%d hour  valid %dZ %s" % (HOUR, valid.hour, valid.strftime("%a %d %b %y").upper())
    for k, name in enumerate(("Surface Wind (knt)", "Surface Dew point temperature (F)",
                              "Surface Temperature (F)", "Surface Temperature (F)")):
        fig.text(0.03, 0.985 - 0.016 * k, name, fontsize=7, va="top")
        fig.text(0.97, 0.985 - 0.016 * k, label, fontsize=7, va="top", ha="right")
    fig.text(0.03, 0.02, "INTERVAL: %.1f" % INTERVAL, fontsize=7)
    fig.text(0.97, 0.02, "LO: %.1f  HI: %.1f" % (lo, hi), fontsize=7, ha="right")
    if out.endswith(".ps"):
        fig.savefig(out, papertype="letter", orientation="landscape")
    else:
        fig.savefig(out)
    plt.close(fig)
    print("stations %d seconds %.4f" % (len(ids), time.perf_counter() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
