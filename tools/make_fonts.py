#!/usr/bin/python3
"""Builds the stroke fonts and the font list "zor.fnl" from the Hershey
fonts of Debian's hershey-fonts-data.

    make_fonts.py HERSHEY_DIR OUT_DIR

Each Hershey font (".jhf": one glyph per record for the characters 32 to
127, coordinates as letters around "R", " R" lifting the pen) becomes a
stroke-font file of the program in its labelled form:

    1 name
    255 c033 <pairs of character 33> 255 c034 <pairs> ... 254
    <256 start positions, -1 for a character without strokes>

A pair (x, y) with x of 128 or more moves the pen to (x - 128, y); a pair
with a smaller x draws to (x, y). Font units: y 0 the bottom of the
descenders, 35 the baseline, 140 the cap line, 160 the top; the Hershey
baseline (9) and cap line (-12) map onto 35 and 140, five units to one.
x starts at the glyph's leftmost point.
"""
import os
import sys

# Program font file, Hershey source, short name in the font list.
FONTS = [
    ("modern.fnt", "futural.jhf", "modern"),
    ("duplex.fnt", "futuram.jhf", "duplex"),
    ("roman.fnt", "timesr.jhf", "roman"),
    ("italic.fnt", "timesi.jhf", "italic"),
    ("script.fnt", "scripts.jhf", "script"),
    ("greek.fnt", "greek.jhf", "greek"),
    ("gothic.fnt", "gothiceng.jhf", "gothic"),
]

MAX_TABLE = 15000  # values a stroke table may hold
SCALE = 5
BASELINE = 9
MAX_X = 125  # largest x a pen-up pair can carry (x + 128 below 254)


def read_jhf(path):
    """The glyphs of a Hershey font in file order: lists of strokes, each
    a list of (x, y)."""
    with open(path, "r", encoding="latin-1") as f:
        text = f.read()
    glyphs = []
    pos = 0
    n = len(text)
    while pos < n:
        while pos < n and text[pos] in "\r\n":
            pos += 1
        if pos >= n:
            break
        head = text[pos:pos + 8]
        pos += 8
        count = int(head[5:8])
        chars = []
        while len(chars) < 2 * count and pos < n:
            c = text[pos]
            pos += 1
            if c in "\r\n":
                continue
            chars.append(c)
        strokes = []
        cur = []
        for i in range(2, len(chars) - 1, 2):
            if chars[i] == " " and chars[i + 1] == "R":
                if cur:
                    strokes.append(cur)
                cur = []
                continue
            cur.append((ord(chars[i]) - ord("R"), ord(chars[i + 1]) - ord("R")))
        if cur:
            strokes.append(cur)
        glyphs.append(strokes)
    return glyphs


def convert(strokes):
    """The pairs of one glyph in font units."""
    xs = [x for s in strokes for x, _ in s]
    if not xs:
        return []
    x0, x1 = min(xs), max(xs)
    kx = SCALE if (x1 - x0) * SCALE <= MAX_X else MAX_X / (x1 - x0)
    pairs = []
    for s in strokes:
        for i, (x, y) in enumerate(s):
            fx = int(round((x - x0) * kx))
            fy = min(255, max(0, 35 + (BASELINE - y) * SCALE))
            pairs.append((fx + 128 if i == 0 else fx, fy))
    return pairs


def write_font(glyphs, name, path):
    table = []
    lines = ["1 " + name]
    index = [-1] * 256
    row = []
    for k, strokes in enumerate(glyphs):
        code = 32 + k
        if code > 255:
            break
        pairs = convert(strokes)
        if not pairs:
            continue
        table.append(255)
        row.append("255 c%03d" % code)
        index[code] = len(table)
        for x, y in pairs:
            table += [x, y]
            row.append("%d %d" % (x, y))
            if len(row) >= 12:
                lines.append(" ".join(row))
                row = []
    table.append(255)
    row.append("254")
    lines.append(" ".join(row))
    if len(table) > MAX_TABLE:
        return False
    for i in range(0, 256, 16):
        lines.append(" ".join(str(v) for v in index[i:i + 16]))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return True


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: make_fonts.py HERSHEY_DIR OUT_DIR\n")
        return 2
    src, out = sys.argv[1], sys.argv[2]
    listed = []
    for fnt, jhf, abbr in FONTS:
        path = os.path.join(src, jhf)
        if not os.path.exists(path):
            sys.stderr.write("make_fonts: missing %s\n" % path)
            continue
        if write_font(read_jhf(path), abbr, os.path.join(out, fnt)):
            listed.append((abbr, fnt))
        else:
            sys.stderr.write("make_fonts: %s is too large for a stroke table\n" % jhf)
    if not any(fnt == "modern.fnt" for _, fnt in listed):
        sys.stderr.write("make_fonts: modern.fnt could not be made\n")
        return 1
    with open(os.path.join(out, "zor.fnl"), "w") as f:
        for abbr, fnt in listed:
            f.write("%-9s %s\n" % (abbr, fnt))
    return 0


if __name__ == "__main__":
    sys.exit(main())
