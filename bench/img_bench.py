#!/usr/bin/python3
"""python3-pil's side of the image writer benchmark.

Reads the frame's raw RGB bytes (directory given as the first argument,
width and height as the next two), makes the palette image of its colours
(the frame has few, so no colour is lost) and times PIL's GIF and PNG
saves of it, best of several runs. Then decodes the benchmark's own files
and compares them with the frame. Prints one line per format:
"gif|png seconds pil_bytes our_bytes yes|no".
"""
import os
import sys
import time

from PIL import Image


def best(f, runs=7):
    t = float("inf")
    for _ in range(runs):
        s = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - s)
    return t


def main():
    d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    raw = open(os.path.join(d, "frame.rgb"), "rb").read()
    frame = Image.frombytes("RGB", (w, h), raw)
    pal = frame.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
    if pal.convert("RGB").tobytes() != raw:
        print("palette image differs from the frame", file=sys.stderr)
    for fmt, name in (("GIF", "gif"), ("PNG", "png")):
        out = os.path.join(d, "pil." + name)
        t = best(lambda: pal.save(out, fmt))
        ours = os.path.join(d, "ours." + name)
        same = Image.open(ours).convert("RGB").tobytes() == raw
        print(name, t, os.path.getsize(out), os.path.getsize(ours), "yes" if same else "no")


if __name__ == "__main__":
    main()
