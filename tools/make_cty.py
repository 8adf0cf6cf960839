#!/usr/bin/python3
"""Builds the city databases "sao.cty", "mos.cty" and "upa.cty" from the
station list of the weather-util data package (ICAO ids, descriptions and
positions in radians), the project's table of MOS stations (mos_stations.txt
beside this script) and, as a check of the positions, the METAR station
list of the xygrib-maps package.

    make_cty.py WEATHER_UTIL_DIR OUT_DIR [--table FILE] [--check FILE]

--table names the table of MOS stations (default: mos_stations.txt beside
this script), --check the second station list (default:
/usr/share/maps/gis/stations_metar.txt.gz; "none" checks nothing).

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

"sao.cty" and "upa.cty" hold every station of weather-util-data with a
position (the source does not tell which stations launch soundings);
"mos.cty" holds its stations of the United States and its territories, the
area of the MOS bulletins, and every station of the table, each marked as a
MOS station ("*" before the priority).

Positions of the MOS stations, in this order:
1. A station of the table lies where the table says (the MOS developers'
   own positions), in all three files. The table lists the MOS stations
   that weather-util-data lacks or misplaces; one that weather-util-data
   lacks, or places outside the United States, also takes its name, state
   and region from the table.
2. Any other station of "mos.cty" lies where weather-util-data says, when
   the second list lacks it or places it within 10 km of that.
3. Where the two lists place it more than 10 km apart, the second list's
   position is taken, in all three files (of the MOS stations on which the
   two disagree, it is the second list that agrees with the MOS
   developers' tables nearly always), and the station is named on the
   standard error, so that the table can be made to settle it.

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

# Two lists that place a station farther apart than this disagree, km.
DISAGREE_KM = 10.0
EARTH_KM = 6371.0
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mos_stations.txt")
CHECK = "/usr/share/maps/gis/stations_metar.txt.gz"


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


def read_table(path):
    """The project's table of MOS stations: id to (lat, lon, name, state,
    region). A line that does not read is an error: the table is ours."""
    table = {}
    with open(path, encoding="ascii") as f:
        for number, raw in enumerate(f, start=1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            try:
                sid, lat, lon, state, region, name = line
                lat, lon = float(lat), float(lon)
            except ValueError:
                raise ValueError("%s:%d: not id lat lon state region name: %s" % (path, number, raw.strip()))
            if not (-90 <= lat <= 90 and -180 <= lon <= 180) or len(sid) > 9 or len(name) > 20 \
                    or len(state) > 2 or len(region) > 2 or sid.upper() in table:
                raise ValueError("%s:%d: a position off the earth, a field too long or a repeated id: %s"
                                 % (path, number, raw.strip()))
            table[sid.upper()] = (lat, lon, name, state, region)
    return table


def read_check(path):
    """The second station list ("ICAO;country;state;lat;lon;elevation;name"
    a line): id to (lat, lon), the first line of an id."""
    check = {}
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        for raw in f:
            field = raw.rstrip("\n").split(";")
            if len(field) < 5 or not field[0].strip():
                continue
            try:
                lat, lon = float(field[3]), float(field[4])
            except ValueError:
                continue
            if -90 <= lat <= 90 and -180 <= lon <= 180:
                check.setdefault(field[0].strip().upper(), (lat, lon))
    return check


def km(a, b):
    """Great-circle distance in km between two (lat, lon) in degrees."""
    la1, lo1, la2, lo2 = (math.radians(v) for v in (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * EARTH_KM * math.asin(min(1.0, math.sqrt(h)))


def place(stations, table, check):
    """The stations of the three files placed by the rules of the module
    text: (all stations, MOS stations, names of the disagreements taken
    from the second list). A station is (id, description, lat, lon, given),
    given the (name, state, region) the table gives it, or None."""
    moved = {}
    disagree = []
    known = set()
    mos = []
    for sid, desc, lat, lon in stations:
        known.add(sid)
        us = describe(sid, desc)[3]
        if sid in table:
            t = table[sid]
            moved[sid] = (t[0], t[1])
            given = None if us else (t[2], t[3], t[4])
            mos.append((sid, desc if us else t[2], t[0], t[1], given))
        elif us:
            if sid in check and km((lat, lon), check[sid]) > DISAGREE_KM:
                disagree.append("%s (%.2f %.2f, the second list %.2f %.2f)"
                                % (sid, lat, lon, check[sid][0], check[sid][1]))
                moved[sid] = check[sid]
                lat, lon = check[sid]
            mos.append((sid, desc, lat, lon, None))
    for sid, t in table.items():
        if sid not in known:
            mos.append((sid, t[2], t[0], t[1], (t[2], t[3], t[4])))
    every = [(sid, desc) + moved.get(sid, (lat, lon)) + (None,) for sid, desc, lat, lon in stations]
    return every, mos, disagree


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
        for sid, desc, lat, lon, given in sorted(stations, key=lambda s: s[0]):
            name, state, region = given if given else describe(sid, desc)[:3]
            token = ("*" if mos_mark else "") + str(prior[sid])
            f.write("%s %s %s %s %s %.4f %.4f %d %d %d\n"
                    % (name, state, region, sid[:9], token, lat, lon, 9999, 99999, 0))
    os.replace(tmp, path)
    return len(stations)


def main(argv):
    args, opts = [], {"--table": TABLE, "--check": CHECK}
    it = iter(argv[1:])
    for a in it:
        if a in opts:
            opts[a] = next(it, None)
            if opts[a] is None:
                args = None
                break
        elif a.startswith("-"):
            args = None
            break
        else:
            args.append(a)
    if args is None or len(args) != 2:
        sys.stderr.write("usage: make_cty.py WEATHER_UTIL_DIR OUT_DIR [--table FILE] [--check FILE|none]\n")
        return 2
    src = os.path.join(args[0], "stations.gz")
    if not os.path.exists(src):
        src = os.path.join(args[0], "stations")
    if not os.path.exists(src):
        sys.stderr.write("make_cty.py: station list not found in %s\n" % args[0])
        return 1
    try:
        table = read_table(opts["--table"])
    except (OSError, ValueError) as e:
        sys.stderr.write("make_cty.py: the table of MOS stations does not read: %s\n" % e)
        return 1
    check = {}
    if opts["--check"] != "none":
        try:
            check = read_check(opts["--check"])
        except OSError as e:
            sys.stderr.write("make_cty.py: no second station list (%s): the positions are not cross-checked; "
                             "scripts/setup.sh installs xygrib-maps\n" % e)
    out = args[1]
    os.makedirs(out, exist_ok=True)
    COUNTRIES.update(country_codes())
    every, mos, disagree = place([s for s in read_stations(src) if len(s[0]) <= 9], table, check)
    for d in disagree:
        sys.stderr.write("make_cty.py: the station lists disagree on %s; the second list's position is taken: "
                         "add the station to %s to settle it\n" % (d, opts["--table"]))
    n_sao = write_cty(os.path.join(out, "sao.cty"), every, False)
    n_upa = write_cty(os.path.join(out, "upa.cty"), every, False)
    n_mos = write_cty(os.path.join(out, "mos.cty"), mos, True)
    print("make_cty.py: %d stations in sao.cty, %d in upa.cty, %d in mos.cty (%d of them placed by %s)"
          % (n_sao, n_upa, n_mos, len(table), os.path.basename(opts["--table"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
