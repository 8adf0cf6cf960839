#!/usr/bin/env python3
"""The subsystems stand on floors: a production file includes headers of its
own folder and of the folders below it, never of one above it.

Usage: layers.py ROOT FLOOR...   (the floors lowest first, as the top-level
CMakeLists.txt lists them in ZOR_SUBSYSTEMS)

Every .cpp and .h under a floor's folder and every public record header
include/<floor>.h is read; each #include "..." is found the way the compiler
finds it (beside the including file, then in include/, then from ROOT) and
charged to the folder that owns the header. Prints every include that climbs
and every source folder or public header that belongs to no floor; exit 1
when there is any. Headers in angle brackets and quoted names found nowhere
in the tree (system headers) are not charged. A program's own file (one
that defines main, such as driver/main.cpp) is not part of the library:
it stands on the top floor, whose start-up every program calls.
"""
import os
import re
import sys

SKIP = {"tests", "bench", "fuzz", "tools", "build", "etc", "data", "scripts", "include"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
MAIN = re.compile(r'^int\s+main\s*\(', re.M)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[0])
        return 2
    root = os.path.abspath(sys.argv[1])
    floors = sys.argv[2:]
    rank = {f: i for i, f in enumerate(floors)}
    faults = []

    def owner(path):
        rel = os.path.relpath(path, root)
        top = rel.split(os.sep)[0]
        if top == "include":
            return os.path.splitext(os.path.basename(rel))[0]
        return top

    files = []
    for entry in sorted(os.listdir(root)):
        full = os.path.join(root, entry)
        if not os.path.isdir(full) or entry in SKIP or entry.startswith("."):
            continue
        sources = [os.path.join(dp, n) for dp, _, fs in os.walk(full) for n in fs if n.endswith((".cpp", ".h"))]
        if not sources:
            continue
        if entry not in rank:
            faults.append(f"{entry}/: a source folder on no floor")
            continue
        files += sorted(sources)
    for n in sorted(os.listdir(os.path.join(root, "include"))):
        if not n.endswith(".h"):
            continue
        if os.path.splitext(n)[0] not in rank:
            faults.append(f"include/{n}: a public header of no floor")
            continue
        files.append(os.path.join(root, "include", n))

    for path in files:
        src = owner(path)
        with open(path, errors="replace") as f:
            text = f.read()
        if MAIN.search(text):
            src = floors[-1]
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            for base in (os.path.dirname(path), os.path.join(root, "include"), root):
                target = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(target):
                    break
            else:
                continue
            dst = owner(target)
            if dst in rank and rank[dst] > rank[src]:
                faults.append(f"{os.path.relpath(path, root)}:{number}: includes \"{name}\" "
                              f"of {dst} (floor {rank[dst]}) from {src} (floor {rank[src]})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the floors: {' < '.join(floors)}")
        return 1
    print(f"{len(files)} files on {len(floors)} floors: {' < '.join(floors)}; no include climbs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
