// The table of projection codes: their printed names, how their limits are
// found, their conversions, and the words that name them in domain strings.
#include "plot/maptran_proj.h"

#include <cstring>
#include <iterator>

#include "foundation.h"
#include "foundation/zstring.h"

namespace {

// No projection: the pair passes through unchanged.
int none_forward(double lat, double lon, double* x, double* y) {
    *x = lat;
    *y = lon;
    return 1;
}

int none_inverse(double x, double y, double* lat, double* lon) {
    *lat = x;
    *lon = y;
    return 1;
}

// One row per code. A null last column means the code has no conversions here, and several codes
// share one set, as PROJ_XY and PROJ_CATEGORY do. The names are for printing and are a separate
// set from WORDS: "polar" is printed for PROJ_HODOGRAPH, while as an input word it selects
// PROJ_POLAR.
const MapProjection TABLE[] = {
    {ZOR_MISS, "", false, MAP_LIM_CONVERT, &MAP_OPS_NONE},
    {PROJ_POLAR, "pstereo", true, MAP_LIM_EARTH, &MAP_OPS_STERE},
    {PROJ_LATLON, "latlon", true, MAP_LIM_EARTH, &MAP_OPS_LATLON},
    {PROJ_MERCATOR, "merc", true, MAP_LIM_EARTH, &MAP_OPS_MERC},
    {PROJ_LAMBERT, "lamb", true, MAP_LIM_EARTH, &MAP_OPS_LAMBERT},
    {PROJ_ORTHO, "ortho", true, MAP_LIM_EARTH, &MAP_OPS_ORTHO},
    {PROJ_GNOMONIC, "gnom", true, MAP_LIM_EARTH, nullptr},
    {PROJ_MOLLWEIDE, "moll", true, MAP_LIM_EARTH, &MAP_OPS_MOLL},
    {PROJ_LAMBERT_EA, "lambaz", true, MAP_LIM_EARTH, &MAP_OPS_LAEA},
    {PROJ_SATELLITE, "sat", true, MAP_LIM_EARTH, &MAP_OPS_SAT},
    {PROJ_PIXEL, "pixel", false, MAP_LIM_CONVERT, &MAP_OPS_PIXEL},
    {PROJ_XY, "xy", false, MAP_LIM_COUNTS, &MAP_OPS_XY},
    {PROJ_XZ, "xz", false, MAP_LIM_CONVERT, nullptr},
    {PROJ_XLOGP, "xlogp", false, MAP_LIM_CONVERT, &MAP_OPS_LOGP},
    {PROJ_HODOGRAPH, "polar", false, MAP_LIM_PLAIN, &MAP_OPS_POLARDIAG},
    {PROJ_CATEGORY, "cat", false, MAP_LIM_COUNTS, &MAP_OPS_XY},
    {PROJ_XREV, "", false, MAP_LIM_REVERSED, &MAP_OPS_XREV},
    {PROJ_SKEWT, "skewt", false, MAP_LIM_AXES, &MAP_OPS_SKEWT},
    {PROJ_STUVE, "stuve", false, MAP_LIM_CONVERT, &MAP_OPS_STUVE},
    {PROJ_EMAGRAM, "ema", false, MAP_LIM_CONVERT, &MAP_OPS_LOGP},
    {PROJ_TEPHIGRAM, "", false, MAP_LIM_AXES, &MAP_OPS_TEPH},
    {PROJ_REV_TEPHIGRAM, "", false, MAP_LIM_AXES, &MAP_OPS_RTEPH},
    {PROJ_ZOOM, "zoom", false, MAP_LIM_CONVERT, nullptr},
    {PROJ_SIZE, "", false, MAP_LIM_CONVERT, nullptr},
};

// Words of domain strings, tried in this order. A word matches an entry
// when its first n characters equal the entry's (case-insensitively); a
// word shorter than n must equal the entry; n 0 asks for the whole word.
struct Word {
    const char* word;
    int n;
    int code;
};

// The first match wins, so longer words must stand before their own beginnings: with "la" ahead of
// "lat" and "lamb", "latlon" would give PROJ_LAMBERT_EA. An n beyond the entry's length also asks
// for the whole word, as for "xp" with 4.
const Word WORDS[] = {
    {"ll", 2, PROJ_LATLON},      {"lat", 3, PROJ_LATLON},  {"polar", 5, PROJ_POLAR},
    {"ps", 2, PROJ_POLAR},       {"sat", 3, PROJ_SATELLITE}, {"lamb", 4, PROJ_LAMBERT},
    {"lc", 2, PROJ_LAMBERT},     {"la", 2, PROJ_LAMBERT_EA}, {"gn", 2, PROJ_GNOMONIC},
    {"or", 2, PROJ_ORTHO},       {"mo", 2, PROJ_MOLLWEIDE}, {"me", 2, PROJ_MERCATOR},
    {"pix", 3, PROJ_PIXEL},      {"xy", 2, PROJ_XY},          {"xlogy", 5, PROJ_XLOGP},
    {"xlogp", 5, PROJ_XLOGP},    {"cat", 3, PROJ_CATEGORY},   {"skewt", 5, PROJ_SKEWT},
    {"ema", 3, PROJ_EMAGRAM},    {"teph", 4, PROJ_TEPHIGRAM}, {"rteph", 5, PROJ_REV_TEPHIGRAM},
    {"therm", 5, PROJ_SKEWT},    {"stuve", 5, PROJ_STUVE},    {"hodo", 4, PROJ_HODOGRAPH},
    {"vert", 4, PROJ_XLOGP},     {"xp", 4, PROJ_XREV},        {"zoom", 4, PROJ_ZOOM},
    {"size", 4, PROJ_SIZE},      {"miss", 0, ZOR_MISS},
};

}  // namespace

// Fills just the forward and inverse slots. TABLE takes its address before this definition, which
// is fine because the address is fixed at link time.
const MapProjOps MAP_OPS_NONE = {nullptr, nullptr, none_forward, none_inverse, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr};

// Returns a pointer into the static table, which stays valid and must not be freed, or null for an
// unlisted code. ZOR_MISS is listed, so having no projection still yields an entry; its ops
// pointer can be null for other codes.
const MapProjection* MAP_projection(int code) {
    for (const MapProjection& p : TABLE)
        if (p.code == code) return &p;
    return nullptr;
}

// An empty string can mean an unlisted code or a listed one without a printed name, such as
// PROJ_ZREV's neighbours in the table with "".
const char* MAP_proj_name(int code) {
    const MapProjection* p = MAP_projection(code);
    return p != nullptr ? p->name : "";
}

int MAP_proj_str(const char* proj) {
    if (proj == nullptr) return -1;
    const int len = (int)strlen(proj);
    for (const Word& w : WORDS) {
        // A word shorter than n is compared whole, so "la" passes over "lat" and "lamb" and
        // matches "la", while "lambert" matches "lamb" on four characters. An empty string matches
        // nothing and ends in -1.
        bool match = (w.n == 0 || len < w.n) ? stricmp(proj, w.word) == 0
                                             : strnicmp(proj, w.word, w.n) == 0;
        if (match) return w.code;
    }
    return -1;
}
