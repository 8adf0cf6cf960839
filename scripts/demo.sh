#!/bin/sh
# Installs what is missing, builds the optimised program and runs its main
# job on the bundled sample data: the bulletin file is found as the latest
# file of the "mos_dat" naming convention under data/sample, and the
# variable text is parsed into the variable table. Then one
# station's MOS table is printed from the same bulletin. The program and the
# tools stay in build/demo for use by path (build/demo/zormos -h). Last the
# graphics kernel draws its test picture into its own window on an X server
# that the demo starts; the capture is kept as build/demo/gks_draw.png. The
# same picture, its markers and stroke text included, is written as
# PostScript (build/demo/gks_draw.ps) and rendered by Ghostscript to
# build/demo/gks_draw_ps.png.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=ON >/dev/null
cmake --build build/demo -j "$(nproc)" --target zormos mos_table mos_dump gks_draw
export zorcurtime=2026121012
set -x
./build/demo/zormos -ba -me mess -fp etc -dp data/sample -mo gfs -va "map,t[F:value],td,wind<u,v>"
./build/demo/tests/mos_table -full data/sample/26121000.mos KMSP gfs
set +x

# The test picture on an Xvfb of the demo's own, captured with xwd.
out=build/demo/gks_draw
rm -f "$out.display" "$out.log" "$out.png"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out.display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
i=0
while [ ! -s "$out.display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
display=":$(head -n 1 "$out.display")"
./build/demo/tests/gks_draw --gph -device "x,$display" -file_path etc -hold >"$out.log" &
draw=$!
i=0
while ! grep -q drawn "$out.log" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
DISPLAY=$display xwd -root -silent | /usr/bin/convert xwd:- -crop 640x512+105+105 +repage "$out.png"
DISPLAY=$display xdotool mousemove 300 300 key Return
wait $draw
echo "Test picture of the graphics kernel: $out.png"

# The test picture as PostScript, rendered by Ghostscript.
./build/demo/tests/gks_draw -device "p,$out.ps,color" -file_path etc >/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="${out}_ps.png" "$out.ps"
echo "Test picture as PostScript: $out.ps, rendered: ${out}_ps.png"
