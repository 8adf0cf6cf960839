#!/usr/bin/env python3
"""No name reaches a shell but through the one function that runs commands.

Usage: commands.py ROOT FOLDER...   (the production folders: the subsystems
and the tools' folder)

Every .cpp and .h under the folders is read with its comments and string
and character literals blanked, and every call of a function that starts a
shell or a program is found: popen and system may be called only inside
FILE_open_command (foundation/files.cpp), the exec family and posix_spawn
only inside run_child (foundation/system_proc.cpp), where the child-process
functions start a named program with its arguments and no shell. Prints
every call found elsewhere, and an allowed function that is missing; exit 1
when there is any.
"""
import os
import re
import sys

ALLOWED = {
    "popen": ("foundation/files.cpp", "FILE_open_command"),
    "system": ("foundation/files.cpp", "FILE_open_command"),
    "exec": ("foundation/system_proc.cpp", "run_child"),
}
CALL = re.compile(r"(?<![\w.>])(?:::\s*|std\s*::\s*)?(popen|system|exec(?:l|lp|le|v|vp|vpe|ve)|"
                  r"posix_spawnp?|fexecve)\s*\(")
FUNCTION = re.compile(r"\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?\{")


def blank(text):
    """The text with comments and literals replaced by blanks (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def bodies(code):
    """(name, start, end) of every brace block that follows a function head."""
    found = []
    for m in FUNCTION.finditer(code):
        depth, j = 0, m.end() - 1
        while j < len(code):
            if code[j] == "{":
                depth += 1
            elif code[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        found.append((m.group(1), m.end() - 1, j))
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[0])
        return 2
    root = os.path.abspath(sys.argv[1])
    faults = []
    seen = set()
    for folder in sys.argv[2:]:
        top = os.path.join(root, folder)
        for dp, _, names in sorted(os.walk(top)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dp, name)
                rel = os.path.relpath(path, root)
                with open(path, errors="replace") as f:
                    code = blank(f.read())
                blocks = bodies(code)
                for m in CALL.finditer(code):
                    word = m.group(1)
                    key = "exec" if word not in ("popen", "system") else word
                    where, func = ALLOWED[key]
                    inside = [b for b in blocks if b[1] < m.start() < b[2]]
                    if rel == where and any(b[0] == func for b in inside):
                        seen.add(key)
                        continue
                    line = code.count("\n", 0, m.start()) + 1
                    faults.append(f"{rel}:{line}: {word} called outside {func} ({where})")
    if "popen" not in seen:
        faults.append("FILE_open_command (foundation/files.cpp) no longer calls popen")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
