#!/usr/bin/python3
"""Writes the GRIB edition-2 parameter table "grib2_var.lup".

    make_grib2_var.py TABLE_DIR VARIABLE_LUP OUT

TABLE_DIR holds the WMO GRIB2 code tables in their machine-readable form
(Debian's libeccodes-data installs them as
/usr/share/eccodes/definitions/grib2/tables/<version>/): table 4.1 (the
parameter categories of each discipline, files 4.1.<discipline>.table) and
table 4.2 (the parameters of each category, files
4.2.<discipline>.<category>.table, lines "<number> <number> <name> (<units>)").

Every parameter of table 4.2 becomes one line "centre discipline category
number name units long name" for centre 0 (any centre). Parameters that
have a variable of VARIABLE_LUP (the variable table file) carry that
variable's abbreviation as their name, so that they get its variable code;
the others are named p<discipline>_<category>_<number>, which names no
variable. Units are written as one word in the notation of the variable
units ("kg m-2 s-1" becomes "kg/m^2/s"). The local parameters of the
centres whose products the project reads (7, the US National Weather
Service's NCEP, and 161, its multi-radar analysis) come first.

The table is shipped in etc/; this script is run by hand when the code
tables change:

    /usr/bin/python3 tools/make_grib2_var.py \\
        /usr/share/eccodes/definitions/grib2/tables/30 etc/variable.lup etc/grib2_var.lup
"""
import os
import re
import sys

# Parameters (discipline, category, number) that are variables of the
# variable table, by that table's abbreviation.
VARIABLES = {
    (0, 0, 0): 't', (0, 0, 1): 'vtemp', (0, 0, 2): 'theta', (0, 0, 3): 'thetae', (0, 0, 4): 'tmax',
    (0, 0, 5): 'tmin', (0, 0, 6): 'td', (0, 0, 7): 'depr', (0, 0, 8): 'lapr', (0, 0, 9): 'tmpa',
    (0, 0, 10): 'lhtfl', (0, 0, 11): 'shtfl',
    (0, 1, 0): 'shum', (0, 1, 1): 'rh', (0, 1, 2): 'mixrat', (0, 1, 3): 'pwat', (0, 1, 4): 'vapor',
    (0, 1, 5): 'satd', (0, 1, 6): 'evp', (0, 1, 7): 'prate', (0, 1, 8): 'apcp', (0, 1, 9): 'ncpcp',
    (0, 1, 10): 'acpcp', (0, 1, 11): 'snod', (0, 1, 12): 'srweq', (0, 1, 13): 'weasd', (0, 1, 14): 'snoc',
    (0, 1, 15): 'snol', (0, 1, 16): 'snom',
    (0, 2, 0): 'wdir', (0, 2, 1): 'wspd', (0, 2, 2): 'u', (0, 2, 3): 'v', (0, 2, 4): 'strmf',
    (0, 2, 5): 'vpot', (0, 2, 6): 'mntsf', (0, 2, 7): 'sgcvv', (0, 2, 8): 'omega', (0, 2, 9): 'w',
    (0, 2, 10): 'avort', (0, 2, 11): 'absd', (0, 2, 12): 'rvort', (0, 2, 13): 'diverg', (0, 2, 15): 'vucsh',
    (0, 2, 16): 'vvcsh', (0, 2, 17): 'uflx', (0, 2, 18): 'vflx', (0, 2, 19): 'wmixe', (0, 2, 20): 'blydp',
    (0, 3, 0): 'pres', (0, 3, 1): 'prmsl', (0, 3, 2): 'ptend', (0, 3, 4): 'gp', (0, 3, 5): 'hght',
    (0, 3, 6): 'dist', (0, 3, 7): 'hstdv', (0, 3, 8): 'presa', (0, 3, 9): 'gpa', (0, 3, 10): 'den',
    (0, 4, 0): 'nswrs', (0, 4, 1): 'nswrt', (0, 4, 2): 'swavr', (0, 4, 3): 'glrad',
    (0, 5, 0): 'nlwrs', (0, 5, 1): 'nlwrt', (0, 5, 2): 'lwavr',
    (0, 6, 0): 'cice', (0, 6, 1): 'tcdc', (0, 6, 2): 'cdcon', (0, 6, 3): 'lcdc', (0, 6, 4): 'mcdc',
    (0, 6, 5): 'hcdc', (0, 6, 6): 'cwat',
    (0, 7, 0): 'pli', (0, 7, 6): 'cape', (0, 7, 7): 'cin', (0, 7, 8): 'hlcy', (0, 7, 10): 'lift',
    (0, 7, 11): '4lftx',
    (0, 14, 0): 'tozne',
    (0, 19, 0): 'vis', (0, 19, 1): 'albdo', (0, 19, 2): 'tstm', (0, 19, 3): 'mixht',
    (2, 0, 0): 'land', (2, 0, 1): 'sfcr', (2, 0, 2): 'tsoil', (2, 0, 3): 'soilm', (2, 0, 4): 'veg',
    (2, 0, 5): 'watr',
    (10, 0, 0): 'wvsp1', (10, 0, 1): 'wvsp2', (10, 0, 2): 'wvsp3', (10, 0, 3): 'htsgw', (10, 0, 4): 'wvdir',
    (10, 0, 5): 'wvhgt', (10, 0, 6): 'wvper', (10, 0, 7): 'swdir', (10, 0, 8): 'swell', (10, 0, 9): 'swper',
    (10, 0, 10): 'dirpw', (10, 0, 11): 'perpw', (10, 0, 12): 'dirsw', (10, 0, 13): 'persw',
    (10, 1, 0): 'dirc', (10, 1, 1): 'spc', (10, 1, 2): 'uogrd', (10, 1, 3): 'vogrd',
    (10, 2, 0): 'icec', (10, 2, 1): 'icetk', (10, 2, 2): 'diced', (10, 2, 3): 'siced', (10, 2, 4): 'uice',
    (10, 2, 5): 'vice', (10, 2, 6): 'iceg', (10, 2, 7): 'iced',
    (10, 3, 0): 'wtmp', (10, 3, 1): 'dslm',
    (10, 4, 0): 'mthd', (10, 4, 1): 'mtha', (10, 4, 2): 'tthdp', (10, 4, 3): 'salty',
}

# Local parameters: (centre, discipline, category, number, name, units,
# long name).
LOCAL = [
    (7, 0, 1, 192, 'crain', 'code', 'Categorical rain'),
    (7, 0, 1, 193, 'cfrzr', 'code', 'Categorical freezing rain'),
    (7, 0, 1, 194, 'cicep', 'code', 'Categorical ice pellets'),
    (7, 0, 1, 195, 'csnow', 'code', 'Categorical snow'),
    (7, 0, 1, 196, 'cprat', 'kg/m^2/s', 'Convective precipitation rate'),
    (7, 0, 3, 192, 'mslet', 'Pa', 'MSL pressure (Eta model reduction)'),
    (7, 0, 3, 196, 'hpbl', 'm', 'Planetary boundary layer height'),
    (7, 0, 7, 193, '4lftx', 'K', 'Best (4 layer) lifted index'),
    (161, 209, 6, 0, 'precipflag', 'flag', 'Surface precipitation type flag'),
]

WORDS = {
    'numeric': 'numeric', 'proportion': 'proportion', 'fraction': 'fraction', 'dimensionless': '-',
    '-': '-', 'degree true': 'deg', 'degree': 'deg', 'degrees': 'deg', 'deg': 'deg',
}


def units_word(text):
    """Units as one word: exponents with "^", negative powers after "/"."""
    t = text.strip()
    low = t.lower()
    if 'code table' in low:
        return 'code'
    if 'flag table' in low:
        return 'flag'
    if low in WORDS:
        return WORDS[low]
    if re.search(r'\bper\b|CCITT', t):
        return t.replace(' ', '_')[:29]
    up, down = [], []
    for tok in t.split():
        m = re.fullmatch(r'([A-Za-z%]+)(-?)(\d*)', tok)
        if m is None:
            # Already a compound ("m/s", "m2/s", "J/kg"): exponents marked.
            up.append(re.sub(r'([A-Za-z])(\d+)', r'\1^\2', tok))
            continue
        unit, neg, exp = m.groups()
        power = unit if exp in ('', '1') else unit + '^' + exp
        (down if neg else up).append(power)
    word = '*'.join(up) + ''.join('/' + d for d in down)
    word = word.replace(' ', '_')
    return word[:29] if word else '-'


def read_table(path):
    """(number, long name, units) of each line of a code table file."""
    rows = []
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            m = re.match(r'(\d+)\s+\d+\s+(.*?)\s*$', line)
            if m is None:
                continue
            num, text = int(m.group(1)), m.group(2)
            units = ''
            u = re.search(r'\(([^()]*)\)\s*$', text)
            if u is not None:
                units = u.group(1)
                text = text[:u.start()].strip()
            if num == 255 or text.lower().startswith(('reserved', 'missing')) or not text:
                continue
            rows.append((num, text, units))
    return rows


def main():
    table_dir, variable_lup, out = sys.argv[1:4]
    known = set()
    with open(variable_lup) as f:
        for line in f:
            w = line.split()
            if len(w) >= 2:
                known.add(w[1].lower())
    for key, name in VARIABLES.items():
        if name not in known:
            sys.exit('%s of %s is not in %s' % (name, key, variable_lup))

    files = {}
    for name in os.listdir(table_dir):
        m = re.fullmatch(r'4\.2\.(\d+)\.(\d+)\.table', name)
        if m:
            files[(int(m.group(1)), int(m.group(2)))] = os.path.join(table_dir, name)
    categories = {}
    for disc in {d for d, _ in files}:
        path = os.path.join(table_dir, '4.1.%d.table' % disc)
        if os.path.exists(path):
            categories.update({(disc, n): text for n, text, _ in read_table(path)})
    disciplines = {}
    path = os.path.join(table_dir, '0.0.table')
    if os.path.exists(path):
        disciplines = {n: text for n, text, _ in read_table(path)}

    lines = [
        '# GRIB edition-2 parameters: one line each, "centre discipline category number name units long name".',
        '# Centre 0 matches any originating centre; the first matching line wins; a blank line ends the table.',
        '# Names that are variables of variable.lup give that variable\'s code; other parameters get the code',
        '# discipline x 1,000,000 + category x 1000 + number. Written by tools/make_grib2_var.py from the WMO',
        '# GRIB2 code tables 4.1 (categories) and 4.2 (parameters).',
        '#',
        '# Local parameters of centre 7 (NCEP) and 161 (multi-radar analysis)',
    ]
    for row in LOCAL:
        lines.append('%d %d %d %d %s %s %s' % row)
    written = set()
    for (disc, cat) in sorted(files):
        rows = read_table(files[(disc, cat)])
        if not rows:
            continue
        lines.append('# Discipline %d %s, category %d %s' % (disc, disciplines.get(disc, ''), cat,
                                                               categories.get((disc, cat), '')))
        for num, text, units in rows:
            name = VARIABLES.get((disc, cat, num), 'p%d_%d_%d' % (disc, cat, num))
            written.add((disc, cat, num))
            lines.append('0 %d %d %d %s %s %s' % (disc, cat, num, name, units_word(units), text[:79]))
    missing = set(VARIABLES) - written
    if missing:
        sys.exit('no code table line for %s' % sorted(missing))
    with open(out, 'w') as f:
        f.write('\n'.join(line.rstrip() for line in lines) + '\n')


if __name__ == '__main__':
    main()
