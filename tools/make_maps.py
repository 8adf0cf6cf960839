#!/usr/bin/python3
"""Builds the map line files "cont.map", "country.map" and "zor.map" from the
TopoJSON files of the npm packages world-atlas 2.0.2 and us-atlas 3.0.1
(Natural Earth and US Census outlines, public domain).

    make_maps.py WORLD_ATLAS_DIR US_ATLAS_DIR OUT_DIR
    make_maps.py --one FILE.json OBJECT coasts|borders OUT.map [S,N,W,E]

The first form writes the three shipped files into OUT_DIR:
    cont.map     the coasts of land-110m (every ring of the land outline)
    country.map  the borders of countries-110m (arcs shared by two countries)
    zor.map      North America (10 to 85 N, 180 to 40 W): the coasts of
                 land-50m, the borders of countries-50m and the state borders
                 of us-atlas states-10m
The second converts one object of one TopoJSON file: "coasts" writes every
ring of its polygons, "borders" every arc that two of its geometries share;
with a box only the parts inside it.

A map line file is a sequence of big-endian segments: the point count
(unsigned 16 bits), maxlat, minlat, maxlon, minlon (floats), the segment's
byte offset in the file (32 bits), then the points as lat, lon float pairs.
A segment of count 0 ends the file. Lines of more than 65535 points are cut
into several segments that share their joining point.
"""

import json
import os
import struct
import sys

MAX_COUNT = 65535
HEADER = struct.Struct(">H4fi")
ZOR_BOX = (10.0, 85.0, -180.0, -40.0)


class MapError(Exception):
    pass


def load_topology(path):
    try:
        with open(path, encoding="utf-8") as f:
            topo = json.load(f)
    except OSError as e:
        raise MapError(f"cannot read {path}: {e.strerror}")
    except ValueError as e:
        raise MapError(f"{path} is not JSON: {e}")
    if not isinstance(topo, dict) or topo.get("type") != "Topology" or not isinstance(topo.get("arcs"), list):
        raise MapError(f"{path} is not a TopoJSON topology")
    return topo


def decode_arcs(topo):
    """The arcs as lists of (lon, lat): quantised arcs are delta-encoded and
    scaled by the transform; without a transform they are plain positions."""
    tr = topo.get("transform")
    arcs = []
    if tr:
        sx, sy = tr["scale"]
        tx, ty = tr["translate"]
        for arc in topo["arcs"]:
            x = y = 0
            pts = []
            for p in arc:
                x += p[0]
                y += p[1]
                pts.append((x * sx + tx, y * sy + ty))
            arcs.append(pts)
    else:
        for arc in topo["arcs"]:
            arcs.append([(float(p[0]), float(p[1])) for p in arc])
    return arcs


def arc_points(arcs, index):
    """Arc `index`; ~i (that is -i - 1) is arc i reversed."""
    try:
        return arcs[index] if index >= 0 else arcs[~index][::-1]
    except IndexError:
        raise MapError(f"arc {index} does not exist")


def geometries(topo, name):
    objects = topo.get("objects") or {}
    if name not in objects:
        raise MapError(f"no object {name!r} (objects: {', '.join(sorted(objects))})")
    obj = objects[name]
    if obj.get("type") == "GeometryCollection":
        return obj.get("geometries") or []
    return [obj]


def polygon_rings(geom):
    kind = geom.get("type")
    if kind == "Polygon":
        return list(geom.get("arcs") or [])
    if kind == "MultiPolygon":
        return [ring for poly in geom.get("arcs") or [] for ring in poly]
    return []


def geom_arc_indices(geom):
    kind = geom.get("type")
    if kind in ("Polygon", "MultiPolygon"):
        return [i for ring in polygon_rings(geom) for i in ring]
    if kind == "LineString":
        return list(geom.get("arcs") or [])
    if kind == "MultiLineString":
        return [i for line in geom.get("arcs") or [] for i in line]
    return []


def coasts(topo, name):
    """Every ring of the object's polygons as one closed line."""
    arcs = decode_arcs(topo)
    lines = []
    for geom in geometries(topo, name):
        for ring in polygon_rings(geom):
            pts = []
            for index in ring:
                a = arc_points(arcs, index)
                # Consecutive arcs of a ring share their joining point.
                pts.extend(a[1:] if pts else a)
            if len(pts) >= 2:
                lines.append(pts)
    return lines


def borders(topo, name):
    """Every arc that two different geometries of the object use."""
    arcs = decode_arcs(topo)
    users = {}
    for n, geom in enumerate(geometries(topo, name)):
        for index in geom_arc_indices(geom):
            users.setdefault(index if index >= 0 else ~index, set()).add(n)
    return [arc_points(arcs, i) for i in sorted(users) if len(users[i]) >= 2 and len(arcs[i]) >= 2]


def clip(lines, box):
    """The runs of each line inside box (S, N, W, E), each with the point
    before and after it so that the line reaches the box's edge."""
    if box is None:
        return lines
    s, n, w, e = box

    def inside(p):
        return w <= p[0] <= e and s <= p[1] <= n

    out = []
    for pts in lines:
        flags = [inside(p) for p in pts]
        i = 0
        while i < len(pts):
            if not flags[i]:
                i += 1
                continue
            j = i
            while j < len(pts) and flags[j]:
                j += 1
            run = pts[max(i - 1, 0):min(j + 1, len(pts))]
            if len(run) >= 2:
                out.append(run)
            i = j
    return out


def encode(lines):
    """The bytes of a map line file holding `lines` (lists of (lon, lat))."""
    out = bytearray()
    for pts in lines:
        start = 0
        while start < len(pts) - 1:
            piece = pts[start:start + MAX_COUNT]
            lats = [p[1] for p in piece]
            lons = [p[0] for p in piece]
            out += HEADER.pack(len(piece), max(lats), min(lats), max(lons), min(lons), len(out))
            out += struct.pack(f">{2 * len(piece)}f", *[v for p in piece for v in (p[1], p[0])])
            start += len(piece) - 1
    out += HEADER.pack(0, 0, 0, 0, 0, 0)
    return bytes(out)


def write_map(path, lines):
    """Writes through a temporary name so that a failure leaves no half file."""
    tmp = path + ".tmp"
    try:
        with open(tmp, "wb") as f:
            f.write(encode(lines))
        os.replace(tmp, path)
    except OSError as e:
        raise MapError(f"cannot write {path}: {e.strerror}")
    return sum(len(p) for p in lines)


def make_all(world_dir, us_dir, out_dir):
    def topo(d, f):
        return load_topology(os.path.join(d, f))

    land110 = topo(world_dir, "land-110m.json")
    countries110 = topo(world_dir, "countries-110m.json")
    land50 = topo(world_dir, "land-50m.json")
    countries50 = topo(world_dir, "countries-50m.json")
    states = topo(us_dir, "states-10m.json")
    os.makedirs(out_dir, exist_ok=True)
    files = {
        "cont.map": coasts(land110, "land"),
        "country.map": borders(countries110, "countries"),
        "zor.map": clip(coasts(land50, "land"), ZOR_BOX) + clip(borders(countries50, "countries"), ZOR_BOX)
        + clip(borders(states, "states"), ZOR_BOX),
    }
    for name, lines in files.items():
        n = write_map(os.path.join(out_dir, name), lines)
        print(f"{name}: {len(lines)} lines, {n} points")


def parse_box(text):
    try:
        box = tuple(float(v) for v in text.split(","))
    except ValueError:
        box = ()
    if len(box) != 4 or box[0] > box[1] or box[2] > box[3]:
        raise MapError(f"bad box {text!r}: want S,N,W,E")
    return box


def main(argv):
    try:
        if len(argv) in (5, 6) and argv[0] == "--one":
            path, name, kind, out = argv[1:5]
            if kind not in ("coasts", "borders"):
                raise MapError(f"unknown kind {kind!r}: want coasts or borders")
            box = parse_box(argv[5]) if len(argv) == 6 else None
            topo = load_topology(path)
            lines = clip(coasts(topo, name) if kind == "coasts" else borders(topo, name), box)
            n = write_map(out, lines)
            print(f"{out}: {len(lines)} lines, {n} points")
        elif len(argv) == 3:
            make_all(*argv)
        else:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
    except (MapError, KeyError, TypeError, ValueError) as e:
        print(f"make_maps: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
