#!/usr/bin/python3
"""python3-pil's side of the image writer benchmark.

Reads the frame's raw RGB bytes (directory given as the first argument,
width and height as the next two) and makes the palette image of its
colours (the frame has few, so no colour is lost). Then answers one line
of its standard input with one line:

  check     decodes the benchmark's own files (ours.gif, ours.png) and
            compares them with the frame, saving PIL's own once; answers
            "gif PIL_BYTES OUR_BYTES yes|no png PIL_BYTES OUR_BYTES yes|no"
  time gif / time png
            seconds of one save of the palette image in that format
  quit
"""
import os
import sys
import time

from PIL import Image

FORMATS = {"gif": "GIF", "png": "PNG"}


def main():
    d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(os.path.join(d, "frame.rgb"), "rb") as f:
        raw = f.read()
    frame = Image.frombytes("RGB", (w, h), raw)
    pal = frame.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
    if pal.convert("RGB").tobytes() != raw:
        print("palette image differs from the frame", file=sys.stderr)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        if words[0] == "check":
            out = []
            for name, fmt in FORMATS.items():
                theirs = os.path.join(d, "pil." + name)
                pal.save(theirs, fmt)
                ours = os.path.join(d, "ours." + name)
                same = Image.open(ours).convert("RGB").tobytes() == raw
                out += [name, str(os.path.getsize(theirs)), str(os.path.getsize(ours)), "yes" if same else "no"]
            print(" ".join(out), flush=True)
        elif words[0] == "time" and len(words) == 2 and words[1] in FORMATS:
            out = os.path.join(d, "pil." + words[1])
            s = time.perf_counter()
            pal.save(out, FORMATS[words[1]])
            print("%.9f" % (time.perf_counter() - s), flush=True)
        else:
            print("unknown request", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
