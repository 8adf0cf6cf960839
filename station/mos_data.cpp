// The MOS data source: the get_var, read_report and get_data operations of
// the station-data layer for surface, upper-air and extended-range MOS
// bulletins. read_report reads the next station block of the open bulletin
// file and finds its station in the station table; get_var names the
// variables a kind offers with their default units; get_data takes one
// variable's value, value pair or text for one report out of the decoded
// record, in the units the variable item asks for.
#include "foundation/start_path.h"
#include "station/mos_plt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bulletins/cty_tool.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_tool.h"
#include "bulletins/par_tool.h"
#include "foundation/calc.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/mos_plt_internal.h"
#include "station/raw_tool.h"

namespace {

constexpr float kKnot = 0.5144f;  // m/s per knot

// What the surface reports kept were decoded from: the file as it stood
// (its stamp), the model and the bulletin reader's settings.
struct DecodeKey {
    PAR_stamp stamp;
    int model = 0;
    int flag = 0, end = 0, skip = 0, output = 0;
    bool operator==(const DecodeKey&) const = default;
};

// The 21 rows of a surface report, hour to qsf12.
using Row = int (MOS_report::*)[25];
constexpr Row kRows[] = {
    &MOS_report::hour,  &MOS_report::t,     &MOS_report::td,     &MOS_report::w_dir, &MOS_report::w_spd,
    &MOS_report::pop6,  &MOS_report::pop12, &MOS_report::pot6,   &MOS_report::pot12, &MOS_report::post6,
    &MOS_report::post12, &MOS_report::ptype, &MOS_report::ext_t, &MOS_report::cover, &MOS_report::hght,
    &MOS_report::vis,   &MOS_report::obvis, &MOS_report::qpf6,   &MOS_report::qpf12, &MOS_report::qsf6,
    &MOS_report::qsf12,
};
constexpr int kRowCount = (int)std::size(kRows);

// A surface report as it is kept: its head, then the rows that hold a
// value, each over the columns up to the report's last value, in one byte
// a cell when every cell of the row fits (missing is -128), else in two.
// A bulletin's numbers have at most three digits and its letters are
// character codes, so most rows take one byte a cell, a third of the
// memory of the 16-bit rows of all 25 columns. Memory fresh to the
// process is dear: every page of it costs a fault.
struct KeptHead {
    char id[sizeof(MOS_report::id)];
    unsigned char cols;  // columns kept of each row
    int model, num;
    uint32_t present;    // rows kept
    uint32_t wide;       // rows kept in two bytes a cell
};
static_assert(kRowCount <= 32);
constexpr int kNarrowMiss = -128;

// A row's cells in one byte each and back. The bytes and the cells never
// overlap: said so, the loops take several cells a step.
void to_bytes(const int* __restrict row, int n, unsigned char* __restrict out) {
    for (int c = 0; c < n; c++) out[c] = (unsigned char)(row[c] == ZOR_MISS ? kNarrowMiss : row[c]);
}

void from_bytes(const unsigned char* __restrict in, int n, int* __restrict row) {
    for (int c = 0; c < n; c++) {
        const int v = (signed char)in[c];
        row[c] = v == kNarrowMiss ? ZOR_MISS : v;
    }
}

// Appends r in its kept form to out; false when a value does not fit 16
// bits.
bool pack(const MOS_report& r, std::vector<unsigned char>* out) {
    KeptHead h{};
    std::memcpy(h.id, r.id, sizeof h.id);
    h.model = r.model;
    h.num = r.num;
    int cols = 0;
    for (int i = 0; i < kRowCount; i++) {
        const int* row = r.*kRows[i];
        int last = 24;
        while (last >= 0 && row[last] == ZOR_MISS) last--;
        if (last < 0) continue;
        // The least and greatest value: a loop without branches, which
        // takes several cells a step.
        int lo = 0, hi = 0;
        for (int c = 0; c <= last; c++) {
            const int v = row[c] == ZOR_MISS ? 0 : row[c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (lo < INT16_MIN || hi > INT16_MAX) return false;
        h.present |= 1u << i;
        if (lo <= kNarrowMiss || hi > INT8_MAX) h.wide |= 1u << i;
        cols = std::max(cols, last + 1);
    }
    h.cols = (unsigned char)cols;
    unsigned char buf[sizeof h + kRowCount * 25 * 2];
    unsigned char* o = buf;
    std::memcpy(o, &h, sizeof h);
    o += sizeof h;
    for (int i = 0; i < kRowCount; i++) {
        if ((h.present >> i & 1u) == 0) continue;
        const int* row = r.*kRows[i];
        if (h.wide >> i & 1u) {
            for (int c = 0; c < cols; c++, o += 2) {
                const int16_t v = (int16_t)row[c];
                std::memcpy(o, &v, 2);
            }
        } else {
            to_bytes(row, cols, o);
            o += cols;
        }
    }
    out->insert(out->end(), buf, o);
    return true;
}

// The kept report at *at into r, whose elevation (set by the station
// search after the decoding) stays; *at moves past it.
void unpack(const std::vector<unsigned char>& kept, size_t* at, MOS_report* r) {
    const unsigned char* p = kept.data() + *at;
    KeptHead h;
    std::memcpy(&h, p, sizeof h);
    p += sizeof h;
    std::memcpy(r->id, h.id, sizeof r->id);
    r->model = h.model;
    r->num = h.num;
    // Every row missing at once (they lie one after another), then the
    // cells kept.
    static_assert(offsetof(MOS_report, qsf12) + sizeof(MOS_report::qsf12) - offsetof(MOS_report, hour) ==
                  kRowCount * sizeof(MOS_report::hour));
    std::fill_n(r->hour, kRowCount * 25, ZOR_MISS);
    for (int i = 0; i < kRowCount; i++) {
        if ((h.present >> i & 1u) == 0) continue;
        int* row = r->*kRows[i];
        if (h.wide >> i & 1u) {
            for (int c = 0; c < h.cols; c++, p += 2) {
                int16_t v;
                std::memcpy(&v, p, 2);
                row[c] = v;
            }
        } else {
            from_bytes(p, h.cols, row);
            p += h.cols;
        }
    }
    *at = (size_t)(p - kept.data());
}

// The reading of the open bulletin file, and the surface reports decoded
// from it. A plot goes through the file's reports in passes (the file
// check, then the analysis and the drawing of every frame); a pass starts
// when the file is opened or rewound. The first pass over a file decodes
// it and keeps its reports; later passes take them from here while the
// file, the model and the reader's settings are those they were decoded
// with. A pipe or the standard input is read each time, as it comes.
struct Source {
    // Reports read from the open bulletin file since it was last at its
    // start. The bulletin readers take this count, not the running count
    // of the run: a count of 0 makes them search the file from its first
    // product, and the upper-air reader takes the parity of the count for
    // the half of the line group a station stands in, which a count
    // running on across a rewind would get wrong.
    int file_reads = 0;
    DecodeKey key;                   // what `kept` was decoded from
    bool complete = false;           // `kept` holds every report of the file
    std::vector<unsigned char> kept;  // the reports in their kept form, one after another
    long decodes = 0;                // passes that decoded the file
    // The pass under way.
    long starts = -1;                // MOS_get_start_count() when it began
    bool replay = false;             // it takes the kept reports
    bool keep = false;               // it decodes the file and keeps what it reads
    size_t next = 0;                 // where the next kept report it takes begins
    size_t index = 0;                // reports the pass has given out
    // The station table's answer for each kept report, in their order,
    // while the table stands as it was (its generation) for this model:
    // every pass over the kept reports looks up the same stations.
    struct Located {
        bool known = false;
        bool found = false;
        CTY_locate loc{};
    };
    std::vector<Located> located;
    long located_gen = -1;
    int located_model = -1;
};
constinit Source src;

// The stations a pass over the reports has given out. A bulletin file that
// reports a station again (feeds saved one after another repeat their
// reports many times) has each station plotted and analysed once, from
// its first report, the one a single-station lookup finds; the later ones
// are skipped and counted, and the count is told once per file.
struct Repeats {
    long starts = -1;                     // MOS_get_start_count() of the pass
    // Station ids given out in the pass; made by the first one, so that a
    // run reading no reports builds no set.
    std::unique_ptr<std::unordered_set<std::string>> used;
    long skipped = 0;                     // repeats skipped in the pass
    std::string told;                     // the file whose repeats were told
};
ZOR_CONSTINIT Repeats rep;

// A file changed so soon before its decoding began that a later change
// could leave its stamp as it was (file times follow a clock that lags by
// up to a tick) is decoded anew on every pass.
constexpr long long kSettleNs = 100 * 1000000LL;

long long now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// ---- helpers shared by the three kinds ----

// The item's variable name: the part before the first "-".
void item_name(const VAR_data* var, char* out, size_t size) {
    std::snprintf(out, size, "%.*s", static_cast<int>(std::strcspn(var->name, "-")), var->name);
}

float f_to_k(int t) { return t == ZOR_MISS ? ZOR_MISS_F : (static_cast<float>(t) - 32.0f) * 5.0f / 9.0f + 273.15f; }
float knt_to_ms(int s) { return s == ZOR_MISS ? ZOR_MISS_F : static_cast<float>(s) * kKnot; }
float as_float(int v) { return v == ZOR_MISS ? ZOR_MISS_F : static_cast<float>(v); }

// Wind components from a direction (degrees, from which the wind blows)
// and a speed in knots; missing unless both are present.
void wind_uv(float dir, int spd, float* u, float* v) {
    *u = *v = ZOR_MISS_F;
    if (dir == ZOR_MISS_F || spd == ZOR_MISS) return;
    const double rad = static_cast<double>(dir) * M_PI / 180.0;
    *u = static_cast<float>(-kKnot * spd * std::sin(rad));
    *v = static_cast<float>(-kKnot * spd * std::cos(rad));
}

// A wind direction turned to the grid at the value's station; missing
// where the station has no position (a grid direction needs one).
float grid_dir(float dir, const RAW_data* at) {
    if (dir == ZOR_MISS_F) return dir;
    if (at->x == ZOR_MISS_F || at->y == ZOR_MISS_F) return ZOR_MISS_F;
    return MAP_dir_adj(dir, at->x, at->y);
}

// The last of the first n columns whose hour is the item's forecast hour
// (time code modulo 1000); -1 when the bulletin has no such column.
int column_of(const int* hours, int n, int time) {
    if (time == ZOR_MISS) return -1;
    const int hour = time % 1000;
    int col = -1;
    for (int i = 0; i < n; i++)
        if (hours[i] == hour) col = i;
    return col;
}

// The value of column c, or, when it is missing, the value `step` columns on.
int or_later(const int* row, int c, int n, int step) {
    if (row[c] != ZOR_MISS) return row[c];
    return c + step < n ? row[c + step] : ZOR_MISS;
}

// A letter code as a one-character text; empty for a missing or blank code.
void letter_text(int code, char* out) {
    if (code == ZOR_MISS || code <= ' ' || code > 126) {
        out[0] = '\0';
        return;
    }
    out[0] = static_cast<char>(code);
    out[1] = '\0';
}

void set_text(RAW_data* data, const char* text) { zor_strlcpy(data->data, text, sizeof data->data); }

// Precipitation amounts come in hundredths of an inch (0.05, 1.50): their
// number format keeps the hundredths, where whole numbers would draw 0.05
// as "0". The item's own format, or a plot format, still decides.
constexpr const char* kAmountFormat = "%.2f";
void amount_format(RAW_data* data) { zor_strlcpy(data->format, kAmountFormat, sizeof data->format); }

// Default units, then conversion to the item's units. A single value is
// converted from the variable's unit; a wind pair keeps its direction and
// converts its speed.
void finish_units(VAR_data* var, RAW_data* data, const char* unit, bool pair) {
    if (unit[0] == '\0') return;
    if (var->units[0] == '\0') {
        zor_strlcpy(var->units, unit, sizeof var->units);
        return;
    }
    if (std::strcmp(var->units, unit) == 0) return;
    float& v = pair ? data->value[1] : data->value[0];
    if (v != ZOR_MISS_F) v = UNIT_cvt(v, unit, var->units);
}

// Whether this is the first report of station `id` the pass gives out;
// a repeat is counted.
bool first_report(const std::string& id) {
    if (MOS_get_start_count() != rep.starts) {
        rep.starts = MOS_get_start_count();
        if (rep.used) rep.used->clear();
        rep.skipped = 0;
    }
    if (!rep.used) rep.used = std::make_unique<std::unordered_set<std::string>>();
    if (rep.used->insert(id).second) return true;
    rep.skipped++;
    return false;
}

// What the station search found: 1 use the report, 0 skip it (a station
// the priority leaves out, or one the pass gave out before).
int by_priority(const CTY_locate* data) {
    const bool used = data->pr <= DOM_get_prior();
    mos_plt::found = used ? mos_plt::Found::used : mos_plt::Found::priority;
    if (!used) return 0;
    return first_report(std::string(data->id, strnlen(data->id, sizeof data->id))) ? 1 : 0;
}

// A report whose station is in the table of no domain: given out once a
// pass, without a position, when the station list lacks it (so that raw
// files keep it); else skipped (it lies outside the domain).
int not_placed(const char* id, CTY_locate* data) {
    if (!mos_plt::unplaced(id) || !first_report(id)) return 0;
    std::memset(data, 0, sizeof *data);
    zor_strlcpy(data->id, id, sizeof data->id);
    data->wmo = ZOR_MISS;
    data->x = data->y = data->el = ZOR_MISS_F;
    data->pr = ZOR_MISS;
    return DATA_REPORT_UNPLACED;
}

// The end of a pass over the reports: the repeats it skipped are told,
// once for each bulletin file. -1, the readers' end of the reports.
int end_of_reports() {
    const std::string file = mos_plt::file_name;
    if (rep.skipped > 0 && MOS_get_start_count() == rep.starts && rep.told != file) {
        rep.told = file;
        MESS_print(M_WARN, "%s: %ld repeated reports of stations skipped: each station is plotted from its first "
                   "report\n", file.c_str(), rep.skipped);
    }
    return -1;
}

// Notes the id a report's station is looked for by, before the search.
void note_search(const char* id, bool k_prefix) {
    zor_strlcpy(mos_plt::found_id, id, sizeof mos_plt::found_id);
    mos_plt::k_prefix = k_prefix;
    mos_plt::found = mos_plt::Found::not_in_table;
}

// Starts the count of reports of the file again when the file stands at
// its start (just opened or rewound).
void note_file_start() {
    if (mos_plt::cvt_fd == -1 || PAR_tell(mos_plt::cvt_fd) == 0) src.file_reads = 0;
}

// Starts a pass over the surface reports of the open file: from the kept
// reports when they are those of the file as it stands, else by decoding
// the file, keeping what it gives when it is read from its start.
void begin_surface_pass() {
    const int fd = mos_plt::cvt_fd;
    src.starts = MOS_get_start_count();
    src.next = 0;
    src.index = 0;
    DecodeKey now;
    const bool regular = fd != -1 && PAR_get_stamp(fd, &now.stamp) == 1;
    now.model = FLAG_get(FL_in_kind);
    now.flag = PAR_get_flag();
    now.end = PAR_get_end();
    now.skip = PAR_get_skip();
    now.output = PAR_get_output();
    src.replay = regular && src.complete && now == src.key;
    if (src.replay) return;
    src.key = now;
    src.complete = false;
    src.kept.clear();
    src.located.clear();
    src.keep = regular && PAR_tell(fd) == 0 && now.stamp.ctime < now_ns() - kSettleNs;
    // Room for the reports of the whole file at once (station blocks take
    // well over 500 bytes, a kept report at most its head and 21 rows of
    // 25 two-byte cells): growing would copy them and touch fresh memory
    // again. Room not used is never touched.
    if (src.keep)
        src.kept.reserve(((size_t)(now.stamp.size / 500) + 16) * (sizeof(KeptHead) + kRowCount * 25 * 2));
    src.decodes++;
}

// The next surface report of the pass into *report: 0, or -1 after the
// last.
int next_surface(MOS_report* report) {
    if (MOS_get_start_count() != src.starts) begin_surface_pass();
    if (src.replay) {
        if (src.next >= src.kept.size()) return -1;
        unpack(src.kept, &src.next, report);
        src.file_reads++;
        src.index++;
        return 0;
    }
    note_file_start();
    if (MOS_read(mos_plt::cvt_fd, report, 26, &src.file_reads) == -1) {
        src.complete = src.keep;
        src.keep = false;
        return -1;
    }
    src.file_reads++;
    src.index++;
    if (src.keep) {
        if (!pack(*report, &src.kept)) {
            src.keep = false;
            src.kept.clear();
        }
    }
    return 0;
}

// ---- surface MOS ----

enum class S {
    city, temp, dewp, dewd, wdir, wspd, wind, hwind, uwnd, vwnd, uwndg, vwndg, pop6, pop12, pop, pot6,
    pot12, post6, post12, ptype, obvis, wx6, wx12, vis, cldcl, cldcv, extt, maxt, mint, nmaxt, nmint,
    dmaxt, dmint, prec6, prec12, snwfl6, snwfl12, vpres, wchilt, wchill2, wchilf, heat, humit, rhum, fr
};

struct SurfaceVar {
    const char* name;
    S id;
    const char* unit;
    bool known;  // named by MOS_get_var
};

const SurfaceVar kSurface[] = {
    {"city", S::city, "", true},       {"temp", S::temp, "F", true},
    {"dewp", S::dewp, "F", true},      {"dewd", S::dewd, "dF", true},
    {"wdir", S::wdir, "deg", true},    {"wspd", S::wspd, "knt", true},
    {"wbrbc", S::wind, "knt", true},   {"wbrb", S::wind, "knt", true},
    {"wind", S::wind, "knt", true},    {"hwind", S::hwind, "knt", false},
    {"uwnd", S::uwnd, "m/s", true},    {"vwnd", S::vwnd, "m/s", true},
    {"uwndg", S::uwndg, "m/s", true},  {"vwndg", S::vwndg, "m/s", true},
    {"pop6", S::pop6, "%", true},      {"pop12", S::pop12, "%", true},
    {"pop", S::pop, "%", true},        {"pot6", S::pot6, "%", true},
    {"pot", S::pot6, "%", true},       {"pot12", S::pot12, "%", true},
    {"post6", S::post6, "%", true},    {"post", S::post6, "%", true},
    {"post12", S::post12, "%", true},  {"ptype", S::ptype, "", true},
    {"obvis", S::obvis, "", true},     {"wx6", S::wx6, "", true},
    {"wx", S::wx6, "", true},          {"wx12", S::wx12, "", true},
    {"vis", S::vis, "mi", true},       {"cldcl", S::cldcl, "100 ft", true},
    {"cldcv", S::cldcv, "%", true},    {"extt", S::extt, "F", true},
    {"maxt", S::maxt, "F", true},      {"mint", S::mint, "F", true},
    {"nmaxt", S::nmaxt, "F", true},    {"nmint", S::nmint, "F", true},
    {"dmaxt", S::dmaxt, "F", true},    {"dmint", S::dmint, "F", true},
    {"prec6", S::prec6, "in", true},   {"prec", S::prec6, "in", true},
    {"prec12", S::prec12, "in", true}, {"snwfl6", S::snwfl6, "in", true},
    {"snwfl", S::snwfl6, "in", true},  {"snwfl12", S::snwfl12, "in", true},
    {"snwfl24", S::snwfl12, "in", true}, {"vpres", S::vpres, "mb", true},
    {"wchilt", S::wchilt, "K", true},  {"wchill2", S::wchill2, "K", false},
    {"wchilf", S::wchilf, "W/m^2", true}, {"heat", S::heat, "K", true},
    {"humit", S::humit, "F", true},    {"rhum", S::rhum, "%", true},
    {"fr", S::fr, "", true},
};

// The variables looked up lately: a pass over the reports asks for the
// same few variables at every station.
struct SurfaceLookup {
    char name[VAR_NAME_LEN];
    const SurfaceVar* found;
};
struct SurfaceLookups {
    SurfaceLookup kept[8];
    unsigned next;
};
constinit SurfaceLookups lookups{};

const SurfaceVar* surface_var(const VAR_data* var) {
    char name[VAR_NAME_LEN];
    item_name(var, name, sizeof name);
    for (const SurfaceLookup& k : lookups.kept)
        if (k.name[0] != '\0' && std::strcmp(name, k.name) == 0) return k.found;
    const SurfaceVar* found = nullptr;
    for (const auto& s : kSurface)
        if (stricmp(name, s.name) == 0) {
            found = &s;
            break;
        }
    SurfaceLookup& k = lookups.kept[lookups.next++ % std::size(lookups.kept)];
    zor_strlcpy(k.name, name, sizeof k.name);
    k.found = found;
    return found;
}

// Models whose bulletins carry the normal maximum and minimum.
bool has_normals() { return mos_plt::model == MOS_MRF || mos_plt::model == MOS_GFSX; }

// Whether the cycle reads the extremes row as the days' maxima and
// minima: the 0 and 12 UTC cycles do (their columns fall on the ends of
// the days and nights); at any other cycle the row is read as extt only.
bool extremes_cycle(int cycle) { return cycle == 0 || cycle == 12; }

// Whether column c holds the maximum (or, with `max` false, the minimum)
// of the cycle's days: a 12 UTC cycle has its maxima at forecast hours of
// 12 modulo 24, a 0 UTC cycle at hours of 0 modulo 24; minima the reverse.
bool extreme_column(const MOS_report* r, int c, bool max) {
    const int cycle = mos_plt::file_date.hour;
    const int h = r->hour[c] % 24;
    if (max) return (cycle == 12 && h == 12) || (cycle == 0 && h == 0);
    return (cycle == 12 && h == 0) || (cycle == 0 && h == 12);
}

float cover_percent(int code) {
    switch (code) {
        case 'C': return 0;
        case 'S': return 33;
        case 'B': return 67;
        case 'O':
        case 'X':
        case '9': return 100;
        default: break;
    }
    if (code >= '0' && code <= '8') return 12.5f * static_cast<float>(code - '0');
    return ZOR_MISS_F;
}

// The flight categories by value, as a forecaster reads them.
const char* const kFlightRules[] = {"VFR", "MVFR", "IFR"};

// Flight rules of column c: 2 IFR, 1 MVFR, 0 VFR. The ceiling counts only
// under broken or overcast skies.
int flight_rules(MOS_report* r, int c) {
    const int cover = r->cover[c];
    float ceiling = MOS_cld_hght(r, c);
    if (cover != 'B' && cover != 'O') ceiling = ZOR_MISS_F;
    const float vis = MOS_vis(r, c);
    if ((ceiling != ZOR_MISS_F && ceiling < 10) || (vis != ZOR_MISS_F && vis < 3)) return 2;
    if ((ceiling != ZOR_MISS_F && ceiling <= 30) || (vis != ZOR_MISS_F && vis <= 5)) return 1;
    return 0;
}

// The wind quantities of column c; false for any other quantity.
bool wind_value(const MOS_report* r, S id, int c, RAW_data* data) {
    float* v = data->value;
    switch (id) {
        case S::wdir: v[0] = as_float(r->w_dir[c]); return true;
        case S::wspd: v[0] = as_float(r->w_spd[c]); return true;
        case S::wind:
            v[0] = as_float(r->w_dir[c]);
            v[1] = as_float(r->w_spd[c]);
            return true;
        case S::hwind:
            v[0] = as_float(r->w_dir[c]);
            // A missing speed or direction gives no wind: a wind below
            // high-wind speed is drawn as a calm only where it is known.
            v[1] = r->w_spd[c] == ZOR_MISS || r->w_dir[c] == ZOR_MISS ? ZOR_MISS_F
                   : r->w_spd[c] >= 25                                 ? static_cast<float>(r->w_spd[c])
                                                                       : 0;
            return true;
        case S::uwnd:
        case S::vwnd:
        case S::uwndg:
        case S::vwndg: {
            float dir = as_float(r->w_dir[c]);
            if (id == S::uwndg || id == S::vwndg) dir = grid_dir(dir, data);
            float u, vv;
            wind_uv(dir, r->w_spd[c], &u, &vv);
            v[0] = id == S::uwnd || id == S::uwndg ? u : vv;
            return true;
        }
        default: return false;
    }
}

// The extreme temperatures, their normals and departures; false for any
// other quantity.
bool extreme_value(const MOS_report* r, S id, int c, float* v) {
    switch (id) {
        case S::extt: v[0] = as_float(r->ext_t[c]); return true;
        case S::maxt:
            if (extreme_column(r, c, true)) v[0] = as_float(r->ext_t[c]);
            return true;
        case S::mint:
            if (extreme_column(r, c, false)) v[0] = as_float(r->ext_t[c]);
            return true;
        case S::nmaxt:
            if (has_normals()) v[0] = as_float(r->ext_t[16]);
            return true;
        case S::nmint:
            if (has_normals()) v[0] = as_float(r->ext_t[15]);
            return true;
        case S::dmaxt:
        case S::dmint: {
            const bool max = id == S::dmaxt;
            const int normal = r->ext_t[max ? 16 : 15];
            if (has_normals() && extreme_column(r, c, max) && r->ext_t[c] != ZOR_MISS && normal != ZOR_MISS)
                v[0] = static_cast<float>(r->ext_t[c] - normal);
            return true;
        }
        default: return false;
    }
}

// Quantities worked out from the report's values (amounts, moisture and
// comfort indices); false for any other quantity.
bool derived_value(MOS_report* r, S id, int c, float* v) {
    switch (id) {
        case S::prec6: v[0] = MOS_quant_prec6(r, c); return true;
        case S::prec12: v[0] = MOS_quant_prec12(r, c); return true;
        case S::snwfl6: v[0] = MOS_snow6(r, c); return true;
        case S::snwfl12: v[0] = MOS_snow12(r, c); return true;
        case S::vpres: v[0] = vapor_pr(f_to_k(r->t[c])); return true;
        case S::wchilt: v[0] = wind_chill_temp(f_to_k(r->t[c]), knt_to_ms(r->w_spd[c])); return true;
        case S::wchill2: v[0] = wind_chill_temp2(f_to_k(r->t[c]), knt_to_ms(r->w_spd[c])); return true;
        case S::wchilf: v[0] = wind_chill(f_to_k(r->t[c]), knt_to_ms(r->w_spd[c])); return true;
        case S::heat: v[0] = heat_index(f_to_k(r->t[c]), f_to_k(r->td[c])); return true;
        case S::humit: v[0] = humiture(f_to_k(r->t[c]), f_to_k(r->td[c])); return true;
        case S::rhum: v[0] = rel_hum(f_to_k(r->t[c]), f_to_k(r->td[c])); return true;
        default: return false;
    }
}

// Quantities drawn as text (with a value where they have one): weather,
// visibility, clouds and flight rules; false for any other quantity.
bool text_value(MOS_report* r, S id, int c, float* v, char* text, size_t size) {
    switch (id) {
        case S::ptype: letter_text(r->ptype[c], text); return true;
        case S::obvis: letter_text(r->obvis[c], text); return true;
        case S::wx6: MOS_weather6(r, c, text); return true;
        case S::wx12: MOS_weather12(r, c, text); return true;
        case S::vis:
            v[0] = MOS_vis(r, c);
            MOS_vis_text(r, c, text, static_cast<int>(size));
            return true;
        case S::cldcl:
            v[0] = MOS_cld_hght(r, c);
            if (v[0] != ZOR_MISS_F) std::snprintf(text, size, "%.0f", static_cast<double>(v[0]));
            return true;
        case S::cldcv:
            letter_text(r->cover[c], text);
            if (r->cover[c] != ZOR_MISS) v[0] = cover_percent(r->cover[c]);
            return true;
        case S::fr: {
            // Without ceiling and visibility (a bulletin without those
            // rows) there are no flight rules, rather than VFR.
            if (MOS_cld_hght(r, c) == ZOR_MISS_F && MOS_vis(r, c) == ZOR_MISS_F) return true;
            const int rule = flight_rules(r, c);
            v[0] = static_cast<float>(rule);
            std::snprintf(text, size, "%s", kFlightRules[rule]);
            return true;
        }
        default: return false;
    }
}

void surface_value(MOS_report* r, const SurfaceVar& sv, int c, RAW_data* data) {
    const int n = r->num;
    float* v = data->value;
    char text[40] = "";
    switch (sv.id) {
        case S::city: break;
        case S::temp: v[0] = as_float(r->t[c]); break;
        case S::dewp: v[0] = as_float(r->td[c]); break;
        case S::dewd:
            if (r->t[c] != ZOR_MISS && r->td[c] != ZOR_MISS) v[0] = static_cast<float>(r->t[c] - r->td[c]);
            break;
        case S::pop6: v[0] = as_float(r->pop6[c]); break;
        case S::pop12: v[0] = as_float(r->pop12[c]); break;
        case S::pop: v[0] = as_float(or_later(r->pop6, c, n, 1)); break;
        case S::pot6: v[0] = as_float(or_later(r->pot6, c, n, 1)); break;
        case S::pot12: v[0] = as_float(or_later(r->pot12, c, n, 2)); break;
        case S::post6: v[0] = as_float(or_later(r->post6, c, n, 1)); break;
        case S::post12: v[0] = as_float(or_later(r->post12, c, n, 2)); break;
        default:
            if (wind_value(r, sv.id, c, data) || extreme_value(r, sv.id, c, v) || derived_value(r, sv.id, c, v))
                break;
            text_value(r, sv.id, c, v, text, sizeof text);
            break;
    }
    if (text[0] != '\0') set_text(data, text);
}

// How a value that stands for a category or a small amount is drawn, so
// that it reads as the bulletin means it: amounts in hundredths, a
// visibility under a mile in tenths ("0.4", not "0"), the flight
// category by its text ("IFR", not "2"). The item's own format, or a plot
// format, still decides.
void category_format(const MOS_report* r, S id, int c, RAW_data* data) {
    const char* format = nullptr;
    if (id == S::prec6 || id == S::prec12)
        format = kAmountFormat;
    else if (id == S::vis && c >= 0 && data->value[0] != ZOR_MISS_F)
        format = MOS_vis_format(r->vis[c]);
    else if (id == S::fr)
        format = "text";
    if (format != nullptr) zor_strlcpy(data->format, format, sizeof data->format);
}

bool is_wind_pair(S id) { return id == S::wind || id == S::hwind; }

// ---- upper-air MOS ----

enum class U {
    city, temp, tempb, temp1, temp2, temp3, wdir, wspd, wind, uwnd, vwnd, uwndg, vwndg, pres, prec, cprec,
    rhum, mrhum, rhum1, rhum2, rhum3, vvel, lift, thick
};

struct UpperVar {
    const char* name;
    U id;
    const char* unit;
};

const UpperVar kUpper[] = {
    {"city", U::city, ""},      {"temp", U::temp, "C"},       {"tempb", U::tempb, "C"},
    {"temp1", U::temp1, "C"},   {"temp2", U::temp2, "C"},     {"temp3", U::temp3, "C"},
    {"wdir", U::wdir, "deg"},   {"wspd", U::wspd, "knt"},     {"wbrbc", U::wind, "knt"},
    {"wbrb", U::wind, "knt"},   {"wind", U::wind, "knt"},     {"uwnd", U::uwnd, "m/s"},
    {"vwnd", U::vwnd, "m/s"},   {"uwndg", U::uwndg, "m/s"},   {"vwndg", U::vwndg, "m/s"},
    {"pres", U::pres, "mb"},    {"prec", U::prec, "in"},      {"cprec", U::cprec, "in"},
    {"rhum", U::rhum, "%"},     {"mrhum", U::mrhum, "%"},     {"rhum1", U::rhum1, "%"},
    {"rhum2", U::rhum2, "%"},   {"rhum3", U::rhum3, "%"},     {"vvel", U::vvel, "-ub/s"},
    {"lift", U::lift, "dC"},    {"thick", U::thick, "m"},
};

// Forecast columns of an upper-air report that a forecast hour is looked
// for in.
constexpr int kUpperColumns = 9;

const UpperVar* upper_var(const VAR_data* var) {
    char name[VAR_NAME_LEN];
    item_name(var, name, sizeof name);
    for (const auto& u : kUpper)
        if (stricmp(name, u.name) == 0) return &u;
    return nullptr;
}

// Precipitation of columns 1 to 8 (hundredths of an inch) in inches, over
// those whose hour lies above `start` and at most `end`; 0 when none.
float upper_prec_sum(const MOSU_report* r, int start, int end) {
    float sum = 0;
    for (int i = 1; i <= 8; i++)
        if (r->hour[i] > start && r->hour[i] <= end && r->prec[i] != ZOR_MISS) sum += r->prec[i] / 100.0f;
    return sum;
}

// An accumulation over hours start to end: time code 4, start, end.
bool accumulation(int time, int* start, int* end) {
    if (time == ZOR_MISS || time / 1000000 != 4) return false;
    *start = time % 1000000 / 1000;
    *end = time % 1000;
    return true;
}

int level_or_next(const int (*row)[4], int c) { return row[c][0] != ZOR_MISS ? row[c][0] : row[c][1]; }

// ---- extended MOS ----

enum class E { city, maxt, nmaxt, dmaxt, mint, nmint, dmint, wspd, pop12, pop24, pos, wx, cldcv };

struct ExtendedVar {
    const char* name;
    E id;
    const char* unit;
};

const ExtendedVar kExtended[] = {
    {"city", E::city, ""},     {"temp", E::maxt, "F"},   {"maxt", E::maxt, "F"},   {"nmaxt", E::nmaxt, "F"},
    {"dmaxt", E::dmaxt, "F"},  {"mint", E::mint, "F"},   {"nmint", E::nmint, "F"}, {"dmint", E::dmint, "F"},
    {"wspd", E::wspd, "knt"},  {"pop12", E::pop12, "%"}, {"pop24", E::pop24, "%"}, {"pop", E::pop24, "%"},
    {"pos", E::pos, "%"},      {"pos12", E::pos, "%"},   {"wx", E::wx, ""},        {"cldcv", E::cldcv, "%"},
};

const ExtendedVar* extended_var(const VAR_data* var) {
    char name[VAR_NAME_LEN];
    item_name(var, name, sizeof name);
    for (const auto& e : kExtended)
        if (stricmp(name, e.name) == 0) return &e;
    return nullptr;
}

int difference(int a, int b) { return a == ZOR_MISS || b == ZOR_MISS ? ZOR_MISS : a - b; }

// Appends the names of a variable table to out, comma-separated.
template <typename T, size_t N>
void append_names(const T (&table)[N], std::string* out) {
    for (const T& row : table) {
        if (!out->empty()) *out += ",";
        *out += row.name;
    }
}

void MOS_reset_data_module() {
    src = Source{};
    rep = Repeats{};
}
ZOR_RESET_REGISTER(843, MOS_reset_data_module)

}  // namespace

long mos_plt::surface_decodes() { return src.decodes; }

// ---- surface ----

int MOS_get_var(VAR_data* var) {
    const SurfaceVar* sv = surface_var(var);
    if (sv == nullptr || !sv->known) return 0;
    if (var->units[0] == '\0') zor_strlcpy(var->units, sv->unit, sizeof var->units);
    return 1;
}

namespace {

// Looks up the station of the report just given out (with a "K" first for
// the NGM): from the table, or as the pass before found it.
bool locate_station(const MOS_report* report, CTY_locate* data) {
    const bool kept = (src.replay || src.keep) && src.index > 0;
    const size_t n = src.index - 1;
    if (kept && (src.located_gen != CTY_generation() || src.located_model != mos_plt::model)) {
        src.located.clear();
        src.located_gen = CTY_generation();
        src.located_model = mos_plt::model;
    }
    if (kept && n < src.located.size() && src.located[n].known) {
        if (src.located[n].found) *data = src.located[n].loc;
        return src.located[n].found;
    }
    bool found = false;
    if (mos_plt::model == MOS_NGM) {
        char kid[16];
        std::snprintf(kid, sizeof kid, "K%s", report->id);
        found = CTY_search(kid, data) == 1;
    }
    if (!found) found = CTY_search(report->id, data) == 1;
    if (kept) {
        if (n >= src.located.size()) src.located.resize(n + 1);
        src.located[n] = {true, found, found ? *data : CTY_locate{}};
    }
    return found;
}

}  // namespace

int MOS_read_report(MOS_report* report, CTY_locate* data) {
    if (next_surface(report) == -1) return end_of_reports();
    mos_plt::stat_num++;
    note_search(report->id, mos_plt::model == MOS_NGM);
    const bool found = locate_station(report, data);
    if (!found) {
        MESS_print(M_DEBUG_A, "Not among the stations of the plot domain (the list or the domain lacks it): "
                   "%s\n", report->id);
        return not_placed(report->id, data);
    }
    report->elev = data->el;
    return by_priority(data);
}

int MOS_get_data(MOS_report* report, VAR_data* var, RAW_data* data) {
    RAW_data_init_val(data);
    const SurfaceVar* sv = surface_var(var);
    if (sv == nullptr) return 1;
    int result = 1;
    int c = -1;
    if (sv->id == S::city) {
        set_text(data, report->id);
    } else {
        c = column_of(report->hour, report->num, var->time);
        if (c >= 0)
            surface_value(report, *sv, c, data);
        else
            result = 0;  // the bulletin has no column for this hour
    }
    category_format(report, sv->id, c, data);
    finish_units(var, data, sv->unit, is_wind_pair(sv->id));
    return result;
}

// ---- upper air ----

int MOSU_get_var(VAR_data* var) {
    const UpperVar* uv = upper_var(var);
    if (uv == nullptr) return 0;
    if (var->units[0] == '\0') zor_strlcpy(var->units, uv->unit, sizeof var->units);
    switch (uv->id) {
        case U::pres: var->ltype = 102; break;
        case U::cprec: var->time = 4000060; break;
        case U::thick:
            var->ltype = 101;
            var->level = 100050;
            break;
        default: break;
    }
    return 1;
}

int MOSU_read_report(MOSU_report* report, CTY_locate* data) {
    note_file_start();
    if (MOSU_read(mos_plt::cvt_fd, report, 26, &src.file_reads) == -1) return end_of_reports();
    src.file_reads++;
    mos_plt::stat_num++;
    note_search(report->id, true);
    char kid[16];
    std::snprintf(kid, sizeof kid, "K%s", report->id);
    if (CTY_search(kid, data) != 1) {
        MESS_print(M_DEBUG, "Not among the stations of the plot domain (the list or the domain lacks it): "
                   "%s\n", kid);
        return not_placed(report->id, data);
    }
    return by_priority(data);
}

int MOSU_get_data(MOSU_report* report, VAR_data* var, RAW_data* data) {
    RAW_data_init_val(data);
    const UpperVar* uv = upper_var(var);
    if (uv == nullptr) return 1;
    float* v = data->value;
    int start = 0, end = 0;
    const bool acc = uv->id == U::prec && accumulation(var->time, &start, &end);
    const int c = column_of(report->hour, kUpperColumns, var->time);
    int result = 1;
    if (uv->id == U::city) {
        set_text(data, report->id);
    } else if (acc) {
        v[0] = upper_prec_sum(report, start, end);
    } else if (uv->id == U::cprec) {
        v[0] = upper_prec_sum(report, 0, 1000000);
    } else if (c < 0) {
        result = 0;  // the bulletin has no column for this hour
    } else {
        switch (uv->id) {
            case U::temp: v[0] = as_float(level_or_next(report->t, c)); break;
            case U::tempb: v[0] = as_float(report->t[c][0]); break;
            case U::temp1: v[0] = as_float(report->t[c][1]); break;
            case U::temp2: v[0] = as_float(report->t[c][2]); break;
            case U::temp3: v[0] = as_float(report->t[c][3]); break;
            case U::wdir: v[0] = as_float(report->dir[c]); break;
            case U::wspd: v[0] = as_float(report->spd[c]); break;
            case U::wind:
                v[0] = as_float(report->dir[c]);
                v[1] = as_float(report->spd[c]);
                break;
            case U::uwnd:
            case U::vwnd:
            case U::uwndg:
            case U::vwndg: {
                float dir = as_float(report->dir[c]);
                if (uv->id == U::uwndg || uv->id == U::vwndg) dir = grid_dir(dir, data);
                float u, vv;
                wind_uv(dir, report->spd[c], &u, &vv);
                v[0] = uv->id == U::uwnd || uv->id == U::uwndg ? u : vv;
                break;
            }
            case U::pres: v[0] = as_float(report->psl[c]); break;
            case U::prec:
                if (report->prec[c] != ZOR_MISS) v[0] = report->prec[c] / 100.0f;
                break;
            case U::rhum: v[0] = as_float(level_or_next(report->rh, c)); break;
            case U::mrhum: v[0] = as_float(report->rh[c][0]); break;
            case U::rhum1: v[0] = as_float(report->rh[c][1]); break;
            case U::rhum2: v[0] = as_float(report->rh[c][2]); break;
            case U::rhum3: v[0] = as_float(report->rh[c][3]); break;
            case U::vvel:
                if (report->vert[c] != ZOR_MISS) v[0] = report->vert[c] / 10.0f;
                break;
            case U::lift: v[0] = as_float(report->li[c]); break;
            case U::thick: v[0] = as_float(report->hght[c]); break;
            default: break;
        }
    }
    if (uv->id == U::prec || uv->id == U::cprec) amount_format(data);
    if (uv->id == U::vvel) {
        // Vertical velocities come in tenths of a microbar a second: a
        // whole number would draw 0.4 as "0".
        zor_strlcpy(data->format, "%.1f", sizeof data->format);
        var->ltype = 100;
        var->level = 700;
    }
    finish_units(var, data, uv->unit, uv->id == U::wind);
    return result;
}

// ---- extended ----

int MOSM_get_var(VAR_data* var) {
    const ExtendedVar* ev = extended_var(var);
    if (ev == nullptr) return 0;
    if (var->units[0] == '\0') zor_strlcpy(var->units, ev->unit, sizeof var->units);
    return 1;
}

int MOSM_read_report(MOSM_report* report, CTY_locate* data) {
    note_file_start();
    if (MOSM_read(mos_plt::cvt_fd, report, 26, &src.file_reads) == -1) return end_of_reports();
    src.file_reads++;
    mos_plt::stat_num++;
    note_search(report->id, false);
    if (CTY_search(report->id, data) != 1) {
        MESS_print(M_DEBUG, "Not among the stations of the plot domain (the list or the domain lacks it): "
                   "%s\n", report->id);
        return not_placed(report->id, data);
    }
    return by_priority(data);
}

int MOSM_get_data(MOSM_report* report, VAR_data* var, RAW_data* data) {
    RAW_data_init_val(data);
    const ExtendedVar* ev = extended_var(var);
    if (ev == nullptr) return 1;
    int result = 1;
    if (ev->id == E::city) {
        set_text(data, report->id);
    } else {
        // Day index and half: hour h lies in day h / 24, first half; a whole
        // number of days ends the day before, second half.
        const int h = var->time == ZOR_MISS ? -1 : var->time % 1000;
        int d = h / 24, half = 0;
        if (h >= 0 && h % 24 == 0) {
            d = h / 24 - 1;
            half = 1;
        }
        if (h < 0 || d < 0 || d > 7) {
            result = 0;
        } else {
            float* v = data->value;
            char text[40] = "";
            switch (ev->id) {
                case E::maxt: v[0] = as_float(report->max[d]); break;
                case E::nmaxt: v[0] = as_float(report->nmax[d]); break;
                case E::dmaxt: v[0] = as_float(difference(report->max[d], report->nmax[d])); break;
                case E::mint: v[0] = as_float(report->min[d]); break;
                case E::nmint: v[0] = as_float(report->nmin[d]); break;
                case E::dmint: v[0] = as_float(difference(report->min[d], report->nmin[d])); break;
                case E::wspd: v[0] = as_float(report->w_spd[d][half]); break;
                case E::pop12: v[0] = as_float(report->pop12[d][half]); break;
                case E::pop24: v[0] = as_float(report->pop24[d]); break;
                case E::pos: v[0] = as_float(report->pos12[d][half]); break;
                case E::wx: MOSM_weather(report, d, text); break;
                case E::cldcv:
                    v[0] = as_float(report->cover[d][half]);
                    if (report->cover[d][half] != ZOR_MISS) std::snprintf(text, sizeof text, "%d", report->cover[d][half]);
                    break;
                case E::city: break;
            }
            if (text[0] != '\0') set_text(data, text);
        }
    }
    finish_units(var, data, ev->unit, false);
    return result;
}

// ---- the variables of each kind ----

int MOS_has_var(int kind, const VAR_data* var) {
    switch (kind) {
        case MOS_KIND_SURFACE: return surface_var(var) != nullptr ? 1 : 0;
        case MOS_KIND_UPPER_AIR: return upper_var(var) != nullptr ? 1 : 0;
        case MOS_KIND_EXTENDED: return extended_var(var) != nullptr ? 1 : 0;
        default: return 0;
    }
}

const char* MOS_var_unit(int kind, const VAR_data* var) {
    switch (kind) {
        case MOS_KIND_SURFACE: {
            const SurfaceVar* sv = surface_var(var);
            return sv != nullptr ? sv->unit : nullptr;
        }
        case MOS_KIND_UPPER_AIR: {
            const UpperVar* uv = upper_var(var);
            return uv != nullptr ? uv->unit : nullptr;
        }
        case MOS_KIND_EXTENDED: {
            const ExtendedVar* ev = extended_var(var);
            return ev != nullptr ? ev->unit : nullptr;
        }
        default: return nullptr;
    }
}

bool mos_plt::extremes_off_cycle(int kind, const VAR_data* var) {
    if (kind != MOS_KIND_SURFACE || var == nullptr) return false;
    const int cycle = mos_plt::file_date.hour;
    if (cycle == ZOR_MISS || extremes_cycle(cycle)) return false;
    const SurfaceVar* sv = surface_var(var);
    if (sv == nullptr) return false;
    // The departures need the normals besides, which few bulletins carry.
    return sv->id == S::maxt || sv->id == S::mint ||
           ((sv->id == S::dmaxt || sv->id == S::dmint) && has_normals());
}

int MOS_var_names(int kind, char* out, int size) {
    std::string names;
    switch (kind) {
        case MOS_KIND_SURFACE: append_names(kSurface, &names); break;
        case MOS_KIND_UPPER_AIR: append_names(kUpper, &names); break;
        case MOS_KIND_EXTENDED: append_names(kExtended, &names); break;
        default: break;
    }
    if (out != nullptr && size > 0) zor_strlcpy(out, names.c_str(), size);
    return (int)names.size();
}
