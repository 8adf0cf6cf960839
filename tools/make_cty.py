#!/usr/bin/python3
"""Builds the city databases "sao.cty", "mos.cty" and "upa.cty" from the
station list of the weather-util data package (ICAO ids, descriptions and
positions in radians).

    make_cty.py WEATHER_UTIL_DIR OUT_DIR

One station per line, ten fields separated by blanks:
    name state region id priority lat lon elevation wmo count

What the source does not give is written as missing: elevation 9999 (read
back as -9999), WMO number 99999 (no number), count 0, state "--" when the
description names none. The plot priority is made by thinning: a station
gets priority 1 when no station of priority 1 lies within 6 degrees, 2 when
none of priority 1 or 2 lies within 3 degrees, and so on down to 0.375
degrees for priority 5; every other station gets 6. Stations whose
description says "International" are considered first, so that the larger
airports are the ones that show on wide maps.

"sao.cty" and "upa.cty" hold every station with a position (the source
does not tell which stations launch soundings); "mos.cty" holds the
stations of the United States and its territories, the area of the MOS
bulletins, each marked as a MOS station ("*" before the priority).

The region is the two-letter code of the country that ends the station's
description (an ISO 3166 code, or a country name looked up in the ISO 3166
list of Debian's iso-codes, or in the table of the source's own spellings
below); "--" when the description names no known country. The ICAO letters
of the id are never taken for it: they are no country code ("US..." ids are
Russian stations).
"""
import gzip
import json
import math
import os
import re
import sys

SPACING = [6.0, 3.0, 1.5, 0.75, 0.375]  # degrees, priorities 1 to 5
US_NAMES = ("United States", "United States of America", "US")
ISO_3166 = "/usr/share/iso-codes/json/iso_3166-1.json"

# Country names as the source spells them where the ISO list names the
# country otherwise.
SOURCE_COUNTRIES = {
    "Russia": "RU",
    "Turkey": "TR",
    "Korea, South": "KR",
    "Korea, North": "KP",
    "Swaziland": "SZ",
    "Cote D'Ivoire": "CI",
    "Cape Verde": "CV",
    "Reunion": "RE",
    "Macau": "MO",
    "Brunei": "BN",
    "Saint Helena": "SH",
    "Islas Malvinas": "FK",
    "Micronesia, Federated States Of": "FM",
    "Congo, Democratic Republic Of The": "CD",
    "Congo, Republic Of The": "CG",
}

# Known errors of the source, corrected field by field.
CORRECTIONS = {
    # Northway Airport, Alaska, lies at 141.93 W; the source gives an
    # eastern longitude, which puts it in Siberia.
    "PAOR": {"lon": -141.929},
}


def country_codes(path=ISO_3166):
    """Lower-case country names of the ISO 3166 list to their codes."""
    codes = {}
    try:
        with open(path, encoding="utf-8") as f:
            for c in json.load(f)["3166-1"]:
                for key in ("name", "common_name", "official_name"):
                    if key in c:
                        codes[c[key].lower()] = c["alpha_2"]
    except (OSError, ValueError, KeyError):
        sys.stderr.write("make_cty.py: no ISO 3166 country list at %s; countries named in full are unknown\n"
                         % path)
    for name, code in SOURCE_COUNTRIES.items():
        codes[name.lower()] = code
    return codes


COUNTRIES = {}


def read_stations(path):
    """Yields (id, description, lat, lon) for the sections with a position."""
    opener = gzip.open if path.endswith(".gz") else open
    sid = desc = loc = None
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("#"):
                continue
            m = re.match(r"^\[([A-Za-z0-9]+)\]$", line)
            if m:
                if sid and loc:
                    yield sid, desc or "", loc[0], loc[1]
                sid, desc, loc = m.group(1).upper(), None, None
                continue
            if sid is None or "=" not in line:
                continue
            key, value = (s.strip() for s in line.split("=", 1))
            if key == "description":
                desc = value
            elif key == "location":
                m = re.match(r"^\(\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\)$", value)
                if m:
                    lat = math.degrees(float(m.group(1)))
                    lon = math.degrees(float(m.group(2)))
                    if -90 <= lat <= 90 and -180 <= lon <= 180:
                        loc = (lat, lon)
    if sid and loc:
        yield sid, desc or "", loc[0], loc[1]


def word(text, width):
    """One upper-case word of at most width characters."""
    w = re.sub(r"[^A-Z0-9_.-]", "", re.sub(r"\s+", "_", text.strip().upper()))
    w = w.strip("_")[:width].rstrip("_")
    return w


def describe(sid, desc):
    """Name, state, region and whether the station lies in the MOS area."""
    parts = [p.strip() for p in desc.split(",") if p.strip()]
    name = word(parts[0].split("/")[0], 20) if parts else ""
    if not name or desc.lower().startswith("unknown station"):
        name = sid
    state = "--"
    region = country_of(desc, parts)
    if region != "--" and len(parts) >= 3 and re.fullmatch(r"[A-Z]{2}", parts[-2]):
        state = parts[-2]
    return name, state, region, region == "US"


def country_of(desc, parts):
    """The two-letter code of the country a description ends with."""
    m = re.match(r"(?i)^unknown station in (.+)$", desc.strip())
    if m:
        candidates = [m.group(1).strip()]
    else:
        # "Korea, South": the country's name may hold a comma itself.
        candidates = [", ".join(parts[-2:])] if len(parts) >= 2 else []
        candidates += parts[-1:]
    for country in candidates:
        if country in US_NAMES:
            return "US"
        if re.fullmatch(r"[A-Z]{2}", country):
            return country
        code = COUNTRIES.get(country.lower())
        if code:
            return code
    return "--"


def correct(station):
    """The station with the known errors of the source corrected."""
    sid, desc, lat, lon = station
    fix = CORRECTIONS.get(sid, {})
    return sid, desc, fix.get("lat", lat), fix.get("lon", lon)


def priorities(stations):
    """Priority per station id by thinning (see the module text)."""
    order = sorted(stations, key=lambda s: ("international" not in s[1].lower(), s[0]))
    prior = {}
    for level, space in enumerate(SPACING, start=1):
        cells = {}

        def cell(lat, lon):
            return (int(math.floor(lat / space)), int(math.floor(lon / space)))

        def near(lat, lon):
            ci, cj = cell(lat, lon)
            for di in (-1, 0, 1):
                for dj in (-1, 0, 1):
                    for (la, lo) in cells.get((ci + di, cj + dj), ()):
                        dlon = abs(lon - lo)
                        dlon = min(dlon, 360 - dlon) * math.cos(math.radians((lat + la) / 2))
                        if (lat - la) ** 2 + dlon ** 2 < space * space:
                            return True
            return False

        # Stations kept at the levels before are in place first.
        for s in order:
            if s[0] in prior:
                cells.setdefault(cell(s[2], s[3]), []).append((s[2], s[3]))
        for s in order:
            if s[0] in prior or near(s[2], s[3]):
                continue
            prior[s[0]] = level
            cells.setdefault(cell(s[2], s[3]), []).append((s[2], s[3]))
    for s in stations:
        prior.setdefault(s[0], 6)
    return prior


def write_cty(path, stations, mos_mark):
    prior = priorities(stations)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        for sid, desc, lat, lon in sorted(stations, key=lambda s: s[0]):
            name, state, region, _ = describe(sid, desc)
            token = ("*" if mos_mark else "") + str(prior[sid])
            f.write("%s %s %s %s %s %.4f %.4f %d %d %d\n"
                    % (name, state, region, sid[:9], token, lat, lon, 9999, 99999, 0))
    os.replace(tmp, path)
    return len(stations)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_cty.py WEATHER_UTIL_DIR OUT_DIR\n")
        return 2
    src = os.path.join(argv[1], "stations.gz")
    if not os.path.exists(src):
        src = os.path.join(argv[1], "stations")
    if not os.path.exists(src):
        sys.stderr.write("make_cty.py: station list not found in %s\n" % argv[1])
        return 1
    out = argv[2]
    os.makedirs(out, exist_ok=True)
    COUNTRIES.update(country_codes())
    stations = [correct(s) for s in read_stations(src) if len(s[0]) <= 9]
    mos = [s for s in stations if describe(s[0], s[1])[3]]
    n_sao = write_cty(os.path.join(out, "sao.cty"), stations, False)
    n_upa = write_cty(os.path.join(out, "upa.cty"), stations, False)
    n_mos = write_cty(os.path.join(out, "mos.cty"), mos, True)
    print("make_cty.py: %d stations in sao.cty, %d in upa.cty, %d in mos.cty" % (n_sao, n_upa, n_mos))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
