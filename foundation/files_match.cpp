// Matching file specs against the current naming convention, listing the
// data files of a convention, current and latest files found from the
// clock, and file sequences over a span of hours or a list of names.
#include <glob.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

using zor_files::NameState;
using zor_files::state;

namespace {

bool starts_with_nocase(const std::string& text, const char* word) {
    size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)word[i])) return false;
    return true;
}

bool equals_nocase(const std::string& text, const char* word) {
    return text.size() == std::strlen(word) && starts_with_nocase(text, word);
}

// ---- template matching ----

// True when a date field of the given name was read into file_date.
bool date_fields_read(const NameState& s) {
    const Date& f = s.file_date;
    const Date& o = s.set;
    return f.year != o.year || f.month != o.month || f.day != o.day || f.hour != o.hour || f.min != o.min;
}

// Walks the template of a convention along a given name and builds the file
// name; the date fields read from the given name go into the file date.
struct Matcher {
    NameState& s;
    const std::string& spec;
    const std::string tmpl;
    Date& fd;
    std::string out;
    int where = 0;  // 1 path or braced text placed, 2 date read, 3 spec used up after that
    bool braces = false;
    bool nodir;
    bool spec_full;
    size_t sp = 0;
    size_t t = 0;
    bool done = false;

    Matcher(NameState& st, const std::string& given)
        : s(st),
          spec(given),
          tmpl(st.header ? st.hconv : st.conv),
          fd(st.file_date),
          nodir(given.find('/') == std::string::npos),
          spec_full(FILE_fullpath(given.c_str()) != 0) {}

    void take_rest() {
        if (sp < spec.size()) out += spec.substr(sp);
        sp = spec.size();
        done = true;
    }

    // Reads a numeric date field of w digits; false (the rest taken) when
    // the given name does not go on with w digits there: "7.txt" gives no
    // year 2007, nor "26121.mos" an hour 1.
    bool number_field(size_t w, int* value) {
        size_t n = 0;
        while (n < w && sp + n < spec.size() && std::isdigit((unsigned char)spec[sp + n])) n++;
        if (n < w) {
            take_rest();
            return false;
        }
        std::string chunk = spec.substr(sp, w);
        out += chunk;
        *value = std::atoi(chunk.c_str());
        sp += chunk.size();
        where = 2;
        return true;
    }

    // Braced text is placed as it stands, up to its '}' or a code; a '{'
    // inside it is text.
    void braced() {
        if (!braces) t++;
        while (t < tmpl.size() && tmpl[t] != '}' && tmpl[t] != '%') out += tmpl[t++];
        if (t < tmpl.size() && tmpl[t] == '}') {
            t++;
            braces = false;
            where = 1;
        } else {
            braces = true;
        }
    }

    void month_name(size_t w) {
        std::string chunk = sp < spec.size() ? spec.substr(sp, w) : std::string();
        int month = chunk.size() == w ? DATE_decode_month(chunk.c_str()) : 0;
        if (month == 0) {
            take_rest();
            return;
        }
        out += chunk;
        sp += w;
        fd.month = month;
        where = 2;
    }

    void julian(size_t w) {
        int v = 0;
        if (!number_field(w, &v)) return;
        int month = 0, day = 0;
        DATE_julian_monday(fd.year, v, &month, &day);
        fd.jday = v;
        fd.month = month;
        fd.day = day;
    }

    // "%e": the convention's extension, else the text of the given name up
    // to where the rest of the template follows (kept as the extension).
    void extension() {
        std::string rest = tmpl.substr(t);
        size_t pos = rest.empty() ? spec.size() : spec.find(rest, sp);
        if (!s.ext.empty()) {
            out += s.ext;
            if (pos != std::string::npos) sp = pos;
        } else if (pos != std::string::npos) {
            std::string ext = spec.substr(sp, pos - sp);
            out += ext;
            s.ext = ext.substr(0, 19);
            sp = pos;
        } else {
            take_rest();
        }
    }

    void directory(const zor_files::CodeInfo& ci, size_t code_start) {
        if (!spec_full) {
            const char* value = RES_get(ci.resource);
            out += (value != nullptr && value[0] != '\0') ? value : ".";
            if (t < tmpl.size() && tmpl[t] == '/') {
                out += '/';
                t++;
            }
        } else {
            // The given name's own directory stands for the code.
            int count = 0;
            for (size_t i = code_start; i < tmpl.size(); i++)
                if (tmpl[i] == '/' || tmpl[i] == '\\' || tmpl[i] == ':') count++;
            long mark = zor_files::directory_mark(spec, count);
            if (mark >= (long)sp) {
                out += spec.substr(sp, (size_t)mark - sp);
                sp = (size_t)mark;
            }
        }
        where = 1;
    }

    void key(const zor_files::TemplateCode& c) {
        const std::string& k = zor_files::key(s, c.code);
        if (k.empty()) {
            take_rest();
        } else if (c.has_width && c.n >= 1) {
            int width = zor_files::key_width(c.n);
            out += zor_files::key_text(s, c.code, true, width);
            sp = std::min(spec.size(), sp + (size_t)width);
        } else {
            out += k;
            sp = std::min(spec.size(), sp + k.size());
        }
    }

    // One "%[width]code" starting at tmpl[t]; false when the template ends
    // inside it (its text placed as it stands).
    bool code() {
        const Date& o = s.set;
        size_t code_start = t;
        t++;
        const zor_files::TemplateCode c = zor_files::read_code(tmpl, &t);
        if (!c.complete) {
            out += tmpl.substr(code_start);
            return false;
        }
        int nr = c.n < 1 ? 1 : c.n;
        int v = 0;
        const zor_files::CodeInfo& ci = zor_files::code_info(c.code);
        const size_t w = (size_t)ci.width;
        switch (ci.kind) {
            case zor_files::Code::percent: out += '%'; break;
            case zor_files::Code::year:
                if (number_field(w, &v)) fd.year = v;
                break;
            case zor_files::Code::year2:
                if (number_field(w, &v)) fd.year = v < 50 ? v + 2000 : v + 1900;
                break;
            case zor_files::Code::month:
                if (number_field(w, &v)) fd.month = v;
                break;
            case zor_files::Code::month_name: month_name(w); break;
            case zor_files::Code::day:
                if (number_field(w, &v)) fd.day = v;
                zor_files::note_period(s, o.day, nr, ci.unit, true);
                break;
            case zor_files::Code::julian:
                julian(w);
                zor_files::note_period(s, o.day, nr, ci.unit, true);
                break;
            case zor_files::Code::hour:
                if (number_field(w, &v)) fd.hour = v;
                zor_files::note_period(s, o.hour, nr, ci.unit, false);
                break;
            case zor_files::Code::minute:
                if (number_field(w, &v)) fd.min = v;
                zor_files::note_period(s, o.min, nr, ci.unit, false);
                break;
            case zor_files::Code::ext: extension(); break;
            case zor_files::Code::directory: directory(ci, code_start); break;
            case zor_files::Code::resource:  // "{" after '%' is a key letter here
            case zor_files::Code::key: key(c); break;
        }
        return true;
    }

    // A literal character c of the template.
    void literal(char c) {
        bool used_up = sp >= spec.size();
        if (where >= 1 && !used_up && spec[sp] == c) {
            out += c;
            t++;
            sp++;
            if (sp >= spec.size()) where = 3;
        } else if (where >= 2 && !used_up) {
            take_rest();
        } else if (where == 0 && (used_up || spec[sp] != c)) {
            take_rest();
        } else {
            out += c;
            t++;
            if (!used_up && (where >= 2 || nodir)) sp++;
        }
    }

    void run() {
        s.late_off = ZOR_MISS;
        while (!done && t < tmpl.size()) {
            char c = tmpl[t];
            if ((braces && c != '%') || c == '{') {
                braced();
                continue;
            }
            if (c == '*') {
                take_rest();
                break;
            }
            if (c == '%') {
                if (!code()) break;
                continue;
            }
            literal(c);
            if (out.size() > 4 * FILE_NAME_LEN) break;
        }
    }
};

std::string match_template(NameState& s, const std::string& spec) {
    Matcher m(s, spec);
    m.run();
    MESS_print(M_DEBUG_D, "FILES:%s:%s:%d\n", spec.c_str(), m.out.c_str(), m.where);
    if (MESS_check(M_DEBUG)) DATE_print(M_DEBUG, &m.fd);
    return m.out;
}

// ---- listing ----

// Glob text of a literal value: every character that glob reads specially
// is escaped, so that resource values and keys match only themselves.
std::string glob_literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The wildcard pattern of the current file template.
std::string list_pattern() {
    NameState& s = state();
    const std::string& tmpl = s.conv;
    std::string pat;
    size_t t = 0;
    while (t < tmpl.size()) {
        char c = tmpl[t++];
        if (c == '{' || c == '}') continue;
        if (c != '%') {
            if (c == ' ')
                pat += '_';  // blanks are written as '_' in expanded names
            else if (c == '[' || c == ']' || c == '\\')
                pat += std::string("\\") + c;
            else
                pat += c;  // '*' and '?' of the template stay wildcards
            continue;
        }
        const auto [has_width, n, code, complete] = zor_files::read_code(tmpl, &t);
        if (!complete) {
            pat += '%';
            break;
        }
        const zor_files::CodeInfo& ci = zor_files::code_info(code);
        switch (ci.kind) {
            case zor_files::Code::percent:
            case zor_files::Code::year:
            case zor_files::Code::year2:
            case zor_files::Code::month:
            case zor_files::Code::month_name:
            case zor_files::Code::day:
            case zor_files::Code::julian:
            case zor_files::Code::hour:
            case zor_files::Code::minute:
                pat += ci.glob;
                break;
            case zor_files::Code::ext:
                pat += s.ext.empty() ? std::string("*") : glob_literal(s.ext);
                break;
            case zor_files::Code::resource: {
                // A braced resource name, as the expansion writes it.
                size_t close = tmpl.find('}', t);
                std::string name = tmpl.substr(t, close == std::string::npos ? std::string::npos : close - t);
                t = close == std::string::npos ? tmpl.size() : close + 1;
                const char* value = RES_get(name.c_str());
                if (value != nullptr) pat += glob_literal(value);
                break;
            }
            case zor_files::Code::directory: {
                const char* value = RES_get(ci.resource);
                pat += (value != nullptr && value[0] != '\0') ? glob_literal(value) : std::string(".");
                break;
            }
            case zor_files::Code::key: {
                const std::string& k = zor_files::key(s, code);
                if (!k.empty()) {
                    pat += glob_literal(has_width && n >= 1 ? zor_files::key_text(s, code, true, zor_files::key_width(n))
                                                            : k);
                } else if (has_width && n >= 1) {
                    pat += std::string((size_t)zor_files::key_width(n), '?');
                } else {
                    pat += '*';
                }
                break;
            }
        }
    }
    return pat;
}

int line_width() {
    const char* cols = std::getenv("COLUMNS");
    if (cols != nullptr) {
        int w = std::atoi(cols);
        if (w > 0) return w;
    }
    struct winsize ws;
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

// Prints names across in columns: as many columns as fit the line, each as
// wide as its longest name plus two blanks (the last column unpadded).
void print_columns(const std::vector<std::string>& names) {
    if (names.empty()) return;
    const size_t count = names.size();
    const size_t width = (size_t)line_width();
    size_t max_cols = std::max<size_t>(1, std::min(count, width / 3));
    size_t ncols = 1;
    std::vector<size_t> col_width;
    for (size_t cols = max_cols; cols >= 1; --cols) {
        std::vector<size_t> w(cols, 0);
        for (size_t i = 0; i < count; i++) {
            size_t c = i % cols;
            size_t len = names[i].size() + (c == cols - 1 ? 0 : 2);
            w[c] = std::max(w[c], len);
        }
        size_t total = 0;
        for (size_t x : w) total += x;
        if (total < width || cols == 1) {
            ncols = cols;
            col_width = w;
            break;
        }
    }
    std::string line;
    for (size_t i = 0; i < count; i++) {
        size_t c = i % ncols;
        line += names[i];
        bool last = c == ncols - 1 || i == count - 1;
        if (last) {
            MESS_print(M_PRINT_A, "%s\n", line.c_str());
            line.clear();
        } else {
            line.append(col_width[c] - names[i].size(), ' ');
        }
    }
}

// ---- current and latest files ----

// Reads a base time "YYYY[MM[DD[HH[MM]]]]"; fields not given are the first
// of their range (month and day 1, hour and minute 0). False without a year.
// A base time "YYYY[MM[DD[HH[MM]]]]": false when the text does not start
// with four year digits or a field is out of its range (month 13, hour 24,
// ...), which would otherwise wrap into some other date.
bool read_base_time(const char* text, long* t, int* used) {
    Date d;
    DATE_init(&d);
    *used = zor_files::read_date_digits(text, &d);
    if (*used < 4) return false;
    auto in = [](int v, int lo, int hi) { return v == ZOR_MISS || (v >= lo && v <= hi); };
    if (!in(d.month, 1, 12) || !in(d.day, 1, 31) || !in(d.hour, 0, 23) || !in(d.min, 0, 59)) return false;
    if (d.month == ZOR_MISS) d.month = 1;
    if (d.day == ZOR_MISS) d.day = 1;
    if (d.hour == ZOR_MISS) d.hour = 0;
    if (d.min == ZOR_MISS) d.min = 0;
    d.sec = 0;
    *t = DATE_num_sec(&d);
    return true;
}

// Largest count of days, hours or minutes an offset takes (over 2,700
// years in days); a longer number is refused, not cut.
constexpr long kCountMax = 999999;

// Reads digits into a count; -1 when the number exceeds kCountMax.
long read_count(const char*& p) {
    long v = 0;
    bool over = false;
    while (std::isdigit((unsigned char)*p)) {
        if (v <= kCountMax) v = v * 10 + (*p - '0');
        over = over || v > kCountMax;
        p++;
    }
    return over ? -1 : v;
}

// An offset: an optional sign ('+' later, '-' or none earlier), then days
// 'd' with optional hours and ':' minutes, or hours with optional ':'
// minutes. Moves p past it; false (p unchanged) when none stands there.
// *too_big is set when a count is longer than any date can take.
bool read_offset(const char*& p, long* delta, bool* too_big) {
    const char* q = p;
    int sign = -1;
    if (*q == '+') {
        sign = 1;
        q++;
    } else if (*q == '-') {
        q++;
    }
    if (!std::isdigit((unsigned char)*q) && !(*q == ':' && std::isdigit((unsigned char)q[1]))) return false;
    long days = 0, hours = 0, mins = 0;
    long first = read_count(q);
    if (*q == 'd' || *q == 'D') {
        days = first;
        q++;
        hours = read_count(q);
    } else {
        hours = first;
    }
    if (*q == ':' && std::isdigit((unsigned char)q[1])) {
        q++;
        mins = read_count(q);
    }
    if (days < 0 || hours < 0 || mins < 0) {
        *too_big = true;
        days = hours = mins = 0;
    }
    *delta = sign * (days * 86400 + hours * 3600 + mins * 60);
    p = q;
    return true;
}

// Sets the hour or minute field of the time *t (d its date) to `over`,
// going back one period first when the field is still before it.
void set_field_back(long* t, Date* d, int Date::*field, int over, long period) {
    if (d->*field < over) *t -= period;
    DATE_get_gmdate(t, d);
    d->*field = over;
    *t = DATE_num_sec(d);
    DATE_get_gmdate(t, d);
}

long align_to_override(const NameState& s, long t) {
    const Date& o = s.set;
    Date d;
    DATE_get_gmdate(&t, &d);
    if (o.month >= 0 && o.month != ZOR_MISS && d.month < o.month) {
        d.year -= 1;
        d.month = o.month;
        t = DATE_num_sec(&d);
        DATE_get_gmdate(&t, &d);
    }
    if (o.day >= 0 && d.day < o.day) {
        if (d.month == 1) {
            d.month = 12;
            d.year -= 1;
        } else {
            d.month -= 1;
        }
        d.day = o.day;
        t = DATE_num_sec(&d);
        DATE_get_gmdate(&t, &d);
    }
    if (o.hour >= 0) set_field_back(&t, &d, &Date::hour, o.hour, 86400);
    // With the hour fixed as well, the last such minute lies a day back.
    if (o.min >= 0) set_field_back(&t, &d, &Date::min, o.min, o.hour >= 0 ? 86400 : 3600);
    return t;
}

void expand_time(NameState& s, long t, char* filename) {
    Date d;
    DATE_get_gmdate(&t, &d);
    zor_files::expand(s, &d, filename, "FILE_set_date");
}

// ---- sequences ----

struct Sequence {
    Date first_date{};
    int num_hour = 0;
    int skip = 0;
    int offset = 0;
    int secs = 0;
    int nsecs = 0;
    int def_hours = 0;
    std::vector<std::string> files;
    size_t file_ind = 0;
};

constinit Sequence g_seq;

// Hours, ':' and minutes; ':' and minutes alone are minutes only.
void read_hours_minutes(const std::string& text, long* hours, long* mins) {
    const char* p = text.c_str();
    while (*p == ' ') p++;
    char* end = nullptr;
    *hours = std::strtol(p, &end, 10);
    if (end == p) *hours = 0;
    p = end;
    *mins = 0;
    if (*p == ':') *mins = std::strtol(p + 1, nullptr, 10);
    // Far beyond any int of seconds: bounded so that negating and scaling
    // them to seconds cannot overflow; the callers clamp the seconds.
    const long kBound = 1000000000L;
    *hours = std::clamp(*hours, -kBound, kBound);
    *mins = std::clamp(*mins, -kBound, kBound);
}

int clamp_int(long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN + 1 ? INT_MIN + 1 : (int)v; }

bool list_sequence() {
    return !g_seq.files.empty() && !(g_seq.files.size() == 1 && g_seq.num_hour != 0);
}

}  // namespace

void zor_files::reset_sequence() { g_seq = Sequence(); }

namespace {

// Cuts the extra information ('#', '-', '+' or ':' from the third
// character on) off file into ext_info.
void extract_extra_info(NameState& s, char* file) {
    if (file == nullptr) return;
    size_t len = std::strlen(file);
    for (size_t i = 2; i < len; i++) {
        char c = file[i];
        if (c == '#' || c == '-' || c == '+' || c == ':') {
            zor_strlcpy(s.ext_info, file + i, FILE_EXT_INFO_LEN);
            file[i] = '\0';
            break;
        }
    }
}

}  // namespace

int FILE_extract_extra_info(char* file) {
    extract_extra_info(state(), file);
    return 0;
}

int zor_files::set_file(NameState& s, const char* file, char* out_file) {
    std::string spec = file != nullptr ? file : "";
    if (spec.size() > zor_files::kNameMax) spec.resize(zor_files::kNameMax);
    s.file_date.year = s.file_date.month = s.file_date.day = ZOR_MISS;
    s.file_date.hour = s.file_date.min = ZOR_MISS;
    // A command ("|gzip -dc FOUS46.gz") is taken whole: no template
    // completes it and no qualifier is cut off it. Only the bulletin reader
    // runs one, for the name given on the command line.
    if (!spec.empty() && spec[0] == '|') {
        zor_files::put_name(out_file, spec, "FILE_set_file");
        s.filename_type = 1;
        return 0;
    }

    // A current-time text ("#date...", "cu...", "la#N") carries its own '#'
    // and signs: no date suffix or qualifier is split off it.
    // A file that exists under such a name, with or without a date after
    // '#' ("lamp.txt", "current.mos", "lax.txt#2020051800"), is that file.
    const bool current_text =
        ((!spec.empty() && spec[0] == '#') || starts_with_nocase(spec, "cu") || starts_with_nocase(spec, "la")) &&
        !FILE_names_file(spec.c_str());
    if (current_text) {
        // taken whole below
    } else if (s.file_type == 0) {
        size_t hash = spec.size() > 1 ? spec.find('#', 1) : std::string::npos;
        if (hash != std::string::npos) {
            // A suffix that makes no date (hour 24, 31 November, text left
            // over) would move the override to some other date: it is
            // refused and the override stays as it was.
            const std::string suffix = spec.substr(hash);
            const std::string fault = zor_files::date_digits_fault(suffix.c_str() + 1, &s.set);
            if (fault.empty()) {
                s.set_suffix = suffix;
            } else {
                MESS_print(M_ERROR, "%s: the date \"%s\" is refused: %s; give the date after \"#\" as YYYYMMDDHH, "
                           "year, month, day and an hour of 00 to 23 (%s#2026121000)\n", spec.c_str(), suffix.c_str(),
                           fault.c_str(), spec.substr(0, hash).c_str());
                s.set_refused = spec;
            }
            spec.resize(hash);
        }
    } else if (s.file_type == 1 && spec.size() > 1) {
        char buf[FILE_NAME_LEN];
        zor_strlcpy(buf, spec.c_str() + 1, sizeof buf);
        extract_extra_info(s, buf);
        spec = spec.substr(0, 1) + buf;
    }
    s.file_date = s.set;

    const char* who = "FILE_set_file";
    if (equals_nocase(spec, "exit")) ZOR_exit(0);
    if (!spec.empty() && spec[0] == '@') {
        zor_files::put_name(out_file, spec.substr(1), who);
        s.filename_type = 1;
    } else if (FILE_is_stdio(spec.c_str()) || (!s.conv.empty() && FILE_is_stdio(s.conv.c_str()))) {
        zor_files::put_name(out_file, "-", who);
    } else if (s.conv.empty()) {
        zor_files::put_name(out_file, spec, who);
        zor_files::set_current(s, spec, who);
        s.filename_type = 1;
    } else if (current_text) {
        const char* cur = starts_with_nocase(spec, "cu") ? spec.c_str() + 2 : spec.c_str();
        char name[FILE_NAME_LEN];
        set_current_time(s, cur, name);
        zor_files::put_name(out_file, name, who);
        if (name[0] != '\0') MESS_print(M_MESS, "Current filename: %s\n", name);
    } else if (equals_nocase(spec, "none")) {
        zor_files::put_name(out_file, "none", who);
    } else if (FILE_fullpath(s.conv.c_str()) && FILE_fullpath(spec.c_str())) {
        zor_files::put_name(out_file, spec, who);
    } else {
        std::string name = match_template(s, spec);
        if (!FILE_exist(name.c_str()) && FILE_exist(spec.c_str())) {
            // A file the name names as it stands: one the file listing
            // shows, the template's directory already in it
            // ("data/sample/26121000.mos"), or one in the current
            // directory; read the way "./data/sample/26121000.mos" is.
            s.file_date = s.set;
            name = match_template(s, "./" + spec);
        } else if (!date_fields_read(s) && spec.find('/') != std::string::npos) {
            // A relative name with a directory of its own ("data/26121012.mos")
            // is placed after the template's directory, so its date fields
            // were not reached; its file part is read again the way the same
            // name given as "./data/26121012.mos" is, for the date only.
            match_template(s, "./" + spec);
        }
        zor_files::put_name(out_file, name, who);
    }
    return 0;
}

int FILE_list_file() {
    std::string pattern = list_pattern();
    MESS_print(M_DEBUG, "SEARCH: %s\n", pattern.c_str());
    if (pattern.empty()) return 0;
    glob_t g;
    std::memset(&g, 0, sizeof g);
    int rc = glob(pattern.c_str(), GLOB_TILDE, nullptr, &g);
    std::vector<std::string> names;
    if (rc == 0)
        for (size_t i = 0; i < g.gl_pathc; i++) names.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    std::sort(names.begin(), names.end());
    print_columns(names);
    return 0;
}

namespace {

// Refuses a current-time text: the message names it, the name is emptied.
long refuse_current(NameState& s, const char* what, const std::string& text, char* out) {
    MESS_print(M_ERROR, "%s: %s\n", what, text.c_str());
    out[0] = '\0';
    zor_files::set_current(s, "", "FILE_set_current");
    return -1;
}

// Years a file date may have; beyond them a text or offset gives no date.
bool plausible_time(long t) {
    Date d;
    DATE_get_gmdate(&t, &d);
    return d.year >= 1000 && d.year <= 9999;
}

}  // namespace

namespace {

const char* const kNoTime = "Not a current time, offset or latest-file text";

// The base time of a current-time text: "#YYYY..." at p (moved past it),
// else the environment's zorcurtime, else the clock. False (with the
// message given) for a text or zorcurtime that is not a date.
bool base_time(NameState& s, const std::string& cur, const char*& p, long* t, char* out) {
    int used = 0;
    bool have_base = false;
    if (*p == '#') {
        p++;
        have_base = read_base_time(p, t, &used);
        if (!have_base) {
            refuse_current(s, kNoTime, cur, out);
            return false;
        }
        p += used;
    }
    if (!have_base) {
        const char* env = std::getenv("zorcurtime");
        if (env != nullptr) {
            const char* digits = *env == '#' ? env + 1 : env;
            have_base = read_base_time(digits, t, &used);
            if (!have_base || digits[used] != '\0') {
                refuse_current(s, "zorcurtime is not a date", env, out);
                return false;
            }
        }
    }
    if (!have_base) DATE_get_time(t);
    MESS_print(M_DEBUG, "Base time: %ld\n", *t);
    return true;
}

// A latest-file text "[+|-]la[#N]": search N (500) file periods back, or
// on after '+'.
struct LatestText {
    bool given;
    int dir;
    long tries;
};

// Reads a latest-file text at p (moved past it when one stands there).
LatestText read_latest(const char*& p) {
    const char* q = p;
    LatestText l{false, -1, 500};
    if (*q == '+') {
        l.dir = 1;
        q++;
    } else if (*q == '-') {
        q++;
    }
    if (*q != 'l' && *q != 'L') return l;
    l.given = true;
    q++;
    if (*q == 'a' || *q == 'A') q++;
    if (*q == '#' && std::isdigit((unsigned char)q[1])) {
        q++;
        l.tries = 0;
        for (int i = 0; i < 4 && std::isdigit((unsigned char)*q); i++) l.tries = l.tries * 10 + (*q++ - '0');
        while (std::isdigit((unsigned char)*q)) q++;
        if (l.tries < 1) l.tries = 1;
    }
    p = q;
    return l;
}

// The first name of the latest-file search, from *t on one file period at
// a time, whose file is larger than the minimum size; when there is none,
// the last name tried, and latest_missed is set.
void search_latest(NameState& s, long* t, int dir, long tries, char* out) {
    long min_size = s.rmin_size > 0 ? s.rmin_size : s.min_size;
    s.latest_missed = true;
    s.latest_first.clear();
    for (long k = 0; k < tries; k++) {
        expand_time(s, *t, out);
        if (k == 0) s.latest_first = out;
        s.latest_last = out;
        MESS_print(M_DEBUG, "Candidate: %s\n", out);
        if (FILE_size(out) > min_size) {
            s.latest_missed = false;
            break;
        }
        // A template without date codes names one file only.
        if (s.late_off <= 0) break;
        *t += dir * (long)s.late_off;
    }
    MESS_print(M_DEBUG, "Latest: %s\n", out);
}

}  // namespace

long zor_files::set_current_time(NameState& s, const char* cur_in, char* filename) {
    std::string cur = cur_in != nullptr ? cur_in : "la";
    char local[FILE_NAME_LEN];
    char* out = filename != nullptr ? filename : local;
    s.filename_type = 0;
    s.latest_missed = false;

    const char* p = cur.c_str();
    long t = 0;
    if (!base_time(s, cur, p, &t, out)) return -1;
    t = align_to_override(s, t);

    long delta = 0;
    bool too_big = false;
    if (read_offset(p, &delta, &too_big)) {
        t += delta;
        MESS_print(M_DEBUG, "Offset: %ld\n", delta);
    }

    const LatestText latest = read_latest(p);
    if (latest.given) {
        if (too_big || !plausible_time(t)) return refuse_current(s, kNoTime, cur, out);
        search_latest(s, &t, latest.dir, latest.tries, out);
    }

    if (read_offset(p, &delta, &too_big)) {
        t += delta;
        MESS_print(M_DEBUG, "Offset: %ld\n", delta);
    }
    // Whatever is left is no part of a current-time text.
    if (*p != '\0' || too_big || !plausible_time(t)) return refuse_current(s, kNoTime, cur, out);

    expand_time(s, t, out);
    s.filename_type = 0;
    return s.late_off > 0 ? (t / s.late_off) * s.late_off : t;
}

int FILE_set_file(const char* file, char* out_file) { return zor_files::set_file(state(), file, out_file); }

long FILE_set_current(const char* cur, char* filename) {
    return zor_files::set_current_time(state(), cur, filename);
}

int FILE_set_def_hours(int hour) {
    g_seq.def_hours = clamp_int((long)hour * 3600);
    return 0;
}

int FILE_num_hour() {
    const char* value = RES_get("num_hour");
    if (value == nullptr || value[0] == '\0') return g_seq.def_hours;
    std::string text = value;
    size_t comma = text.find(',');
    if (comma != std::string::npos) text.resize(comma);
    long hours = 0, mins = 0;
    read_hours_minutes(text, &hours, &mins);
    size_t lead = text.find_first_not_of(' ');
    if ((hours == 0 && lead != std::string::npos && text[lead] == '-') || hours < 0) mins = -mins;
    return clamp_int(hours * 3600 + mins * 60);
}

int FILE_get_skip() {
    const char* value = RES_get("num_hour");
    if (value == nullptr) return state().late_off;
    std::string text = value;
    size_t comma = text.find(',');
    if (comma == std::string::npos) return state().late_off;
    long hours = 0, mins = 0;
    read_hours_minutes(text.substr(comma + 1), &hours, &mins);
    return clamp_int(hours * 3600 + mins * 60);
}

int FILE_first(Date* datim) {
    g_seq.files.clear();
    int argc = 0;
    char** argv = nullptr;
    if (RES_getvals("filename", &argc, &argv) > 0) {
        for (int i = 0; i < argc; i++) g_seq.files.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    free_parsed_array(argc, argv);
    if (!g_seq.files.empty() &&
        (starts_with_nocase(g_seq.files[0], "la") || starts_with_nocase(g_seq.files[0], "cu")) &&
        !FILE_names_file(g_seq.files[0].c_str()))
        g_seq.files.clear();
    g_seq.file_ind = 0;
    g_seq.first_date = datim != nullptr ? *datim : state().file_date;
    g_seq.num_hour = FILE_num_hour();
    g_seq.skip = FILE_get_skip();
    g_seq.offset = FILE_get_offset();
    if (g_seq.skip > 0 && g_seq.skip >= g_seq.offset) g_seq.offset *= g_seq.skip / g_seq.offset;
    if (g_seq.num_hour < 0)
        g_seq.secs = clamp_int((long)g_seq.offset *
                               (((long)g_seq.num_hour - g_seq.offset + 1) / g_seq.offset));
    else
        g_seq.secs = 0;
    g_seq.nsecs = g_seq.secs;
    return 0;
}

int FILE_get_next(char* file) {
    char local[FILE_NAME_LEN];
    char* out = file != nullptr ? file : local;
    if (list_sequence()) {
        if (g_seq.file_ind >= g_seq.files.size()) return 0;
        FILE_set_file(g_seq.files[g_seq.file_ind++].c_str(), out);
        return 1;
    }
    int last = g_seq.num_hour < 0 ? 0 : g_seq.num_hour;
    if (g_seq.nsecs > last) return 0;
    if (g_seq.num_hour == 0) {
        zor_files::put_name(out, state().filename, "FILE_get_next");
    } else {
        if (MESS_check(M_DEBUG)) {
            MESS_print(M_DEBUG, " in: ");
            DATE_print(M_DEBUG, &g_seq.first_date);
        }
        FILE_set_date_off(&g_seq.first_date, g_seq.nsecs, out);
        if (MESS_check(M_DEBUG)) {
            Date d;
            FILE_get_date(&d);
            MESS_print(M_DEBUG, "out: ");
            DATE_print(M_DEBUG, &d);
        }
        MESS_print(M_DEBUG_C, "NEXT: %d %d %d %d %d %s\n", g_seq.secs, g_seq.nsecs, g_seq.num_hour,
                   g_seq.offset, g_seq.skip, out);
    }
    g_seq.nsecs = clamp_int((long)g_seq.nsecs + g_seq.offset);
    return 1;
}

int FILE_next_file(char* file) {
    FILE_set_date_off(&g_seq.first_date, clamp_int((long)g_seq.secs + g_seq.offset), file);
    return 1;
}

int FILE_prev_file(char* file) {
    FILE_set_date_off(&g_seq.first_date, clamp_int((long)g_seq.secs - g_seq.offset), file);
    return 1;
}

int FILE_get_num_file() { return list_sequence() ? (int)g_seq.files.size() - 1 : g_seq.num_hour; }

int FILE_get_nsecs() { return g_seq.nsecs; }

int FILE_set_nsecs(int val) {
    g_seq.nsecs = val;
    return 0;
}

int FILE_get_num_hour() { return g_seq.num_hour; }

int FILE_print_first_date(const char* str) {
    MESS_print(M_DEBUG, "%s", str != nullptr ? str : "");
    DATE_print(M_DEBUG, &g_seq.first_date);
    return 0;
}
