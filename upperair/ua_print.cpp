// Printed soundings: the reported levels of a UPA_report and the rows of
// the level and wind tables of a merged sounding, through MESS_print so
// that the caller's message levels choose what shows.
#include <algorithm>
#include <cstdio>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "upperair/ua_tool.h"
#include "upperair/ua_tool_internal.h"

namespace {

// Turns soundings into fixed-width text tables, one MESS_print call per piece of a line, in two
// families. The report printers take a whole UPA_report at one message level and run through its
// stored lists. The level and wind printers are called once per row: a null level prints the
// heading, and later calls with a level add rows beneath it. These two split each line between two
// message levels, a base part and an extra part, so the same levels and storm must be passed for
// heading and rows. Columns align only while values, blanks and headings share their widths.
constexpr float kFreeze = 273.15f;
constexpr float kKnotToMs = 0.5144f;

// An exact comparison with the marker, so it recognises only a value stored as missing. Arithmetic
// on the marker gives a number that passes as known, which is why the callers test before they
// subtract or scale.
bool known(float x) { return x != ZOR_MISS_F; }

// A temperature in degrees Celsius in K, a missing one stays missing.
float kelvin(float t) { return known(t) ? t + kFreeze : ZOR_MISS_F; }

// The rules follow the row widths: the base part of a level row takes 4+5+6+6+6+4+4+4 = 39
// characters, its extra part 5+6+4*6+5 = 40, and the ground-relative part of a wind row 36. A
// changed column width needs a changed rule.
const char* const kDashes39 = "---------------------------------------";
const char* const kDashes40 = "----------------------------------------";
const char* const kDashes36 = "------------------------------------";

int station_line(M_type mess, const UPA_report* r) {
    return MESS_print(mess, "STA: %5s WMO: %05ld LAT: %7.2f LON: %7.2f\n", r->id, static_cast<long>(r->wmo), r->lat,
                      r->lon);
}

// Walks all UPA_MAN_NUM slots without consulting numman; a slot counts as present when it has a
// pressure. Its other fields are printed as stored, missing marker included.
void man_table(M_type mess, const UPA_report* r) {
    MESS_print(mess, "     Press    Height   Temp    Dewpt     Dir    Spd\n");
    for (int i = 0; i < UPA_MAN_NUM; i++) {
        const UPA_man& m = r->man[i];
        if (!known(m.p)) continue;
        const char* label = i == UPA_MAN_SFC ? "SFC  " : i == UPA_MAN_TROP ? "TROP " : i == UPA_MAN_MWND ? "MWND " : "     ";
        MESS_print(mess, "%s%6.1f  %7.0f  %7.1f %7.1f  %6.0f %6.0f\n", label, m.p, m.h, m.t, m.td, m.dir, m.spd);
    }
}

// Entries in two columns filled column by column: with n entries and
// k = (n + 1) / 2, row j holds entries j and j + k; an odd n ends with
// entry k - 1 alone.
template <typename F>
void two_columns(int n, F entry) {
    // With n = 5, k is 3: the rows hold entries 0 and 3, then 1 and 4, and entry 2 ends the table
    // alone. The flag tells the callback to end the line, so the lone entry passes true as well.
    // With n = 0 nothing is printed.
    int k = (n + 1) / 2;
    for (int j = 0; j < n / 2; j++) {
        entry(j, false);
        entry(j + k, true);
    }
    if (n % 2 == 1) entry(k - 1, true);
}

void sig_table(M_type mess, const UPA_report* r) {
    MESS_print(mess, "Press    Temp    Dewpt     Press    Temp    Dewpt\n");
    // The count comes from the report, so it is bounded before it indexes the list: a negative one
    // leaves just the heading, a too large one stops at UPA_SIG_NUM entries.
    int n = std::clamp(r->numsig, 0, UPA_SIG_NUM);
    two_columns(n, [&](int i, bool last) {
        const UPA_sig& s = r->sig[i];
        if (last)
            MESS_print(mess, "%6.1f  %7.1f %7.1f\n", s.p, s.t, s.td);
        else
            MESS_print(mess, "%6.1f  %7.1f %7.1f    ", s.p, s.t, s.td);
    });
}

void wnd_table(M_type mess, const UPA_report* r) {
    MESS_print(mess, "Height    Dir    Spd     Height    Dir    Spd\n");
    int n = std::clamp(r->numwnd, 0, UPA_WND_NUM);
    two_columns(n, [&](int i, bool last) {
        const UPA_wnd& w = r->wnd[i];
        if (last)
            MESS_print(mess, "%6.0f  %6.0f %6.0f\n", w.h, w.dir, w.spd);
        else
            MESS_print(mess, "%6.0f  %6.0f %6.0f    ", w.h, w.dir, w.spd);
    });
}

// One column of a level row: the value in `format`, or the column's width
// of blanks (or ending in a dash when missing values show as dashes).
void column(M_type mess, const char* format, float value, const char* blank, const char* dash) {
    // The format must take one floating value and be as wide as both substitutes: "%5.0f " fills
    // six characters, as do the six blanks. A missing value never reaches the format.
    if (known(value))
        MESS_print(mess, format, value);
    else
        MESS_print(mess, "%s", UPA_get_miss_dash() ? dash : blank);
}

// Returns either a literal or `buf`, so the caller's buffer must outlive the use of the result.
// Labels are four characters wide, as is the number up to 999.
const char* row_label(int ind, float p, char* buf, size_t size) {
    switch (ind) {
        case -1:
            // A level coded -1 at 500 mb or less is not labelled as surface; it falls through to
            // the plain number " -1 ".
            if (p > 500) return "SFC ";
            break;
        case -2: return "TRP ";
        case -3: return "WND ";
        case -4: return "PAR ";
        case -5: return "LCL ";
        case -6: return "LFC ";
        case -7: return " EL ";
        case -8: return "MPL ";
        case -9: return "WBZ ";
        case -10: return "FRZ ";
        default: break;
    }
    snprintf(buf, size, "%3d ", ind);
    return buf;
}

// Pieces for m1 and m2 alternate in the order level_row prints its columns. The line ends go out
// at m1, so the base table keeps its line structure when m2 is not shown.
void level_header(M_type m1, M_type m2) {
    MESS_print(m1, "%s", kDashes39);
    MESS_print(m2, "%s", kDashes40);
    MESS_print(m1, "\n");
    MESS_print(m1, "LEV PRES  HGHT  TEMP  DEWP  RH ");
    MESS_print(m2, " DD   WETB ");
    MESS_print(m1, "DIR SPD");
    MESS_print(m2, " THETA THE-V THE-W THE-E   W");
    MESS_print(m1, "\n");
    MESS_print(m1, "     mb     m     C     C    %% ");
    MESS_print(m2, "  C     C  ");
    MESS_print(m1, "deg knt");
    MESS_print(m2, "   K     K     K     K    g/kg");
    MESS_print(m1, "\n");
    MESS_print(m1, "%s", kDashes39);
    MESS_print(m2, "%s", kDashes40);
    MESS_print(m1, "\n");
}

void level_row(M_type m1, M_type m2, int ind, const UPA_level* lev) {
    const char* width6 = "      ";
    const char* dash6 = "    - ";
    const char* width4 = "    ";
    const char* dash4 = "  - ";
    char buf[16];
    float tk = kelvin(lev->t);
    float tdk = kelvin(lev->td);
    float wetb = wet_bulb(tk, tdk, lev->p);

    MESS_print(m1, "%s", row_label(ind, lev->p, buf, sizeof buf));
    // Both formats are four wide plus a space, so pressures below 10 gain a decimal without moving
    // the columns: 850 prints as " 850", 9.5 as " 9.5".
    column(m1, lev->p >= 10 ? "%4.0f " : "%4.1f ", lev->p, "     ", "   - ");
    column(m1, "%5.0f ", lev->h, width6, dash6);
    column(m1, "%5.1f ", lev->t, width6, dash6);
    column(m1, "%5.1f ", lev->td, width6, dash6);
    column(m1, "%3.0f ", rel_hum(tk, tdk), width4, dash4);
    // Both operands are tested because a difference involving the marker would look like a real
    // value.
    column(m2, "%4.1f ", known(lev->t) && known(lev->td) ? lev->t - lev->td : ZOR_MISS_F, "     ", "   - ");
    // The wet bulb is computed in K and shown in degrees Celsius; the marker must bypass the
    // subtraction.
    column(m2, "%5.1f ", known(wetb) ? wetb - kFreeze : ZOR_MISS_F, width6, dash6);
    column(m1, "%3.0f ", lev->dir, width4, dash4);
    column(m1, "%3.0f ", lev->spd, width4, dash4);
    column(m2, "%5.1f ", pot_temp(tk, lev->p), width6, dash6);
    column(m2, "%5.1f ", virt_pot_temp(tk, tdk, lev->p), width6, dash6);
    column(m2, "%5.1f ", wet_bulb_pot_temp(tk, tdk, lev->p), width6, dash6);
    column(m2, "%5.1f ", eq_pot_temp(tk, tdk, lev->p), width6, dash6);
    column(m2, "%5.2f", mix_ratio(tdk, lev->p), "     ", "    -");
    MESS_print(m1, "\n");
}

void wind_header(M_type m1, M_type m2, const WIND* storm) {
    bool has_storm = storm != nullptr && known(storm->dir);
    MESS_print(m1, "\nWind level data\n");
    if (has_storm) MESS_print(m2, "   Storm motion: %3.0f at %3.0f knt\n", storm->dir, storm->spd);
    // Each line: the ground-relative part at m1, then either the
    // storm-relative part at m2 or the line's end at m1.
    const char* lines[][2] = {
        {kDashes36, "----------------------\n"},
        {"                   TRUE/GROUND REL   ", "|     STORM REL\n"},
        {" LEV   P    H    DIR SPD   U     V   ", "| DIR SPD   U     V\n"},
        {"       mb   m        knt     m/s     ", "|     knt     m/s\n"},
        {kDashes36, "----------------------\n"},
    };
    for (const auto& line : lines) {
        MESS_print(m1, "%s", line[0]);
        if (has_storm)
            MESS_print(m2, "%s", line[1]);
        else
            MESS_print(m1, "\n");
    }
}

void wind_row(M_type m1, M_type m2, int ind, const UPA_level* lev, const WIND* storm) {
    // The storm components start as missing, so a null storm takes the early return after the
    // ground-relative columns.
    float uw, vw, us = ZOR_MISS_F, vs = ZOR_MISS_F;
    wind2vect(lev->dir, lev->spd, &uw, &vw);
    if (storm != nullptr) wind2vect(storm->dir, storm->spd, &us, &vs);

    MESS_print(m1, "%3d  ", ind);
    // Blank and dash text are the same here, so this table leaves gaps whatever the dash setting.
    column(m1, "%4.0f ", lev->p, "     ", "     ");
    column(m1, "%5.0f  ", lev->h, "       ", "       ");
    column(m1, "%3.0f ", lev->dir, "    ", "    ");
    column(m1, "%3.0f ", lev->spd, "    ", "    ");
    if (known(uw)) {
        MESS_print(m1, "%5.1f ", uw * kKnotToMs);
        MESS_print(m1, "%5.1f", vw * kKnotToMs);
    } else {
        MESS_print(m1, "      ");
        MESS_print(m1, "     ");
    }
    // Without a wind or storm vector the line ends here at m1. Past this point the rest of the
    // line, its end included, goes out at m2.
    if (!known(uw) || !known(us)) {
        MESS_print(m1, "\n");
        return;
    }
    // The difference is taken in knots, so the relative speed prints in knots and only the
    // components are scaled: uw = 20 and us = 5 give du = 15, shown as 7.7 m/s.
    float du = uw - us, dv = vw - vs, rdir, rspd;
    vect2wind(du, dv, &rdir, &rspd);
    if (known(rdir))
        MESS_print(m2, " | %3.0f ", rdir);
    else
        MESS_print(m2, " |     ");
    if (known(rspd))
        MESS_print(m2, "%3.0f ", rspd);
    else
        MESS_print(m2, "    ");
    if (known(rdir)) {
        MESS_print(m2, "%5.1f ", du * kKnotToMs);
        MESS_print(m2, "%5.1f ", dv * kKnotToMs);
    } else {
        // Twelve blanks stand for the two six-character component columns.
        MESS_print(m2, "            ");
    }
    MESS_print(m2, "\n");
}

}  // namespace

int UPA_print_locate(M_type mess, const UPA_report* report) {
    // The date comes before the null test, so it is printed even without a report.
    MESS_print(mess, "Date:%s\n", UPA_get_datim());
    if (report == nullptr) return 0;
    MESS_print(mess, "Station: %s\n", report->id);
    if (known(report->wmo)) MESS_print(mess, "WMO ident: %6ld\n", static_cast<long>(report->wmo));
    if (known(report->lat)) MESS_print(mess, "Latitude:  %6.2f\n", report->lat);
    if (known(report->lon)) MESS_print(mess, "Longitude: %6.2f\n", report->lon);
    if (known(report->elev)) MESS_print(mess, "Elevation: %6.2f\n", report->elev);
    return 0;
}

// Prints the three tables without a station line, unlike the single-table printers below; a null
// report prints nothing.
int UPA_print_report(M_type mess, const UPA_report* report) {
    if (report == nullptr) return 0;
    man_table(mess, report);
    sig_table(mess, report);
    wnd_table(mess, report);
    MESS_print(mess, "\n");
    return 0;
}

int UPA_print_man(M_type mess, const UPA_report* report) {
    if (report == nullptr) return 0;
    station_line(mess, report);
    man_table(mess, report);
    return 0;
}

int UPA_print_sig(M_type mess, const UPA_report* report) {
    if (report == nullptr) return 0;
    station_line(mess, report);
    sig_table(mess, report);
    return 0;
}

int UPA_print_wnd(M_type mess, const UPA_report* report) {
    if (report == nullptr) return 0;
    station_line(mess, report);
    wnd_table(mess, report);
    MESS_print(mess, "\n");
    return 0;
}

// A negative `ind` from -1 to -10 selects a named label in row_label; other values are printed as
// numbers, such as the 100, 200 and 300 series that UPA_wnd_merge_array passes to tell its sources
// apart.
int UPA_print_level(M_type mess1, M_type mess2, int ind, const UPA_level* level) {
    if (level == nullptr)
        level_header(mess1, mess2);
    else
        level_row(mess1, mess2, ind, level);
    return 0;
}

// The heading call needs the storm too, since it decides there whether the storm-relative columns
// get headings.
int UPA_print_wind(M_type mess1, M_type mess2, int ind, const UPA_level* level, const WIND* storm) {
    if (level == nullptr)
        wind_header(mess1, mess2, storm);
    else
        wind_row(mess1, mess2, ind, level, storm);
    return 0;
}
