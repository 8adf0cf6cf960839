#!/usr/bin/python3
"""Writes sample short-range GFS MOS collectives with smooth made-up values,
in the wire layout (blank line between station blocks, "$$" after each
product).

    make_sample_mos.py [OUT]
        the bundled twelve-station sample (data/sample/26121000.mos)
    make_sample_mos.py -cty MOS_CTY [-n N] [-prior P] [-date YYMMDDHH] [OUT]
        stations of the city database MOS_CTY (the project's "mos.cty")
        inside the contiguous United States: those of plot priority P or
        less (default: every priority), the N best of them (default: all),
        best priority first and then by id; in products of at most 100
        stations under the headings FOUS21 to FOUS26. The values are smooth
        functions of the position and the forecast hour: temperatures
        falling to the north with a wave across the country, a low moving
        east with winds turning around it and rain, snow and cloud near it.
        The bulletin date defaults to 26120900 (0 or 12 UTC cycles).

OUT defaults to the standard output. The exit status is 0 when written, 1
for a database that cannot be read or holds no station of the area, 2 for
bad arguments.
"""
import datetime
import math
import sys

STATIONS = [  # id, mean temperature F, dew point depression F, wind dir, wind speed kt
    ("KMSP", 28, 6, 32, 12), ("KDLH", 18, 5, 30, 14), ("KORD", 35, 7, 27, 15),
    ("KDEN", 40, 18, 20, 9), ("KSTL", 42, 8, 23, 11), ("KMCI", 38, 9, 21, 13),
    ("KOMA", 33, 8, 31, 12), ("KDSM", 31, 6, 29, 13), ("KFAR", 14, 4, 33, 16),
    ("KBIS", 12, 5, 32, 15), ("KRAP", 26, 12, 29, 18), ("KMKE", 32, 6, 26, 14),
]
# Forecast hours of the 21 columns of short-range GFS guidance.
FHOURS = [6 + 3 * i for i in range(19)] + [66, 72]
# The contiguous United States: latitude and longitude limits.
AREA = (24.0, 50.0, -125.5, -66.0)
MONTHS = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()
PER_PRODUCT = 100


def row(tag, vals, width=3):
    return tag.ljust(4) + "".join(str(v).rjust(width) for v in vals) + " "


def date_row(date):
    """The "DT" row: a "/" and the new day's month and day over the first
    digit of every 00 UTC column, a bare "/" over the last column."""
    line = list("DT /%s %3d" % (MONTHS[date.month - 1], date.day))
    for i, fh in enumerate(FHOURS):
        valid = date + datetime.timedelta(hours=fh)
        if valid.hour != 0:
            continue
        at = 5 + 3 * i
        text = "/" if i == len(FHOURS) - 1 else "/%s %3d" % (MONTHS[valid.month - 1], valid.day)
        line.extend(" " * (at - len(line)))
        line[at:at + len(text)] = text
    return "".join(line)


def extremes(tmp, date):
    """The "X/N" (0 UTC) or "N/X" (12 UTC) row: the extreme of each day or
    night stands under the hour it is valid at, maxima at 00 UTC and minima
    at 12 UTC, over the hours of the half day before."""
    xn = [""] * 21
    for i, fh in enumerate(FHOURS):
        valid = (date.hour + fh) % 24
        if fh < 24 or valid not in (0, 12):
            continue
        window = [tmp[j] for j, f in enumerate(FHOURS) if fh - 12 < f <= fh]
        xn[i] = max(window) if valid == 0 else min(window)
    return row("X/N" if date.hour == 0 else "N/X", xn).rstrip()


def block(sid, tmean, dd, wdir, wspd, k):
    lines = [f"{sid}   GFS MOS GUIDANCE   12/10/2026  0000 UTC"]
    lines.append("DT /DEC  10            /DEC  11                /DEC  12          /")
    hours = [(fh % 24) for fh in FHOURS]
    lines.append(row("HR", [f"{h:02d}" for h in hours]))
    tmp, dpt = [], []
    for i, h in enumerate(hours):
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


def twelve_stations():
    out = ["FOUS21 KWNO 100000", "MAVUSA", ""]
    for k, st in enumerate(STATIONS):
        out.append(block(*st, k))
        out.append("")
    out.append("$$")
    return "\n".join(out) + "\n"


# ---- collectives from the station database ----

def read_cty(path, prior_limit):
    """(priority, id, lat, lon) of the database's stations inside AREA with
    a four-letter id and a priority of at most prior_limit."""
    stations = []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            tok = line.split()
            if len(tok) < 7:
                continue
            try:
                prior = int(tok[4].strip("*"))
                lat, lon = float(tok[5]), float(tok[6])
            except ValueError:
                continue
            sid = tok[3]
            if len(sid) != 4 or not sid.isalnum() or prior > prior_limit:
                continue
            if AREA[0] <= lat <= AREA[1] and AREA[2] <= lon <= AREA[3]:
                stations.append((prior, sid, lat, lon))
    stations.sort()
    return stations


def low_centre(fh):
    """Latitude and longitude of the low at forecast hour fh."""
    return 37.0 + 0.06 * fh, -104.0 + 0.3 * fh


def weather(lat, lon, fh, valid_hour):
    """Temperature, dew point (F), wind direction (degrees, from), speed
    (knots) and the low's nearness (0 to 1) at a place and forecast hour."""
    clat, clon = low_centre(fh)
    # Distances in km east and north of the low.
    dx = (lon - clon) * 111.2 * math.cos(math.radians(0.5 * (lat + clat)))
    dy = (lat - clat) * 111.2
    r = math.hypot(dx, dy)
    near = math.exp(-(r / 700.0) ** 2)
    # Counter-clockwise flow around the low with some inflow, on a westerly.
    r0 = 600.0
    speed = 25.0 * (r / r0) * math.exp(1.0 - r / r0)
    u, v = 9.0, 0.0
    if r > 1.0:
        u += speed * (-dy / r - 0.3 * dx / r)
        v += speed * (dx / r - 0.3 * dy / r)
    wspd = math.hypot(u, v)
    wdir = math.degrees(math.atan2(-u, -v)) % 360.0
    # Warm south and east, a wave across the country, a day-night swing
    # that is larger in the dry west, warm air ahead of the low.
    wave = 6.0 * math.sin(math.radians((lon + 125.0) * 6.0)) * math.cos(math.radians((lat - 24.0) * 7.0))
    dry = 0.5 + 0.5 * math.sin(math.radians((lon + 125.0) * 3.0 + 180.0))
    diurnal = (5.0 + 6.0 * dry) * math.sin((valid_hour - 15) / 24 * 2 * math.pi + math.radians(lon + 90.0))
    ahead = 8.0 * near * math.tanh(dx / 300.0)
    t = 72.0 - 1.6 * (lat - 24.0) + wave + diurnal + ahead
    td = t - (4.0 + 18.0 * dry) * (1.0 - 0.7 * near)
    return t, td, wdir, wspd, near


def cty_block(sid, lat, lon, date):
    lines = ["%s   GFS MOS GUIDANCE  %2d/%02d/%04d  %02d00 UTC"
             % (sid, date.month, date.day, date.year, date.hour)]
    lines.append(date_row(date))
    hours = [(date.hour + fh) % 24 for fh in FHOURS]
    lines.append(row("HR", [f"{h:02d}" for h in hours]))
    tmp, dpt, wdr, wsp, near = [], [], [], [], []
    for fh, h in zip(FHOURS, hours):
        t, td, d, s, n = weather(lat, lon, fh, h)
        tmp.append(round(t))
        dpt.append(min(round(td), round(t)))
        wdr.append(f"{round(d / 10) % 36:02d}")
        wsp.append(f"{min(98, round(s)):02d}")
        near.append(n)
    lines.append(extremes(tmp, date))
    lines.append(row("TMP", tmp))
    lines.append(row("DPT", dpt))
    clds = ["CL", "FW", "SC", "BK", "OV"]
    cld = [clds[min(4, int(n * 6))] for n in near]
    lines.append(row("CLD", cld))
    lines.append(row("WDR", wdr))
    lines.append(row("WSP", wsp))
    # 6-hour probabilities under the columns 6 hours apart from the cycle,
    # 12-hour ones under those 12 hours apart.
    pop = [min(100, round(95 * n)) for n in near]
    p06 = [str(p) if fh % 6 == 0 and fh >= 12 else "" for p, fh in zip(pop, FHOURS)]
    p12 = [str(min(100, p + 5)) if fh % 12 == 0 and fh >= 24 else "" for p, fh in zip(pop, FHOURS)]
    lines.append(row("P06", p06).rstrip() + " ")
    lines.append(row("P12", p12).rstrip() + " ")
    lines.append(row("TYP", ["S" if t < 32 else "Z" if t < 34 else "R" for t in tmp]))
    lines.append(row("CIG", ["8" if c in ("CL", "FW", "SC") else str(max(2, 7 - int(n * 5))) for c, n in zip(cld, near)]))
    lines.append(row("VIS", [str(7 if n < 0.4 else 5 if n < 0.7 else 3) for n in near]))
    lines.append(row("OBV", ["N" if n < 0.6 else "BR" for n in near]))
    return "\n".join(lines)


def cty_collective(stations, date):
    out = []
    for k, (_, sid, lat, lon) in enumerate(stations):
        if k % PER_PRODUCT == 0:
            if k:
                out.append("$$")
                out.append("")
            out.append("FOUS2%d KWNO %02d%02d00" % (k // PER_PRODUCT % 6 + 1, date.day, date.hour))
            out.append("MAVUSA")
            out.append("")
        out.append(cty_block(sid, lat, lon, date))
        out.append("")
    out.append("$$")
    return "\n".join(out) + "\n"


def usage(msg):
    sys.stderr.write("make_sample_mos.py: %s\n" % msg)
    sys.stderr.write(__doc__)
    return 2


def main(argv):
    args = argv[1:]
    cty, count, prior, date, out = None, None, 9, "26120900", None
    while args:
        a = args.pop(0)
        if a in ("-cty", "-n", "-prior", "-date"):
            if not args:
                return usage("%s needs a value" % a)
            val = args.pop(0)
            try:
                if a == "-cty":
                    cty = val
                elif a == "-n":
                    count = int(val)
                    if count < 1:
                        raise ValueError
                elif a == "-prior":
                    prior = int(val)
                else:
                    date = val
            except ValueError:
                return usage("bad value for %s: %s" % (a, val))
        elif a.startswith("-") and a != "-":
            return usage("unknown option %s" % a)
        elif out is None:
            out = a
        else:
            return usage("more than one output file")
    if cty is None:
        if count is not None or date != "26120900" or prior != 9:
            return usage("-n, -prior and -date need -cty")
        text = twelve_stations()
    else:
        try:
            when = datetime.datetime.strptime(date, "%y%m%d%H")
        except ValueError:
            return usage("bad date %s (YYMMDDHH)" % date)
        if when.hour not in (0, 12):
            return usage("the cycle of %s is not 00 or 12 UTC" % date)
        try:
            stations = read_cty(cty, prior)
        except OSError as e:
            sys.stderr.write("make_sample_mos.py: cannot read %s: %s\n" % (cty, e.strerror))
            return 1
        if not stations:
            sys.stderr.write("make_sample_mos.py: no station of the contiguous US in %s\n" % cty)
            return 1
        if count is not None:
            stations = stations[:count]
        text = cty_collective(stations, when)
    if out is None or out == "-":
        sys.stdout.write(text)
    else:
        with open(out, "w", encoding="ascii") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
