// Damaged words in MOS bulletins: one word of a row (a number, a letter
// code, a part of a pair) made one character longer or shorter, or one of
// its characters made a control byte, a byte above 0x7F or a NUL; or two
// or three words of a row at once (a blank lost or one more besides); or
// the hour of an upper-air row; in every model layout, on the plain and
// the wider row loops. With ZOR_FUZZ_ALL_KINDS=1 also words grown by two
// digits, a blank before a word made a digit, a word lost with or without
// its blanks and the line cut in or before a word, and every value of a
// surface report left missing must be named with its hour by a warning of
// its row.
//
// Input: one byte choosing the model (as fuzz_bulletin) and the row loop,
// one byte choosing the damage (see damage()), one choosing the word
// (among the numbers and letter codes of the stations' rows), then the
// bulletin.
//
// Oracle: the damaged bulletin decodes to the same stations, and every
// value that differs from the undamaged decode is missing: no value moves
// to another hour, none is made from what is left of the word. In
// upper-air bulletins the damage may also cut the word's line (at a
// group's boundary or inside a group), make the blank before it a digit or
// blank the right station's part: every value left missing is then named
// with its hour in a warning of its station, and a station lost only with
// a warning that its id does not read or its line holds none; letters in
// the two columns behind an id, which the layout passes over, change
// nothing and are not told.
//
// But a row that the undamaged decode already warned of (a word of it off
// its columns or no value) holds two damaged words once damaged again, and
// its station's values are then not judged: the second may complete the
// first into a value in its own columns ("54 4 0/" damaged to "54 49 0/":
// 49 fits its field, "0/" alone is damaged), put the row's words at other
// columns that every one of them fits ("68 48 68 42 67" stands two
// columns left of its fields and is read there; "68 48 68 42 679" lines
// up, every word, two columns right of them, the hours of its values one
// earlier), or stand behind a word of other bytes whose length nothing
// tells ("X/N68\x07\0...4  2        679": the rest lines up one column
// right, as if that word had pushed it). No decoder tells any of these
// from a bulletin damaged once. On every other row a value that differs
// from an undamaged value is a fault, but for an extended row whose days end their
// values elsewhere than the other rows of its block mostly do, or whose
// damaged day decides where the days of the row or of the block end
// theirs. The decoder reads a row by its own days while they outvote the
// block's, by the block's once damage has cost them a day, and the damaged
// row then agrees with its block but for one day, as a row damaged once
// would ("MN/MX 41| 20  44| 22  46" in a block of "|  38  55|" days,
// damaged to "41| 209  44| 22  46"); a block whose one day of two values
// is damaged ("|  609  39|") says its values stand where the damaged day
// puts them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bulletins/mos_read_internal.h"
#include "foundation.h"
#include "foundation/mess.h"
#include "fuzz/common.h"
#include "fuzz/mos_decode.h"

namespace {

// Whether value slot k of a report of model m holds nothing: -9999, or a
// blank in the letter rows of surface reports (precipitation type, sky
// cover, obstruction: the 12th, 14th and 17th of the 25-slot rows).
bool missing(const MOS_model& m, size_t k, int v) {
    if (v == ZOR_MISS) return true;
    const size_t row = k / 25;
    return m.kind == MOS_KIND_SURFACE && v == ' ' && (row == 11 || row == 13 || row == 16);
}

// Whether a surface report holds a value of a row of 6- or 12-hour
// periods (PoP, thunderstorms, extremes, amounts) at a forecast hour where
// no period ends. That row stands off its columns already (a block without
// its hours line, read at the model's default columns, or a row pushed a
// column): its values give no phase that a damaged word in it could be
// checked against, and behind the damaged word the decoder reads the rest
// where it lines up with the hours at which periods end, or leaves it
// missing. Its values are not judged.
bool off_its_hours(const MOS_model& m, const fz::Station& s) {
    if (m.kind != MOS_KIND_SURFACE || s.values.size() < 21 * 25) return false;
    // The rows of periods among the report's 25-slot rows, the hours first.
    static constexpr int kPeriodRows[] = {5, 6, 7, 8, 9, 10, 12, 17, 18, 20};
    for (int row : kPeriodRows)
        for (size_t k = 0; k < 25; k++) {
            const int hour = s.values[k], v = s.values[row * 25 + k];
            if (hour != ZOR_MISS && hour % 6 != 0 && !missing(m, row * 25 + k, v)) return true;
        }
    return false;
}

struct Word {
    size_t at, len;
};

bool starts(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// A WMO heading's first word: four letters and two digits ("FOUS21").
bool heading(const std::string& line) {
    if (line.size() < 6) return false;
    for (int k = 0; k < 6; k++)
        if (k < 4 ? !std::isupper((unsigned char)line[k]) : !std::isdigit((unsigned char)line[k])) return false;
    return true;
}

// A word of a row that holds values: a number, or (outside upper-air
// bulletins, whose letters are station ids) a letter code of at most three
// letters.
bool value_word(const std::string& w, bool letters) {
    bool digits = true, alpha = w.size() <= 3;
    for (size_t k = 0; k < w.size(); k++) {
        const unsigned char c = (unsigned char)w[k];
        digits = digits && (std::isdigit(c) || (k == 0 && c == '-' && w.size() > 1));
        alpha = alpha && std::isupper(c);
    }
    return digits || (letters && alpha);
}

// The words of rows that may be damaged: value words after a row's first
// word, on lines that are no heading, tag, date, hour or column-label line.
std::vector<Word> row_words(const std::string& text, bool letters) {
    std::vector<Word> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const bool skipped = line.find("MOS") != std::string::npos || line.find("GUIDANCE") != std::string::npos ||
                             line.find("UTC") != std::string::npos || starts(line, "HR") || starts(line, "DT") ||
                             starts(line, "FHR") || starts(line, "STA") || heading(line);
        size_t i = 0;
        bool first = true;
        while (!skipped && i < line.size()) {
            while (i < line.size() && line[i] == ' ') i++;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') j++;
            if (j > i) {
                if (!first && value_word(line.substr(i, j - i), letters)) words.push_back({start + i, j - i});
                first = false;
            }
            i = j;
        }
        start = end + 1;
    }
    return words;
}

// The line of `text` that holds byte `at`.
std::string line_at(const std::string& text, size_t at) {
    const size_t nl = text.find_last_of("\r\n", at);
    const size_t s = nl == std::string::npos ? 0 : nl + 1;
    const size_t e = text.find_first_of("\r\n", at);
    return text.substr(s, (e == std::string::npos ? text.size() : e) - s);
}

// The tag line of the station whose block holds byte `at`: the last line
// before it that holds "GUIDANCE" or "MOS" (the tag of a line whose
// "GUIDANCE" is damaged) behind the id of a station of the decode
// (`whole`, marks before the id passed over), where it begins and that id;
// npos when none.
size_t tag_at(const std::string& text, size_t at, const std::vector<fz::Station>& whole, std::string* id) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    for (;;) {
        const size_t nl = end == 0 ? std::string::npos : text.find_last_of("\r\n", end - 1);
        const size_t begin = nl == std::string::npos ? 0 : nl + 1;
        const std::string line = text.substr(begin, end - begin);
        if (line.find("GUIDANCE") != std::string::npos || line.find("MOS") != std::string::npos) {
            // The id as the reader takes it: behind marks that are no part
            // of it ("@EELN", of which it warns).
            size_t s = 0;
            while (s < line.size() && !std::isalnum((unsigned char)line[s])) s++;
            *id = line.substr(s, line.find(' ', s) - s);
            for (const fz::Station& st : whole)
                if (st.id == *id) return begin;
        }
        if (nl == std::string::npos) break;
        end = nl;
    }
    id->clear();
    return std::string::npos;
}

std::string station_at(const std::string& text, size_t at, const std::vector<fz::Station>& whole) {
    std::string id;
    tag_at(text, at, whole, &id);
    return id;
}

// A line as warnings quote it: a byte that is no printable character as
// "\xNN".
std::string shown(const std::string& line) {
    std::string out;
    for (const char c : line) {
        const unsigned char u = (unsigned char)c;
        if (u < 0x20 || u >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether a warning quotes a word of `line`, from its start (a part of a
// line quoted is cut with "..."): the warning is of that line.
bool quotes_word_of(const std::string& warning, const std::string& line) {
    const size_t open = warning.find('"');
    if (open == std::string::npos) return false;
    const size_t close = warning.find('"', open + 1);
    if (close == std::string::npos) return false;
    std::string q = warning.substr(open + 1, close - open - 1);
    if (q.size() > 3 && q.ends_with("...")) q.resize(q.size() - 3);
    if (q.size() < 2) return false;
    const std::string l = shown(line);
    for (size_t at = l.find(q); at != std::string::npos; at = l.find(q, at + 1))
        if (at == 0 || l[at - 1] == ' ') return true;
    return false;
}

// Whether a warning of the undamaged decode (`warnings`) names the row of
// `line` (of station `id` where known): a surface or extended row by its
// label ("the TMP row", "the X/N row" for a row labelled "N/X"), an
// upper-air row by its hour ("the row of hour 06", of any station), an
// upper-air station's line by any warning of that station too.
bool warned_row(const std::string& warnings, const std::string& line, const std::string& id, bool upper_air) {
    size_t s = 0;
    while (s < line.size() && line[s] == ' ') s++;
    const std::string label = line.substr(s, line.find(' ', s) - s);
    if (label.empty()) return false;
    std::string swapped = label;
    if (const size_t slash = label.find('/'); slash != std::string::npos)
        swapped = label.substr(slash + 1) + "/" + label.substr(0, slash);
    size_t at = 0;
    while (at < warnings.size()) {
        size_t end = warnings.find('\n', at);
        if (end == std::string::npos) end = warnings.size();
        const std::string w = warnings.substr(at, end - at);
        at = end + 1;
        if (upper_air) {
            // A station's line, its id first, is its row of hour 00 (or of
            // the hour behind its id).
            std::vector<std::string> hours = {label.substr(0, 2)};
            if (std::isalpha((unsigned char)label[0])) {
                // Or any warning of the station whose id begins the line.
                if (label.size() >= 3 && w.rfind(label.substr(0, 3) + ":", 0) == 0) return true;
                hours = {"00", label.size() >= 5 ? label.substr(3, 2) : "00"};
            }
            for (const std::string& hour : hours)
                if (w.find("row of hour " + hour) != std::string::npos) return true;
            // Or a warning that quotes a word of it: the right station's
            // part, whose hour it names by place ("the row in the place of
            // hour 36 is tagged "68"").
            if (quotes_word_of(w, line)) return true;
            continue;
        }
        if (!id.empty() && w.rfind(id + ":", 0) != 0) continue;
        for (const std::string& l : {label, swapped}) {
            const size_t k = w.find("the ");
            for (size_t q = k; q != std::string::npos; q = w.find("the ", q + 1)) {
                const size_t r = w.find(" row", q + 4);
                if (r != std::string::npos && r > q + 4 && l.rfind(w.substr(q + 4, r - q - 4), 0) == 0) return true;
            }
        }
    }
    return false;
}

// The place where the days of an extended row end their two values
// (columns from the day's first, behind its bar) that most of its days
// have; {-1, -1} when none has more days than every other.
using Form = std::pair<int, int>;

void count_forms(const std::string& line, std::vector<std::pair<Form, int>>* tally) {
    size_t bar = line.find('|');
    while (bar != std::string::npos) {
        const size_t start = bar + 1;
        bar = line.find('|', start);
        const std::string day = line.substr(start, (bar == std::string::npos ? line.size() : bar) - start);
        std::vector<int> ends;
        for (size_t k = 0; k < day.size(); k++)
            if (day[k] != ' ' && (k + 1 == day.size() || day[k + 1] == ' ')) ends.push_back((int)k + 1);
        if (ends.size() != 2) continue;
        const Form f{ends[0], ends[1]};
        bool found = false;
        for (auto& [t, n] : *tally)
            if (t == f) n++, found = true;
        if (!found) tally->push_back({f, 1});
    }
}

Form most(const std::vector<std::pair<Form, int>>& tally) {
    Form best{-1, -1};
    int n1 = 0, n2 = 0;
    for (const auto& [t, n] : tally) {
        if (n > n1) n2 = n1, n1 = n, best = t;
        else if (n > n2) n2 = n;
    }
    return n1 > n2 ? best : Form{-1, -1};
}

// Whether a line is an extended row of two values a day.
bool two_values(const std::string& line) {
    for (const char* label : {"MN/MX", "X/N", "TMP", "DPT", "POP12", "P12", "CPOS", "CLDS", "CLD ", "WIND"})
        if (starts(line, label)) return true;
    return false;
}

// Where the days of the extended row holding byte `at` end their values
// (by most of its own days) and where those of its block do (by most days
// of its rows, from its station's tag line to a blank line or another tag
// line); false when the line is no row of two values a day.
bool day_forms(const std::string& text, size_t at, const std::vector<fz::Station>& whole, Form* mine,
               Form* theirs) {
    std::string id;
    const size_t tag = tag_at(text, at, whole, &id);
    if (tag == std::string::npos || !two_values(line_at(text, at))) return false;
    std::vector<std::pair<Form, int>> own, block;
    count_forms(line_at(text, at), &own);
    size_t s = text.find('\n', tag);
    while (s != std::string::npos && s + 1 < text.size()) {
        const std::string line = line_at(text, s + 1);
        if (line.find_first_not_of(" \r") == std::string::npos || line.find("MOS GUIDANCE") != std::string::npos) break;
        if (two_values(line)) count_forms(line, &block);
        s = text.find('\n', s + 1);
    }
    *mine = own.empty() ? Form{-2, -2} : most(own);
    *theirs = most(block);
    return true;
}

// Whether the extended row holding byte `at` of the undamaged `text` does
// not say alone where its days' values stand: its days end them elsewhere
// than its block's mostly do, or the damage changes where most days of the
// row or of the block end them (the damaged day was the deciding one).
bool days_disputed(const std::string& text, const std::string& damaged, size_t at,
                   const std::vector<fz::Station>& whole) {
    Form mine, theirs, mine2, theirs2;
    if (!day_forms(text, at, whole, &mine, &theirs) || !day_forms(damaged, at, whole, &mine2, &theirs2)) return false;
    return (mine != theirs && mine != Form{-2, -2}) || mine != mine2 || theirs != theirs2;
}

// The stations of a decode but those passed over: an upper-air station
// whose id does not read comes without its id and values.
std::vector<fz::Station> named(std::vector<fz::Station> all) {
    std::erase_if(all, [](const fz::Station& s) { return s.id.empty(); });
    return all;
}

// The lines of a text that begin with SOH or ETX.
size_t enders(const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\x01' || text[at] == '\x03') n++;
        at = text.find_first_of("\r\n", at);
        if (at == std::string::npos) break;
        at++;
    }
    return n;
}

// Where the stations `got` stand among those of `whole` when they are
// these but for one run of them in a row (the stations behind a line that
// ends its product early): the first lost and how many; false otherwise.
bool but_one_run(const std::vector<fz::Station>& whole, const std::vector<fz::Station>& got, size_t* head,
                 size_t* lost) {
    if (got.size() > whole.size()) return false;
    *head = 0;
    while (*head < got.size() && got[*head].id == whole[*head].id) ++*head;
    *lost = whole.size() - got.size();
    for (size_t k = *head; k < got.size(); k++)
        if (got[k].id != whole[k + *lost].id) return false;
    return true;
}

// The kinds of damage to one word: the first eight, or with
// ZOR_FUZZ_ALL_KINDS=1 in the environment every one (those that lose or
// add a word among them) and the check that every loss is named, which
// still find faults of the row reader.
constexpr unsigned kAllKinds = 14;
const bool kEveryKind = [] {
    const char* e = std::getenv("ZOR_FUZZ_ALL_KINDS");
    return e != nullptr && std::string(e) == "1";
}();
const unsigned kKinds = kEveryKind ? kAllKinds : 8;

// Damage `kind` (0 to kAllKinds - 1) to the word w of text, in place.
void damage_word(std::string& t, const Word& w, unsigned kind) {
    size_t eol = t.find_first_of("\r\n", w.at);
    if (eol == std::string::npos) eol = t.size();
    switch (kind % kAllKinds) {
    case 0: t.insert(w.at + w.len, "e"); break;   // one character longer
    case 1: t.insert(w.at + w.len, "9"); break;   // longer by a digit
    case 2: t.erase(w.at + w.len - 1, 1); break;  // shorter
    case 3: t[w.at] = '\x01'; break;              // a control byte
    case 4: t[w.at] = '\xe9'; break;              // a byte above 0x7F
    case 5: t[w.at] = '\0'; break;                // a NUL
    case 6:                                        // the blank before it lost
        if (w.at > 0 && t[w.at - 1] == ' ') t.erase(w.at - 1, 1);
        break;
    case 7: t.insert(w.at, " "); break;            // a blank more before it
    case 8: t.insert(w.at + w.len, "77"); break;   // longer by two digits
    case 9:                                        // the blank before it made a digit
        if (w.at > 0 && t[w.at - 1] == ' ') t[w.at - 1] = '9';
        break;
    case 10: t.erase(w.at, w.len); break;          // the word lost, its blanks kept
    case 11: {                                     // the word lost with the blanks before it
        size_t s = w.at;
        while (s > 0 && t[s - 1] == ' ') s--;
        t.erase(s, w.at + w.len - s);
        break;
    }
    case 12: t.erase(w.at + w.len / 2, eol - (w.at + w.len / 2)); break;  // the line cut in the word
    default: t.erase(w.at, eol - w.at); break;                            // the line cut before it
    }
}

// Where the hour of the upper-air row holding byte `at` stands: the line's
// start, or the right station's part from column 36; npos for a line
// that holds no row there (a station's first line, a blank part).
size_t tag_of(const std::string& text, size_t at) {
    const size_t nl = text.find_last_of("\r\n", at);
    const size_t s = nl == std::string::npos ? 0 : nl + 1;
    const size_t c = at - s >= 36 ? s + 36 : s;
    if (c + 2 > text.size() || !std::isdigit((unsigned char)text[c]) || !std::isdigit((unsigned char)text[c + 1]))
        return std::string::npos;
    return c;
}

// Damage to the line of an upper-air word w that removes or adds words:
// the line cut at the word's start (a group's boundary) or inside it, the
// blank before it made a digit, the right station's part made blank. Form
// 3 changes nothing the layout reads: the two columns behind the left
// station's id (on its first line) made letters. false when the word's
// line offers no such place.
bool ua_line_damage(std::string& t, const Word& w, unsigned form, unsigned at) {
    const size_t nl = t.find_last_of("\r\n", w.at);
    const size_t s = nl == std::string::npos ? 0 : nl + 1;
    size_t e = t.find_first_of("\r\n", w.at);
    if (e == std::string::npos) e = t.size();
    switch (form % 5) {
    case 0: t.erase(w.at, e - w.at); return true;
    case 1: t.erase(w.at + at % w.len, e - w.at - at % w.len); return true;
    case 2:
        if (w.at == s || t[w.at - 1] != ' ') return false;
        t[w.at - 1] = (char)('0' + at % 10);
        return true;
    case 3:
        if (e - s < 5 || tag_of(t, s) != std::string::npos || !std::isalpha((unsigned char)t[s])) return false;
        t[s + 3] = 'x', t[s + 4] = 'y';
        return true;
    default:
        if (e - s <= 36) return false;
        t.replace(s + 36, e - s - 36, e - s - 36, ' ');
        return true;
    }
}

// The damage the kind byte asks for: one word damaged in one of the
// kKinds ways (kind % kKinds); or, as (kind / kKinds) % 3 says, that word
// and the one or two words behind it in its row, each damaged too; in
// upper-air bulletins the third choice damages the hour of the word's row
// instead: another hour of the layout, a letter in it, a letter and a
// digit that read as a station id, a control byte; or
// the word's line (ua_line_damage).
std::string damage(const std::string& text, const std::vector<Word>& words, size_t wi, unsigned kind,
                   bool upper_air, bool* valid) {
    std::string t = text;
    const unsigned extra = (kind / kKinds) % 3, rest = kind / (3 * kKinds);
    *valid = false;
    if (upper_air && extra == 2 && rest % 9 >= 4) {
        if (ua_line_damage(t, words[wi], rest % 9 - 4, kind % kKinds)) {
            *valid = rest % 9 - 4 == 3;
            return t;
        }
        t = text;
    }
    if (upper_air && extra == 2) {
        const size_t c = tag_of(text, words[wi].at);
        if (c != std::string::npos) {
            switch (rest % 4) {
            case 0: {
                const int hour = ((t[c] - '0') * 10 + (t[c + 1] - '0') + 6) % 100;
                t[c] = (char)('0' + hour / 10);
                t[c + 1] = (char)('0' + hour % 10);
                break;
            }
            case 1: t[c] = 'x'; break;
            case 2: t[c] = 'A', t[c + 1] = '1'; break;
            default: t[c] = '\x01'; break;
            }
            return t;
        }
    }
    // The words damaged: wi and those behind it on its line, the last
    // first, so that the places of the others stay.
    std::vector<std::pair<Word, unsigned>> hits = {{words[wi], kind % kKinds}};
    for (unsigned k = 1; k <= extra && wi + k < words.size(); k++) {
        const Word& w = words[wi + k];
        if (text.find_first_of("\r\n", words[wi].at) < w.at) break;
        hits.push_back({w, (rest + 5 * k) % kKinds});
    }
    for (size_t h = hits.size(); h-- > 0;) damage_word(t, hits[h].first, hits[h].second);
    return t;
}

// The labels by which warnings name the rows of a surface report (its
// 25-slot rows in order, the hours first), as the layouts of every model
// write them.
const std::vector<std::vector<std::string>> kRowLabels = {
    {},
    {"TMP", "TEMP"},
    {"DPT", "DEWPT"},
    {"WDR", "WDIR"},
    {"WSP", "WSPD", "WND"},
    {"P06", "POP06"},
    {"P12", "POP12"},
    {"T06", "TSV06"},
    {"T12", "TSV12"},
    {"T06", "TSV06"},
    {"T12", "TSV12"},
    {"TYP", "PTYPE"},
    {"X/N", "MX/MN"},
    {"CLD", "CLDS"},
    {"CIG"},
    {"VIS"},
    {"OBV", "OBVIS"},
    {"Q06", "QPF"},
    {"Q12", "QPF"},
    {"SNOW"},
    {"SNW", "SNOW"},
};

// Whether a warning of station `id` about row `row` names `hour` among the
// hours it takes as missing ("at hour 12", "at hours 6,9,12").
bool names_hour(const std::string& warnings, const std::string& id, size_t row, int hour) {
    if (row >= kRowLabels.size()) return true;
    size_t at = 0;
    while (at < warnings.size()) {
        size_t end = warnings.find('\n', at);
        if (end == std::string::npos) end = warnings.size();
        const std::string w = warnings.substr(at, end - at);
        at = end + 1;
        if (w.rfind(id + ":", 0) != 0) continue;
        bool mine = false;
        for (const std::string& label : kRowLabels[row]) mine = mine || w.find(" the " + label + " row") != std::string::npos;
        if (!mine) continue;
        for (const char* lead : {"at hour ", "at hours ", "row's value at hour "}) {
            const size_t h = w.find(lead);
            if (h == std::string::npos) continue;
            size_t q = h + std::strlen(lead);
            while (q < w.size() && std::isdigit((unsigned char)w[q])) {
                if (std::atoi(w.c_str() + q) == hour) return true;
                while (q < w.size() && std::isdigit((unsigned char)w[q])) q++;
                if (q >= w.size() || w[q] != ',') break;
                q++;
            }
        }
    }
    return false;
}

// How many times a text holds a phrase.
size_t occurrences(const std::string& text, const char* phrase) {
    size_t n = 0;
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) n++;
    return n;
}

// Whether the damaged decode's warnings tell of an upper-air station lost
// whose id can no longer be named: its id does not read, or its first line
// is cut before it.
bool ua_station_lost_told(const std::string& warnings, const std::string& damaged) {
    for (const char* p : {"whose id does not read", "station line holds no id"})
        if (occurrences(damaged, p) > occurrences(warnings, p)) return true;
    return false;
}

// Whether the ids of the stations lost (whole[head, head + lost)) are
// gone from the damaged text: a station whose id is still there must not
// be lost.
bool ids_gone(const std::string& damaged, const std::vector<fz::Station>& whole, size_t head, size_t lost) {
    for (size_t k = head; k < head + lost && k < whole.size(); k++)
        if (damaged.find(whole[k].id) != std::string::npos) return false;
    return true;
}

// The hours that warnings of station `id` name ("ID: ... hour 06 ...",
// "hours 00, 06 and 12").
std::vector<int> ua_hours_named(const std::string& warnings, const std::string& id) {
    std::vector<int> hours;
    size_t at = 0;
    while (at < warnings.size()) {
        size_t end = warnings.find('\n', at);
        if (end == std::string::npos) end = warnings.size();
        const std::string w = warnings.substr(at, end - at);
        at = end + 1;
        if (w.rfind(id + ":", 0) != 0) continue;
        for (size_t h = w.find("hour"); h != std::string::npos; h = w.find("hour", h + 4)) {
            size_t q = h + 4;
            if (q < w.size() && w[q] == 's') q++;
            while (q + 3 <= w.size() && w[q] == ' ' && std::isdigit((unsigned char)w[q + 1]) &&
                   std::isdigit((unsigned char)w[q + 2])) {
                hours.push_back((w[q + 1] - '0') * 10 + (w[q + 2] - '0'));
                q += 3;
                if (w.compare(q, 1, ",") == 0) q++;
                else if (w.compare(q, 4, " and") == 0) q += 4;
            }
        }
    }
    return hours;
}

// The hour of upper-air value slot k (the report's rows of 13 slots behind
// its 13 hours: t and rh of 4 layers each, then 7 quantities).
int ua_hour_of(size_t k) {
    if (k < 13) return -1;
    k -= 13;
    if (k < 2 * 13 * 4) return 6 * (int)(k % (13 * 4) / 4);
    return 6 * (int)((k - 2 * 13 * 4) % 13);
}

// A form the layout allows (letters in the columns behind an id) decodes
// as the bulletin did, untold.
void ua_valid_form(const std::vector<fz::Station>& whole, const std::vector<fz::Station>& got,
                   const std::string& warnings, const std::string& warnings_damaged) {
    // The warnings but the line that names the file read.
    auto told = [](const std::string& w) {
        std::string out;
        for (size_t at = 0; at < w.size();) {
            size_t end = w.find('\n', at);
            end = end == std::string::npos ? w.size() : end + 1;
            if (w.compare(at, 8, "Parsing:") != 0) out += w.substr(at, end - at);
            at = end;
        }
        return out;
    };
    if (told(warnings_damaged) != told(warnings))
        fz::fail("letters in the columns behind an id are told:\n%s", warnings_damaged.c_str());
    if (got.size() != whole.size()) fz::fail("letters in the columns behind an id lose a station");
    for (size_t j = 0; j < got.size(); j++)
        if (got[j].id != whole[j].id || got[j].values != whole[j].values)
            fz::fail("letters in the columns behind an id change station \"%s\"", whole[j].id.c_str());
}

// Every upper-air value of station a left missing in b is named with its
// hour in a warning of its station (unless warnings were used up).
void ua_losses_named(const fz::Station& a, const fz::Station& b, const std::string& warnings_damaged, unsigned kind,
                     const std::string& word, size_t at) {
    if (warnings_damaged.find("More damaged values") != std::string::npos) return;
    const std::vector<int> named = ua_hours_named(warnings_damaged, a.id);
    for (size_t k = 0; k < a.values.size() && k < b.values.size(); k++) {
        const int hour = ua_hour_of(k);
        if (b.values[k] == a.values[k] || hour < 0) continue;
        if (std::find(named.begin(), named.end(), hour) == named.end())
            fz::fail("damage %u to the word \"%s\" at byte %zu: station \"%s\" loses slot %zu (hour %02d) untold",
                     kind, word.c_str(), at, a.id.c_str(), k, hour);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const uint8_t kind = in.take();
    const uint8_t which = in.take();
    const MOS_model& m = fz::model(pick & 0x3f);
    MOS_set_plain_rows((pick & 0x40) != 0);
    const std::string text(in.text());
    const std::vector<Word> words = row_words(text, m.kind != MOS_KIND_UPPER_AIR);
    if (words.empty()) return 0;
    const size_t wi = (which * words.size()) / 256;
    const Word w = words[wi];

    const std::string told = fz::put("whole.mess", "");
    MESS_file(told.c_str(), "w");
    const std::vector<fz::Station> whole = named(fz::decode(m, fz::put("whole.txt", text).c_str()));
    MESS_file_close();
    if (whole.empty()) return 0;
    std::ifstream in_told(told, std::ios::binary);
    const std::string warnings((std::istreambuf_iterator<char>(in_told)), std::istreambuf_iterator<char>());
    // Warnings stop where the decoder stopped giving them: every row may
    // then be damaged already.
    const bool upper_air = m.kind == MOS_KIND_UPPER_AIR;
    const std::string owner = upper_air ? "" : station_at(text, w.at, whole);
    const bool warned = warnings.find("More damaged values") != std::string::npos ||
                        warned_row(warnings, line_at(text, w.at), owner, upper_air);
    bool valid = false;
    const std::string damaged = damage(text, words, wi, kind, upper_air, &valid);
    const bool off_block = m.kind == MOS_KIND_EXTENDED && days_disputed(text, damaged, w.at, whole);
    const std::string told_damaged = fz::put("damaged.mess", "");
    MESS_file(told_damaged.c_str(), "w");
    const std::vector<fz::Station> got = named(fz::decode(m, fz::put("damaged.txt", damaged).c_str()));
    MESS_file_close();
    std::ifstream in_damaged(told_damaged, std::ios::binary);
    const std::string warnings_damaged((std::istreambuf_iterator<char>(in_damaged)),
                                       std::istreambuf_iterator<char>());
    if (valid) {
        ua_valid_form(whole, got, warnings, warnings_damaged);
        return 0;
    }
    // Damage that left a row of the layout's own form ("30 32" made
    // "30532": 30 and 532) is told by no decoder: not judged.
    if (warnings_damaged == warnings) return 0;
    // An upper-air line holds two stations, the right one's id where the
    // left one's groups end: a line warned of already is not judged.
    if (upper_air && warned) return 0;
    const std::string word = text.substr(w.at, w.len);
    // Damage that makes a line begin with SOH (an upper-air row's first
    // byte) ends the product there, as such a line always does: the
    // stations behind it in the product are lost, and the decoder must say
    // so. The others are judged.
    size_t head = whole.size(), lost = 0;
    if (enders(damaged) > enders(text)) {
        if (warnings_damaged.find("ends the product early") == std::string::npos && got.size() != whole.size())
            fz::fail("damage %u to the word \"%s\" at byte %zu ends the product untold", kind, word.c_str(), w.at);
        if (!but_one_run(whole, got, &head, &lost))
            fz::fail("damage %u to the word \"%s\" at byte %zu ends the product: %zu stations, undamaged %zu", kind,
                     word.c_str(), w.at, got.size(), whole.size());
    } else if (got.size() != whole.size() &&
               !(upper_air && ua_station_lost_told(warnings, warnings_damaged) && but_one_run(whole, got, &head, &lost) &&
                 ids_gone(damaged, whole, head, lost))) {
        fz::fail("damage %u to the word \"%s\" at byte %zu: %zu stations, undamaged %zu", kind, word.c_str(), w.at,
                 got.size(), whole.size());
    }
    for (size_t j = 0; j < got.size(); j++) {
        const fz::Station& a = whole[j < head ? j : j + lost];
        const fz::Station& b = got[j];
        if (a.id != b.id)
            fz::fail("damage %u to the word \"%s\" at byte %zu: station %zu is \"%s\", undamaged \"%s\"", kind,
                     word.c_str(), w.at, j, b.id.c_str(), a.id.c_str());
        const bool mine = owner.empty() || owner == a.id;
        const bool twice = (warned || off_its_hours(m, a)) && mine, disputed = off_block && mine;
        for (size_t k = 0; k < a.values.size(); k++)
            if (b.values[k] != a.values[k] && !missing(m, k, b.values[k]) && !twice && !disputed)
                fz::fail("damage %u to the word \"%s\" at byte %zu: station \"%s\" slot %zu reads %d, undamaged %d",
                         kind, word.c_str(), w.at, a.id.c_str(), k, b.values[k], a.values[k]);
        if (upper_air) ua_losses_named(a, b, warnings_damaged, kind, word, w.at);
        // Every value of a surface report left missing is named with its
        // hour by a warning of its row (while the decoder still tells).
        if (!kEveryKind || m.kind != MOS_KIND_SURFACE || twice || disputed || !mine || a.values.size() < 25 ||
            warnings_damaged.find("More damaged values") != std::string::npos)
            continue;
        for (size_t k = 25; k < a.values.size(); k++) {
            const int hour = a.values[k % 25];
            if (missing(m, k, a.values[k]) || !missing(m, k, b.values[k]) || hour == ZOR_MISS) continue;
            if (!names_hour(warnings_damaged, a.id, k / 25, hour))
                fz::fail("damage %u to the word \"%s\" at byte %zu: station \"%s\" slot %zu (hour %d) is missing, "
                         "undamaged %d, and no warning names its hour", kind, word.c_str(), w.at, a.id.c_str(), k, hour,
                         a.values[k]);
        }
    }
    return 0;
}
