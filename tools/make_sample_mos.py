#!/usr/bin/python3
"""Writes the bundled sample MOS collective: a short-range GFS MOS product for
a handful of stations, with smooth made-up values, in the wire layout (blank
line between station blocks, "$$" after the product)."""
import math
import sys

STATIONS = [  # id, mean temperature F, dew point depression F, wind dir, wind speed kt
    ("KMSP", 28, 6, 32, 12), ("KDLH", 18, 5, 30, 14), ("KORD", 35, 7, 27, 15),
    ("KDEN", 40, 18, 20, 9), ("KSTL", 42, 8, 23, 11), ("KMCI", 38, 9, 21, 13),
    ("KOMA", 33, 8, 31, 12), ("KDSM", 31, 6, 29, 13), ("KFAR", 14, 4, 33, 16),
    ("KBIS", 12, 5, 32, 15), ("KRAP", 26, 12, 29, 18), ("KMKE", 32, 6, 26, 14),
]
HOURS = [6, 9, 12, 15, 18, 21, 0, 3, 6, 9, 12, 15, 18, 21, 0, 3, 6, 9, 12, 18, 0]


def row(tag, vals, width=3):
    return tag.ljust(4) + "".join(str(v).rjust(width) for v in vals) + " "


def block(sid, tmean, dd, wdir, wspd, k):
    lines = [f"{sid}   GFS MOS GUIDANCE   12/10/2026  0000 UTC"]
    lines.append("DT /DEC  10            /DEC  11                /DEC  12          /")
    lines.append(row("HR", [f"{h:02d}" for h in HOURS]))
    tmp, dpt = [], []
    for i, h in enumerate(HOURS):
        diurnal = 7 * math.sin((h - 15) / 24 * 2 * math.pi)
        trend = -0.25 * i + k % 3
        tmp.append(round(tmean + diurnal + trend))
        dpt.append(round(tmean + diurnal / 3 + trend - dd))
    # Extremes stand under the hours they are valid at: maxima at 00Z,
    # minima at 12Z.
    xn = [""] * 21
    for i, lo, hi, fn in ((6, 3, 7, max), (10, 7, 11, min), (14, 11, 15, max), (18, 15, 19, min), (20, 18, 21, max)):
        xn[i] = fn(tmp[lo:hi])
    lines.append(row("X/N", xn).rstrip())
    lines.append(row("TMP", tmp))
    lines.append(row("DPT", dpt))
    clds = ["CL", "FW", "SC", "BK", "OV"]
    cld = [clds[(i // 3 + k) % 5] for i in range(21)]
    lines.append(row("CLD", cld))
    lines.append(row("WDR", [f"{(wdir + (i % 5) - 2) % 36:02d}" for i in range(21)]))
    lines.append(row("WSP", [f"{max(0, wspd + (i % 4) - 2):02d}" for i in range(21)]))
    p06 = [str((k * 7 + i * 5) % 60) if (i >= 2 and i % 2 == 0) or i >= 18 else "" for i in range(21)]
    lines.append(row("P06", p06).rstrip() + " ")
    p12 = [str((k * 11 + i * 4) % 70) if i in (6, 10, 14, 18, 20) else "" for i in range(21)]
    lines.append(row("P12", p12).rstrip() + " ")
    lines.append(row("TYP", ["S" if t < 33 else "R" for t in tmp]))
    # No ceiling (category 8) under clear, few or scattered skies.
    lines.append(row("CIG", ["8" if cld[i] in ("CL", "FW", "SC") else str(4 + (i + k) % 4) for i in range(21)]))
    lines.append(row("VIS", [str(5 + (i + k) % 3) for i in range(21)]))
    lines.append(row("OBV", ["N" if (i + k) % 4 else "BR" for i in range(21)]))
    return "\n".join(lines)


def main():
    out = ["FOUS21 KWNO 100000", "MAVUSA", ""]
    for k, st in enumerate(STATIONS):
        out.append(block(*st, k))
        out.append("")
    out.append("$$")
    text = "\n".join(out) + "\n"
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
