#!/bin/sh
# Installs what running the program and showing its pictures needs, builds
# the optimised program and its tools and prints one station's MOS table
# from the bundled sample bulletin. The program stays in build/demo and the
# tools in build/demo/tests, for use by path (build/demo/zormos -h). Then the
# graphics kernel draws its test picture into its own window on an X server
# that the demo starts; the capture is kept as build/demo/gks_draw.png. The
# same picture, its markers and stroke text included, is written as
# PostScript (build/demo/gks_draw.ps) and rendered by Ghostscript to
# build/demo/gks_draw_ps.png. Last the map driver draws the US and the
# world in Mollweide's projection as PostScript (build/demo/map_us.ps,
# build/demo/map_world.ps), rendered to PNG. Last the MOS plot: the batch
# job on the twelve-station sample as a colour PostScript page
# (build/demo/mos/t24.ps, rendered to build/demo/mos/t24_ps.png), the same
# for three forecast times on three pages (build/demo/mos/t3.ps, rendered to
# t3_ps_1.png to t3_ps_3.png), and three forecast times over the contiguous
# US on a window of its own Xvfb, each frame written as
# build/demo/mos/t_00.png to t_02.png.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BUILD_TOOLS=ON >/dev/null
cmake --build build/demo -j "$(nproc)"
export zorcurtime=2026121012

# Runs the command until it succeeds, ten times a second, for a minute at
# most (a loaded machine is slow, not stuck); fails with a message naming
# what did not come.
wait_for() {
  what=$1
  shift
  end=$(($(date +%s) + 60))
  until "$@" 2>/dev/null; do
    if [ "$(date +%s)" -ge $end ]; then
      echo "demo: $what did not come within a minute" >&2
      return 1
    fi
    sleep 0.1
  done
}

set -x
./build/demo/tests/mos_table -full data/sample/26121000.mos KMSP gfs
set +x

# The test picture on an Xvfb of the demo's own, captured with xwd.
out=build/demo/gks_draw
rm -f "$out.display" "$out.log" "$out.png"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out.display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
wait_for "the X server" test -s "$out.display"
display=":$(head -n 1 "$out.display")"
rm -f "$out.status"
(./build/demo/tests/gks_draw --gph -device "x,$display" -file_path etc -hold >"$out.log"; echo $? >"$out.status") &
draw=$!
wait_for "the test picture" grep -q drawn "$out.log"
DISPLAY=$display xwd -root -silent | /usr/bin/convert xwd:- -crop 640x512+105+105 +repage "$out.png"
# A key that comes before the window waits for keys is not taken: Return
# until the drawing ends.
wait_for "the end of the drawing" sh -c "test -s '$out.status' || { DISPLAY=$display xdotool mousemove 300 300 key Return; sleep 1; test -s '$out.status'; }"
wait $draw
echo "Test picture of the graphics kernel: $out.png"

# The test picture as PostScript, rendered by Ghostscript.
./build/demo/tests/gks_draw -device "p,$out.ps,color" -file_path etc >/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="${out}_ps.png" "$out.ps"
echo "Test picture as PostScript: $out.ps, rendered: ${out}_ps.png"

# Maps: the US with lines every 10 degrees, a label, a text, a marker and a
# range ring, and the world's coasts and borders in Mollweide's projection.
./build/demo/tests/map_plot -device p,build/demo/map_us.ps -region us -file_path etc -plot_param lalo=10 \
    ul:Demo text:40:-100:Denver mark:40:-100:square range:40:-100:100 >/dev/null
./build/demo/tests/map_plot -device p,build/demo/map_world.ps -plot_domain moll,0,0,0,51,26,5.2,5.2 \
    -file_path etc -map_file cont.map,country.map >/dev/null
for m in map_us map_world; do
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="build/demo/$m.png" "build/demo/$m.ps"
done
echo "Maps: build/demo/map_us.png, build/demo/map_world.png"

# The MOS plot: temperature analysed from the stations of the twelve-station
# sample in bands every 5 F, temperature and dew point at each station, wind
# barbs, over the Midwest (where no value meets another station's) on a
# colour PostScript page. Batch mode returns at once; its
# background process ends the page.
mos=build/demo/mos
rm -rf "$mos"
mkdir -p "$mos"
set -x
./build/demo/zormos -ba -fp etc -mo gfs -pr 7 -re mw -ft h24 -in 5 \
    -va 'temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb' \
    -de p,$mos/t24.ps,color ./data/sample/26121000.mos
set +x
wait_for "the end of $mos/t24.ps" sh -c "tail -n 1 '$mos/t24.ps' | grep -q '%%EOF'"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="$mos/t24_ps.png" "$mos/t24.ps"
echo "MOS plot as PostScript: $mos/t24.ps, rendered: $mos/t24_ps.png"

# The same for three forecast times: one page each, rendered one PNG a page.
./build/demo/zormos -fp etc -mo gfs -pr 7 -re mw -ft h12,h24,h36 -in 5 \
    -va 'temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb' \
    -de p,$mos/t3.ps,color ./data/sample/26121000.mos </dev/null >/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="$mos/t3_ps_%d.png" "$mos/t3.ps"
echo "Three forecast times as PostScript: $mos/t3.ps, one page each: $mos/t3_ps_1.png to t3_ps_3.png"

# Three forecast times over the contiguous US (the second sample, at the
# region's default priority), one frame each, on the window of an Xvfb of
# the demo's own; every frame is written as a PNG file with the colour bar
# under the map.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$mos/display" 2>/dev/null &
xvfb_mos=$!
trap 'kill $xvfb $xvfb_mos 2>/dev/null' EXIT
wait_for "the second X server" test -s "$mos/display"
set -x
DISPLAY=":$(head -n 1 "$mos/display")" ./build/demo/zormos -fp etc -mo gfs -ft h12,h24,h36 -in 5 \
    -va 'temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb' -de x -ge 1000x800 \
    -ip $mos -pp 'png=t_%i.png,bar' ./data/sample/26120900.mos </dev/null >/dev/null
set +x
echo "MOS plot frames: $mos/t_00.png, $mos/t_01.png, $mos/t_02.png"
