// WMO GRID character code files (type 22), read only: one gridded
// bulletin on one of twelve 5-degree latitude/longitude areas. Words of
// digits give the identification groups and the data description, then 15
// rows of 19 coded values follow. A wind grid is served as two records, its
// u component (record 0) and its v component (record 1); any other grid is
// record 0 alone.
//
// A file that begins with the word "GRID" carries that word as a marker
// before the identification: the area word is the word after it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

constexpr int kNx = 19;
constexpr int kNy = 15;
constexpr size_t kWordMax = 40;  // longer words are no part of this code

const char* file_name(const GRD_file* gf) { return gf->name[0] != '\0' ? gf->name : "-"; }

// Centre of each area and whether its first file row is the bottom one.
struct Area {
    float clat, clon;
    bool bottom_first;
};
const Area kAreas[12] = {
    {55, -45, true},   {55, -135, true},   {55, 135, true},   {55, 45, true},
    {0, -45, false},   {0, -135, false},   {0, 135, false},   {0, 45, false},
    {-55, -45, false}, {-55, -135, false}, {-55, 135, false}, {-55, 45, false},
};

// What one bulletin says; every field starts afresh for each record.
struct Bulletin {
    int source = ZOR_MISS;
    int area = ZOR_MISS;
    int var = ZOR_MISS;
    int ltype = ZOR_MISS;
    int level = ZOR_MISS;
    int time = 0;
    int year = ZOR_MISS;   // two digits as coded
    int month = ZOR_MISS;
    int day = ZOR_MISS;
    int hour = ZOR_MISS;
    int sign_mode = 0;
    int digits = 0;
    double scale = 1;
    double reference = 0;
};

// Reading words and values, with the reason of the first failure.
class Reader {
  public:
    explicit Reader(FILE* f) : f_(f) {}

    // The next white-space separated word; false at the end of the file or
    // for an overlong word.
    bool word(std::string& out) {
        out.clear();
        int c;
        while ((c = std::getc(f_)) != EOF && std::isspace(c)) {
        }
        if (c == EOF) return fail("the bulletin ends early");
        while (c != EOF && !std::isspace(c)) {
            if (out.size() >= kWordMax) return fail("a word is too long");
            out.push_back(static_cast<char>(c));
            c = std::getc(f_);
        }
        return true;
    }

    // One coded value: a sign digit in sign mode 1, then `digits` digits,
    // white space allowed before it (values may also be packed together).
    bool value(int sign_mode, int digits, long* n) {
        int c;
        while ((c = std::getc(f_)) != EOF && std::isspace(c)) {
        }
        bool negative = false;
        if (sign_mode == 1) {
            if (c == EOF) return fail("the values end early");
            if (!std::isdigit(c)) return fail("a value holds a letter");
            negative = c == '1';
            c = std::getc(f_);
        }
        long v = 0;
        for (int i = 0; i < digits; i++) {
            if (c == EOF) return fail("the values end early");
            if (!std::isdigit(c)) return fail("a value holds a letter");
            v = v * 10 + (c - '0');
            if (i + 1 < digits) c = std::getc(f_);
        }
        *n = negative ? -v : v;
        return true;
    }

    bool fail(const char* why) {
        if (why_ == nullptr) why_ = why;
        return false;
    }
    const char* why() const { return why_ != nullptr ? why_ : "the bulletin is damaged"; }

  private:
    FILE* f_;
    const char* why_ = nullptr;
};

bool all_digits(const std::string& w) {
    if (w.empty()) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The number made of characters a to b of a group word.
int digits_of(const std::string& w, size_t a, size_t b) {
    int v = 0;
    for (size_t i = a; i <= b && i < w.size(); i++) v = v * 10 + (w[i] - '0');
    return v;
}

// A group word: only digits and at least `len` of them.
bool group(Reader& in, const std::string& w, size_t len) {
    if (!all_digits(w)) return in.fail("a group holds a letter");
    if (w.size() < len) return in.fail("a group is too short");
    return true;
}

double scale_of(int digit) {
    static const double scales[] = {1, 0.1, 0.01, 0.001, 0.0001, 10, 100, 1000, 10000, 100000};
    return digit >= 1 && digit <= 9 ? scales[digit] : 1;
}

// The identification and data description from the start of the file;
// `w` is left holding the first word of the first row. With `header` the
// reading stops after the identification groups.
bool read_head(Reader& in, Bulletin& b, std::string& w, bool header) {
    if (!in.word(w)) return false;
    if (w == "GRID" && !in.word(w)) return false;
    if (!group(in, w, 5)) return false;
    b.source = digits_of(w, 0, 1);
    b.area = digits_of(w, 2, 4);
    for (int i = 0; i < 3; i++)
        if (!in.word(w)) return false;
    // w: the word after the two ignored ones.
    if (w[0] == '1') {
        if (!group(in, w, 3)) return false;
        b.var = digits_of(w, 1, 2);
        if (!in.word(w)) return false;
    }
    if (w[0] == '2') {
        if (!group(in, w, 3)) return false;
        b.ltype = 10;
        b.level = digits_of(w, 1, 2) * 10;
        if (!in.word(w)) return false;
    }
    if (w[0] == '3') {
        if (!group(in, w, 3)) return false;
        b.level = digits_of(w, 1, 2) * 10;
        b.ltype = b.level == 0 ? 12 : 13;
        if (!in.word(w)) return false;
    }
    if (w[0] == '6') {
        if (!group(in, w, 5)) return false;
        b.year = digits_of(w, 1, 2);
        b.month = digits_of(w, 3, 4);
        if (!in.word(w)) return false;
    }
    if (w[0] == '7') {
        if (!group(in, w, 5)) return false;
        b.day = digits_of(w, 1, 2);
        b.hour = digits_of(w, 3, 4);
        if (!in.word(w)) return false;
    }
    if (w[0] == '8') {
        if (!group(in, w, 5)) return false;
        b.time = digits_of(w, 2, 4);
        if (!in.word(w)) return false;
    }
    if (header) return true;
    if (w[0] == '0' && !in.word(w)) return false;
    // One word passed over, then the data description.
    if (!in.word(w)) return false;
    if (w[0] == '1') {
        if (!group(in, w, 5)) return false;
        b.sign_mode = digits_of(w, 4, 4);
        if (!in.word(w)) return false;
    }
    if (w[0] == '2') {
        if (!group(in, w, 2)) return false;
        b.digits = digits_of(w, 1, 1) - (b.sign_mode == 1 ? 1 : 0);
        if (!in.word(w)) return false;
    }
    if (w[0] == '3') {
        if (!group(in, w, 2)) return false;
        b.scale = scale_of(digits_of(w, 1, 1));
        std::string ref;
        if (!in.word(ref)) return false;
        char* end = nullptr;
        b.reference = std::strtod(ref.c_str(), &end);
        if (end == ref.c_str() || *end != '\0' || !std::isfinite(b.reference))
            return in.fail("the reference value is not a number");
        if (!in.word(w)) return false;
    }
    if (b.digits < 3 || b.digits > 5) return in.fail("the digits per value are not 3 to 5");
    return true;
}

// Four-digit year of a two-digit one.
int full_year(int yy) { return yy < 0 ? yy : yy < 50 ? 2000 + yy : 1900 + yy; }

bool positionable(GRD_file* gf, const char* fn) {
    if (!GRD_is_sequential(gf)) return true;
    MESS_print(M_WARN, "%s: %s: WMO GRID files are read only from files that can be positioned\n", fn, file_name(gf));
    return false;
}

int wmo_getinfo(GRD_file* gf, GRD_info* info) {
    if (!positionable(gf, "GRD_getinfo")) return -1;
    std::rewind(gf->file);
    Reader in(gf->file);
    Bulletin b;
    std::string w;
    read_head(in, b, w, true);
    DATE_init(&info->date);
    info->date.year = full_year(b.year);
    info->date.month = b.month;
    info->date.day = b.day;
    info->date.hour = b.hour;
    info->grid_type = 0;
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label(&info->date, label);
    zor_strlcpy(info->datim, label, sizeof info->datim);
    zor_strlcpy(gf->datim, label, sizeof gf->datim);
    gf->date = info->date;
    std::rewind(gf->file);
    gf->num = 0;
    gf->cur_pos = 0;
    return 0;
}

int refuse(GRD_file* gf, const Reader& in) {
    MESS_print(M_WARN, "GRD_read: WMO GRID bulletin unreadable (%s) in grid file: %s\n", in.why(), file_name(gf));
    return -1;
}

int wmo_read(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum) {
    const int k = *grdnum == -1 ? gf->num : *grdnum;
    if (k < 0 || !positionable(gf, "GRD_read")) return -1;
    FILE* f = gf->file;
    gf->cur_pos = 0;
    std::rewind(f);
    Reader in(f);
    Bulletin b;
    std::string w;
    const bool head = read_head(in, b, w, false);
    if (!head) {
        std::rewind(f);
        return refuse(gf, in);
    }
    // Records: u and v of a wind grid, else the grid alone.
    const bool wind = b.var == 22;
    if (k > (wind ? 1 : 0)) {
        std::rewind(f);
        return -1;
    }
    gf->num = k;
    const long old_n = GRD_domain_points(grd->domain);
    grd->source = b.source;
    grd->model = b.source;
    grd->version = 1;
    grd->type = b.area + 70;
    grd->var = wind ? (k == 0 ? 23 : 24) : b.var;
    grd->ltype = b.ltype;
    grd->level = b.level;
    grd->time = b.time;
    double reference = b.var == 4 ? -b.reference : b.reference;
    reference *= b.scale;

    struct tm tm{};
    tm.tm_year = (b.year < 0 ? 1970 : full_year(b.year)) - 1900;
    tm.tm_mon = (b.month < 1 || b.month > 12 ? 1 : b.month) - 1;
    tm.tm_mday = b.day < 1 || b.day > 31 ? 1 : b.day;
    tm.tm_hour = b.hour < 0 || b.hour > 23 ? 0 : b.hour;
    long secs = DATE_num_sec_tm(&tm);
    DATE_get_gmdate(&secs, &grd->date);

    Domain& d = grd->domain;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.nx = kNx;
    d.ny = kNy;
    d.dx = d.dy = 5;
    const bool known_area = b.area >= 1 && b.area <= 12;
    if (known_area) {
        d.clat = kAreas[b.area - 1].clat;
        d.clon = kAreas[b.area - 1].clon;
        d.plon = d.clon;
    }
    if (rep_type == 1 || rep_type == 2) {
        if (grd->grid != nullptr && old_n != GRD_domain_points(d)) {
            std::free(grd->grid);
            grd->grid = nullptr;
        }
        std::rewind(f);
        return 0;
    }
    char label[VAR_LABEL_LEN] = "";
    VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, label);
    zor_strlcpy(grd->info, label, sizeof grd->info);
    char dlabel[DATE_LABEL_LEN] = "";
    DATE_make_label_for(grd->time, grd->model, static_cast<time_t>(secs), dlabel);
    zor_strlcpy(grd->datim, dlabel, sizeof grd->datim);
    if (!known_area) {
        std::free(grd->grid);
        grd->grid = nullptr;
        std::rewind(f);
        MESS_print(M_WARN, "GRD_read: WMO GRID area %d is not known in grid file: %s\n", b.area, file_name(gf));
        return -1;
    }

    float vals[kNx * kNy];
    const bool bottom_first = kAreas[b.area - 1].bottom_first;
    bool ok = true;
    for (int r = 0; r < kNy && ok; r++) {
        // w: the row's first word; its second is passed over.
        std::string skip;
        if (r > 0) ok = in.word(w);
        ok = ok && group(in, w, 1) && in.word(skip);
        if (!ok) break;
        float* row = vals + static_cast<size_t>(bottom_first ? kNy - 1 - r : r) * kNx;
        const bool single = w[0] == '9';
        for (int i = 0; i < kNx && ok; i++) {
            long n = 0;
            if (single && i > 0) {
                row[i] = row[0];
                continue;
            }
            ok = in.value(b.sign_mode, b.digits, &n);
            if (!ok) break;
            if (b.sign_mode == 3) n = -n;
            if (wind && !single) {
                const double dir = static_cast<double>(n / 100) * M_PI / 180.0;
                const double speed = static_cast<double>(n % 100);
                row[i] = static_cast<float>(k == 0 ? -speed * std::sin(dir) : -speed * std::cos(dir));
            } else {
                row[i] = static_cast<float>(reference + static_cast<double>(n) * b.scale);
            }
        }
    }
    std::rewind(f);
    if (!ok) {
        std::free(grd->grid);
        grd->grid = nullptr;
        return refuse(gf, in);
    }
    if (GRD_fit_values(grd, old_n) == nullptr) return -1;
    std::memcpy(grd->grid, vals, sizeof vals);
    *grdnum = k;
    return 0;
}

int wmo_rewind(GRD_file* gf) {
    gf->cur_pos = 0;
    return 0;
}

}  // namespace

namespace {

int wmo_identify(const unsigned char* b, size_t n) { return GRD_head_grid_code(b, n) ? 2 : 0; }

}  // namespace

const GRD_backend GRD_backend_wmo = {GRD_TYPE_WMO, 1, 0, wmo_identify, nullptr, wmo_getinfo, nullptr,
                                     wmo_read, nullptr, wmo_rewind, nullptr, nullptr, nullptr};
