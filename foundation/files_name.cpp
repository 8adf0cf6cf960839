// Naming conventions and file-name templates: selecting the convention of a
// data type from the "name_conv" file, expanding its template for a date
// into a file name, template keys, the file time override and the one-deep
// save slot of the convention.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace zor_files {

namespace {

ZOR_CONSTINIT NameState g_state;

}  // namespace

NameState& state() { return g_state; }

void put_name(char* out, const std::string& name, const char* who) {
    if (out == nullptr) return;
    if (name.size() > kNameMax) {
        MESS_print(M_WARN, "%s: file name longer than %d characters, cut: %s\n", who, (int)kNameMax,
                   name.c_str());
    }
    size_t n = name.size() > kNameMax ? kNameMax : name.size();
    std::memmove(out, name.data(), n);
    out[n] = '\0';
}

void set_current(NameState& s, const std::string& name, const char* who) { put_name(s.filename, name, who); }

namespace {
// The keys whose value was changed on the way into a name, each told once.
std::vector<std::string> told_keys;
// The naming convention file last told not to open: every name is looked
// up in it, and it is told of once.
std::string told_conv_file;
}  // namespace

namespace {

// A key's value comes from data (a station or model id, a variable word, a
// request) and must never lead a name out of the folder its template gives.
// What a key contributes is cleaned as it is written, after any cut to the
// code's width: a path separator becomes '_', and so does every point of a
// run of two or more, of a text made of points only, and a leading '~' (a
// home folder). Since no contribution is then made of points alone, no
// path component that holds one can come out "." or "..", whatever stands
// beside it; and since none holds a separator, none can be empty or make
// the name absolute.
std::string clean_key(const std::string& raw) {
    const bool only_points = !raw.empty() && raw.find_first_not_of('.') == std::string::npos;
    std::string v = raw;
    for (size_t i = 0; i < raw.size(); i++) {
        const bool run =
            raw[i] == '.' && ((i > 0 && raw[i - 1] == '.') || (i + 1 < raw.size() && raw[i + 1] == '.'));
        if (raw[i] == '/' || raw[i] == '\\' || run || (only_points && raw[i] == '.') || (i == 0 && raw[i] == '~'))
            v[i] = '_';
    }
    return v;
}

}  // namespace

std::string key(const NameState& s, char k) { return clean_key(s.keys[(unsigned char)k]); }

namespace {
const CodeInfo kCodes[] = {
    {'%', Code::percent, 0, "%", 0, nullptr},
    {'Y', Code::year, 4, "?[0-9]??", 0, nullptr},
    {'y', Code::year2, 2, "[0-9]?", 0, nullptr},
    {'m', Code::month, 2, "[0-9]?", 0, nullptr},
    {'b', Code::month_name, 3, "?[a-z]?", 0, nullptr},
    {'d', Code::day, 2, "[0-9]?", 86400, nullptr},
    {'j', Code::julian, 3, "?[0-9]?", 86400, nullptr},
    {'h', Code::hour, 2, "[0-9]?", 3600, nullptr},
    {'n', Code::minute, 2, "[0-9]?", 60, nullptr},
    {'e', Code::ext, 0, nullptr, 0, nullptr},
    {'{', Code::resource, 0, nullptr, 0, nullptr},
    {'C', Code::directory, 0, nullptr, 0, "con_path"},
    {'D', Code::directory, 0, nullptr, 0, "data_path"},
    {'F', Code::directory, 0, nullptr, 0, "file_path"},
    {'R', Code::directory, 0, nullptr, 0, "raw_path"},
    {'G', Code::directory, 0, nullptr, 0, "grid_path"},
    {'W', Code::directory, 0, nullptr, 0, "watch_path"},
    {'I', Code::directory, 0, nullptr, 0, "image_path"},
    {'T', Code::directory, 0, nullptr, 0, "text_path"},
    {'M', Code::directory, 0, nullptr, 0, "model_path"},
    {'S', Code::directory, 0, nullptr, 0, "sat_path"},
};
const CodeInfo kKeyCode = {'\0', Code::key, 0, nullptr, 0, nullptr};
}  // namespace

const CodeInfo& code_info(char letter) {
    for (const CodeInfo& c : kCodes)
        if (c.letter == letter) return c;
    return kKeyCode;
}

const char* dir_resource(char code) {
    const CodeInfo& c = code_info(code);
    return c.kind == Code::directory ? c.resource : nullptr;
}

int read_date_digits(const char* text, Date* d) {
    int* fields[5] = {&d->year, &d->month, &d->day, &d->hour, &d->min};
    const int widths[5] = {4, 2, 2, 2, 2};
    int used = 0;
    for (int f = 0; f < 5; f++) {
        if (!std::isdigit((unsigned char)text[used])) break;
        int v = 0;
        for (int i = 0; i < widths[f] && std::isdigit((unsigned char)text[used]); i++)
            v = v * 10 + (text[used++] - '0');
        *fields[f] = v;
    }
    return used;
}

std::string date_digits_fault(const char* text, Date* d) {
    size_t n = 0;
    while (std::isdigit((unsigned char)text[n])) n++;
    if (n == 0) return "no digits";
    if (text[n] != '\0') return std::string(1, '"').append(text + n).append("\" is left over");
    if (n < 4 || n > 12 || n % 2 != 0) return std::to_string(n) + " digits, not 4, 6, 8, 10 or 12";
    Date r;
    DATE_init(&r);
    read_date_digits(text, &r);
    if (r.month != ZOR_MISS && (r.month < 1 || r.month > 12)) return "month " + std::to_string(r.month);
    if (r.day != ZOR_MISS) {
        static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int days = kDays[r.month - 1] + (r.month == 2 && DATE_is_leap(r.year) ? 1 : 0);
        if (r.day < 1 || r.day > days)
            return std::to_string(r.month) + "/" + std::to_string(r.year) + " has no day " + std::to_string(r.day);
    }
    if (r.hour != ZOR_MISS && r.hour > 23) return "hour " + std::to_string(r.hour) + " is past 23";
    if (r.min != ZOR_MISS && r.min > 59) return "minute " + std::to_string(r.min) + " is past 59";
    read_date_digits(text, d);
    return "";
}

namespace {
// Step of a negative hour or minute override: -(offset * 100 + step).
int override_step(int over) {
    int step = (int)((-(long)over) % 100);
    return step < 1 ? 1 : step;
}
// Day step of a negative day override, kept within a sane range.
int day_step(int over) { return over < -10000 ? 10000 : -over; }
}  // namespace

// late_off follows the finest day, hour or minute code of the template.
void note_period(NameState& s, int over, int n, int unit, bool day_code) {
    if ((over != ZOR_MISS && over < 0)) {
        int step = day_code ? day_step(over) : override_step(over);
        s.late_off = step * unit;
    } else if (s.late_off == ZOR_MISS || n * unit < s.late_off) {
        s.late_off = n * unit;
    }
}

namespace {
// The text a key code stands for before it is cleaned: the whole key, "0"
// when empty; with an explicit width exactly that many characters (a short
// key is filled with '_').
std::string raw_key_text(const NameState& s, char k, bool has_width, int width) {
    const std::string& value = s.keys[(unsigned char)k];
    if (!has_width) return value.empty() ? std::string("0") : value;
    if (value.empty()) return std::string((size_t)width, '0');
    std::string t = value.substr(0, (size_t)width);
    t.resize((size_t)width, '_');
    return t;
}
}  // namespace

std::string key_text(const NameState& s, char k, bool has_width, int width) {
    return clean_key(raw_key_text(s, k, has_width, width));
}

TemplateCode read_code(const std::string& tmpl, size_t* t) {
    TemplateCode c{false, 0, '\0', false};
    while (*t < tmpl.size() && std::isdigit((unsigned char)tmpl[*t])) {
        c.has_width = true;
        if (c.n < 1000) c.n = c.n * 10 + (tmpl[*t] - '0');
        (*t)++;
    }
    if (*t < tmpl.size()) {
        c.code = tmpl[(*t)++];
        c.complete = true;
    }
    return c;
}

int key_width(int n) { return n > (int)kNameMax ? (int)kNameMax : n; }

long directory_mark(const std::string& name, int count) {
    long mark = -1;
    for (long i = (long)name.size() - 1; i >= 0 && count > 0; --i) {
        if (name[i] == '/' || (name[i] == ':' && i == 1)) {
            count--;
            mark = i;
        }
    }
    return mark;
}

}  // namespace zor_files

using zor_files::NameState;
using zor_files::state;

namespace {

int round_down(int v, int n) { return n > 1 ? (v / n) * n : v; }

using zor_files::day_step;
using zor_files::override_step;

// Offset of a negative hour or minute override: -(offset * 100 + step).
int override_offset(int over) { return (int)((-(long)over) / 100 % 10000); }
bool negative_override(int over) { return over != ZOR_MISS && over < 0; }

// v written with at least `width` digits.
std::string digits(int v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.*d", width, v);
    return buf;
}

// The name written instead of an expansion: no template (the current name,
// else "filename") or a standard stream; true when one was written.
bool name_without_template(NameState& s, char* out_file, const char* who) {
    if (s.conv.empty()) {
        std::string name = s.filename[0] != '\0' ? std::string(s.filename) : std::string("filename");
        zor_files::put_name(out_file, name, who);
        s.filename_type = 1;
        return true;
    }
    if (FILE_is_stdio(s.conv.c_str())) {
        zor_files::put_name(out_file, "-", who);
        s.filename_type = 0;
        return true;
    }
    return false;
}

// A name that the user gave with a directory keeps that directory for
// every later name of the convention: the directory, or false.
bool extracted_directory(const NameState& s, std::string* extracted) {
    if (s.filename_type != 1 || !FILE_fullpath(s.filename)) return false;
    int count = 0;
    for (char c : s.conv)
        if (c == '/' || c == ':') count++;
    std::string name = s.filename;
    long mark = zor_files::directory_mark(name, count);
    if (mark < 0) return false;
    *extracted = name.substr(0, (size_t)mark);
    MESS_print(M_DEBUG_C, "Extracted path: %s\n", extracted->c_str());
    return true;
}

// One expansion of a template for a date: the codes are written into out,
// the date fields written go into the state's file date.
struct Expansion {
    NameState& s;
    const Date& d;  // the date expanded
    const Date& o;  // the file time override
    Date& fd;       // the date the name encodes
    bool has_extracted;
    std::string extracted;
    std::string out;

    // A date field the date does not give is written as zeros.
    void field(int v, int width, int* store) {
        if (v < 0) {
            out += std::string((size_t)width, '0');
            *store = ZOR_MISS;
        } else {
            out += digits(v, width);
            *store = v;
        }
    }

    void year(int nr, int width) {
        int v = o.year != ZOR_MISS ? o.year : (d.year < 0 ? -1 : round_down(d.year, nr));
        field(v, width, &fd.year);
    }

    void year2(int nr, int width) {
        if (o.year != ZOR_MISS) {
            out += digits(((o.year % 100) + 100) % 100, width);
            fd.year = o.year;
        } else if (d.year < 0) {
            field(-1, width, &fd.year);
        } else {
            int yy = round_down(d.year % 100, nr);
            out += digits(yy, width);
            fd.year = (d.year / 100) * 100 + yy;
        }
    }

    void month(int nr, int width, bool by_name) {
        int v = o.month != ZOR_MISS ? o.month : (d.month < 0 ? -1 : round_down(d.month, nr));
        if (!by_name) {
            field(v, width, &fd.month);
            return;
        }
        const char* name = v >= 0 ? DATE_month_lower(v) : "";
        out += (v >= 0 && name != nullptr && name[0] != '\0') ? name : "xxx";
        fd.month = v < 0 ? ZOR_MISS : v;
    }

    void day(int nr, const zor_files::CodeInfo& ci) {
        int v;
        if (o.day >= 0)
            v = o.day;
        else if (negative_override(o.day))
            v = d.day < 0 ? -1 : round_down(d.day, day_step(o.day));
        else
            v = d.day < 0 ? -1 : round_down(d.day, nr);
        if (ci.kind == zor_files::Code::day) {
            field(v, ci.width, &fd.day);
        } else if (v < 0 || d.year < 0 || d.month < 0) {
            field(-1, ci.width, &fd.jday);
        } else {
            int julian = 0;
            DATE_monday_julian(d.year, d.month, v, &julian);
            out += digits(julian, ci.width);
            fd.jday = julian;
            fd.month = d.month;
            fd.day = o.day >= 0 ? o.day : d.day;
        }
        zor_files::note_period(s, o.day, nr, ci.unit, true);
    }

    void hour_minute(int nr, const zor_files::CodeInfo& ci) {
        const bool hour = ci.kind == zor_files::Code::hour;
        int over = hour ? o.hour : o.min;
        int have = hour ? d.hour : d.min;
        int v;
        if (over >= 0)
            v = round_down(over, nr);
        else if (negative_override(over))
            v = have < 0 ? -1 : round_down(have, override_step(over)) + override_offset(over);
        else
            v = have < 0 ? -1 : round_down(have, nr);
        field(v, ci.width, hour ? &fd.hour : &fd.min);
        zor_files::note_period(s, over, nr, ci.unit, false);
    }

    // "%{name}": the resource's value; *t moves past the '}'.
    void resource(const std::string& tmpl, size_t* t) {
        size_t close = tmpl.find('}', *t);
        std::string name = tmpl.substr(*t, close == std::string::npos ? std::string::npos : close - *t);
        *t = close == std::string::npos ? tmpl.size() : close + 1;
        if (has_extracted) {
            out += extracted;
        } else {
            const char* v = RES_get(name.c_str());
            if (v != nullptr) out += v;
        }
    }

    void directory(const zor_files::CodeInfo& ci) {
        if (has_extracted) {
            out += extracted;
        } else {
            const char* v = RES_get(ci.resource);
            out += (v != nullptr && v[0] != '\0') ? v : ".";
        }
    }

    // A key whose text (raw, its value or the cut of it to a width) could
    // not stand in the name as it is: said once for each value, with the
    // text written instead.
    void tell_changed_key(char k, int width, const std::string& raw, const std::string& safe) {
        if (raw == safe) return;
        const std::string& value = s.keys[(unsigned char)k];
        const std::string told = std::string(1, k) + value;
        for (const std::string& t : zor_files::told_keys)
            if (t == told) return;
        zor_files::told_keys.push_back(told);
        if (raw == value)
            MESS_print(M_WARN, "File name key %%%c: \"%s\" would lead the name out of its folder; the name is made "
                       "with \"%s\"\n", k, value.c_str(), safe.c_str());
        else
            MESS_print(M_WARN, "File name key %%%d%c: \"%s\", written %d wide as \"%s\", would lead the name out "
                       "of its folder; the name is made with \"%s\"\n", width, k, value.c_str(), width, raw.c_str(),
                       safe.c_str());
    }

    // One "%[width]code" whose '%' stands before tmpl[*t].
    void code(const std::string& tmpl, size_t* t, const zor_files::TemplateCode& c) {
        int nr = c.n < 1 ? 1 : c.n;
        const zor_files::CodeInfo& ci = zor_files::code_info(c.code);
        switch (ci.kind) {
            case zor_files::Code::percent: out += '%'; break;
            case zor_files::Code::year: year(nr, ci.width); break;
            case zor_files::Code::year2: year2(nr, ci.width); break;
            case zor_files::Code::month: month(nr, ci.width, false); break;
            case zor_files::Code::month_name: month(nr, ci.width, true); break;
            case zor_files::Code::day:
            case zor_files::Code::julian: day(nr, ci); break;
            case zor_files::Code::hour:
            case zor_files::Code::minute: hour_minute(nr, ci); break;
            case zor_files::Code::ext: out += s.ext; break;
            case zor_files::Code::resource: resource(tmpl, t); break;
            case zor_files::Code::directory: directory(ci); break;
            case zor_files::Code::key: {
                const bool has_width = c.has_width && c.n >= 1;
                const int width = zor_files::key_width(c.n);
                const std::string raw = zor_files::raw_key_text(s, c.code, has_width, width);
                const std::string safe = zor_files::clean_key(raw);
                tell_changed_key(c.code, width, raw, safe);
                out += safe;
                break;
            }
        }
    }

    void run(const std::string& tmpl) {
        size_t t = 0;
        while (t < tmpl.size()) {
            char c = tmpl[t++];
            if (c == ' ') {
                out += '_';
                continue;
            }
            if (c == '{' || c == '}') continue;
            if (c != '%') {
                out += c;
                continue;
            }
            size_t code_start = t - 1;
            const zor_files::TemplateCode tc = zor_files::read_code(tmpl, &t);
            if (!tc.complete) {
                out += tmpl.substr(code_start);
                break;
            }
            code(tmpl, &t, tc);
            if (out.size() > 4 * FILE_NAME_LEN) break;  // cut below anyway
        }
    }
};

}  // namespace

// Expands the template of the convention of s (the header template while
// `header` is set) for datim (NULL: the file date of s) into out_file.
int zor_files::expand(NameState& s, const Date* datim, char* out_file, const char* who) {
    if (name_without_template(s, out_file, who)) return 1;
    std::string extracted;
    const bool has_extracted = extracted_directory(s, &extracted);

    const std::string tmpl = s.header ? s.hconv : s.conv;
    s.late_off = ZOR_MISS;
    Date d;
    if (datim == nullptr) {
        d = s.file_date;
    } else {
        d = *datim;
        s.file_date.year = s.file_date.month = s.file_date.day = ZOR_MISS;
        s.file_date.hour = s.file_date.min = ZOR_MISS;
    }
    if (d.year == ZOR_MISS && s.filename[0] != '\0') {
        zor_files::put_name(out_file, s.filename, who);
        s.filename_type = 1;
        return 1;
    }
    Expansion e{s, d, s.set, s.file_date, has_extracted, extracted, {}};
    e.run(tmpl);
    std::string& out = e.out;
    // A name over the limit is refused whole: cut, it would name another
    // file (one that an earlier run may have written under the cut name).
    // The name and the current name are emptied and the result is -1, which
    // every caller takes as "no file of that name".
    if (out.size() > zor_files::kNameMax) {
        FILE_tell_too_long(out.c_str());
        if (out_file != nullptr) out_file[0] = '\0';
        s.filename[0] = '\0';
        return -1;
    }
    zor_files::put_name(out_file, out, who);
    zor_files::set_current(s, out, who);
    return 0;
}

namespace {

void copy_text(char* out, const std::string& text, size_t size) {
    if (out == nullptr) return;
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};


}  // namespace

void FILE_reset_name_module() {
    zor_files::g_state = zor_files::NameState{};
    zor_files::told_keys.clear();
    zor_files::told_conv_file.clear();
    zor_files::reset_sequence();
}

namespace {

// "none" and "@template" select without the convention file: 0 or 1, -1
// for any other type.
int literal_conv(NameState& s, const std::string& type) {
    if (stricmp(type.c_str(), "none") == 0) {
        s.conv.clear();
        return 0;
    }
    if (!type.empty() && type[0] == '@') {
        s.conv = type.substr(1);
        return 1;
    }
    return -1;
}

// Key suffixes ":K=value" set template keys of s and are cut off the type.
void take_key_suffixes(NameState& s, std::string& type) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < type.size(); i++) {
        if (type[i] != ':') continue;
        if (i + 3 < type.size() && type[i + 2] == '=' && type[i + 3] != ':') {
            size_t end = type.find(':', i + 3);
            std::string value = type.substr(i + 3, end == std::string::npos ? std::string::npos : end - i - 3);
            zor_files::set_key(s, type[i + 1], value.c_str());
            MESS_print(M_DEBUG_D, "KEY: %c = %s\n", type[i + 1], value.c_str());
            if (cut == std::string::npos) cut = i;
        }
    }
    if (cut != std::string::npos) type.resize(cut);
}

// Opens the "name_conv" file (resource name_conv) under file_path; NULL
// when there is none or it is a standard stream. path receives its name.
std::unique_ptr<FILE, FileCloser> open_conv_file(char* path) {
    const char* res = RES_get("name_conv");
    const char* conv_name = (res != nullptr && res[0] != '\0') ? res : "name_conv";
    std::unique_ptr<FILE, FileCloser> fp;
    if (FILE_add_path(RES_get("file_path"), conv_name, path) != nullptr)
        fp.reset(FILE_open(path, "r"));
    else
        std::snprintf(path, FILE_NAME_LEN, "%s", conv_name);
    if (fp && FILE_is_stdio(path)) {
        (void)fp.release();  // never close a standard stream
        return nullptr;
    }
    return fp;
}

// Reads the convention lines into s until one names the type (whole, or
// as a prefix whose rest after the last '_' is the extension); true then.
bool scan_conv_file(NameState& s, FILE* fp, const std::string& type) {
    s.ext.clear();
    std::string line;
    TextLines lines(fp);
    while (lines.next(line)) {
        if (line.size() > FILE_NAME_LEN) line.resize(FILE_NAME_LEN);
        if (line.empty() || line[0] == '#' || string_is_blank(line.c_str())) continue;
        std::vector<std::string> words = zor_words(line.c_str());
        words.resize(std::max<size_t>(words.size(), 4));
        std::string ltype = words[0], ltmpl = words[1], lhdr = words[2], lsize = words[3];
        if (ltype.size() > 31) ltype.resize(31);
        s.conv = ltmpl;
        s.hconv = (lhdr.empty() || lhdr[0] == '-') ? std::string() : lhdr;
        s.min_size = lsize.empty() ? 0 : std::atoi(lsize.c_str());
        if (stricmp(ltype.c_str(), type.c_str()) == 0) {
            MESS_print(M_DEBUG_A, "File name match for: %s\n", type.c_str());
            return true;
        }
        if (!ltype.empty() && strnicmp(ltype.c_str(), type.c_str(), (int)ltype.size()) == 0) {
            size_t us = type.rfind('_');
            s.ext = us == std::string::npos ? std::string() : type.substr(us + 1);
            if (s.ext.size() > 19) s.ext.resize(19);
            MESS_print(M_DEBUG_A, "File name partial match for: %s-%s ext: %s\n", type.c_str(), ltype.c_str(),
                       s.ext.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

void zor_files::set_key(NameState& s, char key, const char* str) {
    std::string v = str != nullptr ? str : "";
    if (v.size() > FILE_KEY_LEN - 1) v.resize(FILE_KEY_LEN - 1);
    for (char& c : v)
        if (c == ' ') c = '_';
    s.keys[(unsigned char)key] = v;
}

int zor_files::select_conv(NameState& s, const char* type_in) {
    if (!s.key_init) {
        for (auto& k : s.keys) k.clear();
        s.key_init = 1;
    }
    s.filename[0] = '\0';
    std::string type = type_in != nullptr ? type_in : "";
    if (type.size() > zor_files::kNameMax) {
        MESS_print(M_WARN, "FILE_set_name: type longer than %d characters, cut: %s\n", (int)zor_files::kNameMax,
                   type.c_str());
        type.resize(zor_files::kNameMax);
    }
    const int literal = literal_conv(s, type);
    if (literal >= 0) return literal;
    take_key_suffixes(s, type);

    char path[FILE_NAME_LEN];
    std::unique_ptr<FILE, FileCloser> fp = open_conv_file(path);
    if (!fp) {
        if (told_conv_file != path) {
            told_conv_file = path;
            const char* res = RES_get("name_conv");
            const std::string given = res != nullptr && res[0] != '\0' ? std::string(" (-nc ") + res + ")" : "";
            MESS_print(M_WARN, "FILE_set_name: No file name convention file: %s%s; every file type is taken as a "
                       "name template of its own\n", path, given.c_str());
        }
        s.conv = type;
        return 0;
    }
    MESS_print(M_DEBUG_A, "Opening name convention file: %s\n", path);
    if (scan_conv_file(s, fp.get(), type)) return 1;
    // No line names the type: the type is a template of its own, without a
    // header template or minimum size.
    s.conv = type;
    s.hconv.clear();
    s.min_size = 0;
    MESS_print(M_DEBUG_A, "No file name conversion for: %s\n", type.c_str());
    return 0;
}

int zor_files::hdr_set_date(NameState& s, const Date* datim, char* out_file) {
    Date d = datim != nullptr ? *datim : s.file_date;
    if (d.year == ZOR_MISS) return 0;
    // Without a header template there is no header name; the current name
    // (the data file's) stays.
    if (s.hconv.empty() || s.conv.empty()) {
        if (out_file != nullptr) out_file[0] = '\0';
        return 0;
    }
    char name[FILE_NAME_LEN];
    s.header = 1;
    expand(s, &d, name, "FILE_hdr_set_date");
    s.header = 0;
    zor_files::put_name(out_file, name, "FILE_hdr_set_date");
    return name[0] != '\0' ? 1 : 0;
}

int FILE_set_key(char key, const char* str) {
    zor_files::set_key(state(), key, str);
    return 0;
}

int FILE_get_key(char key, char* str) {
    if (str != nullptr) copy_text(str, state().keys[(unsigned char)key], FILE_KEY_LEN);
    return 0;
}

int FILE_set_name(const char* type) { return zor_files::select_conv(state(), type); }

int FILE_is_path_resource(const char* name) {
    if (name == nullptr) return 0;
    for (char code = 'A'; code <= 'Z'; code++) {
        const char* r = zor_files::dir_resource(code);
        if (r != nullptr && std::strcmp(r, name) == 0) return 1;
    }
    return 0;
}

int FILE_set_date(Date* datim, char* out_file) { return zor_files::expand(state(), datim, out_file, "FILE_set_date"); }

int FILE_hdr_set_date(Date* datim, char* out_file) { return zor_files::hdr_set_date(state(), datim, out_file); }

int FILE_set_date_off(Date* datim, int offset, char* out_file) {
    NameState& s = state();
    Date d = datim != nullptr ? *datim : s.file_date;
    if (MESS_check(M_DEBUG)) DATE_print(M_DEBUG, &d);
    long secs = DATE_num_sec(&d) + offset;
    Date when;
    DATE_get_gmdate(&secs, &when);
    MESS_print(M_DEBUG, "%d %d = %d %d %d %d\n", offset, s.late_off, when.year, when.month, when.day,
               when.hour);
    zor_files::expand(s, &when, out_file, "FILE_set_date_off");
    return s.late_off > 0 ? offset / s.late_off : offset / 100000;
}

int FILE_get_offset() { return state().late_off > 0 ? state().late_off : 100000; }

int FILE_set_filename(const char* str) {
    zor_files::set_current(state(), str != nullptr ? str : "", "FILE_set_filename");
    state().filename_type = 1;
    return 0;
}

char* FILE_get_filename(char* str) {
    NameState& s = state();
    if (str != nullptr && str != s.filename) zor_strlcpy(str, s.filename, FILE_NAME_LEN);
    return s.filename;
}

int FILE_set_name_conv(const char* str) {
    NameState& s = state();
    s.hconv.clear();
    std::vector<std::string> words = zor_words(str);
    words.resize(std::max<size_t>(words.size(), 3));
    std::string off = words[0], tmpl = words[1], hdr = words[2];
    if (!off.empty()) s.late_off = std::atoi(off.c_str());
    if (tmpl.size() > zor_files::kNameMax) tmpl.resize(zor_files::kNameMax);
    if (hdr.size() > zor_files::kNameMax) hdr.resize(zor_files::kNameMax);
    s.conv = tmpl;
    s.hconv = hdr;
    return 0;
}

int FILE_get_name_conv(char* str) {
    NameState& s = state();
    if (str != nullptr)
        std::snprintf(str, FILE_NAME_CONV_LEN, "%d %s %s", s.late_off, s.conv.c_str(), s.hconv.c_str());
    return 0;
}

int FILE_save_name_conv() {
    NameState& s = state();
    s.slate_off = s.late_off;
    s.sconv = s.conv;
    s.shconv = s.hconv;
    s.sfilename = s.filename;
    s.sfilename_type = s.filename_type;
    return 0;
}

int FILE_restore_name_conv() {
    NameState& s = state();
    s.late_off = s.slate_off;
    s.conv = s.sconv;
    s.hconv = s.shconv;
    zor_files::set_current(s, s.sfilename, "FILE_restore_name_conv");
    s.filename_type = s.sfilename_type;
    return 0;
}

int FILE_set_late_off(int val) {
    state().late_off = val;
    return 0;
}

int FILE_get_late_off() { return state().late_off; }

int FILE_set_min_size(int val) {
    state().rmin_size = val;
    return 0;
}

int FILE_get_min_size() { return state().rmin_size != 0 ? state().rmin_size : state().min_size; }

int FILE_set_time(Date* datim) {
    if (datim != nullptr) state().set = *datim;
    return 0;
}

int FILE_get_time(Date* datim) {
    if (datim != nullptr) *datim = state().set;
    return 0;
}

int FILE_reset_time() {
    Date& o = state().set;
    o.year = o.month = o.day = o.hour = o.min = ZOR_MISS;
    state().set_suffix.clear();
    state().set_refused.clear();
    return 0;
}

int FILE_refuse_time(const char* text) {
    state().set_refused = text != nullptr && text[0] != '\0' ? text : "?";
    return 0;
}

const char* FILE_time_refused() { return state().set_refused.empty() ? nullptr : state().set_refused.c_str(); }

const char* FILE_time_suffix() { return state().set_suffix.c_str(); }

int FILE_set_type(int type) {
    state().file_type = type;
    return 0;
}

char* FILE_get_ext_info() { return state().ext_info; }

int FILE_set_ext_info(const char* str) {
    zor_strlcpy(state().ext_info, str != nullptr ? str : "", FILE_EXT_INFO_LEN);
    return 0;
}

int FILE_get_date(Date* date) {
    if (date != nullptr) *date = state().file_date;
    return 0;
}

FILE_namer::FILE_namer(const char* type) : s_(std::make_unique<NameState>(state())) {
    // The keys a caller set before making the value are the ones it names
    // with: they are not emptied as the module's first selection empties them.
    s_->key_init = 1;
    if (type != nullptr) zor_files::select_conv(*s_, type);
}

FILE_namer::~FILE_namer() = default;

int FILE_namer::set_date(const Date* datim, char* out_file) {
    return zor_files::expand(*s_, datim, out_file, "FILE_set_date");
}

int FILE_namer::hdr_set_date(const Date* datim, char* out_file) {
    return zor_files::hdr_set_date(*s_, datim, out_file);
}

int FILE_namer::set_filename(const char* str) {
    zor_files::set_current(*s_, str != nullptr ? str : "", "FILE_set_filename");
    s_->filename_type = 1;
    return 0;
}

int FILE_namer::set_file(const char* file, char* out_file) { return zor_files::set_file(*s_, file, out_file); }

long FILE_namer::set_current(const char* cur, char* filename) {
    return zor_files::set_current_time(*s_, cur, filename);
}

const char* FILE_namer::get_filename() const { return s_->filename; }

void FILE_namer::get_date(Date* date) const {
    if (date != nullptr) *date = s_->file_date;
}

void FILE_namer::make_date_current() const { state().file_date = s_->file_date; }

int FILE_expand(const char* type, const Date* datim, char* out_file) {
    FILE_namer namer(type);
    return namer.set_date(datim, out_file);
}

ZOR_RESET_REGISTER(106, FILE_reset_name_module)
