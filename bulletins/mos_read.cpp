// MOS decoding: model selection from the resources, the bulletin-file
// handle every MOS decoder shares, the report initialisers and the surface
// MOS decoder.
//
// Surface MOS bulletins of the current models (ETA/NAM, AVN/GFS, MRF/GFSX)
// are tables of right-aligned cells: 3 characters wide from column 4 for
// the 3-hourly guidance, 4 characters wide (a '|' between days) from
// column 4 for the 12-hourly guidance. Every cell of a row is read, so a
// value sits in the slot of the column it is printed under, whatever the
// cycle of the product puts there (12-hour periods end at other columns in
// Pacific and 12 UTC products). The old NGM layout is read by its own
// column table. A line is decoded once, by the one row its label names;
// the usual rows (plain numbers, letters, thunderstorm pairs) are read
// whole, eight cells at a time where the processor offers it, and any
// other cell by the general cell reader.

#include "bulletins/mos_read.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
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
#include "foundation/cpu.h"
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
    bool plain_rows = false;  // rows of numbers read by the plain loop only
    const MOS_model* hours_of = nullptr;  // the model whose column hours `hours` holds
    int hours[25] = {};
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

// The code of two letters of an obstruction cell, as obv_code gives it.
inline int obv_pair(unsigned char first, unsigned char second) {
    if ((first == 'F' && second == 'G') || (first == 'B' && second == 'R')) return 'F';
    if (first == 'H' && second == 'Z') return 'H';
    if (first == 'B' && second == 'L') return 'B';
    return first;
}

// obv_code of a cell whose three columns lie in the line.
inline int obv_cell(const char* p) {
    const unsigned char a = (unsigned char)p[0], b = (unsigned char)p[1], c = (unsigned char)p[2];
    if (a == ' ') {
        if (b == ' ') return c;  // a blank cell, or one letter
        return c == ' ' ? b : obv_pair(b, c);
    }
    if (b == ' ') return c == ' ' ? a : obv_pair(a, c);
    return c == ' ' ? obv_pair(a, b) : a;
}

// Bit k of the result set where p[k] is c, for k < n (n at most 64).
inline uint64_t char_bits(const char* p, int n, char c) {
    uint64_t m = 0;
#if defined(__SSE2__)
    // Sixteen at a time over the 64 bytes from p, which the line's room holds.
    const __m128i cc = _mm_set1_epi8(c);
    for (int q = 0; q < 4; q++) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        m |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, cc)) << (16 * q);
    }
    if (n < 64) m &= (uint64_t{1} << n) - 1;
#else
    for (int k = 0; k < n; k++)
        if (p[k] == c) m |= uint64_t{1} << k;
#endif
    return m;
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
// The labels are also kept as words of their compared characters (the
// first character in the low byte), so that a line's first eight
// characters, taken as one word, are compared with a label at once.
constexpr int kMaxRows = 32;
struct Layout {
    const Row* rows[kMaxRows] = {};
    FastPattern fast[kMaxRows] = {};
    int count = 0;
    uint32_t first[256] = {};
    uint64_t mask[kMaxRows] = {};  // the compared characters of the label
    uint64_t word[kMaxRows] = {};  // the label's characters
    uint64_t alt[kMaxRows] = {};   // the second label's, or the label's again
};

constexpr uint64_t label_word(const char* label, int len) {
    uint64_t w = 0;
    for (int k = 0; k < len; k++) w |= uint64_t{(unsigned char)label[k]} << (8 * k);
    return w;
}

template <size_t N>
constexpr Layout make_layout(const Row (&rows)[N], const Row* extra) {
    Layout l;
    auto add = [&](const Row* r) {
        const int k = l.count++;
        l.rows[k] = r;
        l.fast[k] = fast_pattern(r->pat);
        l.first[(unsigned char)r->label[0]] |= 1u << k;
        if (r->alt != nullptr) l.first[(unsigned char)r->alt[0]] |= 1u << k;
        l.mask[k] = r->len >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * r->len)) - 1;
        l.word[k] = label_word(r->label, r->len);
        l.alt[k] = r->alt != nullptr ? label_word(r->alt, r->len) : l.word[k];
    };
    for (const Row& r : rows) add(&r);
    if (extra != nullptr) add(extra);
    return l;
}

// The usual thunderstorm or NGM pair cell, " dd/ d" at t: two
// right-aligned numbers that fill their columns, read as scan_pair's
// general reader reads them. false for any other cell.
inline bool plain_pair(const char* t, int* a, int* b) {
    const unsigned d0 = (unsigned char)t[0] - '0', d1 = (unsigned char)t[1] - '0', d2 = (unsigned char)t[2] - '0',
                   e0 = (unsigned char)t[4] - '0', e1 = (unsigned char)t[5] - '0';
    if (t[3] != '/' || d2 >= 10 || e1 >= 10 || (t[4] != ' ' && e0 >= 10)) return false;
    int x;
    if (t[0] == ' ' && t[1] == ' ')
        x = (int)d2;
    else if (t[0] == ' ' && d1 < 10)
        x = (int)(d1 * 10 + d2);
    else if (d0 < 10 && d1 < 10)
        x = (int)(d0 * 100 + d1 * 10 + d2);
    else
        return false;
    *a = x;
    *b = t[4] == ' ' ? (int)e1 : (int)(e0 * 10 + e1);
    return true;
}

// Scans a pair "number/number" from column col as scanp does with the
// pair's pattern: the second number only after the first and a '/'.
void scan_pair(parse_param* pp, int col, const FastPattern& fp, const char* pat, int* a, int* b) {
    if (fp.width == 3 && fp.width2 == 2 && col >= 0 && col + 6 <= pp->length && plain_pair(pp->ptr + col, a, b))
        return;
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

// ---- rows of numbers read whole ----
//
// Most rows of a block are numbers right-aligned in cells of three columns
// ("  5", " 45", "245", or a blank cell), nothing else. Such a row is first
// looked at whole: when it holds number characters only (no damaged word)
// and every cell has one of those shapes, every cell is read at once into
// consecutive slots, as the general reader would read it; any other row is
// left to the general reader, which has not been kept from any of its
// work. The readers below look at the line's buffer up to kLinePad bytes
// behind the line's end (MOS_read's buffer has that room); what they find
// there is never taken.
constexpr int kLinePad = 64;
constexpr int kLineRoom = PAR_LINE_MAX + 1 + kLinePad;

// Whether the n characters of p are all number characters (digits, blank,
// '-', '/', '|'), sixteen at a time. Any n, no look behind the characters.
bool number_chars_only(const char* p, int n);

// Whether the three columns of a cell at p are blank or a right-aligned
// number of digits.
inline bool plain_cell(const char* p) {
    const unsigned a = (unsigned char)p[0] - '0', b = (unsigned char)p[1] - '0', c = (unsigned char)p[2] - '0';
    const bool sa = p[0] == ' ', sb = p[1] == ' ', sc = p[2] == ' ';
    return (sa && sb && sc) || (c < 10 && ((sa && (sb || b < 10)) || (a < 10 && b < 10)));
}

// The n cells from t, cstep columns apart, into out[0, n) by the rule, when
// every cell is plain_cell: a blank cell is missing where blanks mean
// missing and stores nothing elsewhere. false, nothing stored, when a cell
// is not.
template <Rule rule>
bool plain_cells(const char* t, int cstep, int n, bool blank, int* out) {
    for (int i = 0; i < n; i++)
        if (!plain_cell(t + cstep * i)) return false;
    for (int i = 0; i < n; i++, t += cstep) {
        if (t[2] == ' ') {
            if (blank) out[i] = ZOR_MISS;
            continue;
        }
        const int v = (t[0] & 15) * 100 + (t[1] & 15) * 10 + (t[2] & 15);
        out[i] = rule == none ? v : apply_rule(rule, v);
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZOR_MOS_ROWS_AVX2 1
// The columns of cells 8g to 8g + 7: four cells from t + 2 * half * g in
// the low half, the next four in the high half.
__attribute__((target("avx2"))) inline __m256i eight_cells(const char* t, int half, int g) {
    const char* p = t + 2 * half * g;
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + half));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

alignas(32) constexpr int kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
// The mask of the first n (0 to 8) of eight words, read from a table.
__attribute__((target("avx2"))) inline __m256i tail_lanes(int n) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - n));
}

// Stores the first n words of v at o: all eight, or those the mask lets.
__attribute__((target("avx2"))) inline void store_cells(int* o, int n, __m256i v) {
    if (n >= 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);
    else
        _mm256_maskstore_epi32(o, tail_lanes(n), v);
}

// number_chars_only 32 characters at a time, reading up to 31 bytes
// behind the n.
__attribute__((target("avx2"))) bool number_chars_only_avx2(const char* p, int n) {
    const __m256i dash = _mm256_set1_epi8('-' - 1), nine = _mm256_set1_epi8('9' + 1);
    const __m256i dot = _mm256_set1_epi8('.'), bar = _mm256_set1_epi8('|'), blanks = _mm256_set1_epi8(' ');
    for (int k = 0; k < n; k += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
        const __m256i range = _mm256_andnot_si256(
            _mm256_cmpeq_epi8(x, dot), _mm256_and_si256(_mm256_cmpgt_epi8(x, dash), _mm256_cmpgt_epi8(nine, x)));
        const __m256i ok =
            _mm256_or_si256(range, _mm256_or_si256(_mm256_cmpeq_epi8(x, blanks), _mm256_cmpeq_epi8(x, bar)));
        unsigned bad = ~(unsigned)_mm256_movemask_epi8(ok);
        if (n - k < 32) bad &= (1u << (n - k)) - 1;
        if (bad != 0) return false;
    }
    return true;
}

// The bits of the bytes set in the 64 bytes of lo and hi.
__attribute__((target("avx2"))) inline uint64_t byte_bits(__m256i lo, __m256i hi) {
    return (uint64_t)(uint32_t)_mm256_movemask_epi8(lo) | (uint64_t)(uint32_t)_mm256_movemask_epi8(hi) << 32;
}

// number_chars_only(t, left) and then plain_cells, eight cells at a time.
// The cells' columns (at most 64 of them) are looked at whole first: bit
// masks of their digits and blanks tell whether every cell is plain. Then
// each cell's three characters are moved into a word of their own and
// their digits weighed 100, 10 and 1 by two multiply-adds. Reads 64 bytes
// from t, 31 bytes behind the left characters and 4 * cstep + 16 bytes
// behind each eighth cell.
template <Rule rule, bool blank>
__attribute__((target("avx2"))) bool plain_row_avx2(const char* t, int left, int cstep, int n, int* out) {
    const int span = cstep * n;  // the cells' columns
    if (span > 64) return number_chars_only(t, left) && plain_cells<rule>(t, cstep, n, blank, out);
    const __m256i blanks = _mm256_set1_epi8(' ');
    {
        const __m256i below0 = _mm256_set1_epi8('0' - 1), above9 = _mm256_set1_epi8('9' + 1);
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
        const uint64_t digit =
            byte_bits(_mm256_and_si256(_mm256_cmpgt_epi8(x0, below0), _mm256_cmpgt_epi8(above9, x0)),
                 _mm256_and_si256(_mm256_cmpgt_epi8(x1, below0), _mm256_cmpgt_epi8(above9, x1)));
        const uint64_t blank_col = byte_bits(_mm256_cmpeq_epi8(x0, blanks), _mm256_cmpeq_epi8(x1, blanks));
        // The cells' columns, and the first two of each.
        const uint64_t cols = span == 64 ? ~uint64_t{0} : (uint64_t{1} << span) - 1;
        const uint64_t cells = cols & (cstep == 3 ? ~uint64_t{0} : 0x7777777777777777u);
        const uint64_t lead = cols & (cstep == 3 ? 0xb6db6db6db6db6dbu : 0x3333333333333333u);
        // Each column a digit or a blank; no digit of the first two
        // followed by no digit.
        if (((~(digit | blank_col) & cells) | (digit & ~(digit >> 1) & lead)) != 0) return false;
    }
    // Cells 3 columns apart that fill the characters are all there is;
    // other characters must be number characters.
    if (!(cstep == 3 && left == span) && !number_chars_only_avx2(t, left)) return false;
    const __m128i pick3 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pick4 = _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    const __m128i last3 = _mm_setr_epi8(2, 2, 2, 2, 5, 5, 5, 5, 8, 8, 8, 8, 11, 11, 11, 11);
    const __m128i last4 = _mm_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
    const __m256i pick = _mm256_broadcastsi128_si256(cstep == 3 ? pick3 : pick4);
    const __m256i last = _mm256_broadcastsi128_si256(cstep == 3 ? last3 : last4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i weight = _mm256_set1_epi32(0x00010A64);  // 100, 10, 1, 0
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i miss = _mm256_set1_epi32(ZOR_MISS);
    const int half = 4 * cstep;  // the columns of four cells: one half of a vector
    for (int g = 0; 8 * g < n; g++) {
        const __m256i x = eight_cells(t, half, g);
        const __m256i c = _mm256_shuffle_epi8(x, pick);
        __m256i v = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(c, low), weight), ones);
        if (rule == r999 || rule == r99 || rule == r9) {
            const int gone = rule == r999 ? 999 : rule == r99 ? 99 : 9;
            v = _mm256_blendv_epi8(v, miss, _mm256_cmpeq_epi32(v, _mm256_set1_epi32(gone)));
        } else if (rule == dir) {
            const __m256i tens = _mm256_add_epi32(_mm256_slli_epi32(v, 3), _mm256_slli_epi32(v, 1));
            v = _mm256_blendv_epi8(tens, miss, _mm256_cmpgt_epi32(v, _mm256_set1_epi32(98)));
        }
        // Blank cells (their last column is blank) keep what the slot
        // holds, or are missing where blanks mean missing.
        const __m256i empty = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(x, last), blanks);
        int* o = out + 8 * g;
        if (n - 8 * g >= 8) {
            const __m256i keep = blank ? miss : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_blendv_epi8(v, keep, empty));
        } else {
            const __m256i in = tail_lanes(n - 8 * g);
            const __m256i keep = blank ? miss : _mm256_maskload_epi32(o, in);
            _mm256_maskstore_epi32(o, in, _mm256_blendv_epi8(v, keep, empty));
        }
    }
    return true;
}

// The bytes picked from each four cells of a half: cell k's column `at` of
// cells 3 or 4 columns apart, into the low byte of word k.
alignas(16) constexpr signed char kPickLetter[2][3][16] = {
    {{0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1},
     {1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1},
     {2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1}},
    {{0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1},
     {1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1},
     {2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1}}};

// The letter in column `at` of n cells from t, cstep (3 or 4) columns
// apart, into out[0, n) as character codes, `from` (unless NUL) read as
// `to`; the cells' letters lie in the line.
__attribute__((target("avx2"))) void cell_letters_avx2(const char* t, int cstep, int n, int at, char from, char to,
                                                       int* out) {
    const __m256i pick = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPickLetter[cstep == 3 ? 0 : 1][at])));
    const __m256i was = _mm256_set1_epi32((unsigned char)from), now = _mm256_set1_epi32((unsigned char)to);
    const int half = 4 * cstep;
    for (int g = 0; 8 * g < n; g++) {
        __m256i v = _mm256_shuffle_epi8(eight_cells(t, half, g), pick);
        if (from != '\0') v = _mm256_blendv_epi8(v, now, _mm256_cmpeq_epi32(v, was));
        store_cells(out + 8 * g, n - 8 * g, v);
    }
}

// cell_first of n cells from t, cstep (3 or 4) columns apart, whose three
// columns lie in the line, into out[0, n).
__attribute__((target("avx2"))) void cell_firsts_avx2(const char* t, int cstep, int n, int* out) {
    const __m128i pick3 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pick4 = _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    const __m256i pick = _mm256_broadcastsi128_si256(cstep == 3 ? pick3 : pick4);
    const __m256i byte = _mm256_set1_epi32(0xFF), blank = _mm256_set1_epi32(' ');
    const int half = 4 * cstep;
    for (int g = 0; 8 * g < n; g++) {
        const __m256i c = _mm256_shuffle_epi8(eight_cells(t, half, g), pick);
        const __m256i c0 = _mm256_and_si256(c, byte), c1 = _mm256_and_si256(_mm256_srli_epi32(c, 8), byte);
        __m256i v = _mm256_srli_epi32(c, 16);  // the last column: a blank when all are
        v = _mm256_blendv_epi8(c1, v, _mm256_cmpeq_epi32(c1, blank));
        v = _mm256_blendv_epi8(c0, v, _mm256_cmpeq_epi32(c0, blank));
        store_cells(out + 8 * g, n - 8 * g, v);
    }
}

// obv_cell of n cells from t, cstep (3 or 4) columns apart, whose three
// columns lie in the line, into out[0, n).
__attribute__((target("avx2"))) void obv_cells_avx2(const char* t, int cstep, int n, int* out) {
    const __m128i pick3 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pick4 = _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    const __m256i pick = _mm256_broadcastsi128_si256(cstep == 3 ? pick3 : pick4);
    const __m256i byte = _mm256_set1_epi32(0xFF), blank = _mm256_set1_epi32(' '), one = _mm256_set1_epi32(-1);
    const __m256i fg = _mm256_set1_epi32('F' | 'G' << 8), br = _mm256_set1_epi32('B' | 'R' << 8);
    const __m256i hz = _mm256_set1_epi32('H' | 'Z' << 8), bl = _mm256_set1_epi32('B' | 'L' << 8);
    const int half = 4 * cstep;
    for (int g = 0; 8 * g < n; g++) {
        const __m256i c = _mm256_shuffle_epi8(eight_cells(t, half, g), pick);
        const __m256i c0 = _mm256_and_si256(c, byte), c1 = _mm256_and_si256(_mm256_srli_epi32(c, 8), byte);
        const __m256i c2 = _mm256_srli_epi32(c, 16);
        const __m256i b0 = _mm256_cmpeq_epi32(c0, blank), b1 = _mm256_cmpeq_epi32(c1, blank);
        const __m256i b2 = _mm256_cmpeq_epi32(c2, blank);
        // The first letter and, behind it, the second.
        const __m256i from1 = _mm256_blendv_epi8(c1, c2, b1);
        const __m256i first = _mm256_blendv_epi8(c0, from1, b0);
        const __m256i second = _mm256_blendv_epi8(from1, c2, b0);
        // Two letters: exactly one column blank.
        const __m256i two = _mm256_cmpeq_epi32(_mm256_add_epi32(_mm256_add_epi32(b0, b1), b2), one);
        const __m256i key = _mm256_or_si256(first, _mm256_slli_epi32(second, 8));
        __m256i v = first;
        const __m256i fog = _mm256_or_si256(_mm256_cmpeq_epi32(key, fg), _mm256_cmpeq_epi32(key, br));
        v = _mm256_blendv_epi8(v, _mm256_set1_epi32('F'), _mm256_and_si256(two, fog));
        v = _mm256_blendv_epi8(v, _mm256_set1_epi32('H'), _mm256_and_si256(two, _mm256_cmpeq_epi32(key, hz)));
        v = _mm256_blendv_epi8(v, _mm256_set1_epi32('B'), _mm256_and_si256(two, _mm256_cmpeq_epi32(key, bl)));
        store_cells(out + 8 * g, n - 8 * g, v);
    }
}

// The thunderstorm pairs of a row of cells 3 columns apart, the pair of
// cell i (" dd/ d") in the six columns from base + 3i: for every cell from
// `first` to `cells` whose '/' stands in its fourth column and whose pair
// is the usual one (as plain_pair reads it) and lies in the line (the cells
// below `whole`), the numbers into o1[i] and o2[i], 999 and 99 read as
// missing. Returns the bits of the cells with a '/' left to the general
// reader.
__attribute__((target("avx2"))) unsigned thunder_pairs_avx2(const char* base, int cells, int whole, int first,
                                                            int* o1, int* o2) {
    const __m256i pick1 =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m256i pick2 =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(4, 5, -1, -1, 7, 8, -1, -1, 10, 11, -1, -1, 13, 14, -1, -1));
    const __m256i pick_slash =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(3, 3, 3, 3, 6, 6, 6, 6, 9, 9, 9, 9, 12, 12, 12, 12));
    const __m256i below0 = _mm256_set1_epi8('0' - 1), above9 = _mm256_set1_epi8('9' + 1);
    const __m256i blanks = _mm256_set1_epi8(' '), slash = _mm256_set1_epi8('/');
    const __m256i low = _mm256_set1_epi8(0x0F), ones = _mm256_set1_epi16(1), miss = _mm256_set1_epi32(ZOR_MISS);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    unsigned rest = 0;
    for (int g = 0; 8 * g < cells; g++) {
        const __m256i x = eight_cells(base, 12, g);
        const __m256i i = _mm256_add_epi32(_mm256_set1_epi32(8 * g), lane);
        const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(cells), i),
                                            _mm256_cmpgt_epi32(i, _mm256_set1_epi32(first - 1)));
        const __m256i pairs = _mm256_and_si256(in, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(x, pick_slash), slash));
        const __m256i a = _mm256_shuffle_epi8(x, pick1), b = _mm256_shuffle_epi8(x, pick2);
        const __m256i da = _mm256_and_si256(_mm256_cmpgt_epi8(a, below0), _mm256_cmpgt_epi8(above9, a));
        const __m256i db = _mm256_and_si256(_mm256_cmpgt_epi8(b, below0), _mm256_cmpgt_epi8(above9, b));
        const __m256i fill_a = _mm256_or_si256(_mm256_or_si256(da, _mm256_cmpeq_epi8(a, blanks)),
                                               _mm256_set1_epi32((int)0xFF000000u));
        const __m256i fill_b = _mm256_or_si256(_mm256_or_si256(db, _mm256_cmpeq_epi8(b, blanks)),
                                               _mm256_set1_epi32((int)0xFFFF0000u));
        // Digits or blanks, the last column a digit, no digit followed by
        // a blank.
        __m256i ok = _mm256_and_si256(_mm256_cmpeq_epi32(fill_a, _mm256_set1_epi32(-1)),
                                      _mm256_cmpeq_epi32(fill_b, _mm256_set1_epi32(-1)));
        ok = _mm256_and_si256(ok, _mm256_cmpeq_epi32(_mm256_and_si256(da, _mm256_set1_epi32(0x00FF0000)),
                                                     _mm256_set1_epi32(0x00FF0000)));
        ok = _mm256_and_si256(ok, _mm256_cmpeq_epi32(_mm256_and_si256(db, _mm256_set1_epi32(0x0000FF00)),
                                                     _mm256_set1_epi32(0x0000FF00)));
        const __m256i gap =
            _mm256_andnot_si256(_mm256_srli_epi32(da, 8), _mm256_and_si256(da, _mm256_set1_epi32(0xFFFF)));
        ok = _mm256_and_si256(ok, _mm256_cmpeq_epi32(gap, _mm256_setzero_si256()));
        ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(_mm256_set1_epi32(whole), i));
        const __m256i take = _mm256_and_si256(pairs, ok);
        rest |= (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(take, pairs))) << (8 * g);
        __m256i va =
            _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(a, low), _mm256_set1_epi32(0x00010A64)), ones);
        __m256i vb =
            _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(b, low), _mm256_set1_epi32(0x0000010A)), ones);
        va = _mm256_blendv_epi8(va, miss, _mm256_cmpeq_epi32(va, _mm256_set1_epi32(999)));
        vb = _mm256_blendv_epi8(vb, miss, _mm256_cmpeq_epi32(vb, _mm256_set1_epi32(99)));
        _mm256_maskstore_epi32(o1 + 8 * g, take, va);
        _mm256_maskstore_epi32(o2 + 8 * g, take, vb);
    }
    return rest;
}

#endif

// Whether the rows of numbers are read eight cells at a time: where the
// processor offers it, unless a test asks for the plain loop.
bool rows_avx2() {
#if defined(ZOR_MOS_ROWS_AVX2)
    static const bool has = zor_cpu_avx2();
    return has && !st.plain_rows;
#else
    return false;
#endif
}

// Decodes the cells of one row of `len` characters by the row's kind.
// The cells go right and their slots up (rows_go_forward), so a row ends
// at the first cell behind the line's end or the record's room. true when
// the row was found to hold number characters only from its first cell
// (for thunderstorm pairs, from the column before) on: no damaged word.
bool decode_row(const Row& row, const FastPattern& fp, int ncol, char* line, int len, MOS_report* rep) {
    int n = row.n > 0 ? row.n : ncol;
    if (row.kind == Kind::num && fp.width2 == 0) {
        // Numbers of a fixed width: most cells of a block, read by a loop
        // made for the row's width.
        if (fp.width == 3 && !fp.blank) return read_numbers_by_rule<3, false>(row, n, line, len, rep->*row.f1), false;
        if (fp.width == 3 && fp.blank) return read_numbers_by_rule<3, true>(row, n, line, len, rep->*row.f1), false;
        if (fp.width == 2 && !fp.blank) return read_numbers_by_rule<2, false>(row, n, line, len, rep->*row.f1), false;
    }
    int* const f1 = rep->*row.f1;
    int* const f2 = row.f2 != nullptr ? rep->*row.f2 : nullptr;
    const int cstep = row.cstep, sstep = row.sstep;
    int col = row.col0, slot = row.slot0;
    // Rows of cells 3 or 4 columns apart that fill consecutive slots are
    // read eight cells at a time where the processor offers it: `room`
    // cells fit the record.
    [[maybe_unused]] const bool wide = rows_avx2() && sstep == 1 && (cstep == 3 || cstep == 4);
    const int room = std::min(n, 25 - slot);
    switch (row.kind) {
        case Kind::letter: {
            const int at0 = row.letter;
            const char from = row.from, to = row.to;
#if defined(ZOR_MOS_ROWS_AVX2)
            if (wide && col + at0 < len) {
                const int cells = std::min(room, (len - col - at0 - 1) / cstep + 1);
                cell_letters_avx2(line + col, cstep, cells, at0, from, to, f1 + slot);
                return false;
            }
#endif
            for (int i = 0; i < n && slot < 25 && col + at0 < len; i++, col += cstep, slot += sstep) {
                const char c = line[col + at0];
                f1[slot] = (unsigned char)(from != '\0' && c == from ? to : c);
            }
            return false;
        }
        case Kind::typ:
#if defined(ZOR_MOS_ROWS_AVX2)
            if (wide && col + 3 <= len) {
                // The cells whose three columns lie in the line; a last one
                // cut by the line's end below.
                const int cells = std::min(room, (len - col - 3) / cstep + 1);
                cell_firsts_avx2(line + col, cstep, cells, f1 + slot);
                col += cstep * cells;
                slot += cells;
                n = cells < n ? n - cells : 0;
            }
#endif
            for (int i = 0; i < n && slot < 25 && col < len; i++, col += cstep, slot += sstep)
                f1[slot] = cell_first(line, len, col);
            return false;
        case Kind::obv:
#if defined(ZOR_MOS_ROWS_AVX2)
            if (wide && col + 3 <= len) {
                const int cells = std::min(room, (len - col - 3) / cstep + 1);
                obv_cells_avx2(line + col, cstep, cells, f1 + slot);
                col += cstep * cells;
                slot += cells;
                n = cells < n ? n - cells : 0;
            }
#endif
            for (int i = 0; i < n && slot < 25 && col < len; i++, col += cstep, slot += sstep)
                f1[slot] = col + 3 <= len ? obv_cell(line + col) : obv_code(line, len, col);
            return false;
        case Kind::tstorm:
#if defined(ZOR_MOS_ROWS_AVX2)
            if (wide && cstep == 3 && col >= 3 && col < len) {
                // Every cell's pair read at once; the few others below.
                const int cells = std::min(room, (len - col - 1) / 3 + 1);
                const int whole = len - col >= 3 ? std::min(cells, (len - col - 3) / 3 + 1) : 0;
                const int first = col >= 6 ? 0 : (6 - col + 2) / 3;
                unsigned rest = thunder_pairs_avx2(line + col - 3, cells, whole, first, f1 + slot, f2 + slot);
                for (; rest != 0; rest &= rest - 1) {
                    const int i = __builtin_ctz(rest), c = col + 3 * i;
                    int a = ZOR_MISS, b = ZOR_MISS;
                    if (!(c + 3 <= len && plain_pair(line + c - 3, &a, &b))) {
                        parse_param pp{};
                        pp.ptr = line;
                        pp.length = len;
                        scan_pair(&pp, c - 3, fp, row.pat, &a, &b);
                    }
                    f1[slot + i] = apply_rule(row.rule1, a);
                    f2[slot + i] = apply_rule(row.rule2, b);
                }
                return number_chars_only_avx2(line + col - 3, len - col + 3);
            }
#endif
            if (fp.width == 3 && fp.width2 == 2 && col < len && len - col <= 64 && (cstep == 3 || cstep == 4)) {
                // Only the cells that begin with the pair's '/' hold a pair:
                // those are found among the line's '/' at once.
                const int left = len - col;
                const int cells = std::min(room, (25 - slot + sstep - 1) / sstep);
                const uint64_t starts = cstep == 3 ? 0x9249249249249249u : 0x1111111111111111u;
                uint64_t at = char_bits(line + col, left, '/') & starts;
                if (cstep * cells < 64) at &= (uint64_t{1} << (cstep * cells)) - 1;
                // A pair needs its first number's three columns and a
                // column before them: the '/' stands from column 6 on.
                if (col < 6) at &= ~uint64_t{0} << (6 - col);
                for (; at != 0; at &= at - 1) {
                    const int p = __builtin_ctzll(at), c = col + p, s = slot + sstep * (p / cstep);
                    int a = ZOR_MISS, b = ZOR_MISS;
                    if (!(c + 3 <= len && plain_pair(line + c - 3, &a, &b))) {
                        parse_param pp{};
                        pp.ptr = line;
                        pp.length = len;
                        scan_pair(&pp, c - 3, fp, row.pat, &a, &b);
                    }
                    f1[s] = apply_rule(row.rule1, a);
                    f2[s] = apply_rule(row.rule2, b);
                }
                return false;
            }
            break;
        case Kind::pair:
        case Kind::num:
            break;
    }
    parse_param pp{};
    pp.ptr = line;
    pp.length = len;
    for (int i = 0; i < n && slot < 25; i++, col += cstep, slot += sstep) {
        switch (row.kind) {
            case Kind::num: {
                int v = ZOR_MISS;
                scanp_off(&pp, col);
                const int r = fp.width > 0 && fp.width2 == 0 ? scanp_int(&pp, fp.width, fp.blank, &v)
                                                            : scanp(&pp, row.pat, &v);
                if (r == 1) f1[slot] = apply_rule(row.rule1, v);
                break;
            }
            case Kind::pair: {
                int a = ZOR_MISS, b = ZOR_MISS;
                scan_pair(&pp, col, fp, row.pat, &a, &b);
                f1[slot] = apply_rule(row.rule1, a);
                f2[slot] = apply_rule(row.rule2, b);
                break;
            }
            case Kind::tstorm: {
                // The pair's '/' stands at the first character of the
                // slot's cell; the first number is right-aligned before it.
                if (col >= len) return false;
                if (line[col] != '/' || col < 3 + 3) break;
                int a = ZOR_MISS, b = ZOR_MISS;
                if (!(fp.width == 3 && fp.width2 == 2 && col + 3 <= len && plain_pair(line + col - 3, &a, &b)))
                    scan_pair(&pp, col - 3, fp, row.pat, &a, &b);
                f1[slot] = apply_rule(row.rule1, a);
                f2[slot] = apply_rule(row.rule2, b);
                break;
            }
            default: break;
        }
    }
    return false;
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

// No two rows of a layout take the same line: no label (or second label)
// agrees with another's over the characters both compare. A line is then
// decoded by the one row whose label begins it.
constexpr bool labels_apart(const Layout& l) {
    for (int a = 0; a < l.count; a++)
        for (int b = a + 1; b < l.count; b++) {
            const uint64_t both = l.mask[a] & l.mask[b];
            for (uint64_t x : {l.word[a], l.alt[a]})
                for (uint64_t y : {l.word[b], l.alt[b]})
                    if ((x & both) == (y & both)) return false;
        }
    return true;
}
static_assert(labels_apart(kNgmLayout) && labels_apart(kEtaLayout) && labels_apart(kMrfLayout));

// Thunderstorm pairs are "%<3D/%<2D" with 999 and 99 for missing, as the
// pair reader of the wider loop takes them.
constexpr bool thunder_rows_alike(const Layout& l) {
    for (int k = 0; k < l.count; k++) {
        const Row& r = *l.rows[k];
        if (r.kind == Kind::tstorm && (l.fast[k].width != 3 || l.fast[k].width2 != 2 || l.fast[k].blank ||
                                       r.rule1 != r999 || r.rule2 != r99))
            return false;
    }
    return true;
}
static_assert(thunder_rows_alike(kNgmLayout) && thunder_rows_alike(kEtaLayout) && thunder_rows_alike(kMrfLayout));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a line's first characters are read as a little-endian word");

// The layout of a model's surface guidance; nullptr for none.
const Layout* layout_of(const MOS_model& m) {
    return m.layout == MOS_LAYOUT_NGM      ? &kNgmLayout
           : m.layout == MOS_LAYOUT_3HOUR  ? &kEtaLayout
           : m.layout == MOS_LAYOUT_12HOUR ? &kMrfLayout
                                           : nullptr;
}

// The row of the layout whose label begins the line, or -1. The line's
// first eight characters are taken as one word (the line's buffer holds
// them); a line that ends sooner differs at its NUL.
int row_of_line(const Layout& l, const char* line) {
    uint32_t cand = l.first[(unsigned char)line[0]];
    if (cand == 0) return -1;
    uint64_t head;
    std::memcpy(&head, line, sizeof head);
    for (; cand != 0; cand &= cand - 1) {
        const int k = __builtin_ctz(cand);
        const uint64_t h = head & l.mask[k];
        if (h == l.word[k] || h == l.alt[k]) return k;
    }
    return -1;
}

// A row of numbers read whole: number_chars_only(t, left) and plain_cells
// of n cells, by the plain loop or the wider one.
using PlainRowFn = bool (*)(const char* t, int left, int cstep, int n, int* out);

template <Rule rule, bool blank>
bool plain_row(const char* t, int left, int cstep, int n, int* out) {
    return number_chars_only(t, left) && plain_cells<rule>(t, cstep, n, blank, out);
}

// Whether a row's cells are read by plain_number_row: numbers of three
// columns, in cells 3 or 4 columns apart that fill consecutive slots.
constexpr bool plain_number_cells(const Row& row, const FastPattern& fp) {
    return row.kind == Kind::num && fp.width == 3 && fp.width2 == 0 && row.sstep == 1 &&
           (row.cstep == 3 || row.cstep == 4);
}

// The reader of each row of a layout that plain_number_cells takes (the
// loop made for its rule and blanks), plain and wide; nullptr for others.
struct PlainRows {
    PlainRowFn plain[kMaxRows] = {};
    PlainRowFn wide[kMaxRows] = {};
};

template <bool blank>
constexpr void set_plain_row(PlainRows& p, int k, Rule rule) {
    switch (rule) {
        case r999: p.plain[k] = &plain_row<r999, blank>; break;
        case r99: p.plain[k] = &plain_row<r99, blank>; break;
        case r9: p.plain[k] = &plain_row<r9, blank>; break;
        case dir: p.plain[k] = &plain_row<dir, blank>; break;
        default: p.plain[k] = &plain_row<none, blank>; break;
    }
#if defined(ZOR_MOS_ROWS_AVX2)
    switch (rule) {
        case r999: p.wide[k] = &plain_row_avx2<r999, blank>; break;
        case r99: p.wide[k] = &plain_row_avx2<r99, blank>; break;
        case r9: p.wide[k] = &plain_row_avx2<r9, blank>; break;
        case dir: p.wide[k] = &plain_row_avx2<dir, blank>; break;
        default: p.wide[k] = &plain_row_avx2<none, blank>; break;
    }
#else
    p.wide[k] = p.plain[k];
#endif
}

constexpr PlainRows make_plain_rows(const Layout& l) {
    PlainRows p;
    for (int k = 0; k < l.count; k++) {
        if (!plain_number_cells(*l.rows[k], l.fast[k])) continue;
        if (l.fast[k].blank)
            set_plain_row<true>(p, k, l.rows[k]->rule1);
        else
            set_plain_row<false>(p, k, l.rows[k]->rule1);
    }
    return p;
}

constexpr PlainRows kNgmPlain = make_plain_rows(kNgmLayout);
constexpr PlainRows kEtaPlain = make_plain_rows(kEtaLayout);
constexpr PlainRows kMrfPlain = make_plain_rows(kMrfLayout);

const PlainRows& plain_rows_of(const Layout& l) {
    return &l == &kEtaLayout ? kEtaPlain : &l == &kMrfLayout ? kMrfPlain : kNgmPlain;
}

// Row k of the layout, when plain_number_cells takes it, read whole into
// out (the row's field) by `read`: true when it was, the row being then
// known to hold number characters only from its first cell on; false when
// the general reader must take the row (nothing stored). `line` has
// kLineRoom bytes of room.
[[gnu::always_inline]] inline bool plain_number_row(PlainRowFn read, const Row& row, const FastPattern& fp,
                                                    int ncol, const char* line, int len, int* out) {
    const int cstep = row.cstep, left = len - row.col0;
    if (left <= 0) return false;
    // The cells that begin in the line and fill the record, and those of
    // them that lie whole in the line: a last one that the line's end cuts
    // is read as the general reader reads it.
    const int cap = std::min(row.n > 0 ? row.n : ncol, 25 - row.slot0);
    const int begun = cstep == 3 ? (left + 2) / 3 : (left + 3) / 4;
    const int whole = cstep == 3 ? left / 3 : (left + 1) / 4;
    const int n = std::min(cap, begun);
    const int full = std::min(n, whole);
    const char* t = line + row.col0;
    int* o = out + row.slot0;
    if (!read(t, left, cstep, full, o)) return false;
    if (full < n) {
        const int at = cstep * full;
        int v;
        const int got =
            fp.blank ? cell_number<3, true>(t + at, left - at, &v) : cell_number<3, false>(t + at, left - at, &v);
        if (got) o[full] = apply_rule(row.rule1, v);
    }
    return true;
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
// word, hours of the fields dropped) for each such word of the line, which
// the row (a row of numbers of the layout l) decoded.
template <typename Told>
void drop_damaged_words(const MOS_model& m, const Layout& l, const Row& row, int ncol, const char* line, int len,
                        MOS_report* rep, Told told) {
    const int from = row.col0 - (row.kind == Kind::tstorm ? 3 : 0);
    const int start = from < 0 ? 0 : from;
    if (start >= len || number_chars_only(line + start, len - start)) return;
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
        if (&l == &kMrfLayout && &row == &kMrfRows[0]) {
            // The normal minimum and maximum behind the fifteen columns.
            const int cols[2] = {63, 66};
            for (int j = 0; j < m.normals; j++) drop(&rep->ext_t[m.columns + j], nullptr, ZOR_MISS, cols[j]);
        }
        told(row.label, ws, std::string(line + ws, (size_t)(we - ws)), hours);
        at = we;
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
void warn_damaged_words(int ind, const MOS_model& m, const Layout& l, const Row& row, int ncol, const char* line,
                        int len, MOS_report* rep) {
    drop_damaged_words(m, l, row, ncol, line, len, rep,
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

// Decodes one line of a station block by the row of the model's layout
// that it belongs to, and drops the values of its damaged words with a
// warning; returns true for the closing row. `line` has kLineRoom bytes of
// room.
bool decode_line(int ind, const Layout& l, const MOS_model& m, int ncol, char* line, int len, MOS_report* rep) {
    const int k = row_of_line(l, line);
    if (k < 0) return false;
    const Row& row = *l.rows[k];
    if (row.f1 == &MOS_report::qsf12 && !m.snow_row) return false;
    if (&row == &kTypRow3 && !m.type_row) return false;
    bool clean = false;  // no damaged word: the row holds number characters only
    const PlainRows& plain = plain_rows_of(l);
    if (const PlainRowFn read = rows_avx2() ? plain.wide[k] : plain.plain[k]; read != nullptr)
        clean = plain_number_row(read, row, l.fast[k], ncol, line, len, rep->*row.f1);
    if (!clean) clean = decode_row(row, l.fast[k], ncol, line, len, rep);
    if (&l == &kMrfLayout && k == 0) {
        // The normal minimum and maximum follow the fifteen columns.
        parse_param pp;
        scanp_set(&pp, line);
        const int cols[2] = {63, 66};
        for (int j = 0; j < m.normals; j++) {
            int v = ZOR_MISS;
            scanp_off(&pp, cols[j]);
            if (scanp_int(&pp, 3, false, &v) == 1) rep->ext_t[m.columns + j] = apply_rule(r999, v);
        }
    }
    if (!clean && (row.kind == Kind::num || row.kind == Kind::pair || row.kind == Kind::tstorm))
        warn_damaged_words(ind, m, l, row, ncol, line, len, rep);
    return row.closing;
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

    // Room behind the line for the row readers' looks (kLinePad).
    char line[kLineRoom] = "";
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
            if (r == 0) {
                // A product ended: a run of empty lines behind it holds no
                // tag line.
                line[0] = '\0';
                PAR_skip_blank_products(ind);
            }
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
    if (st.hours_of != m) {
        // The forecast hours of the model's columns, worked out once.
        for (int i = 0; i < 25; i++) st.hours[i] = MOS_model_hour(m, i);
        st.hours_of = m;
    }
    std::copy_n(st.hours, m->columns, report->hour);

    const Layout* layout = layout_of(*m);
    int len = 0;
    while (PAR_read_len(ind, 0, k++, line, &len) == 1) {
        if (report->num < m->late_columns && has_late_columns(*m, line, len)) {
            for (int i = report->num; i < m->late_columns; i++) report->hour[i] = st.hours[i];
            report->num = m->late_columns;
        }
        if (type != 26) continue;
        // Rows are read over every cell the record has room for; the
        // record's column count tells whether the late ones are part of
        // the block.
        const bool closing = layout != nullptr && decode_line(ind, *layout, *m, m->late_columns, line, len, report);
        if (PAR_line_cut(ind)) warn_cut_field(ind, *m, line, report);
        if (closing) return 0;
    }
    return 0;
}

// ---- test support ----

void MOS_reset_module() { st = State{}; }

void MOS_set_plain_rows(bool on) { st.plain_rows = on; }

ZOR_RESET_REGISTER(305, MOS_reset_module)
