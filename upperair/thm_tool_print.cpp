// The printed analysis of the current sounding: its variables and indices
// with risk words, the significant-level and wind tables, the wind
// parameters and the storm parameters by depth. Every block goes through
// MESS_print at its own output level, so the message mask chooses what is
// shown, and pauses between pages.
#include <cstdio>
#include <string>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

// Turns the sounding held behind the THERM_get_ functions into text, and changes none of it. The
// indices and wind blocks mainly print figures that are ready in THERM_values, so those must be
// computed beforehand; the storm table works out its own layers from the wind levels. Heights
// beside a pressure come from interpolating the significant levels again through at_pres. A
// missing figure is carried as ZOR_MISS_F through the unit helpers to the printing helpers, which
// drop the text or blank the column. The public functions return 0 whether or not anything could
// be printed.
constexpr float kFeet = 3.2808f;
constexpr float kKnotToMs = 0.5144f;
constexpr float kMsToKnot = 1.944f;
const char* const kPause = "Press return to continue\n";

// The test is an exact comparison, so it works only on a value nobody has calculated with. That is
// why the converters below test before they multiply: -9999 m turned into feet would be about
// -32805 and would pass as a real height.
bool known(float x) { return x != ZOR_MISS_F; }
float feet(float m) { return known(m) ? m * kFeet : ZOR_MISS_F; }
float fahrenheit(float c) { return known(c) ? 9 * c / 5 + 32 : ZOR_MISS_F; }
float milli(float x) { return known(x) ? x * 1000 : ZOR_MISS_F; }

// The significant-level sounding interpolated at pressure p.
UPA_level at_pres(float p) {
    UPA_level l;
    // Coordinate 100 makes p a pressure. The status of the interpolation is not looked at, so
    // callers test the field they need with known() before using it.
    UPA_interp(THERM_get_SM(), THERM_get_SM_num(), 100, p, &l);
    return l;
}

// A figure that cannot be formed is left out, never printed as -9999: a
// labelled value (" stream: %6.1f") is printed only when known, and a
// column of a table is blank in its width.
void labelled(M_type level, const char* format, float x) {
    if (known(x)) MESS_print(level, format, x);
}

// `format` holds one conversion of a float ("%4.1f|"); a missing value
// leaves that many blanks and keeps the text around it.
void column(M_type level, const char* format, float x) {
    if (known(x)) {
        MESS_print(level, format, x);
        return;
    }
    // The conversion is cut out of the format and replaced by blanks, so the bars and spaces
    // around it stay in line. For "%4.1f|" the piece "%4.1f" becomes four blanks and "    |" is
    // printed.
    std::string text = format;
    size_t at = text.find('%');
    // The search starts at the percent sign, so a letter f in the text before it is not taken for
    // the end of the conversion.
    size_t end = text.find('f', at);
    if (at == std::string::npos || end == std::string::npos) return;
    char buf[64];
    // Formatting 0.0 with the same conversion measures the column: snprintf returns the length,
    // which is at least the field width. "%6.1f" gives 6 although "0.0" needs only three
    // characters.
    int width = std::snprintf(buf, sizeof buf, text.substr(at, end - at + 1).c_str(), 0.0);
    text.replace(at, end - at + 1, static_cast<size_t>(width > 0 ? width : 0), ' ');
    // The text no longer holds a conversion, so it is passed as data to "%s" and not as a format.
    MESS_print(level, "%s", text.c_str());
}

// The height of a level in metres and feet after its pressure, when known.
void height_part(M_type level, float h) {
    if (known(h)) MESS_print(level, " = %8.2f m = %8.2f ft", h, feet(h));
}

// A level line: the head with its pressure ("Equ Level (EL):  %8.2f mb"),
// then the height there in metres and feet when the sounding has it.
void pres_line(M_type level, const char* head, float p) {
    // `head` must hold exactly one float conversion and no newline, because the height follows on
    // the same line and the newline comes last. The pressure is printed untested, so callers first
    // rule out missing values and the -1 markers.
    MESS_print(level, head, p);
    height_part(level, at_pres(p).h);
    MESS_print(level, "\n");
}

// Risk words: the first row whose bound the index passes, else the last.
struct Risk {
    // The bound of the last row is never read, since that row is the fallback; the 0 written there
    // in each table is only a filler.
    float bound;
    const char* word;
};

template <size_t N>
void risk(M_type level, float value, bool above, const Risk (&rows)[N]) {
    // Stopping one row early keeps the last row for values that pass no bound. The rows have to
    // run from the mildest risk to the worst, because the first match ends the search.
    for (size_t i = 0; i + 1 < N; i++) {
        // With `above` set, high values are the harmless ones and the bounds fall; otherwise the
        // bounds rise. The comparison is strict, so a value equal to a bound moves on to the next
        // row.
        if (above ? value > rows[i].bound : value < rows[i].bound) {
            MESS_print(level, "%s", rows[i].word);
            return;
        }
    }
    MESS_print(level, "%s", rows[N - 1].word);
}

// Read with `above` true. A lifted index of -3 is not above 2, 0 or -2 but is above -4, so it
// prints "Severe thunderstorms possible"; exactly -4 falls through to the last row.
const Risk kLifted[] = {{2, "None\n"},
                        {0, "Showers probable\n"},
                        {-2, "Thunderstorms probable\n"},
                        {-4, "Severe thunderstorms possible\n"},
                        {0, "Severe thunderstorms probable\n"}};
const Risk kShowalter[] = {{3, "None\n"},
                           {1, "Showers probable\n"},
                           {-2, "Thunderstorms probable\n"},
                           {-6, "Severe thunderstorms possible\n"},
                           {0, "Severe thunderstorms probable\n"}};
// Read with `above` false. A total of 49 is not below 44 or 49 but is below 55, so it prints
// "Scattered heavy thunderstorms".
const Risk kTotals[] = {{44, "None\n"},
                        {49, "Scattered moderate thunderstorms\n"},
                        {55, "Scattered heavy thunderstorms\n"},
                        {0, "Severe Thunderstorms probable\n"}};
const Risk kK[] = {{15, "None\n"},
                   {20, "< 20 % chance of thunderstorms\n"},
                   {25, "20-40 % chance of thunderstorms\n"},
                   {30, "40-60 % chance of thunderstorms\n"},
                   {35, "60-80 % chance of thunderstorms\n"},
                   {0, "> 80 % chance of thunderstorms\n"}};
const Risk kSweat[] = {
    {300, "None\n"}, {400, "Showers and thunderstorms possible\n"}, {0, "Severe Thunderstorms possible\n"}};
// Read with `above` true: a positive index is "None", -1 gives the scattered wording, and -2 or
// lower gives the last row.
const Risk kEnergy[] = {
    {0, "None\n"}, {-2, "Scattered severe thunderstorms\n"}, {0, "Severe Thunderstorms probable\n"}};

// One line per crossing of 0 degrees Celsius between neighbouring levels
// with a temperature, upward and downward.
void freezing_levels() {
    const UPA_level* sm = THERM_get_SM();
    int num = THERM_get_SM_num();
    for (int i = 0; i < num - 1; i++) {
        if (!known(sm[i].t)) continue;
        // Levels without a temperature are stepped over, so a gap does not hide a crossing. The
        // outer loop skips those same levels as starting points, which keeps a pair from being
        // examined twice.
        int j = i + 1;
        while (j < num && !known(sm[j].t)) j++;
        if (j == num) break;
        const UPA_level& a = sm[i];
        const UPA_level& b = sm[j];
        // Zero counts as the warm side in both directions. Temperatures of 2, 0 and -3 therefore
        // give one crossing, between 0 and -3, and not two.
        if ((a.t >= 0 && b.t < 0) || (a.t < 0 && b.t >= 0)) {
            // Linear in temperature between the two pressures: 4 C at 800 mb and -4 C at 700 mb
            // put the crossing at 750 mb. The two temperatures lie on different sides of zero, so
            // they cannot be equal here.
            float p = linear_interp(0, a.t, b.t, a.p, b.p);
            // The height is interpolated in pressure from the same two levels. Equal pressures
            // would leave no interval to interpolate over, so the height is then treated as
            // missing and only the pressure is printed.
            float h = known(a.h) && known(b.h) && a.p != b.p ? linear_interp(p, a.p, b.p, a.h, b.h) : ZOR_MISS_F;
            MESS_print(M_OUT1_D, "Freezing level:         %7.2f mb", p);
            height_part(M_OUT1_D, h);
            MESS_print(M_OUT1_D, "\n");
        }
    }
}

void indices(const THERM_values& v) {
    const UPA_level& sfc = *THERM_get_sfc();
    UPA_level* sm = THERM_get_SM();
    int num = THERM_get_SM_num();

    MESS_print(M_OUT2, "\nSounding variables and indices\n");
    if (known(v.thick)) MESS_print(M_OUT1_C, "1000-500 mb thick:      %7.2f m\n", v.thick);
    // The surface temperature is read from the significant levels at the surface pressure. A
    // freezing surface does not suppress the crossings listed next: with -2 C at the ground and +1
    // C above it, both kinds of line appear.
    float tsfc = at_pres(sfc.p).t;
    if (known(tsfc) && tsfc < 0) MESS_print(M_OUT1_D, "Freezing level:      Surface below freezing\n");
    freezing_levels();
    // -1 is a marker from wet_bulb_zero and not a missing value, so known() would accept it. It
    // has to be tested first, or it would be printed as a pressure of -1 mb.
    if (v.wb0 == -1)
        MESS_print(M_OUT1_D, "Wetbulb zero:        Below ground\n");
    else if (known(v.wb0))
        pres_line(M_OUT1_D, "Wetbulb zero:           %7.2f mb", v.wb0);
    if (known(v.precip)) MESS_print(M_OUT1_D, "Precipitable water:     %7.2f inches\n", v.precip);
    if (known(v.mean_rh)) MESS_print(M_OUT1_D, "Sfc-500 mean rel hum:   %7.2f %%\n", v.mean_rh);
    if (known(v.max_t))
        MESS_print(M_OUT1_D, "Est. max temperature:   %7.2f C = %7.2f F\n", v.max_t, fahrenheit(v.max_t));
    if (known(v.plcl) && v.plcl > 0) {
        UPA_level l = at_pres(v.plcl);
        MESS_print(M_OUT1_D, "Sfc-Lift cond lev (LCL): %6.2f mb", v.plcl);
        height_part(M_OUT1_D, l.h);
        labelled(M_OUT1_D, " T: %7.2f C", l.t);
        MESS_print(M_OUT1_D, "\n");
    }
    if (known(v.lapse57)) MESS_print(M_OUT1_D, "700-500 lapse rate:      %6.2f C/km\n", v.lapse57);
    if (known(v.thetae.index)) {
        MESS_print(M_OUT1_D, "ThetaE index:            %6.2f C", v.thetae.index);
        if (known(v.thetae.base) && known(v.thetae.top))
            MESS_print(M_OUT1_D, " Layer %6.1f-%6.1f mb", v.thetae.base, v.thetae.top);
        MESS_print(M_OUT1_D, "\n");
    }
    // Testing for a positive value rules out both the missing value and the -1 marker, which has
    // its own line below. The mixing ratio and convective temperature are shown only under a real
    // level.
    if (v.ccl > 0) {
        pres_line(M_OUT1_D, "Conv cond level (CCL):  %7.2f mb", v.ccl);
        labelled(M_OUT1_D, "  Mean mixing ratio:    %7.2f g/kg\n", v.wbar);
        if (known(v.ct)) {
            // The convective temperature is held in kelvin, unlike the maximum temperature above,
            // so it is brought to Celsius before the Fahrenheit conversion: 303.15 K prints as 30
            // C = 86 F.
            float ct = v.ct - 273.15f;
            MESS_print(M_OUT1_D, "  Conv temperature:     %7.2f C = %7.2f F\n", ct, fahrenheit(ct));
        }
    } else if (v.ccl == -1) {
        MESS_print(M_OUT1_D, "Conv cond level (CCL): None\n");
    }
    MESS_hold(M_OUT1_D, kPause);

    if (known(v.cap)) MESS_print(M_OUT1_D, "Cap Strength:            %6.2f C\n", v.cap);
    if (known(v.li)) {
        MESS_print(M_OUT1_C, "Lifted Index:            %6.2f C Risk: ", v.li);
        risk(M_OUT1_C, v.li, true, kLifted);
    }
    // The stored lifted index is printed above; the 300 and 700 mb variants are calculated here on
    // each call, from the significant levels and the surface pressure.
    float li300 = lifted_index(sm, num, 100, sfc.p, 100, 300);
    if (known(li300)) MESS_print(M_OUT1_D, "Lifted Index @300 mb:    %6.2f C\n", li300);
    float li700 = lifted_index(sm, num, 100, sfc.p, 100, 700);
    if (known(li700)) MESS_print(M_OUT1_D, "Lifted Index @700 mb:    %6.2f C\n", li700);
    if (known(v.si)) {
        MESS_print(M_OUT1_C, "Showalter Index:         %6.2f C Risk: ", v.si);
        risk(M_OUT1_C, v.si, true, kShowalter);
    }
    if (known(v.tt)) {
        MESS_print(M_OUT1_C, "Total Totals Index:      %6.2f C Risk: ", v.tt);
        risk(M_OUT1_C, v.tt, false, kTotals);
        // The newline is part of the format, so a missing component removes its whole line. Both
        // components are calculated only when the total itself is known.
        labelled(M_OUT1_D, "  Vertical Totals Index: %6.2f C\n", vertical_totals(sm, num));
        labelled(M_OUT1_D, "  Cross Totals Index:    %6.2f C\n", cross_totals(sm, num));
    }
    if (known(v.k)) {
        MESS_print(M_OUT1_C, "K Index:                 %6.2f   Risk: ", v.k);
        risk(M_OUT1_C, v.k, false, kK);
    }
    if (known(v.sweat)) {
        MESS_print(M_OUT1_D, "Sweat Index:             %6.2f   Risk: ", v.sweat);
        risk(M_OUT1_D, v.sweat, false, kSweat);
    }
    if (known(v.ei)) {
        MESS_print(M_OUT1_D, "Energy Index:            %6.2f   Risk: ", v.ei);
        risk(M_OUT1_D, v.ei, true, kEnergy);
    }
    MESS_hold(M_OUT1_C, kPause);
}

void parcel(const THERM_values& v) {
    const PARCEL_params& pp = v.parcel;
    MESS_print(M_OUT2_A, "\nParcel Indices\n");
    // The heading names how the parcel was chosen. A type without a case prints no such line, and
    // the parcel figures still follow.
    switch (THERM_get_par_type()) {
        case 1:
            MESS_print(M_OUT2_A, "Parcel: using surface\n");
            break;
        case 2:
            MESS_print(M_OUT2_A, "Parcel: using %1.0f mb layer\n", THERM_get_par_thick());
            break;
        case 3:
            MESS_print(M_OUT2_A, "Parcel: using max temp\n");
            break;
        case 5: {
            const UPA_level& par = *THERM_get_parcel();
            MESS_print(M_OUT2_A, "Parcel: using");
            // Each part of a user-given parcel is tested by itself, so a parcel with only some of
            // its values set shows just those.
            labelled(M_OUT2_A, " P: %1.0f", par.p);
            labelled(M_OUT2_A, " T: %2.1f", par.t);
            labelled(M_OUT2_A, " TD: %2.1f", par.td);
            MESS_print(M_OUT2_A, "\n");
            break;
        }
        default:
            break;
    }
    if (known(pp.Bplus)) MESS_print(M_OUT2_A, "CAPE (B+):             %8.2f J/kg\n", pp.Bplus);
    if (known(pp.wmax)) MESS_print(M_OUT2_B, "Max Up Vert Vel:       %8.2f m/s\n", pp.wmax);
    if (known(pp.Bminus)) MESS_print(M_OUT2_A, "Conv Inhibition (B-):  %8.2f J/kg\n", pp.Bminus);
    if (known(pp.cap)) MESS_print(M_OUT2_A, "Cap Strength:          %8.2f C\n", pp.cap);
    if (known(pp.plcl)) pres_line(M_OUT2_B, "Lift Cond Lev (LCL):   %8.2f mb", pp.plcl);
    // Here -1 means the parcel has no such level, which is reported as "none"; a missing value
    // prints nothing at all. The marker is tested first because known() accepts it.
    if (pp.lfc == -1)
        MESS_print(M_OUT2_B, "Lev Free Conv (LFC):     none\n");
    else if (known(pp.lfc))
        pres_line(M_OUT2_B, "Lev Free Conv (LFC):   %8.2f mb", pp.lfc);
    if (known(pp.el)) pres_line(M_OUT2_B, "Equ Level (EL):        %8.2f mb", pp.el);
    if (known(pp.Bel)) MESS_print(M_OUT2_B, "B at Equ Level:        %8.2f J/kg\n", pp.Bel);
    if (known(pp.mpl)) pres_line(M_OUT2_B, "Max Parcel Lev (MPL):  %8.2f mb", pp.mpl);
    MESS_hold(M_OUT2_A, kPause);
}

}  // namespace

int THERM_indices() {
    const THERM_values& v = *THERM_get_values();
    indices(v);
    parcel(v);
    return 0;
}

int THERM_sig_table() {
    const UPA_level* sm = THERM_get_SM();
    int num = THERM_get_SM_num();
    int L = MESS_get_max_lines();
    auto pause_after = [&](int i) {
        // Pauses once in every L rows, at the row whose index leaves remainder L - 4: with L = 24
        // that is after rows 20, 44 and 68. Testing L > 0 first also keeps the remainder from
        // dividing by zero.
        if (L > 0 && i % L == L - 4) MESS_hold(M_OUT1_A, kPause);
    };
    float sfc_p = THERM_get_sfc()->p;
    UPA_print_level(M_OUT1_A, M_OUT1_B, 0, nullptr);
    for (int i = 0; i < num; i++) {
        // The number passed is also a row kind: -1 replaces the index for a level at exactly the
        // surface pressure, and -2 and -3 are used for the two special levels after the loop. The
        // call before the loop has no level at all.
        UPA_print_level(M_OUT1_A, M_OUT1_B, sm[i].p == sfc_p ? -1 : i, &sm[i]);
        pause_after(i);
    }
    UPA_print_level(M_OUT1_A, M_OUT1_B, -2, THERM_get_trop());
    pause_after(num + 1);
    UPA_print_level(M_OUT1_A, M_OUT1_B, -3, THERM_get_mwnd());
    MESS_hold(M_OUT1_A, kPause);
    return 0;
}

int THERM_wind_table() {
    const UPA_level* wm = THERM_get_WM();
    int num = THERM_get_WM_num();
    int L = MESS_get_max_lines();
    WIND storm = THERM_get_storm();
    UPA_print_wind(M_OUT3_A, M_OUT3_B, 0, nullptr, &storm);
    for (int i = 0; i < num; i++) {
        UPA_print_wind(M_OUT3_A, M_OUT3_B, i, &wm[i], &storm);
        if (L > 0 && i % L == L - 4) MESS_hold(M_OUT3_C, kPause);
    }
    // Skips the closing pause when the loop has just made one. With L = 24 and 21 rows, the last
    // index 20 already paused, and 21 % 24 equals L - 3, so the reader is not stopped twice in a
    // row.
    if (L <= 0 || num % L != L - 3) MESS_hold(M_OUT3_C, kPause);
    return 0;
}

int THERM_wind() {
    const THERM_values& v = *THERM_get_values();
    const HELICITY_params& hel = v.helicity;
    WIND mean6 = THERM_get_mean6();
    WIND storm = THERM_get_storm();
    MESS_print(M_OUT2_C, "\nWind Parameters\n");
    if (known(mean6.dir))
        MESS_print(M_OUT2_C, "Mean winds (0-6000m):           %6.1f at %6.1f knts\n", mean6.dir, mean6.spd);
    if (known(storm.dir))
        MESS_print(M_OUT2_C, "Storm direction:                %6.1f at %6.1f knts\n", storm.dir, storm.spd);
    if (known(v.shear.pos_shr)) {
        // The total is formed only from two known parts, since adding -9999 to a real shear would
        // give a number that known() accepts. The parts are summed unscaled and milli() brings
        // them to the printed 10^-3 unit.
        float tot = known(v.shear.neg_shr) ? v.shear.pos_shr + v.shear.neg_shr : ZOR_MISS_F;
        MESS_print(M_OUT2_D, "Shear (0-3000m)              pos: %6.1f", milli(v.shear.pos_shr));
        labelled(M_OUT2_D, " neg: %6.1f", milli(v.shear.neg_shr));
        labelled(M_OUT2_D, " tot: %6.1f", milli(tot));
        MESS_print(M_OUT2_D, " 10-3/s\n");
    }
    if (known(hel.dir_shr)) MESS_print(M_OUT2_D, "Storm rel Dir Shear (0-3000m):    %6.1f deg\n", hel.dir_shr);
    if (known(hel.pos_hel)) {
        MESS_print(M_OUT2_C, "Storm rel helicity (0-3000m) pos: %6.1f", hel.pos_hel);
        labelled(M_OUT2_C, " neg: %6.1f", hel.neg_hel);
        labelled(M_OUT2_C, " tot: %6.1f", hel.tot_hel);
        MESS_print(M_OUT2_C, " m^2/s^2\n");
    }
    if (known(hel.ave_hel)) {
        MESS_print(M_OUT2_D, "                             ave: %6.1f 10^-3 m/s^2", milli(hel.ave_hel));
        labelled(M_OUT2_D, " rel: %6.2f", hel.rel_hel);
        MESS_print(M_OUT2_D, "\n");
    }
    if (known(hel.hor_vort)) {
        MESS_print(M_OUT2_D, "Storm rel vorticity (0-3000m) horiz: %6.1f", milli(hel.hor_vort));
        labelled(M_OUT2_D, " stream: %6.1f", milli(hel.stm_vort));
        MESS_print(M_OUT2_D, " 10^-3/s\n");
    }
    if (known(v.ehi)) MESS_print(M_OUT2_C, "Energy-Hel index:       %7.2f\n", v.ehi);
    if (known(v.brn)) {
        MESS_print(M_OUT2_D, "Bulk Rich Number:       %7.2f\n", v.brn);
        labelled(M_OUT2_D, "Bulk Shear:             %7.2f m/s\n", v.bshear);
    }
    MESS_hold(M_OUT2_C, kPause);
    return 0;
}

int THERM_storm_table() {
    UPA_level* wm = THERM_get_WM();
    int num = THERM_get_WM_num();
    float bottom = THERM_get_sfc()->h;
    WIND storm = THERM_get_storm();
    bool has_storm = known(storm.dir) && known(storm.spd);
    float su = ZOR_MISS_F, sv = ZOR_MISS_F;
    // The storm motion is split into components once, in m/s, for the whole table. Without it su
    // and sv stay missing, and has_storm guards the only place that subtracts them.
    if (has_storm) wind2vect(storm.dir, storm.spd * kKnotToMs, &su, &sv);

    const char* const dashes = "-------------------------------------------------------------------------------\n";
    MESS_print(M_OUT3_C, "\nStorm Parameters\n");
    MESS_print(M_OUT3_C, "%s", dashes);
    MESS_print(M_OUT3_C, "Depth  Mean    Inflow|    Shear      |           Helicity           | Vorticity\n");
    MESS_print(M_OUT3_C, " AGL  Dir Spd Dir Spd|  Pos  Neg  Tot|  Pos   Neg   Tot   Ave   Rel |  Hor Strm\n");
    MESS_print(M_OUT3_C, "  m       knt     knt|     10^-3/s   |       m^2/s^2     m/s^2      | 10^-3/s\n");
    MESS_print(M_OUT3_C, "%s", dashes);

    const float depths[] = {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000};
    for (float depth : depths) {
        // The depths are above ground while the layer calls take heights on the sounding's own
        // scale, so the surface height is added: ground at 200 m and a depth of 1500 give a top of
        // 1700 m.
        float top = known(bottom) ? bottom + depth : ZOR_MISS_F;
        MESS_print(M_OUT3_C, "%4.0f  ", depth);
        WIND mean;
        // Status 1 alone is not enough, because layer_wind_mean can return 1 with a missing wind
        // when it only reads a single level. Hence the further tests of direction and speed.
        if (layer_wind_mean(wm, num, 103, bottom, top, &mean) == 1 && known(mean.dir) && known(mean.spd)) {
            MESS_print(M_OUT3_C, "%3.0f %3.0f ", mean.dir, mean.spd);
            float mu, mv, dir, spd;
            // Inflow is the vector difference of mean wind and storm motion, so both must be in
            // m/s before subtracting. The speed is turned back to knots for printing; 20 knots
            // become 10.288 m/s and come back as 20.
            wind2vect(mean.dir, mean.spd * kKnotToMs, &mu, &mv);
            // Without a storm motion there is no inflow.
            if (has_storm && known(mu) && vect2wind(mu - su, mv - sv, &dir, &spd) >= 0 && known(spd))
                MESS_print(M_OUT3_C, "%3.0f %3.0f| ", dir, spd * kMsToKnot);
            else
                MESS_print(M_OUT3_C, "       | ");
        } else {
            // This text is as wide as the mean and inflow columns together, so the shear columns
            // still start in the right place.
            MESS_print(M_OUT3_C, " NO DATA       | ");
        }
        SHEAR_params sh;
        if (shear_layer(wm, num, 103, bottom, top, nullptr, &sh) == 1 && known(sh.pos_shr)) {
            float tot = known(sh.neg_shr) ? sh.pos_shr + sh.neg_shr : ZOR_MISS_F;
            column(M_OUT3_C, "%4.1f ", milli(sh.pos_shr));
            column(M_OUT3_C, "%4.1f ", milli(sh.neg_shr));
            column(M_OUT3_C, "%4.1f|", milli(tot));
        } else {
            MESS_print(M_OUT3_C, "              |");
        }
        HELICITY_params hel;
        if (helicity(wm, num, 103, bottom, top, &storm, &hel) == 1) {
            column(M_OUT3_C, "%5.1f", hel.pos_hel);
            column(M_OUT3_C, "%6.1f", hel.neg_hel);
            column(M_OUT3_C, "%6.1f ", hel.tot_hel);
            // Up to 3000 m and above it the last three columns are spaced differently, but both
            // layouts take 16 characters for values that fit, so the rows end in the same place.
            bool low = depth <= 3000;
            column(M_OUT3_C, "%6.1f ", milli(hel.ave_hel));
            column(M_OUT3_C, low ? "%5.2f|" : "%5.2f| ", hel.rel_hel);
            column(M_OUT3_C, low ? "%5.1f" : "%4.1f ", milli(hel.hor_vort));
            column(M_OUT3_C, low ? "%5.1f" : "%4.1f", milli(hel.stm_vort));
            MESS_print(M_OUT3_C, "\n");
        } else {
            // Blanks as wide as the five helicity columns, then the bar; the vorticity columns are
            // left off because nothing follows them on the row.
            MESS_print(M_OUT3_C, "                              |\n");
        }
    }
    return 0;
}
