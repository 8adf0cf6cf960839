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
// column table. A line is decoded once, by the one row its label names.
// The usual rows (plain numbers, letters, thunderstorm pairs) are read
// whole, eight cells at a time where the processor offers it; any other
// row, and any row with a damaged word, by the careful reader
// (bulletins/mos_cells.h), which takes each value from its own cell only.
//
// A block is the tag line of a station and the rows behind it, to the
// closing row or the blank line that ends it; a blank line inside a block,
// before more rows, is read past with a warning, and a block whose tag line
// names no station, or is cut short, is passed over with a warning.

#include "bulletins/mos_read.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "bulletins/mos_cells.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read_internal.h"
#include "bulletins/par_tool.h"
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
    // The damaged values, lines and blocks already told of (file, line,
    // column and kind), and how many of the file were told.
    std::set<std::string> told_damage;
    int told_count = 0;
    long open_count = 0;
    long start_count = 0;
    bool plain_rows = false;    // rows read whole by the plain loop only
    bool careful_rows = false;  // every row read by the careful reader
    // The parity of the cells behind which the day bars of the block being
    // read stand, as its hours line ("FHR  24| 36  48|") gives it; -1 when
    // not known.
    int bars = -1;
    const MOS_model* hours_of = nullptr;  // the model whose column hours `hours` holds
    int hours[25] = {};
};

State st;

// Most damaged values, lines and blocks of one file told of one by one:
// a file damaged throughout says so once more and then no more.
constexpr int kMaxTold = 20;

// Whether the warning of `what` at column `col` of the line last read was
// given already, or the file's warnings are used up; notes it.
bool told(int ind, const char* what, int col = -1) {
    PAR_stamp stamp;
    PAR_get_stamp(ind, &stamp);
    const std::string key = std::string(what) + ":" + std::to_string(stamp.dev) + ":" + std::to_string(stamp.ino) +
                            ":" + std::to_string(stamp.mtime) + ":" + std::to_string(PAR_get_pos(ind)) + ":" +
                            std::to_string(col);
    if (!st.told_damage.insert(key).second) return true;
    if (++st.told_count <= kMaxTold) return false;
    if (st.told_count == kMaxTold + 1)
        MESS_print(M_WARN, "More damaged values, lines or blocks of this bulletin are taken as missing or passed over "
                   "without a warning\n");
    return true;
}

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

// r99x: 99 and 999 are missing (the wind speeds of the 12-hourly guidance,
// written in cells of three columns).
enum Rule { none = 0, r999, r99, r99x, r9, dir };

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
    int period = 0;   // hours between the row's values where they are 6- or 12-hourly
    bool full = false;  // a value in every column of the block
    const char* codes = nullptr;  // letter rows: the codes a cell may hold, blank-separated
};

// The codes of the letter rows.
constexpr const char* kCloudCodes = "CL FW SC BK OV PC XX X";
constexpr const char* kTypeCodes = "R S Z ZR RS";
constexpr const char* kObstructionCodes = "N F H B BR FG HZ BL";

// Old NGM layout: each quantity at its own columns.
constexpr Row kNgmRows[] = {
    {"MX/MN", "MN/MX", 5, &MOS_report::ext_t, nullptr, 4, 24, 12, 6, 4, Kind::num, "%<3D", r999, none, 0, 0, 0, false},
    {"TEMP", nullptr, 4, &MOS_report::t, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"DEWPT", nullptr, 5, &MOS_report::td, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"CLDS", nullptr, 4, &MOS_report::cover, nullptr, 19, 6, 3, 0, 1, Kind::letter, "%<3S", none, none, 1, 'X', ' ', false, 0, true, kCloudCodes},
    {"WDIR", nullptr, 4, &MOS_report::w_dir, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", dir, none, 0, 0, 0, false, 0, true},
    {"WSPD", nullptr, 4, &MOS_report::w_spd, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r99, none, 0, 0, 0, false, 0, true},
    {"POP06", nullptr, 5, &MOS_report::pop6, nullptr, 9, 12, 6, 2, 2, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"POP12", nullptr, 5, &MOS_report::pop12, nullptr, 9, 12, 6, 2, 2, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"QPF", nullptr, 3, &MOS_report::qpf6, &MOS_report::qpf12, 9, 12, 6, 2, 2, Kind::pair, "%1! !D/%1! !D", none, none, 0, 0, 0, false},
    {"TSV06", nullptr, 5, &MOS_report::pot6, &MOS_report::post6, 9, 9, 6, 2, 2, Kind::pair, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"TSV12", nullptr, 5, &MOS_report::pot12, &MOS_report::post12, 4, 15, 12, 4, 4, Kind::pair, "%<3D/%<2D", r999, r99, 0, 0, 0, false},
    {"PTYPE", nullptr, 5, &MOS_report::ptype, nullptr, 19, 8, 3, 0, 1, Kind::letter, "%<1S", none, none, 0, 0, 0, false, 0, true, kTypeCodes},
    {"SNOW", nullptr, 3, &MOS_report::qsf6, &MOS_report::qsf12, 9, 12, 6, 2, 2, Kind::pair, "%1D/%1D", none, none, 0, 0, 0, false},
    {"CIG", nullptr, 3, &MOS_report::hght, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r9, none, 0, 0, 0, false, 0, true},
    {"VIS", nullptr, 3, &MOS_report::vis, nullptr, 19, 6, 3, 0, 1, Kind::num, "%<3D", r9, none, 0, 0, 0, false, 0, true},
    {"OBVIS", nullptr, 5, &MOS_report::obvis, nullptr, 19, 6, 3, 0, 1, Kind::letter, "%<3S", none, none, 2, 0, 0, true, 0, true, kObstructionCodes},
};

// 3-hourly guidance of ETA, NAM, AVN and GFS: every row cell by cell,
// cells of 3 characters from column 4, one per forecast column.
#define CELL3 0, 4, 3, 0, 1
constexpr Row kEtaRows[] = {
    {"X/N", "N/X", 3, &MOS_report::ext_t, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 12},
    {"TMP ", nullptr, 4, &MOS_report::t, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"DPT ", nullptr, 4, &MOS_report::td, nullptr, CELL3, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"CLD ", nullptr, 4, &MOS_report::cover, nullptr, CELL3, Kind::letter, "%<3S", none, none, 1, 'X', ' ', false, 0, true, kCloudCodes},
    {"WDR ", nullptr, 4, &MOS_report::w_dir, nullptr, CELL3, Kind::num, "%<3D", dir, none, 0, 0, 0, false, 0, true},
    {"WSP ", nullptr, 4, &MOS_report::w_spd, nullptr, CELL3, Kind::num, "%<3D", r99, none, 0, 0, 0, false, 0, true},
    {"P06 ", nullptr, 4, &MOS_report::pop6, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false, 6},
    {"P12 ", nullptr, 4, &MOS_report::pop12, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false, 12},
    {"Q06", nullptr, 3, &MOS_report::qpf6, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false, 6},
    {"Q12", nullptr, 3, &MOS_report::qpf12, nullptr, CELL3, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false, 12},
    {"T06", nullptr, 3, &MOS_report::pot6, &MOS_report::post6, CELL3, Kind::tstorm, "%<3D/%<2D", r999, r99, 0, 0, 0, false, 6},
    {"T12", nullptr, 3, &MOS_report::pot12, &MOS_report::post12, CELL3, Kind::tstorm, "%<3D/%<2D", r999, r99, 0, 0, 0, false, 12},
    {"SNW", nullptr, 3, &MOS_report::qsf12, nullptr, CELL3, Kind::num, "%<3D", none, none, 0, 0, 0, false, 12},
    {"CIG", nullptr, 3, &MOS_report::hght, nullptr, CELL3, Kind::num, "%<3D", r9, none, 0, 0, 0, false, 0, true},
    {"VIS", nullptr, 3, &MOS_report::vis, nullptr, CELL3, Kind::num, "%<3D", r9, none, 0, 0, 0, false, 0, true},
    {"OBV ", nullptr, 4, &MOS_report::obvis, nullptr, CELL3, Kind::obv, "%<3S", none, none, 0, 0, 0, true, 0, true, kObstructionCodes},
};
// AVN and GFS read the same rows and the precipitation type.
constexpr Row kTypRow3 = {"TYP ", nullptr, 4, &MOS_report::ptype, nullptr, CELL3, Kind::typ, "%<3S", none, none, 0, 0, 0, false, 0, true, kTypeCodes};

// 12-hourly guidance of MRF and GFSX: cells of 4 characters from column 4,
// the wind speeds too ("999" for missing fills the cell).
#define CELL4 0, 4, 4, 0, 1
constexpr Row kMrfRows[] = {
    {"X/N", "N/X", 3, &MOS_report::ext_t, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"TMP ", nullptr, 4, &MOS_report::t, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"DPT ", nullptr, 4, &MOS_report::td, nullptr, CELL4, Kind::num, "%<3D", r999, none, 0, 0, 0, false, 0, true},
    {"CLD ", nullptr, 4, &MOS_report::cover, nullptr, CELL4, Kind::letter, "%<3S", none, none, 1, 'P', 'S', false, 0, true, kCloudCodes},
    {"WND ", nullptr, 4, &MOS_report::w_spd, nullptr, CELL4, Kind::num, "%<3D", r99x, none, 0, 0, 0, false, 0, true},
    {"P12 ", nullptr, 4, &MOS_report::pop12, nullptr, CELL4, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false, 0, true},
    {"Q12", nullptr, 3, &MOS_report::qpf12, nullptr, CELL4, Kind::num, "%<3!   !D", r999, none, 0, 0, 0, false},
    {"TYP ", nullptr, 4, &MOS_report::ptype, nullptr, CELL4, Kind::typ, "%<3S", none, none, 0, 0, 0, false, 0, true, kTypeCodes},
};
// GFSX only: snowfall category.
constexpr Row kSnwRow4 = {"SNW", nullptr, 3, &MOS_report::qsf12, nullptr, CELL4, Kind::num, "%<3D", none, none, 0, 0, 0, false};

// The values an element can hold, as read (before the missing-value rule):
// bounds that no real report goes beyond, so that a word which fits its
// cell but is no value of its element (a blank between "38" and "34" made
// a digit: "38934", read as 934 in the cell of "34") is taken as damaged.
// Temperatures and dew points in degrees Fahrenheit, wind speeds in
// knots, probabilities in percent; the categories of amounts, ceiling and
// visibility as the products write them. The missing values (999, 99, 9)
// pass: the rules make them missing. Wind directions have their own rule.
struct Bounds {
    Field field;
    int lo, hi;
};
constexpr Bounds kBounds[] = {
    {&MOS_report::t, -90, 140},     {&MOS_report::td, -90, 140},     {&MOS_report::ext_t, -90, 140},
    {&MOS_report::w_spd, 0, 200},   {&MOS_report::pop6, 0, 100},     {&MOS_report::pop12, 0, 100},
    {&MOS_report::pot6, 0, 100},    {&MOS_report::post6, 0, 100},    {&MOS_report::pot12, 0, 100},
    {&MOS_report::post12, 0, 100},  {&MOS_report::qpf6, 0, 9},       {&MOS_report::qpf12, 0, 9},
    {&MOS_report::qsf6, 0, 99},     {&MOS_report::qsf12, 0, 99},     {&MOS_report::hght, 0, 9},
    {&MOS_report::vis, 0, 9},
};

// The bounds of the element stored in field f; the widest when it has none.
Bounds bounds_of(Field f) {
    for (const Bounds& b : kBounds)
        if (b.field == f) return b;
    return {f, INT_MIN, INT_MAX};
}

// Whether v, a value as stored after its rule (-9999 missing), lies within
// the bounds of field f, or is missing.
inline bool in_bounds(const Bounds& b, int v) { return v == ZOR_MISS || (v >= b.lo && v <= b.hi); }

inline int apply_rule(Rule r, int v) {
    if (v == ZOR_MISS) return v;
    switch (r) {
        case r999: return v == 999 ? ZOR_MISS : v;
        case r99: return v == 99 ? ZOR_MISS : v;
        case r99x: return v == 99 || v == 999 ? ZOR_MISS : v;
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

// What a row pattern says of its fields: a number of `width` columns
// ("%<wD"), with blanks for missing ("%<w!   !D"), or the pair
// "%<3D/%<2D". Width 0: another pattern.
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
constexpr int kMaxCodes = 8;
struct Layout {
    const Row* rows[kMaxRows] = {};
    FastPattern fast[kMaxRows] = {};
    int count = 0;
    uint32_t first[256] = {};
    uint64_t mask[kMaxRows] = {};  // the compared characters of the label
    uint64_t word[kMaxRows] = {};  // the label's characters
    uint64_t alt[kMaxRows] = {};   // the second label's, or the label's again
    int width[kMaxRows] = {};      // the columns of a field (pattern_width)
    int label_end[kMaxRows] = {};  // the columns of the label's word ("TMP ": 3)
    // Letter rows: their codes, each as a word of its characters (the
    // first in the low byte); ncodes 0 for rows of any other kind.
    uint32_t codes[kMaxRows][kMaxCodes] = {};
    int ncodes[kMaxRows] = {};
    // The same codes as the three columns of a cell read whole hold them
    // (from the cell's second column for Kind::letter, right-aligned for
    // the others), with the blank cell: 24-bit words.
    uint32_t cells[kMaxRows][kMaxCodes + 1] = {};
    int ncells[kMaxRows] = {};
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
        l.width[k] = pattern_width(r->pat);
        int e = 0;
        while (r->label[e] != '\0' && r->label[e] != ' ') e++;
        l.label_end[k] = e;
        l.first[(unsigned char)r->label[0]] |= 1u << k;
        if (r->alt != nullptr) l.first[(unsigned char)r->alt[0]] |= 1u << k;
        l.mask[k] = r->len >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * r->len)) - 1;
        l.word[k] = label_word(r->label, r->len);
        l.alt[k] = r->alt != nullptr ? label_word(r->alt, r->len) : l.word[k];
        for (const char* c = r->codes; c != nullptr && *c != '\0';) {
            uint32_t w = 0;
            int n = 0;
            for (; *c != '\0' && *c != ' '; c++) w |= uint32_t{(unsigned char)*c} << (8 * n++);
            l.codes[k][l.ncodes[k]++] = w;
            // The cell: a blank, then the code, blanks behind it; or blanks, then the code.
            const int at = r->kind == Kind::letter ? 1 : 3 - n;
            uint32_t cell = 0x202020;
            for (int q = 0; q < n && at + q < 3; q++)
                cell = (cell & ~(uint32_t{0xFF} << (8 * (at + q)))) | ((w >> (8 * q) & 0xFF) << (8 * (at + q)));
            if (at + n <= 3) l.cells[k][l.ncells[k]++] = cell;
            while (*c == ' ') c++;
        }
        if (l.ncodes[k] > 0) l.cells[k][l.ncells[k]++] = 0x202020;
    };
    for (const Row& r : rows) add(&r);
    if (extra != nullptr) add(extra);
    return l;
}

// Whether the cell [col, col + width) of row k of a letter row holds one
// of the row's codes (its characters other than blanks and bars, in
// turn), or nothing. True for rows of any other kind.
inline bool code_known(const Layout& l, int k, const char* line, int len, int col, int width) {
    if (l.ncodes[k] == 0) return true;
    uint32_t w = 0;
    int n = 0;
    for (int q = std::max(col, 0); q < col + width && q < len; q++) {
        const unsigned char c = (unsigned char)line[q];
        if (c == ' ' || c == '|') continue;
        if (n == 4) return false;
        w |= uint32_t{c} << (8 * n++);
    }
    if (n == 0) return true;
    for (int j = 0; j < l.ncodes[k]; j++)
        if (l.codes[k][j] == w) return true;
    return false;
}

// Whether the n cells from t, cstep columns apart (their three columns in
// the line), each hold one of the cell words of row k of the layout.
inline bool cells_known(const Layout& l, int k, const char* t, int cstep, int n) {
    for (int i = 0; i < n; i++, t += cstep) {
        uint32_t w;
        std::memcpy(&w, t, sizeof w);
        w &= 0xFFFFFF;
        bool known = false;
        for (int j = 0; j < l.ncells[k] && !known; j++) known = l.cells[k][j] == w;
        if (!known) return false;
    }
    return true;
}

// The usual thunderstorm pair, " dd/ d" at t: two right-aligned numbers of
// digits that fill their columns, as the careful reader takes them.
// false for any other.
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

// ---- rows read whole ----
//
// Most rows of a block are numbers right-aligned in cells of three columns
// ("  5", " 45", "245", or a blank cell), letter codes or thunderstorm
// pairs, nothing else. Such a row is first looked at whole, by bit masks of
// its columns: when every cell has its usual shape and nothing stands
// between or behind the cells, every cell is read at once, as the careful
// reader (MOS_cells_find) would read it; any other row is left to the
// careful reader, which tells damaged words apart. The readers below look
// at the line's buffer up to kLinePad bytes behind the line's end
// (MOS_read's buffer has that room); what they find there is never taken.
constexpr int kLinePad = 64;
constexpr int kLineRoom = PAR_LINE_MAX + 1 + kLinePad;

// Bit k of each mask tells of column k of the 64 from a row's first cell;
// the columns from the line's end on have no bit.
struct RowBits {
    uint64_t in = 0;     // the columns of the line
    uint64_t blank = 0;  // ' '
    uint64_t bar = 0;    // '|'
    uint64_t slash = 0;  // '/'
    uint64_t digit = 0;  // '0' to '9'
    uint64_t mark = 0;   // a printable character other than ' ' and '|'
};

inline uint64_t low_bits(int n) { return n >= 64 ? ~uint64_t{0} : n <= 0 ? 0 : (uint64_t{1} << n) - 1; }

// The masks of RowBits that a reader needs.
enum : unsigned { kBars = 1, kSlashes = 2, kDigits = 4, kMarks = 8 };

// RowBits of the n (at most 64) columns from p, sixteen at a time, the
// blanks and the masks `need` asks for; reads the 64 bytes from p.
template <unsigned need>
inline RowBits row_bits(const char* p, int n) {
    RowBits b;
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi8(' '), br = _mm_set1_epi8('|'), sl = _mm_set1_epi8('/');
    const __m128i d0 = _mm_set1_epi8('0' - 1), d9 = _mm_set1_epi8('9' + 1), del = _mm_set1_epi8(0x7F);
    for (int q = 0; q < 4; q++) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        const __m128i bars = _mm_cmpeq_epi8(x, br);
        const int at = 16 * q;
        b.blank |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, sp)) << at;
        if (need & kBars) b.bar |= (uint64_t)(unsigned)_mm_movemask_epi8(bars) << at;
        if (need & kSlashes) b.slash |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, sl)) << at;
        if (need & kDigits) {
            const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(x, d0), _mm_cmplt_epi8(x, d9));
            b.digit |= (uint64_t)(unsigned)_mm_movemask_epi8(digits) << at;
        }
        if (need & kMarks) {
            const __m128i marks =
                _mm_andnot_si128(bars, _mm_and_si128(_mm_cmpgt_epi8(x, sp), _mm_cmplt_epi8(x, del)));
            b.mark |= (uint64_t)(unsigned)_mm_movemask_epi8(marks) << at;
        }
    }
#else
    for (int k = 0; k < 64; k++) {
        const unsigned char c = (unsigned char)p[k];
        const uint64_t bit = uint64_t{1} << k;
        if (c == ' ') b.blank |= bit;
        if (c == '|') b.bar |= bit;
        if (c == '/') b.slash |= bit;
        if (c >= '0' && c <= '9') b.digit |= bit;
        if (c > ' ' && c < 0x7F && c != '|') b.mark |= bit;
    }
#endif
    b.in = low_bits(n);
    b.blank &= b.in;
    b.bar &= b.in;
    b.slash &= b.in;
    b.digit &= b.in;
    b.mark &= b.in;
    return b;
}

// The first column of each cell, for cells 3 and 4 columns apart; the
// second and third are these shifted by 1 and 2, the separator of cells 4
// apart by 3.
constexpr uint64_t kFirstCol[2] = {0x9249249249249249u, 0x1111111111111111u};

// Whether the n cells of a row (three columns each, cstep 3 or 4 apart, as
// RowBits b of the columns from the first cell tells) and the columns
// between and behind them hold what the careful reader takes with no
// damage: shape MOS_CELL_NUMBER plain numbers of digits, MOS_CELL_WORD
// right-aligned codes, MOS_CELL_LETTER codes from the cell's second column;
// between cells of 4 columns only blanks and '|', behind the cells only
// blanks. The cells span at most 64 columns; the line's columns behind
// the 64 are the caller's.
inline bool cells_whole(MOS_cell_shape shape, const RowBits& b, int cstep, int n) {
    const uint64_t cols = low_bits(cstep * n);
    const uint64_t c0 = kFirstCol[cstep == 4] & cols, c1 = c0 << 1, c2 = c0 << 2;
    const uint64_t cells = c0 | c1 | c2;
    uint64_t bad = b.in & ~cols & ~b.blank;                        // behind the cells
    if (cstep == 4) bad |= b.in & cols & ~cells & ~(b.blank | b.bar);  // between the cells
    switch (shape) {
        case MOS_CELL_NUMBER:
            bad |= b.in & cells & ~(b.digit | b.blank);
            bad |= b.digit & ~(b.digit >> 1) & (c0 | c1);  // right-aligned, within the line
            break;
        case MOS_CELL_WORD:
            bad |= b.in & cells & ~(b.mark | b.blank);
            bad |= b.mark & ~(b.mark >> 1) & (c0 | c1);
            break;
        case MOS_CELL_LETTER:
            bad |= b.in & cells & ~(b.mark | b.blank);
            bad |= b.mark & c0;                          // the code begins in the second column
            bad |= ((b.blank & c1) << 1) & b.mark & c2;  // and goes on without a gap
            break;
        default: return false;
    }
    return bad == 0;
}

// Whether the columns of line[from, to) are blank.
inline bool blank_columns(const char* line, int from, int to) {
    for (int k = from; k < to; k++)
        if (line[k] != ' ') return false;
    return true;
}

// The n plain cells from t, cstep columns apart, into out[0, n) by the
// rule: a blank cell is missing where blanks mean missing and stores
// nothing elsewhere.
template <Rule rule, bool blank>
void plain_cells(const char* t, int cstep, int n, int* out) {
    for (int i = 0; i < n; i++, t += cstep) {
        if (t[2] == ' ') {
            if (blank) out[i] = ZOR_MISS;
            continue;
        }
        const int v = (t[0] & 15) * 100 + (t[1] & 15) * 10 + (t[2] & 15);
        out[i] = rule == none ? v : apply_rule(rule, v);
    }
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

// The bits of the bytes set in the 64 bytes of lo and hi.
__attribute__((target("avx2"))) inline uint64_t byte_bits(__m256i lo, __m256i hi) {
    return (uint64_t)(uint32_t)_mm256_movemask_epi8(lo) | (uint64_t)(uint32_t)_mm256_movemask_epi8(hi) << 32;
}

// row_bits thirty-two columns at a time.
template <unsigned need>
__attribute__((target("avx2"))) RowBits row_bits_avx2(const char* p, int n) {
    const __m256i sp = _mm256_set1_epi8(' '), br = _mm256_set1_epi8('|'), sl = _mm256_set1_epi8('/');
    const __m256i d0 = _mm256_set1_epi8('0' - 1), d9 = _mm256_set1_epi8('9' + 1), del = _mm256_set1_epi8(0x7F);
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i bar0 = _mm256_cmpeq_epi8(x0, br), bar1 = _mm256_cmpeq_epi8(x1, br);
    RowBits b;
    b.in = low_bits(n);
    b.blank = byte_bits(_mm256_cmpeq_epi8(x0, sp), _mm256_cmpeq_epi8(x1, sp)) & b.in;
    if (need & kBars) b.bar = byte_bits(bar0, bar1) & b.in;
    if (need & kSlashes) b.slash = byte_bits(_mm256_cmpeq_epi8(x0, sl), _mm256_cmpeq_epi8(x1, sl)) & b.in;
    if (need & kDigits) {
        const __m256i digit0 = _mm256_and_si256(_mm256_cmpgt_epi8(x0, d0), _mm256_cmpgt_epi8(d9, x0));
        const __m256i digit1 = _mm256_and_si256(_mm256_cmpgt_epi8(x1, d0), _mm256_cmpgt_epi8(d9, x1));
        b.digit = byte_bits(digit0, digit1) & b.in;
    }
    if (need & kMarks) {
        const __m256i mark0 =
            _mm256_andnot_si256(bar0, _mm256_and_si256(_mm256_cmpgt_epi8(x0, sp), _mm256_cmpgt_epi8(del, x0)));
        const __m256i mark1 =
            _mm256_andnot_si256(bar1, _mm256_and_si256(_mm256_cmpgt_epi8(x1, sp), _mm256_cmpgt_epi8(del, x1)));
        b.mark = byte_bits(mark0, mark1) & b.in;
    }
    return b;
}

// plain_cells eight cells at a time: each cell's three characters moved
// into a word of their own and their digits weighed 100, 10 and 1 by two
// multiply-adds. Reads 4 * cstep + 16 bytes behind each eighth cell.
template <Rule rule, bool blank>
__attribute__((target("avx2"))) void plain_cells_avx2(const char* t, int cstep, int n, int* out) {
    const __m256i blanks = _mm256_set1_epi8(' ');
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
        if (rule == r999 || rule == r99 || rule == r9 || rule == r99x) {
            const int gone = rule == r999 ? 999 : rule == r9 ? 9 : 99;
            v = _mm256_blendv_epi8(v, miss, _mm256_cmpeq_epi32(v, _mm256_set1_epi32(gone)));
            if (rule == r99x) v = _mm256_blendv_epi8(v, miss, _mm256_cmpeq_epi32(v, _mm256_set1_epi32(999)));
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

// cells_known eight cells at a time: each cell's three columns as a word,
// compared with every cell word of the row.
__attribute__((target("avx2"))) bool cells_known_avx2(const uint32_t* words, int nwords, const char* t, int cstep,
                                                      int n) {
    const __m128i pick3 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pick4 = _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    const __m256i pick = _mm256_broadcastsi128_si256(cstep == 3 ? pick3 : pick4);
    const int half = 4 * cstep;
    for (int g = 0; 8 * g < n; g++) {
        const __m256i c = _mm256_shuffle_epi8(eight_cells(t, half, g), pick);
        __m256i known = _mm256_setzero_si256();
        for (int j = 0; j < nwords; j++)
            known = _mm256_or_si256(known, _mm256_cmpeq_epi32(c, _mm256_set1_epi32((int)words[j])));
        const unsigned lanes = n - 8 * g >= 8 ? 0xFFu : (1u << (n - 8 * g)) - 1;
        if (((unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(known)) & lanes) != lanes) return false;
    }
    return true;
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

// Whether the rows are read eight cells at a time: where the processor
// offers it, unless a test asks for the plain loop.
bool rows_avx2() {
#if defined(ZOR_MOS_ROWS_AVX2)
    static const bool has = zor_cpu_avx2();
    return has && !st.plain_rows;
#else
    return false;
#endif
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

// ---- rows read whole: the readers ----

// The reader of plain number cells for a row's rule and blanks.
using PlainCellsFn = void (*)(const char* t, int cstep, int n, int* out);

// Whether a row's cells are read as plain number cells: numbers of three
// columns, in cells 3 or 4 columns apart that fill consecutive slots.
constexpr bool plain_number_cells(const Row& row, const FastPattern& fp) {
    return row.kind == Kind::num && fp.width == 3 && fp.width2 == 0 && row.sstep == 1 &&
           (row.cstep == 3 || row.cstep == 4);
}

// The reader of each row of a layout that plain_number_cells takes (the
// loop made for its rule and blanks), plain and wide; nullptr for others.
struct PlainRows {
    PlainCellsFn plain[kMaxRows] = {};
    PlainCellsFn wide[kMaxRows] = {};
};

template <bool blank>
constexpr void set_plain_row(PlainRows& p, int k, Rule rule) {
    switch (rule) {
        case r999: p.plain[k] = &plain_cells<r999, blank>; break;
        case r99: p.plain[k] = &plain_cells<r99, blank>; break;
        case r99x: p.plain[k] = &plain_cells<r99x, blank>; break;
        case r9: p.plain[k] = &plain_cells<r9, blank>; break;
        case dir: p.plain[k] = &plain_cells<dir, blank>; break;
        default: p.plain[k] = &plain_cells<none, blank>; break;
    }
#if defined(ZOR_MOS_ROWS_AVX2)
    switch (rule) {
        case r999: p.wide[k] = &plain_cells_avx2<r999, blank>; break;
        case r99: p.wide[k] = &plain_cells_avx2<r99, blank>; break;
        case r99x: p.wide[k] = &plain_cells_avx2<r99x, blank>; break;
        case r9: p.wide[k] = &plain_cells_avx2<r9, blank>; break;
        case dir: p.wide[k] = &plain_cells_avx2<dir, blank>; break;
        default: p.wide[k] = &plain_cells_avx2<none, blank>; break;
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

// The thunderstorm pairs of a row read whole (RowBits b of its columns
// from its first cell, `room` cells in the record): every '/' at a cell's
// first column from the second cell on, its pair " dd/ d" whole in the
// line (as plain_pair reads it), nothing else in the row. True with the
// pairs stored; false when the careful reader must take the row (what was
// stored it then writes again).
bool thunder_whole(const Row& row, int room, const char* line, int len, const RowBits& b, MOS_report* rep) {
    const int col = row.col0, left = len - col;
    const uint64_t anchors = kFirstCol[0] & low_bits(3 * room) & ~uint64_t{1};
    const uint64_t at = b.slash & anchors;
    if ((b.slash & ~at) != 0 || (at & (at >> 3)) != 0) return false;
    uint64_t covered = 0;
    for (uint64_t s = at; s != 0; s &= s - 1) {
        const int p = __builtin_ctzll(s);
        if (p + 3 > left) return false;
        covered |= uint64_t{0x3F} << (p - 3);
    }
    if ((b.in & ~b.blank & ~covered) != 0) return false;
    int* const o1 = rep->*row.f1 + row.slot0;
    int* const o2 = rep->*row.f2 + row.slot0;
#if defined(ZOR_MOS_ROWS_AVX2)
    if (rows_avx2()) {
        const int cells = std::min(room, (left - 1) / 3 + 1);
        const int whole = left >= 3 ? std::min(cells, (left - 3) / 3 + 1) : 0;
        return thunder_pairs_avx2(line + col - 3, cells, whole, 1, o1, o2) == 0;
    }
#endif
    for (uint64_t s = at; s != 0; s &= s - 1) {
        const int p = __builtin_ctzll(s);
        int a, c;
        if (!plain_pair(line + col + p - 3, &a, &c)) return false;
        o1[p / 3] = apply_rule(row.rule1, a);
        o2[p / 3] = apply_rule(row.rule2, c);
    }
    return true;
}

// Whether the `begun` cells of letter row k from col, cstep columns apart,
// hold codes of the row (or nothing): those whose columns lie in the line
// read whole, a cell that the line's end cuts alone.
bool codes_whole(const Layout& l, int k, const char* line, int len, int col, int cstep, int begun) {
    const int left = len - col;
    const int whole = left >= 3 ? std::min(begun, (left - 3) / cstep + 1) : 0;
#if defined(ZOR_MOS_ROWS_AVX2)
    if (rows_avx2()) {
        if (!cells_known_avx2(l.cells[k], l.ncells[k], line + col, cstep, whole)) return false;
    } else
#endif
        if (!cells_known(l, k, line + col, cstep, whole)) return false;
    for (int i = whole; i < begun; i++)
        if (!code_known(l, k, line, len, col + cstep * i, 3)) return false;
    return true;
}

// Whether the first n values that row `row` stored lie within the bounds
// of their elements: a value beyond them is a damaged word, which the
// careful reader tells of.
bool cells_in_bounds(const Row& row, const MOS_report* rep, int n) {
    for (Field f : {row.f1, row.f2}) {
        if (f == nullptr) continue;
        const Bounds b = bounds_of(f);
        const int* v = rep->*f + row.slot0;
        for (int i = 0; i < n && row.slot0 + i < 25; i++)
            if (!in_bounds(b, v[i])) return false;
    }
    return true;
}

// Stores the letters of the first `cells` cells of a letter row whose
// codes the caller found whole (the cells whose letter column lies in the
// line).
void letters_whole(const Row& row, int cstep, const char* line, int cells, int* out) {
    const int col = row.col0;
#if defined(ZOR_MOS_ROWS_AVX2)
    if (rows_avx2()) {
        cell_letters_avx2(line + col, cstep, cells, 1, row.from, row.to, out);
        return;
    }
#endif
    for (int i = 0; i < cells; i++) {
        const char c = line[col + cstep * i + 1];
        out[i] = (unsigned char)(row.from != '\0' && c == row.from ? row.to : c);
    }
}

// Stores the codes of the `begun` cells of a precipitation type or
// obstruction row whose codes the caller found whole: a cell cut by the
// line's end is blank.
void words_whole(const Row& row, int cstep, const char* line, int len, int begun, int* out) {
    const int col = row.col0;
    [[maybe_unused]] const int left = len - col;
    int i = 0;
#if defined(ZOR_MOS_ROWS_AVX2)
    if (rows_avx2() && left >= 3) {
        i = std::min(begun, (left - 3) / cstep + 1);
        if (row.kind == Kind::typ)
            cell_firsts_avx2(line + col, cstep, i, out);
        else
            obv_cells_avx2(line + col, cstep, i, out);
    }
#endif
    for (; i < begun; i++) {
        const int c = col + cstep * i;
        out[i] = row.kind == Kind::typ ? cell_first(line, len, c)
                 : c + 3 <= len        ? obv_cell(line + c)
                                       : obv_code(line, len, c);
    }
}

// Reads row k of the layout from the line whole when it allows that: its
// cells 3 or 4 columns apart in consecutive slots, each of its kind's
// usual shape (cells_whole, thunder_whole), blanks between the label's end
// (`region`) and the first cell. True when it did; false when the careful
// reader must take the row. `line` has kLineRoom bytes of room.
template <int cstep>
bool row_whole_at(const Layout& l, int k, int ncol, int region, const char* line, int len, MOS_report* rep) {
    const Row& row = *l.rows[k];
    const int col = row.col0, left = len - col;
    if (!blank_columns(line, region, std::min(col, len))) return false;
    if (left <= 0) return true;  // no cell in the line
    if (left > 64 && !blank_columns(line, col + 64, len)) return false;
    const int room = std::min(row.n > 0 ? row.n : ncol, 25 - row.slot0);
    const int begun = std::min(room, (left + cstep - 1) / cstep);
    // The masks of the row's columns that its kind needs.
    const int n = std::min(left, 64);
    const unsigned need = row.kind == Kind::num      ? kDigits | kBars
                          : row.kind == Kind::tstorm ? kSlashes
                                                     : kMarks | kBars;
    RowBits b;
#if defined(ZOR_MOS_ROWS_AVX2)
    if (rows_avx2())
        b = need == kSlashes ? row_bits_avx2<kSlashes>(line + col, n)
            : need & kDigits ? row_bits_avx2<kDigits | kBars>(line + col, n)
                             : row_bits_avx2<kMarks | kBars>(line + col, n);
    else
#endif
        b = need == kSlashes ? row_bits<kSlashes>(line + col, n)
            : need & kDigits ? row_bits<kDigits | kBars>(line + col, n)
                             : row_bits<kMarks | kBars>(line + col, n);
    int* const out = rep->*row.f1 + row.slot0;
    switch (row.kind) {
        case Kind::num: {
            const PlainRows& plain = plain_rows_of(l);
            const PlainCellsFn read = rows_avx2() ? plain.wide[k] : plain.plain[k];
            if (read == nullptr || !cells_whole(MOS_CELL_NUMBER, b, cstep, begun)) return false;
            // A last cell that the line's end cuts is blank: nothing to read.
            const int cells = std::min(begun, cstep == 3 ? left / 3 : (left + 1) / 4);
            read(line + col, cstep, cells, out);
            return cells_in_bounds(row, rep, cells);
        }
        case Kind::letter:
            if (row.letter != 1 || l.width[k] != 3 || !cells_whole(MOS_CELL_LETTER, b, cstep, begun))
                return false;
            if (!codes_whole(l, k, line, len, col, cstep, begun)) return false;
            letters_whole(row, cstep, line, left > 1 ? std::min(room, (left - 2) / cstep + 1) : 0, out);
            return true;
        case Kind::typ:
        case Kind::obv:
            if (!cells_whole(MOS_CELL_WORD, b, cstep, begun)) return false;
            if (!codes_whole(l, k, line, len, col, cstep, begun)) return false;
            words_whole(row, cstep, line, len, begun, out);
            return true;
        case Kind::tstorm:
            return cstep == 3 && thunder_whole(row, room, line, len, b, rep) && cells_in_bounds(row, rep, room);
        case Kind::pair: return false;
    }
    return false;
}

// row_whole_at for the row's cells, which must fill consecutive slots.
bool row_whole(const Layout& l, int k, int ncol, int region, const char* line, int len, MOS_report* rep) {
    const Row& row = *l.rows[k];
    if (row.sstep != 1) return false;
    if (row.cstep == 3) return row_whole_at<3>(l, k, ncol, region, line, len, rep);
    if (row.cstep == 4) return row_whole_at<4>(l, k, ncol, region, line, len, rep);
    return false;
}

// ---- the careful reader ----

// The grid of row k's fields for MOS_cells_find, in a line whose label
// ends at `region`: the row's cells from its first column and slot as far
// as the record's room goes, with their forecast hours for the rows of
// periods; behind the fifteen cells of the 12-hourly guidance, its two
// climate columns.
MOS_cell_grid grid_of(const Layout& l, int k, int ncol, int region, const MOS_report* rep) {
    const Row& row = *l.rows[k];
    MOS_cell_grid g{};
    g.bars = st.bars;
    if (row.period > 0 && row.sstep == 1) {
        g.hours = rep->hour + row.slot0;
        g.period = row.period;
    }
    g.full = row.full;
    g.last = (row.n > 0 ? row.n : rep->num) - 1;
    g.col0 = row.col0;
    g.step = row.cstep;
    g.count = std::min(row.n > 0 ? row.n : ncol, (25 - row.slot0 + row.sstep - 1) / row.sstep);
    g.width = pattern_width(row.pat);
    g.region = region;
    const std::string_view pat(row.pat);
    switch (row.kind) {
        case Kind::num: g.shape = MOS_CELL_NUMBER; break;
        case Kind::letter:
            g.shape = MOS_CELL_LETTER;
            g.letter = row.letter;
            break;
        case Kind::typ:
        case Kind::obv: g.shape = MOS_CELL_WORD; break;
        case Kind::pair:
        case Kind::tstorm:
            g.shape = row.kind == Kind::pair ? MOS_CELL_PAIR : MOS_CELL_THUNDER;
            g.width1 = pattern_width(pat.substr(0, pat.find('/')));
            break;
    }
    if (&l == &kMrfLayout && g.width == 3) {
        g.tail_col = g.col0 + g.step * g.count - 1;  // column 63
        g.tail_count = 2;
    }
    return g;
}

// The code of an obstruction cell that the careful reader took: its
// letters without the gaps, as obv_code takes them.
int word_code(const char* line, int col) {
    unsigned char c[3];
    int n = 0;
    for (int k = col; k < col + 3; k++)
        if (line[k] != ' ' && line[k] != '|') c[n++] = (unsigned char)line[k];
    return n == 0 ? ' ' : n == 2 ? obv_pair(c[0], c[1]) : c[0];
}

// Stores what field i of a row holds as MOS_cells_find found it.
void store_field(const Row& row, const MOS_cell_grid& g, bool blank_missing, const MOS_cells& c, int i,
                 const char* line, int len, int* o1, int* o2) {
    const int col = c.col[i];
    if (c.state[i] == MOS_CELL_MISSING) {
        *o1 = ZOR_MISS;
        if (o2 != nullptr) *o2 = ZOR_MISS;
        return;
    }
    const bool value = c.state[i] == MOS_CELL_VALUE;
    switch (row.kind) {
        case Kind::num:
            if (value)
                *o1 = apply_rule(row.rule1, MOS_cell_number(line, col, col + g.width));
            else if (blank_missing && col >= 0 && col + g.width <= len)
                *o1 = ZOR_MISS;
            break;
        case Kind::letter:
            if (col >= 0 && col + g.letter < len) {
                const char ch = line[col + g.letter];
                *o1 = (unsigned char)(row.from != '\0' && ch == row.from ? row.to : ch);
            }
            break;
        case Kind::typ:
            if (col >= 0 && col < len) {
                int code = ' ';
                for (int q = col; value && q < col + 3 && code == ' '; q++)
                    if (line[q] != ' ' && line[q] != '|') code = (unsigned char)line[q];
                *o1 = code;
            }
            break;
        case Kind::obv:
            if (col >= 0 && col < len) *o1 = value ? word_code(line, col) : ' ';
            break;
        case Kind::pair:
        case Kind::tstorm: {
            if (!value && row.kind == Kind::tstorm) break;
            const int slash = col + g.width1;
            const int a = value ? MOS_cell_number(line, col, slash) : ZOR_MISS;
            const int b = value && slash + 1 < len ? MOS_cell_number(line, slash + 1, std::min(col + g.width, len)) : ZOR_MISS;
            *o1 = apply_rule(row.rule1, a);
            *o2 = apply_rule(row.rule2, b);
            break;
        }
    }
}


// The fields of a row that may hold a value: every field, but in a row of
// periods those at synoptic hours of the phase of the values it holds
// (any phase where they give none); of thunderstorm pairs, whose pair
// reaches into the cell before, not the one right before another (where
// the phase tells which).
void period_fields(const Row& row, const MOS_cell_grid& g, int phase, const MOS_report* rep, bool* holds) {
    for (int i = g.count - 1; i >= 0; i--) {
        const int slot = row.slot0 + row.sstep * i;
        holds[i] = true;
        if (g.period <= 0 || slot >= 25 || rep->hour[slot] == ZOR_MISS) continue;
        const int h = rep->hour[slot];
        holds[i] = h % MOS_CELL_SYNOPTIC == 0 && (phase < 0 || h % g.period == phase) &&
                   !(g.shape == MOS_CELL_THUNDER && (phase >= 0 || g.period == MOS_CELL_SYNOPTIC) && holds[i + 1]);
    }
}

// Warns of a damaged word of row `row` that the careful reader found, once
// per file, line and column: the word, why it is no value, the hours taken
// as missing for it. A word that the end of a cut file cuts is told of by
// warn_cut_field.
void tell_damage(int ind, const Row& row, const MOS_cell_grid& g, const MOS_cell_damage& dm, const char* line,
                 int len, bool cut, int phase, const MOS_report* rep) {
    if (cut && dm.col + dm.len >= len) return;
    if (told(ind, "word", dm.col)) return;
    std::string label = row.label, hours;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    int named = 0;
    bool holds[MOS_CELL_MAX + 1] = {};
    period_fields(row, g, phase, rep, holds);
    for (int i = std::max(dm.first, 0); i <= dm.last && i < g.count; i++) {
        const int slot = row.slot0 + row.sstep * i;
        if (slot >= 25 || rep->hour[slot] == ZOR_MISS || !holds[i]) continue;
        if (named++ > 0) hours += ',';
        hours += std::to_string(rep->hour[slot]);
    }
    const bool numbers = g.shape == MOS_CELL_NUMBER || g.shape == MOS_CELL_PAIR || g.shape == MOS_CELL_THUNDER;
    std::string beyond;
    if (dm.bounds) {
        const Bounds b = bounds_of(row.f1);
        beyond = "lies beyond " + std::to_string(b.lo) + " to " + std::to_string(b.hi);
    }
    const char* what = dm.bounds      ? beyond.c_str()
                       : !dm.bad_byte ? "does not fit its column"
                       : numbers      ? "is no number"
                                      : "is no letter code";
    const char* rest = dm.unplaced ? ", and the rest of the row does not line up with its columns" : "";
    const std::string word = MOS_cell_shown(line + dm.col, dm.len);
    if (named > 1)
        MESS_print(M_WARN, "%s: \"%s\" in the %s row %s%s: the values at hours %s are taken as missing\n", rep->id,
                   word.c_str(), label.c_str(), what, rest, hours.c_str());
    else if (named == 1)
        MESS_print(M_WARN, "%s: \"%s\" in the %s row %s%s: the value at hour %s is taken as missing\n", rep->id,
                   word.c_str(), label.c_str(), what, rest, hours.c_str());
    else if (dm.first <= dm.last)
        MESS_print(M_WARN, "%s: \"%s\" in the %s row %s%s: that value is taken as missing\n", rep->id, word.c_str(),
                   label.c_str(), what, rest);
    else
        MESS_print(M_WARN, "%s: \"%s\" in the %s row %s: it is passed over\n", rep->id, word.c_str(), label.c_str(),
                   what);
}

// The remainder modulo its period of the hours at which a row of periods
// holds the values it was read with, when they agree; -1 otherwise.
int row_phase(const MOS_cell_grid& g, const MOS_cells& c) {
    if (g.period <= 0 || g.hours == nullptr) return -1;
    int phase = -1;
    for (int i = 0; i < g.count; i++) {
        if (c.state[i] != MOS_CELL_VALUE || g.hours[i] == ZOR_MISS) continue;
        const int r = g.hours[i] % g.period;
        if (phase >= 0 && r != phase) return -1;
        phase = r;
    }
    return phase;
}

// The numbers of field i of a number or pair row as MOS_cells_find placed
// them, after the row's rules (the climate columns behind the grid as
// the X/N row's).
void field_values(const Row& row, const MOS_cell_grid& g, const MOS_cells& c, int i, const char* line, int len,
                  int* v1, int* v2) {
    const int col = c.col[i];
    *v1 = *v2 = ZOR_MISS;
    if (row.kind == Kind::num || i >= g.count) {
        *v1 = apply_rule(row.rule1, MOS_cell_number(line, col, std::min(col + g.width, len)));
        return;
    }
    const int slash = col + g.width1;
    *v1 = apply_rule(row.rule1, MOS_cell_number(line, col, std::min(slash, len)));
    if (slash + 1 < len) *v2 = apply_rule(row.rule2, MOS_cell_number(line, slash + 1, std::min(col + g.width, len)));
}

// Fields of a number or pair row that MOS_cells_find took as values but
// whose numbers lie beyond their element's bounds: missing, and told as
// damaged words. The word is taken whole, and a value of another field
// that stands in it goes with it ("38934" where "38 34" stood: neither
// 38 nor 934 is read).
void bound_fields(const Row& row, const MOS_cell_grid& g, const char* line, int len, MOS_cells* c) {
    if (row.kind != Kind::num && row.kind != Kind::pair && row.kind != Kind::tstorm) return;
    const Bounds b1 = bounds_of(row.f1), b2 = row.f2 != nullptr ? bounds_of(row.f2) : b1;
    const int total = std::min(g.count + g.tail_count, MOS_CELL_MAX);
    for (int i = 0; i < total; i++) {
        if (c->state[i] != MOS_CELL_VALUE) continue;
        int v1, v2;
        field_values(row, g, *c, i, line, len, &v1, &v2);
        if (in_bounds(b1, v1) && in_bounds(b2, v2)) continue;
        int ws = std::max((int)c->col[i], 0), we = std::min(c->col[i] + g.width, len);
        while (ws < we && line[ws] == ' ') ws++;
        while (we > ws && line[we - 1] == ' ') we--;
        while (ws > 0 && line[ws - 1] != ' ' && line[ws - 1] != '|') ws--;
        while (we < len && line[we] != ' ' && line[we] != '|') we++;
        int first = i, last = i;
        for (int j = 0; j < total; j++) {
            if (c->state[j] != MOS_CELL_VALUE || c->col[j] >= we || c->col[j] + g.width <= ws) continue;
            c->state[j] = MOS_CELL_MISSING;
            first = std::min(first, j);
            last = std::max(last, j);
        }
        if (c->damages == MOS_CELL_DAMAGE_MAX) continue;
        MOS_cell_damage& dm = c->damage[c->damages++];
        dm = {ws, we - ws, true, false, first, last};
        dm.bounds = true;
    }
}

// Reads row k of the layout from the line by the careful reader: every
// field from the columns MOS_cells_find places it at, the fields a damaged
// word touches missing, with a warning; the normal minimum and maximum of
// the 12-hourly guidance's X/N row from its climate columns.
void careful_row(int ind, const Layout& l, int k, const MOS_model& m, int ncol, int region, const char* line, int len,
                 bool cut, MOS_report* rep) {
    const Row& row = *l.rows[k];
    const MOS_cell_grid g = grid_of(l, k, ncol, region, rep);
    MOS_cells c;
    MOS_cells_find(g, line, len, &c);
    // A letter code that is none of the row's is missing, as a damaged
    // word is.
    for (int i = 0; i < g.count && l.ncodes[k] > 0; i++) {
        if (c.state[i] != MOS_CELL_VALUE || code_known(l, k, line, len, c.col[i], g.width)) continue;
        c.state[i] = MOS_CELL_MISSING;
        if (c.damages == MOS_CELL_DAMAGE_MAX) continue;
        int ws = std::max((int)c.col[i], 0), we = std::min(c.col[i] + g.width, len);
        while (ws < we && line[ws] == ' ') ws++;
        while (we > ws && line[we - 1] == ' ') we--;
        c.damage[c.damages++] = {ws, we - ws, true, false, i, i};
    }
    bound_fields(row, g, line, len, &c);
    int* const f1 = rep->*row.f1;
    int* const f2 = row.f2 != nullptr ? rep->*row.f2 : nullptr;
    for (int i = 0; i < g.count; i++) {
        const int slot = row.slot0 + row.sstep * i;
        if (slot >= 25) break;
        store_field(row, g, l.fast[k].blank, c, i, line, len, f1 + slot, f2 != nullptr ? f2 + slot : nullptr);
    }
    if (&l == &kMrfLayout && k == 0) {
        for (int j = 0; j < m.normals && j < g.tail_count; j++) {
            const int i = g.count + j;
            int& slot = rep->ext_t[m.columns + j];
            if (c.state[i] == MOS_CELL_VALUE)
                slot = apply_rule(r999, MOS_cell_number(line, c.col[i], c.col[i] + g.width));
            else if (c.state[i] == MOS_CELL_MISSING)
                slot = ZOR_MISS;
        }
    }
    const int phase = row_phase(g, c);
    for (int d = 0; d < c.damages; d++) tell_damage(ind, row, g, c.damage[d], line, len, cut, phase, rep);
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

// The parity of the cells (4 columns apart from column 4) behind which the
// bars of a 12-hourly hours line stand, when they all agree; -1 else.
int hours_bars(const char* line, int len) {
    int parity = -1;
    for (int k = 4; k < len; k++) {
        if (line[k] != '|') continue;
        if ((k - 4) % 4 != 3) return -1;
        const int q = (k - 4) / 4 % 2;
        if (parity >= 0 && q != parity) return -1;
        parity = q;
    }
    return parity;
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

// Whether row k of the layout ends the model's blocks: its closing row,
// when the model reads it.
bool row_closes(const Layout& l, int k, const MOS_model& m) {
    const Row& row = *l.rows[k];
    if (row.f1 == &MOS_report::qsf12 && !m.snow_row) return false;
    if (&row == &kTypRow3 && !m.type_row) return false;
    return row.closing;
}

// Decodes one line of a station block by row k of the model's layout,
// the row it belongs to: read whole where the row allows it, else by the
// careful reader, which drops the values of damaged words with a warning
// (`cut`: the line is the last of a file that ends in it). `text` is the
// line as the file holds it (text_len characters: bytes that are no
// printable character neither blanked nor dropped at its end), with
// kLineRoom bytes of room. Returns true for the closing row.
bool decode_line(int ind, const Layout& l, int k, const MOS_model& m, int ncol, const char* text, int text_len,
                 bool cut, MOS_report* rep) {
    const Row& row = *l.rows[k];
    if (row.f1 == &MOS_report::qsf12 && !m.snow_row) return false;
    if (&row == &kTypRow3 && !m.type_row) return false;
    // The label's end: the cells begin behind it.
    const int region = std::min(l.label_end[k], row.col0);
    if (st.careful_rows || !row_whole(l, k, ncol, region, text, text_len, rep))
        careful_row(ind, l, k, m, ncol, region, text, text_len, cut, rep);
    return row.closing;
}

// ---- station blocks ----

// Words that head the lines of a block without being rows of values.
constexpr const char* kBlockHeads[] = {"HR", "DT", "FHR", "DAY", "HOUR"};

inline bool ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool ascii_alnum(char c) { return ascii_alpha(c) || (c >= '0' && c <= '9'); }

// The first word of a line, behind the control bytes and blanks a feed
// puts before it, as read_id takes it: [*ws, *we).
void first_word(const char* line, int len, int* ws, int* we) {
    int s = 0;
    while (s < len && !ascii_alnum(line[s])) s++;
    int e = s;
    while (e < len && line[e] != ' ' && line[e] != '\0' && (unsigned char)line[e] > ' ') e++;
    *ws = s;
    *we = e;
}

// Whether a word names a station: three or four ASCII letters and
// digits, a letter first, and no row label or head word of the layout.
bool station_id(const Layout* l, std::string_view id) {
    if (id.size() < 3 || id.size() > 4 || !ascii_alpha(id[0])) return false;
    for (char c : id)
        if (!ascii_alnum(c)) return false;
    for (const char* head : kBlockHeads)
        if (id == head) return false;
    if (l != nullptr)
        for (int k = 0; k < l->count; k++)
            if (id.substr(0, 3) == std::string_view(l->rows[k]->label).substr(0, 3)) return false;
    return true;
}

// Whether a line is a tag line of the model cut short: a station id, and
// behind it at most the beginning of "<tag> GUIDANCE" ("KJFK   GFS",
// "KJFK").
bool cut_tag_line(const Layout* l, const MOS_model& m, const char* line, int len) {
    int s = 0;
    while (s < len && !ascii_alnum(line[s])) s++;
    int e = s;
    while (e < len && e - s < 5 && ascii_alnum(line[e])) e++;
    if (e < len && line[e] != ' ') return false;
    if (!station_id(l, std::string_view(line + s, (size_t)(e - s)))) return false;
    int r = e, end = len;
    while (r < len && line[r] == ' ') r++;
    while (end > r && line[end - 1] == ' ') end--;
    // The rest: a proper beginning of the tag, a blank and "GUIDANCE".
    static constexpr char kGuidance[] = " GUIDANCE";
    const int tag = (int)std::strlen(m.tag), full = tag + (int)sizeof kGuidance - 1;
    if (end - r >= full) return false;
    for (int q = 0; q < end - r; q++)
        if (line[r + q] != (q < tag ? m.tag[q] : kGuidance[q - tag])) return false;
    return true;
}

// What a line is as a tag line of the model.
enum class TagLine {
    none,     // no tag line of the model
    station,  // a tag line that names its station
    no_id,    // the tag with no word before it
    bad_id    // the tag behind a word that names no station (bytes that are no letter or digit,
              // several words, a row label), or a tag damaged by such a byte
};

// The one rule for a tag line of the model, for the line as delivered
// (`line`, bytes that are no printable character shown as blanks) and as
// the file holds it (`text`, the same columns): the model's tag begins a
// word and ends at a blank or the line's end; before it stand the marks
// and control bytes a feed puts at a line's start, then the station id,
// then blanks, and words of printable characters that the layout gives
// between the id and the tag ("KMSP   GFS MOS GUIDANCE ...",
// "\x1ePMDY   NAM MOS ...", "DCA  E    NGM MOS GUIDANCE ...").
TagLine tag_line(const Layout* l, const MOS_model& m, const char* line, const char* text, int len) {
    const std::string_view view(line, (size_t)len), tag(m.tag);
    const size_t first = view.find(tag);
    if (first == std::string_view::npos) return TagLine::none;
    size_t at = first;
    for (;; at++) {
        at = view.find(tag, at);
        if (at == std::string_view::npos) {
            // The tag glued to other characters ("KDLHGFS MOS GUIDANCE"):
            // a tag line whose id cannot be told apart.
            return view.find("GUIDANCE", first) != std::string_view::npos ? TagLine::bad_id : TagLine::none;
        }
        if ((at == 0 || line[at - 1] == ' ') && (at + tag.size() == view.size() || line[at + tag.size()] == ' '))
            break;
    }
    if (std::memcmp(text + at, m.tag, tag.size()) != 0) return TagLine::bad_id;
    int s = 0;
    while (s < (int)at && (unsigned char)text[s] < 0x80 && !ascii_alnum(text[s])) s++;
    if (s >= (int)at) return TagLine::no_id;
    // Words are separated by blanks or tabs.
    int e = s;
    while (e < (int)at && text[e] != ' ' && text[e] != '\t') e++;
    if (e == (int)at || !station_id(l, std::string_view(text + s, (size_t)(e - s)))) return TagLine::bad_id;
    // The words between the id and the tag: printable characters only.
    for (int q = e; q < (int)at; q++)
        if (text[q] != ' ' && text[q] != '\t' && !(text[q] > ' ' && text[q] < 0x7F)) return TagLine::bad_id;
    return TagLine::station;
}

// Whether a line met inside a block, with no blank line before it, that
// is no row of the layout begins the next block: a tag line of any
// model, or one cut short.
bool next_block(const Layout* l, const MOS_model& m, const char* line, int len) {
    // Most such lines are the block's own (its "DT" and "HR" lines, rows
    // of no layout): figures follow their first word.
    int k = 0;
    while (k < len && line[k] != ' ') k++;
    while (k < len && line[k] == ' ') k++;
    if (k < len && ((line[k] >= '0' && line[k] <= '9') || line[k] == '/' || line[k] == '|' || line[k] == '-'))
        return false;
    return std::strstr(line, "GUIDANCE") != nullptr || cut_tag_line(l, m, line, len);
}

// Whether a line met behind a blank line goes on the block before it: a
// row of the layout, or a line headed by a row label (two to five
// capitals, digits or '/', then a blank), or a line of the days of the
// extended guidance; not a tag line.
bool block_line(const Layout* l, const MOS_model& m, const char* line, int len) {
    if (len == 0) return false;
    if (l != nullptr && row_of_line(*l, line) >= 0) return true;
    if (next_block(l, m, line, len)) return false;
    int e = 0;
    while (e < len && (std::isupper((unsigned char)line[e]) || std::isdigit((unsigned char)line[e]) || line[e] == '/'))
        e++;
    if (e >= 2 && e <= 5 && std::isupper((unsigned char)line[0]) && (e == len || line[e] == ' ')) return true;
    return line[0] == ' ' && std::memchr(line, '|', (size_t)len) != nullptr;
}

// The bit of a block's line that a block holds once: its row of the
// layout, or its head line ("HR 06 09 ...", "FHR 24| 36 ..."); 0 for
// any other line. A block's head line given again begins another block
// (whose tag line was lost); so does a row given again behind a blank
// line. A row given again with no blank line before it goes on the block:
// its cells overwrite the ones given before.
constexpr uint64_t kHeadKeys = ~uint64_t{0} << kMaxRows;
uint64_t line_key(int row, const char* line, int len) {
    if (row >= 0) return uint64_t{1} << row;
    int e = 0;
    while (e < len && e < 5 && line[e] != ' ') e++;
    if (e < len && line[e] != ' ') return 0;
    const std::string_view word(line, (size_t)e);
    for (size_t h = 0; h < std::size(kBlockHeads); h++)
        if (word == kBlockHeads[h]) return uint64_t{1} << (kMaxRows + h);
    return 0;
}

// Puts the line just read back for the next read, the slot's status as a
// blank line that ends a block leaves it.
void put_back(int ind) {
    PAR_seek(ind, PAR_get_pos(ind));
    PAR_set_status(ind, PAR_ST_BLANK);
}

// A blank line ended the block's rows. When the next line that is not
// blank goes on the block (block_line, and no row or head line that the
// block holds already: `seen`), reads on with a warning (once a block:
// *past): 1 with that line. Else puts that line back for the next call: 0
// (-1 at the end of the file).
int read_on(int ind, const Layout* l, const MOS_model& m, const MOS_report* rep, uint64_t seen, char* line, int* len,
            int* k, bool* past) {
    if (PAR_get_status(ind) != PAR_ST_BLANK) return 0;
    PAR_skip_blank_products(ind);
    int r;
    do
        r = PAR_read_len(ind, 0, (*k)++, line, len);
    while (r == 0 && PAR_get_status(ind) == PAR_ST_BLANK);
    if (r != 1) return r;
    const int row = l != nullptr ? row_of_line(*l, line) : -1;
    if (!block_line(l, m, line, *len) || (line_key(row, line, *len) & seen) != 0) {
        put_back(ind);
        return 0;
    }
    if (!*past && !told(ind, "blank"))
        MESS_print(M_WARN, "%s: a blank line inside its block is read past (the block goes on with \"%s\")\n",
                   rep->id, MOS_cell_shown(line, *len).c_str());
    *past = true;
    return 1;
}

// Whether a line is a tag line of the model that lost its "MOS
// GUIDANCE" or more: a station id first, then the model's word or the
// "UTC" of the cycle ("KFPK   NAM    8/12/2017  1200 UTC"), no day bar.
bool lost_tag_line(const Layout* l, const MOS_model& m, const char* line, int len) {
    int s, e;
    first_word(line, len, &s, &e);
    if (e >= len || !station_id(l, std::string_view(line + s, (size_t)(e - s)))) return false;
    const std::string_view rest(line + e, (size_t)(len - e)), tag(m.tag);
    if (rest.find('|') != std::string_view::npos) return false;
    const std::string_view word = tag.substr(0, tag.find(' '));
    for (const std::string_view w : {word, std::string_view("UTC")}) {
        const size_t at = rest.find(w);
        if (at != std::string_view::npos && rest[at - 1] == ' ' &&
            (at + w.size() == rest.size() || rest[at + w.size()] == ' '))
            return true;
    }
    return false;
}

// A tag line whose station id stands behind marks other than the control
// bytes (or their caret spelling, "^^") that a feed puts at a line's
// start ("|KMCO", "*KMC"): the id is read, and the marks told once.
void tell_marks(int ind, const char* text, int len) {
    int s = 0;
    bool marks = false;
    for (; s < len && !ascii_alnum(text[s]); s++) {
        const unsigned char c = (unsigned char)text[s];
        if (c == '^' && s + 1 < len && std::strchr("@[\\]^_", text[s + 1]) != nullptr && text[s + 1] != '\0') {
            s++;  // a control byte in caret spelling
            continue;
        }
        if (c > ' ' && c < 0x7F) marks = true;
    }
    if (!marks || told(ind, "marks")) return;
    int e = s;
    while (e < len && text[e] != ' ') e++;
    MESS_print(M_WARN, "%.*s: the station id of the line \"%s\" stands behind marks that are no part of it\n", e - s,
               text + s, MOS_cell_shown(text, len).c_str());
}

// A product ended early by a line that begins with SOH or ETX: the
// station blocks of the model that stood behind it in the product are
// not read; told once, with their count and the first one's station.
void tell_blocks_behind(int ind, const MOS_model& m, const Layout* l) {
    std::string first;
    const int n = MOS_blocks_behind(ind, m.heading, [&](const char* text, int len) {
        std::string shown(text, (size_t)len);
        for (char& c : shown)
            if ((unsigned char)c < ' ' || (unsigned char)c >= 0x7F) c = ' ';
        return tag_line(l, m, shown.c_str(), text, len) == TagLine::station;
    }, &first);
    if (n == 0 || told(ind, "behind")) return;
    int s, e;
    first_word(first.c_str(), (int)first.size(), &s, &e);
    MESS_print(M_WARN, "A line that begins with SOH or ETX ends the product early: %d station block%s of \"%s\" behind "
               "it %s not read, the first %.*s (\"%s\")\n", n, n == 1 ? "" : "s", m.tag, n == 1 ? "is" : "are",
               e - s, first.c_str() + s, MOS_cell_shown(first.c_str(), (int)first.size()).c_str());
}

// Warns of rows passed over because no tag line stands before them: the
// line before them that is a tag line cut short (`cut`), or a line headed
// by a station id whose tag was lost (`head`), or the first row itself.
void tell_rows_passed(const MOS_model& m, const std::string& cut, const std::string& head, const char* line,
                      int len) {
    int s, e;
    if (cut.empty() && !head.empty()) {
        first_word(head.c_str(), (int)head.size(), &s, &e);
        MESS_print(M_WARN, "%.*s: the line \"%s\" holds no \"%s GUIDANCE\": the rows of its block are passed over\n",
                   e - s, head.c_str() + s, MOS_cell_shown(head.c_str(), (int)head.size()).c_str(), m.tag);
    } else if (!cut.empty()) {
        first_word(cut.c_str(), (int)cut.size(), &s, &e);
        MESS_print(M_WARN, "%.*s: the line \"%s\" is cut before its \"%s GUIDANCE\": the rows of its block are "
                   "passed over\n", e - s, cut.c_str() + s, MOS_cell_shown(cut.c_str(), (int)cut.size()).c_str(), m.tag);
    } else {
        MESS_print(M_WARN, "Rows without a \"%s\" line before them are passed over (from \"%s\")\n", m.tag,
                   MOS_cell_shown(line, len).c_str());
    }
}

// Reads on to the next tag line of the model that names its station: 1
// with the line in `line`, -1 at the end. What it passes over that holds
// values is told of, once per block: a tag line without its station id
// (its block is passed over), rows behind a tag line cut short ("KJFK
// GFS"), rows with no tag line before them. Rows of another model's block
// are passed over without a word.
int find_tag(int ind, const MOS_model& m, const Layout* l, int statnum, char* line, int* k) {
    const int status = PAR_get_status(ind);
    if (statnum != 0 && (status & PAR_ST_NEW)) tell_blocks_behind(ind, m, l);
    if (statnum == 0 || (status & PAR_ST_NEW)) {
        const int r = PAR_search(ind, m.heading);
        if (r != 1) {
            // A file without any heading of the model, such as a
            // bulletin body saved on its own, is read from its start.
            if (statnum != 0 || r != -1) return -1;
            PAR_rewind(ind);
        }
    }
    std::string cut;     // a tag line cut short, before the rows passed
    std::string head;    // a line headed by a station id, before the rows passed
    bool quiet = false;  // the rows passed were told of, or are another model's
    char raw[kLineRoom];
    for (;;) {
        int len = 0;
        const int r = PAR_read_len(ind, 0, (*k)++, line, &len);
        if (r == -1) return -1;
        if (r == 0) {
            // A product ended: a run of empty lines behind it holds no
            // tag line.
            PAR_skip_blank_products(ind);
            cut.clear();
            head.clear();
            quiet = false;
        }
        if (PAR_get_status(ind) & PAR_ST_NEW) {
            tell_blocks_behind(ind, m, l);
            if (PAR_search(ind, m.heading) != 1) return -1;
            cut.clear();
            head.clear();
            quiet = false;
            continue;
        }
        if (r == 0) continue;
        // The line as the file holds it, where bytes of it were blanked.
        int raw_len = len;
        const bool has_raw = PAR_line_raw(ind, raw, &raw_len) == 1 && raw_len >= len;
        const TagLine tag = tag_line(l, m, line, has_raw ? raw : line, len);
        if (tag == TagLine::station) {
            tell_marks(ind, has_raw ? raw : line, len);
            return 1;
        }
        if (tag != TagLine::none) {
            if (!told(ind, "no id"))
                MESS_print(M_WARN, "A \"%s\" line %s is passed over with its block: \"%s\"\n", m.tag,
                           tag == TagLine::no_id ? "without its station id" : "whose station id does not read",
                           has_raw ? MOS_cell_shown(raw, raw_len).c_str() : MOS_cell_shown(line, len).c_str());
            cut.clear();
            quiet = true;
        } else if (l != nullptr && row_of_line(*l, line) >= 0) {
            if (!quiet && !told(ind, "rows")) tell_rows_passed(m, cut, head, line, len);
            quiet = true;
        } else if (cut_tag_line(l, m, line, len)) {
            cut.assign(line, (size_t)len);
            quiet = false;
        } else if (std::strstr(line, "GUIDANCE") != nullptr) {
            cut.clear();
            head.clear();
            quiet = true;  // another model's block
        } else if (lost_tag_line(l, m, line, len)) {
            // The head of a block whose tag was lost.
            head.assign(line, (size_t)len);
            cut.clear();
            quiet = false;
        }
    }
}

}  // namespace

// ---- blocks behind an early product end ----

int MOS_blocks_behind(int ind, const char* pattern, const std::function<bool(const char* line, int len)>& is_block,
                      std::string* first) {
    first->clear();
    const long at = PAR_get_pos(ind), back = PAR_tell(ind);
    if (at < 0 || back < 0) return 0;
    PAR_seek(ind, at);
    int count = 0;
    char line[PAR_LINE_MAX + 1];
    for (bool ender = true; PAR_read_line(ind, line) == 1; ender = false) {
        if (ender && line[0] != '\x01' && line[0] != '\x03') break;  // the product ended otherwise
        if (!ender && PAR_cmp(line, "", pattern) == 0) break;  // the next product of the model
        int len = (int)std::strlen(line);
        while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) line[--len] = '\0';
        const char* t = line;
        while (*t == '\x01' || *t == '\x03') t++;
        if (!is_block(t, len - (int)(t - line))) continue;
        if (count++ == 0) first->assign(t);
    }
    PAR_seek(ind, back);
    PAR_set_status(ind, PAR_ST_NEW);
    return count;
}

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
        st.told_count = 0;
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
    char raw[kLineRoom] = "";
    int k = 0;

    if (*statnum == 0) PAR_rewind(ind);
    if (*statnum == st.num) {
        // The block of the previous call again: its tag line is at pos.
        PAR_seek(ind, st.pos);
        if (PAR_read(ind, 0, 2, line) != 1) return -1;
        k = 3;
    } else {
        if (find_tag(ind, *m, layout_of(*m), *statnum, line, &k) != 1) return -1;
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
    st.bars = -1;
    int len = 0;
    bool past = false;  // a blank line inside the block read past
    uint64_t seen = 0;  // the rows and head lines of the block read
    for (;;) {
        int r = PAR_read_len(ind, 0, k++, line, &len);
        if (r == 0) r = read_on(ind, layout, *m, report, seen, line, &len, &k, &past);
        if (r != 1) return 0;
        const int row = layout != nullptr ? row_of_line(*layout, line) : -1;
        const uint64_t key = line_key(row, line, len);
        if ((row < 0 && next_block(layout, *m, line, len)) || (key & seen & kHeadKeys) != 0) {
            // The next block's tag line with no blank line before it, or a
            // head line that the block has already (the next block's, its
            // tag line lost): the next call reads on from it.
            put_back(ind);
            return 0;
        }
        seen |= key;
        if (m->layout == MOS_LAYOUT_12HOUR && std::strncmp(line, "FHR ", 4) == 0) st.bars = hours_bars(line, len);
        if (report->num < m->late_columns && has_late_columns(*m, line, len)) {
            for (int i = report->num; i < m->late_columns; i++) report->hour[i] = st.hours[i];
            report->num = m->late_columns;
        }
        if (type != 26) {
            // Locating walks the block as decoding does: to its closing row.
            if (row >= 0 && row_closes(*layout, row, *m)) return 0;
            continue;
        }
        // Rows are read over every cell the record has room for; the
        // record's column count tells whether the late ones are part of
        // the block.
        const bool cut = PAR_line_cut(ind) != 0;
        // A line whose bytes that are no printable character were blanked
        // is decoded as the file holds it: such a byte makes its word no
        // value.
        int raw_len = len;
        const char* text = PAR_line_raw(ind, raw, &raw_len) == 1 ? raw : line;
        const bool closing =
            row >= 0 && decode_line(ind, *layout, row, *m, m->late_columns, text, raw_len, cut, report);
        if (cut) warn_cut_field(ind, *m, line, report);
        if (closing) return 0;
    }
}

// ---- test support ----

void MOS_reset_module() { st = State{}; }

void MOS_set_plain_rows(bool on) { st.plain_rows = on; }

void MOS_set_careful_rows(bool on) { st.careful_rows = on; }

ZOR_RESET_REGISTER(305, MOS_reset_module)
