// MOS printers, single-station lookup and the surface conversion.
//
// The tables go through the message layer piece by piece, some pieces at
// higher output levels, so that the message mask decides how wide a table
// is. Missing values print as blanks, or as dashes once asked for (here or
// with the "prdash" parameter word of the model selection).

#include "bulletins/mos_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/mos_print_internal.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_tool.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "variables/sfc_tool.h"

namespace {

constexpr int kCols = 25;          // column slots of a surface MOS report
constexpr int kUaRows = 13;        // row slots of an upper-air report
constexpr int kUaPrintRows = 9;    // rows of the upper-air table
constexpr int kUaConvRows = 10;    // upper-air rows used by the conversion
constexpr int kDays = 8;           // days of the extended table
constexpr int kMaxStations = 100000;  // a lookup gives up after this many

struct State {
    int miss_dash = 0;
};

State st;

bool dashes() { return st.miss_dash != 0 || MOS_get_miss_dash() != 0; }

// Seconds of the reference time; an absent date counts as an unset one.
long ref_seconds(const Date* date) {
    Date d;
    if (date != nullptr)
        d = *date;
    else
        DATE_init(&d);
    return DATE_num_sec(&d);
}

Date valid_date(long ref, long offset_sec) {
    long secs = ref + offset_sec;
    Date d;
    DATE_init(&d);
    DATE_get_gmdate(&secs, &d);
    return d;
}

// The valid day and hour of a column as the tables print them ("11/00Z"),
// or dashes of the same width when the reference date is not known.
std::string day_hour(const Date* date, long ref, long offset_sec) {
    if (!DATE_known(date)) return "--/--Z";
    const Date v = valid_date(ref, offset_sec);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2d/%2.2dZ", v.day, v.hour);
    return buf;
}

// One table piece: the value with fmt when known, else the missing text of
// the dash setting.
void ipiece(M_type lev, int v, const char* fmt, const char* dash, const char* blank) {
    if (v != ZOR_MISS)
        MESS_print(lev, fmt, v);
    else
        MESS_print(lev, "%s", dashes() ? dash : blank);
}

void fpiece(M_type lev, bool known, double v, const char* fmt, const char* dash,
            const char* blank) {
    if (known)
        MESS_print(lev, fmt, v);
    else
        MESS_print(lev, "%s", dashes() ? dash : blank);
}

int clamp_num(int num, int max) {
    if (num < 0) return 0;
    return num > max ? max : num;
}

// Station-by-station scan: locate each station (type 25) until the id
// matches, then decode that station (type 26). The decoder's own id is
// compared with `want` by `same`.
template <typename Report, typename Read, typename Same>
int get_station(Date* date, Report* report, Read read, Same same) {
    int ind = MOS_open(date);
    int found = 0;
    if (ind >= 0 && report != nullptr) {
        for (int n = 0; n < kMaxStations; n++) {
            if (read(ind, report, 25, &n) != 0) break;
            if (same(report->id)) {
                read(ind, report, 26, &n);
                found = 1;
                break;
            }
        }
    }
    MOS_close(ind);
    return found;
}

}  // namespace

// ---- single-station lookup ----

int MOS_get_station(Date* date, const char* id, MOS_report* report) {
    if (id == nullptr) return 0;
    return get_station(date, report, MOS_read,
                       [id](const char* got) { return stricmp(got, id) == 0; });
}

int MOSU_get_station(Date* date, const char* id, MOSU_report* report) {
    if (id == nullptr) return 0;
    // Upper-air bulletins carry 3-letter ids: a 4-letter station id is
    // compared by its last three letters.
    const char* want = std::strlen(id) == 4 ? id + 1 : id;
    return get_station(date, report, MOSU_read,
                       [want](const char* got) { return stricmp(got, want) == 0; });
}

int MOSM_get_station(Date* date, const char* id, MOSM_report* report) {
    if (id == nullptr) return 0;
    return get_station(date, report, MOSM_read,
                       [id](const char* got) { return stricmp(got, id) == 0; });
}

// ---- surface conversion ----

int MOS_to_SFC(Date* date, MOS_report* mos, MOSU_report* mosu, SFC_report* sfc,
               SFC_info* info) {
    if (mos == nullptr || sfc == nullptr || info == nullptr) return 0;
    const int num = clamp_num(mos->num, kCols);
    const long ref = ref_seconds(date);

    for (int pos = 0; pos < num; pos++) {
        SFC_report& r = sfc[pos];
        SFC_info& in = info[pos];
        SFC_initialize(&r);
        std::memset(&in, 0, sizeof in);

        int hour = mos->hour[pos] != ZOR_MISS ? mos->hour[pos] : 0;
        // Without a known reference date a column has no valid time.
        if (DATE_known(date))
            in.date = valid_date(ref, (long)hour * 3600L);
        else
            DATE_init(&in.date);
        char label[128] = "";
        DATE_make_label(&in.date, label);
        zor_strlcpy(in.datim, label, sizeof in.datim);

        zor_strlcpy(r.id, mos->id, sizeof r.id);
        const int vhour = in.date.hour;
        r.time = vhour == ZOR_MISS ? ZOR_MISS : vhour * 100;

        auto f = [](int v) { return v == ZOR_MISS ? (float)ZOR_MISS : (float)v; };
        r.t = f(mos->t[pos]);
        r.td = f(mos->td[pos]);
        r.w_dir = f(mos->w_dir[pos]);
        r.w_spd = f(mos->w_spd[pos]);
        r.scover = MOS_snow12(mos, pos);

        // The extreme of the column: the night's minimum at 12Z, the day's
        // maximum at 00Z.
        if (vhour == 12) r.min_t = f(mos->ext_t[pos]);
        if (vhour == 0) r.max_t = f(mos->ext_t[pos]);

        int cover = mos->cover[pos];
        if (cover != ZOR_MISS && cover != ' ' && cover > 0 && cover < 128) {
            r.num_cld = 1;
            r.cld_cover[0] = (char)cover;
            float h = MOS_cld_hght(mos, pos);
            r.cld_height[0] = h == (float)ZOR_MISS ? (float)ZOR_MISS : h * 100.0f;
        }

        r.vis = MOS_vis(mos, pos);
        char wx[16] = "";
        MOS_weather6(mos, pos, wx);
        // No weather keeps the cleared record's blank, which the surface
        // printers read as "no weather".
        if (wx[0] != '\0') zor_strlcpy(r.weather, wx, sizeof r.weather);
    }

    // Pressure and precipitation of the upper-air rows go to the surface
    // entry of the same forecast hour (row k is hour 6k), whatever the
    // spacing of the surface columns.
    if (mosu != nullptr) {
        for (int k = 1; k <= kUaConvRows && k < kUaRows; k++) {
            const int row_hour = 6 * k;
            int j = -1;
            for (int pos = 0; pos < num; pos++)
                if (mos->hour[pos] == row_hour) {
                    j = pos;
                    break;
                }
            if (j < 0) continue;
            if (mosu->prec[k] != ZOR_MISS && mosu->prec[k] > 0)
                sfc[j].rain6 = (float)mosu->prec[k] / 100.0f;
            sfc[j].pmb = mosu->psl[k] == ZOR_MISS ? (float)ZOR_MISS : (float)mosu->psl[k];
        }
        // A column halfway between two columns with pressures gets their
        // mean (the 3-hourly columns between the 6-hourly rows).
        for (int pos = 1; pos + 1 < num; pos++) {
            float a = sfc[pos - 1].pmb, b = sfc[pos + 1].pmb;
            if (sfc[pos].pmb != (float)ZOR_MISS || a == (float)ZOR_MISS || b == (float)ZOR_MISS) continue;
            int h0 = mos->hour[pos - 1], h = mos->hour[pos], h1 = mos->hour[pos + 1];
            if (h0 == ZOR_MISS || h == ZOR_MISS || h1 == ZOR_MISS || 2L * h != (long)h0 + h1) continue;
            sfc[pos].pmb = (a + b) / 2.0f;
        }
    }
    return num;
}

// ---- tables ----

int MOS_set_miss_dash(void) {
    st.miss_dash = 1;
    return 0;
}

int MOS_print(Date* date, MOS_report* report) {
    MESS_print(M_PRINT, "%s", " HOUR   TIME   TEMP DEW  DIR SPD  CIL COV  VIS  WX  MX/MN");
    MESS_print(M_OUT4, "%s", "  POP6");
    MESS_print(M_PRINT, "%s", " POP12");
    MESS_print(M_OUT4, "%s", "  POT6");
    MESS_print(M_OUT3, "%s", " POT12");
    MESS_print(M_OUT4, "%s", "  PST6");
    MESS_print(M_OUT3, "%s", " PST12");
    MESS_print(M_OUT4, "%s", " SNW6");
    MESS_print(M_PRINT, "%s", " SNOW");
    MESS_print(M_PRINT, "%s", "\n");
    if (report == nullptr) return 0;

    const long ref = ref_seconds(date);
    const int num = clamp_num(report->num, kCols);
    const int step = MOS_get_output() == 1 ? 1 : 2;
    for (int i = 0; i < num; i += step) {
        int hour = report->hour[i];
        MESS_print(M_PRINT, " %3d   %s  ", hour,
                   day_hour(date, ref, hour == ZOR_MISS ? 0L : (long)hour * 3600L).c_str());
        ipiece(M_PRINT, report->t[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->td[i], "%3d ", "  - ", "    ");
        ipiece(M_PRINT, report->w_dir[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->w_spd[i], "%3d ", "  - ", "    ");

        // An unlimited ceiling (500) prints as missing.
        float cig = MOS_cld_hght(report, i);
        fpiece(M_PRINT, cig != (float)ZOR_MISS && cig < 500.0f, cig, " %3.0f", "   -", "    ");

        switch (report->cover[i]) {
            case 'C': MESS_print(M_PRINT, "%s", " CLR "); break;
            case 'S': MESS_print(M_PRINT, "%s", " SCT "); break;
            case 'B': MESS_print(M_PRINT, "%s", " BKN "); break;
            case 'O': MESS_print(M_PRINT, "%s", " OVC "); break;
            default: MESS_print(M_PRINT, "%s", dashes() ? "   - " : "     "); break;
        }

        // The visibility as its category means it: under a mile in tenths
        // ("0.4"), never a whole "0".
        char vis[16] = "";
        MOS_vis_text(report, i, vis, sizeof vis);
        if (vis[0] != '\0')
            MESS_print(M_PRINT, "%3s ", vis);
        else
            MESS_print(M_PRINT, "%s", dashes() ? "  - " : "    ");

        char wx[16] = "";
        MOS_weather6(report, i, wx);
        if (wx[0] == '\0' && dashes())
            MESS_print(M_PRINT, "%s", "    - ");
        else
            MESS_print(M_PRINT, " %4.4s ", wx);

        ipiece(M_PRINT, report->ext_t[i], " %3d ", "   - ", "     ");
        ipiece(M_OUT4, report->pop6[i], "  %3d ", "    - ", "      ");
        ipiece(M_PRINT, report->pop12[i], "  %3d ", "    - ", "      ");
        ipiece(M_OUT4, report->pot6[i], "  %3d ", "    - ", "      ");
        ipiece(M_OUT3, report->pot12[i], "  %3d ", "    - ", "      ");
        ipiece(M_OUT4, report->post6[i], "  %3d ", "    - ", "      ");
        ipiece(M_OUT3, report->post12[i], "  %3d ", "    - ", "      ");
        float s6 = MOS_snow6(report, i);
        fpiece(M_OUT4, s6 != (float)ZOR_MISS, s6, " %3.0f ", "   - ", "     ");
        float s12 = MOS_snow12(report, i);
        fpiece(M_PRINT, s12 != (float)ZOR_MISS, s12, " %3.0f ", "   - ", "     ");
        MESS_print(M_PRINT, "%s", "\n");
    }
    return 0;
}

int MOSU_print(Date* date, MOSU_report* report) {
    MESS_print(M_PRINT, "%s", " HOUR   TIME    PSL   PREC  DIR  SPD  THK    LI  VERT");
    MESS_print(M_OUT3, "%s", "  T1  T2  T3");
    MESS_print(M_PRINT, "%s", "\n");
    if (report == nullptr) return 0;

    const long ref = ref_seconds(date);
    double total = 0;
    for (int i = 0; i < kUaPrintRows; i++) {
        int hour = report->hour[i] != ZOR_MISS ? report->hour[i] : 6 * i;
        MESS_print(M_PRINT, "  %2d   %s  ", hour, day_hour(date, ref, (long)hour * 3600L).c_str());
        ipiece(M_PRINT, report->psl[i], " %4d ", "    - ", "      ");
        int prec = report->prec[i];
        fpiece(M_PRINT, prec != ZOR_MISS, prec / 100.0, " %4.2f ", "    - ", "      ");
        if (prec != ZOR_MISS) total += prec / 100.0;
        ipiece(M_PRINT, report->dir[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->spd[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->hght[i], " %3d ", "   - ", "     ");
        // A missing lifted index stays blank even with dashes.
        ipiece(M_PRINT, report->li[i], " %3d ", "     ", "     ");
        int vert = report->vert[i];
        fpiece(M_PRINT, vert != ZOR_MISS, vert / 10.0, " %4.1f", "   - ", "     ");
        for (int layer = 1; layer <= 3; layer++) {
            // The decoder delivers real (signed) layer temperatures.
            ipiece(M_OUT3, report->t[i][layer], " %3d", "   - ", "     ");
        }
        MESS_print(M_PRINT, "%s", "\n");
    }
    MESS_print(M_PRINT, "Total:                %3.2f\n", total);
    return 0;
}

int MOSM_print(Date* date, MOSM_report* report) {
    MESS_print(M_PRINT, "%s",
               " DAY   DATE   MAX NRM        MIN NRM        CLOUDS   WINDS   POP12\n");
    if (report == nullptr) return 0;

    const long ref = ref_seconds(date);
    auto departure = [](int v, int normal) {
        if (v != ZOR_MISS && normal != ZOR_MISS)
            MESS_print(M_PRINT, "(%+3ld) ", (long)v - normal);  // widened: no overflow
        else
            MESS_print(M_PRINT, "%s", dashes() ? "    - " : "      ");
    };
    for (int i = 0; i < kDays; i++) {
        int day = (report->day[i] >= 0 && report->day[i] <= kDays) ? report->day[i] : i;
        if (DATE_known(date)) {
            const Date v = valid_date(ref, (long)day * 86400L);
            MESS_print(M_PRINT, " %2d   %2d %3s ", day, v.day, DATE_month(v.month));
        } else {
            MESS_print(M_PRINT, " %2d   -- --- ", day);
        }
        ipiece(M_PRINT, report->max[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->nmax[i], "%3d ", "  - ", "    ");
        departure(report->max[i], report->nmax[i]);
        ipiece(M_PRINT, report->min[i], " %3d ", "   - ", "     ");
        ipiece(M_PRINT, report->nmin[i], "%3d ", "  - ", "    ");
        departure(report->min[i], report->nmin[i]);
        for (int h = 0; h < 2; h++) ipiece(M_PRINT, report->cover[i][h], "%3d ", "  - ", "    ");
        for (int h = 0; h < 2; h++) ipiece(M_PRINT, report->w_spd[i][h], "%3d ", "  - ", "    ");
        for (int h = 0; h < 2; h++) ipiece(M_PRINT, report->pop12[i][h], "%3d ", "  - ", "    ");
        MESS_print(M_PRINT, "%s", "\n");
    }
    return 0;
}

// ---- test support ----

void MOS_print_reset_module() { st = State{}; }

ZOR_RESET_REGISTER(307, MOS_print_reset_module)
