// GRIB edition 2: the product definition section into the identity of a
// grid record in the system's edition-1 terms (variable code and units
// from the parameter table "grib2_var.lup", level type and level from the
// fixed surfaces, the time code from the forecast time and the statistical
// period, ensemble members, derived ensemble products and probabilities),
// and the parameter table itself.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "variables/var_tool.h"

namespace {

const char* const kFn = "GRIB_PDS";

// ---- parameter table ----

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};

bool to_int(const std::string& word, int* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// The next blank-separated word of a line from pos.
std::string next_word(const std::string& line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') pos++;
    return line.substr(start, pos - start);
}

// Reads the table of the file_path directory when it has not been read
// from there yet. Lines are read up to 200 characters; "#" lines are
// comments and the first empty line ends the table.
void load_table() {
    GribState& s = grib_state();
    char filename[FILE_NAME_LEN] = "";
    const char* dir = RES_get("file_path");
    const std::string path = FILE_add_path(dir, GRIB2_VAR_FILE, filename) != nullptr ? filename : GRIB2_VAR_FILE;
    if (s.param_table_read && path == s.param_table_path) return;
    s.param_table_read = true;
    s.param_table_path = path;
    s.param_table.clear();
    std::unique_ptr<FILE, FileCloser> f(FILE_open(path.c_str(), "r"));
    s.param_table_found = f != nullptr;
    if (!f) {
        MESS_print(M_DEBUG_C, "GRIB_get_ver2_param: no parameter table %s\n", path.c_str());
        return;
    }
    int lineno = 0;
    std::string line;
    TextLines lines(f.get());
    while (lines.next(line)) {
        lineno++;
        // The rest of a line over 200 characters is not read.
        if (line.size() > 200) line.resize(200);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        if (line[0] == '#') continue;
        size_t pos = 0;
        GribParam p;
        GribParam_init(&p);
        const std::string w[4] = {next_word(line, pos), next_word(line, pos), next_word(line, pos),
                                  next_word(line, pos)};
        const std::string name = next_word(line, pos), units = next_word(line, pos);
        if (!to_int(w[0], &p.src) || !to_int(w[1], &p.disc) || !to_int(w[2], &p.cat) || !to_int(w[3], &p.param) ||
            units.empty()) {
            if (line.find_first_not_of(" \t") != std::string::npos)
                MESS_print(M_WARN_C, "GRIB_get_ver2_param: line %d of %s skipped: not centre, discipline, category, "
                               "number, name and units\n",
                           lineno, path.c_str());
            continue;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
        zor_strlcpy(p.name, name.c_str(), sizeof p.name);
        zor_strlcpy(p.units, units.c_str(), sizeof p.units);
        zor_strlcpy(p.lname, line.c_str() + pos, sizeof p.lname);
        s.param_table.push_back(p);
    }
}

// ---- times ----

// Seconds in one unit of time (code table of the forecast time units); 0
// for units without a fixed length (months, years, ...).
int64_t unit_seconds(int unit) {
    switch (unit) {
    case 0: return 60;
    case 1: return 3600;
    case 2: return 86400;
    case 10: return 3 * 3600;
    case 11: return 6 * 3600;
    case 12: return 12 * 3600;
    case 13: return 1;
    default: return 0;
    }
}

// Months in one unit of time: months, years, decades, normals (30 years)
// and centuries; 0 for other units.
int64_t unit_months(int unit) {
    switch (unit) {
    case 3: return 1;
    case 4: return 12;
    case 5: return 120;
    case 6: return 360;
    case 7: return 1200;
    default: return 0;
    }
}

// A time or the two ends of a period as fields of the time code, in hours
// (days and months as their codes), or in minutes when `minutes` is set.
// `fault` says why the time cannot be coded (NULL when it can): a unit
// the code table does not give, or a count of days or months past the 99
// their codes hold.
struct Fields {
    int64_t start, end;
    bool minutes;
    std::string fault;
};

Fields same(int64_t start, int64_t end) { return {start, end, false, {}}; }

Fields unknown_unit(int unit) { return {0, 0, false, "time unit " + std::to_string(unit) + " is not known"}; }

// Days (base 800) or months (base 900) from the first to the last.
Fields counted(int64_t first, int64_t last, int64_t base) {
    if (first < 0 || first > 99 || last < 0 || last > 99) {
        char why[100];
        std::snprintf(why, sizeof why, "a time of %lld %s does not fit the time code",
                      static_cast<long long>(first > 99 || first < 0 ? first : last), base == 800 ? "days" : "months");
        return {0, 0, false, why};
    }
    return same(first + base, last + base);
}

// The fields of a start and an end given in seconds: whole hours when both
// are; otherwise minutes (a part of a minute dropped), so that fields a
// quarter of an hour apart keep apart and none is taken for an hour.
Fields clock_fields(int64_t s0, int64_t s1) {
    if ((s0 % 3600 == 0 && s1 % 3600 == 0) || s0 < 0 || s1 < 0) return same(s0 / 3600, s1 / 3600);
    return {s0 / 60, s1 / 60, true, {}};
}

// A time of the given unit: days plus 800, months (and years, decades,
// normals and centuries as months) plus 900, units of a fixed length by
// their seconds. A time of 0 is 0 in any unit; another time in a unit the
// table does not give is refused.
Fields time_fields(int unit, int64_t t) {
    if (unit == 2) return counted(t, t, 800);
    if (unit_months(unit) != 0) return counted(t * unit_months(unit), t * unit_months(unit), 900);
    const int64_t sec = unit_seconds(unit);
    if (sec == 0) return t == 0 ? same(0, 0) : unknown_unit(unit);
    return clock_fields(t * sec, t * sec);
}

// The fields of a period from t (unit ut) lasting len (unit ul). A period
// begun in days ends in whole days; one in month units is counted in
// months; otherwise both ends are taken by their seconds when both units
// have a length, else the length is taken in the start's unit. A length
// other than 0 in a unit the table does not give is refused.
Fields period(int ut, int64_t t, int ul, int64_t len) {
    const int64_t st = unit_seconds(ut), sl = unit_seconds(ul);
    const int64_t mt = unit_months(ut), ml = unit_months(ul);
    if (len != 0 && sl == 0 && ml == 0) return unknown_unit(ul);
    if (ut == 2 && sl != 0) return counted(t, (t * 86400 + len * sl) / 86400, 800);
    if (mt != 0 && ml != 0) return counted(t * mt, t * mt + len * ml, 900);
    if (st != 0 && sl != 0) return clock_fields(t * st, t * st + len * sl);
    Fields a = time_fields(ut, t);
    const Fields b = time_fields(ut, t + len);
    if (a.fault.empty()) a.fault = b.fault;
    return {a.start, b.start, a.minutes, a.fault};
}

int fit(int64_t code) { return code >= INT_MIN && code <= INT_MAX ? static_cast<int>(code) : ZOR_MISS; }

// The statistic of the time code for a statistical process; 0 when the
// process has none.
int statistic(int process) {
    static const int stat[] = {3, 4, 6, 7, 5};
    return process >= 0 && process <= 4 ? stat[process] : 0;
}

int period_code(int stat, int64_t start, int64_t end) {
    return fit(stat * int64_t{1000000} + start * 1000 + end);
}

// An hour field of a time code (or its day or month code) holds 0 to 999.
bool hour_field(int64_t h) { return h >= 0 && h <= 999; }

// The time code of a single time: hours up to 999, other times (a
// seasonal forecast's hours past 999 too) in minutes; ZOR_MISS when the
// code cannot hold it (a million minutes or more).
int single_code(const Fields& f) {
    if (!f.minutes && hour_field(f.start)) return fit(f.start);
    const int64_t minutes = f.minutes ? f.start : f.start * 60;
    return minutes >= 0 && minutes < 1000000 ? fit(DATE_MINUTE_STAT * int64_t{1000000} + minutes) : ZOR_MISS;
}

// The time code of a period; one in minutes by DATE_minute_period, so
// that fields a quarter of an hour apart keep apart at every hour.
// ZOR_MISS when the code cannot hold it (an end past hour 999 or past
// minute 9999).
int period_code(int stat, const Fields& f) {
    if (!f.minutes) return hour_field(f.start) && hour_field(f.end) ? period_code(stat, f.start, f.end) : ZOR_MISS;
    return DATE_minute_period(stat, f.start, f.end);
}

// A time or period without a code is refused, naming it: a code made of it
// would be read as another time, and a missing one as the analysis.
bool refuse_uncoded(const Fields& f, bool period) {
    const char* unit = f.minutes ? "minute" : "hour";
    if (period)
        grib_refuse(kFn, "a period from %s %lld to %s %lld does not fit the time code", unit,
                    static_cast<long long>(f.start), unit, static_cast<long long>(f.end));
    else
        grib_refuse(kFn, "a time of %lld %ss does not fit the time code", static_cast<long long>(f.start), unit);
    return false;
}

// ---- fixed surfaces ----

struct Surface {
    int type;
    double value;
    bool missing;
};

// The surface whose type is octet k: scale factor and scaled value follow,
// both sign and magnitude. A scale factor octet of all ones or a value
// whose first two octets are all ones is missing.
Surface surface(const GribSection& sec, int k) {
    Surface f{static_cast<int>(sec.u(k)), 0, false};
    const int sf = static_cast<int>(sec.u(k + 1));
    f.missing = sf == 0xFF || (sec.u(k + 2) == 0xFF && sec.u(k + 3) == 0xFF);
    if (f.missing) return f;
    const int scale = (sf & 0x80) != 0 ? -(sf & 0x7F) : sf;
    if (scale != 0) MESS_print(M_DEBUG_C, "Scale: %d\n", scale);
    f.value = static_cast<double>(sec.s32(k + 2)) * std::pow(10.0, -scale);
    return f;
}

// A level field: the value truncated; missing when it is, or does not fit.
int64_t trunc_field(const Surface& f, double x) {
    if (f.missing || !std::isfinite(x) || std::fabs(x) > INT_MAX) return INT64_MIN;
    return static_cast<int64_t>(std::trunc(x));
}

int single_level(int64_t v) { return v == INT64_MIN ? ZOR_MISS : fit(v); }

int layer_level(int64_t top, int64_t bottom) {
    return top == INT64_MIN || bottom == INT64_MIN ? ZOR_MISS : fit(top * 1000 + bottom);
}

// Level type and level of the two fixed surfaces in the system's
// edition-1 terms. A level made from a missing value is missing.
void levels(const Surface& a, const Surface& b, int* ltype, int* level) {
    const bool single = b.type == 255;
    const double s1 = a.value, s2 = b.value;
    auto in = [&](const Surface& f, double x) { return trunc_field(f, x); };
    switch (a.type) {
    case 100:
        *ltype = single ? 100 : 101;
        *level = single ? single_level(in(a, s1 / 100)) : layer_level(in(a, s1 / 1000), in(b, s2 / 1000));
        break;
    case 101:
        *ltype = 102;
        *level = 0;
        break;
    case 102:
        *ltype = single ? 103 : 104;
        *level = single ? single_level(in(a, s1)) : layer_level(in(a, s1 / 100), in(b, s2 / 100));
        break;
    case 103:
        *ltype = single ? 105 : 106;
        *level = single ? single_level(in(a, s1 + 0.5)) : layer_level(in(a, s1 / 100), in(b, s2 / 100));
        break;
    case 104:
        *ltype = single ? 107 : 108;
        *level = single ? single_level(in(a, s1 * 10000 + 0.01))
                        : layer_level(in(a, s1 * 100 + 0.01), in(b, s2 * 100 + 0.01));
        break;
    case 105:
        *ltype = 109;
        *level = single_level(in(a, s1));
        break;
    case 106:
        *ltype = single ? 111 : 112;
        *level = single ? single_level(in(a, s1 * 100 + 0.01))
                        : layer_level(in(a, s1 * 100 + 0.01), in(b, s2 * 100 + 0.01));
        break;
    case 107:
        *ltype = single ? 113 : 114;
        *level = single_level(in(a, s1));
        break;
    case 108:
        *ltype = single ? 115 : 116;
        *level = single ? single_level(in(a, s1 / 100)) : layer_level(in(a, s1 / 100), in(b, s2 / 100));
        break;
    case 109:
        *ltype = 117;
        *level = single_level(in(a, s1 * 1000000 + (s1 > 0 ? 0.01 : -0.01)));
        break;
    case 111:
        *ltype = single ? 119 : 120;
        *level = single_level(in(a, s1));
        break;
    default:
        *ltype = a.type;
        *level = single_level(in(a, s1));
        break;
    }
    MESS_print(M_DEBUG_C, "LEV %d %d %f %f\n", a.type, b.type, a.missing ? ZOR_MISS : s1, b.missing ? ZOR_MISS : s2);
}

// The parameter of octets 10 and 11 into the record: its variable code and
// units; a parameter without a variable code is described by its table
// entry's long name (or its numbers).
void parameter(const GribSection& sec, GRD_report* grd) {
    GribState& s = grib_state();
    const int disc = s.discipline, cat = static_cast<int>(sec.u(10)), num = static_cast<int>(sec.u(11));
    const GribParam p = GRIB_get_ver2_param(grd->source, disc, cat, num);
    grd->var = p.ind;
    zor_strlcpy(grd->units, p.units, sizeof grd->units);
    if (p.ind == ZOR_MISS || p.ind == disc * 1000000 + cat * 1000 + num) {
        char text[100];
        if (p.lname[0] != '\0')
            std::snprintf(text, sizeof text, "%s", p.lname);
        else
            std::snprintf(text, sizeof text, "Parameter %d-%d-%d", disc, cat, num);
        s.param_name = text;
    }
}

// Member kind of an ensemble forecast type (0 none).
int member_kind(int type) {
    switch (type) {
    case 0:
    case 1: return 1;  // control forecasts
    case 2: return 2;  // negative perturbation
    case 3: return 3;  // positive perturbation
    default: return 0;
    }
}

// Product kind of a derived forecast type (0 none): the means of all
// members, weighted or not, and their standard deviation.
int derived_kind(int type) {
    switch (type) {
    case 0:
    case 1: return 2;
    case 2: return 11;
    default: return 0;
    }
}

// A probability limit: scale factor and scaled value, both sign and
// magnitude; missing when either is all ones.
float limit(const GribSection& sec, int k) {
    const int sf = static_cast<int>(sec.u(k));
    if (sf == 0xFF || (sec.u(k + 1) == 0xFF && sec.u(k + 2) == 0xFF)) return ZOR_MISS;
    const int scale = (sf & 0x80) != 0 ? -(sf & 0x7F) : sf;
    return static_cast<float>(static_cast<double>(sec.s32(k + 1)) * std::pow(10.0, -scale));
}

// The probability of a template 4.5 or 4.9 field: variable 191 of the
// parameter's variable, with its type and limits.
void probability(const GribSection& sec, GRD_report* grd, bool ranged) {
    GribState& s = grib_state();
    s.ens = 1;
    s.ens_type = 5;
    s.ens_id = 0;
    s.ens_prod = 0;
    s.ens_prob_var = grd->var;
    grd->var = 191;
    const int process = static_cast<int>(sec.u(12)), type = static_cast<int>(sec.u(37));
    int kind = 0;
    if (!ranged) {
        if ((process == 4 || process == 5 || process == 2) && type <= 2) kind = type + 1;
    } else if (process == 4) {
        if (type <= 2) kind = type + 1;
    } else if (process == 5 || process == 2) {
        if (type <= 2) kind = type + 4;
        if (process == 2 && (type == 3 || type == 4)) kind = type + 4;
    }
    s.ens_prob_type = kind;
    s.ens_prob_low = limit(sec, 38);
    s.ens_prob_up = limit(sec, 43);
    MESS_print(M_DEBUG_C, "%d %d %f %f\n", s.ens_prob_var, s.ens_prob_type, s.ens_prob_low, s.ens_prob_up);
}

// Whether a time can be coded; a refusal saying why when it cannot.
bool coded(const Fields& f) {
    if (f.fault.empty()) return true;
    grib_refuse(kFn, "%s", f.fault.c_str());
    return false;
}

// Time code of a statistical period: the process at octet p, the unit of
// the range at octet p + 2 and its length at p + 3. Processes without a
// statistic give `other` (0: the time code is left). False when the
// period cannot be coded.
bool ranged_time(const GribSection& sec, GRD_report* grd, int p, int other) {
    const int process = static_cast<int>(sec.u(p));
    int stat = statistic(process);
    if (stat == 0) stat = other;
    if (stat == 0) return true;
    const Fields f =
        period(static_cast<int>(sec.u(18)), sec.u32(19), static_cast<int>(sec.u(p + 2)), sec.u32(p + 3));
    if (!coded(f)) return false;
    grd->time = period_code(stat, f);
    if (grd->time == ZOR_MISS) return refuse_uncoded(f, true);
    MESS_print(M_DEBUG_C, "TIM %d %d %d\n", process, static_cast<int>(f.start), static_cast<int>(f.end));
    return true;
}

// Template 4.8: an average, accumulation or extreme. A missing process
// with an hourly range longer than 250 hours runs to the end of the
// overall interval.
bool statistical_time(const GribSection& sec, GRD_report* grd) {
    const GribState& s = grib_state();
    const int process = static_cast<int>(sec.u(47));
    const int unit = static_cast<int>(sec.u(18)), range_unit = static_cast<int>(sec.u(49));
    const int64_t t = sec.u32(19);
    int64_t len = sec.u32(50);
    if (process == 255 && unit == 1 && range_unit == 1 && len > 250) {
        Date end, ref = s.date;
        grib_set_date(&end, static_cast<int>(sec.u16(35)), static_cast<int>(sec.u(37)), static_cast<int>(sec.u(38)),
                      static_cast<int>(sec.u(39)), static_cast<int>(sec.u(40)));
        end.sec = static_cast<int>(sec.u(41));
        len = (DATE_num_sec(&end) - DATE_num_sec(&ref)) / 3600 - t;
    }
    int stat = statistic(process);
    if (stat == 0) stat = 2;
    const Fields f = period(unit, t, range_unit, len);
    if (!coded(f)) return false;
    grd->time = period_code(stat, f);
    if (grd->time == ZOR_MISS) return refuse_uncoded(f, true);
    MESS_print(M_DEBUG_C, "TIM %d %d %d\n", process, static_cast<int>(f.start), static_cast<int>(f.end));
    return true;
}

// ---- templates ----

// The parameter, model, forecast time and fixed surfaces of a field on a
// horizontal level (every template 4.0 to 4.12).
bool horizontal(const GribSection& sec, GRD_report* grd) {
    parameter(sec, grd);
    grd->model = static_cast<int>(sec.u(14));
    const Fields f = time_fields(static_cast<int>(sec.u(18)), sec.u32(19));
    if (!coded(f)) return false;
    grd->time = single_code(f);
    if (grd->time == ZOR_MISS) return refuse_uncoded(f, false);
    levels(surface(sec, 23), surface(sec, 29), &grd->ltype, &grd->level);
    return true;
}

// An individual ensemble member (templates 4.1 and 4.11).
void member(const GribSection& sec) {
    GribState& s = grib_state();
    s.ens = 1;
    s.ens_type = member_kind(static_cast<int>(sec.u(35)));
    s.ens_id = static_cast<int>(sec.u(36));
    s.ens_prod = 1;
}

bool read_member(const GribSection& sec, GRD_report* grd) {
    if (!horizontal(sec, grd)) return false;
    member(sec);
    return true;
}

bool read_member_range(const GribSection& sec, GRD_report* grd) {
    if (!horizontal(sec, grd)) return false;
    member(sec);
    return ranged_time(sec, grd, 50, 0);
}

// A forecast derived from all ensemble members (templates 4.2 and 4.12).
bool read_derived(const GribSection& sec, GRD_report* grd) {
    GribState& s = grib_state();
    if (!horizontal(sec, grd)) return false;
    s.ens = 1;
    s.ens_type = 5;
    s.ens_prod = derived_kind(static_cast<int>(sec.u(35)));
    return true;
}

bool read_derived_range(const GribSection& sec, GRD_report* grd) {
    GribState& s = grib_state();
    if (!horizontal(sec, grd)) return false;
    s.ens = 1;
    s.ens_prod = derived_kind(static_cast<int>(sec.u(35)));
    return ranged_time(sec, grd, 49, 0);
}

// Probability forecasts (templates 4.5 and 4.9).
bool read_probability(const GribSection& sec, GRD_report* grd) {
    if (!horizontal(sec, grd)) return false;
    probability(sec, grd, false);
    return true;
}

bool read_probability_range(const GribSection& sec, GRD_report* grd) {
    if (!horizontal(sec, grd)) return false;
    probability(sec, grd, true);
    return ranged_time(sec, grd, 60, 0);
}

// Template 4.8.
bool read_statistical(const GribSection& sec, GRD_report* grd) {
    return horizontal(sec, grd) && statistical_time(sec, grd);
}

// The local template 4.50008 of the Japan Meteorological Agency: the
// parameter only, at the surface.
bool read_jma(const GribSection& sec, GRD_report* grd) {
    parameter(sec, grd);
    grd->ltype = 1;
    grd->level = 0;
    grd->time = 0;
    return true;
}

// What the field is cannot be told: its description says so.
bool read_unknown(const GribSection& sec, GRD_report*) {
    char text[40];
    std::snprintf(text, sizeof text, "Product template %d", static_cast<int>(sec.u16(8)));
    grib_state().param_name = text;
    return true;
}

// One row per product definition template: its number, the octets it
// reads, the title the trace prints, and its reader into the grid record
// (false when the field's time cannot be coded). The last row stands for
// every template the decoder does not read.
struct PdsTemplate {
    int number;
    int min_len;
    const char* title;
    bool (*read)(const GribSection&, GRD_report*);
};

constexpr PdsTemplate kPdsTemplates[] = {
    {0, 34, "4.0: Analysis or forecast on horizontal level at a fixed time", horizontal},
    {1, 36, "4.1: Individual ensemble member, horizontal level, fixed time", read_member},
    {2, 35, "4.2: Derived forecast based on all ensemble members, horizontal level, fixed time", read_derived},
    {5, 47, "4.5: Probability forecast, horizontal level, fixed time", read_probability},
    {8, 53, "4.8: Average, accumulation or extreme value on horizontal level at a fixed time", read_statistical},
    {9, 66, "4.9: Probability forecast, horizontal level/layer, time range", read_probability_range},
    {11, 56, "4.11: Individual ensemble member, horizontal level, time range", read_member_range},
    {12, 55, "4.12: Derived forecast based on all ensemble members, horizontal level, time range",
     read_derived_range},
    {50008, 11, "JMA local sect 50008", read_jma},
    {-1, 9, nullptr, read_unknown},
};

}  // namespace

int GribParam_init(GribParam* param) {
    if (param == nullptr) return 1;
    param->ind = param->src = param->disc = param->cat = param->param = ZOR_MISS;
    param->ver = 0;
    param->name[0] = param->units[0] = param->lname[0] = '\0';
    return 1;
}

GribParam GRIB_get_ver2_param(int src, int disc, int cat, int param) {
    GribState& s = grib_state();
    GribParam p;
    GribParam_init(&p);
    load_table();
    if (!s.param_table_found) return p;
    MESS_print(M_DEBUG_C, "get_ver2_param %d %d %d %d\n", src, disc, cat, param);
    for (const GribParam& e : s.param_table) {
        if ((e.src == 0 || e.src == src) && e.disc == disc && e.cat == cat && e.param == param) {
            p = e;
            p.ind = VAR_search_var_num(p.name);
            break;
        }
    }
    if (p.ind == ZOR_MISS || p.ind == 0) {
        MESS_print(M_DEBUG_C, "VER2: %d %d %d %d\n", src, disc, cat, param);
        p.ind = disc * 1000000 + cat * 1000 + param;
    }
    MESS_print(M_DEBUG_C, "GPARAM: %s %s %d\n", p.name, p.units, p.ind);
    return p;
}

int GRIB_PDS(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr || grd == nullptr) return 0;
    GribSection sec;
    if (!grib_read_section_body(sec, 9, kFn, "product definition")) return 0;
    const int tmpl = static_cast<int>(sec.u16(8));
    const PdsTemplate& t = grib_template(kPdsTemplates, tmpl);
    if (sec.len() < t.min_len) {
        grib_refuse(kFn, "product definition template %d of %d octets is shorter than its %d", tmpl, sec.len(),
                    t.min_len);
        return 0;
    }
    // Nothing of an earlier field's product stays.
    s.ens = s.ens_type = s.ens_id = s.ens_prod = s.ens_smooth = 0;
    s.ens_prob_var = s.ens_prob_type = 0;
    s.ens_prob_low = s.ens_prob_up = 0;
    s.param_name.clear();
    // The message's centre, date and grid.
    grd->version = s.version;
    grd->source = s.source;
    grd->date = s.date;
    grd->domain = s.dv;
    grd->type = s.grid_code;

    if (t.title != nullptr) MESS_print(M_DEBUG_C, "%s\n", t.title);
    if (!t.read(sec, grd)) return 0;

    MESS_print(M_DEBUG_C, "Source: %d\n", grd->source);
    MESS_print(M_DEBUG_C, "Model: %d\n", grd->model);
    MESS_print(M_DEBUG_C, "Init time: %d/%d/%d %2.2d:%2.2d\n", grd->date.month, grd->date.day, grd->date.year,
               grd->date.hour, grd->date.min);
    MESS_print(M_DEBUG_C, "Grid type: %d\n", grd->type);
    MESS_print(M_DEBUG_C, "Grid time: %d\n", grd->time);
    MESS_print(M_DEBUG_C, "Level type: %d\n", grd->ltype);
    MESS_print(M_DEBUG_C, "Level: %d\n", grd->level);
    MESS_print(M_DEBUG_C, "Variable: %d %s\n", grd->var, grd->units);
    GRIB_set_var(grd);
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label_for_time(grd->time, grd->source * 1000 + grd->model, &grd->date, label);
    zor_strlcpy(grd->datim, label, sizeof grd->datim);
    return 1;
}
