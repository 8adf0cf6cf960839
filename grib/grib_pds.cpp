// GRIB editions 0 and 1: the product definition section into the identity
// of a grid record (centre, process, grid number, reference date, time
// code, level, variable code, units, description and date label), the
// facts later sections need, and the description texts and variable codes
// of ensemble and probability products.
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "variables/plt_labl.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// The product definition as read: index m holds octet m; octets the
// section does not have read as 0. Octets past 470 are skipped.
constexpr int kPdsMax = 470;
constexpr int kPdsBuf = kPdsMax + 1;

// The time code of the product definition d, by its time unit (octet 18),
// periods P1 and P2 (19, 20), time range indicator (21) and count (22-23).
// Units of a fixed length are counted in hours (minutes and seconds only
// in whole hours); days are coded as 800 and months (years, decades,
// normals and centuries as months) as 900 plus their count, so at most 99
// of them; an hour field holds at most 999. A time beyond that, in a unit
// the code table does not give, or of a time range indicator the code has
// no form for, has no code: ZOR_MISS, with *fault saying why (a code made
// of it would be read as another time); a single time past hour 999 gets
// the code of its minutes. A period of two octets (indicator 10) is one
// time of that many units.
int time_code(const unsigned char* d, std::string* fault) {
    const int unit = d[18], p1 = d[19], p2 = d[20], range = d[21];
    const int n = d[22] * 256 + d[23];
    const auto refuse = [fault](const std::string& why) {
        *fault = why;
        return ZOR_MISS;
    };
    // Seconds of a unit of fixed length (13 and 14 are quarter and half
    // hours); months of a unit counted in months; 0 for the other.
    const long seconds = unit == 0 ? 60 : unit == 1 ? 3600 : unit == 10 ? 10800 : unit == 11 ? 21600
                       : unit == 12 ? 43200 : unit == 13 ? 900 : unit == 14 ? 1800 : unit == 254 ? 1 : 0;
    const long months = unit == 3 ? 1 : unit == 4 ? 12 : unit == 5 ? 120 : unit == 6 ? 360 : unit == 7 ? 1200 : 0;
    // A count of P units as its field of the code; -1 with *why when it
    // has none.
    auto conv = [&](long p, std::string* why) -> long {
        char text[120];
        if (unit == 2 || months != 0) {
            const long c = unit == 2 ? p : p * months;
            if (c <= 99) return c + (unit == 2 ? 800 : 900);
            std::snprintf(text, sizeof text, "a time of %ld %s does not fit the time code", c,
                          unit == 2 ? "days" : "months");
        } else if (seconds == 0) {
            if (p == 0) return 0;
            std::snprintf(text, sizeof text, "time unit %d is not known", unit);
        } else if (p * seconds % 3600 != 0) {
            // Told in minutes, or in seconds when it is none.
            const bool in_minutes = p * seconds % 60 == 0;
            std::snprintf(text, sizeof text, "a time of %ld %s is not a whole number of hours",
                          in_minutes ? p * seconds / 60 : p * seconds, in_minutes ? "minutes" : "seconds");
        } else if (p * seconds / 3600 <= 999) {
            return p * seconds / 3600;
        } else {
            std::snprintf(text, sizeof text, "a time of %ld hours does not fit the time code", p * seconds / 3600);
        }
        *why = text;
        return -1;
    };
    // A single time: past hour 999 (a seasonal forecast's), counted in
    // minutes, as the code of minutes holds it.
    auto single = [&](long p) {
        std::string why;
        const long a = conv(p, &why);
        if (a >= 0) return static_cast<int>(a);
        if (seconds != 0 && p * seconds % 3600 == 0 && p * seconds / 60 < 1000000)
            return static_cast<int>(DATE_MINUTE_STAT * 1000000L + p * seconds / 60);
        return refuse(why);
    };
    std::string why;
    switch (range) {
    case 0: return single(p1);
    case 1: return 0;
    case 2:
    case 3:
    case 4:
    case 5: {
        const long a = conv(p1, &why);
        const long b = a >= 0 ? conv(p2, &why) : -1;
        if (b < 0) return refuse(why);
        return static_cast<int>(range * 1000000 + a * 1000 + b);
    }
    case 10: return single(p1 * 256L + p2);
    case 113:
    case 118:
    case 123: {
        // N periods of P2 units: their total is one field.
        const long a = conv(p1, &why);
        if (a < 0) return refuse(why);
        const long total = conv(static_cast<long>(p2) * n, &why);
        if (total < 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%d periods of %d units of time unit %d do not fit the time code (%s)", n,
                          p2, unit, why.c_str());
            return refuse(text);
        }
        if (range == 123) return static_cast<int>(23000000 + total);
        return static_cast<int>((range == 113 ? 13000000 : 18000000) + a * 1000 + total);
    }
    default: {
        char text[100];
        std::snprintf(text, sizeof text, "time range indicator %d has no time code", range);
        return refuse(text);
    }
    }
}

int level_of(int ltype, int a, int b, int current) {
    switch (ltype) {
    case 1:
    case 4:
    case 6:
    case 7:
    case 102:
    case 200: return 0;
    case 5:
    case 100:
    case 103:
    case 105:
    case 107:
    case 111:
    case 113:
    case 117:
    case 119: return a * 256 + b;
    case 101:
    case 104:
    case 106:
    case 108:
    case 109:
    case 112:
    case 114:
    case 116:
    case 120: return a * 1000 + b;
    default: return current;
    }
}

void debug_bytes(const unsigned char* p, int n) {
    if (!MESS_check(M_DEBUG_D)) return;
    std::string line;
    for (int i = 0; i < n; i++) {
        char b[8];
        std::snprintf(b, sizeof b, "[%2.2X]", p[i]);
        line += b;
        if (i % 8 == 7) line += "\n";
    }
    MESS_print(M_DEBUG_D, "%s", line.c_str());
}

// What the product's first octets say, for debugging.
void debug_product(const unsigned char* d, const GRD_report* grd, int flag) {
    const int range = d[21];
    MESS_print(M_DEBUG_C, "Source: %d\n", grd->source);
    MESS_print(M_DEBUG_C, "Model: %d\n", grd->model);
    MESS_print(M_DEBUG_C, "Init time: %d/%d/%d %2.2d:%2.2d\n", grd->date.month, grd->date.day, grd->date.year,
               grd->date.hour, grd->date.min);
    MESS_print(M_DEBUG_C, "Grid type: %d\n", grd->type);
    MESS_print(M_DEBUG_C, "Grid time: %d\n", grd->time);
    if (range != 0) {
        MESS_print(M_DEBUG_C, "Time range: %d\n", range);
        MESS_print(M_DEBUG_C, "Time units: %d\n", d[18]);
        MESS_print(M_DEBUG_C, "P1,P2: %d,%d\n", d[19], d[20]);
    }
    MESS_print(M_DEBUG_C, "Level type: %d\n", grd->ltype);
    MESS_print(M_DEBUG_C, "Flag: %X\n", flag);
}

// The ensemble extension of the product (centre 7, octet 26 = 2): member,
// product and, for probabilities, the variable and its limits.
void ensemble_extension(GribState& s, unsigned char* d, GRD_report* grd) {
    s.ens = 0;
    s.ens_type = s.ens_id = s.ens_prod = s.ens_smooth = 0;
    s.ens_prob_var = s.ens_prob_type = 0;
    s.ens_prob_low = s.ens_prob_up = 0;
    if (grd->source != 7 || d[26] != 2) return;
    s.ens = 1;
    s.ens_type = d[42];
    s.ens_id = d[43];
    s.ens_prod = d[44];
    s.ens_smooth = d[45];
    MESS_print(M_DEBUG_C, "Ens: %d %d %d %d\n", s.ens_type, s.ens_id, s.ens_prod, s.ens_smooth);
    if (grd->var != 191 && grd->var != 192) return;
    // The units are those of the variable whose probability it is.
    const int var = grd->var;
    s.ens_prob_var = d[46];
    grd->var = s.ens_prob_var;
    GRIB_units(grd);
    grd->var = var;
    s.ens_prob_type = d[47];
    s.ens_prob_low = GRIB_flt_conv(d + 48);
    s.ens_prob_up = GRIB_flt_conv(d + 52);
    MESS_print(M_DEBUG_C, "%d %d %f %f\n", s.ens_prob_var, s.ens_prob_type, s.ens_prob_low, s.ens_prob_up);
}

template <class... A>
std::string fmt(const char* f, A... args) {
    char b[64];
    std::snprintf(b, sizeof b, f, args...);
    return std::string(b);
}

// The grid's level and time followed by a blank, when it has a label.
void level_part(const GRD_report* grd, std::string& out) {
    char buf[VAR_LABEL_LEN] = "";
    VAR_make_datalevel(grd->time, grd->ltype, grd->level, buf);
    if (buf[0] != '\0') {
        out += buf;
        out += ' ';
    }
}

// A parameter without a variable code is named by its own description,
// not by the variable its code happens to end in.
std::string var_text(const GribState& s, int var, const char* units) {
    char buf[VAR_LABEL_LEN] = "";
    if (s.param_name.empty()) return std::string(VAR_str(buf, var, units));
    std::string t = s.param_name;
    if (units != nullptr && units[0] != '\0') t += fmt(" (%s)", units);
    return t;
}

// A probability (variables 191 and 192): its description names the
// variable and its limits, and its code packs them when it fits.
void probability(const GribState& s, GRD_report* grd, std::string& out) {
    const int type = s.ens_prob_type;
    if (type < 4)
        out += grd->var == 191 ? "Ens prob (%) " : "Ens norm prob (%) ";
    else
        out += "Prob (%) ";
    out += var_text(s, s.ens_prob_var, nullptr);
    float last = 0;
    bool printed = true;
    switch (type) {
    case 1:
    case 4: out += fmt(" below %.2f", last = s.ens_prob_low); break;
    case 2:
    case 5: out += fmt(" above %.2f", last = s.ens_prob_up); break;
    case 3:
    case 6: out += fmt(" in %.2f-%.2f", s.ens_prob_low, last = s.ens_prob_up); break;
    case 7: out += fmt(" above %.2f", last = s.ens_prob_low); break;
    case 8: out += fmt(" below %.2f", last = s.ens_prob_up); break;
    default: printed = false; break;
    }
    if (grd->units[0] != '\0') out += fmt(" %s", grd->units);
    int t = printed ? float2int(last) : 0;
    if (t < 0) t = 5000 - t;
    // A code that does not fit stays the plain probability code; the
    // description still names the variable and its limits.
    const long long code = grd->var * 10000000LL + s.ens_prob_var * 10000LL + type * 1000LL + t;
    if (code <= INT_MAX && code >= INT_MIN)
        grd->var = static_cast<int>(code);
    else
        MESS_print(M_DEBUG_C, "Probability code of variable %d does not fit: %d kept\n", s.ens_prob_var,
                   grd->var);
    zor_strlcpy(grd->units, "%", sizeof grd->units);
}

}  // namespace

// The reference date, completed with its day of the year and weekday when
// it is a calendar date.
void grib_set_date(Date* date, int year, int month, int day, int hour, int min) {
    DATE_init(date);
    date->year = year;
    date->month = month;
    date->day = day;
    date->hour = hour;
    date->min = min;
    date->sec = 0;
    if (year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 &&
        min < 60) {
        long secs = DATE_num_sec(date);
        Date full;
        DATE_init(&full);
        if (DATE_get_gmdate(&secs, &full) == 0 && full.day == day) *date = full;
    }
}

int GRIB_PDB(int grd_fd, GRD_report* grd, int) {
    GribState& s = grib_state();
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr || grd == nullptr) return -1;
    const char* fn = "GRIB_PDB";
    const int octet8 = s.data[40 + 7];
    s.edition = octet8 == 1 ? 1 : 0;
    const long size = grib_file_size();
    // Only a length the indicator states is checked: a product that states
    // none (edition 0, a "GRID" product) is framed by its end marker.
    if (s.prod_len >= 0 && s.prod_len < 8) {
        grib_refuse(fn, "product length %ld is shorter than a product", s.prod_len);
        return -1;
    }
    if (s.prod_len >= 0 && size >= 0 && s.prod_start + s.prod_len > size) {
        grib_refuse(fn, "product length %ld runs past the end of the file", s.prod_len);
        return -1;
    }
    grd->version = s.edition;
    std::array<unsigned char, kPdsBuf> pds{};
    // Edition 0 has no length in its indicator: the four octets behind the
    // magic are the first four of the product definition.
    const int held = s.edition == 1 ? 0 : 4;
    const long start = std::ftell(gf->file) - held;
    if (held > 0) std::memcpy(&pds[1], s.data + 44, 4);
    if (!grib_read_bytes(&pds[held + 1], 20, fn, "product definition")) return -1;
    const long len = (static_cast<long>(pds[1]) << 16) | (pds[2] << 8) | pds[3];
    const int min_len = s.edition == 1 ? 28 : 24;
    if (len < min_len) {
        grib_refuse(fn, "product definition length %ld is below its %d octets", len, min_len);
        return -1;
    }
    const long end = grib_product_end();
    if (end >= 0 && start + len > end) {
        grib_refuse(fn, "product definition length %ld runs past the end of the %s", len,
                    s.prod_len >= 0 ? "product" : "file");
        return -1;
    }
    const long have = held + 20;
    const long take = std::min<long>(len, kPdsMax) - have;
    if (take > 0 && !grib_read_bytes(&pds[have + 1], take, fn, "product definition")) return -1;
    // Octets beyond what is kept are skipped, so that the next section is
    // read from where it begins.
    if (len > have + std::max<long>(take, 0)) GRIB_seek(gf->file, start + len);
    debug_bytes(&pds[1], 32);

    if (GRIB_decode_PDB(pds.data(), grd) != 1) return -1;
    GRIB_set_var(grd);
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label_for_time(grd->time, grd->source * 1000 + grd->model, &grd->date, label);
    zor_strlcpy(grd->datim, label, sizeof grd->datim);
    return 1;
}

int GRIB_decode_PDB(unsigned char* d, GRD_report* grd) {
    GribState& s = grib_state();
    if (d == nullptr || grd == nullptr) return 1;
    grd->source = d[5];
    grd->model = d[6];
    s.grid_id = grd->type = d[7];
    s.pds_flag = d[8];

    std::string fault;
    grd->time = time_code(d, &fault);

    int year = d[13];
    if (year < 50) year += 2000;
    if (year < 200) year += 1900;
    grib_set_date(&grd->date, year, d[14], d[15], d[16], d[17]);
    grd->ltype = d[10];

    debug_product(d, grd, s.pds_flag);

    grd->level = level_of(grd->ltype, d[11], d[12], grd->level);

    if (d[4] == 129) {
        if (d[9] == 212) grd->var = 491;
    } else {
        grd->var = d[9] == 177 ? 571 : d[9];
    }
    GRIB_units(grd);

    s.dscale = 1;
    s.param_name.clear();
    ensemble_extension(s, d, grd);

    if (grd->version == 1) {
        if (grd->ltype == 1 && grd->model == 44 && grd->var == 7) grd->var = 161;
        const int mag = ((d[27] & 0x7f) << 8) | d[28];
        s.dscale = static_cast<float>(std::pow(10.0, (d[27] & 0x80) != 0 ? mag : -mag));
    }

    DOM_init(&grd->domain);
    MESS_print(M_DEBUG_C, "Level: [%d %d %d] %d\n", d[10], d[11], d[12], grd->level);
    MESS_print(M_DEBUG_C, "Variable: [%d] %d %s\n", d[9], grd->var, grd->units);
    s.ydir = 1;
    s.xdir = 1;
    s.col_major = 0;
    s.xalt = 0;
    s.pole = 0;
    s.lat = 0;
    GRIB_set_domain(s.grid_id, &grd->domain);

    const int g = s.grid_id;
    if ((g >= 21 && g <= 26) || (g >= 61 && g <= 64)) {
        s.pole = 1;
        s.lat = (g == 23 || g == 24 || g == 26 || g == 63 || g == 64) ? -90 : 0;
    }
    // A time without a code is refused: the field must not pass for the
    // analysis, or for another time.
    if (!fault.empty()) {
        grib_refuse("GRIB_PDB", "%s", fault.c_str());
        return 0;
    }
    return 1;
}

int GRIB_set_var(GRD_report* grd) {
    GribState& s = grib_state();
    if (grd == nullptr) return 0;
    std::string out;
    if (s.ens == 1 && s.ens_prod == 1) {
        level_part(grd, out);
        static const char* const kinds[] = {"Ens[%d] ", "Ens[-%d] ", "Ens[+%d] ", "Ens[c%d] ", "Ens[w%d] "};
        if (s.ens_type >= 1 && s.ens_type <= 5) out += fmt(kinds[s.ens_type - 1], s.ens_id);
        out += var_text(s, grd->var, grd->units);
        grd->var = 19280000 + s.ens_type * 20000 + s.ens_id * 1000 + grd->var;
    } else if (s.ens == 1 && s.ens_prod == 2) {
        level_part(grd, out);
        out += "Ens mean ";
        grd->var += 19000000;
        out += var_text(s, grd->var, grd->units);
    } else if (s.ens == 1 && (s.ens_prod == 11 || s.ens_prod == 12)) {
        level_part(grd, out);
        out += "Ens std dev ";
        grd->var += 19001000;
        out += var_text(s, grd->var, grd->units);
    } else if (grd->var == 191 || grd->var == 192) {
        level_part(grd, out);
        probability(s, grd, out);
    } else if (s.param_name.empty()) {
        char buf[VAR_LABEL_LEN] = "";
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, buf);
        out = buf;
    } else {
        const int lt = PLT_get_label_type();
        if (lt >= -1 && lt <= 1) level_part(grd, out);
        out += var_text(s, grd->var, grd->units);
    }
    zor_strlcpy(grd->info, out.c_str(), sizeof grd->info);
    return 0;
}
