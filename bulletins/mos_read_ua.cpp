// Upper-air and extended-range MOS decoders.
//
// Upper-air MOS gives coded groups of two or three digits per 6-hour row,
// two stations side by side on each line (36 columns each). Each row
// carries its hour in its first two characters and is filed under that
// hour, whatever its place among the lines. Extended-range MOS gives rows
// of day and night values separated by vertical bars. Both follow the
// reading protocol of the surface decoder: a station number per call, 0
// for the first station, the same number again for the same station.
//
// A station's lines run from its first line (or tag line) to the blank
// line that ends them; a blank line inside them, before more of its rows,
// is read past with a warning. A line that does not name a station (a row,
// a row label, a header) never becomes one: it is passed over, with a
// warning where it held values. Values are taken from their own columns
// (upper air) or their own day (extended range) only: a group or word
// that is damaged is missing, with a warning, and the others are read.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bulletins/mos_cells.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_read_ua_internal.h"
#include "bulletins/par_tool.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"

namespace {

constexpr int kStationWidth = 36;  // columns of one upper-air station
constexpr int kUaStep = 6;         // hours between upper-air rows
constexpr int kIdColumns = 5;      // a first line's id and the two columns passed over behind it

// Upper-air headings read for a code that is no upper-air model, and their
// row count.
constexpr const char* kOtherUaHeading = "FOUS[67]._KW(BC|NO)";
constexpr int kOtherUaRows = 9;
// The extended-range products read for the MRF code.
constexpr const char* kMrfExtendedHeading = "(FEPA21|FEUS2[123456]|FEAK3[789])";

// What each decoder remembers between calls: the station number of its
// previous call and the position of the line it found then, for the file
// that was open then.
struct Memory {
    int num = -1;
    long pos = 0;
    long opened = -1;  // MOS_get_open_count() when remembered
};

Memory ua_mem;
Memory ext_mem;
// The warnings given (file, line, column and kind): a station read twice
// is told of once; and how many of the file were given, at most
// kMaxTold one by one.
std::set<std::string> told_set;
int told_count = 0;
long told_file = -1;  // MOS_get_open_count() of the file counted
constexpr int kMaxTold = 20;

// A file opened since the last call starts afresh: a remembered position
// belongs to the file it was found in.
void check_file(Memory& m) {
    long opened = MOS_get_open_count();
    if (m.opened != opened) {
        m.num = -1;
        m.pos = 0;
        m.opened = opened;
    }
}

void copy_pattern(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }

// Whether a warning keyed `what` at column `col` of the line just read (or
// of the line at `pos`) was given already, or the file's warnings are used
// up; notes it.
bool told(int ind, const char* what, int col, long pos = -1) {
    PAR_stamp stamp;
    PAR_get_stamp(ind, &stamp);
    const std::string key = std::string(what) + ":" + std::to_string(stamp.dev) + ":" + std::to_string(stamp.ino) +
                            ":" + std::to_string(stamp.mtime) + ":" +
                            std::to_string(pos >= 0 ? pos : PAR_get_pos(ind)) + ":" + std::to_string(col);
    if (!told_set.insert(key).second) return true;
    if (told_file != MOS_get_open_count()) {
        told_file = MOS_get_open_count();
        told_count = 0;
    }
    if (++told_count <= kMaxTold) return false;
    if (told_count == kMaxTold + 1)
        MESS_print(M_WARN, "More damaged values, lines or blocks of this bulletin are taken as missing or passed over "
                   "without a warning\n");
    return true;
}

// The line just read as the file holds it (bytes that are no printable
// character kept), into raw; its length. `line` and `len` when it held
// printable characters only.
int raw_text(int ind, const char* line, char* raw) {
    int n = 0;
    if (PAR_line_raw(ind, raw, &n) == 1) return n;
    n = (int)std::strlen(line);
    std::memcpy(raw, line, (size_t)n + 1);
    return n;
}

// Reads past the blank lines that end a product: 1 with the next line that
// is not blank, 0 at a product end of another kind (a new product, whose
// heading the next search finds), -1 at the end of the file.
int next_text_line(int ind, char* line, int* k) {
    PAR_skip_blank_products(ind);
    for (;;) {
        const int r = PAR_read(ind, 0, (*k)++, line);
        if (r == 1 || r == -1) return r;
        if (PAR_get_status(ind) != PAR_ST_BLANK) return 0;
    }
}

// Puts the line just read back for the next read, the slot's status as a
// blank line that ends a block leaves it: the next call reads on from it
// without searching a heading again.
void put_back(int ind) {
    PAR_seek(ind, PAR_get_pos(ind));
    PAR_set_status(ind, PAR_ST_BLANK);
}

// ---- upper air ----

// The groups of a station's part of a line, from its first column: the
// hour and the precipitation and humidities (on the first line the id,
// the hour and the humidities), the vertical velocity and lifted index,
// the pressure and wind, the thickness and temperatures. One blank
// between groups.
constexpr short kGroupAt[4][2] = {{0, 11}, {12, 5}, {18, 6}, {25, 8}};

// The coded values of the groups: group, first column within it, width,
// and where the value goes (the id and hour of the first line's group 0
// are read apart).
enum class Ua { prec, rh1, rh2, rh3, vert, li, psl, dir, spd, hght, t1, t2, t3 };
struct UaField {
    int group, at, width;
    Ua to;
};
constexpr UaField kRowFields[] = {
    {0, 2, 3, Ua::prec},  {0, 5, 2, Ua::rh1}, {0, 7, 2, Ua::rh2}, {0, 9, 2, Ua::rh3},
    {1, 0, 3, Ua::vert},  {1, 3, 2, Ua::li},  {2, 0, 2, Ua::psl}, {2, 2, 2, Ua::dir},
    {2, 4, 2, Ua::spd},   {3, 0, 2, Ua::hght}, {3, 2, 2, Ua::t1}, {3, 4, 2, Ua::t2},
    {3, 6, 2, Ua::t3},
};

int* ua_slot(MOSU_report* r, Ua to, int i) {
    switch (to) {
        case Ua::prec: return &r->prec[i];
        case Ua::rh1: return &r->rh[i][1];
        case Ua::rh2: return &r->rh[i][2];
        case Ua::rh3: return &r->rh[i][3];
        case Ua::vert: return &r->vert[i];
        case Ua::li: return &r->li[i];
        case Ua::psl: return &r->psl[i];
        case Ua::dir: return &r->dir[i];
        case Ua::spd: return &r->spd[i];
        case Ua::hght: return &r->hght[i];
        case Ua::t1: return &r->t[i][1];
        case Ua::t2: return &r->t[i][2];
        case Ua::t3: return &r->t[i][3];
    }
    return nullptr;
}

// A coded value of exactly `width` characters: digits, or a minus sign and
// digits. false for any other.
bool coded_value(const char* p, int width, int* v) {
    int k = 0;
    const bool neg = p[0] == '-';
    if (neg) k++;
    if (k == width) return false;
    int x = 0;
    for (; k < width; k++) {
        if (!is_digit(p[k])) return false;
        x = x * 10 + (p[k] - '0');
    }
    *v = neg ? -x : x;
    return true;
}

// The first column of a line's left-hand part: behind at most two blanks
// (a line pushed right by a blank or two is read where it stands).
int left_start(const char* raw, int n) {
    int s = 0;
    while (s < 2 && s < n && raw[s] == ' ') s++;
    return s;
}

// Whether a part of a line from column s has the groups of an upper-air
// line: a blank at each column between its groups, none at a group's
// first.
bool group_shape(const char* raw, int n, int s) {
    for (int g = 0; g < 4; g++) {
        const int at = s + kGroupAt[g][0];
        if (at >= n || raw[at] == ' ' || (g > 0 && raw[at - 1] != ' ')) return false;
    }
    return true;
}

// Whether a station id's three columns from s hold a letter: what tells a
// station line (its id) from a row (its hour) when either is damaged.
bool id_letters(const char* raw, int n, int s) {
    for (int k = s; k < s + 3 && k < n; k++)
        if (is_alpha(raw[k])) return true;
    return false;
}

// Whether the three columns from s can hold a station id: no blank among
// them, a letter, and no digit first.
bool can_be_id(const char* raw, int n, int s) {
    if (s + 3 > n || is_digit(raw[s])) return false;
    for (int k = s; k < s + 3; k++)
        if (raw[k] == ' ') return false;
    return id_letters(raw, n, s);
}

// Whether a line (as the file holds it) begins with a station id at its
// left-hand part's first column, as a station line does: three columns
// that are no blank, a letter among them (the two columns behind them are
// passed over, whatever they hold).
bool id_first(const char* raw, int n) {
    const int s = left_start(raw, n);
    if (n - s < 3 || !id_letters(raw, n, s)) return false;
    for (int k = s; k < s + 3; k++)
        if (raw[k] == ' ') return false;
    return true;
}

// Whether a line (as the file holds it) begins a station's group of lines
// where the layout puts a station line (at a group's start): an id (three
// columns that are no blank, a letter among them) at its left-hand part's
// first column, then the two columns the layout passes over (anything),
// then in the station's columns nothing but the groups of its first row,
// damaged or not: no word of letters alone but the "X" of a missing
// value. A header line ("STA HR PREC ...") has words of letters.
bool station_line(const char* raw, int n) {
    if (!id_first(raw, n)) return false;
    const int s = left_start(raw, n);
    // Up to the columns where the right station's id, pushed left by a
    // group that shrank, may begin: no word of letters without a digit
    // (a damaged group keeps its digits). A word that begins there is
    // judged whole, so that the columns cut off no digit of it.
    const int end = std::min(n, kStationWidth - 2);
    for (int k = s + kIdColumns; k < end;) {
        if (raw[k] == ' ') {
            k++;
            continue;
        }
        bool digit = false, letter = false;
        for (; k < n && raw[k] != ' '; k++) {
            digit = digit || is_digit(raw[k]);
            letter = letter || (is_alpha(raw[k]) && raw[k] != 'X');
        }
        if (letter && !digit) return false;
    }
    return true;
}

// Whether the first group behind a line's station id (its humidities)
// holds a digit: a line headed by an id that goes on as a station line.
bool digits_behind_id(const char* raw, int n) {
    const int s = left_start(raw, n);
    for (int k = s + 5; k < std::min(n, s + kGroupAt[0][1]); k++)
        if (is_digit(raw[k])) return true;
    return false;
}

// Whether a line (as the file holds it) belongs to the rows of a group of
// lines: the hour of the left station's row at its left-hand part's first
// column, or nothing but the right station's part, or the groups of a row
// whose hour is damaged (no letter in its first columns).
bool row_line(const char* raw, int n) {
    const int s = left_start(raw, n);
    if (n >= s + 2 && is_digit(raw[s]) && is_digit(raw[s + 1])) return true;
    if (n > kStationWidth) {
        bool blank = true;
        for (int k = 0; k < kStationWidth; k++) blank = blank && raw[k] == ' ';
        if (blank) return true;
    }
    return !id_letters(raw, n, s) && group_shape(raw, n, s);
}

// Whether raw[from, end) holds blanks only (or nothing).
bool blank_from(const char* raw, int from, int end) {
    for (int k = from; k < end; k++)
        if (raw[k] != ' ') return false;
    return true;
}

// The part of a line that belongs to the station at column c: [c, end).
int part_end(int c, int len) { return c == 0 ? std::min(len, kStationWidth) : len; }

// Decodes the groups of a station's part (from column c) of a line (`raw`,
// n bytes as the file holds it) into row i: group 0 from column `from` on
// when the caller read its start; every value from its own columns; a
// group that stands off its columns, or a value that is no number, is
// missing with a warning naming the station, the hour and the word.
void ua_groups(int ind, const char* raw, int n, int c, bool first_line, MOSU_report* r, int i, long pos = -1) {
    const int end = part_end(c, n);
    short spans[8];
    for (int g = 0; g < 4; g++) {
        spans[2 * g] = (short)(c + kGroupAt[g][0]);
        spans[2 * g + 1] = kGroupAt[g][1];
    }
    MOS_cell_grid grid{};
    grid.shape = MOS_CELL_GROUP;
    grid.count = 4;
    grid.region = c;
    grid.spans = spans;
    MOS_cells cells;
    MOS_cells_find(grid, raw, end, &cells);
    const int hour = kUaStep * i;
    for (int d = 0; d < cells.damages; d++) {
        const MOS_cell_damage& dm = cells.damage[d];
        if (told(ind, "ua group", dm.col, pos)) continue;
        MESS_print(M_WARN, "%s: \"%s\" in the row of hour %02d %s%s: the values of %s are taken as missing\n",
                   r->id, MOS_cell_shown(raw + dm.col, dm.len).c_str(), hour,
                   dm.bad_byte ? "is no group of digits" : "does not fit its columns",
                   dm.unplaced ? ", and the rest of the row does not line up with its columns" : "",
                   dm.first < dm.last || dm.unplaced ? "its groups" : "its group");
    }
    // Groups with nothing in their columns: the line cut before them, or
    // blanks where they stand.
    int empty = 0;
    for (int g = 0; g < 4; g++) empty += cells.state[g] == MOS_CELL_EMPTY ? 1 : 0;
    if (empty > 0 && !told(ind, "ua empty", c, pos))
        MESS_print(M_WARN, "%s: the row of hour %02d holds nothing where %s (the line is cut or blank there): "
                   "%s taken as missing\n", r->id, hour,
                   empty == 1 ? "one of its groups stands" : (std::to_string(empty) + " of its groups stand").c_str(),
                   empty == 1 ? "its values are" : "their values are");
    for (const UaField& f : kRowFields) {
        if (first_line && f.to == Ua::prec) continue;  // the first line's group 0 holds the id there
        int* slot = ua_slot(r, f.to, i);
        if (cells.state[f.group] != MOS_CELL_VALUE) {
            *slot = ZOR_MISS;
            continue;
        }
        const int col = cells.col[f.group] + f.at;
        int v;
        if (coded_value(raw + col, f.width, &v)) {
            *slot = v;
        } else {
            *slot = ZOR_MISS;
            if (!told(ind, "ua value", col, pos))
                MESS_print(M_WARN, "%s: \"%s\" in the row of hour %02d is no number: that value is taken as missing\n",
                           r->id, MOS_cell_shown(raw + col, f.width).c_str(), hour);
        }
    }
}

// Where the part of a line of the station at column c (0 or 36) begins:
// c, or the one word start within two columns of it (an id for the first
// line, an hour for a row; the right station's id up to four columns right
// of it) where a blank more or less, or a damaged group of the left
// station, pushed the line; c when none or several.
int part_start(const char* raw, int n, int c, bool first_line) {
    int found = -1, count = 0;
    // The right station's id may stand further right: two damaged groups
    // of the left station, each a column or two longer, push it so; the
    // groups of its own first row are glued to it, so no other word that
    // begins with no digit stands there.
    // On a first line only a word that can be an id counts (three columns
    // that are no blank, a letter among them), so that a stray byte
    // beside the id does not hide it.
    const int right = first_line && c > 0 ? c + 4 : c + 2;
    for (int s = std::max(c - 2, 0); s <= right && s + 1 < n; s++) {
        if ((s > 0 && raw[s - 1] != ' ') || raw[s] == ' ') continue;
        if (first_line ? !can_be_id(raw, n, s) : !(is_digit(raw[s]) && is_digit(raw[s + 1]))) continue;
        found = s;
        count++;
    }
    return count == 1 ? found : c;
}

// Where a station's part (nominally from column c) of a line stands, as
// part_start finds it: [*cs, *end). Whether it holds a row: a digit in it
// (a part that is blank, or holds only header words, holds none).
bool row_part(const char* raw, int n, int c, bool first_line, int* cs, int* end) {
    *cs = part_start(raw, n, c, first_line);
    *end = part_end(*cs, n);
    for (int k = *cs; k < *end; k++)
        if (is_digit(raw[k])) return true;
    return false;
}

// The hour a row's part from column cs carries in its first two columns;
// -1 when they are no two digits.
int tag_hour(const char* raw, int cs, int end) {
    if (cs + 2 > end || !is_digit(raw[cs]) || !is_digit(raw[cs + 1])) return -1;
    return (raw[cs] - '0') * 10 + (raw[cs + 1] - '0');
}

// The places of the rows of a group of lines, for each of its two
// stations: the row the next line of the station's part holds by its
// place, from the first line on (row 0 when the first line holds only the
// id, 1 when it holds row 0 too); -1 for a part without a station.
struct Places {
    int next[2] = {-1, -1};
    // Lines since a station's last row that end before its columns or hold
    // nothing there: lost rows where its rows go on behind them.
    int gap[2] = {0, 0};
    // What the last line counted holds of each station: the place of its
    // row (-1: none), and the rows [lost_from, lost_to) lost before it (a
    // first line that holds the id alone, its rows from hour 06 on, loses
    // row 0).
    int place[2] = {-1, -1};
    int lost_from[2] = {0, 0}, lost_to[2] = {0, 0};
    // Whether every station of the group has all its rows.
    bool complete(int rows) const {
        for (int side = 0; side < 2; side++)
            if (next[side] >= 0 && next[side] < rows) return false;
        return true;
    }
    // Counts a line of the group's rows: a part that holds a row takes its
    // place, the place its hour gives where lines before it lacked the
    // station's part (or, the id alone on the first line, where it begins
    // at hour 06 and the station's next row, `later`, is that of hour 12
    // or there is none: -2; nullptr while the lines are being read).
    // `blanks`: the blank lines read past before the line (a line cut
    // before its first column), each a line that may have held a row.
    void count(const char* raw, int n, int rows, int blanks, const int* later = nullptr) {
        for (int side = 0; side < 2; side++) {
            place[side] = -1;
            lost_from[side] = lost_to[side] = 0;
            if (next[side] < 0) continue;
            if (next[side] > 0 && next[side] < rows) gap[side] += blanks;
            int cs, end;
            if (n <= kStationWidth * side || !row_part(raw, n, kStationWidth * side, false, &cs, &end)) {
                if (next[side] > 0 && next[side] < rows) gap[side]++;
                continue;
            }
            const int hour = tag_hour(raw, cs, end);
            int at = next[side];
            if (gap[side] > 0 && hour != kUaStep * at) {
                // As many rows lost as the row's hour says, where it says
                // a number the lines allow; else one a line.
                const bool told_by_hour = hour % kUaStep == 0 && hour > kUaStep * at &&
                                          hour <= kUaStep * (at + gap[side]);
                at = std::min(told_by_hour ? hour / kUaStep : at + gap[side], rows);
            }
            if (at == 0 && hour == kUaStep &&
                (later == nullptr || later[side] == 2 * kUaStep || later[side] == -2))
                at = 1;
            gap[side] = 0;
            lost_from[side] = next[side];
            lost_to[side] = at;
            place[side] = at;
            next[side] = at + 1;
        }
    }
};

Places first_places(const char* raw, int n) {
    Places p;
    for (int side = 0; side < 2; side++) {
        const int c = kStationWidth * side;
        if (n <= c) continue;
        int cs, end;
        row_part(raw, n, c, true, &cs, &end);
        if (blank_from(raw, cs, end)) continue;
        p.next[side] = blank_from(raw, cs + kIdColumns, end) ? 0 : 1;
    }
    return p;
}

// The hours of rows [from, to) as a warning names them: "hour 06",
// "hours 06 and 12", "hours 06, 12 and 18".
std::string hours_named(int from, int to) {
    std::string t = to - from == 1 ? "hour " : "hours ";
    for (int i = from; i < to; i++) {
        char h[8];
        std::snprintf(h, sizeof h, "%02d", kUaStep * i);
        if (i > from) t += i + 1 == to ? " and " : ", ";
        t += h;
    }
    return t;
}

// Tells of rows [from, to) of a station lost: `why` says how.
void tell_lost_rows(int ind, int c, const MOSU_report* r, int from, int to, const char* why, long pos = -1) {
    if (from >= to || r->id[0] == '\0' || told(ind, "ua lost", c, pos)) return;
    MESS_print(M_WARN, "%s: %s: the values of %s are taken as missing\n", r->id, why, hours_named(from, to).c_str());
}

// Decodes the first line's row 0 of the station at column c: the two
// columns behind the id are passed over, whatever they hold. A part that
// holds the id alone gives nothing.
void ua_first_row(int ind, const char* raw, int n, int c, MOSU_report* r) {
    int end;
    if (!row_part(raw, n, c, true, &c, &end) || blank_from(raw, c + kIdColumns, end)) return;
    // The passed-over columns read as an hour the finder takes.
    std::string line(raw, (size_t)n);
    for (int k = c + 3; k < c + kIdColumns && k < n; k++) line[(size_t)k] = '0';
    ua_groups(ind, line.c_str(), n, c, true, r, 0);
}

// Decodes a station's part (from column c) of a row line into row i, the
// row its place gives, where the hour the row carries agrees: a row whose
// hour is damaged, or that of another place (rows swapped, given twice,
// one lost before it), is missing with a warning naming the station and
// the hour; a row behind the layout's last is passed over with a warning.
// A part that is blank, or holds header words, gives nothing.
void ua_row(int ind, const char* raw, int n, long pos, int c, int rows, int i, MOSU_report* r) {
    int end;
    if (!row_part(raw, n, c, false, &c, &end)) return;
    const int hour = tag_hour(raw, c, end);
    if (i >= rows) {
        if (told(ind, "ua hour", c, pos)) return;
        if (hour >= 0)
            MESS_print(M_WARN, "%s: the row of hour %02d is no row of the bulletin's: it is passed over\n", r->id,
                       hour);
        else
            MESS_print(M_WARN, "%s: a row behind the bulletin's last is passed over: \"%s\"\n", r->id,
                       MOS_cell_shown(raw + c, end - c).c_str());
        return;
    }
    if (hour != kUaStep * i) {
        if (!told(ind, "ua hour", c, pos))
            MESS_print(M_WARN, "%s: the row in the place of hour %02d is tagged \"%s\": its values are taken as "
                       "missing\n", r->id, kUaStep * i, MOS_cell_shown(raw + c, std::min(2, end - c)).c_str());
        return;
    }
    ua_groups(ind, raw, n, c, false, r, i, pos);
}

// Turns the coded groups of a row into values.
void unpack_ua_row(MOSU_report* r, int i) {
    // Temperatures are coded as their absolute value, 51 to 99 for -49
    // to -1; decoded first, so that the thickness rule sees real values.
    for (int j = 1; j <= 3; ++j)
        if (r->t[i][j] != ZOR_MISS && r->t[i][j] > 50 && r->t[i][j] < 100) r->t[i][j] -= 100;
    if (r->dir[i] != ZOR_MISS) r->dir[i] = static_cast<int>(r->dir[i] * 10.0);
    if (r->hght[i] != ZOR_MISS) {
        r->hght[i] *= 10;
        if (r->t[i][1] < -10 && r->hght[i] > 500)
            r->hght[i] += 4000;
        else
            r->hght[i] += 5000;
    }
    if (r->psl[i] != ZOR_MISS) r->psl[i] += r->psl[i] > 50 ? 900 : 1000;
    if (r->li[i] != ZOR_MISS && r->li[i] > 50) r->li[i] -= 100;
}

// Whether the three columns from `at` of a first line's part [.., end)
// are a station's id: letters and digits, a letter first, beginning a
// word (the letters behind a digit or other byte, "3NCE", are what is
// left of a damaged word). An id with a digit ("E74") only where the
// part holds the id alone or its groups stand at their columns from it:
// else the digit is a row's, in columns a blank lost or gained moved
// under the id (" CA00857045", "DC00857045" make no "CA0" or "DC0").
bool id_at(const char* raw, int n, int at, int end) {
    if (at + 3 > end || (at > 0 && raw[at - 1] != ' ') || !is_alpha(raw[at])) return false;
    bool digit = false;
    for (int k = at + 1; k < at + 3; k++) {
        if (!is_alnum(raw[k])) return false;
        digit = digit || is_digit(raw[k]);
    }
    return !digit || blank_from(raw, at + 3, end) || group_shape(raw, std::min(n, end), at);
}

// The id of the station at column c of its first line (`raw`, n bytes as
// the file holds it) into the report: as id_at takes it where the
// station's part begins (the two columns behind it are passed over,
// whatever they hold). "" when the part is blank (no station there). An
// id of any other bytes names no station: "" with a warning quoting the
// part; false.
bool station_id(int ind, const char* raw, int n, int c, MOSU_report* r) {
    r->id[0] = '\0';
    const int at = part_start(raw, n, c, true), end = part_end(c, n);
    if (blank_from(raw, at, end)) return true;
    if (id_at(raw, n, at, end)) {
        std::memcpy(r->id, raw + at, 3);
        r->id[3] = '\0';
        return true;
    }
    // Quoted from the start of the word that holds it.
    int qs = at;
    while (qs > 0 && qs > at - 3 && raw[qs - 1] != ' ') qs--;
    if (!told(ind, "ua id", c))
        MESS_print(M_WARN, "An upper-air station whose id does not read is passed over: \"%s\"\n",
                   MOS_cell_shown(raw + qs, std::max(std::min(end - qs, kStationWidth), 0)).c_str());
    return false;
}

// Reads the remembered first line of a station again (line number 2 of
// the read); the next line number is 3.
bool reread_station(int ind, const Memory& m, char* line, int* k) {
    PAR_seek(ind, m.pos);
    if (PAR_read(ind, 0, 2, line) != 1) return false;
    *k = 3;
    return true;
}

// Moves on to the first line of the next group of upper-air lines: with
// `search` the product heading is searched at once; otherwise the blank
// lines that ended the previous group are read past, and the heading
// searched when a product ended there. Lines that begin no group (the
// product's header lines, text) are passed over; rows with no station
// line before them with a warning. *k is the line number of the next
// read; false at the end of the data.
// A product ended early by a line that begins with SOH or ETX: the
// stations whose lines stood behind it in the product are not read; told
// once, with their count and the first one's id.
void tell_stations_behind(int ind, const char* pattern) {
    std::string first;
    int stations = 0;
    MOS_blocks_behind(ind, pattern, [&](const char* text, int len) {
        if (!station_line(text, len)) return false;
        stations += len > kStationWidth + 2 && is_alpha(text[part_start(text, len, kStationWidth, true)]) ? 2 : 1;
        return true;
    }, &first);
    if (stations == 0 || told(ind, "ua behind", 0)) return;
    const int s = left_start(first.c_str(), (int)first.size());
    MESS_print(M_WARN, "A line that begins with SOH or ETX ends the product early: %d upper-air station%s behind it "
               "%s not read, the first %s (\"%s\")\n", stations, stations == 1 ? "" : "s", stations == 1 ? "is" : "are",
               MOS_cell_shown(first.c_str() + s, 3).c_str(), MOS_cell_shown(first.c_str(), (int)first.size()).c_str());
}

bool next_group(int ind, const char* pattern, bool search, char* line, int* k) {
    *k = 2;
    if (search && PAR_search(ind, pattern) != 1) return false;
    for (;;) {
        const int r = next_text_line(ind, line, k);
        if (r == -1) return false;
        if (r == 0) {
            tell_stations_behind(ind, pattern);
            if (PAR_search(ind, pattern) != 1) return false;
            continue;
        }
        char raw[PAR_LINE_MAX + 1];
        const int n = raw_text(ind, line, raw);
        if (station_line(raw, n)) return true;
        if (row_line(raw, n)) {
            if (!told(ind, "ua rows", 0))
                MESS_print(M_WARN, "Upper-air rows without a station line before them are passed over: \"%s\"\n",
                           MOS_cell_shown(raw, n).c_str());
        } else if (id_first(raw, n) && digits_behind_id(raw, n) && !told(ind, "ua lettered", 0)) {
            // A station's id and the digits of its first groups, then
            // words of letters (text, or the next product's heading glued
            // on): no station line, but the station it names is lost.
            const int s = left_start(raw, n);
            MESS_print(M_WARN, "%s: the line \"%s\" holds words of letters among its groups: it is passed over with "
                       "its station\n", MOS_cell_shown(raw + s, 3).c_str(), MOS_cell_shown(raw, n).c_str());
        }
    }
}

// Whether a line met inside a group of lines goes on its rows: while a
// station of the group lacks rows, any line with a digit in the stations'
// columns (a row, damaged or not: a line begins a station only where the
// layout puts a station line), or with nothing but the right station's
// part; behind the last rows a row line alone, with no blank line before
// it (behind a blank line it is a row of a group that lost its station
// line). `blank`: a blank line stood before it, and a station line there
// begins the next group.
bool goes_on(const char* raw, int n, const Places& places, int rows, bool blank) {
    if (blank && places.complete(rows)) return false;
    if (row_line(raw, n)) return true;
    if (places.complete(rows) || (blank && station_line(raw, n))) return false;
    for (int k = 0; k < std::min(n, 2 * kStationWidth); k++)
        if (is_digit(raw[k])) return true;
    return false;
}

// The next line of a group's rows into line and raw (its length into
// *n): past blank lines inside the group, with a warning (`past`: told
// once for the station); false at the line that ends the rows (a blank
// line and what follows it no row, a line that is no row, the product's
// end), which is left for the next read.
bool next_row_line(int ind, int c, int rows, const Places& places, const MOSU_report* r, char* line, char* raw,
                   int* n, int* k, bool* past, int* blanks) {
    const int k0 = *k;
    int got = PAR_read(ind, 0, (*k)++, line);
    const bool blank = got == 0;
    *blanks = 0;
    if (blank) {
        if (PAR_get_status(ind) != PAR_ST_BLANK) return false;
        got = next_text_line(ind, line, k);
        if (got != 1) return false;
        *blanks = *k - k0 - 1;
        *n = raw_text(ind, line, raw);
        if (!goes_on(raw, *n, places, rows, true)) {
            put_back(ind);
            return false;
        }
        if (r->id[0] != '\0' && !*past && !told(ind, "ua blank", c))
            MESS_print(M_WARN, "%s: a blank line inside its upper-air rows is read past (the rows go on with "
                       "\"%s\")\n", r->id, MOS_cell_shown(raw, std::min(*n, 40)).c_str());
        *past = true;
    }
    if (got != 1) return false;
    *n = raw_text(ind, line, raw);
    if (!blank && !goes_on(raw, *n, places, rows, false)) {
        put_back(ind);
        return false;
    }
    return true;
}

// A line of a group's rows as the file holds it, where it stands, and the
// blank lines read past before it.
struct RowLine {
    std::string raw;
    long pos;
    int blanks;
};

// For each line of a group's rows, the hour of the row the next line that
// holds a station's part carries, for each station (-1 damaged, -2 none).
std::vector<std::array<int, 2>> later_hours(const std::vector<RowLine>& lines) {
    std::vector<std::array<int, 2>> later(lines.size());
    int hour[2] = {-2, -2};
    for (size_t j = lines.size(); j-- > 0;) {
        later[j] = {hour[0], hour[1]};
        const char* raw = lines[j].raw.c_str();
        const int n = (int)lines[j].raw.size();
        for (int side = 0; side < 2; side++) {
            int cs, end;
            if (n > kStationWidth * side && row_part(raw, n, kStationWidth * side, false, &cs, &end))
                hour[side] = tag_hour(raw, cs, end);
        }
    }
    return later;
}

// Tells of rows of a right-hand station whose first line holds nothing in
// its columns (the line cut before them): the rows are passed over.
void tell_rows_without_id(int ind, const std::vector<RowLine>& lines) {
    for (const RowLine& l : lines) {
        int cs, end;
        const int n = (int)l.raw.size();
        if (n <= kStationWidth || !row_part(l.raw.c_str(), n, kStationWidth, false, &cs, &end)) continue;
        if (!told(ind, "ua rows", kStationWidth, l.pos))
            MESS_print(M_WARN, "Upper-air rows whose station line holds no id at column 36 (the line is cut before "
                       "it) are passed over: \"%s\"\n", MOS_cell_shown(l.raw.c_str() + cs, end - cs).c_str());
        return;
    }
}

// Reads the rows of a group of lines behind its first line, for the
// station at column c (type 26 decodes them): to the blank line that ends
// them, or a line that is no row; past blank lines inside the group, with
// a warning. Each row goes to the place it stands at (`places`, counted
// for both stations, so that both end the group at the same line). Rows
// lost (a line that ends before the station's columns, rows that end
// before the layout's last, row 0 of a station whose rows begin at hour
// 06) are told with their hours. The line that ends the rows is left for
// the next read.
void ua_rows(int ind, int c, int type, int rows, const Places& first, MOSU_report* r, char* line, int* k) {
    char raw[PAR_LINE_MAX + 1];
    bool past = false;
    std::vector<RowLine> lines;
    Places places = first;
    int n = 0, blanks = 0;
    while (next_row_line(ind, c, rows, places, r, line, raw, &n, k, &past, &blanks)) {
        places.count(raw, n, rows, blanks);
        lines.push_back({std::string(raw, (size_t)n), PAR_get_pos(ind), blanks});
    }
    const int side = c == 0 ? 0 : 1;
    if (c == 0 && first.next[1] < 0) tell_rows_without_id(ind, lines);
    if (type != 26 || first.next[side] < 0) return;
    const std::vector<std::array<int, 2>> later = later_hours(lines);
    places = first;
    for (size_t j = 0; j < lines.size(); j++) {
        const RowLine& l = lines[j];
        places.count(l.raw.c_str(), (int)l.raw.size(), rows, l.blanks, later[j].data());
        const int place = places.place[side];
        if (place < 0) continue;
        const int from = places.lost_from[side], to = std::min(places.lost_to[side], rows);
        if (from == 0 && to == 1 && place == 1)
            tell_lost_rows(ind, c, r, 0, 1, "its first line holds its id alone and its rows begin at hour 06", l.pos);
        else
            tell_lost_rows(ind, c, r, from, to,
                           to - from == 1 ? "a line of its rows is cut before its columns or holds nothing there"
                                          : "lines of its rows are cut before its columns or hold nothing there",
                           l.pos);
        ua_row(ind, l.raw.c_str(), (int)l.raw.size(), l.pos, c, rows, place, r);
    }
    if (places.next[side] < rows)
        tell_lost_rows(ind, c, r, places.next[side], rows, "its upper-air rows end early", ua_mem.pos);
}

// ---- extended range ----

enum class Target { extremes, t, td, pop12, pos12, cover, w_spd, pop24 };

struct ExtRow {
    const char* label;
    int len;
    int col;
    Target target;
};

const ExtRow kExtRows[] = {
    {"MN/MX", 5, 5, Target::extremes}, {"X/N", 3, 4, Target::extremes}, {"TMP", 3, 4, Target::t},
    {"DPT", 3, 4, Target::td},         {"POP12", 5, 5, Target::pop12},  {"P12", 3, 4, Target::pop12},
    {"CPOS", 4, 5, Target::pos12},     {"CLDS", 4, 5, Target::cover},   {"CLD ", 4, 4, Target::cover},
    {"WIND", 4, 5, Target::w_spd},     {"POP24", 5, 5, Target::pop24},
};

int (*pair_field(MOSM_report* r, Target t))[2] {
    switch (t) {
        case Target::t: return r->t;
        case Target::td: return r->td;
        case Target::pop12: return r->pop12;
        case Target::pos12: return r->pos12;
        case Target::cover: return r->cover;
        default: return r->w_spd;
    }
}

// Where value v of day group g of a row goes: the row's values come as
// groups between bars, the first group one value (the maximum or the
// second half of day 0), every later group two (both halves of a day, or
// a minimum and a maximum); a row of 24-hour values has an empty first
// group and one value in each later one.
int* ext_slot(MOSM_report* r, Target t, int g, int v) {
    if (t == Target::pop24) return g >= 1 && g <= 8 && v == 0 ? &r->pop24[g] : nullptr;
    if (g < 0 || g > 8 || (g == 0 && v != 0) || v > 1) return nullptr;
    const int k = g == 0 ? 0 : 2 * g - 1 + v;  // the value's place in the row
    if (t == Target::extremes) {
        // Maximum of day 0, then minimum and maximum of days 1 to 7, then
        // the normal minimum and maximum.
        if (k == 0) return &r->max[0];
        if (k <= 14) return &((k % 2) ? r->min : r->max)[(k + 1) / 2];
        return k == 15 ? &r->nmin[8] : &r->nmax[8];
    }
    // Half 1 of day 0, then halves 0 and 1 of days 1 to 8.
    int (*f)[2] = pair_field(r, t);
    return k == 0 ? &f[0][1] : &f[(k + 1) / 2][(k + 1) % 2];
}

// A value of an extended row: digits (at most three), an optional minus
// sign before them.
bool ext_value(const char* p, int n, int* v) {
    int k = p[0] == '-' ? 1 : 0;
    if (n - k < 1 || n - k > 3) return false;
    int x = 0;
    for (; k < n; k++) {
        if (!is_digit(p[k])) return false;
        x = x * 10 + (p[k] - '0');
    }
    *v = p[0] == '-' ? -x : x;
    return true;
}

// What the columns of one value of an extended row hold: nothing, a
// number right-aligned in them (blanks, an optional '-', digits), a word
// of other bytes, or a word that does not end at their last column or
// goes on before their first (a word off its place; the climate columns
// behind the last day may touch each other: `glued`).
enum class ExtCell { empty, value, bad, off };

ExtCell ext_cell(const char* raw, int s, int e, int* v, bool glued = false) {
    int q = s;
    while (q < e && raw[q] == ' ') q++;
    if (q >= e) return ExtCell::empty;
    if (!glued && q == s && s > 0 && raw[s - 1] != ' ' && raw[s - 1] != '|') return ExtCell::off;
    for (int k = q; k < e; k++)
        if (raw[k] == ' ') return ExtCell::off;
    return ext_value(raw + q, e - q, v) ? ExtCell::value : ExtCell::bad;
}

// The groups of an extended row between its day bars, and the words of
// each: where they begin and end.
struct ExtGroup {
    int start, end;   // the group's columns, between bars (end: the bar or the line's end)
    bool closed;      // a bar ends it
    int words;
    int ws[8], we[8];
};

// The groups of a row's text from column `from` of raw (n bytes); their
// count (at most 9 are kept, the day slots).
int ext_groups(const char* raw, int n, int from, ExtGroup* gs) {
    int count = 0;
    for (int at = from; at < n && count < 9; count++) {
        ExtGroup& g = gs[count];
        g.start = at;
        g.end = at;
        while (g.end < n && raw[g.end] != '|') g.end++;
        g.closed = g.end < n;
        g.words = 0;
        for (int p = g.start; p < g.end;) {
            if (raw[p] == ' ') {
                p++;
                continue;
            }
            int e = p;
            while (e < g.end && raw[e] != ' ') e++;
            if (g.words < 8) {
                g.ws[g.words] = p;
                g.we[g.words] = e;
            }
            g.words++;
            p = e;
        }
        at = g.end + 1;
    }
    return count;
}

// Where the values of an extended row's days stand: the columns from a
// day's start at which each value ends (a value is right-aligned there, in
// at most three columns), and the width of a day between its bars (-1:
// not known, no day of this form ends at a bar).
struct DayForm {
    bool known = false;
    int ends[2] = {0, 0};
    int width = -1;
};

// The votes of the days (groups 1 on) of a row that hold `want` words for
// the places their words end at, added to `tally` (form, votes).
void vote_days(const ExtGroup* gs, int count, int want, std::vector<std::pair<DayForm, int>>* tally) {
    for (int g = 1; g < count; g++) {
        const ExtGroup& d = gs[g];
        if (d.words != want) continue;
        DayForm f;
        f.known = true;
        for (int v = 0; v < want; v++) f.ends[v] = d.we[v] - d.start;
        f.width = d.closed ? d.end - d.start : -1;
        bool found = false;
        for (auto& [t, votes] : *tally)
            if (std::equal(t.ends, t.ends + want, f.ends)) {
                votes++;
                if (t.width < 0) t.width = f.width;
                found = true;
            }
        if (!found) tally->emplace_back(f, 1);
    }
}

// The form most days of the tally have; unknown when no one form has more
// votes than every other.
DayForm winning_form(const std::vector<std::pair<DayForm, int>>& tally) {
    int best = 0, second = 0;
    DayForm f;
    for (const auto& [t, votes] : tally) {
        if (votes > best) {
            second = best;
            best = votes;
            f = t;
        } else if (votes > second) {
            second = votes;
        }
    }
    if (best == 0 || best == second) return DayForm{};
    return f;
}

// The columns of the values of day d of a row of `want` values per day in
// the form f: cells[v] = [start, end). False when the day holds anything
// else (or is as wide as no day of the form); behind the last day's values
// only the climate columns may stand (numbers of three columns).
bool day_cells(const char* raw, const ExtGroup& d, int want, const DayForm& f, int cells[2][2]) {
    if (d.closed && f.width >= 0 && d.end - d.start != f.width) return false;
    for (int v = 0; v < want; v++) {
        cells[v][0] = std::max(d.start, d.start + f.ends[v] - 3);
        cells[v][1] = d.start + f.ends[v];
    }
    for (int k = d.start; k < d.end; k++) {
        if (raw[k] == ' ') continue;
        bool in = false;
        for (int v = 0; v < want; v++) in = in || (k >= cells[v][0] && k < cells[v][1]);
        if (in) continue;
        if (d.closed || k < cells[want - 1][1]) return false;
        const int at = cells[want - 1][1] + (k - cells[want - 1][1]) / 3 * 3;
        int x;
        if (at + 3 > d.end || ext_cell(raw, at, at + 3, &x, true) == ExtCell::off) return false;
        k = at + 2;
    }
    for (int v = 0; v < want; v++) {
        int x;
        const ExtCell c = ext_cell(raw, cells[v][0], std::min(cells[v][1], d.end), &x);
        if (c == ExtCell::off || (c != ExtCell::empty && cells[v][1] > d.end)) return false;
    }
    return true;
}

// An extended row of a block, as the file holds it, and where it stands.
struct ExtLine {
    const ExtRow* row;
    std::string raw;
    long pos;
};

// Where the days of a row of `want` values a day end their values: the
// row's own form where most of its days (two at least) tell it, else the
// block's.
DayForm row_form(const ExtGroup* gs, int count, int want, const DayForm& block_form) {
    std::vector<std::pair<DayForm, int>> tally;
    vote_days(gs, count, want, &tally);
    DayForm form = winning_form(tally);
    int own = 0;
    for (const auto& [t, votes] : tally)
        if (form.known && std::equal(t.ends, t.ends + want, form.ends)) own = votes;
    if (block_form.known && (!form.known || own < 2)) form = block_form;
    return form;
}

// Warns of the words of a row that are no numbers (column, length): each,
// or once for the row where it holds no number at all.
void tell_bad_values(int ind, const ExtLine& line, const std::string& label,
                     const std::vector<std::pair<int, int>>& bad, int values, const MOSM_report* r) {
    const char* raw = line.raw.c_str();
    if (bad.size() > 1 && values == 0) {
        if (!told(ind, "ext value", bad[0].first, line.pos))
            MESS_print(M_WARN, "%s: the %s row holds no numbers (\"%s\" ...): its values are taken as missing\n", r->id,
                       label.c_str(), MOS_cell_shown(raw + bad[0].first, bad[0].second).c_str());
        return;
    }
    for (const auto& [col, len] : bad)
        if (!told(ind, "ext value", col, line.pos))
            MESS_print(M_WARN, "%s: \"%s\" in the %s row is no number: that value is taken as missing\n", r->id,
                       MOS_cell_shown(raw + col, len).c_str(), label.c_str());
}

// Decodes an extended row from its column: its groups between day bars,
// each group a day, the first group one value right before the first bar
// (none for the 24-hour row). The values of a day stand where the days of
// the row end theirs (`form`, voted by the days of the block's rows). A
// value is taken from its own day and place only: a word that is no number
// is missing; a day as wide as no other, or a word off the places of its
// day's values, leaves that day's values missing; a first group that holds
// more than one value, or a row whose days' form no vote tells, leaves the
// row's values missing. Each with a warning naming the station, the row
// and the word.
void decode_ext_row(int ind, const ExtLine& line, const DayForm& block_form, MOSM_report* r) {
    const ExtRow& row = *line.row;
    const char* raw = line.raw.c_str();
    const int n = (int)line.raw.size();
    std::string label = row.label;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    const bool daily = row.target == Target::pop24;
    ExtGroup gs[9];
    const int count = ext_groups(raw, n, row.col, gs);
    auto warn = [&](const char* what, int col, int len, const char* how) {
        if (!told(ind, what, col, line.pos))
            MESS_print(M_WARN, "%s: \"%s\" in the %s row %s\n", r->id, MOS_cell_shown(raw + col, len).c_str(), label.c_str(), how);
    };
    auto clear_day = [&](int g) {
        for (int v = 0; v < 2; v++)
            if (int* slot = ext_slot(r, row.target, g, v)) *slot = ZOR_MISS;
    };
    if (count == 0) return;
    // The first group: one value ending at the first bar (or nothing).
    const ExtGroup& g0 = gs[0];
    const int want0 = daily ? 0 : 1;
    bool g0_ok = g0.words == want0;
    if (g0.words > want0 || (g0.words == 1 && (g0.we[0] != g0.end || !g0.closed || g0.end != row.col + 3))) {
        g0_ok = false;
        if (g0.words > 1 || (daily && g0.words > 0)) {
            warn("ext group", g0.start, g0.end - g0.start,
                 "does not hold the first value of the row's days: the row does not line up with its days, its "
                 "values are taken as missing");
            for (int g = 0; g <= 8; g++) clear_day(g);
            return;
        }
        warn("ext group", g0.ws[0], g0.we[0] - g0.ws[0], "does not fit its column: that value is taken as missing");
        clear_day(0);
    }
    const int want = daily ? 1 : 2;
    const DayForm form = row_form(gs, count, want, block_form);
    if (!form.known && count > 1) {
        warn("ext group", gs[1].start, n - gs[1].start,
             "does not line up with its days: the values of its days are taken as missing");
        for (int g = 1; g <= 8; g++) clear_day(g);
    }
    std::vector<std::pair<int, int>> bad;
    int values = 0;
    for (int g = 0; g < count; g++) {
        const ExtGroup& d = gs[g];
        if (g == 0 && (!g0_ok || want0 == 0)) continue;
        if (g > 0 && !form.known) break;
        int cells[2][2] = {{d.start, d.end}, {d.end, d.end}};  // the columns of each value
        const int got = g == 0 ? 1 : want;
        if (g > 0 && !day_cells(raw, d, want, form, cells)) {
            warn("ext group", d.start, d.end - d.start, "does not fit its day: its values are taken as missing");
            clear_day(g);
            continue;
        }
        for (int v = 0; v < got; v++) {
            int* slot = ext_slot(r, row.target, g, v);
            if (slot == nullptr) continue;
            int value;
            const ExtCell c = ext_cell(raw, cells[v][0], std::min(cells[v][1], d.end), &value);
            if (c == ExtCell::value) {
                *slot = value;
                values++;
            } else if (c == ExtCell::bad) {
                *slot = ZOR_MISS;
                int k = cells[v][0];
                while (raw[k] == ' ') k++;
                bad.emplace_back(k, cells[v][1] - k);
            }
        }
    }
    tell_bad_values(ind, line, label, bad, values, r);
}

// The row of the extended rows' table whose label begins a line; nullptr
// for none.
const ExtRow* ext_row_of(const char* line) {
    for (const ExtRow& row : kExtRows)
        if (std::strncmp(line, row.label, row.len) == 0) return &row;
    return nullptr;
}

// Decodes the rows of an extended block, each day's values where the days
// of the block put them (the form most days of its rows of one or two
// values a day have).
void decode_ext_block(int ind, const std::vector<ExtLine>& lines, MOSM_report* r) {
    std::vector<std::pair<DayForm, int>> tally[2];
    for (const ExtLine& l : lines) {
        ExtGroup gs[9];
        const int want = l.row->target == Target::pop24 ? 1 : 2;
        const int count = ext_groups(l.raw.c_str(), (int)l.raw.size(), l.row->col, gs);
        vote_days(gs, count, want, &tally[want - 1]);
    }
    const DayForm forms[2] = {winning_form(tally[0]), winning_form(tally[1])};
    for (const ExtLine& l : lines) decode_ext_row(ind, l, forms[l.row->target == Target::pop24 ? 0 : 1], r);
}

int miss_above_900(int v) { return v > 900 ? ZOR_MISS : v; }

// Whether a line is an extended station's tag line, or a line of another
// model's: "MOS GUIDANCE" in it. Such a line ends a block.
bool ext_tag_line(const char* line) { return std::strstr(line, "MOS GUIDANCE") != nullptr; }

// What a line is as an extended station's tag line.
enum class ExtTag { none, station, no_id, bad_id };

// The one rule for an extended station's tag line, for the line as
// delivered (`line`, bytes that are no printable character shown as
// blanks) and as the file holds it (`raw`, the same columns): "MOS
// GUIDANCE" begins a word; before it stand the marks and control bytes a
// feed puts at a line's start, the station id (three or four letters and
// digits, a letter first), blanks, the words a layout may put between
// them, the model's word, blanks ("KMSP   MRF MOS GUIDANCE ..."). With the model's word alone before it the line names
// no station; any other words, or bytes that are no letter or digit in
// the id, do not name one.
ExtTag ext_tag(const char* line, const char* raw) {
    static constexpr char kTag[] = "MOS GUIDANCE";
    const char* t = std::strstr(line, kTag);
    if (t == nullptr) return ExtTag::none;
    const int at = (int)(t - line);
    if ((at > 0 && line[at - 1] != ' ') || std::memcmp(raw + at, kTag, sizeof kTag - 1) != 0) return ExtTag::bad_id;
    int s = 0;
    while (s < at && (unsigned char)raw[s] < 0x80 && !is_alnum(raw[s])) s++;
    // Words are separated by blanks or tabs.
    auto gap = [](char ch) { return ch == ' ' || ch == '\t'; };
    int words = 0, id_end = s;
    for (int p = s; p < at;) {
        if (gap(raw[p])) {
            p++;
            continue;
        }
        int e = p;
        while (e < at && !gap(raw[e])) e++;
        if (words++ == 0) id_end = e;
        p = e;
    }
    if (words < 2) return ExtTag::no_id;
    const int n = id_end - s;
    bool id = n >= 3 && n <= 4 && is_alpha(raw[s]);
    // Words between the id and the model's word: printable characters.
    for (int k = id_end; id && k < at; k++) id = gap(raw[k]) || (raw[k] > ' ' && raw[k] < 0x7F);
    for (int k = s; id && k < id_end; k++) id = is_alnum(raw[k]);
    for (const ExtRow& row : kExtRows)
        if (id && std::strncmp(raw + s, row.label, 3) == 0) id = false;
    return id && std::strncmp(raw + s, "FHR", 3) != 0 ? ExtTag::station : ExtTag::bad_id;
}

// Whether a line is a row of an extended block: a label word and day bars.
bool ext_row_line(const char* line) {
    if (!is_alpha(line[0]) && line[0] != ' ') return false;
    return std::strchr(line, '|') != nullptr && !ext_tag_line(line);
}

// The bit of a line that an extended block holds once: the quantity of its
// row ("X/N" and "MN/MX" alike), or its hours line ("FHR"); 0 for others.
// The hours line given again begins another block (whose tag line was
// lost); so does a quantity given again behind a blank line.
constexpr uint32_t kExtHours = 1u << 31;
uint32_t ext_key(const char* line) {
    for (const ExtRow& row : kExtRows)
        if (std::strncmp(line, row.label, row.len) == 0) return 1u << static_cast<int>(row.target);
    return std::strncmp(line, "FHR ", 4) == 0 ? kExtHours : 0;
}

// Moves on to the next extended station's tag line: with `search` the
// product heading is searched first. The lines before it are passed over;
// rows of a block whose tag line names no station (or is missing) with a
// warning. *k is the line number of the next read; false at the end.
bool next_ext_station(int ind, const char* pattern, bool search, char* line, int* k) {
    *k = 2;
    if (search && PAR_search(ind, pattern) != 1) return false;
    bool quiet = false;  // the rows passed were told of
    for (;;) {
        const int r = next_text_line(ind, line, k);
        if (r == -1) return false;
        if (r == 0) {
            if (PAR_search(ind, pattern) != 1) return false;
            quiet = false;
            continue;
        }
        char raw[PAR_LINE_MAX + 1];
        const int n = raw_text(ind, line, raw);
        const ExtTag tag = ext_tag(line, raw);
        if (tag == ExtTag::station) return true;
        if (tag != ExtTag::none) {
            if (!told(ind, "ext no id", 0))
                MESS_print(M_WARN, "A \"MOS GUIDANCE\" line %s is passed over with its block: \"%s\"\n",
                           tag == ExtTag::no_id ? "without its station id" : "whose station id does not read",
                           MOS_cell_shown(raw, n).c_str());
            quiet = true;
            continue;
        }
        if (ext_row_line(line) && !quiet) {
            if (!told(ind, "ext rows", 0))
                MESS_print(M_WARN, "Extended rows without a station line before them are passed over: \"%s\"\n",
                           MOS_cell_shown(line, (int)std::strlen(line)).c_str());
            quiet = true;
        }
    }
}

// Reads the lines of an extended station's block behind its tag line
// (*k: the line number of the next read): its rows (with `type` 26) to
// the product's end, the next block's tag or hours line, or a blank line
// that nothing of the block follows; a blank line inside it is read past
// with a warning.
std::vector<ExtLine> ext_block_rows(int ind, int type, const MOSM_report* report, char* line, int* k) {
    bool past = false;  // a blank line read past: told once for the station
    uint32_t seen = 0;  // the rows and hours line of the block
    std::vector<ExtLine> rows;
    for (;;) {
        int r = PAR_read(ind, 0, (*k)++, line);
        if (r == 0) {
            // A blank line: the block goes on when rows follow it.
            if (PAR_get_status(ind) != PAR_ST_BLANK) break;
            r = next_text_line(ind, line, k);
            if (r != 1) break;
            if (!ext_row_line(line) || (ext_key(line) & seen) != 0) {
                put_back(ind);
                break;
            }
            if (!past && !told(ind, "ext blank", 0))
                MESS_print(M_WARN, "%s: a blank line inside its block is read past (the block goes on with \"%s\")\n",
                           report->id, MOS_cell_shown(line, std::min((int)std::strlen(line), 40)).c_str());
            past = true;
        }
        if (r != 1) break;
        const uint32_t key = ext_key(line);
        if (ext_tag_line(line) || (key & seen & kExtHours) != 0) {
            // The next block's tag line (or, its tag line lost, its hours
            // line), with no blank line before it.
            put_back(ind);
            break;
        }
        seen |= key;
        const ExtRow* row = ext_row_of(line);
        if (type == 26 && row != nullptr) {
            char raw[PAR_LINE_MAX + 1];
            const int n = raw_text(ind, line, raw);
            if (n > row->col) rows.push_back({row, std::string(raw, (size_t)n), PAR_get_pos(ind)});
        }
    }
    return rows;
}

// Missing values of a decoded extended station: a value above 900 is
// missing in every row; the normals of day 8 go into every day.
void finish_ext(MOSM_report* report) {
    for (int i = 0; i < 9; ++i) {
        report->max[i] = miss_above_900(report->max[i]);
        report->nmax[i] = miss_above_900(report->nmax[i]);
        report->min[i] = miss_above_900(report->min[i]);
        report->nmin[i] = miss_above_900(report->nmin[i]);
        report->pop24[i] = miss_above_900(report->pop24[i]);
        for (int h = 0; h < 2; ++h) {
            // 999 marks a missing value in every row, temperatures included.
            report->t[i][h] = miss_above_900(report->t[i][h]);
            report->td[i][h] = miss_above_900(report->td[i][h]);
            report->cover[i][h] = miss_above_900(report->cover[i][h]);
            report->w_spd[i][h] = miss_above_900(report->w_spd[i][h]);
            report->pop12[i][h] = miss_above_900(report->pop12[i][h]);
            report->pos12[i][h] = miss_above_900(report->pos12[i][h]);
        }
    }
    for (int i = 0; i < 8; ++i) {
        report->nmax[i] = report->nmax[8];
        report->nmin[i] = report->nmin[8];
    }
}

}  // namespace

void MOS_ua_reset_module() {
    ua_mem = Memory{};
    ext_mem = Memory{};
    told_set.clear();
    told_count = 0;
    told_file = -1;
}

int MOSU_read(int ind, MOSU_report* report, int type, int* statnum) {
    if (!report || !statnum) return -1;
    const int code = FLAG_get(FL_in_kind);
    const MOS_model* m = MOS_model_of_code(code);
    // The surface codes of ETA and NAM read their upper-air products; any
    // other code that is no upper-air model the older headings.
    if (m != nullptr && m->kind != MOS_KIND_UPPER_AIR)
        m = code == MOS_ETA || code == MOS_NAM ? MOS_model_of_code(MOS_ETA_UA) : nullptr;
    char pattern[40];
    copy_pattern(pattern, sizeof pattern, m != nullptr ? m->heading : kOtherUaHeading);
    const int rows = m != nullptr ? m->columns : kOtherUaRows;
    MOSU_initialize(report);
    if (ind == -1 || *statnum < 0) return -1;
    check_file(ua_mem);

    const int c = kStationWidth * (*statnum % 2);
    char line[PAR_LINE_MAX + 1] = "";
    int k = 0;

    if (*statnum == 0) PAR_rewind(ind);
    if (*statnum == ua_mem.num) {
        if (!reread_station(ind, ua_mem, line, &k)) return -1;
    } else if (*statnum % 2 == 0) {
        const bool search = *statnum == 0 || (PAR_get_status(ind) & PAR_ST_NEW);
        if (*statnum != 0 && (PAR_get_status(ind) & PAR_ST_NEW)) tell_stations_behind(ind, pattern);
        if (!next_group(ind, pattern, search, line, &k)) return -1;
    } else {
        // The odd station shares the lines of the even one before it.
        if (!reread_station(ind, ua_mem, line, &k)) return -1;
    }

    ua_mem.num = *statnum;
    ua_mem.pos = PAR_get_pos(ind);
    MESS_print(M_DEBUG_A, "ID: %d %ld %s\n", PAR_get_status(ind), ua_mem.pos, line);
    char raw[PAR_LINE_MAX + 1];
    const int n = raw_text(ind, line, raw);
    const bool named = station_id(ind, raw, n, c, report);
    for (int i = 0; i < rows; ++i) report->hour[i] = kUaStep * i;

    // The first line: the id, and row 0 when it goes on behind the id. A
    // station whose id does not read is passed over (its lines walked).
    const int decode = named ? type : 25;
    const Places places = first_places(raw, n);
    if (decode == 26 && n > c + 3) ua_first_row(ind, raw, n, c, report);
    ua_rows(ind, c, decode, rows, places, report, line, &k);
    for (int row = 0; row < rows; ++row) unpack_ua_row(report, row);
    return 0;
}

namespace {

// The id of an extended block's tag line: its first word of letters and
// digits (the tag line rule took it whole).
void ext_id(const char* line, MOSM_report* report) {
    report->id[0] = '\0';
    const char* id = line;
    while (*id != '\0' && !is_alnum(*id)) id++;
    for (int n = 0; n < 4 && is_alnum(id[n]); n++) {
        report->id[n] = id[n];
        report->id[n + 1] = '\0';
    }
}

}  // namespace

int MOSM_read(int ind, MOSM_report* report, int type, int* statnum) {
    if (!report || !statnum) return -1;
    const int code = FLAG_get(FL_in_kind);
    char pattern[48];
    if (code == MOS_MRFX)
        copy_pattern(pattern, sizeof pattern, MOS_model_of_code(MOS_MRFX)->heading);
    else if (code == MOS_MRF)
        copy_pattern(pattern, sizeof pattern, kMrfExtendedHeading);
    else
        return -1;
    MOSM_initialize(report);
    if (ind == -1) return -1;
    check_file(ext_mem);

    char line[PAR_LINE_MAX + 1] = "";
    int k = 0;
    if (*statnum == 0) PAR_rewind(ind);
    if (*statnum == ext_mem.num) {
        if (!reread_station(ind, ext_mem, line, &k)) return -1;
    } else {
        // Nothing read yet since the file was opened, rewound or
        // positioned, or a new product is due: search the heading.
        int status = PAR_get_status(ind);
        bool search = status == PAR_ST_LINE || (status & PAR_ST_NEW);
        if (!next_ext_station(ind, pattern, search, line, &k)) return -1;
    }
    ext_mem.num = *statnum;
    ext_mem.pos = PAR_get_pos(ind);
    MESS_print(M_DEBUG_A, "ID: %d %s\n", PAR_get_status(ind), line);
    ext_id(line, report);
    for (int i = 0; i < 8; ++i) report->day[i] = i;

    const std::vector<ExtLine> rows = ext_block_rows(ind, type, report, line, &k);
    decode_ext_block(ind, rows, report);
    finish_ext(report);
    return 0;
}

ZOR_RESET_REGISTER(306, MOS_ua_reset_module)
