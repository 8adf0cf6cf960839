// Surface report record: clearing, validation, printer settings, input
// naming convention, value texts, and comparing and merging two reports.
#include "variables/sfc_tool.h"
#include "variables/sfc_tool_internal.h"
#include "foundation/reset_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"

namespace {

constexpr float kMiss = -9999.0f;
constexpr int kIMiss = -9999;
constexpr M_type kMergeLevel = 0x8000000;  // out4, sub-level d

int metric = 0;
int miss_dash = 0;
int print_type = 2;

// The missing value of a float or int field.
template <class T>
constexpr T missing()
{
    return static_cast<T>(kIMiss);
}

template <class T>
bool reported(T v)
{
    return v != missing<T>();
}

// A value outside [lo, hi] becomes missing; so does a value that is not a
// number (every comparison with it is false).
template <class T>
void keep_in(T& v, std::type_identity_t<T> lo, std::type_identity_t<T> hi)
{
    if (!(v >= lo && v <= hi)) v = missing<T>();
}

// Copies a text field of `size` bytes, cut and terminated.
void copy_field(char* dst, const char* src, size_t size)
{
    char text[SFC_COMMENT_LEN > SFC_WX_LEN ? SFC_COMMENT_LEN : SFC_WX_LEN] = {};
    zor_strlcpy(text, src, (int)size);
    std::memcpy(dst, text, size);
}

// Whether a format is one printf conversion of a floating value, with
// ordinary text around it: anything else would read an argument that is
// not there.
bool float_format(const char* f)
{
    int conversions = 0;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        // Width and precision of at most three digits: larger ones would
        // have the C library build a text of that size for one value.
        const char* digits = p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p - digits > 3) return false;
        if (*p == '.') {
            ++p;
            digits = p;
            while (*p >= '0' && *p <= '9') ++p;
            if (p - digits > 3) return false;
        }
        if (*p == 'l') ++p;  // "%lf" is a double too; "%Lf" would not be
        if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

int SFC_get_metric() { return metric; }
int SFC_get_miss_dash() { return miss_dash; }
int SFC_get_print() { return print_type; }

void SFC_reset_module()
{
    metric = 0;
    miss_dash = 0;
    print_type = 2;
    SFC_print_reset();
}

int SFC_initialize(SFC_report* r)
{
    if (!r) return -1;
    std::memset(r, 0, sizeof *r);
    r->type = 0;
    r->wmo = kIMiss;
    r->lat = r->lon = r->elev = kMiss;
    r->prior = kIMiss;
    r->time = kIMiss;
    for (int i = 0; i < SFC_NUM_CLD; ++i) {
        r->cld_height[i] = kMiss;
        r->cld_cover[i] = ' ';
    }
    r->num_cld = 0;
    r->vis = kMiss;
    r->weather[0] = ' ';
    r->weather[1] = '\0';
    r->pmb = r->t = r->td = r->w_dir = r->w_spd = r->w_gust = r->alt = kMiss;
    r->ptend_t = kIMiss;
    r->ptend = kMiss;
    r->rain1 = r->rain3 = r->rain6 = r->rain12 = r->rain24 = r->rain = kMiss;
    r->rain_per = kIMiss;
    r->cld_low = ' ';
    r->cld_type[0] = r->cld_type[1] = r->cld_type[2] = ' ';
    r->max_t = r->min_t = r->max6_t = r->min6_t = kMiss;
    r->scover = r->solar = r->sst = r->wav_per = r->wav_hgt = kMiss;
    r->comment[0] = '\0';
    r->flag = 0;
    return 0;
}

int SFC_check_valid(SFC_report* r, int /*flag*/)
{
    if (!r) return -1;
    keep_in(r->time, 0, 2400);
    keep_in(r->t, -100, 150);
    keep_in(r->td, -100, 150);
    // A dew point above the temperature is cut to it; with the temperature
    // missing there is nothing to compare and the dew point stays.
    if (reported(r->t) && reported(r->td) && r->td > r->t) r->td = r->t;
    keep_in(r->pmb, 900, 1150);
    keep_in(r->alt, 26, 33);
    keep_in(r->w_dir, 0, 360);
    keep_in(r->w_spd, 0, 100);
    keep_in(r->w_gust, 0, 150);
    for (float& h : r->cld_height) keep_in(h, 0, 35000);
    keep_in(r->vis, 0, 150);
    keep_in(r->ptend_t, 0, 9);
    keep_in(r->ptend, -10, 10);
    keep_in(r->rain3, 0, 10);
    keep_in(r->rain6, 0, 15);
    keep_in(r->rain12, 0, 20);
    keep_in(r->rain24, 0, 20);
    keep_in(r->max_t, -100, 150);
    keep_in(r->min_t, -100, 150);
    keep_in(r->max6_t, -100, 150);
    keep_in(r->min6_t, -100, 150);
    keep_in(r->scover, -100, 150);
    keep_in(r->solar, -100, 150);
    keep_in(r->sst, -100, 150);
    keep_in(r->wav_per, 0, 10);
    keep_in(r->wav_hgt, 0, 20);
    return 0;
}

int SFC_set_metric(int value)
{
    metric = value;
    return 0;
}

int SFC_set_miss_dash(void)
{
    miss_dash = 1;
    return 0;
}

int SFC_set_print(int type)
{
    print_type = type;
    return 0;
}

int SFC_set_in_file(void)
{
    FILE_set_name("sfc_cvt");
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("in_file", &argc, &argv);
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (!word) continue;
        if (strnicmp(word, "sao", 3) == 0)
            FILE_set_name("sfc_cvt");
        else if (strnicmp(word, "zor", 3) == 0)
            FLAG_set(FL_grid_kind, 3);
        else if (strnicmp(word, "cdf", 3) == 0)
            FLAG_set(FL_grid_kind, 12);
        else
            FILE_set_name(word);
    }
    free_parsed_array(argc, argv);
    return 1;
}

int SFC_set_print_str(float val, const char* iunits, const char* ounits, const char* format, char* str)
{
    if (!str) return -1;
    double v = val;
    if (val != kMiss && ounits && *ounits) v = UNIT_cvt(val, iunits ? iunits : "", ounits);
    if (v == kMiss) {
        // A missing value, or units that do not convert, leave no value to show.
        zor_strlcpy(str, miss_dash ? " -" : "", SFC_PRINT_STR_LEN);
        return 0;
    }
    const char* fmt = "%4.0f";
    if (format && format[0] == '%') {
        if (float_format(format))
            fmt = format;
        else
            MESS_print(0x40, "Surface column format %s does not print one number: %%4.0f used\n", format);
    }
    // fmt is a checked single floating conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(str, SFC_PRINT_STR_LEN, fmt, v);
#pragma GCC diagnostic pop
    return 0;
}

// ---- comparing and merging ----

int SFC_compare(const SFC_report* r1, const SFC_report* r2)
{
    if (!r1 || !r2) return 0;
    int result = 0;
    auto diff = [&](bool differs, int cat, const char* msg) {
        if (!differs) return;
        MESS_print(kMergeLevel, "%s", msg);
        if (result == 0) result = cat;
    };
    auto both = [](auto a, auto b) { return reported(a) && reported(b) && a != b; };

    if (r1->type != 0 && r2->type != 0 && r1->type != r2->type) {
        MESS_print(kMergeLevel, "Different types: %d %d\n", r1->type, r2->type);
        if (result == 0) result = 1;
    }
    diff(both(r1->time, r2->time), 2, "Different times\n");
    diff(both(r1->t, r2->t), 3, "Different temperatures\n");
    diff(both(r1->td, r2->td), 3, "Different dewpoints\n");
    diff(both(r1->pmb, r2->pmb), 4, "Different SLP pressures\n");
    diff(both(r1->alt, r2->alt), 4, "Different altimeter settings\n");
    diff(both(r1->w_dir, r2->w_dir), 5, "Different wind direction\n");
    diff(both(r1->w_spd, r2->w_spd), 5, "Different wind speed\n");
    diff(both(r1->w_gust, r2->w_gust), 5, "Different wind gusts\n");
    diff(r1->weather[0] != ' ' && r2->weather[0] != ' ' &&
             std::strncmp(r1->weather, r2->weather, SFC_WX_LEN) != 0,
         6, "Different weather\n");
    for (int i = 0; i < SFC_NUM_CLD; ++i) {
        diff(both(r1->cld_height[i], r2->cld_height[i]), 7, "Different cloud heights\n");
        diff(r1->cld_cover[i] != ' ' && r2->cld_cover[i] != ' ' && r1->cld_cover[i] != r2->cld_cover[i], 7,
             "Different cloud covers\n");
    }
    diff(both(r1->vis, r2->vis), 8, "Different visibility\n");
    diff(both(r1->ptend_t, r2->ptend_t), 9, "Different pressure tendency type\n");
    diff(both(r1->ptend, r2->ptend), 9, "Different pressure tendencies\n");
    // A precipitation amount reported on one side only is a difference too.
    diff(r1->rain3 != r2->rain3, 10, "Different 3 hr precip\n");
    diff(r1->rain6 != r2->rain6, 10, "Different 6 hr precip\n");
    diff(r1->rain12 != r2->rain12, 10, "Different 12 hr precip\n");
    diff(r1->rain24 != r2->rain24, 10, "Different 24 hr precip\n");
    diff(both(r1->max_t, r2->max_t), 11, "Different max temp\n");
    diff(both(r1->min_t, r2->min_t), 11, "Different min temp\n");
    diff(both(r1->max6_t, r2->max6_t), 11, "Different 6 hr max temp\n");
    diff(both(r1->min6_t, r2->min6_t), 11, "Different 6 hr min temp\n");
    diff(both(r1->scover, r2->scover), 12, "Different snow cover\n");
    diff(both(r1->solar, r2->solar), 13, "Different solar duration\n");
    diff(both(r1->sst, r2->sst), 14, "Different sea surface temperatures\n");
    diff(both(r1->wav_per, r2->wav_per), 14, "Different wave period\n");
    diff(both(r1->wav_hgt, r2->wav_hgt), 14, "Different wave height\n");
    for (int k = 0; k < 3; ++k)
        diff(r1->cld_type[k] != ' ' && r2->cld_type[k] != ' ' && r1->cld_type[k] != r2->cld_type[k], 15,
             "Different cloud types\n");
    diff(r1->comment[0] != '\0' && r2->comment[0] != '\0' &&
             std::strncmp(r1->comment, r2->comment, SFC_COMMENT_LEN) != 0,
         16, "Different comments\n");
    return result;
}

int SFC_update(SFC_report* r1, const SFC_report* r2, int lev)
{
    if (!r1 || !r2) return 0;
    auto upd = [](auto& dst, auto src, const char* msg) {
        if (!reported(src)) return;
        MESS_print(kMergeLevel, "%s", msg);
        dst = src;
    };

    if (lev >= 1 && r2->type != 0) {
        MESS_print(kMergeLevel, "Updated type\n");
        r1->type = r2->type;
    }
    if (lev >= 2) upd(r1->time, r2->time, "Updated time\n");
    if (lev >= 3) {
        // A report marked as holding the better temperatures keeps them
        // against one that is not.
        const bool keep = (r1->flag & 1) && !(r2->flag & 1);
        if (!keep) {
            upd(r1->t, r2->t, "Updated temp\n");
            upd(r1->td, r2->td, "Updated dewpoint\n");
        }
    }
    if (lev >= 4) {
        upd(r1->pmb, r2->pmb, "Updated SL pressure\n");
        upd(r1->alt, r2->alt, "Updated altimeter setting\n");
    }
    if (lev >= 5) {
        upd(r1->w_dir, r2->w_dir, "Updated wind direction\n");
        upd(r1->w_spd, r2->w_spd, "Updated wind speed\n");
        upd(r1->w_gust, r2->w_gust, "Updated wind gust\n");
    }
    if (lev >= 6 && r2->weather[0] != ' ') {
        MESS_print(kMergeLevel, "Updated weather\n");
        copy_field(r1->weather, r2->weather, SFC_WX_LEN);
    }
    if (lev >= 7) {
        for (int i = 0; i < SFC_NUM_CLD; ++i) {
            if (reported(r2->cld_height[i])) {
                MESS_print(kMergeLevel, "Updated cloud height: %d\n", i);
                r1->cld_height[i] = r2->cld_height[i];
                r1->num_cld = i + 1;
            }
            if (r2->cld_cover[i] != ' ') {
                MESS_print(kMergeLevel, "Updated cloud cover: %d\n", i);
                r1->cld_cover[i] = r2->cld_cover[i];
                r1->num_cld = i + 1;
            }
        }
    }
    if (lev >= 8) upd(r1->vis, r2->vis, "Updated visibility\n");

    const bool extra = reported(r2->ptend_t) || reported(r2->ptend) || reported(r2->rain3) ||
                       reported(r2->rain6) || reported(r2->rain12) || reported(r2->rain24) ||
                       reported(r2->max_t) || reported(r2->min_t) || reported(r2->max6_t) ||
                       reported(r2->min6_t) || reported(r2->scover) || reported(r2->solar) ||
                       reported(r2->sst) || reported(r2->wav_per) || reported(r2->wav_hgt) ||
                       r2->cld_type[0] != ' ' || r2->cld_type[1] != ' ' || r2->cld_type[2] != ' ';

    if (lev >= 9) {
        upd(r1->ptend_t, r2->ptend_t, "Updated pressure tendency type\n");
        upd(r1->ptend, r2->ptend, "Updated pressure tendency\n");
    }
    if (lev >= 10) {
        struct { float* dst; float src; const char* hours; } amounts[] = {
            {&r1->rain3, r2->rain3, "3"}, {&r1->rain6, r2->rain6, "6"},
            {&r1->rain12, r2->rain12, "12"}, {&r1->rain24, r2->rain24, "24"}};
        for (auto& a : amounts) {
            if (reported(a.src)) {
                MESS_print(kMergeLevel, "Updated %s hr precip\n", a.hours);
                *a.dst = a.src;
            } else if (extra && reported(*a.dst)) {
                // A report with extra groups that lacks an amount withdraws it.
                MESS_print(kMergeLevel, "Deleted %s hr precip\n", a.hours);
                *a.dst = kMiss;
            }
        }
    }
    if (lev >= 11) {
        upd(r1->max_t, r2->max_t, "Updated max temp\n");
        upd(r1->min_t, r2->min_t, "Updated min temp\n");
        upd(r1->max6_t, r2->max6_t, "Updated 6 hr max temp\n");
        upd(r1->min6_t, r2->min6_t, "Updated 6 hr min temp\n");
    }
    if (lev >= 12) upd(r1->scover, r2->scover, "Updated snow cover\n");
    if (lev >= 13) upd(r1->solar, r2->solar, "Updated solar duration\n");
    if (lev >= 14) {
        upd(r1->sst, r2->sst, "Updated sea surface temperatures\n");
        upd(r1->wav_per, r2->wav_per, "Updated wave period\n");
        upd(r1->wav_hgt, r2->wav_hgt, "Updated wave height\n");
    }
    if (lev >= 15) {
        for (int k = 0; k < 3; ++k) {
            if (r2->cld_type[k] != ' ') {
                MESS_print(kMergeLevel, "Updated cloud type: %d\n", k);
                r1->cld_type[k] = r2->cld_type[k];
            }
        }
    }
    if (lev <= 16 && r2->comment[0] != '\0') {
        MESS_print(kMergeLevel, "Updated comments\n");
        copy_field(r1->comment, r2->comment, SFC_COMMENT_LEN);
    }
    return 0;
}

ZOR_RESET_REGISTER(202, SFC_reset_module)
