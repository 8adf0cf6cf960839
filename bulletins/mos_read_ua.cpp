// Upper-air and extended-range MOS decoders.
//
// Upper-air MOS gives coded groups of two or three digits per 6-hour row,
// two stations side by side on each line (36 columns each). Extended-range
// MOS gives rows of day and night values separated by vertical bars. Both
// follow the reading protocol of the surface decoder: a station number per
// call, 0 for the first station, the same number again for the same station.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_read_ua_internal.h"
#include "bulletins/par_tool.h"
#include "bulletins/scanp.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"

namespace {

constexpr int kStationWidth = 36;  // columns of one upper-air station
constexpr int kUaStep = 6;         // hours between upper-air rows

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

// ---- upper air ----

const char kFirstLine[] = "%3s%*2c%2d%2d%2d %3d%2d %2d%2d%2d %2d%2d%2d%2d";
const char kRowLine[] = "%*2s%3d%2d%2d%2d %3d%2d %2d%2d%2d %2d%2d%2d%2d";

// Scans the station's part of line, from column c, in the first-line or
// the row layout into row i. A line that ends before column c gives nothing.
void scan_ua(char* line, int c, bool first, MOSU_report* r, int i) {
    if (static_cast<int>(std::strlen(line)) <= c) return;
    parse_param pp;
    std::memset(&pp, 0, sizeof pp);
    scanp_set(&pp, line);
    scanp_off(&pp, c);
    if (first) {
        char id[80] = "";
        scanp(&pp, kFirstLine, id, &r->rh[i][1], &r->rh[i][2], &r->rh[i][3], &r->vert[i], &r->li[i],
              &r->psl[i], &r->dir[i], &r->spd[i], &r->hght[i], &r->t[i][1], &r->t[i][2], &r->t[i][3]);
    } else {
        scanp(&pp, kRowLine, &r->prec[i], &r->rh[i][1], &r->rh[i][2], &r->rh[i][3], &r->vert[i], &r->li[i],
              &r->psl[i], &r->dir[i], &r->spd[i], &r->hght[i], &r->t[i][1], &r->t[i][2], &r->t[i][3]);
    }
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

// ---- extended range ----

// Reads numbers from s by a small format: "%d" a number (blanks before it
// skipped), a blank any run of blanks (also none), any other character
// itself. Stops at the first mismatch; returns the numbers read.
int scan_numbers(const char* s, const char* fmt, int* out, int max) {
    int n = 0;
    while (*fmt) {
        if (fmt[0] == '%' && fmt[1] == 'd') {
            while (*s == ' ' || *s == '\t') ++s;
            errno = 0;
            char* end = nullptr;
            long v = std::strtol(s, &end, 10);
            if (end == s) break;
            if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = v < 0 ? INT_MIN : INT_MAX;
            if (n < max) out[n++] = static_cast<int>(v);
            s = end;
            fmt += 2;
        } else if (*fmt == ' ') {
            while (*s == ' ' || *s == '\t') ++s;
            ++fmt;
        } else {
            if (*s != *fmt) break;
            ++s;
            ++fmt;
        }
    }
    return n;
}

const char kFormatA[] = "%d| %d %d| %d %d| %d %d| %d %d| %d %d| %d %d| %d %d| %d %d";
const char kFormatB[] = " | %d | %d | %d | %d | %d | %d | %d | %d";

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

void decode_ext_line(const char* line, MOSM_report* r) {
    int len = static_cast<int>(std::strlen(line));
    for (const ExtRow& row : kExtRows) {
        if (std::strncmp(line, row.label, row.len) != 0) continue;
        if (len <= row.col) continue;
        const char* s = line + row.col;
        int v[17];
        if (row.target == Target::pop24) {
            int n = scan_numbers(s, kFormatB, v, 8);
            for (int k = 0; k < n; ++k) r->pop24[k + 1] = v[k];
            continue;
        }
        int n = scan_numbers(s, kFormatA, v, 17);
        if (row.target == Target::extremes) {
            // Maximum of day 0, then minimum and maximum of days 1 to 7,
            // then the normal minimum and maximum.
            for (int k = 0; k < n; ++k) {
                if (k == 0)
                    r->max[0] = v[0];
                else if (k <= 14)
                    ((k % 2) ? r->min : r->max)[(k + 1) / 2] = v[k];
                else if (k == 15)
                    r->nmin[8] = v[k];
                else
                    r->nmax[8] = v[k];
            }
            continue;
        }
        // Half 1 of day 0, then halves 0 and 1 of days 1 to 8.
        int (*f)[2] = pair_field(r, row.target);
        for (int k = 0; k < n; ++k) {
            if (k == 0)
                f[0][1] = v[0];
            else
                f[(k + 1) / 2][(k + 1) % 2] = v[k];
        }
    }
}

int miss_above_900(int v) { return v > 900 ? ZOR_MISS : v; }

// Reads the remembered first line of a station again (line number 2 of
// the read); the next line number is 3.
bool reread_station(int ind, const Memory& m, char* line, int* k) {
    PAR_seek(ind, m.pos);
    if (PAR_read(ind, 0, 2, line) != 1) return false;
    *k = 3;
    return true;
}

// Moves on to the next line group. With `search` the product heading is
// searched at once; otherwise the blank line that ended the previous group
// is read past, and the heading searched when a product ended there. After
// a heading, `heading_lines` lines lead to the first station line. *k is
// the line number of the next read; false at the end of the data.
bool next_group(int ind, const char* pattern, bool search, int heading_lines, char* line, int* k) {
    int found = 0;
    if (search) {
        found = PAR_search(ind, pattern);
        if (found != 1) return false;
    }
    *k = 2;
    if (!search) {
        do {
            if (PAR_read(ind, 0, (*k)++, line) == -1) return false;
        } while (PAR_get_status(ind) == PAR_ST_BLANK);
        if (PAR_get_status(ind) & PAR_ST_NEW) {
            found = PAR_search(ind, pattern);
            if (found != 1) return false;
        }
    }
    if (found == 1) {
        for (int n = 0; n < heading_lines; ++n)
            if (PAR_read(ind, 0, (*k)++, line) == -1) return false;
    }
    return true;
}

}  // namespace

void MOS_ua_reset_module() {
    ua_mem = Memory{};
    ext_mem = Memory{};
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
        // After a heading: two more lines, then the first station line.
        bool search = *statnum == 0 || (PAR_get_status(ind) & PAR_ST_NEW);
        if (!next_group(ind, pattern, search, 3, line, &k)) return -1;
    } else {
        // The odd station shares the lines of the even one before it.
        if (!reread_station(ind, ua_mem, line, &k)) return -1;
    }

    ua_mem.num = *statnum;
    ua_mem.pos = PAR_get_pos(ind);
    const int len = static_cast<int>(std::strlen(line));
    const char* part = len > c ? line + c : "";
    MESS_print(M_DEBUG_A, "ID: %d %ld %s\n", PAR_get_status(ind), ua_mem.pos, part);
    report->id[0] = '\0';
    std::sscanf(part, "%3s", report->id);

    for (int i = 0; i < rows; ++i) report->hour[i] = kUaStep * i;

    int i = 0;
    if (len < c + 10 || line[c + 9] == ' ') {
        // The first line holds only the id: the rows follow on later lines.
        // A product end right after it ends the station.
        int r = PAR_read(ind, 0, k++, line);
        if (r == -1) return -1;
        if (r == 0) i = rows;
    } else {
        if (type == 26) scan_ua(line, c, true, report, 0);
        i = 1;
    }
    for (; i < rows; ++i) {
        int r = PAR_read(ind, 0, k++, line);
        if (r != 1) break;
        if (type == 26) scan_ua(line, c, false, report, i);
    }
    for (int row = 0; row < rows; ++row) unpack_ua_row(report, row);
    return 0;
}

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
        if (!next_group(ind, pattern, search, code == MOS_MRF ? 2 : 3, line, &k)) return -1;
    }
    ext_mem.num = *statnum;
    ext_mem.pos = PAR_get_pos(ind);
    MESS_print(M_DEBUG_A, "ID: %d %s\n", PAR_get_status(ind), line);
    report->id[0] = '\0';
    std::sscanf(line, "%4s", report->id);
    for (int i = 0; i < 8; ++i) report->day[i] = i;

    while (PAR_read(ind, 0, k++, line) == 1)
        if (type == 26) decode_ext_line(line, report);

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
    return 0;
}

ZOR_RESET_REGISTER(306, MOS_ua_reset_module)
