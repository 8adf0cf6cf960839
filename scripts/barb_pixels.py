#!/usr/bin/python3
"""Whether the values drawn at the stations leave their wind barbs whole on
the rendered page.

    barb_pixels.py [-z ZORMOS] [-e ETC] [-w DIR] [-t HOURS] [-a ARGS] BULLETIN...

Each bulletin (a MAV or a MET: the MEX gives no wind directions) is drawn
twice on a colour PostScript page per forecast hour, every hour it holds
(or the hours of -t, "12,24"): the barbs alone (-va wind::wbarb) and the
barbs with the temperature upper left and the dew point lower left
(-va temp::value:ul,dewp::value:ll,wind::wbarb), both with -pr 7 and the
words of -a added. Ghostscript renders both at 300 dpi. A barb's pixels are
the inked pixels of the first picture within a pixel and a half of its
strokes (read from the first page's PostScript: the staff, then the
feathers and pennants that start on it). In the second picture a barb's
pixel keeps its colour or takes a value's colour; it turns white only
where something white (an outline) was drawn over it. Fails (status 1)
where more than 2 % of a barb's pixels turn white, or a feather or pennant
keeps less than half its pixels; prints every barb that fails and, per
bulletin, the barbs and hours looked at and the worst shares.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DPI = 300
WHITE_LIMIT = 2.0    # per cent of a barb's pixels that may turn white (edges)
FEATHER_KEEP = 50.0  # per cent of a feather's pixels that it keeps at least
REACH = 1.5          # pixels either side of a stroke's centre line


def model_of(path):
    """The model word of a bulletin from its model line."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    for word, model in (("GFSX MOS", "gfsx"), ("NAM MOS", "nam"), ("GFS MOS", "gfs")):
        if word in text:
            return model, text
    return None, text


def hours_of(text):
    """The forecast hours of the first station of a bulletin: from its
    cycle (the model line's "HHMM UTC") and its HR row."""
    cyc = re.search(r"(\d\d)00 UTC", text)
    row = re.search(r"^\s*HR\s+([\d ]+)$", text, re.M)
    if cyc is None or row is None:
        return []
    hour, out = int(cyc.group(1)), []
    f = 0
    for h in (int(w) for w in row.group(1).split()):
        f += (h - (hour + f)) % 24 or (24 if out else 0)
        out.append(f)
    return out


def run_zormos(zormos, etc, args, out, bulletin):
    p = subprocess.run([zormos, "-ba", "-fp", etc] + args + ["-de", "p,%s,color" % out, bulletin],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def render(ps, png):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-sPAPERSIZE=letter", "-dFIXEDMEDIA", "-r%d" % DPI,
                    "-sOutputFile=" + png, ps], check=True, capture_output=True)


def read_png(path):
    """The pixels of a PNG file as an array of rows of RGB (ImageMagick's
    PPM of it, read here)."""
    ppm = subprocess.run(["/usr/bin/convert", path, "ppm:-"], check=True, capture_output=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
    w, h = int(m.group(1)), int(m.group(2))
    return np.frombuffer(ppm[m.end():], dtype=np.uint8).reshape(h, w, 3)


def station_strokes(ps):
    """The strokes of the stations' figures on the page: lists of points
    in PostScript page units, in the order drawn."""
    with open(ps, encoding="latin-1") as f:
        lines = f.read().splitlines()
    if "90 rotate" not in lines or ".25 inch -8.25 inch translate" not in lines:
        sys.exit("%s: not a landscape page of the PostScript writer this script knows" % ps)
    strokes, cur, inside = [], None, False
    for l in lines:
        if l.startswith("%%Message:"):
            inside = l.strip() == "%%Message: Stations"
            continue
        if not inside:
            continue
        w = l.split()
        if l == "np":
            cur = []
        elif len(w) == 3 and w[2] in ("mv", "ln") and cur is not None:
            cur.append((float(w[0]), float(w[1])))
        elif l in ("stroke", "fill", "cp") and cur:
            if l != "cp":
                strokes.append(cur)
                cur = None
    return strokes


def to_pixels(pts):
    """Page units (drawn rotated a quarter turn, moved a quarter inch
    right and 8.25 inches down) to pixel column and row of the rendered
    letter page."""
    out = []
    for x, y in pts:
        dx, dy = 594.0 - y, x + 18.0  # default page units, origin lower left
        out.append((dx * DPI / 72.0, (792.0 - dy) * DPI / 72.0))
    return out


def near(pts, shape):
    """The pixels within REACH of the segments of pts: (rows, cols)."""
    h, w = shape
    rows, cols = [], []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] or pts):
        lo_x, hi_x = int(min(x0, x1) - REACH - 1), int(max(x0, x1) + REACH + 2)
        lo_y, hi_y = int(min(y0, y1) - REACH - 1), int(max(y0, y1) + REACH + 2)
        lo_x, lo_y, hi_x, hi_y = max(lo_x, 0), max(lo_y, 0), min(hi_x, w), min(hi_y, h)
        if lo_x >= hi_x or lo_y >= hi_y:
            continue
        yy, xx = np.mgrid[lo_y:hi_y, lo_x:hi_x]
        cx, cy = xx + 0.5, yy + 0.5
        dx, dy = x1 - x0, y1 - y0
        n = dx * dx + dy * dy
        t = np.clip(((cx - x0) * dx + (cy - y0) * dy) / n, 0, 1) if n > 0 else np.zeros_like(cx)
        d = np.hypot(cx - (x0 + t * dx), cy - (y0 + t * dy))
        sel = d <= REACH
        rows.append(yy[sel])
        cols.append(xx[sel])
    if not rows:
        return np.zeros(0, int), np.zeros(0, int)
    idx = np.unique(np.concatenate(rows) * w + np.concatenate(cols))
    return idx // w, idx % w


def on_segment(p, a, b, tol=0.6):
    """Whether point p lies within tol page units of segment a-b."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / n))
    return np.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy) <= tol


def barbs_of(strokes):
    """The strokes grouped by barb: a staff, then the feathers and
    pennants that start on it."""
    barbs = []
    for s in strokes:
        if barbs and len(barbs[-1][0]) == 2 and on_segment(s[0], *barbs[-1][0]):
            barbs[-1].append(s)
        else:
            barbs.append([s])
    return barbs


def judge(alone_ps, alone, full):
    """The barbs of a page judged: (barbs, worst white %, least kept % of a
    feather, faults)."""
    shape = alone.shape[:2]
    inked = np.any(alone < 200, axis=2)
    white = np.all(full > 240, axis=2)
    faults, worst, least, count = [], 0.0, 100.0, 0
    for barb in barbs_of(station_strokes(alone_ps)):
        pieces = []
        for s in barb:
            r, c = near(to_pixels(s), shape)
            keep = inked[r, c]
            pieces.append((r[keep], c[keep]))
        r = np.concatenate([p[0] for p in pieces])
        c = np.concatenate([p[1] for p in pieces])
        idx = np.unique(r * shape[1] + c)
        if idx.size == 0:
            continue
        count += 1
        lost = 100.0 * white.ravel()[idx].sum() / idx.size
        worst = max(worst, lost)
        where = "barb at pixel %d,%d" % (int(pieces[0][1].mean()) if pieces[0][1].size else 0,
                                         int(pieces[0][0].mean()) if pieces[0][0].size else 0)
        if lost > WHITE_LIMIT:
            faults.append("%s: %.1f %% of its %d pixels turn white" % (where, lost, idx.size))
        for k, (fr, fc) in enumerate(pieces[1:], 1):
            if fr.size == 0:
                continue
            kept = 100.0 * (1 - white[fr, fc].sum() / fr.size)
            least = min(least, kept)
            if kept < FEATHER_KEEP:
                faults.append("%s: feather %d keeps %.1f %% of its %d pixels" % (where, k, kept, fr.size))
    return count, worst, least, faults


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-z", "--zormos", default=os.path.join(ROOT, "build", "demo", "zormos"))
    ap.add_argument("-e", "--etc", default=os.path.join(ROOT, "etc"))
    ap.add_argument("-w", "--work", default=None, help="folder for the pages (a temporary one by default)")
    ap.add_argument("-t", "--hours", default=None, help="forecast hours, as 12,24 (all by default)")
    ap.add_argument("-a", "--args", default="", help="more words for zormos, as '-re mw'")
    ap.add_argument("bulletins", nargs="+")
    o = ap.parse_args()
    work = o.work or tempfile.mkdtemp(prefix="barb_pixels.")
    os.makedirs(work, exist_ok=True)
    failed = False
    for b in o.bulletins:
        name = os.path.basename(b)
        model, text = model_of(b)
        if model is None:
            print("%s: no MOS model line, passed over" % name)
            continue
        if model == "gfsx":
            print("%s: an extended bulletin gives no wind directions, passed over" % name)
            continue
        hours = [int(h) for h in o.hours.split(",")] if o.hours else hours_of(text)
        total, worst, least, checked, none = 0, 0.0, 100.0, [], {}
        for h in hours:
            pages = {}
            for kind, va in (("alone", "wind::wbarb"), ("full", "temp::value:ul,dewp::value:ll,wind::wbarb")):
                ps = os.path.join(work, "%s_%d_%s.ps" % (name, h, kind))
                args = ["-mo", model, "-pr", "7", "-ft", "h%d" % h, "-va", va] + o.args.split()
                code, said = run_zormos(o.zormos, o.etc, args, ps, b)
                if code != 0 or not os.path.exists(ps):
                    # No page at this hour: no station with a wind there,
                    # or none in the region.
                    lines = said.strip().splitlines()
                    none.setdefault("status %d: %s" % (code, lines[-1].strip() if lines else ""), []).append(str(h))
                    pages = None
                    break
                png = ps[:-3] + ".png"
                render(ps, png)
                pages[kind] = (ps, read_png(png))
            if pages is None:
                continue
            count, w, l, faults = judge(pages["alone"][0], pages["alone"][1], pages["full"][1])
            total += count
            worst, least = max(worst, w), min(least, l)
            checked.append(h)
            for f in faults:
                print("%s at %d h: %s" % (name, h, f))
                failed = True
        print("%s: %d barbs at %d hours (%s); at most %.2f %% of a barb's pixels white, every feather keeps "
              "%.1f %% or more" % (name, total, len(checked), ",".join(map(str, checked)), worst, least))
        for why, at in none.items():
            print("%s: no page at %s h (%s)" % (name, ",".join(at), why))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
