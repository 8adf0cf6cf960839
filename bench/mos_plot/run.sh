#!/bin/sh
# The MOS plot end to end: a 2,000-station GFS MOS collective (made by
# tools/make_sample_mos.py from etc/mos.cty) analysed onto a 101 x 71
# Lambert conformal grid over the contiguous US and drawn as filled bands
# every 5 F with contour labels and every station's value into a 1000 x 800
# PNG, by zormos (built optimised, in its synchronous form on an X server of
# the benchmark's own) and by a matplotlib script doing the same (parse,
# numpy Barnes, contourf, contour, clabel, the values, savefig). Prints the
# median wall time of each whole process and their ratio, the time of the
# script after its imports, and the time of "zormos -h". Run by hand from
# anywhere; needs etc/mos.cty (scripts/setup.sh), Xvfb and matplotlib.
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
    start = time.perf_counter()
    p = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    took = time.perf_counter() - start
    if p.returncode != 0:
        sys.stderr.write("%s failed (%d):\n%s%s" % (cmd[0], p.returncode, p.stdout.decode(errors="replace"),
                                                    p.stderr.decode(errors="replace")))
        sys.exit(1)
    return took, p.stdout.decode(errors="replace")


ours_png = os.path.join(work, "zormos.png")
ref_png = os.path.join(work, "matplotlib.png")
ours_cmd = [zormos, "-fp", "etc", "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-pd", domain,
            "-va", "temp::cf,temp::value", "-de", "d", "-ge", "1000x800", "-ip", work, "-pp", "png=zormos.png,bar", bulletin]
ref_cmd = ["/usr/bin/python3", "bench/mos_plot/mos_plot.py", bulletin, ref_png, "101", "71", "38", "-97", "0.55",
           "33", "45"]
ref_env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}

ours, ref, inner = [], [], []
for _ in range(runs):
    if os.path.exists(ours_png):
        os.remove(ours_png)
    ours.append(timed(ours_cmd)[0])
    if png_size(ours_png) != (1000, 800):
        sys.exit("zormos wrote no 1000 x 800 PNG (%s: %s)" % (ours_png, png_size(ours_png) if os.path.exists(ours_png) else "none"))
for _ in range(3):
    took, out = timed(ref_cmd, ref_env)
    ref.append(took)
    inner.append(float(out.split()[3]))
if png_size(ref_png) != (1000, 800):
    sys.exit("the script wrote no 1000 x 800 PNG")
help_times = [timed([zormos, "-h"])[0] for _ in range(20)]

o, r, s = statistics.median(ours), statistics.median(ref), statistics.median(inner)
print("MOS plot, 2,000 stations, 101 x 71 grid, PNG 1000 x 800 (median wall time of the whole process)")
print("  zormos      %8.1f ms" % (o * 1e3))
print("  matplotlib  %8.1f ms   (after its imports: %.1f ms)" % (r * 1e3, s * 1e3))
print("  ratio       %8.1f x    (against the time after the imports: %.1f x)" % (r / o, s / o))
print("zormos -h     %8.2f ms   (mean of 20)" % (statistics.mean(help_times) * 1e3))
print("pictures: %s, %s" % (ours_png, ref_png))
EOF
