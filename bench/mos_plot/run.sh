#!/bin/sh
# The MOS plot end to end: the README's main job (temperature bands every
# 5 F, temperature and dew point at each station, wind barbs) on the two
# bundled samples (12 and 560 stations) and on a 2,000-station collective
# made by tools/make_sample_mos.py from etc/mos.cty, as PostScript and as a
# 1000 x 800 PNG of the window, by zormos (built optimised) and by
# bench/mos_plot/mos_plot.py drawing the same picture with matplotlib;
# bench/mos_plot/bench.py checks that both draw the same bands and values,
# then times both as new processes in turn, both (and the X server of the
# PNG case) on one processor. Run by hand from anywhere;
# needs etc/mos.cty and etc/zor.map (scripts/setup.sh), Xvfb, matplotlib,
# scipy and pyproj. ZOR_BENCH_REF=OTHER/build/bench/zormos times another
# build (an earlier commit's) in turn too (bench/mos_plot/bench.py).
set -e
cd "$(dirname "$0")/../.."
build=build/bench
work=$(pwd)/$build/mos_plot
[ -s etc/mos.cty ] && [ -s etc/zor.map ] || { echo "no etc/mos.cty or etc/zor.map: run scripts/setup.sh" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=ON >/dev/null
cmake --build "$build" --target zormos -j4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
[ -n "$ZOR_BENCH_CPU" ] || ZOR_BENCH_CPU=$(/usr/bin/python3 bench/cpu.py)
export ZOR_BENCH_CPU
big=$work/2000.mos
/usr/bin/python3 tools/make_sample_mos.py -cty etc/mos.cty -n 2000 "$big"

# -noreset: by default the server resets itself (a new keymap compiled by
# a program it starts, the screen made anew) whenever its last client
# leaves, so every run but the first would wait at its connection for the
# reset that the run before caused; a display in use has other clients
# and never does that.
taskset -c "$ZOR_BENCH_CPU" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")" /usr/bin/python3 bench/mos_plot/bench.py "$(pwd)/$build/zormos" "$work" \
    "$(pwd)/data/sample/26121000.mos" "$(pwd)/data/sample/26120900.mos" "$big"
