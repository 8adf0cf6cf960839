#!/usr/bin/python3
"""Structural check of a binary CGM (ISO/IEC 8632-3, the binary encoding).

Reads the file as a sequence of elements and checks it against the
standard's rules, independently of any writer:

- Every element starts with a 16-bit command header (most significant byte
  first): element class in bits 15-12, element id in bits 11-5, parameter
  list length in bytes in bits 4-0. A length of 31 announces the long form:
  a further 16-bit word whose bit 15 says that another partition follows
  and whose bits 14-0 give this partition's length.
- A parameter list (each partition) of odd length is followed by one pad
  byte, so that every element starts on a 16-bit boundary.
- Delimiters in order: BEGIN METAFILE, the metafile descriptor, then
  pictures (BEGIN PICTURE, picture descriptor, BEGIN PICTURE BODY, the
  body, END PICTURE), then END METAFILE. Several metafiles may follow one
  another (a file that was appended to).
- BEGIN METAFILE and BEGIN PICTURE carry their identifier, a string (a
  length byte and that many characters; an empty name is the byte 0).
- The metafile descriptor holds METAFILE VERSION and MAXIMUM COLOUR INDEX;
  COLOUR INDEX PRECISION (8, 16, 24 or 32 bits, unsigned; 8 by default)
  sets the size of every colour index after it, the maximum's too. The
  picture descriptor gives the VDC EXTENT; the standard places it (class
  2) only there, so one met in the metafile descriptor is a fault.
- The picture descriptor's colour selection mode (indexed by default, or
  direct) and line width mode (scaled by default, or in drawing
  units) decide the form of LINE COLOUR (a colour index, or three
  8-bit components) and LINE WIDTH (a 32-bit fixed-point real, or a VDC);
  BACKGROUND COLOUR is always three components.
- With the default precisions (16-bit signed integer VDC, 16-bit
  integers), every POLYLINE has at least two points, and every point lies
  inside the VDC extent.

Usage: cgm_check.py FILE. Prints a summary and exits 0 when the file is
valid; prints the first fault and exits 1 otherwise.
"""
import struct
import sys

# (class, id) of the elements met here.
BEGIN_METAFILE = (0, 1)
END_METAFILE = (0, 2)
BEGIN_PICTURE = (0, 3)
BEGIN_PICTURE_BODY = (0, 4)
END_PICTURE = (0, 5)
METAFILE_VERSION = (1, 1)
METAFILE_DESCRIPTION = (1, 2)
COLOUR_INDEX_PRECISION = (1, 8)
MAXIMUM_COLOUR_INDEX = (1, 9)
METAFILE_ELEMENT_LIST = (1, 11)
COLOUR_SELECTION_MODE = (2, 2)
LINE_WIDTH_MODE = (2, 3)
VDC_EXTENT = (2, 6)
BACKGROUND_COLOUR = (2, 7)
CLIP_RECTANGLE = (3, 5)
POLYLINE = (4, 1)
LINE_WIDTH = (5, 3)
LINE_COLOUR = (5, 4)


class Fault(Exception):
    pass


def elements(data):
    """Yields (offset, class, id, parameters) for each element."""
    pos = 0
    while pos < len(data):
        start = pos
        if pos + 2 > len(data):
            raise Fault("offset %d: command header cut short" % pos)
        (word,) = struct.unpack_from(">H", data, pos)
        pos += 2
        cls, eid, length = word >> 12, (word >> 5) & 0x7F, word & 0x1F
        params = b""
        if length < 31:
            parts = [(length, False)]
        else:
            parts = None
        while True:
            if parts is None:
                if pos + 2 > len(data):
                    raise Fault("offset %d: long-form length cut short" % start)
                (lw,) = struct.unpack_from(">H", data, pos)
                pos += 2
                plen, more = lw & 0x7FFF, bool(lw & 0x8000)
            else:
                plen, more = parts.pop()
            if pos + plen > len(data):
                raise Fault("offset %d: element (%d,%d) needs %d parameter bytes, %d left"
                            % (start, cls, eid, plen, len(data) - pos))
            params += data[pos:pos + plen]
            pos += plen
            if plen % 2 == 1:
                if pos >= len(data):
                    raise Fault("offset %d: pad byte of an odd parameter list missing" % start)
                pos += 1
            if not more:
                break
            parts = None
        yield start, cls, eid, params


def ints(params, offset, count):
    if offset + 2 * count > len(params):
        raise Fault("parameter list too short")
    return list(struct.unpack_from(">%dh" % count, params, offset))


def name_string(p, where, what):
    """The identifier string of a delimiter: a length byte, the characters."""
    if len(p) < 1 or p[0] + 1 > len(p):
        raise Fault("%s: %s without its identifier string" % (where, what))


def check(data):
    state = "start"  # start, mf_desc, pic_desc, body, after_pic, done
    summary = {"metafiles": 0, "pictures": 0, "polylines": 0, "points": 0, "clips": 0, "warnings": []}
    extent = None
    # No METAFILE DEFAULTS REPLACEMENT is read: pictures start from the
    # standard's default extent and modes.
    default_extent = None
    seen_version = seen_max_colour = False
    ci_bytes = 1
    direct = absolute = False
    for off, cls, eid, p in elements(data):
        key = (cls, eid)
        where = "offset %d: element (%d,%d)" % (off, cls, eid)
        if state in ("start", "done"):
            if key != BEGIN_METAFILE:
                raise Fault("%s where BEGIN METAFILE must come" % where)
            name_string(p, where, "BEGIN METAFILE")
            state = "mf_desc"
            seen_version = seen_max_colour = False
            ci_bytes = 1
            default_extent = None
            summary["metafiles"] += 1
            continue
        if state == "mf_desc":
            if cls == 1:
                if key == METAFILE_VERSION:
                    if ints(p, 0, 1)[0] < 1:
                        raise Fault("%s: metafile version below 1" % where)
                    seen_version = True
                elif key == METAFILE_DESCRIPTION:
                    if len(p) < 1 or p[0] + 1 != len(p):
                        raise Fault("%s: description string length does not match" % where)
                elif key == METAFILE_ELEMENT_LIST:
                    n = ints(p, 0, 1)[0]
                    if len(p) != 2 + 4 * n:
                        raise Fault("%s: element list of %d entries in %d bytes" % (where, n, len(p)))
                elif key == COLOUR_INDEX_PRECISION:
                    bits = ints(p, 0, 1)[0]
                    if len(p) != 2 or bits not in (8, 16, 24, 32):
                        raise Fault("%s: colour index precision %d" % (where, bits))
                    ci_bytes = bits // 8
                elif key == MAXIMUM_COLOUR_INDEX:
                    if len(p) != ci_bytes:
                        raise Fault("%s: colour index of %d bytes, %d expected" % (where, len(p), ci_bytes))
                    summary["max_colour_index"] = int.from_bytes(p, "big")
                    seen_max_colour = True
                continue
            if key == VDC_EXTENT:
                raise Fault("%s: VDC EXTENT in the metafile descriptor (a picture descriptor element)" % where)
            if key == BEGIN_PICTURE:
                name_string(p, where, "BEGIN PICTURE")
                if not seen_version:
                    raise Fault("%s: metafile descriptor without METAFILE VERSION" % where)
                if not seen_max_colour:
                    raise Fault("%s: metafile descriptor without MAXIMUM COLOUR INDEX" % where)
                state = "pic_desc"
                extent = default_extent
                direct = absolute = False
                summary["pictures"] += 1
                continue
            if key == END_METAFILE:
                state = "done"
                continue
            raise Fault("%s inside the metafile descriptor" % where)
        if state == "pic_desc":
            if cls == 2:
                if key == VDC_EXTENT:
                    if len(p) != 8:
                        raise Fault("%s: VDC extent of %d bytes, 8 expected" % (where, len(p)))
                    extent = ints(p, 0, 4)
                elif key in (COLOUR_SELECTION_MODE, LINE_WIDTH_MODE):
                    mode = ints(p, 0, 1)[0]
                    if len(p) != 2 or not 0 <= mode <= (1 if key == COLOUR_SELECTION_MODE else 3):
                        raise Fault("%s: mode %d" % (where, mode))
                    if key == COLOUR_SELECTION_MODE:
                        direct = mode == 1
                    else:
                        absolute = mode == 0
                elif key == BACKGROUND_COLOUR:
                    if len(p) != 3:
                        raise Fault("%s: background colour of %d bytes, 3 expected" % (where, len(p)))
                continue
            if key == BEGIN_PICTURE_BODY:
                if extent is None:
                    raise Fault("%s: picture without VDC EXTENT" % where)
                state = "body"
                continue
            raise Fault("%s inside the picture descriptor" % where)
        if state == "body":
            if key == END_PICTURE:
                state = "after_pic"
                continue
            if cls == 0:
                raise Fault("%s: delimiter inside a picture body" % where)
            x0, x1 = sorted((extent[0], extent[2]))
            y0, y1 = sorted((extent[1], extent[3]))
            if key == POLYLINE:
                if len(p) % 4 != 0 or len(p) < 8:
                    raise Fault("%s: polyline of %d parameter bytes" % (where, len(p)))
                v = ints(p, 0, len(p) // 2)
                for i in range(0, len(v), 2):
                    if not (x0 <= v[i] <= x1 and y0 <= v[i + 1] <= y1):
                        raise Fault("%s: point (%d,%d) outside the VDC extent %s"
                                    % (where, v[i], v[i + 1], extent))
                summary["polylines"] += 1
                summary["points"] += len(v) // 2
            elif key == CLIP_RECTANGLE:
                if len(p) != 8:
                    raise Fault("%s: clip rectangle of %d bytes" % (where, len(p)))
                ints(p, 0, 4)
                summary["clips"] += 1
            elif key == LINE_COLOUR:
                want = 3 if direct else ci_bytes
                if len(p) != want:
                    raise Fault("%s: line colour of %d bytes, %d expected" % (where, len(p), want))
            elif key == LINE_WIDTH:
                want = 2 if absolute else 4
                if len(p) != want:
                    raise Fault("%s: line width of %d bytes, %d expected" % (where, len(p), want))
            continue
        if state == "after_pic":
            if key == BEGIN_PICTURE:
                name_string(p, where, "BEGIN PICTURE")
                state = "pic_desc"
                extent = default_extent
                direct = absolute = False
                summary["pictures"] += 1
                continue
            if key == END_METAFILE:
                state = "done"
                continue
            raise Fault("%s after END PICTURE" % where)
    if state != "done":
        raise Fault("the file ends inside a metafile (no END METAFILE)")
    return summary


def main():
    if len(sys.argv) != 2:
        print("usage: cgm_check.py FILE", file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as f:
            data = f.read()
        s = check(data)
    except (OSError, Fault) as e:
        print("invalid: %s" % e)
        return 1
    for w in s["warnings"]:
        print("warning: %s" % w)
    print("valid: %(metafiles)d metafiles %(pictures)d pictures %(polylines)d polylines "
          "%(points)d points %(clips)d clips" % s)
    return 0


if __name__ == "__main__":
    sys.exit(main())
