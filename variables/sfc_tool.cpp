// Surface report record: clearing, validation, printer settings, input
// naming convention, value texts, and comparing and merging two reports.
#include "variables/sfc_tool.h"
#include "variables/sfc_tool_internal.h"
#include "foundation/reset_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"

namespace {

// How surface values are printed: units, the missing mark and the layout.
struct PrintSettings {
    int metric = 0;
    int miss_dash = 0;
    int print_type = 2;
};

PrintSettings ps;

// The missing value of a float or int field.
template <class T>
constexpr T missing()
{
    return static_cast<T>(ZOR_MISS);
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

int SFC_get_metric() { return ps.metric; }
int SFC_get_miss_dash() { return ps.miss_dash; }
int SFC_get_print() { return ps.print_type; }

void SFC_reset_module()
{
    ps = PrintSettings{};
    SFC_print_reset();
}

int SFC_initialize(SFC_report* r)
{
    if (!r) return -1;
    std::memset(r, 0, sizeof *r);
    r->type = 0;
    r->wmo = ZOR_MISS;
    r->lat = r->lon = r->elev = ZOR_MISS_F;
    r->prior = ZOR_MISS;
    r->time = ZOR_MISS;
    for (int i = 0; i < SFC_NUM_CLD; ++i) {
        r->cld_height[i] = ZOR_MISS_F;
        r->cld_cover[i] = ' ';
    }
    r->num_cld = 0;
    r->vis = ZOR_MISS_F;
    r->weather[0] = ' ';
    r->weather[1] = '\0';
    r->pmb = r->t = r->td = r->w_dir = r->w_spd = r->w_gust = r->alt = ZOR_MISS_F;
    r->ptend_t = ZOR_MISS;
    r->ptend = ZOR_MISS_F;
    r->rain1 = r->rain3 = r->rain6 = r->rain12 = r->rain24 = r->rain = ZOR_MISS_F;
    r->rain_per = ZOR_MISS;
    r->cld_low = ' ';
    r->cld_type[0] = r->cld_type[1] = r->cld_type[2] = ' ';
    r->max_t = r->min_t = r->max6_t = r->min6_t = ZOR_MISS_F;
    r->scover = r->solar = r->sst = r->wav_per = r->wav_hgt = ZOR_MISS_F;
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
    ps.metric = value;
    return 0;
}

int SFC_set_miss_dash(void)
{
    ps.miss_dash = 1;
    return 0;
}

int SFC_set_print(int type)
{
    ps.print_type = type;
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
        else if (const GridKindWord* k = GRID_in_word(word, false); k != nullptr && k->stations)
            GRID_set_in_kind(k->in);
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
    if (val != ZOR_MISS_F && ounits && *ounits) v = UNIT_cvt(val, iunits ? iunits : "", ounits);
    if (v == ZOR_MISS_F) {
        // A missing value, or units that do not convert, leave no value to show.
        zor_strlcpy(str, ps.miss_dash ? " -" : "", SFC_PRINT_STR_LEN);
        return 0;
    }
    const char* fmt = "%4.0f";
    if (format && format[0] == '%') {
        if (float_format(format))
            fmt = format;
        else
            MESS_print(M_WARN_C, "Surface column format %s does not print one number: %%4.0f used\n", format);
    }
    // fmt is a checked single floating conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(str, SFC_PRINT_STR_LEN, fmt, v);
#pragma GCC diagnostic pop
    return 0;
}

// ---- comparing and merging ----

namespace {

// The fields compared and merged, in the order of their categories: the
// category is what SFC_compare returns for the first difference and the
// update level from which SFC_update takes the field.
enum class Merge {
    value,        // a number, missing when not reported
    amount,       // a precipitation amount: a one-sided report differs too
    weather,      // the weather text
    clouds,       // the cloud layers, height and cover
    cloud_types,  // the three cloud type letters
    comment,      // the comment text
};

struct MergeField {
    int cat;
    Merge kind;
    float SFC_report::*real;  // the field of a float value or amount
    int SFC_report::*whole;   // the field of an int value
    const char* differs;      // SFC_compare's message
    const char* updated;      // SFC_update's message; for amounts the hours
};

constexpr int kTempCat = 3;   // the temperatures, kept by a report flagged as better
constexpr int kExtraCat = 9;  // groups from here to the cloud types are extra groups

const MergeField kMergeFields[] = {
    {2, Merge::value, nullptr, &SFC_report::time, "Different times\n", "Updated time\n"},
    {kTempCat, Merge::value, &SFC_report::t, nullptr, "Different temperatures\n", "Updated temp\n"},
    {kTempCat, Merge::value, &SFC_report::td, nullptr, "Different dewpoints\n", "Updated dewpoint\n"},
    {4, Merge::value, &SFC_report::pmb, nullptr, "Different SLP pressures\n", "Updated SL pressure\n"},
    {4, Merge::value, &SFC_report::alt, nullptr, "Different altimeter settings\n", "Updated altimeter setting\n"},
    {5, Merge::value, &SFC_report::w_dir, nullptr, "Different wind direction\n", "Updated wind direction\n"},
    {5, Merge::value, &SFC_report::w_spd, nullptr, "Different wind speed\n", "Updated wind speed\n"},
    {5, Merge::value, &SFC_report::w_gust, nullptr, "Different wind gusts\n", "Updated wind gust\n"},
    {6, Merge::weather, nullptr, nullptr, "Different weather\n", "Updated weather\n"},
    {7, Merge::clouds, nullptr, nullptr, nullptr, nullptr},
    {8, Merge::value, &SFC_report::vis, nullptr, "Different visibility\n", "Updated visibility\n"},
    {9, Merge::value, nullptr, &SFC_report::ptend_t, "Different pressure tendency type\n",
     "Updated pressure tendency type\n"},
    {9, Merge::value, &SFC_report::ptend, nullptr, "Different pressure tendencies\n", "Updated pressure tendency\n"},
    {10, Merge::amount, &SFC_report::rain3, nullptr, "Different 3 hr precip\n", "3"},
    {10, Merge::amount, &SFC_report::rain6, nullptr, "Different 6 hr precip\n", "6"},
    {10, Merge::amount, &SFC_report::rain12, nullptr, "Different 12 hr precip\n", "12"},
    {10, Merge::amount, &SFC_report::rain24, nullptr, "Different 24 hr precip\n", "24"},
    {11, Merge::value, &SFC_report::max_t, nullptr, "Different max temp\n", "Updated max temp\n"},
    {11, Merge::value, &SFC_report::min_t, nullptr, "Different min temp\n", "Updated min temp\n"},
    {11, Merge::value, &SFC_report::max6_t, nullptr, "Different 6 hr max temp\n", "Updated 6 hr max temp\n"},
    {11, Merge::value, &SFC_report::min6_t, nullptr, "Different 6 hr min temp\n", "Updated 6 hr min temp\n"},
    {12, Merge::value, &SFC_report::scover, nullptr, "Different snow cover\n", "Updated snow cover\n"},
    {13, Merge::value, &SFC_report::solar, nullptr, "Different solar duration\n", "Updated solar duration\n"},
    {14, Merge::value, &SFC_report::sst, nullptr, "Different sea surface temperatures\n",
     "Updated sea surface temperatures\n"},
    {14, Merge::value, &SFC_report::wav_per, nullptr, "Different wave period\n", "Updated wave period\n"},
    {14, Merge::value, &SFC_report::wav_hgt, nullptr, "Different wave height\n", "Updated wave height\n"},
    {15, Merge::cloud_types, nullptr, nullptr, "Different cloud types\n", nullptr},
    {16, Merge::comment, nullptr, nullptr, "Different comments\n", "Updated comments\n"},
};

// Both reports give the field, with different values.
bool both_differ(const MergeField& f, const SFC_report* r1, const SFC_report* r2)
{
    if (f.whole != nullptr) {
        const int a = r1->*f.whole, b = r2->*f.whole;
        return reported(a) && reported(b) && a != b;
    }
    const float a = r1->*f.real, b = r2->*f.real;
    return reported(a) && reported(b) && a != b;
}

// The second report gives the field.
bool gives(const MergeField& f, const SFC_report* r2)
{
    switch (f.kind) {
        case Merge::value:
            return f.whole != nullptr ? reported(r2->*f.whole) : reported(r2->*f.real);
        case Merge::amount:
            return reported(r2->*f.real);
        case Merge::cloud_types:
            return r2->cld_type[0] != ' ' || r2->cld_type[1] != ' ' || r2->cld_type[2] != ' ';
        default:
            return false;
    }
}

}  // namespace

int SFC_compare(const SFC_report* r1, const SFC_report* r2)
{
    if (!r1 || !r2) return 0;
    int result = 0;
    auto diff = [&](bool differs, int cat, const char* msg) {
        if (!differs) return;
        MESS_print(M_OUT4_D, "%s", msg);
        if (result == 0) result = cat;
    };

    if (r1->type != 0 && r2->type != 0 && r1->type != r2->type) {
        MESS_print(M_OUT4_D, "Different types: %d %d\n", r1->type, r2->type);
        if (result == 0) result = 1;
    }
    for (const MergeField& f : kMergeFields) {
        switch (f.kind) {
            case Merge::value:
                diff(both_differ(f, r1, r2), f.cat, f.differs);
                break;
            case Merge::amount:
                // An amount reported on one side only is a difference too.
                diff(r1->*f.real != r2->*f.real, f.cat, f.differs);
                break;
            case Merge::weather:
                diff(r1->weather[0] != ' ' && r2->weather[0] != ' ' &&
                         std::strncmp(r1->weather, r2->weather, SFC_WX_LEN) != 0,
                     f.cat, f.differs);
                break;
            case Merge::clouds:
                for (int i = 0; i < SFC_NUM_CLD; ++i) {
                    diff(reported(r1->cld_height[i]) && reported(r2->cld_height[i]) &&
                             r1->cld_height[i] != r2->cld_height[i],
                         f.cat, "Different cloud heights\n");
                    diff(r1->cld_cover[i] != ' ' && r2->cld_cover[i] != ' ' && r1->cld_cover[i] != r2->cld_cover[i],
                         f.cat, "Different cloud covers\n");
                }
                break;
            case Merge::cloud_types:
                for (int k = 0; k < 3; ++k)
                    diff(r1->cld_type[k] != ' ' && r2->cld_type[k] != ' ' && r1->cld_type[k] != r2->cld_type[k],
                         f.cat, f.differs);
                break;
            case Merge::comment:
                diff(r1->comment[0] != '\0' && r2->comment[0] != '\0' &&
                         std::strncmp(r1->comment, r2->comment, SFC_COMMENT_LEN) != 0,
                     f.cat, f.differs);
                break;
        }
    }
    return result;
}

int SFC_update(SFC_report* r1, const SFC_report* r2, int lev)
{
    if (!r1 || !r2) return 0;
    if (lev >= 1 && r2->type != 0) {
        MESS_print(M_OUT4_D, "Updated type\n");
        r1->type = r2->type;
    }
    // A report marked as holding the better temperatures keeps them against
    // one that is not.
    const bool keep_temps = (r1->flag & 1) && !(r2->flag & 1);
    // A report with extra groups that lacks an amount withdraws it.
    bool extra = false;
    for (const MergeField& f : kMergeFields)
        if (f.cat >= kExtraCat) extra = extra || gives(f, r2);

    for (const MergeField& f : kMergeFields) {
        // The comment is taken up to level 16, every other field from its
        // category on.
        if (f.kind == Merge::comment ? lev > f.cat : lev < f.cat) continue;
        switch (f.kind) {
            case Merge::value:
                if (f.cat == kTempCat && keep_temps) break;
                if (!gives(f, r2)) break;
                MESS_print(M_OUT4_D, "%s", f.updated);
                if (f.whole != nullptr)
                    r1->*f.whole = r2->*f.whole;
                else
                    r1->*f.real = r2->*f.real;
                break;
            case Merge::amount:
                if (reported(r2->*f.real)) {
                    MESS_print(M_OUT4_D, "Updated %s hr precip\n", f.updated);
                    r1->*f.real = r2->*f.real;
                } else if (extra && reported(r1->*f.real)) {
                    MESS_print(M_OUT4_D, "Deleted %s hr precip\n", f.updated);
                    r1->*f.real = ZOR_MISS_F;
                }
                break;
            case Merge::weather:
                if (r2->weather[0] == ' ') break;
                MESS_print(M_OUT4_D, "%s", f.updated);
                copy_field(r1->weather, r2->weather, SFC_WX_LEN);
                break;
            case Merge::clouds:
                for (int i = 0; i < SFC_NUM_CLD; ++i) {
                    if (reported(r2->cld_height[i])) {
                        MESS_print(M_OUT4_D, "Updated cloud height: %d\n", i);
                        r1->cld_height[i] = r2->cld_height[i];
                        r1->num_cld = i + 1;
                    }
                    if (r2->cld_cover[i] != ' ') {
                        MESS_print(M_OUT4_D, "Updated cloud cover: %d\n", i);
                        r1->cld_cover[i] = r2->cld_cover[i];
                        r1->num_cld = i + 1;
                    }
                }
                break;
            case Merge::cloud_types:
                for (int k = 0; k < 3; ++k) {
                    if (r2->cld_type[k] != ' ') {
                        MESS_print(M_OUT4_D, "Updated cloud type: %d\n", k);
                        r1->cld_type[k] = r2->cld_type[k];
                    }
                }
                break;
            case Merge::comment:
                if (r2->comment[0] == '\0') break;
                MESS_print(M_OUT4_D, "%s", f.updated);
                copy_field(r1->comment, r2->comment, SFC_COMMENT_LEN);
                break;
        }
    }
    return 0;
}

ZOR_RESET_REGISTER(202, SFC_reset_module)
