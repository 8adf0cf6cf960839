#!/bin/sh
# The MOS plot end to end: a 2,000-station GFS MOS collective (made by
# tools/make_sample_mos.py from etc/mos.cty) analysed onto a 101 x 71
# Lambert conformal grid over the contiguous US and drawn as filled bands
# every 5 F with every station's value, the map lines, the colour bar and
# the title into a 1000 x 800 PNG, by zormos (built optimised, in its
# synchronous form on an X server of the benchmark's own) and by a
# matplotlib script drawing the same elements from the same analysis (one
# Barnes pass, filter 1 map unit squared, radius 3 grid intervals, over the
# pairs that scipy's k-d trees find; contourf, the values, the map lines,
# the bar; savefig). Each run is a new process, the two taken in turn.
# Prints the median wall time and the peak memory of each, their ratio,
# the time of the script after its imports, and the time of "zormos -h".
# Run by hand from anywhere; needs etc/mos.cty and etc/zor.map
# (scripts/setup.sh), Xvfb and matplotlib.
set -e
cd "$(dirname "$0")/../.."
build=build/bench
work=$build/mos_plot
[ -s etc/mos.cty ] || { echo "no etc/mos.cty: run scripts/setup.sh" >&2; exit 1; }
mkdir -p "$work"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$build" --target zormos -j4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
zormos=$build/zormos
bulletin=$(pwd)/$work/26120900.mos
/usr/bin/python3 tools/make_sample_mos.py -cty etc/mos.cty -n 2000 "$bulletin"

# The plot domain and the same grid for the script: centre 38 N 97 W,
# standard parallels 33 and 45 N, 55 km spacing.
domain="lamb:38:-97:33:45,38,-97,101,71,0.55,0.55"

# -noreset: by default the server resets itself (a new keymap compiled by
# a program it starts, the screen made anew) whenever its last client
# leaves, so every run but the first would wait at its connection for the
# reset that the run before caused; a display in use has other clients
# and never does that.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"

# OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE slow a current numpy; they are
# unset for the script's runs only.
DISPLAY=$display /usr/bin/python3 - "$zormos" "$bulletin" "$domain" "$work" <<'EOF'
import os
import re
import statistics
import struct
import subprocess
import sys
import time

zormos, bulletin, domain, work = sys.argv[1:5]
runs = 5


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def timed(cmd, env=None):
    """Wall time, standard output and peak resident memory (KB) of one
    new process."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    out, err = p.stdout.read(), b""
    _, status, usage = os.wait4(p.pid, 0)
    took = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.stderr.write("%s failed (%d):\n%s%s" % (cmd[0], p.returncode, out.decode(errors="replace"),
                                                    err.decode(errors="replace")))
        sys.exit(1)
    return took, out.decode(errors="replace"), usage.ru_maxrss


ours_png = os.path.join(work, "zormos.png")
ref_png = os.path.join(work, "matplotlib.png")
ours_cmd = [zormos, "-fp", "etc", "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-pd", domain,
            "-va", "temp::cf,temp::value", "-de", "d", "-ge", "1000x800", "-ip", work, "-pp", "png=zormos.png,bar", bulletin]
ref_cmd = ["/usr/bin/python3", "bench/mos_plot/mos_plot.py", bulletin, ref_png, "101", "71", "38", "-97", "0.55",
           "33", "45"]
ref_env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}

ours, ref, inner, ours_mem, ref_mem = [], [], [], [], []
for _ in range(runs):
    if os.path.exists(ours_png):
        os.remove(ours_png)
    took, _, mem = timed(ours_cmd)
    ours.append(took)
    ours_mem.append(mem)
    if png_size(ours_png) != (1000, 800):
        sys.exit("zormos wrote no 1000 x 800 PNG (%s: %s)" % (ours_png, png_size(ours_png) if os.path.exists(ours_png) else "none"))
    took, out, mem = timed(ref_cmd, ref_env)
    ref.append(took)
    ref_mem.append(mem)
    inner.append(float(re.search(r"seconds (\S+)", out).group(1)))
    if png_size(ref_png) != (1000, 800):
        sys.exit("the script wrote no 1000 x 800 PNG")
help_times = [timed([zormos, "-h"])[0] for _ in range(20)]

o, r, s = statistics.median(ours), statistics.median(ref), statistics.median(inner)
om, rm = max(ours_mem) / 1024, max(ref_mem) / 1024
print("MOS plot, 2,000 stations, 101 x 71 grid, PNG 1000 x 800 (median of %d new processes each, in turn)" % runs)
print("case | ours | reference | ratio | what is compared")
print("end to end | %.1f ms, %.1f MB | %.1f ms, %.1f MB | %.3g | whole process: zormos against matplotlib "
      "(same analysis and elements); peak resident memory" % (o * 1e3, om, r * 1e3, rm, o / r))
print("end to end after imports | %.1f ms | %.1f ms | %.3g | the script timed from after its imports" % (o * 1e3, s * 1e3, o / s))
print("zormos -h     %8.2f ms   (mean of 20)" % (statistics.mean(help_times) * 1e3))
print("pictures: %s, %s" % (ours_png, ref_png))
print("summary: end to end | %.1f ms, peak %.1f MB | matplotlib %.1f ms, peak %.1f MB | %.3g | >= 20 x faster | %s"
      % (o * 1e3, om, r * 1e3, rm, o / r, "yes" if r >= 20 * o else "no"))
EOF
