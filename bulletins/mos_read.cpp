// MOS decoding: model selection from the resources, the bulletin-file
// handle every MOS decoder shares, the report initialisers and the surface
// MOS decoder.
//
// Surface MOS bulletins of the current models (ETA/NAM, AVN/GFS, MRF/GFSX)
// are tables of right-aligned cells: 3 characters wide from column 4 for
// the 3-hourly guidance, 4 characters wide (a '|' between days) from
// column 4 for the 12-hourly guidance. Every row is read cell by cell, so
// a value sits in the slot of the column it is printed under, whatever the
// cycle of the product puts there (12-hour periods end at other columns in
// Pacific and 12 UTC products). The old NGM layout is read by its own
// column table.

#include "bulletins/mos_read.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "bulletins/mos_model.h"
#include "bulletins/mos_read_internal.h"
#include "bulletins/par_tool.h"
#include "bulletins/scanp.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "variables/var_tool.h"

namespace {

constexpr int kModelStrMax = 19;

struct State {
    int output = 0;
    int miss_dash = 0;
    int num = -1;   // station number of the previous MOS_read call
    long pos = 0;   // position of the tag line that call found
    // The file and line of the last row found cut by the end of its file:
    // the warning is given once, however often the station is read.
    PAR_stamp cut_file{};
    long cut_pos = -1;
    // The damaged values already told of (file, line and column).
    std::set<std::string> told_damage;
    long open_count = 0;
    long start_count = 0;
};

State st;

void set_model_str(const char* str) {
    if ((int)std::strlen(str) > kModelStrMax)
        MESS_print(M_WARN, "Model name cut to %d characters: %s\n", kModelStrMax, str);
    char buf[kModelStrMax + 1];
    zor_strlcpy(buf, str, sizeof buf);
    VAR_set_model_str(buf);
}

// ---- row tables ----

using Field = int (MOS_report::*)[25];

enum class Kind {
    num,      // one number per field
    pair,     // two numbers separated by '/'
    letter,   // one character of the field, at `letter`
    tstorm,   // thunderstorm pair cells: number, then '/' at the start of the slot's cell
    typ,      // precipitation type letter anywhere in the cell
    obv,      // obstruction code of one or two letters
};

enum Rule { none = 0, r999, r99, r9, dir };

struct Row {
    const char* label;
    const char* alt;  // second accepted label, or nullptr
    int len;          // characters compared
    Field f1;
    Field f2;
    int n;  // fields; 0 takes the model's column count
    int col0, cstep;
    int slot0, sstep;
    Kind kind;
    const char* pat;
    Rule rule1, rule2;
    int letter;       // position within the field for Kind::letter
    char from, to;    // letter replaced ('\0': none)
    bool closing;
};

// Old NGM layout: each quantity at its own columns.
constexpr Row kNgmRows[] = {
    {"MX/MN", "MN/MX", 5, &MOS_report::ext_t, nullptr, 4, 24, 12, 6, 4, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"TEMP", nullptr, 4, &MOS_report::t, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"DEWPT", nullptr, 5, &MOS_report::td, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"CLDS", nullptr, 4, &MOS_report::cover, nullptr, 19, 6, 3, 0, 1, Kind::letter, "%<3S", none, none, 1, 'X', ' ', false},
    {"WDIR", nullptr, 4, &MOS_report::w_dir, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", dir, none, 0, 0, 0, false},
    {"WSPD", nullptr, 4, &MOS_report::w_spd, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r99, none, 0, 0, 0, false},
    {"POP06", nullptr, 5, &MOS_report::pop6, nullptr, 9, 12, 6, 2, 2, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"POP12", nullptr, 5, &MOS_report::pop12, nullptr, 9, 12, 6, 2, 2, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"QPF", nullptr, 3, &MOS_report::qpf6, &MOS_report::qpf12, 9, 12, 6, 2, 2, Kind::pair, "%1! !D/%1! !D", none, none, 0, 0, 0, false},
    {"TSV06", nullptr, 5, &MOS_report::pot6, &MOS_report::post6, 9, 9, 6, 2, 2, Kind::pair, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"TSV12", nullptr, 5, &MOS_report::pot12, &MOS_report::post12, 4, 15, 12, 4, 4, Kind::pair, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"PTYPE", nullptr, 5, &MOS_report::ptype, nullptr, 19, 8, 3, 0, 1, Kind::letter, "%<1S", none, none, 0, 0, 0, false},
    {"SNOW", nullptr, 3, &MOS_report::qsf6, &MOS_report::qsf12, 9, 12, 6, 2, 2, Kind::pair, "%1D/%1D", none, none, 0, 0, 0, false},
    {"CIG", nullptr, 3, &MOS_report::hght, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r9, none, 0, 0, 0, false},
    {"VIS", nullptr, 3, &MOS_report::vis, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r9, none, 0, 0, 0, false},
    {"OBVIS", nullptr, 5, &MOS_report::obvis, nullptr, 19, 6, 3, 0, 1, Kind::letter, "%<3S", none, none, 2, 0, 0, true},
};

// 3-hourly guidance of ETA, NAM, AVN and GFS: every row cell by cell,
// cells of 3 characters from column 4, one per forecast column.
#define CELL3 0, 4, 3, 0, 1
constexpr Row kEtaRows[] = {
    {"X/N", "N/X", 3, &MOS_report::ext_t, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"TMP ", nullptr, 4, &MOS_report::t, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"DPT ", nullptr, 4, &MOS_report::td, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"CLD ", nullptr, 4, &MOS_report::cover, nullptr, CELL3, Kind::letter, "%<3S", none, none, 1, 'X', ' ', false},
    {"WDR ", nullptr, 4, &MOS_report::w_dir, nullptr, CELL3, Kind::num, "%<3D", dir, none, 0, 0, 0, false},
    {"WSP ", nullptr, 4, &MOS_report::w_spd, nullptr, CELL3, Kind::num, "%<3D", r99, none, 0, 0, 0, false},
    {"P06 ", nullptr, 4, &MOS_report::pop6, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"P12 ", nullptr, 4, &MOS_report::pop12, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"Q06", nullptr, 3, &MOS_report::qpf6, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"Q12", nullptr, 3, &MOS_report::qpf12, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"T06", nullptr, 3, &MOS_report::pot6, &MOS_report::post6, CELL3, Kind::tstorm, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"T12", nullptr, 3, &MOS_report::pot12, &MOS_report::post12, CELL3, Kind::tstorm, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"SNW", nullptr, 3, &MOS_report::qsf12, nullptr, CELL3, Kind::num, "%<3D", none, none, 0, 0, 0, false},
    {"CIG", nullptr, 3, &MOS_report::hght, nullptr, CELL3, Kind::num, "%<3D", r9, none, 0, 0, 0, false},
    {"VIS", nullptr, 3, &MOS_report::vis, nullptr, CELL3, Kind::num, "%<3D", r9, none, 0, 0, 0, false},
    {"OBV ", nullptr, 4, &MOS_report::obvis, nullptr, CELL3, Kind::obv, "%<3S", none, none, 0, 0, 0, true},
};
// AVN and GFS read the same rows and the precipitation type.
constexpr Row kTypRow3 = {"TYP ", nullptr, 4, &MOS_report::ptype, nullptr, CELL3, Kind::typ, "%<3S", none, none, 0, 0, 0, false};

// 12-hourly guidance of MRF and GFSX: cells of 4 characters from column 4.
#define CELL4 0, 4, 4, 0, 1
constexpr Row kMrfRows[] = {
    {"X/N", "N/X", 3, &MOS_report::ext_t, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"TMP ", nullptr, 4, &MOS_report::t, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"DPT ", nullptr, 4, &MOS_report::td, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"CLD ", nullptr, 4, &MOS_report::cover, nullptr, CELL4, Kind::letter, "%<3S", none, none, 1, 'P', 'S', false},
    {"WND ", nullptr, 4, &MOS_report::w_spd, nullptr, 0, 5, 4, 0, 1, Kind::num, "%<2D", r99, none, 0, 0, 0, false},
    {"P12 ", nullptr, 4, &MOS_report::pop12, nullptr, CELL4, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"Q12", nullptr, 3, &MOS_report::qpf12, nullptr, CELL4, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"TYP ", nullptr, 4, &MOS_report::ptype, nullptr, CELL4, Kind::typ, "%<3S", none, none, 0, 0, 0, false},
};
// GFSX only: snowfall category.
constexpr Row kSnwRow4 = {"SNW", nullptr, 3, &MOS_report::qsf12, nullptr, CELL4, Kind::num, "%<3D", none, none, 0, 0, 0, false};

inline int apply_rule(Rule r, int v) {
    if (v == ZOR_MISS) return v;
    switch (r) {
        case r999: return v == 999 ? ZOR_MISS : v;
        case r99: return v == 99 ? ZOR_MISS : v;
        case r9: return v == 9 ? ZOR_MISS : v;
        case dir: return v > 98 ? ZOR_MISS : v * 10;
        default: return v;
    }
}

// Obstruction to vision in the 3 columns of a cell from col, blanks
// removed: one-letter codes as they stand; the two-letter codes of the
// current guidance by their meaning (fog and mist 'F', haze 'H', blowing
// phenomena 'B'), others by their first letter; a blank when the cell is
// empty. The letters are kept in registers, not in a text.
int obv_code(const char* line, int len, int col) {
    unsigned char first = 0, second = 0;
    int size = 0;
    for (int k = col; k < col + 3 && k < len; k++) {
        const unsigned char c = (unsigned char)line[k];
        if (c == ' ') continue;
        if (size == 0) first = c;
        if (size == 1) second = c;
        size++;
    }
    if (size == 0) return ' ';
    if (size == 2) {
        if ((first == 'F' && second == 'G') || (first == 'B' && second == 'R')) return 'F';
        if (first == 'H' && second == 'Z') return 'H';
        if (first == 'B' && second == 'L') return 'B';
    }
    return first;
}

// The first character other than a blank in the 3 columns of a cell from
// col, or a blank when there is none.
unsigned char cell_first(const char* line, int len, int col) {
    const int end = col + 3 < len ? col + 3 : len;
    for (int k = col; k < end; k++)
        if (line[k] != ' ') return (unsigned char)line[k];
    return ' ';
}

// A row pattern that the fast number reader reads: "%<wD", "%<w!   !D"
// (blanks for missing) or the pair "%<3D/%<2D". Width 0: read by scanp.
struct FastPattern {
    int width = 0;
    bool blank = false;
    int width2 = 0;  // the second number of a pair
};

constexpr FastPattern fast_pattern(const char* pat) {
    const std::string_view p(pat);
    if (p == "%<3D") return {3, false, 0};
    if (p == "%<2D") return {2, false, 0};
    if (p == "%<3!   !D") return {3, true, 0};
    if (p == "%<3D/%<2D") return {3, false, 2};
    return {};
}

// The rows of a layout with what is worked out once for each: the fast
// pattern, and for every first character of a line the rows whose label
// (or second label) begins with it, so that a line is compared with those
// few rows only.
constexpr int kMaxRows = 32;
struct Layout {
    const Row* rows[kMaxRows] = {};
    FastPattern fast[kMaxRows] = {};
    int count = 0;
    uint32_t first[256] = {};
};

template <size_t N>
constexpr Layout make_layout(const Row (&rows)[N], const Row* extra) {
    Layout l;
    auto add = [&](const Row* r) {
        const int k = l.count++;
        l.rows[k] = r;
        l.fast[k] = fast_pattern(r->pat);
        l.first[(unsigned char)r->label[0]] |= 1u << k;
        if (r->alt != nullptr) l.first[(unsigned char)r->alt[0]] |= 1u << k;
    };
    for (const Row& r : rows) add(&r);
    if (extra != nullptr) add(extra);
    return l;
}

// Scans a pair "number/number" from column col as scanp does with the
// pair's pattern: the second number only after the first and a '/'.
void scan_pair(parse_param* pp, int col, const FastPattern& fp, const char* pat, int* a, int* b) {
    if (fp.width == 3 && fp.width2 == 2 && col >= 0 && col + 6 <= pp->length) {
        // The usual cell, " dd/ d": two right-aligned numbers that fill
        // their columns, read as the general reader below reads them.
        const char* t = pp->ptr + col;
        const unsigned d0 = (unsigned char)t[0] - '0', d1 = (unsigned char)t[1] - '0',
                       d2 = (unsigned char)t[2] - '0', e0 = (unsigned char)t[4] - '0',
                       e1 = (unsigned char)t[5] - '0';
        if (t[3] == '/' && d2 < 10 && e1 < 10 && (t[4] == ' ' || e0 < 10)) {
            int x = -1;
            if (t[0] == ' ' && t[1] == ' ')
                x = (int)d2;
            else if (t[0] == ' ' && d1 < 10)
                x = (int)(d1 * 10 + d2);
            else if (d0 < 10 && d1 < 10)
                x = (int)(d0 * 100 + d1 * 10 + d2);
            if (x >= 0) {
                *a = x;
                *b = t[4] == ' ' ? (int)e1 : (int)(e0 * 10 + e1);
                return;
            }
        }
    }
    scanp_off(pp, col);
    if (fp.width2 == 0) {
        scanp(pp, pat, a, b);
        return;
    }
    if (scanp_int(pp, fp.width, fp.blank, a) != 1) return;
    const int slash = col + pp->len;
    if (slash >= pp->length || pp->ptr[slash] != '/') return;
    scanp_off(pp, slash + 1);
    scanp_int(pp, fp.width2, false, b);
}

// The number in at most `width` columns of t, the tlen characters of the
// line from the cell on (tlen >= 1), as scanp_int reads it: 1 with *v
// (the missing value for a blank cell when blanks mean missing), 0 when
// the cell holds no number.
template <int width, bool blank>
[[gnu::always_inline]] inline int cell_number(const char* t, int tlen, int* v) {
    if (width == 3 && tlen >= 3) {
        // The usual shapes first: "  d", " dd", "ddd" and a blank cell.
        const unsigned d0 = (unsigned char)t[0] - '0', d1 = (unsigned char)t[1] - '0',
                       d2 = (unsigned char)t[2] - '0';
        if (d2 < 10) {
            if (t[0] == ' ') {
                if (t[1] == ' ') {
                    *v = (int)d2;
                    return 1;
                }
                if (d1 < 10) {
                    *v = (int)(d1 * 10 + d2);
                    return 1;
                }
            } else if (d0 < 10 && d1 < 10) {
                *v = (int)(d0 * 100 + d1 * 10 + d2);
                return 1;
            }
        } else if (t[0] == ' ' && t[1] == ' ' && t[2] == ' ') {
            if (!blank) return 0;
            *v = ZOR_MISS;
            return 1;
        }
    }
    const int avail = width < tlen ? width : tlen;
    int k = 0;
    while (k < avail && scanp_is_ws(t[k])) k++;
    const bool neg = k < avail && t[k] == '-';
    if (neg) k++;
    int x = 0, digits = 0;
    for (; k < avail && (unsigned char)(t[k] - '0') < 10; k++, digits++) x = x * 10 + (t[k] - '0');
    if (digits > 0) {
        *v = neg ? -x : x;
        return 1;
    }
    if (!blank || width > tlen) return 0;
    for (int i = 0; i < width; i++)
        if (t[i] != ' ') return 0;
    *v = ZOR_MISS;
    return 1;
}

// The numbers of a row, `width` columns each, with or without blank
// missing values, into the row's slots of `out`, by the rule `rule`. The
// cells read are those that begin inside the line and fill a slot of the
// record (the rows' first slots and steps are not negative).
template <int width, bool blank, Rule rule>
void read_numbers(const Row& row, int n, const char* line, int len, int* out) {
    if (len <= row.col0) return;
    const int in_line = (len - row.col0 + row.cstep - 1) / row.cstep;
    const int in_record = (25 - row.slot0 + row.sstep - 1) / row.sstep;
    if (in_line < n) n = in_line;
    if (in_record < n) n = in_record;
    // The steps in locals: the stores into the record could otherwise be
    // taken to change the row.
    const int cstep = row.cstep, sstep = row.sstep;
    const char* t = line + row.col0;
    int left = len - row.col0;
    int* o = out + row.slot0;
    for (int i = 0; i < n; i++, t += cstep, left -= cstep, o += sstep) {
        int v;
        if (cell_number<width, blank>(t, left, &v)) *o = rule == none ? v : apply_rule(rule, v);
    }
}

// read_numbers for the row's rule.
template <int width, bool blank>
void read_numbers_by_rule(const Row& row, int n, const char* line, int len, int* out) {
    switch (row.rule1) {
        case r999: return read_numbers<width, blank, r999>(row, n, line, len, out);
        case r99: return read_numbers<width, blank, r99>(row, n, line, len, out);
        case r9: return read_numbers<width, blank, r9>(row, n, line, len, out);
        case dir: return read_numbers<width, blank, dir>(row, n, line, len, out);
        default: return read_numbers<width, blank, none>(row, n, line, len, out);
    }
}

// Decodes the cells of one row of `len` characters by the row's kind.
void decode_row(const Row& row, const FastPattern& fp, int ncol, char* line, int len, MOS_report* rep) {
    const int n = row.n > 0 ? row.n : ncol;
    if (row.kind == Kind::num && fp.width2 == 0) {
        // Numbers of a fixed width: most cells of a block, read by a loop
        // made for the row's width.
        if (fp.width == 3 && !fp.blank) return read_numbers_by_rule<3, false>(row, n, line, len, rep->*row.f1);
        if (fp.width == 3 && fp.blank) return read_numbers_by_rule<3, true>(row, n, line, len, rep->*row.f1);
        if (fp.width == 2 && !fp.blank) return read_numbers_by_rule<2, false>(row, n, line, len, rep->*row.f1);
    }
    parse_param pp{};
    pp.ptr = line;
    pp.length = len;
    for (int i = 0; i < n; i++) {
        const int col = row.col0 + row.cstep * i;
        const int slot = row.slot0 + row.sstep * i;
        if (slot < 0 || slot >= 25) continue;
        int* v1 = &(rep->*row.f1)[slot];
        int* v2 = row.f2 != nullptr ? &(rep->*row.f2)[slot] : nullptr;
        switch (row.kind) {
            case Kind::num: {
                int v = ZOR_MISS;
                scanp_off(&pp, col);
                const int r = fp.width > 0 && fp.width2 == 0 ? scanp_int(&pp, fp.width, fp.blank, &v)
                                                            : scanp(&pp, row.pat, &v);
                if (r == 1) *v1 = apply_rule(row.rule1, v);
                break;
            }
            case Kind::pair: {
                int a = ZOR_MISS, b = ZOR_MISS;
                scan_pair(&pp, col, fp, row.pat, &a, &b);
                *v1 = apply_rule(row.rule1, a);
                *v2 = apply_rule(row.rule2, b);
                break;
            }
            case Kind::tstorm: {
                // The pair's '/' stands at the first character of the
                // slot's cell; the first number is right-aligned before it.
                if (col >= len || line[col] != '/' || col < 3 + 3) break;
                int a = ZOR_MISS, b = ZOR_MISS;
                scan_pair(&pp, col - 3, fp, row.pat, &a, &b);
                *v1 = apply_rule(row.rule1, a);
                *v2 = apply_rule(row.rule2, b);
                break;
            }
            case Kind::letter: {
                int at = col + row.letter;
                if (at >= len) break;
                char c = line[at];
                if (row.from != '\0' && c == row.from) c = row.to;
                *v1 = (unsigned char)c;
                break;
            }
            case Kind::typ: {
                if (col >= len) break;
                *v1 = cell_first(line, len, col);
                break;
            }
            case Kind::obv: {
                if (col >= len) break;
                *v1 = obv_code(line, len, col);
                break;
            }
        }
    }
}

bool label_is(const Row& row, const char* line) {
    // Most rows differ in the first letter already.
    if (line[0] != row.label[0] && (row.alt == nullptr || line[0] != row.alt[0])) return false;
    // Labels are a few letters: compared here rather than by a library
    // call. A line that ends sooner differs at its NUL.
    auto same = [&](const char* label) {
        for (int k = 1; k < row.len; k++)
            if (line[k] != label[k]) return false;
        return line[0] == label[0];
    };
    if (same(row.label)) return true;
    return row.alt != nullptr && same(row.alt);
}

constexpr Layout kNgmLayout = make_layout(kNgmRows, nullptr);
constexpr Layout kEtaLayout = make_layout(kEtaRows, &kTypRow3);
constexpr Layout kMrfLayout = make_layout(kMrfRows, &kSnwRow4);

// The cells of every row go right and fill slots from a first one on, as
// the number loops take them.
constexpr bool rows_go_forward(const Layout& l) {
    for (int k = 0; k < l.count; k++)
        if (l.rows[k]->slot0 < 0 || l.rows[k]->sstep < 1 || l.rows[k]->cstep < 1) return false;
    return true;
}
static_assert(rows_go_forward(kNgmLayout) && rows_go_forward(kEtaLayout) && rows_go_forward(kMrfLayout));

// Decodes one line of a station block by the rows of the model's layout;
// returns true for the closing row.
bool decode_line(const MOS_model& m, int ncol, char* line, int len, MOS_report* rep) {
    const Layout* l = m.layout == MOS_LAYOUT_NGM      ? &kNgmLayout
                      : m.layout == MOS_LAYOUT_3HOUR  ? &kEtaLayout
                      : m.layout == MOS_LAYOUT_12HOUR ? &kMrfLayout
                                                      : nullptr;
    if (l == nullptr) return false;
    uint32_t cand = l->first[(unsigned char)line[0]];
    if (cand == 0) return false;
    bool closing = false;
    // The rows in the order of their table: the layout's extra row last.
    for (; cand != 0; cand &= cand - 1) {
        const int k = __builtin_ctz(cand);
        const Row& row = *l->rows[k];
        if (row.f1 == &MOS_report::qsf12 && !m.snow_row) continue;
        if (l == &kEtaLayout && &row == &kTypRow3 && !m.type_row) continue;
        if (!label_is(row, line)) continue;
        decode_row(row, l->fast[k], ncol, line, len, rep);
        closing = closing || row.closing;
    }
    if (l == &kMrfLayout && label_is(kMrfRows[0], line)) {
        // The normal minimum and maximum follow the fifteen columns.
        parse_param pp;
        scanp_set(&pp, line);
        const int cols[2] = {63, 66};
        for (int k = 0; k < m.normals; k++) {
            int v = ZOR_MISS;
            scanp_off(&pp, cols[k]);
            if (scanp_int(&pp, 3, false, &v) == 1) rep->ext_t[m.columns + k] = apply_rule(r999, v);
        }
        return false;
    }
    return l == &kMrfLayout ? false : closing;
}

// The characters a field of a row pattern spans ("%<3D/%<2D": 6).
constexpr int pattern_width(std::string_view p) {
    int w = 0;
    for (size_t k = 0; k < p.size(); k++) {
        if (p[k] == '/') {
            w++;
        } else if (p[k] == '%') {
            size_t j = k + 1;
            if (j < p.size() && p[j] == '<') j++;
            if (j < p.size() && p[j] >= '0' && p[j] <= '9') w += p[j] - '0';
        }
    }
    return w;
}
static_assert(pattern_width("%<3D/%<2D") == 6 && pattern_width("%1! !D/%1! !D") == 3 &&
              pattern_width("%<3!   !D") == 3 && pattern_width("%<1S") == 1);

// A row of the last line of a file that the file's end cuts in the middle
// of a field (a number of which only the first digit arrived): the field
// is missing, not the part that came. Returns the hour of the column
// whose field was cut, or -1 when no field of the line's rows is cut.
int drop_cut_field(const MOS_model& m, int ncol, const char* line, MOS_report* rep, const char** label) {
    const Layout* l = m.layout == MOS_LAYOUT_NGM      ? &kNgmLayout
                      : m.layout == MOS_LAYOUT_3HOUR  ? &kEtaLayout
                      : m.layout == MOS_LAYOUT_12HOUR ? &kMrfLayout
                                                      : nullptr;
    if (l == nullptr) return -1;
    const int len = (int)std::strlen(line);
    // The field [start, start + width) that the line's end falls inside,
    // after some of its characters arrived.
    auto cut = [&](int start, int width) {
        if (start >= len || len >= start + width) return false;
        for (int k = start; k < len; k++)
            if (line[k] != ' ') return true;
        return false;
    };
    for (int k = 0; k < l->count; k++) {
        const Row& row = *l->rows[k];
        if (!label_is(row, line)) continue;
        const int n = row.n > 0 ? row.n : ncol;
        const int width = pattern_width(row.pat);
        for (int i = 0; i < n; i++) {
            const int col = row.col0 + row.cstep * i - (row.kind == Kind::tstorm ? 3 : 0);
            const int slot = row.slot0 + row.sstep * i;
            if (slot < 0 || slot >= 25 || !cut(col, width)) continue;
            (rep->*row.f1)[slot] = ZOR_MISS;
            if (row.f2 != nullptr) (rep->*row.f2)[slot] = ZOR_MISS;
            *label = row.label;
            return rep->hour[slot];
        }
        if (l == &kMrfLayout && &row == &kMrfRows[0]) {
            // The normal minimum and maximum behind the fifteen columns.
            const int cols[2] = {63, 66};
            for (int j = 0; j < m.normals; j++) {
                if (!cut(cols[j], 3)) continue;
                rep->ext_t[m.columns + j] = ZOR_MISS;
                *label = row.label;
                return ZOR_MISS;
            }
        }
    }
    return -1;
}

// A character that may stand in the words of a row of numbers: digits,
// the minus of a negative value, the '/' of a pair and the '|' between the
// days of the extended guidance. Anything else makes the word no number.
bool number_char(char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '/' || c == '|'; }

// Whether the n characters of p are all number characters, sixteen at a
// time (most rows hold nothing else, and are then looked at no further).
bool number_chars_only(const char* p, int n) {
    using V16 = signed char __attribute__((vector_size(16)));
    auto bad = [](V16 x) {
        // '-', '/' and the digits are the range '-' to '9' without '.'.
        const V16 ok = ((x >= '-') & (x <= '9') & (x != '.')) | (x == ' ') | (x == '|');
        return ~ok;
    };
    V16 any{};
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        V16 x;
        std::memcpy(&x, p + k, 16);
        any |= bad(x);
    }
    if (k < n) {
        V16 x;
        std::memset(&x, ' ', 16);
        std::memcpy(&x, p + k, (size_t)(n - k));
        any |= bad(x);
    }
    uint64_t a[2];
    std::memcpy(a, &any, 16);
    return (a[0] | a[1]) == 0;
}

// A word of a row of numbers that holds other characters ("341e9", "5x"):
// its digits are no value, so every field the word reaches is missing
// (read alone, "341e9" would give 341, or 34 and 1). Calls told(row label,
// word, hours of the fields dropped) for each such word.
template <typename Told>
void drop_damaged_words(const MOS_model& m, int ncol, const char* line, int len, MOS_report* rep, Told told) {
    const Layout* l = m.layout == MOS_LAYOUT_NGM      ? &kNgmLayout
                      : m.layout == MOS_LAYOUT_3HOUR  ? &kEtaLayout
                      : m.layout == MOS_LAYOUT_12HOUR ? &kMrfLayout
                                                      : nullptr;
    if (l == nullptr) return;
    for (uint32_t cand = l->first[(unsigned char)line[0]]; cand != 0; cand &= cand - 1) {
        const int k = __builtin_ctz(cand);
        const Row& row = *l->rows[k];
        if (row.kind != Kind::num && row.kind != Kind::pair && row.kind != Kind::tstorm) continue;
        if (row.f1 == &MOS_report::qsf12 && !m.snow_row) continue;
        if (!label_is(row, line)) continue;
        const int from = row.col0 - (row.kind == Kind::tstorm ? 3 : 0);
        const int start = from < 0 ? 0 : from;
        if (start >= len || number_chars_only(line + start, len - start)) continue;
        for (int at = start; at < len; at++) {
            if (number_char(line[at])) continue;
            // The word around the character, within the row's cells.
            int ws = at, we = at;
            while (ws > from && ws > 0 && line[ws - 1] != ' ') ws--;
            while (we < len && line[we] != ' ') we++;
            std::string hours;
            const int n = row.n > 0 ? row.n : ncol;
            const int width = pattern_width(row.pat);
            auto drop = [&](int* f1, int* f2, int hour, int start) {
                if (start >= we || start + width <= ws) return;
                *f1 = ZOR_MISS;
                if (f2 != nullptr) *f2 = ZOR_MISS;
                if (hour == ZOR_MISS) return;
                if (!hours.empty()) hours += ',';
                hours += std::to_string(hour);
            };
            for (int i = 0; i < n; i++) {
                const int slot = row.slot0 + row.sstep * i;
                if (slot < 0 || slot >= 25) continue;
                drop(&(rep->*row.f1)[slot], row.f2 != nullptr ? &(rep->*row.f2)[slot] : nullptr, rep->hour[slot],
                     row.col0 + row.cstep * i - (row.kind == Kind::tstorm ? 3 : 0));
            }
            if (l == &kMrfLayout && &row == &kMrfRows[0]) {
                // The normal minimum and maximum behind the fifteen columns.
                const int cols[2] = {63, 66};
                for (int j = 0; j < m.normals; j++) drop(&rep->ext_t[m.columns + j], nullptr, ZOR_MISS, cols[j]);
            }
            told(row.label, ws, std::string(line + ws, (size_t)(we - ws)), hours);
            at = we;
        }
    }
}

// ETA and NAM guidance are laid out for 19 columns, but the current NAM
// products go on to hours 66 and 72 as the GFS guidance does. A block whose
// hour row (or, without one, its temperature row) has a cell behind the
// model's columns carries those late columns, and the record has room for
// them.
bool has_late_columns(const MOS_model& m, const char* line, int len) {
    if (line[0] != 'H' && line[0] != 'T') return false;
    if (std::strncmp(line, "HR ", 3) != 0 && std::strncmp(line, "TMP ", 4) != 0) return false;
    return cell_first(line, len, 4 + 3 * m.columns) != ' ';
}

// Station id: the first word of the tag line, at most 4 characters, after
// any indent or control characters that a feed puts before it.
void read_id(const char* line, MOS_report* rep) {
    const char* p = line;
    while (*p != '\0' && !std::isalnum((unsigned char)*p)) p++;
    if (*p == '\0') return;
    // The word's first 4 characters, as scanf's "%4s" takes them.
    char id[5] = "";
    for (int k = 0; k < 4 && p[k] != '\0' && !std::isspace((unsigned char)p[k]); k++) id[k] = p[k];
    zor_strlcpy(rep->id, id, sizeof rep->id);
}

// Drops the field that the end of the file cuts in the line just read,
// with a warning naming the station and the row, once per file and line.
void warn_cut_field(int ind, const MOS_model& m, const char* line, MOS_report* rep) {
    const char* label = "";
    const int hour = drop_cut_field(m, m.late_columns, line, rep, &label);
    if (hour == -1) return;
    PAR_stamp stamp;
    PAR_get_stamp(ind, &stamp);
    const long pos = PAR_get_pos(ind);
    if (pos == st.cut_pos && stamp == st.cut_file) return;
    st.cut_pos = pos;
    st.cut_file = stamp;
    std::string row = label;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (hour == ZOR_MISS)
        MESS_print(M_WARN, "%s: the file ends in the middle of a value of the %s row: that value is taken as missing\n",
                   rep->id, row.c_str());
    else
        MESS_print(M_WARN, "%s: the file ends in the middle of the %s row's value at hour %d: that value is taken "
                   "as missing\n", rep->id, row.c_str(), hour);
}

// Drops the values of the words that are no number in the line just read,
// with a warning naming the station, the row and the word, once per file,
// line and word.
void warn_damaged_words(int ind, const MOS_model& m, const char* line, int len, MOS_report* rep) {
    drop_damaged_words(m, m.late_columns, line, len, rep,
                       [&](const char* label, int col, const std::string& word, const std::string& hours) {
                           PAR_stamp stamp;
                           PAR_get_stamp(ind, &stamp);
                           const std::string key = std::to_string(stamp.dev) + ":" + std::to_string(stamp.ino) + ":" +
                                                   std::to_string(stamp.mtime) + ":" +
                                                   std::to_string(PAR_get_pos(ind)) + ":" + std::to_string(col);
                           if (!st.told_damage.insert(key).second) return;
                           std::string row = label;
                           while (!row.empty() && row.back() == ' ') row.pop_back();
                           if (hours.empty())
                               MESS_print(M_WARN, "%s: \"%s\" in the %s row is no number: that value is taken as "
                                          "missing\n", rep->id, word.c_str(), row.c_str());
                           else if (hours.find(',') != std::string::npos)
                               MESS_print(M_WARN, "%s: \"%s\" in the %s row is no number: the values at hours %s "
                                          "are taken as missing\n", rep->id, word.c_str(), row.c_str(), hours.c_str());
                           else
                               MESS_print(M_WARN, "%s: \"%s\" in the %s row is no number: the value at hour %s "
                                          "is taken as missing\n", rep->id, word.c_str(), row.c_str(), hours.c_str());
                       });
}

}  // namespace

// ---- model selection ----

int MOS_in_file(void) {
    FILE_set_name("mos_dat");
    PAR_set_in_file("mos_dat");
    FLAG_set(FL_data_class, 40);
    FLAG_set(FL_in_kind, MOS_NGM);
    VAR_set_model_str(MOS_model_of_code(MOS_NGM)->word);

    const char* model = RES_get("model");
    if (model != nullptr && *model != '\0') {
        if (const MOS_model* m = MOS_model_of_word(model)) FLAG_set(FL_in_kind, m->code);
        set_model_str(model);
    }

    int argc = 0;
    char** argv = nullptr;
    RES_getvals("in_file", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char* entry = argv[i];
        if (entry == nullptr) continue;
        const MOS_model* hit = MOS_model_in_text(entry);
        if (hit != nullptr) FLAG_set(FL_in_kind, hit->code);
        FILE_set_name(entry);
        PAR_set_in_file(entry);
        set_model_str(hit != nullptr ? hit->word : entry);
    }
    free_parsed_array(argc, argv);

    argc = 0;
    argv = nullptr;
    RES_getvals("parameter", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        if (argv[i] == nullptr) continue;
        if (stricmp(argv[i], "full") == 0) st.output = 1;
        if (stricmp(argv[i], "prdash") == 0) st.miss_dash = 1;
    }
    free_parsed_array(argc, argv);
    return 0;
}

int MOS_get_output(void) { return st.output; }

int MOS_get_miss_dash(void) { return st.miss_dash; }

// ---- bulletin-file handle ----

int MOS_open(Date* date) {
    PAR_set_end(PAR_ST_BLANK);
    int ind = PAR_open(date);
    if (ind >= 0) {
        // A new file: a remembered position belongs to the old one.
        st.open_count++;
        st.start_count++;
        st.num = -1;
        st.pos = 0;
    }
    return ind;
}

int MOS_close(int ind) {
    if (ind == -1) return 0;
    return PAR_close(ind);
}

int MOS_rewind(int ind) {
    if (ind == -1) return 0;
    st.start_count++;
    return PAR_rewind(ind);
}

int MOS_position(int ind, long pos) {
    if (ind == -1) return 0;
    st.start_count++;
    return PAR_seek(ind, pos);
}

long MOS_get_open_count(void) { return st.open_count; }

long MOS_get_start_count(void) { return st.start_count; }

// ---- report initialisers ----

int MOS_initialize(MOS_report* report) {
    report->num = 0;
    for (int* row : {report->hour, report->t, report->td, report->w_dir, report->w_spd, report->pop6,
                     report->pop12, report->pot6, report->pot12, report->post6, report->post12, report->ptype,
                     report->ext_t, report->cover, report->hght, report->vis, report->obvis, report->qpf6,
                     report->qpf12, report->qsf6, report->qsf12})
        std::fill_n(row, 25, ZOR_MISS);
    return 0;
}

int MOSU_initialize(MOSU_report* report) {
    for (int i = 0; i < 13; i++) {
        report->prec[i] = report->vert[i] = report->li[i] = report->psl[i] = ZOR_MISS;
        report->dir[i] = report->spd[i] = report->hght[i] = ZOR_MISS;
        for (int j = 0; j < 4; j++) report->t[i][j] = report->rh[i][j] = ZOR_MISS;
    }
    return 0;
}

int MOSM_initialize(MOSM_report* report) {
    for (int i = 0; i < 9; i++) {
        report->max[i] = report->nmax[i] = report->min[i] = report->nmin[i] = ZOR_MISS;
        report->pop24[i] = ZOR_MISS;
        for (int j = 0; j < 2; j++) {
            report->t[i][j] = report->td[i][j] = report->cover[i][j] = ZOR_MISS;
            report->w_spd[i][j] = report->pop12[i][j] = report->pos12[i][j] = ZOR_MISS;
        }
    }
    return 0;
}

// ---- surface decoder ----

int MOS_read(int ind, MOS_report* report, int type, int* statnum) {
    const int code = FLAG_get(FL_in_kind);
    const MOS_model* m = MOS_model_of_code(code);
    if (m == nullptr || m->kind != MOS_KIND_SURFACE || report == nullptr) return -1;
    MOS_initialize(report);
    report->num = m->columns;
    report->model = code;
    if (ind == -1 || statnum == nullptr) return -1;

    char line[PAR_LINE_MAX + 1] = "";
    int k = 0;

    if (*statnum == 0) PAR_rewind(ind);
    if (*statnum == st.num) {
        // The block of the previous call again: its tag line is at pos.
        PAR_seek(ind, st.pos);
        if (PAR_read(ind, 0, 2, line) != 1) return -1;
        k = 3;
    } else {
        int status = PAR_get_status(ind);
        if (*statnum == 0 || (status & PAR_ST_NEW)) {
            int r = PAR_search(ind, m->heading);
            if (r != 1) {
                // A file without any heading of the model, such as a
                // bulletin body saved on its own, is read from its start.
                if (*statnum != 0 || r != -1) return -1;
                PAR_rewind(ind);
            }
        }
        while (std::strstr(line, m->tag) == nullptr) {
            int r = PAR_read(ind, 0, k++, line);
            if (r == -1) return -1;
            if (r == 0) line[0] = '\0';
            if (PAR_get_status(ind) & PAR_ST_NEW) {
                line[0] = '\0';
                if (PAR_search(ind, m->heading) != 1) return -1;
            }
        }
        st.pos = PAR_get_pos(ind);
    }
    st.num = *statnum;

    MESS_print(M_DEBUG_A, "ID: %s\n", line);
    read_id(line, report);
    for (int i = 0; i < m->columns; i++) report->hour[i] = MOS_model_hour(m, i);

    while (PAR_read(ind, 0, k++, line) == 1) {
        const int len = (int)std::strlen(line);
        if (report->num < m->late_columns && has_late_columns(*m, line, len)) {
            for (int i = report->num; i < m->late_columns; i++) report->hour[i] = MOS_model_hour(m, i);
            report->num = m->late_columns;
        }
        if (type != 26) continue;
        // Rows are read over every cell the record has room for; the
        // record's column count tells whether the late ones are part of
        // the block.
        const bool closing = decode_line(*m, m->late_columns, line, len, report);
        warn_damaged_words(ind, *m, line, len, report);
        if (PAR_line_cut(ind)) warn_cut_field(ind, *m, line, report);
        if (closing) return 0;
    }
    return 0;
}

// ---- test support ----

void MOS_reset_module() { st = State{}; }

ZOR_RESET_REGISTER(305, MOS_reset_module)
