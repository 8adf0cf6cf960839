// Raw station files: opening, the header with its field list, reading
// records value by value or field by field, and writing records.
//
// Every text is read through bounded copies: lines are cut at 400
// characters (the rest of the line is skipped, never read as a further
// record), tokens at 79, ids and value texts at 29, header lines at 49 and
// the field-list entries at the widths of their slots. Numbers that do not
// fit a float (overflow, infinities, NaN) read as missing.
#include "foundation/start_path.h"
#include "station/raw_read.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "station/raw_number.h"
#include "station/raw_read_internal.h"
#include "variables/var_tool.h"

namespace {

constexpr int kNameLen = 20;   // entry names hold 19 characters
constexpr int kInfoLen = 60;   // entry descriptions 59
constexpr int kFmtLen = 40;    // entry plot formats 39
constexpr int kTokenMax = 79;  // characters of one token
constexpr int kHeaderLen = 50; // header lines hold 49 characters
constexpr int kSearchMax = 1000;
// Field arguments below this pointer value are field codes, not names: no
// object lives in the first page of the address space (nor at the negative
// values of kernel space).
constexpr intptr_t kCodeLimit = 4096;

struct RawFile {
    FILE* file = nullptr;
    TextLines lines;     // the lines of a file read, with any line end
    int fd = -1;         // -1 free, 1 open
    int type = 0;        // 1 or 2 with header, 99 headerless
    int access = 0;      // 0 read, 1 write, 2 append
    int num = 0;         // record last read
    int ind = 0;         // column of the next value; 0 no line; -1 empty line reported
    int cur_field = 0;   // field index of the value last reported
    int num_field = 0;   // field-list entries before "$"
    int field_off = 0;   // position fields of read records; 0 without a field list
    char field[RAW_MAX_FIELDS][kNameLen] = {};
    char field_info[RAW_MAX_FIELDS][kInfoLen] = {};
    char field_fmt[RAW_MAX_FIELDS][kFmtLen] = {};
    int field_ind[RAW_MAX_FIELDS] = {};

    bool is_std = false;   // a standard stream: never closed, never positioned
    long data_start = -1;  // offset of the first record; -1 not known
    int write_off = 0;     // position fields of written records (as field_off)

    // The line last read: its text, where it began, and its station.
    char line[RAW_LINE_LEN + 1] = "";
    long line_start = -1;
    bool at_start = true;  // standing before the first record, none read since
    int value_start = 0;  // column where the first value's token may begin
    char id[30] = "";
    bool has_wmo = false;
    int wmo = 0;
    float lat = ZOR_MISS_F;
    float lon = ZOR_MISS_F;
};

constinit RawFile files[RAW_MAX_FILES];
ZOR_CONSTINIT std::string refused_format;  // the last number format refused (warned once)

RawFile* slot(int raw_fd) {
    if (raw_fd < 0 || raw_fd >= RAW_MAX_FILES || files[raw_fd].fd == -1) return nullptr;
    return &files[raw_fd];
}

bool has_header(const RawFile& f) { return f.type == 1 || f.type == 2; }
bool seekable(const RawFile& f) { return !f.is_std; }

// True with *code when the argument carries a field code, false for a name.
bool field_code(const char* field, int* code) {
    intptr_t v = reinterpret_cast<intptr_t>(field);
    if (v == ZOR_MISS) {
        *code = ZOR_MISS;
        return true;
    }
    if (v < kCodeLimit) {
        *code = v >= 0 ? static_cast<int>(v) : -1;  // negative codes match nothing
        return true;
    }
    return false;
}

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_space(int c) { return is_blank(c) || c == '\n' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Closes the stream; false when a written one did not reach its end
// (FILE_close_out has told why).
bool close_stream(RawFile& f) {
    if (f.file == nullptr) return true;
    bool ok = true;
    if (FILE_is_out(f.file))
        ok = FILE_close_out(f.file, "RAW_close", 1) == 0;
    else if (f.is_std)
        std::fflush(f.file);
    else
        std::fclose(f.file);
    f.file = nullptr;
    return ok;
}

// ---- lines and tokens ----

// Reads one line (ended by LF, CR LF or CR alone) of at most max
// characters into buf (max + 1 bytes); the rest of a longer line is
// skipped. A NUL byte reads as a blank. Returns the length, -1 at the end
// of the file.
int read_line(RawFile& f, char* buf, int max) {
    const char* p = nullptr;
    size_t len = 0;
    if (!f.lines.raw(&p, &len)) {
        buf[0] = '\0';
        return -1;
    }
    while (len > 0 && (p[len - 1] == '\n' || p[len - 1] == '\r')) len--;
    const int n = len < static_cast<size_t>(max) ? static_cast<int>(len) : max;
    for (int i = 0; i < n; i++) buf[i] = p[i] == '\0' ? ' ' : p[i];
    buf[n] = '\0';
    return n;
}

// Passes over one line; false at the end of the file.
bool skip_line(RawFile& f) {
    const char* p = nullptr;
    size_t len = 0;
    return f.lines.raw(&p, &len);
}

// A header line cut to 49 characters into dst (50 bytes); false at the end
// of the file.
bool read_header_line(RawFile& f, char* dst) {
    char buf[RAW_LINE_LEN + 1];
    if (read_line(f, buf, RAW_LINE_LEN) < 0) return false;
    if (dst != nullptr) zor_strlcpy(dst, buf, kHeaderLen);
    return true;
}

// The next token of line from column *pos: copied into out (cut at 79
// characters); *pos becomes the column just past the whole token. Returns
// the token's first column, -1 when the line holds no further token.
int next_token(const char* line, int* pos, char* out) {
    int p = *pos;
    while (line[p] != '\0' && is_blank(line[p])) p++;
    if (line[p] == '\0') {
        *pos = p;
        out[0] = '\0';
        return -1;
    }
    int start = p, n = 0;
    while (line[p] != '\0' && !is_blank(line[p])) {
        if (n < kTokenMax) out[n++] = line[p];
        p++;
    }
    out[n] = '\0';
    *pos = p;
    return start;
}

// ---- numbers ----

float to_float(double d) { return std::isfinite(d) && std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : ZOR_MISS_F; }

// A position token: a whole number, or "-" for a missing one.
bool position_number(const char* tok, float* v) {
    if (std::strcmp(tok, "-") == 0) {
        *v = ZOR_MISS_F;
        return true;
    }
    if (!is_digit(tok[0]) && tok[0] != '-' && tok[0] != '+' && tok[0] != '.') return false;
    char* end = nullptr;
    double d = std::strtod(tok, &end);
    if (end == tok || *end != '\0') return false;
    *v = to_float(d);
    return true;
}

// A number or a pair joined by a comma at the start of text.
void read_pair(const char* text, float* value) {
    char* end = nullptr;
    double d = std::strtod(text, &end);
    if (end == text) return;
    value[0] = to_float(d);
    if (*end != ',') return;
    const char* second = end + 1;
    d = std::strtod(second, &end);
    if (end != second) value[1] = to_float(d);
}

// ---- the header ----

// Layout of a field list: the number of position fields.
int layout_off(int num, const char* second) {
    if (num >= 4 && (stricmp(second, "lat") == 0 || stricmp(second, "x") == 0)) return 3;
    if (num >= 3 && (stricmp(second, "p") == 0 || stricmp(second, "pres") == 0)) return 2;
    return 1;
}

// Stores one field-list entry "name:description:format".
void store_entry(RawFile& f, int i, const char* word) {
    std::string name = word, info, fmt;
    size_t c1 = name.find(':');
    if (c1 != std::string::npos) {
        info = name.substr(c1 + 1);
        name.resize(c1);
        size_t c2 = info.find(':');
        if (c2 != std::string::npos) {
            fmt = info.substr(c2 + 1);
            info.resize(c2);
        }
    }
    for (char& ch : info)
        if (ch == '_') ch = ' ';
    zor_strlcpy(f.field[i], name.c_str(), kNameLen);
    zor_strlcpy(f.field_info[i], info.c_str(), kInfoLen);
    zor_strlcpy(f.field_fmt[i], fmt.c_str(), kFmtLen);
}

// Reads the header from the start of the file: the three lines and, after a
// description that begins with "!", the field list up to its "$" entry.
// With store, the texts go into info and the entries into the slot;
// otherwise the header is only passed over. Returns 0, -1 when the file
// ends before the three lines.
int read_header(RawFile& f, RAW_info* info, bool store) {
    char datim[kHeaderLen] = "", desc[kHeaderLen] = "";
    if (!read_header_line(f, nullptr) || !read_header_line(f, datim) || !read_header_line(f, desc)) return -1;
    bool list = desc[0] == '!';
    if (store) {
        for (int i = 0; i < RAW_MAX_FIELDS; i++) f.field[i][0] = f.field_info[i][0] = f.field_fmt[i][0] = '\0';
        f.num_field = 0;
        f.field_off = 0;
        if (info != nullptr) {
            info->num_stat = ZOR_MISS;
            zor_strlcpy(info->datim, datim, sizeof info->datim);
            DATE_decode_label(info->datim, &info->date);
            zor_strlcpy(info->info, list ? desc + 1 : desc, sizeof info->info);
        }
    }
    if (list) {
        // The entries are words over any number of lines; the line of the
        // "$" entry ends the list.
        char word[kTokenMax + 1];
        int n = 0, dropped = 0;
        bool ended = false;
        const char* p = nullptr;
        size_t len = 0;
        while (!ended && f.lines.raw(&p, &len)) {
            for (size_t i = 0; i < len && !ended;) {
                while (i < len && is_space(p[i])) i++;
                if (i == len) break;
                int k = 0;
                for (; i < len && !is_space(p[i]); i++)
                    if (k < kTokenMax) word[k++] = p[i];
                word[k] = '\0';
                if (word[0] == '$') {
                    ended = true;
                } else if (n < RAW_MAX_FIELDS) {
                    if (store) store_entry(f, n, word);
                    n++;
                } else {
                    dropped++;
                }
            }
        }
        if (store) {
            f.num_field = n;
            f.field_off = layout_off(n, n >= 2 ? f.field[1] : "");
            if (dropped > 0)
                MESS_print(M_WARN, "RAW_getinfo: %d field-list entries beyond %d left out\n", dropped, RAW_MAX_FIELDS);
            if (!ended) MESS_print(M_WARN, "RAW_getinfo: The field list does not end with \"$\"\n");
        }
    }
    f.data_start = seekable(f) ? f.lines.tell() : -1;
    return 0;
}

// Back to the first record (seekable streams only); forgets the line.
void rewind_records(RawFile& f) {
    if (seekable(f)) {
        if (f.data_start >= 0) {
            f.lines.seek(f.data_start);
        } else if (f.lines.seek(0) && has_header(f)) {
            read_header(f, nullptr, false);
        }
    }
    f.num = 0;
    f.ind = 0;
    f.line_start = -1;
    f.at_start = true;
}

// Header text: cut to 49 characters, line ends turned into blanks.
std::string header_text(const char* s) {
    char buf[kHeaderLen];
    zor_strlcpy(buf, s, sizeof buf);
    for (char* p = buf; *p; ++p)
        if (*p == '\n' || *p == '\r') *p = ' ';
    return buf;
}

// An entry part of a written field list: every blank turned into '_' (in
// the stored entry as well); in a name or description a ':' would end the
// part early and move the rest into the plot format, so it becomes ';'.
void entry_part(char* s, bool last) {
    for (; *s; ++s) {
        if (is_space(*s)) *s = '_';
        if (*s == ':' && !last) *s = ';';
    }
}

// ---- records ----

// Reads the station of the line just read: id, WMO number, position and
// the column where the values begin.
void scan_station(RawFile& f) {
    char tok[kTokenMax + 1];
    int pos = 0;
    f.field_ind[0] = next_token(f.line, &pos, tok);
    f.field_ind[1] = pos;
    zor_strlcpy(f.id, tok, sizeof f.id);
    f.has_wmo = std::strlen(f.id) > 4;
    if (f.has_wmo) {
        long w = std::strtol(f.id, nullptr, 10);
        f.wmo = w > INT_MAX ? INT_MAX : w < INT_MIN ? INT_MIN : static_cast<int>(w);
    }
    f.lat = f.lon = ZOR_MISS_F;

    // The two tokens after the id, where they begin and end.
    char t1[kTokenMax + 1], t2[kTokenMax + 1];
    int e1 = pos, s1 = next_token(f.line, &e1, t1);
    int e2 = e1, s2 = s1 >= 0 ? next_token(f.line, &e2, t2) : -1;
    f.field_ind[2] = s2 >= 0 ? s2 : e1;
    f.value_start = pos;
    float lat = ZOR_MISS_F, lon = ZOR_MISS_F;
    switch (f.field_off) {
        case 0:
        case 3:
            if (s1 >= 0 && s2 >= 0 && position_number(t1, &lat) && position_number(t2, &lon)) {
                f.lat = lat;
                f.lon = lon;
                f.value_start = e2;
            } else if (f.field_off == 3) {
                f.value_start = e2;  // two tokens passed over
            }
            break;
        case 2:
            if (s1 >= 0) {
                if (position_number(t1, &lat)) f.lat = lat;
                f.value_start = e1;
            }
            break;
        default:
            break;
    }
}

// The station of the current line into the report.
void put_station(const RawFile& f, RAW_report* report) {
    zor_strlcpy(report->id, f.id, sizeof report->id);
    if (f.has_wmo) report->wmo = f.wmo;
    report->lat = f.lat;
    report->lon = f.lon;
}

void clear_values(RAW_report* report) {
    report->type = ZOR_MISS;
    report->value[0] = report->value[1] = ZOR_MISS_F;
    report->data[0] = '\0';
    report->format[0] = '\0';
}

// Reads field `field` of the current line into the report.
void read_by_field(RawFile& f, int raw_fd, const char* field, RAW_report* report) {
    enum { kNone, kColumn, kPosition, kSearch } how = kNone;
    int column = 0, index = 0;
    int code;
    if (field_code(field, &code)) {
        if (code == 2) {
            how = kPosition;
        } else if (code >= 10) {
            how = kColumn;
            column = code - 10;
        }
    } else {
        int i = 0;
        while (i < f.num_field && std::strcmp(f.field[i], field) != 0) i++;
        if (i < f.num_field) {
            column = i - f.field_off;
            index = i;
            how = column < 0 ? kPosition : kColumn;
        } else {
            how = stricmp(field, "id") == 0 ? kPosition : kSearch;
        }
    }

    char tok[kTokenMax + 1];
    int pos;
    switch (how) {
        case kPosition:
            pos = f.field_ind[index < 2 ? index : 2];
            if (next_token(f.line, &pos, tok) >= 0) {
                RAW_dec_line(raw_fd, index, report, tok);
                report->type = pos;
            }
            break;
        case kColumn:
            pos = f.value_start;
            for (int k = 0; next_token(f.line, &pos, tok) >= 0; k++) {
                if (k == column) {
                    RAW_dec_line(raw_fd, f.field_off + column, report, tok);
                    report->type = pos;
                    break;
                }
            }
            break;
        case kSearch: {
            size_t len = std::strlen(field);
            pos = f.value_start;
            for (int k = 0; k < kSearchMax && next_token(f.line, &pos, tok) >= 0; k++) {
                if (std::strncmp(tok, field, len) == 0 && tok[len] == '=') {
                    RAW_dec_line(raw_fd, f.field_off + k, report, tok + len + 1);
                    report->type = pos;
                    break;
                }
            }
            break;
        }
        case kNone:
            break;
    }
}

// ---- writing ----

using NumFormat = RAW_number_format;

// A token as written: no blank inside (a blank becomes '_'), none around,
// "-" when nothing is left.
std::string token_text(std::string s) {
    size_t a = 0, b = s.size();
    while (a < b && is_space(s[a])) a++;
    while (b > a && is_space(s[b - 1])) b--;
    s = s.substr(a, b - a);
    for (char& c : s)
        if (is_space(c)) c = '_';
    return s.empty() ? std::string("-") : s;
}

std::string format_number(const NumFormat& nf, double v) {
    char buf[256];
    if (!RAW_number_print(nf, v, buf, sizeof buf)) return "-";
    return token_text(buf);
}

bool missing(float v) { return v == ZOR_MISS_F || !std::isfinite(v); }

// The number format and plot type that the resource plot_format gives.
void write_settings(NumFormat* num, bool* given, int* type) {
    *given = false;
    *type = -1;
    const char* pf = RES_get("plot_format");
    if (pf == nullptr) return;
    std::string word, pct;
    bool has_pct = false;
    std::string all = pf;
    all += ':';
    for (char c : all) {
        if (c != ':') {
            word += c;
            continue;
        }
        if (!word.empty() && word[0] == '%') {
            pct = word;
            has_pct = true;
        } else if (!word.empty()) {
            int t = VAR_dec_type(word.c_str());
            if (t != -1) *type = t;
        }
        word.clear();
    }
    if (!has_pct) return;
    if (RAW_number_parse(pct, false, num)) {
        *given = true;
    } else if (pct != refused_format) {
        refused_format = pct;
        MESS_print(M_WARN, "RAW_write: Number format refused, \"%%f\" used instead: %s\n", pct.c_str());
    }
}

// The value token of a report by plot type.
std::string value_token(const RAW_report& r, int type, const NumFormat& num, bool given) {
    NumFormat real;
    real.text = "%f";
    const NumFormat& nf = given ? num : real;
    switch (type) {
        case 1: case 3: case 4: case 31: case 36:
            if (r.data[0] == '\0' || r.data[0] == ' ') return "-";
            return token_text(std::string(r.data, strnlen(r.data, sizeof r.data)));
        case 2:
            return missing(r.value[0]) ? "-" : format_number(nf, r.value[0]);
        case 5: {
            if (missing(r.value[0])) return "-";
            NumFormat whole;
            whole.text = "%lld";
            whole.integer = true;
            return format_number(given ? num : whole, std::trunc(r.value[0]));
        }
        case 21: case 22: case 32: case 33: case 34: case 35: {
            if (missing(r.value[0])) return "-";
            float v1 = std::isfinite(r.value[1]) ? r.value[1] : ZOR_MISS_F;
            return format_number(nf, r.value[0]) + "," + format_number(nf, v1);
        }
        default:
            return "-";  // no value token of its own: hold the column
    }
}

// A position number " %*.2f" of the given width, "-" in its place when missing.
std::string position_number_text(float v, int width) {
    char buf[64];
    if (missing(v))
        std::snprintf(buf, sizeof buf, " %*s", width, "-");
    else
        std::snprintf(buf, sizeof buf, " %*.2f", width, v);
    return buf;
}

// The position of a written record, by the layout of the file's header:
// without a field list the pair is left out when the latitude is missing;
// with position fields each is written, "-" when missing, so that the
// values stay in their columns.
std::string position_text(const RawFile& f, const RAW_report& r) {
    switch (f.write_off) {
        case 0:
            if (missing(r.lat)) return "";
            return position_number_text(r.lat, 6) + position_number_text(r.lon, 7);
        case 3:
            return position_number_text(r.lat, 6) + position_number_text(r.lon, 7);
        case 2:
            return position_number_text(r.lat, 6);
        default:
            return "";
    }
}

std::string id_text(const RAW_report& r) { return token_text(std::string(r.id, strnlen(r.id, sizeof r.id))); }

}  // namespace

void RAW_reset_read_module() {
    for (RawFile& f : files) {
        close_stream(f);
        f = RawFile{};
    }
    refused_format.clear();
}
ZOR_RESET_REGISTER(820, RAW_reset_read_module)

// ---- opening and closing ----

int RAW_chktype(const char* filename) {
    if (filename == nullptr) return -1;
    FILE* file = FILE_open(filename, "r");
    if (file == nullptr) return -1;
    int c = std::getc(file);
    if (FILE_is_stdio(filename)) {
        if (c != EOF) std::ungetc(c, file);
    } else {
        std::fclose(file);
    }
    return c == 'Z' ? 1 : 99;
}

int RAW_open(char* filename, int f_access, int* f_type) {
    int local = 0;
    int* type = f_type != nullptr ? f_type : &local;
    if (filename == nullptr || f_access < 0 || f_access > 2) return -1;
    if (*type != 0 && *type != 1 && *type != 2 && *type != 99) return -1;
    int s = 0;
    while (s < RAW_MAX_FILES && files[s].fd != -1) s++;
    if (s == RAW_MAX_FILES) {
        MESS_print(M_WARN, "RAW_open: All %d raw files are open; cannot open: %s\n", RAW_MAX_FILES, filename);
        return -1;
    }

    bool std_name = FILE_is_stdio(filename) != 0;
    if (std_name) {
        if (stricmp(filename, "stdn") == 0) {
            std::strcpy(filename, "-");
            *type = 99;
        } else {
            *type = 1;
        }
    } else if (*type == 0 && f_access != 0) {
        return -1;
    }
    if (f_access == 2 && !std_name && RAW_chktype(filename) != 1) return -1;

    const char* mode = f_access == 0 ? "r" : f_access == 1 ? "w" : "a";
    // A folder or a device (which may never end) holds no station file to
    // read; a FIFO is read as it comes.
    if (f_access == 0 && !std_name && (FILE_is_dir(filename) || FILE_is_device(filename))) {
        MESS_print(M_WARN, "RAW_open: %s %s\n", filename,
                   FILE_is_dir(filename) ? "is a directory" : "is a device, not a file");
        return -1;
    }
    FILE* file = f_access == 0 ? FILE_open(filename, mode) : FILE_open_out(filename, mode);
    if (file == nullptr) return -1;
    if (*type == 0) {
        int c = std::getc(file);
        if (c != EOF) std::ungetc(c, file);
        *type = c == 'Z' ? 1 : 99;
    }

    RawFile& f = files[s];
    f = RawFile{};
    f.file = file;
    if (f_access == 0) f.lines.attach(file);
    f.fd = 1;
    f.type = *type;
    f.access = f_access;
    f.is_std = std_name;
    if (f.type == 99 && seekable(f)) f.data_start = 0;
    return s;
}

int RAW_close(int raw_fd) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return 0;
    if (f->access == 1 && has_header(*f)) std::fputc('\n', f->file);
    const bool ok = close_stream(*f);
    *f = RawFile{};
    return ok ? 0 : -1;
}

// ---- the header ----

int RAW_getinfo(int raw_fd, RAW_info* info) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr || f->access != 0) return 0;
    if (!has_header(*f)) return -1;
    RAW_info local;
    if (info == nullptr) info = &local;
    if (seekable(*f)) f->lines.seek(0);
    f->num = 0;
    f->ind = 0;
    f->line_start = -1;
    f->at_start = true;
    if (read_header(*f, info, true) != 0) {
        MESS_print(M_WARN, "RAW_getinfo: The header lines are missing (magic, date label, description)\n");
        return -1;
    }
    return 0;
}

int RAW_putinfo(int raw_fd, RAW_info* info) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr || f->access == 0) return 0;
    if (!has_header(*f)) return -1;
    std::string datim = info != nullptr ? header_text(info->datim) : "";
    std::string desc = info != nullptr ? header_text(info->info) : "";
    if (f->num_field == 0) {
        std::fprintf(f->file, "ZORRAW\n%s\n%s\n", datim.c_str(), desc.c_str());
        f->write_off = 0;
        return 0;
    }
    std::fprintf(f->file, "ZORRAW\n%s\n!%s\nid lat lon\n", datim.c_str(), desc.c_str());
    for (int i = 3; i < f->num_field; i++) {
        entry_part(f->field[i], false);
        entry_part(f->field_info[i], false);
        entry_part(f->field_fmt[i], true);
        std::fprintf(f->file, "%s:%s:%s\n", f->field[i], f->field_info[i], f->field_fmt[i]);
    }
    std::fputs("$\n", f->file);
    f->write_off = 3;
    return 0;
}

int RAW_putheader(int raw_fd, const char* header) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr || f->access == 0) return 0;
    if (!has_header(*f)) return -1;
    if (header == nullptr) header = "";
    std::fprintf(f->file, "%s $\n", header);
    // The records follow the layout that this field list gives.
    int n = 0;
    std::string second, word;
    for (const char* p = header;; ++p) {
        if (*p != '\0' && !is_space(*p)) {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            if (++n == 2) second = word;
            word.clear();
        }
        if (*p == '\0') break;
    }
    f->write_off = layout_off(n, second.c_str());
    return 0;
}

// ---- field list ----

int RAW_get_num_field(int raw_fd) {
    RawFile* f = slot(raw_fd);
    return f != nullptr ? f->num_field : 0;
}

int RAW_get_field_ind(int raw_fd, const char* field) {
    int code;
    if (field_code(field, &code)) return code >= 7 && code <= RAW_MAX_FIELDS ? code - 7 : -1;
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return -1;
    for (int i = 0; i < f->num_field; i++)
        if (std::strcmp(f->field[i], field) == 0 || (f->field[i][0] == '-' && std::strcmp(f->field[i] + 1, field) == 0))
            return i;
    return -1;
}

namespace {

// The index where a setter stores, -1 when it cannot.
int set_index(int raw_fd, const char* field) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return -1;
    int i = RAW_get_field_ind(raw_fd, field);
    if (i < 0 || i >= RAW_MAX_FIELDS) return -1;
    if (f->num_field < i + 1) f->num_field = i + 1;
    return i;
}

// The index a getter reads, -1 when there is none.
int get_index(int raw_fd, const char* field) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return -1;
    int i = RAW_get_field_ind(raw_fd, field);
    return i >= 0 && i < f->num_field && i < RAW_MAX_FIELDS ? i : -1;
}

}  // namespace

char* RAW_set_field_name(int raw_fd, const char* field, const char* name) {
    int i = set_index(raw_fd, field);
    if (i >= 0) zor_strlcpy(files[raw_fd].field[i], name, kNameLen);
    return nullptr;
}

int RAW_set_field_info(int raw_fd, const char* field, const char* str) {
    int i = set_index(raw_fd, field);
    if (i < 0) return 0;
    zor_strlcpy(files[raw_fd].field_info[i], str, kInfoLen);
    return 1;
}

int RAW_set_field_fmt(int raw_fd, const char* field, const char* fmt) {
    int i = set_index(raw_fd, field);
    if (i < 0) return 0;
    zor_strlcpy(files[raw_fd].field_fmt[i], fmt, kFmtLen);
    return 1;
}

char* RAW_get_field_name(int raw_fd, const char* field) {
    int i = get_index(raw_fd, field);
    return i >= 0 && files[raw_fd].field[i][0] != '\0' ? files[raw_fd].field[i] : nullptr;
}

char* RAW_get_field_info(int raw_fd, const char* field) {
    int i = get_index(raw_fd, field);
    return i >= 0 && files[raw_fd].field_info[i][0] != '\0' ? files[raw_fd].field_info[i] : nullptr;
}

char* RAW_get_field_fmt(int raw_fd, const char* field) {
    int i = get_index(raw_fd, field);
    return i >= 0 && files[raw_fd].field_fmt[i][0] != '\0' ? files[raw_fd].field_fmt[i] : nullptr;
}

// ---- reading ----

int RAW_rewind(int raw_fd) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return 0;
    if (!has_header(*f)) return -1;
    if (f->access == 0) rewind_records(*f);
    return 0;
}

int RAW_dec_line(int raw_fd, int ind, RAW_report* report, const char* str) {
    if (report == nullptr) return 0;
    RawFile* f = slot(raw_fd);
    char tok[kTokenMax + 1];
    zor_strlcpy(tok, str != nullptr ? str : "", sizeof tok);

    std::string fmt;
    if (f != nullptr && ind >= 0 && ind < f->num_field && ind < RAW_MAX_FIELDS) fmt = f->field_fmt[ind];
    char* colon = std::strchr(tok, ':');
    if (colon != nullptr) {
        *colon = '\0';
        if (colon[1] != '\0') {
            if (!fmt.empty()) fmt += ':';
            fmt += colon + 1;
        }
    }
    zor_strlcpy(report->format, fmt.c_str(), sizeof report->format);

    const char* text = tok;
    const char* eq = std::strchr(tok, '=');
    if (eq != nullptr) text = eq + 1;
    report->value[0] = report->value[1] = ZOR_MISS_F;
    report->data[0] = '\0';
    if (std::strcmp(text, "-") == 0) return 0;
    if (text[0] == '-' || text[0] == '.' || is_digit(text[0])) read_pair(text, report->value);
    zor_strlcpy(report->data, text, sizeof report->data);
    return 0;
}

int RAW_read(int raw_fd, RAW_report* report, const char* rep_type, int* statnum) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr) return 0;
    if (report == nullptr || f->access != 0 || (!has_header(*f) && f->type != 99)) return -1;
    int code = 0;
    bool by_value = field_code(rep_type, &code) && code == 1;
    int want = statnum != nullptr ? *statnum : 0;
    bool in_progress = by_value && f->ind != 0;

    // Positioning: a lower number (or 0) reads from the start again, the
    // same number reads the same line again, a higher one skips lines.
    if (seekable(*f)) {
        if (want <= 0 || want < f->num) {
            if (!in_progress) rewind_records(*f);
        } else if (want == f->num && f->line_start >= 0) {
            if (!in_progress) f->lines.seek(f->line_start);
        } else if (!f->at_start) {
            f->num++;  // the line after the one last read (before the first
                       // record, record n lies n lines on)
        }
        while (f->num < want) {
            const bool more = skip_line(*f);
            f->num++;
            if (!more) break;
        }
    }

    bool fresh = !in_progress;
    if (fresh) {
        f->line_start = seekable(*f) ? f->lines.tell() : -1;
        int n = read_line(*f, f->line, RAW_LINE_LEN);
        bool blank = true;
        for (int i = 0; i < n && blank; i++) blank = is_blank(f->line[i]);
        if (n < 0 || blank) {
            f->ind = 0;
            return -1;
        }
        f->at_start = false;
        scan_station(*f);
        clear_values(report);
    }
    put_station(*f, report);

    if (!by_value) {
        read_by_field(*f, raw_fd, rep_type, report);
        f->ind = 0;
        return 0;
    }

    if (f->ind == -1) {
        f->ind = 0;
        return 0;
    }
    int pos;
    if (fresh) {
        pos = f->value_start;
        f->cur_field = f->field_off;
    } else {
        pos = f->ind;
        f->cur_field++;
    }
    char tok[kTokenMax + 1];
    if (next_token(f->line, &pos, tok) >= 0) {
        RAW_dec_line(raw_fd, f->cur_field, report, tok);
        report->type = f->cur_field;
        f->ind = pos;
        return 1;
    }
    if (fresh) {
        f->ind = -1;  // a station without values: reported once
        return 1;
    }
    f->ind = 0;
    return 0;
}

// ---- writing ----

int RAW_write(int raw_fd, RAW_report* report, const char* rep_type, int* /*statnum*/) {
    RawFile* f = slot(raw_fd);
    if (f == nullptr || report == nullptr || f->access == 0 || !has_header(*f)) return 0;
    int kind = 0;
    if (!field_code(rep_type, &kind)) return 0;

    NumFormat num;
    bool given = false;
    int type = -1;
    if (kind == 1 || kind == 4) write_settings(&num, &given, &type);
    if (type == -1) type = report->type;

    std::string value;
    if (kind == 1 || kind == 4) {
        value = value_token(*report, type, num, given);
        if (report->format[0] != '\0') {
            value += ':';
            value += token_text(std::string(report->format, strnlen(report->format, sizeof report->format)));
        }
    }
    switch (kind) {
        case 1:
            std::fprintf(f->file, "%s%s %s\n", id_text(*report).c_str(), position_text(*f, *report).c_str(),
                         value.c_str());
            return 1;
        case 3:
            std::fprintf(f->file, "%s%s", id_text(*report).c_str(), position_text(*f, *report).c_str());
            return 0;
        case 4:
            std::fprintf(f->file, " %s", value.c_str());
            return 1;
        case 5:
            std::fputc('\n', f->file);
            return 0;
        default:
            return 0;
    }
}
