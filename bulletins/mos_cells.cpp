// The fields of a bulletin row at fixed columns, told apart from damage.

#include "bulletins/mos_cells.h"

#include <algorithm>
#include <cstdlib>

#include "foundation.h"

namespace {

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// A printable character other than the blank and the day bar.
inline bool is_mark(unsigned char c) { return c > ' ' && c < 0x7F && c != '|'; }
// What stands between words: the blank, and the bar between the days of
// the extended guidance. Any other byte (a control byte, NUL, a byte above
// 0x7F) belongs to the word it stands in. A bar stands between fields,
// never in one: a field that holds one stands off its columns.
inline bool is_gap(unsigned char c) { return c == ' ' || c == '|'; }

// What a field's columns hold: nothing, a value placed as its shape wants
// it, or a word that stands off the columns or holds a byte the shape does
// not take (both may be true).
struct Fit {
    bool content = false;
    bool placed = true;
    bool clean = true;
    bool ok() const { return placed && clean; }
};

struct Span {
    int s, e;
};

// A number right-aligned in [s, e): gaps, then one word of an optional
// '-' and digits up to the field's last column.
Fit number_fit(const unsigned char* line, int len, int s, int e) {
    Fit f;
    const int end = std::min(e, len);
    int q = std::max(s, 0);
    while (q < end && line[q] == ' ') q++;
    if (q >= end) return f;
    f.content = true;
    f.placed = e <= len;  // a word that the line's end cuts stands off its columns
    bool digits = false;
    for (int k = q; k < end; k++) {
        const unsigned char c = line[k];
        if (is_gap(c))
            f.placed = false;
        else if (is_digit(c))
            digits = true;
        else if (!(c == '-' && k == q))
            f.clean = false;
    }
    if (!digits) f.clean = false;
    return f;
}

// A code right-aligned in [s, e), or (letter >= 0) a code from column
// s + letter on, the columns before it blank.
Fit code_fit(const unsigned char* line, int len, int s, int e, int letter) {
    Fit f;
    const int end = std::min(e, len);
    bool word = false, after = false;  // in the word; behind it
    for (int k = std::max(s, 0); k < end; k++) {
        const unsigned char c = line[k];
        if (c == '|') f.content = true, f.placed = false;
        if (is_gap(c)) {
            if (word) after = true;
            continue;
        }
        f.content = true;
        if (!is_mark(c)) f.clean = false;
        if (after || (letter >= 0 && !word && k != s + letter)) f.placed = false;
        word = true;
    }
    if (!f.content) return f;
    // A right-aligned code ends at the field's last column, within the line,
    // and its word ends there: the codes are shorter than their fields, so
    // the next field's begins behind a blank.
    if (letter < 0 && (e > len || after || (e < len && !is_gap(line[e])))) f.placed = false;
    return f;
}

// Two numbers around a '/': [s, s + w1), the '/', [s + w1 + 1, e). The
// second may be cut by the line's end before its first column.
Fit pair_fit(const unsigned char* line, int len, int s, int e, int w1) {
    Fit f;
    const int slash = s + w1;
    bool bar = false;
    for (int k = std::max(s, 0); k < std::min(e, len); k++) {
        if (line[k] != ' ') f.content = true;
        if (line[k] == '|') bar = true;
    }
    if (!f.content) return f;
    const Fit a = number_fit(line, len, s, slash);
    const Fit b = slash + 1 < len ? number_fit(line, len, slash + 1, e) : Fit{};
    f.placed = a.placed && b.placed && !bar;
    f.clean = (!a.content || a.clean) && (!b.content || b.clean);
    if (slash >= len || line[slash] != '/') {
        f.placed = false;
        if (slash < len && !is_gap(line[slash]) && !is_mark(line[slash])) f.clean = false;
    }
    return f;
}

// Printable characters filling [s, e) exactly.
Fit group_fit(const unsigned char* line, int len, int s, int e) {
    Fit f;
    const int end = std::min(e, len);
    bool gaps = false;
    for (int k = std::max(s, 0); k < end; k++) {
        const unsigned char c = line[k];
        if (is_gap(c)) {
            gaps = true;
            if (c == '|') f.content = true;
            continue;
        }
        f.content = true;  // its bytes are the caller's to read
    }
    if (f.content && (gaps || e > len)) f.placed = false;
    return f;
}

class Finder {
public:
    Finder(const MOS_cell_grid& g, const char* line, int len, MOS_cells* out)
        : g_(g), line_(reinterpret_cast<const unsigned char*>(line)), len_(len), out_(out),
          total_(std::min(g.count + g.tail_count, MOS_CELL_MAX)) {}

    void run();

private:
    const MOS_cell_grid& g_;
    const unsigned char* line_;
    int len_;
    MOS_cells* out_;
    int total_;
    int d_ = 0;     // the shift at which the row is read now
    int pos_ = 0;   // the first column not yet looked at
    int next_ = 0;  // the first field not yet passed
    // While set, a field of a row of periods may hold a value at any
    // hour: other_shift asks so whether a shift lines up but for the hours
    // at which periods end.
    mutable bool any_hour_ = false;

    int range() const { return g_.spans != nullptr || g_.count == 0 ? 4 : std::max(g_.step, 1); }
    Span field(int i, int d) const;
    int field_at(int p, int d) const;
    bool between_cells(int p, int d) const;
    Fit fit(int i, int d) const;
    int next_word(int from) const;
    int word_end(int p) const;
    void word(int p, int* ws, int* we) const;
    bool bad_bytes(int ws, int we) const;
    int first_from(int lo, int from, int d) const;
    bool lines_up(int d, int from, int j, int phase, int bars, bool* debris, int* reach) const;
    int bars_before(int to) const;
    bool in_phase(int i, int phase) const;
    int phase_before(int before) const;
    void pass(int to, int d);
    void set_missing(int first, int last);
    // A shift that places the rest of a damaged row: the shift, the first
    // field read at it, whether something stands between the damaged word
    // and that field, the last field a value reaches, whether the damaged
    // word is field j's value.
    struct Way {
        int shift, j;
        bool debris;
        int reach;
        bool word;
    };
    void touched(int ws, int we, int* first, int* last) const;
    bool other_shift(int ws, int we, int first, int lo, int open, bool pushed, bool group, bool moved,
                     Way* way) const;
    int grown_pair(int first, int push) const;
    static constexpr int kNoShift = 1 << 20;
    int own_shift(int ws, int we, int below) const;
    bool ends_field(int d, int we) const;
    bool within_step(int d) const;
    bool pushed_out(int p) const;
    bool in_window(int d) const;
    bool damage(int p, bool misplaced);
    void mark_next_overrun(int ws, int we, int first, Way* way, MOS_cell_damage* dm);
    void mark_unplaced(int first, int last, int we, MOS_cell_damage* dm);
    bool pushed_by_code(int* first, int* last);
};

Span Finder::field(int i, int d) const {
    if (i < g_.count) {
        if (g_.spans != nullptr) return {g_.spans[2 * i] + d, g_.spans[2 * i] + g_.spans[2 * i + 1] + d};
        const int s = g_.col0 + g_.step * i + d - (g_.shape == MOS_CELL_THUNDER ? g_.width1 : 0);
        return {s, s + g_.width};
    }
    const int s = g_.tail_col + g_.width * (i - g_.count) + d;
    return {s, s + g_.width};
}

// The field whose value may begin at column p: its index, -1 where no
// field's value begins there (between fields, in a pair's '/' or second
// number), -2 behind the last field.
int Finder::field_at(int p, int d) const {
    for (int i = 0; i < total_; i++) {
        const Span f = field(i, d);
        if (f.s < g_.region) continue;
        const int e = g_.shape == MOS_CELL_THUNDER && i < g_.count ? f.s + g_.width1 : f.e;
        if (p >= f.s && p < e) return i;
    }
    return total_ > 0 && p >= field(total_ - 1, d).e ? -2 : -1;
}

// The parity of the cells behind which the day bars stand before column
// `to` at the present shift (the bars end the days, every second cell),
// -1 when no bar or bars of both.
int Finder::bars_before(int to) const {
    int parity = g_.bars >= 0 && g_.spans == nullptr && g_.step > g_.width ? g_.bars : -1;
    for (int k = g_.region; k < to; k++) {
        if (line_[k] != '|' || !between_cells(k, d_)) continue;
        const int q = (k - g_.col0 - d_) / g_.step % 2;
        if (parity >= 0 && q != parity) return -1;
        parity = q;
    }
    return parity;
}

// Whether column p lies between two cells of the grid at shift d (behind
// the last one included), where the extended guidance puts its day bars.
bool Finder::between_cells(int p, int d) const {
    if (g_.spans != nullptr || g_.step <= g_.width) return false;
    const int r = p - (g_.col0 + d);
    return r >= 0 && r / g_.step < g_.count && r % g_.step >= g_.width;
}

Fit Finder::fit(int i, int d) const {
    const Span f = field(i, d);
    if (i >= g_.count) {
        // The tail fields touch the field before them: a word that goes on
        // from there into one is two values only as three-column numbers
        // give them, the second without a leading zero ("  9101", never
        // "  1049").
        Fit t = number_fit(line_, len_, f.s, f.e);
        if (t.content && f.s > 0 && f.s + 1 < std::min(f.e, len_) && !is_gap(line_[f.s - 1]) && line_[f.s] == '0')
            t.placed = false;
        return t;
    }
    switch (g_.shape) {
        case MOS_CELL_NUMBER: return number_fit(line_, len_, f.s, f.e);
        case MOS_CELL_WORD: return code_fit(line_, len_, f.s, f.e, -1);
        case MOS_CELL_LETTER: return code_fit(line_, len_, f.s, f.e, g_.letter);
        case MOS_CELL_PAIR:
        case MOS_CELL_THUNDER: return pair_fit(line_, len_, f.s, f.e, g_.width1);
        case MOS_CELL_GROUP: return group_fit(line_, len_, f.s, f.e);
    }
    return {};
}

int Finder::next_word(int from) const {
    int p = std::max(from, 0);
    while (p < len_ && is_gap(line_[p])) p++;
    return p;
}

int Finder::word_end(int p) const {
    while (p < len_ && !is_gap(line_[p])) p++;
    return p;
}

// The damaged word around column p: the run of bytes between gaps; in a
// row of pairs, a run that ends in '/' goes on over one blank into the
// number behind it ("1x/ 3"), and a run behind "/ " back into the first.
void Finder::word(int p, int* ws, int* we) const {
    int s = p, e = p;
    while (s > g_.region && !is_gap(line_[s - 1])) s--;
    e = word_end(p);
    if (g_.shape == MOS_CELL_PAIR || g_.shape == MOS_CELL_THUNDER) {
        if (e > s && line_[e - 1] == '/' && e + 1 < len_ && line_[e] == ' ' && !is_gap(line_[e + 1]))
            e = word_end(e + 1);
        if (s >= g_.region + 2 && line_[s - 1] == ' ' && line_[s - 2] == '/') {
            s -= 2;
            while (s > g_.region && !is_gap(line_[s - 1])) s--;
        }
    }
    *ws = s;
    *we = e;
}

// Whether the word holds a byte that no field of the row's shape takes.
bool Finder::bad_bytes(int ws, int we) const {
    const bool numbers = g_.shape == MOS_CELL_NUMBER || g_.shape == MOS_CELL_PAIR || g_.shape == MOS_CELL_THUNDER;
    for (int k = ws; k < we; k++) {
        const unsigned char c = line_[k];
        if (numbers ? !(is_digit(c) || c == '-' || c == '/') : !is_mark(c)) return true;
    }
    return false;
}

// The first field from lo on that begins at or behind column `from` at
// shift d; total_ when none.
int Finder::first_from(int lo, int from, int d) const {
    int j = std::max(lo, 0);
    while (j < total_ && field(j, d).s < from) j++;
    return j;
}

// Whether field i may hold a value of a row whose values stand at the
// forecast hours of `phase` modulo the grid's period (-1: any). Periods
// end at synoptic hours, and the products' cycles are synoptic: a field
// whose forecast hour is no multiple of six ends no period, whatever the
// phase.
bool Finder::in_phase(int i, int phase) const {
    if (g_.period <= 0 || g_.hours == nullptr || i >= g_.count || g_.hours[i] == ZOR_MISS) return true;
    if (g_.hours[i] % MOS_CELL_SYNOPTIC != 0 && !any_hour_) return false;
    return phase < 0 || g_.hours[i] % g_.period == phase;
}

// The phase of a row of periods: the remainder of the hours of the values
// of the fields before `before` when they agree; -1 when none tells.
int Finder::phase_before(int before) const {
    if (g_.period <= 0 || g_.hours == nullptr) return -1;
    int phase = -1;
    for (int i = 0; i < std::min(before, g_.count); i++) {
        if (out_->state[i] != MOS_CELL_VALUE || g_.hours[i] == ZOR_MISS) continue;
        const int r = g_.hours[i] % g_.period;
        if (phase >= 0 && r != phase) return -1;
        phase = r;
    }
    return phase;
}

// Whether the row from column `from` on lines up with the fields from j
// on at shift d: what stands before field j is left of the damaged word;
// every word from there on is a value placed in a field of its own (its
// bytes aside), at an hour of the row's phase (where no value before the
// damaged word gives it, the first value behind it does, and those after
// hold to it); nothing stands behind the last field.
bool Finder::lines_up(int d, int from, int j, int phase, int bars, bool* debris, int* reach) const {
    if (j < total_ && field(j, d).s < g_.region) return false;
    const int start = j < total_ ? field(j, d).s : len_;
    int p = next_word(from);
    *debris = p < start && p < len_;
    while (p < start && p < len_) {
        if (word_end(p) > start) return false;  // a word that reaches into field j
        p = next_word(word_end(p));
    }
    // The day bars stand between cells of the grid, at this shift too, and
    // behind cells of the one parity that those before have.
    for (int k = from; k < len_; k++) {
        if (line_[k] != '|') continue;
        if (!between_cells(k, d) || (bars >= 0 && (k - g_.col0 - d) / g_.step % 2 != bars)) return false;
    }
    int next = j;
    *reach = -1;
    while (p < len_) {
        const int i = field_at(p, d);
        // Behind the last group of an upper-air station may come its
        // neighbour's, pushed as this one is.
        if (i == -2 && g_.spans != nullptr && p > 0 && is_gap(line_[p - 1])) break;
        if (i < next || !fit(i, d).placed || !in_phase(i, phase)) return false;
        if (phase < 0 && g_.period > 0 && g_.hours != nullptr && i < g_.count && g_.hours[i] != ZOR_MISS)
            phase = g_.hours[i] % g_.period;
        next = i + 1;
        *reach = i;
        p = next_word(field(i, d).e);
    }
    return true;
}

// Fields from next_ to `to` - 1 are passed at shift d with nothing in them.
void Finder::pass(int to, int d) {
    for (; next_ < std::min(to, total_); next_++) {
        if (out_->state[next_] != MOS_CELL_EMPTY) continue;
        out_->col[next_] = (short)std::max(field(next_, d).s, -1);
    }
}

void Finder::set_missing(int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < total_; i++) {
        out_->state[i] = MOS_CELL_MISSING;
        out_->col[i] = -1;
    }
}

// The fields the word [ws, we) touches at the present shift (for
// thunderstorm pairs those whose '/' it holds, else those whose columns
// it covers): *first to *last, -1 for none.
void Finder::touched(int ws, int we, int* first, int* last) const {
    *first = *last = -1;
    const bool thunder = g_.shape == MOS_CELL_THUNDER;
    for (int pass = 0; pass < (thunder ? 2 : 1) && *first < 0; pass++)
        for (int i = 0; i < total_; i++) {
            const Span f = field(i, d_);
            bool in = f.s < we && f.e > ws;
            if (thunder && i < g_.count) {
                const int slash = f.s + g_.width1;
                // Its '/' first; a pair without one by its first number.
                in = pass == 0 ? slash >= ws && slash < we : f.s < we && slash > ws;
            }
            if (!in || f.s < g_.region) continue;
            if (*first < 0) *first = i;
            *last = i;
        }
}

// The one shift other than the present one by which the row from the
// damaged word [ws, we) on lines up with its fields from field lo on;
// of several, those that leave nothing between the word and the next
// field, and of a full row those that put its last value in its last
// field and leave no field before the word empty, if one alone. With
// `pushed` (a code pushed in the one before it) or `group` (an upper-air
// group with a blank more or less before it), the word itself may be the
// value of field lo (a letter code) or of its own field `first` (a
// group); with `moved` (a word that stands off its columns), the value of
// a field from `open` (the first field not yet read) on at that shift.
// True with *way.
bool Finder::other_shift(int ws, int we, int first, int lo, int open, bool pushed, bool group, bool moved,
                         Way* way) const {
    const int phase = phase_before(pushed || first < 0 ? lo : first), bars = bars_before(ws);
    Way ways[16];
    int found = 0;
    bool debris = false;
    int reach = -1;
    // A shift at which the rest lines up but for a value at an hour where
    // no period ends is no way to read it, but it is a way the row may
    // have been pushed (the row itself may hold such values): another
    // shift is then not the only one.
    bool off_hours = false;
    for (int dd = d_ - range() + 1; dd < d_ + range() && found < 16; dd++) {
        if (dd == d_ || !within_step(dd)) continue;
        const int from = pushed ? ws - g_.letter : ws;
        int jw = pushed ? first_from(lo, from, dd) : group ? first_from(std::max(first, next_), ws, dd) : total_;
        if (moved) {
            // The field whose value the word is at this shift, if any.
            const int f = field_at(ws, dd);
            if (f >= open && f < g_.count && we <= field(f, dd).e && fit(f, dd).ok()) jw = f;
        }
        const int jj = first_from(lo, we, dd);
        auto as_word = [&] {
            return jw < total_ && (!group || (field(jw, dd).s == ws && field(jw, dd).e == we)) &&
                   lines_up(dd, from, jw, phase, bars, &debris, &reach) && !debris;
        };
        // Words between the damaged one and the next field at this shift
        // would be passed over unread: no way to place the rest.
        auto behind_word = [&] {
            return ends_field(dd, we) && lines_up(dd, we, jj, phase, bars, &debris, &reach) && !debris;
        };
        if (as_word()) {
            ways[found++] = {dd, jw, false, reach, true};
            continue;
        }
        if (behind_word()) {
            ways[found++] = {dd, jj, debris, reach, false};
            continue;
        }
        if (g_.period > 0 && g_.hours != nullptr && !off_hours) {
            any_hour_ = true;
            off_hours = as_word() || behind_word();
            any_hour_ = false;
        }
    }
    if (off_hours) return false;
    auto pick = [&](auto keep) {
        int n = 0, at = 0;
        for (int w = 0; w < found; w++)
            if (keep(ways[w])) n++, at = w;
        if (n == 1) {
            ways[0] = ways[at];
            found = 1;
        }
    };
    if (found > 1) pick([](const Way& w) { return !w.debris; });
    // A full row has a value in every field: a shift that puts the word
    // behind a field not yet read (or one the word touches here) leaves
    // that field empty, a word lost; one at which the row ends before its
    // last field lost a word too (the line cut, a word dropped). Neither
    // places the rest, however well the words line up there.
    const int base = first >= 0 && !pushed ? std::min(first, open) : open;
    auto behind_open = [&](const Way& w) {
        int k = 0;
        while (k < total_ && field(k, w.shift).e <= ws) k++;
        // (A code pushed in the one before it: that one was read.)
        return k > base;
    };
    // Of a full row every field from the first not yet read
    // holds one word: the damaged word its own or the first's (a way that
    // reads the rest further on has a word lost between).
    auto word_lost = [&](const Way& w) {
        return w.word ? w.j != base : w.j != base + 1;
    };
    if (g_.full)
        found = (int)(std::remove_if(ways, ways + found,
                                     [&](const Way& w) {
                                         return w.reach < g_.last || behind_open(w) || word_lost(w);
                                     }) -
                      ways);
    if (found != 1 || !in_window(ways[0].shift)) return false;
    *way = ways[0];
    return true;
}

// The pair read before field `first` whose second number may have grown
// by the `push` columns that pushed the row from `first` on right (a
// blank second number, "2/ ", written "2/9"), or that stands before a
// rest that does not line up at all (push 1): the field just before, when
// it is a pair whose second number fills its last `push` columns; -1
// when none.
int Finder::grown_pair(int first, int push) const {
    // The pair read last (the fields between the periods of a row of
    // thunderstorm pairs stand empty between them).
    int v = first - 1;
    while (g_.shape == MOS_CELL_THUNDER && v >= 0 && v < g_.count && out_->state[v] == MOS_CELL_EMPTY) v--;
    if ((g_.shape != MOS_CELL_PAIR && g_.shape != MOS_CELL_THUNDER) || push <= 0 || v < 0 || v >= g_.count ||
        out_->state[v] != MOS_CELL_VALUE)
        return -1;
    const Span f = field(v, d_);
    if (f.e - push < f.s + g_.width1 + 1) return -1;  // more than the second number grew
    // Behind the empty fields between periods, a pair whose second number
    // fills its columns ("1/77 3" from "1/ 3").
    const int from = v < first - 1 ? f.s + g_.width1 + 1 : f.e - push;
    for (int k = from; k < f.e; k++)
        if (k >= len_ || !is_digit(line_[k])) return -1;
    return v;
}

// Whether the rest of a row behind a damaged word that ends at column we
// may stand at shift d: the word ends where a field ends at that shift. A
// word changed in its own columns ends where it did; one that grew or
// shrank, or that a blank more or less moved, ends as far from its
// field's end as it pushed the rest. So a second damaged word further on
// cannot put the rest back on columns that the first one's end does not
// give ("3 375" from "36 37": "375" reads as its field's value only at
// the shift the cut "3" rules out). Codes of one or two letters read from
// a letter column on tell nothing by their end.
bool Finder::ends_field(int d, int we) const {
    if (g_.shape == MOS_CELL_LETTER && g_.width > 1) return true;
    for (int i = 0; i < total_; i++)
        if (field(i, d).e == we) return true;
    return false;
}

// Whether the word at column p, behind the last field of a grid at the
// present shift, stands less than a field's step behind that field's end
// with no value read in the last field: a value pushed out of its field.
bool Finder::pushed_out(int p) const {
    if (g_.spans != nullptr || g_.shape == MOS_CELL_GROUP || total_ == 0) return false;
    if (out_->state[total_ - 1] == MOS_CELL_VALUE) return false;
    return p < field(total_ - 1, d_).e + range();
}

// Whether the row at shift d stands less than a field's step from the
// header's columns: at a whole step every value would fill another hour's
// field.
bool Finder::within_step(int d) const { return g_.spans != nullptr || std::abs(d) < range(); }

// Whether the rest of a row may be read at shift d, the one shift at
// which it lines up. Where the fields are narrower than their step (a
// blank or a bar between them, as in the 12-hourly guidance), that is from
// one column left of the header's columns (a character or a blank lost) to
// two less than a step right (characters more): a window narrower than a
// step. Further right the rest stands as far as one column left of the
// next fields' columns, where a word that joined the next one ("34100"
// from "34 100") puts it; a second damaged word behind may be all that
// keeps it from lining up there too.
bool Finder::in_window(int d) const {
    if (g_.spans != nullptr || g_.step <= g_.width) return true;
    return d >= -1 && d <= g_.step - 2;
}

// The one shift within the row's range and left of `below` at which the
// number [ws, we) is its field's value; kNoShift when none or several.
int Finder::own_shift(int ws, int we, int below) const {
    if (g_.shape != MOS_CELL_NUMBER) return kNoShift;
    int found = kNoShift, n = 0;
    for (int dd = d_ - range() + 1; dd < std::min(d_ + range(), below); dd++) {
        const int f = field_at(ws, dd);
        if (f >= 0 && f < g_.count && field(f, dd).e == we && fit(f, dd).ok()) found = dd, n++;
    }
    return n == 1 ? found : kNoShift;
}

// A code read from its letter column on says nothing of where its word
// ends: a row that stands off its columns from the damaged fields
// [*first, *last] on may have been pushed in the code before, unless that
// fills its field. True, with that code's field made the first, where it
// may.
bool Finder::pushed_by_code(int* first, int* last) {
    const int before = *first < 0 ? next_ - 1 : *first - 1;
    if (g_.shape != MOS_CELL_LETTER || before < 0 || before >= g_.count || out_->state[before] != MOS_CELL_VALUE)
        return false;
    const Span f = field(before, d_);
    if (f.e <= len_ && !is_gap(line_[f.e - 1])) return false;
    *first = before;
    if (*last < 0) *last = before;
    return true;
}

// The next word's field is missing too where a damaged word that ends
// inside its field leaves the next word overrunning its field.
void Finder::mark_next_overrun(int ws, int we, int first, Way* way, MOS_cell_damage* dm) {
    // A word that ends inside its field pushed nothing: the rest
    // was pushed before it, or the next word grew past its field
    // ("(   179" from "(   17"). The next word's field is missing
    // too where that word overruns its field here, or (a number
    // that is its field's value at a shift left of the one the
    // rest lines up at) at the word's own shift: "64 ... 759" two
    // columns left of their fields may be a row whose "75" grew
    // as well as one whose "64" was pushed.
    const int xs = next_word(we), xe = word_end(xs);
    auto overruns = [&](int d) {
        const int fx = xs < len_ ? field_at(xs, d) : -1;
        return fx >= 0 && xe > field(fx, d).e;
    };
    const int own = own_shift(ws, we, way->shift);
    if ((first >= 0 && we <= field(first, d_).e && overruns(d_)) ||
        (own != kNoShift && overruns(own))) {
        const int fd = field_at(xs, way->shift);
        if (fd >= way->j) {
            dm->last = fd;
            way->j = fd + 1;
        }
    }
}

// The fields a damaged word leaves unplaced: from its own to the last the
// row reaches.
void Finder::mark_unplaced(int first, int last, int we, MOS_cell_damage* dm) {
    // Every field from the damaged one to the last the row reaches.
    int end = len_;
    while (end > we && is_gap(line_[end - 1])) end--;
    int far = first < 0 ? next_ - 1 : last;
    for (int i = std::max(first, 0); i < total_; i++)
        if (field(i, d_).s < end || (g_.full && i <= g_.last)) far = std::max(far, i);
    dm->unplaced = true;
    dm->first = first < 0 ? next_ : first;
    dm->last = far;
    // A pair right before it whose second number may be what pushed
    // the rest is missing too.
    const int grown = grown_pair(dm->first, 1);
    if (grown >= 0) dm->first = grown;
}

// A word at column p that is no value of its field (`misplaced`: it
// stands off its columns): the fields it touches are missing, and the row
// is read on at the present shift when the rest lines up there, else at
// other_shift's. A word that is the value of its field at that shift
// leaves that field missing alone. False when the rest cannot be placed
// (every field from the damaged one on is then missing).
bool Finder::damage(int p, bool misplaced) {
    const int open = next_;
    int ws, we, first, last;
    word(p, &ws, &we);
    touched(ws, we, &first, &last);
    bool pushed = misplaced && pushed_by_code(&first, &last);
    if (first < 0 && field_at(ws, d_) == -2 && next_ < total_) {
        // Behind every field: the fields not yet read are where it was.
        first = next_;
        last = total_ - 1;
    }
    MOS_cell_damage dm{ws, we - ws, bad_bytes(ws, we), false, first, last};
    pushed = pushed && !dm.bad_byte;
    const bool group = misplaced && g_.shape == MOS_CELL_GROUP && first >= 0;
    const int lo = std::max(next_, first + 1);
    pass(first < 0 ? first_from(next_, we, d_) : first, d_);
    const bool room = out_->damages < MOS_CELL_DAMAGE_MAX - 1;
    Way way{d_, first_from(lo, we, d_), false, -1, false};
    bool debris = false;
    int reach = -1;
    // Nothing behind the word: no rest to place.
    const bool rest = next_word(we) < len_;
    bool placed = room && (!rest || ends_field(d_, we)) &&
                  lines_up(d_, we, way.j, phase_before(first < 0 ? lo : first), bars_before(ws), &debris, &reach) &&
                  !debris;
    // A full row read on at the present shift behind a damaged word must
    // still reach its last field: one that ends before it lost a word, and
    // where is not known. (A damaged word with nothing behind it is the
    // end of a short row or of a cut line: its own fields are missing.)
    if (placed && rest && g_.full && std::max(reach, last) < g_.last) placed = false;
    const bool moved = misplaced && !dm.bad_byte && !pushed && !group;
    if (!placed && room && other_shift(ws, we, first, lo, open, pushed, group, moved, &way)) {
        placed = true;
        dm.first = first < 0 ? lo : first;
        if (way.word && group) {
            we = ws;  // the word is its group's value: nothing is lost
        } else if (way.word && pushed) {
            // The word is a value: the damaged one is the code before it.
            int c = field(first, d_).s;
            while (c < ws && is_gap(line_[c])) c++;
            dm.col = c;
            dm.len = word_end(c) - c;
            we = ws - g_.letter;
        } else if (way.word) {
            // The word would be its field's value at the new shift: where
            // the row was pushed is not known, so that field is missing
            // (and those it touched where it stands), the row read on
            // behind it.
            dm.first = first < 0 ? way.j : std::min(first, way.j);
            way.j++;
        }
        // A pair before the word whose second number may be what pushed
        // the row is missing too.
        const int grown = grown_pair(dm.first, way.shift - d_);
        if (grown >= 0) dm.first = grown;
        dm.last = way.j - 1;
        if (!way.word) mark_next_overrun(ws, we, first, &way, &dm);
    }
    if (!placed) mark_unplaced(first, last, we, &dm);
    set_missing(dm.first, dm.last);
    if (!(placed && we == ws && dm.first > dm.last)) out_->damage[out_->damages++] = dm;
    if (!placed) {
        next_ = total_;
        pos_ = len_;
        return false;
    }
    d_ = way.shift;
    pass(way.j, d_);
    next_ = way.j;
    pos_ = way.j < total_ ? std::max(field(way.j, d_).s, we) : len_;
    return true;
}

void Finder::run() {
    for (int i = 0; i < MOS_CELL_MAX; i++) {
        out_->state[i] = MOS_CELL_EMPTY;
        out_->col[i] = -1;
    }
    out_->damages = 0;
    pos_ = g_.region;
    for (;;) {
        const int p = next_word(pos_);
        if (p >= len_) break;
        const int i = field_at(p, d_);
        if (i == -2) {
            // Behind the last field: passed over, unless a word of the
            // last field goes on there, or a word stands there less than a
            // field's step behind it (pushed out of it: a blank more
            // before it, a character more in a word before it).
            if (p > 0 && !is_gap(line_[p - 1]) && p - 1 >= g_.region) {
                if (!damage(p, true)) break;
                continue;
            }
            if (pushed_out(p)) damage(p, true);
            break;
        }
        bool misplaced = true;
        if (i >= next_) {
            const Fit f = fit(i, d_);
            if (f.ok()) {
                pass(i, d_);
                out_->state[i] = MOS_CELL_VALUE;
                out_->col[i] = (short)field(i, d_).s;
                next_ = i + 1;
                pos_ = field(i, d_).e;
                continue;
            }
            misplaced = !f.placed;
        }
        if (!damage(p, misplaced)) break;
    }
    pass(total_, d_);
}

}  // namespace

void MOS_cells_find(const MOS_cell_grid& g, const char* line, int len, MOS_cells* out) {
    Finder(g, line, len, out).run();
}

int MOS_cell_number(const char* line, int s, int e) {
    int k = s;
    while (k < e && is_gap((unsigned char)line[k])) k++;
    if (k >= e) return ZOR_MISS;
    const bool neg = line[k] == '-';
    if (neg) k++;
    int v = 0;
    for (; k < e && is_digit((unsigned char)line[k]); k++) v = v * 10 + (line[k] - '0');
    return neg ? -v : v;
}

std::string MOS_cell_shown(const char* p, int n) {
    std::string s;
    for (int k = 0; k < n && k < 40; k++) {
        if (p[k] == '\0')
            s += "\\x00";
        else
            s += p[k];
    }
    if (n > 40) s += "...";
    return s;
}
