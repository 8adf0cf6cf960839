#!/usr/bin/python3
"""The MOS plot end to end, zormos beside matplotlib (bench/mos_plot/mos_plot.py).

    bench.py ZORMOS WORK BULLETIN...

Each bulletin is plotted by the main job

    zormos -fp etc -mo gfs -pr 7 -ft h24 -in 5 \\
        -va 'temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb' ...

as a colour PostScript page (-de p,FILE,color) and as a 1000 x 800 PNG of
the window (-de x -ge 1000x800 -pp png=FILE, on the X server of DISPLAY),
with standard input closed (without -ba, whose background process would
end the page after the timed one has gone), and by the script drawing
the same picture. First both sides' pictures are checked to agree: the
analysed grid (zormos writes it with -of zor, the script with its check
folder) with the same points missing and the values within 0.01 F, so the
same bands; and the same stations with the same temperature, dew point
and wind drawn. Then each case is run as new processes, the two sides in
turn on one processor (bench/cpu.py; bench/mos_plot/run.sh keeps the X
server of the PNG case to it too), and the minimum and median of their
wall times and their peak memory printed. Ends with the summary line of
the main job on PostScript over the bulletins given first, second and
third (the two bundled samples and the 2,000-station collective), by the
minimums.

With ZOR_BENCH_REF naming another zormos (an earlier commit's, built
optimised in a worktree of it), that program draws each case too, in turn
with the two others and with the lookup files of its own tree
(ZOR_BENCH_REF_ETC, by default the etc folder two levels above the
program), and a row per case gives our time beside its time and the
page's size beside its page's.
"""
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import cpu  # noqa: E402

SCRIPT = os.path.join(ROOT, "bench", "mos_plot", "mos_plot.py")
JOB = ["-fp", os.path.join(ROOT, "etc"), "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5",
       "-va", "temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb"]
RUNS = 7
TARGET = 20.0
# OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE slow a current numpy; the script
# runs without them.
REF_ENV = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}


def run(cmd, env=None):
    """Wall time and standard output of one new process; exits on failure."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    out = p.stdout.read()
    code = p.wait()
    took = time.perf_counter() - start
    if code != 0:
        sys.exit("%s failed (%d):\n%s" % (" ".join(cmd), code, out.decode(errors="replace")))
    return took, out.decode(errors="replace")


def peak(cmd, env=None):
    """Peak resident memory (MB) of one run of cmd, as GNU time reports it
    (the resource use a forked Python would report counts the Python
    process it was forked from)."""
    p = subprocess.run(["/usr/bin/time", "-f", "peak %M"] + cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env=env)
    m = re.search(r"peak (\d+)", p.stderr.decode(errors="replace"))
    return int(m.group(1)) / 1024 if m and p.returncode == 0 else math.nan


def zor_grid(path):
    """Domain words and values (NaN missing) of a zor text grid file."""
    with open(path) as f:
        lines = f.read().split("\n")
    dom = lines[4].split()
    nx, ny = int(dom[5]), int(dom[6])
    v = np.array([float(x) for x in lines[5:5 + nx * ny]]).reshape(ny, nx)
    v[v == -9999] = np.nan
    return dom, v


def zor_raw(path):
    """Station id to the value text of a raw station file."""
    out = {}
    with open(path) as f:
        body = f.read().split("$\n", 1)[1]
    for line in body.splitlines():
        tok = line.split()
        if len(tok) >= 4:
            out[tok[0]] = tok[3]
    return out


def check(zormos, work, bulletin):
    """Both pictures' bands and values compared; the script's domain
    arguments. Exits when they differ."""
    name = os.path.basename(bulletin)
    ours = os.path.join(work, "check-ours")
    ref = os.path.join(work, "check-ref")
    for d in (ours, ref):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    run([zormos] + JOB + ["-de", "p,%s/page.ps,color" % ours, "-of", "zor", "-gp", ours, "-rp", ours, bulletin])
    files = os.listdir(ours)
    grd = [f for f in files if f.endswith("_temp.grd")]
    if len(grd) != 1:
        sys.exit("%s: zormos wrote no temperature grid (%s)" % (name, files))
    dom, grid = zor_grid(os.path.join(ours, grd[0]))
    if dom[0] != "PS":
        sys.exit("%s: the plot domain is %s, the script draws polar stereographic maps only" % (name, dom[0]))
    clat, clon, dx, nx, ny = dom[1], dom[2], dom[3], dom[5], dom[6]
    proj = "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=%s +R=63.7122" % clon
    args = [proj, clat, clon, dx, nx, ny]
    run(["/usr/bin/python3", SCRIPT, bulletin, os.path.join(ref, "page.png")] + args + [ref], REF_ENV)
    theirs = np.fromfile(os.path.join(ref, "grid.f32"), dtype=np.float32).reshape(grid.shape)
    both = ~np.isnan(grid) & ~np.isnan(theirs)
    miss = int((np.isnan(grid) != np.isnan(theirs)).sum())
    worst = float(np.abs(grid[both] - theirs[both]).max()) if both.any() else 0.0
    if miss or worst > 0.01:
        sys.exit("%s: the analyses differ: %d points missing on one side only, largest difference %.3g F"
                 % (name, miss, worst))
    # Values: temperature, dew point, "direction,speed" per station.
    vals = {}
    for k, item in enumerate(("temp", "dewp", "wind")):
        raw = [f for f in files if f.endswith("_%s.raw" % item)]
        if len(raw) != 1:
            sys.exit("%s: zormos wrote no %s station file" % (name, item))
        for sid, text in zor_raw(os.path.join(ours, raw[0])).items():
            nums = [math.nan if float(t) == -9999 else float(t) for t in text.split(",")]
            vals.setdefault(sid, [math.nan] * 4)
            if item == "wind":
                vals[sid][2:4] = nums[:2]
            else:
                vals[sid][k] = nums[0]
    drawn = {}
    with open(os.path.join(ref, "values.txt")) as f:
        for line in f:
            tok = line.split()
            drawn[tok[0]] = [math.nan if t == "-9999" else float(t) for t in tok[1:5]]
    if set(vals) != set(drawn):
        sys.exit("%s: other stations drawn: %d by zormos only, %d by the script only"
                 % (name, len(set(vals) - set(drawn)), len(set(drawn) - set(vals))))
    for sid in vals:
        a, b = np.array(vals[sid]), np.array(drawn[sid])
        if not np.array_equal(np.isnan(a), np.isnan(b)) or np.nanmax(np.abs(a - b), initial=0) > 0:
            sys.exit("%s: station %s: zormos draws %s, the script %s" % (name, sid, vals[sid], drawn[sid]))
    bands = int(np.floor(np.nanmax(grid) / 5) - np.floor(np.nanmin(grid) / 5)) + 1
    print("%s: %d stations drawn alike; analysis of %d x %d points, %d missing on both sides, largest difference "
          "%.2g F, %d bands from %.1f to %.1f F" % (name, len(vals), int(nx), int(ny), int(np.isnan(grid).sum()),
                                                     worst, bands, np.nanmin(grid), np.nanmax(grid)))
    return len(vals), args


def main(argv):
    zormos, work = argv[1], argv[2]
    bulletins = argv[3:]
    other = os.environ.get("ZOR_BENCH_REF")
    other_etc = os.environ.get("ZOR_BENCH_REF_ETC") or (
        os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(other)), "..", "..", "etc")) if other else None)
    against = []
    if cpu.pin() is None:
        return 1
    cases = []
    for b in bulletins:
        stations, args = check(zormos, work, b)
        cases.append((b, stations, args))
    rows, summary = [], []
    for b, stations, args in cases:
        name = os.path.basename(b)
        for fmt in ("ps", "png"):
            ours_out = os.path.join(work, "zormos_%s.%s" % (os.path.splitext(name)[0], fmt))
            ref_out = os.path.join(work, "matplotlib_%s.%s" % (os.path.splitext(name)[0], fmt))
            if fmt == "ps":
                dev = ["-de", "p,%s,color" % ours_out]
            else:
                dev = ["-de", "x", "-ge", "1000x800", "-ip", work, "-pp", "png=" + os.path.basename(ours_out)]
            ours_cmd = [zormos] + JOB + dev + [b]
            ref_cmd = ["/usr/bin/python3", SCRIPT, b, ref_out] + args
            other_out = os.path.join(work, "other_%s.%s" % (os.path.splitext(name)[0], fmt))
            other_cmd = None
            if other:
                odev = ["-de", "p,%s,color" % other_out] if fmt == "ps" else \
                    ["-de", "x", "-ge", "1000x800", "-ip", work, "-pp", "png=" + os.path.basename(other_out)]
                other_cmd = [other, "-fp", other_etc] + JOB[2:] + odev + [b]
            o, r, inner, t = [], [], [], []
            for _ in range(RUNS):
                for f in (ours_out, ref_out, other_out):
                    if os.path.exists(f):
                        os.remove(f)
                took, _ = run(ours_cmd)
                o.append(took)
                if not os.path.exists(ours_out) or os.path.getsize(ours_out) == 0:
                    sys.exit("zormos wrote no %s" % ours_out)
                if other_cmd:
                    took, _ = run(other_cmd)
                    t.append(took)
                took, out = run(ref_cmd, REF_ENV)
                r.append(took)
                inner.append(float(re.search(r"seconds (\S+)", out).group(1)))
                if not os.path.exists(ref_out):
                    sys.exit("the script wrote no %s" % ref_out)
            lo, lr, li = min(o), min(r), min(inner)
            mo, mr = statistics.median(o), statistics.median(r)
            om, rm = peak(ours_cmd), peak(ref_cmd, REF_ENV)
            label = "end to end, %s (%d stations), %s" % (name, stations, "PostScript" if fmt == "ps" else "PNG")
            rows.append("%s | %.1f ms (median %.1f), %.1f MB | %.1f ms (median %.1f), %.1f MB | %.3g (median %.3g) | "
                        "whole processes, %d of each in turn; peak resident memory; matplotlib after its imports "
                        "%.1f ms (%.3g)"
                        % (label, lo * 1e3, mo * 1e3, om, lr * 1e3, mr * 1e3, rm, lo / lr, mo / mr, RUNS, li * 1e3,
                           lo / li))
            if fmt == "ps" and b in bulletins[:3]:
                summary.append((name, stations, lo, lr, mo, mr))
            if other_cmd:
                against.append("%s | %.1f ms (median %.1f), %d bytes | %.1f ms (median %.1f), %d bytes | %.3g (median %.3g)"
                               % (label, lo * 1e3, mo * 1e3, os.path.getsize(ours_out), min(t) * 1e3,
                                  statistics.median(t) * 1e3, os.path.getsize(other_out), lo / min(t),
                                  mo / statistics.median(t)))
    print("case | ours | reference | ratio | what is compared")
    for line in rows:
        print(line)
    if against:
        print("case | ours | %s | ratio" % other)
        for line in against:
            print(line)
    print("pictures: %s" % work)
    if summary:
        worst = max(summary, key=lambda s: s[2] / s[3])
        ours = ", ".join("%d stations %.1f ms (median %.1f)" % (s[1], s[2] * 1e3, s[4] * 1e3) for s in summary)
        ref = ", ".join("%.1f ms (median %.1f)" % (s[3] * 1e3, s[5] * 1e3) for s in summary)
        met = all(s[3] >= TARGET * s[2] for s in summary)
        print("summary: end to end | main job, PostScript: %s | matplotlib %s | %.3g | >= 20 x faster (ratio <= 0.05) "
              "| %s" % (ours, ref, worst[2] / worst[3], "yes" if met else "no"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
