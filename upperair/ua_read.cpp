// Upper-air file handles and the coded text layouts (types 1 to 5).
//
// One file is open at a time. Text records are addressed by number: the
// layer remembers the number of the record at the read position and where
// the record last read began, so that callers read forward or repeat the
// last record, and a lower number starts again from the first record.
//
// Every text record is read word by word by one parser, also when it is
// passed over or only part of it is asked for (the parser then reads into a
// scratch report), so that records of any length keep the reader in step.
// A malformed record (a short, over-long or non-numeric group, a missing
// end mark, a record cut short) is told once, by its number, station word
// and line, and a request for it fails; it keeps its number, and the reader
// goes on at the record after it, found from the line after the damaged
// one's first line: a line that begins with a word no data place takes (a
// station word) or follows an end mark "$", and from which a whole record
// reads. In the layouts without an end mark (1 to 3) a line from which a
// whole record reads but whose first word could also be data cannot be told
// from data: the file is then read no further.
#include "upperair/ua_read.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "upperair/ua_read_internal.h"
#include "upperair/ua_tool.h"

namespace {

constexpr int kWordLen = 39;  // longest word of a record
constexpr int kIdLen = 10;    // longest identifier
constexpr long kWindHeightMax = 9999;  // largest height word (thousands of feet)

// How the open stream is closed.
enum class StreamKind { file, std_stream };

// The one open upper-air file and the read position in it.
struct OpenFile {
    FILE* stream = nullptr;
    TextLines lines;      // the lines of a text file read, with any line end
    StreamKind stream_kind = StreamKind::file;
    int file_type = 0;    // 0: nothing open
    int file_access = 0;  // 0 read, 1 write
    int cdf_handle = -1;  // netCDF identifier of types 11 and 12
    int stat_num = 0;     // number of the record at the read position
    long cur_pos = -1;    // where the record last read began; -1: none read
    long cur_line = 0;    // the lines before it
    long line_no = 0;     // the lines read up to the read position
    bool in_step = true;  // false when the read position is unknown
    int bad_rec = -1;     // the malformed record that made the last read fail; -1: none
    char bad_id[kIdLen + 1] = "";  // its station word, as far as it was read
    int stopped = -1;     // the malformed record after which the file is read no further; -1: none
    char stopped_id[kIdLen + 1] = "";
    long told_line = 0;   // the last line of a malformed record told
};

OpenFile uf;

bool is_text(int type) { return type >= 1 && type <= 5; }
bool is_cdf(int type) { return type == 11 || type == 12; }
bool is_old(int type) { return type == 1 || type == 2; }

// ---- layouts of the old coded text ----

constexpr int kOld1Slots[] = {1, 3, 4, 5};
constexpr int kOld2Slots[] = {1, 3, 4, 5, 6, 7, 9, 11};
// Wind slot heights, thousands of feet.
constexpr int kOld1Wind[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18};
constexpr int kOld2Wind[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 25, 30, 35, 40, 45, 50};

struct OldLayout {
    const int* slots;
    int num_slots;
    const int* wind;
    int num_wind;
    int max_sig;
    float sig_floor;  // lowest pressure of a written significant level
    int numman;       // slots the layout spans
};

OldLayout old_layout(int type) {
    if (type == 1) return {kOld1Slots, 4, kOld1Wind, 16, 14, 500, 6};
    return {kOld2Slots, 8, kOld2Wind, 21, 21, 100, 12};
}

// ---- words ----

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(const char* s, int n) {
    for (int i = 0; i < n; i++)
        if (!is_digit(s[i])) return false;
    return true;
}
bool is_x(const char* w) { return std::strcmp(w, "X") == 0; }

// Pressure-height group: PP or -P, then three digits or "/".
bool ph_form(const char* w) {
    size_t n = std::strlen(w);
    if (is_x(w)) return true;
    if (n != 3 && n != 5) return false;
    bool pres = all_digits(w, 2) || (w[0] == '-' && is_digit(w[1]));
    return pres && (n == 3 ? w[2] == '/' : all_digits(w + 2, 3));
}
// Temperature-dew-point group: TTT, then two digits or "-" and one digit.
bool td_form(const char* w) {
    if (is_x(w)) return true;
    return std::strlen(w) == 5 && all_digits(w, 3) && (all_digits(w + 3, 2) || (w[3] == '-' && is_digit(w[4])));
}
// Wind group: five digits.
bool wd_form(const char* w) { return is_x(w) || (std::strlen(w) == 5 && all_digits(w, 5)); }

bool int_word(const char* w, long* v) {
    if (w[0] == '\0') return false;
    errno = 0;
    char* end = nullptr;
    long x = std::strtol(w, &end, 10);
    if (*end != '\0' || errno != 0) return false;
    *v = x;
    return true;
}
bool float_word(const char* w, float* v) {
    if (w[0] == '\0') return false;
    char* end = nullptr;
    double x = std::strtod(w, &end);
    if (*end != '\0' || !std::isfinite(x) || std::fabs(x) > 1e7) return false;
    *v = static_cast<float>(x);
    return true;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next line of the open file, counted; false at the end of the file.
bool next_line(const char** p, size_t* n) {
    if (!uf.lines.raw(p, n)) return false;
    uf.line_no++;
    return true;
}

// The read position at `pos`, after `line` lines.
bool seek_to(long pos, long line) {
    if (pos < 0 || !uf.lines.seek(pos)) return false;
    uf.line_no = line;
    return true;
}

// Why a record did not read: what follows "record N" in the message, and
// the line of its station word (0: none read).
struct Fault {
    char text[160] = "";
    long start_line = 0;
    long fail_line = LONG_MAX;  // the line of the word that failed; LONG_MAX: the end of the file
};

// The words of one record, taken from the lines of the open file (ended by
// LF, CR LF or CR alone). The first failure is kept in the fault; later
// calls fail silently.
class Words {
public:
    explicit Words(Fault* fault) : fault_(fault) {}

    // Skips blanks, over line ends too; false at the end of the file.
    bool more() {
        for (;;) {
            while (at_ < len_ && is_space(p_[at_])) at_++;
            if (at_ < len_) return true;
            at_ = len_ = 0;
            if (!next_line(&p_, &len_)) {
                at_end_ = true;
                return false;
            }
        }
    }

    // The next word into w (kWordLen + 1 bytes); `what` names it for the
    // message.
    bool next(char* w, const char* what) {
        if (bad_) return false;
        if (!more()) return fail("ends before its %s", what);
        int n = 0;
        for (; at_ < len_ && !is_space(p_[at_]); at_++) {
            if (n == kWordLen) return fail("has a word longer than %d characters at its %s", kWordLen, what);
            w[n++] = p_[at_];
        }
        w[n] = '\0';
        return true;
    }

    // The next word, which must have the form `ok`.
    bool group(char* w, bool (*ok)(const char*), const char* what) {
        if (!next(w, what)) return false;
        if (!ok(w)) return bad_word(w, what);
        return true;
    }

    bool bad_word(const char* w, const char* what) { return fail("has a bad %s \"%s\"", what, w); }

    // Passes over the rest of the line.
    void end_line() { at_ = len_; }

    bool bad() const { return bad_; }

    // Keeps the first failure, with where it was met.
    bool fail(const char* form, ...) __attribute__((format(printf, 2, 3))) {
        if (!bad_) {
            char text[120];
            va_list ap;
            va_start(ap, form);
            std::vsnprintf(text, sizeof text, form, ap);
            va_end(ap);
            if (at_end_) {
                std::snprintf(fault_->text, sizeof fault_->text, "%s at the end of the file", text);
            } else {
                std::snprintf(fault_->text, sizeof fault_->text, "%s at line %ld", text, uf.line_no);
                fault_->fail_line = uf.line_no;
            }
        }
        bad_ = true;
        return false;
    }

private:
    Fault* fault_;
    const char* p_ = nullptr;  // the line words are taken from
    size_t len_ = 0;
    size_t at_ = 0;            // the first character not taken
    bool at_end_ = false;
    bool bad_ = false;
};

// ---- reading a whole record ----

// The station word into the report's station fields.
bool station_word(int type, const char* w, UPA_report* r) {
    if (type != 5) {
        zor_strlcpy(r->id, w, kIdLen + 1);
        return true;
    }
    // WMO number ":" identifier, optionally ":" latitude ":" longitude.
    std::string word = w;
    size_t c1 = word.find(':');
    long wmo = 0;
    if (c1 == std::string::npos || !int_word(word.substr(0, c1).c_str(), &wmo) || wmo < ZOR_MISS || wmo > 9999999)
        return false;
    r->wmo = static_cast<int>(wmo);
    size_t c2 = word.find(':', c1 + 1);
    zor_strlcpy(r->id, word.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1).c_str(),
                kIdLen + 1);
    if (c2 == std::string::npos) return true;
    size_t c3 = word.find(':', c2 + 1);
    float lat = 0, lon = 0;
    if (!float_word(word.substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1).c_str(), &lat))
        return false;
    r->lat = lat;
    if (c3 == std::string::npos) return true;
    if (!float_word(word.substr(c3 + 1).c_str(), &lon)) return false;
    r->lon = lon;
    return true;
}

// One pressure-height, temperature-dew-point and wind triple into a slot.
bool triple(Words& in, UPA_man* m) {
    char w[kWordLen + 1];
    if (!in.group(w, ph_form, "pressure-height group")) return false;
    decd_ph(w, &m->p, &m->h);
    if (!in.group(w, td_form, "temperature group")) return false;
    decd_td(w, &m->t, &m->td);
    if (!in.group(w, wd_form, "wind group")) return false;
    decd_wd(w, &m->dir, &m->spd);
    return true;
}

// A significant level's pressure word: three digits led by "0" are
// 1000 mb and more.
bool sig_pressure(Words& in, const char* w, float* p) {
    if (!float_word(w, p)) return in.bad_word(w, "significant pressure");
    if (std::strlen(w) == 3 && w[0] == '0' && all_digits(w, 3)) *p += 1000;
    return true;
}

// A significant level (its pressure word already in hand) into s.
bool sig_entry(Words& in, const char* pw, UPA_sig* s) {
    char w[kWordLen + 1];
    float p = 0;
    if (!sig_pressure(in, pw, &p)) return false;
    if (!in.group(w, td_form, "significant temperature group")) return false;
    s->p = p;
    decd_td(w, &s->t, &s->td);
    return true;
}

// A wind level (its height word in hand) into v.
bool wind_entry(Words& in, const char* hw, UPA_wnd* v) {
    char w[kWordLen + 1];
    long h;
    if (!int_word(hw, &h) || h < -kWindHeightMax || h > kWindHeightMax) return in.bad_word(hw, "wind height");
    if (!in.group(w, wd_form, "wind group")) return false;
    v->h = static_cast<float>(h * 1000);
    decd_wd(w, &v->dir, &v->spd);
    return true;
}

bool read_old(int type, Words& in, UPA_report* r) {
    OldLayout lay = old_layout(type);
    char w[kWordLen + 1];
    for (int i = 0; i < lay.num_slots; i++)
        if (!triple(in, &r->man[lay.slots[i]])) return false;
    r->numman = lay.numman;
    long count;
    if (!in.next(w, "significant count")) return false;
    if (!int_word(w, &count) || count < 0 || count > lay.max_sig) return in.bad_word(w, "significant count");
    for (int i = 0; i < lay.max_sig; i++) {
        if (!in.next(w, "significant pressure")) return false;
        UPA_sig s;
        if (!sig_entry(in, w, &s)) return false;
        if (i < count) r->sig[i] = s;
    }
    r->numsig = static_cast<int>(count);
    for (int i = 0; i < lay.num_wind; i++) {
        if (!in.group(w, wd_form, "wind group")) return false;
        r->wnd[i].h = static_cast<float>(lay.wind[i] * 1000);
        decd_wd(w, &r->wnd[i].dir, &r->wnd[i].spd);
    }
    r->numwnd = lay.num_wind;
    return true;
}

// The tropopause or maximum-wind group: "X" or the lead digits and the
// pressure's three digits.
bool special_group(Words& in, const char* w, const char* lead, const char* what, float* p) {
    *p = ZOR_MISS_F;
    if (is_x(w)) return true;
    if (std::strlen(w) != 5 || std::strncmp(w, lead, 2) != 0 || !all_digits(w + 2, 3)) return in.bad_word(w, what);
    *p = static_cast<float>(std::atoi(w + 2));
    return true;
}

bool read_own(int type, Words& in, UPA_report* r) {
    char w[kWordLen + 1];
    for (int slot = 1; slot <= 16; slot++) {
        if (type == 3 && slot == 2) {
            // A type-3 file may lack 925 mb: the group in its place is then
            // the 850 mb group.
            UPA_man m = r->man[2];
            if (!triple(in, &m)) return false;
            if (m.p == 850 || m.p == ZOR_MISS_F) {
                m.p = 850;
                r->man[3] = m;
                slot = 3;
            } else {
                r->man[2] = m;
            }
            continue;
        }
        if (!triple(in, &r->man[slot])) return false;
    }
    r->numman = 19;
    if (!in.next(w, "tropopause group")) return false;
    for (int k = 0; w[0] == '-' && k < 5; k++) {
        UPA_man* m = &r->man[17 + k];
        if (!ph_form(w)) return in.bad_word(w, "pressure-height group");
        decd_ph(w, &m->p, &m->h);
        if (!in.group(w, td_form, "temperature group")) return false;
        decd_td(w, &m->t, &m->td);
        if (!in.group(w, wd_form, "wind group")) return false;
        decd_wd(w, &m->dir, &m->spd);
        r->numman++;
        if (!in.next(w, "tropopause group")) return false;
    }
    UPA_man* trop = &r->man[UPA_MAN_TROP];
    if (!special_group(in, w, "88", "tropopause group", &trop->p)) return false;
    trop->h = ZOR_MISS_F;
    if (!in.group(w, td_form, "tropopause temperature group")) return false;
    decd_td(w, &trop->t, &trop->td);
    if (!in.group(w, wd_form, "tropopause wind group")) return false;
    decd_wd(w, &trop->dir, &trop->spd);
    UPA_man* mw = &r->man[UPA_MAN_MWND];
    if (!in.next(w, "maximum wind group")) return false;
    if (!special_group(in, w, "77", "maximum wind group", &mw->p)) return false;
    mw->h = mw->t = mw->td = ZOR_MISS_F;
    if (!in.group(w, wd_form, "maximum wind group")) return false;
    decd_wd(w, &mw->dir, &mw->spd);

    // Significant levels: type 3 has 28 places, filled with "X"; types 4
    // and 5 end the list with "X".
    int n = 0;
    bool ended = false;
    for (int i = 0; type != 3 || i < 28; i++) {
        if (!in.next(w, "significant pressure")) return false;
        if (ended || is_x(w)) {
            if (!is_x(w)) return in.bad_word(w, "filling word");
            if (type != 3) break;
            ended = true;
            continue;
        }
        UPA_sig s;
        if (!sig_entry(in, w, &s)) return false;
        if (n < UPA_SIG_NUM) r->sig[n] = s;
        n++;
    }
    r->numsig = std::min(n, UPA_SIG_NUM);

    // Wind levels: the same in type 3; types 4 and 5 end the record with
    // "$".
    n = 0;
    ended = false;
    bool dollar = false;
    for (int i = 0; type != 3 || i < 28; i++) {
        if (!in.next(w, "wind height")) return false;
        if (type != 3 && std::strcmp(w, "$") == 0) {
            dollar = true;
            break;
        }
        if (ended || is_x(w)) {
            if (!is_x(w)) return in.bad_word(w, "filling word");
            if (type != 3) break;
            ended = true;
            continue;
        }
        UPA_wnd v;
        if (!wind_entry(in, w, &v)) return false;
        if (n < UPA_WND_NUM) r->wnd[n] = v;
        n++;
    }
    r->numwnd = std::min(n, UPA_WND_NUM);
    if (type != 3 && !dollar) {
        if (!in.next(w, "end mark \"$\"")) return false;
        if (std::strcmp(w, "$") != 0) return in.bad_word(w, "end mark");
    }
    return true;
}

// Reads one whole record into r (cleared by the caller): 1 done, 0 at the
// end of the file, -1 for a malformed record (why, in the fault).
int read_record(int type, UPA_report* r, Fault* fault) {
    Words in(fault);
    if (!in.more()) return 0;
    fault->start_line = uf.line_no;
    char w[kWordLen + 1];
    if (!in.next(w, "station word")) return -1;
    if (!station_word(type, w, r)) return in.bad_word(w, "station word"), -1;
    bool ok = is_old(type) ? read_old(type, in, r) : read_own(type, in, r);
    if (!ok) return -1;
    in.end_line();

    // The first significant level below 500 mb is also the surface, a wind
    // at height 0 the surface wind.
    if (r->numsig > 0 && r->sig[0].p > 500) {
        r->man[0].p = r->sig[0].p;
        r->man[0].t = r->sig[0].t;
        r->man[0].td = r->sig[0].td;
    }
    if (r->numwnd > 0 && r->wnd[0].h == 0) {
        r->man[0].dir = r->wnd[0].dir;
        r->man[0].spd = r->wnd[0].spd;
    }
    if (r->numsig == 0) {
        if (r->man[1].t == ZOR_MISS_F)
            r->man[0].p = r->man[1].p;
        else if (r->man[2].t == ZOR_MISS_F)
            r->man[0].p = r->man[2].p;
    }
    return 1;
}

void copy_station(const UPA_report* from, UPA_report* to) {
    std::memcpy(to->id, from->id, sizeof to->id);
    to->wmo = from->wmo;
    to->lat = from->lat;
    to->lon = from->lon;
}

// Fills the request from the whole record in `all`.
void take_request(int type, int rep_type, const UPA_report* all, UPA_report* r) {
    copy_station(all, r);
    if (rep_type == UPA_REQ_STATION) return;
    UPA_man* m0 = &r->man[0];
    *m0 = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    if (rep_type == UPA_REQ_SFC) {
        if (all->numsig > 0 && all->sig[0].p >= 500) {
            m0->p = all->sig[0].p;
            m0->t = all->sig[0].t;
            m0->td = all->sig[0].td;
        }
        if (all->numwnd > 0 && (is_old(type) || all->wnd[0].h == 0)) {
            m0->dir = all->wnd[0].dir;
            m0->spd = all->wnd[0].spd;
        }
        return;
    }
    r->numman = 1;
    bool slot = (rep_type >= 1 && rep_type <= 16) || (!is_old(type) && (rep_type == 22 || rep_type == 23));
    if (slot) *m0 = all->man[rep_type];
}

// ---- positioning ----

// Passes over one line; false at the end of the file.
bool skip_line(TextLines& lines) {
    const char* p = nullptr;
    size_t n = 0;
    return lines.raw(&p, &n);
}

// The next line's first max - 1 characters into out (max bytes), without
// its line end; false at the end of the file.
bool line_start(TextLines& lines, char* out, size_t max) {
    const char* p = nullptr;
    size_t n = 0;
    out[0] = '\0';
    if (!lines.raw(&p, &n)) return false;
    while (n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r')) n--;
    if (n > max - 1) n = max - 1;
    std::memcpy(out, p, n);
    out[n] = '\0';
    return true;
}

// A file opened or closed: no malformed record met.
void forget_faults() {
    uf.line_no = 0;
    uf.bad_rec = -1;
    uf.bad_id[0] = '\0';
    uf.stopped = -1;
    uf.stopped_id[0] = '\0';
    uf.told_line = 0;
}

// The read position at the first record (after the header lines).
int text_rewind() {
    uf.stat_num = 0;
    uf.cur_pos = -1;
    uf.in_step = true;
    if (!seek_to(0, 0)) {
        uf.in_step = false;
        return -1;
    }
    const char* p = nullptr;
    size_t n = 0;
    for (int k = uf.file_type >= 3 ? 2 : 1; k > 0 && next_line(&p, &n); k--) {
    }
    return 0;
}

// ---- passing over a malformed record ----

bool has_end_mark(int type) { return type == 4 || type == 5; }

// What the search for the next record needs of a line: its first word (cut
// after kWordLen + 1 characters) and whether it holds the end mark "$".
struct LineLook {
    bool word = false;
    bool end_mark = false;
    char first[kWordLen + 2] = "";
};

LineLook look(const char* p, size_t n) {
    LineLook l;
    size_t i = 0;
    while (i < n) {
        while (i < n && is_space(p[i])) i++;
        if (i == n) break;
        const size_t b = i;
        while (i < n && !is_space(p[i])) i++;
        if (!l.word) {
            const size_t k = std::min(i - b, sizeof l.first - 1);
            std::memcpy(l.first, p + b, k);
            l.first[k] = '\0';
            l.word = true;
        }
        if (i - b == 1 && p[b] == '$') l.end_mark = true;
    }
    return l;
}

// Whether a word can only be a station word: no data place of a record
// takes it (a group, "X", "$", a number). In type 5 the station word holds
// ":", which no data word does.
bool station_only(int type, const char* w) {
    if (type == 5) return std::strchr(w, ':') != nullptr;
    float f = 0;
    return !(is_x(w) || std::strcmp(w, "$") == 0 || ph_form(w) || td_form(w) || wd_form(w) || float_word(w, &f));
}

// Whether a whole record reads from `pos` (after `line` lines); the read
// position is then left anywhere.
bool reads_whole(long pos, long line, UPA_report* scratch) {
    if (!seek_to(pos, line)) return false;
    UPA_initialize(scratch);
    Fault quiet;
    return read_record(uf.file_type, scratch, &quiet) == 1;
}

enum class Next { found, end, unknown };

// The record after the malformed one that begins at `start` (after `line`
// lines) and failed at line `failed`: found (the read position at it),
// none before the end of the file, or unknown (the file cannot be read
// again, or, in a layout without an end mark, a line from which a whole
// record reads begins with a word that data may begin with and is no data
// the malformed record was read through: `*unsure` is then that line).
//
// A line begins the record when a whole record reads from it and its first
// word is a station word no data place takes, or the line follows an end
// mark. One whose first word may be data and which follows no end mark
// (a station that is a number, after a record that lost its end mark) is
// taken only where the malformed record failed on it: a line the malformed
// record was read through is data of it, even where a whole record reads
// from it (a word lost shifts the groups).
Next find_next(long start, long line, long failed, UPA_report* scratch, long* unsure) {
    *unsure = 0;
    const int type = uf.file_type;
    if (!seek_to(start, line)) return Next::unknown;
    bool past_first = false;  // past the malformed record's first line
    bool ended = false;       // the last line with words holds the end mark
    for (;;) {
        const long pos = uf.lines.tell();
        const long at = uf.line_no;
        const char* p = nullptr;
        size_t n = 0;
        if (!next_line(&p, &n)) return Next::end;
        const LineLook l = look(p, n);
        if (!l.word) continue;
        if (!past_first) {
            past_first = true;
            ended = l.end_mark && has_end_mark(type);
            continue;
        }
        const bool station = station_only(type, l.first);
        // A line whose first word may be data counts only where the
        // malformed record failed on it or, without an end mark, after that.
        const bool may_begin = station || ended || (has_end_mark(type) ? at + 1 == failed : at + 1 >= failed);
        bool begins = ended && station;
        // A type-5 record begins with its station word; in the other types
        // any word can be one.
        if (!begins && (type != 5 || station) && may_begin) {
            const bool whole = reads_whole(pos, at, scratch);
            if (whole && !station && !ended && !has_end_mark(type)) {
                *unsure = at + 1;
                return Next::unknown;
            }
            begins = whole;
            if (!seek_to(pos, at) || (!begins && !next_line(&p, &n))) return Next::unknown;
        }
        if (begins) return seek_to(pos, at) ? Next::found : Next::unknown;
        ended = l.end_mark && has_end_mark(type);
    }
}

// Tells a malformed record once while the file is open.
void tell_malformed(int rec, const char* id, const Fault& f, Next next, long unsure) {
    if (f.start_line <= uf.told_line) return;
    uf.told_line = f.start_line;
    char who[kIdLen + 40];
    if (id[0] != '\0')
        std::snprintf(who, sizeof who, "station %s, line %ld", id, f.start_line);
    else
        std::snprintf(who, sizeof who, "line %ld", f.start_line);
    char after[200] = "it is passed over";
    if (next == Next::unknown && unsure > 0)
        std::snprintf(after, sizeof after,
                      "the record after it cannot be told from data (a record reads from line %ld, which begins "
                      "with a word data may begin with): the file is read no further",
                      unsure);
    else if (next == Next::unknown)
        std::snprintf(after, sizeof after, "the file cannot be read again to find the record after it: the file is "
                      "read no further");
    MESS_print(M_ERROR, "UPA_read: record %d (%s) %s; %s\n", rec, who, f.text, after);
}

// Reads the record at the read position, number rec, into r (cleared):
// 1 done (*start where it began), 0 at the end of the file, -1 for a
// malformed record, told, with the read position at the record after it,
// -2 for one after which the file is read no further.
int read_next(int rec, UPA_report* r, long* start) {
    *start = uf.lines.tell();
    const long line = uf.line_no;
    Fault fault;
    const int got = read_record(uf.file_type, r, &fault);
    if (got >= 0) return got;
    UPA_report scratch;
    scratch.type = 0;
    long unsure = 0;
    const Next next = find_next(*start, line, fault.fail_line, &scratch, &unsure);
    tell_malformed(rec, r->id, fault, next, unsure);
    uf.bad_rec = rec;
    zor_strlcpy(uf.bad_id, r->id, sizeof uf.bad_id);
    if (next != Next::unknown) return -1;
    uf.stopped = rec;
    zor_strlcpy(uf.stopped_id, r->id, sizeof uf.stopped_id);
    uf.in_step = false;
    return -2;
}

int text_read(UPA_report* report, int rep_type, int n) {
    if (n < 0) return -1;
    uf.bad_rec = -1;
    uf.bad_id[0] = '\0';
    // Past a record after which the file is read no further.
    if (uf.stopped >= 0 && n > uf.stopped) {
        uf.bad_rec = uf.stopped;
        zor_strlcpy(uf.bad_id, uf.stopped_id, sizeof uf.bad_id);
        return -1;
    }
    if (!uf.in_step || n < uf.stat_num || n == 0) {
        if (text_rewind() != 0) return -1;
    } else if (n == uf.stat_num && uf.cur_pos >= 0) {
        if (!seek_to(uf.cur_pos, uf.cur_line)) return -1;
        uf.cur_pos = -1;
    } else if (uf.cur_pos >= 0) {
        uf.stat_num++;  // the record last read has been passed
        uf.cur_pos = -1;
    }
    UPA_report scratch;
    scratch.type = 0;
    long start = -1;
    while (uf.stat_num < n) {
        UPA_initialize(&scratch);
        const int got = read_next(uf.stat_num, &scratch, &start);
        if (got == 0 || got == -2) {
            if (got == 0) uf.bad_rec = -1;
            return -1;
        }
        uf.stat_num++;  // read, or malformed and passed over
    }
    UPA_initialize(report);
    const long line = uf.line_no;
    UPA_report* into = rep_type == UPA_REQ_ALL ? report : &scratch;
    if (into == &scratch) UPA_initialize(&scratch);
    const int got = read_next(n, into, &start);
    if (got <= 0) {
        if (got < 0 && into == &scratch) copy_station(&scratch, report);  // whose record it is
        if (got == 0) uf.bad_rec = -1;
        if (got == -1) uf.stat_num = n + 1;  // at the record after it
        return -1;
    }
    uf.cur_pos = start;
    uf.cur_line = line;
    uf.bad_rec = -1;
    if (into == &scratch) take_request(uf.file_type, rep_type, &scratch, report);
    return 0;
}

// ---- writing ----

// Writes the group last encoded and a separator.
void put_group(const char* sep) { std::fprintf(uf.stream, "%s%s", UPA_encd_str(), sep); }

void put_triple(const UPA_man& m, const char* sep) {
    encd_ph(m.p, m.h);
    put_group(" ");
    encd_td(m.t, m.td);
    put_group(" ");
    encd_wd(m.dir, m.spd);
    put_group(sep);
}

// The whole part; a value beyond an int (data may hold any) the nearest
// end, NaN 0.
int whole(double x) { return zor_to_int(x, 0); }

// A pressure a sounding level can have: the writers leave any other out, as
// the readers take it as missing.
bool level_pressure(float p) { return p > 0 && p <= UPA_MAX_PRES; }

// Whether a significant level after the first is left out: its pressure is
// mandatory and its mandatory slot has a height.
bool dropped_sig(const UPA_report* r, int i) {
    if (i == 0) return false;
    int slot = UPA_mandatory(r->sig[i].p);
    return slot != 0 && r->man[slot].h != ZOR_MISS_F;
}

int clamp_count(int n, int max) { return std::clamp(n, 0, max); }

void write_old(int type, UPA_report* r) {
    OldLayout lay = old_layout(type);
    std::fprintf(uf.stream, "%s ", r->id);
    for (int i = 0; i < lay.num_slots; i++) {
        int slot = lay.slots[i];
        put_triple(r->man[slot], slot == 5 || slot == 11 ? "\n" : " ");
    }

    // Significant levels down to the layout's floor.
    int nsig = clamp_count(r->numsig, UPA_SIG_NUM);
    UPA_sig kept[21];
    int count = 0;
    for (int i = 0; i < nsig && count < lay.max_sig; i++) {
        const UPA_sig& s = r->sig[i];
        if (!level_pressure(s.p) || s.p < lay.sig_floor || dropped_sig(r, i)) continue;
        kept[count++] = s;
    }
    if (count == 0 && level_pressure(r->man[0].p)) {
        kept[count++] = {r->man[0].p, r->man[0].t, r->man[0].td};
        // An empty list takes the surface; a list of levels that the layout
        // cannot hold stays as it is.
        if (nsig == 0) {
            r->sig[0] = kept[0];
            r->numsig = 1;
        }
    }
    std::fprintf(uf.stream, "%2d ", count);
    for (int i = 0; i < lay.max_sig; i++) {
        if (i < count) {
            encd_td(kept[i].t, kept[i].td);
            std::fprintf(uf.stream, "%3.3d %s", whole(kept[i].p) % 1000, UPA_encd_str());
        } else {
            std::fprintf(uf.stream, "000 00000");
        }
        std::fputs(i % 7 == 6 ? "\n" : " ", uf.stream);
    }

    // Winds in their height slots; the last one of a slot wins.
    UPA_wnd slot_wind[21];
    for (int i = 0; i < lay.num_wind; i++) slot_wind[i] = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    int nwnd = clamp_count(r->numwnd, UPA_WND_NUM);
    for (int i = 0; i < nwnd; i++) {
        float h = r->wnd[i].h;
        if (h == ZOR_MISS_F || h < 0) continue;
        int slot = -1;
        if (h <= 10000) {
            slot = whole(h / 1000);
        } else {
            for (int k = 0; k < lay.num_wind; k++)
                if (h == lay.wind[k] * 1000.0f) slot = k;
        }
        if (slot >= 0) slot_wind[slot] = r->wnd[i];
    }
    for (int i = 0; i < lay.num_wind; i++) {
        encd_wd(slot_wind[i].dir, slot_wind[i].spd);
        put_group(i == 10 || i == 20 || (type == 1 && i == 15) ? "\n" : " ");
    }
}

void put_sig_pressure(float p) {
    if (p >= 1000)
        std::fprintf(uf.stream, "%3.3d ", whole(p) % 1000);
    else if (p >= 10)
        std::fprintf(uf.stream, "%3d ", whole(p));
    else
        std::fprintf(uf.stream, "%3.1f ", p);
}

void write_own(int type, UPA_report* r) {
    if (type == 5) {
        std::fprintf(uf.stream, "%5.5d:%s", r->wmo, r->id);
        if (r->lat != ZOR_MISS_F) std::fprintf(uf.stream, ":%.2f:%.2f", r->lat, r->lon);
        std::fputc(' ', uf.stream);
    } else {
        std::fprintf(uf.stream, "%s ", r->id);
    }
    for (int slot = 1; slot <= 16; slot++) {
        if (type == 3 && slot == 2 && r->man[2].p == ZOR_MISS_F) continue;
        bool end = type == 3 ? (slot == 5 || slot == 9 || slot == 13) : slot % 4 == 0;
        put_triple(r->man[slot], end ? "\n" : " ");
    }
    // Levels above 10 mb, while their pressures are known; a pressure that
    // the one-digit form cannot carry ends them.
    auto high = [r](int k) { return k <= 21 && r->man[k].p != ZOR_MISS_F && r->man[k].p >= 1 && r->man[k].p < 10; };
    for (int k = 17; high(k); k++) put_triple(r->man[k], high(k + 1) ? " " : "\n");

    const UPA_man& trop = r->man[UPA_MAN_TROP];
    if (level_pressure(trop.p)) {
        std::fprintf(uf.stream, "88%3.3d ", whole(trop.p) % 1000);
        encd_td(trop.t, trop.td);
        put_group(" ");
        encd_wd(trop.dir, trop.spd);
        put_group(" ");
    } else {
        std::fputs("X X X ", uf.stream);
    }
    const UPA_man& mw = r->man[UPA_MAN_MWND];
    if (level_pressure(mw.p)) {
        std::fprintf(uf.stream, "77%3.3d ", whole(mw.p) % 1000);
        encd_wd(mw.dir, mw.spd);
        put_group("\n");
    } else {
        std::fputs("X X\n", uf.stream);
    }

    UPA_fill_sig_sfc(r);
    int nsig = clamp_count(r->numsig, UPA_SIG_NUM);
    int count = 0;
    // A level without a pressure it can have cannot be placed.
    auto left_out = [r](int i) { return dropped_sig(r, i) || !level_pressure(r->sig[i].p); };
    for (int i = 0; i < nsig && (type != 3 || count < 28); i++) {
        if (left_out(i)) continue;
        bool last = true;
        for (int k = i + 1; k < nsig && last; k++) last = left_out(k);
        put_sig_pressure(r->sig[i].p);
        encd_td(r->sig[i].t, r->sig[i].td);
        put_group(count % 7 == 6 && (type == 3 || !last) ? "\n" : " ");
        count++;
    }
    if (type == 3) {
        for (; count < 28; count++) std::fputs(count % 7 == 6 ? "X\n" : "X ", uf.stream);
    } else {
        std::fputs("X\n", uf.stream);
    }

    // Winds at known heights, in thousands of feet.
    int nwnd = clamp_count(r->numwnd, UPA_WND_NUM);
    int written[UPA_WND_NUM];
    int nw = 0;
    // Heights in feet; one no level can have is left out.
    for (int i = 0; i < nwnd && (type != 3 || nw < 28); i++)
        if (r->wnd[i].h != ZOR_MISS_F && std::fabs(r->wnd[i].h) <= UPA_MAX_HEIGHT / 0.3048f) written[nw++] = i;
    for (int k = 0; k < nw; k++) {
        const UPA_wnd& v = r->wnd[written[k]];
        std::fprintf(uf.stream, "%2.2d ", whole((v.h + 1) / 1000));
        encd_wd(v.dir, v.spd);
        if (type == 3)
            put_group(k % 7 == 6 ? "\n " : " ");
        else
            put_group(k % 7 == 6 && k != nw - 1 ? "\n" : " ");
    }
    if (type == 3) {
        for (int k = nw; k < 28; k++) std::fputs(k % 7 == 6 ? "X\n" : "X ", uf.stream);
    } else {
        std::fputs("$\n", uf.stream);
    }
}

// Whether the identifier can be one word of a text record.
bool id_writable(int type, const char* id) {
    if (id[0] == '\0') return false;
    for (const char* p = id; *p; p++)
        if (std::isspace(static_cast<unsigned char>(*p)) || (type == 5 && *p == ':')) return false;
    return true;
}

// Closes the stream; false when a written one did not reach its end
// (FILE_close_out has told why, and left no cut file).
bool close_stream() {
    if (uf.stream == nullptr) return true;
    bool ok = true;
    if (FILE_is_out(uf.stream)) {
        ok = FILE_close_out(uf.stream, "UPA_close", 1) == 0;
    } else {
        switch (uf.stream_kind) {
        case StreamKind::std_stream:
            std::fflush(uf.stream);
            break;
        case StreamKind::file:
            std::fclose(uf.stream);
            break;
        }
    }
    uf.stream = nullptr;
    uf.lines.attach(nullptr);
    return ok;
}

}  // namespace

void UPA_reset_read_module() {
    if (is_cdf(uf.file_type)) UPA_cdf_close(uf.cdf_handle);
    close_stream();
    UPA_cdf_reset();
    uf = OpenFile{};
}
ZOR_RESET_REGISTER(1010, UPA_reset_read_module)

int UPA_file_type() { return uf.file_type; }

void UPA_fill_sig_sfc(UPA_report* r) {
    if (r->man[0].p != ZOR_MISS_F && r->numsig == 0) {
        r->sig[0] = {r->man[0].p, r->man[0].t, r->man[0].td};
        r->numsig = 1;
    }
}

void UPA_fill_wnd_sfc(UPA_report* r) {
    if (r->man[0].p != ZOR_MISS_F && r->numwnd == 0) {
        r->wnd[0] = {0, r->man[0].dir, r->man[0].spd};
        r->numwnd = 1;
    }
}

namespace {

// The old layout a record's second line tells by the number it begins
// with: a significant count (below 22) in type 1, a pressure-height group
// in type 2; 0 for a line that begins with no number or with a word of
// neither length.
int old_type_by(const char* p, size_t n) {
    const LineLook l = look(p, n);
    const size_t len = std::strlen(l.first);
    int v = 0;
    if (!l.word || len == 4 || len > 5 || std::sscanf(l.first, "%2d", &v) != 1) return 0;
    return v < 22 ? 1 : 2;
}

// The type of an old-layout file, its header line read: told by line 3,
// the first record's second line (either type for a file of the header
// alone); where that line tells nothing (the first record damaged), by the
// second line of the next record that begins at a line start with its
// station word; -1 when none tells.
int old_type(TextLines& lines) {
    const char* p = nullptr;
    size_t n = 0;
    if (!skip_line(lines) || !lines.raw(&p, &n)) return 1;
    int type = old_type_by(p, n);
    bool after_station = station_only(1, look(p, n).first);  // line 3 may begin the next record
    while (type == 0 && lines.raw(&p, &n)) {
        const LineLook l = look(p, n);
        if (!l.word) continue;
        if (after_station) type = old_type_by(p, n);
        after_station = station_only(1, l.first);
    }
    return type == 0 ? -1 : type;
}

}  // namespace

int UPA_chktype(const char* filename) {
    // A standard stream cannot be looked at without consuming it, nor a FIFO
    // or a device, which may also never end.
    if (filename == nullptr || FILE_is_stdio(filename) || FILE_is_fifo(filename) || FILE_is_device(filename))
        return -1;
    FILE* f = FILE_open(filename, "rb");
    if (f == nullptr) return -1;
    // Line 1 (its first UPA_DATIM_LEN characters) and its first word, at
    // most 9 characters.
    TextLines lines(f);
    char head[UPA_DATIM_LEN] = "";
    line_start(lines, head, sizeof head);
    char word[10] = "";
    int n = 0;
    const char* at = head;
    while (*at == ' ' || *at == '\t') at++;
    while (*at != '\0' && !std::isspace(static_cast<unsigned char>(*at))) {
        if (n < 9) word[n++] = *at;
        at++;
    }
    word[n] = '\0';
    if (std::strncmp(word, "ZORUPA", 6) == 0) {
        std::fclose(f);
        if (n == 7 && word[6] == '+') return 4;
        if (n == 7 && word[6] == 'x') return 5;
        return 3;
    }
    if (word[0] == '0' || word[0] == '1' || word[0] == '2') {
        // The old layouts begin with the date label ("12Z 15 MAY 24"): a
        // table of numbers that merely begins with such a digit is none.
        Date date;
        DATE_decode_label(head, &date);
        const int type = date.year == ZOR_MISS || date.month < 1 || date.month > 12 ? -1 : old_type(lines);
        std::fclose(f);
        return type;
    }
    std::fclose(f);
    if (word[0] == 'C') return UPA_cdf_kind(filename);
    return -1;
}

int UPA_open(const char* filename, int f_access, int* f_type) {
    // The access is remembered also when the open fails, unless a file is
    // still open: that one stays readable as it was.
    if (uf.file_type == 0) uf.file_access = f_access;
    if (filename == nullptr || f_type == nullptr || (f_access != 0 && f_access != 1)) return -1;
    int type = *f_type;
    if (type == 0) {
        if (f_access != 0) return -1;
        type = UPA_chktype(filename);
    }
    bool text = is_text(type) || type == 51;
    if (!text && type != 41 && !is_cdf(type)) return -1;

    int handle;
    FILE* f = nullptr;
    if (is_cdf(type)) {
        handle = UPA_cdf_open(filename, f_access);
        if (handle < 0) return -1;
    } else {
        const char* mode = text ? (f_access == 0 ? "r" : "w") : (f_access == 0 ? "rb" : "wb");
        f = f_access == 0 ? FILE_open(filename, mode) : FILE_open_out(filename, mode);
        if (f == nullptr) return -1;
        handle = fileno(f);
    }
    // One file at a time: the one still open is closed.
    if (uf.file_type != 0) UPA_close(uf.cdf_handle);
    if (is_cdf(type)) {
        uf.cdf_handle = handle;
    } else {
        uf.stream = f;
        uf.lines.attach(f_access == 0 && text ? f : nullptr);
        uf.stream_kind = FILE_is_stdio(filename) ? StreamKind::std_stream : StreamKind::file;
    }
    uf.file_type = type;
    uf.file_access = f_access;
    *f_type = type;
    uf.stat_num = 0;
    uf.cur_pos = -1;
    uf.in_step = true;
    forget_faults();
    return handle;
}

int UPA_getinfo(int cvt_fd, UPA_info* info) {
    (void)cvt_fd;
    if (info == nullptr) return 1;
    if (is_cdf(uf.file_type)) return UPA_cdf_getinfo(uf.cdf_handle, uf.file_type, info);
    if (!is_text(uf.file_type) || uf.file_access != 0) return 1;
    info->datim[0] = '\0';
    if (seek_to(0, 0)) {
        if (uf.file_type >= 3 && skip_line(uf.lines)) uf.line_no++;
        if (line_start(uf.lines, info->datim, UPA_DATIM_LEN)) uf.line_no++;
    }
    DATE_decode_label(info->datim, &info->date);
    uf.stat_num = 0;
    uf.cur_pos = -1;
    uf.in_step = true;
    return 0;
}

int UPA_putinfo(int cvt_fd, UPA_info* info) {
    (void)cvt_fd;
    if (info == nullptr || uf.file_type == 0 || uf.file_access != 1) return -1;
    char datim[UPA_DATIM_LEN];
    std::snprintf(datim, sizeof datim, "%.*s", UPA_DATIM_LEN - 1, info->datim);
    switch (uf.file_type) {
    case 1:
    case 2:
        std::fprintf(uf.stream, "%s\n", datim);
        break;
    case 3:
    case 4:
    case 5:
        std::fprintf(uf.stream, "%s\n%s\n", uf.file_type == 3 ? "ZORUPA" : uf.file_type == 4 ? "ZORUPA+" : "ZORUPAx", datim);
        break;
    case 41:
        return UPA_bin_putinfo(uf.stream, info);
    case 51:
        return UPA_xml_putinfo(uf.stream, info);
    case 11:
    case 12:
        return UPA_cdf_putinfo(uf.cdf_handle, uf.file_type, info);
    default:
        return -1;
    }
    return std::ferror(uf.stream) ? -1 : 0;
}

int UPA_rewind(int cvt_fd) {
    (void)cvt_fd;
    if (is_cdf(uf.file_type)) {
        uf.stat_num = 0;
        return 0;
    }
    if (!is_text(uf.file_type) || uf.file_access != 0) return -1;
    return text_rewind();
}

int UPA_read(int cvt_fd, UPA_report* report, int rep_type, const int* statnum) {
    (void)cvt_fd;
    if (report == nullptr || statnum == nullptr || uf.file_access != 0) return -1;
    if (is_cdf(uf.file_type)) return UPA_cdf_read(uf.cdf_handle, uf.file_type, report, rep_type, *statnum);
    if (!is_text(uf.file_type)) return -1;
    return text_read(report, rep_type, *statnum);
}

int UPA_read_fault(char* id, int size) {
    if (uf.bad_rec < 0 || !is_text(uf.file_type)) return -1;
    if (id != nullptr && size > 0) zor_strlcpy(id, uf.bad_id, size);
    return uf.bad_rec;
}

int UPA_write(int cvt_fd, UPA_report* report, int rep_type, int* statnum) {
    (void)cvt_fd;
    (void)rep_type;
    if (report == nullptr || statnum == nullptr || uf.file_type == 0 || uf.file_access != 1) return -1;
    if (is_cdf(uf.file_type)) return UPA_cdf_write(uf.cdf_handle, uf.file_type, report, *statnum);
    if (uf.file_type == 41) return UPA_bin_write(uf.stream, report);
    if (uf.file_type == 51) {
        UPA_fill_wnd_sfc(report);
        if (UPA_xml_write(uf.stream, report) != 0) return -1;
        (*statnum)++;
        return 0;
    }
    if (!id_writable(uf.file_type, report->id)) {
        MESS_print(M_ERROR, "UPA_write: station identifier \"%s\" cannot be written as one word\n", report->id);
        return -1;
    }
    UPA_fill_wnd_sfc(report);
    if (is_old(uf.file_type))
        write_old(uf.file_type, report);
    else
        write_own(uf.file_type, report);
    if (std::ferror(uf.stream)) {
        MESS_print(M_ERROR, "UPA_write: write error\n");
        return -1;
    }
    (*statnum)++;
    return 0;
}

int UPA_close(int cvt_fd) {
    if (uf.file_type == 0) return -1;
    (void)cvt_fd;
    bool ok = true;
    if (is_cdf(uf.file_type)) {
        ok = UPA_cdf_close(uf.cdf_handle) == 0;
        uf.cdf_handle = -1;
    } else {
        if (uf.file_type == 51 && uf.file_access == 1) UPA_xml_close(uf.stream);
        ok = close_stream();
    }
    uf.file_type = 0;
    uf.stat_num = 0;
    uf.cur_pos = -1;
    uf.in_step = true;
    forget_faults();
    return ok ? 0 : -1;
}
