// The table of projection codes: one row per code with all that belongs
// to it (maptran_table.h).
#include "map/maptran_proj.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation.h"
#include "foundation/zstring.h"

namespace {

// No projection: the pair passes through unchanged.
int none_forward(const MapState&, double lat, double lon, double* x, double* y) {
    *x = lat;
    *y = lon;
    return 1;
}

// Undoes none_forward: the first value stays first, so x holds the latitude and y the longitude,
// not the other way round. Neither function reads the state, which is why MAP_OPS_NONE needs no
// set-up.
int none_inverse(const MapState&, double x, double y, double* lat, double* lon) {
    *lat = x;
    *lon = y;
    return 1;
}

// The values of each token after its word, as grid and image files write
// them.
void append(char* buf, size_t n, double v) {
    // buf must already hold a terminated string, since each value goes at its present end.
    const size_t used = std::strlen(buf);
    // The test keeps the unsigned n - used from wrapping round. A value that does not fit is cut
    // off but still terminated: with n 8 and "PS" in buf, -100 leaves "PS:-100".
    if (used < n) std::snprintf(buf + used, n - used, ":%f", v);
}

// The pole longitude is left out when it equals the centre longitude, because a bare token is read
// as just that (token_plon_centre). With plon -100 and clon -90 the token becomes
// "PS:-100.000000"; with both at -90 it stays "PS".
void stere_values(const Domain& d, char* buf, size_t n) {
    if (d.plon != ZOR_MISS && d.plon != d.clon) append(buf, n, d.plon);
}

// Writes five values, one or none, and the count tells the reader which form it has. Once param[0]
// is set all five are written, even missing ones, so that MAP_image_token finds each at its place.
void lambert_values(const Domain& d, char* buf, size_t n) {
    if (d.param[0] != ZOR_MISS) {
        for (float v : {d.plat, d.plon, d.param[0], d.param[1], d.param[2]}) append(buf, n, v);
    } else if (d.plon != ZOR_MISS) {
        append(buf, n, d.plon);
    }
}

// Latitude and longitude are written even when missing, which keeps the satellite distance in
// third place. Without param[0] the token ends after two values.
void sat_values(const Domain& d, char* buf, size_t n) {
    append(buf, n, d.plat);
    append(buf, n, d.plon);
    if (d.param[0] != ZOR_MISS) append(buf, n, d.param[0]);
}

// In degrees, as the projection's x is. A step from 179 to -179 is 358 long, more than the jump of
// 50, so it counts as crossing the edge; shifted by 360 the second point lies at 181.
constexpr MapWrap LATLON_WRAP = {.width = 360, .edge = 180, .jump = 50};
// Mercator: the width is the equator's length on the projection's sphere;
// the contour edge is half the equator of a sphere of radius 63.713.
constexpr MapWrap MERC_WRAP = {.width = 400.31555892808814, .edge = 200.16029273816693f, .jump = 50};
// Lambert conformal: map lines across the cut are carried far off the map;
// contours across it are left out.
constexpr MapWrap LAMBERT_WRAP = {.width = 1000, .jump = 50, .cut = true};
// The width is four times the radius, the full axis of the ellipse. At half the radius up it
// shrinks by sqrt(0.75) to about 220.7. No fixed edge is given, since the rim's x changes with
// height.
constexpr MapWrap MOLL_WRAP = {.width = 254.852, .radius = 63.713, .jump = 10};

constexpr MapDiagramFrame THERMO_FRAME = {0.05f, 0.04f, 0.05f, 0.04f, 1.1f};
constexpr MapDiagramFrame LOGP_FRAME = {0.06f, 0.05f, 0.05f, 0.035f, 1.5f};
constexpr MapDiagramFrame CAT_FRAME = {0.06f, 0.05f, 0.05f, 0.035f, 0};

// Domain-string words are tried row by row in this order and, within a
// row, word by word: a word that begins another row's word ("la") comes
// after that row ("lat", "lamb"). Every printed name reads back to its
// code; "polar" and "lambaz", once printed for 23 and 8, still read as 1
// and 4 as stored domain strings mean them.
const MapProjection TABLE[] = {
    {.code = ZOR_MISS, .words = {{"miss", 0}}, .ops = &MAP_OPS_NONE},
    {.code = PROJ_POLAR, .name = "pstereo", .words = {{"polar", 5}, {"ps", 2}}, .earth = true,
     .limits = MAP_LIM_EARTH, .ops = &MAP_OPS_STERE, .short_meridians = true, .token = "PS", .grid_file = true,
     .token_std_lat = true, .token_values = stere_values, .token_max_values = 1, .token_plon_centre = true,
     .grib1 = 5, .grib2 = 20},
    {.code = PROJ_LATLON, .name = "latlon", .words = {{"ll", 2}, {"lat", 3}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_LATLON, .degrees = true, .wrap = LATLON_WRAP, .token = "LL", .grid_file = true,
     .token_max_values = 1, .token_plon_centre = true, .grib1 = 0, .grib2 = 0},
    {.code = PROJ_MERCATOR, .name = "merc", .words = {{"me", 2}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_MERC, .wrap = MERC_WRAP, .token = "ME", .grid_file = true, .grib1 = 1, .grib2 = 10},
    {.code = PROJ_LAMBERT, .name = "lamb", .words = {{"lamb", 4}, {"lc", 2}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_LAMBERT, .short_meridians = true, .wrap = LAMBERT_WRAP, .token = "LC", .grid_file = true,
     .token_values = lambert_values, .token_max_values = 5, .grib1 = 3, .grib2 = 30},
    {.code = PROJ_ORTHO, .name = "ortho", .words = {{"or", 2}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_ORTHO},
    {.code = PROJ_GNOMONIC, .name = "gnom", .words = {{"gn", 2}}, .earth = true, .limits = MAP_LIM_EARTH},
    {.code = PROJ_MOLLWEIDE, .name = "moll", .words = {{"mo", 2}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_MOLL, .wrap = MOLL_WRAP},
    {.code = PROJ_LAMBERT_EA, .name = "laea", .words = {{"la", 2}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_LAEA},
    {.code = PROJ_SATELLITE, .name = "sat", .words = {{"sat", 3}}, .earth = true, .limits = MAP_LIM_EARTH,
     .ops = &MAP_OPS_SAT, .short_meridians = true, .token = "SAT", .token_values = sat_values},
    {.code = PROJ_PIXEL, .name = "pixel", .words = {{"pix", 3}}, .ops = &MAP_OPS_PIXEL},
    {.code = PROJ_XY, .name = "xy", .words = {{"xy", 2}}, .limits = MAP_LIM_COUNTS, .ops = &MAP_OPS_XY},
    {.code = PROJ_XZ, .name = "xz", .words = {{"xz", 2}}},
    {.code = PROJ_XLOGP, .name = "xlogp", .words = {{"xlogy", 5}, {"xlogp", 5}, {"vert", 4}}, .ops = &MAP_OPS_LOGP,
     .pressure_axis = true, .stations = MAP_AXES_PRESSURE, .frame = &LOGP_FRAME},
    {.code = PROJ_HODOGRAPH, .name = "hodo", .words = {{"hodo", 4}}, .limits = MAP_LIM_PLAIN, .ops = &MAP_OPS_POLARDIAG,
     .zoom = MAP_ZOOM_PLAIN},
    {.code = PROJ_CATEGORY, .name = "cat", .words = {{"cat", 3}}, .limits = MAP_LIM_COUNTS, .ops = &MAP_OPS_XY,
     .stations = MAP_AXES_RECORD, .frame = &CAT_FRAME},
    {.code = PROJ_XREV, .words = {{"xp", 4}}, .limits = MAP_LIM_REVERSED, .ops = &MAP_OPS_XREV},
    {.code = PROJ_SKEWT, .name = "skewt", .words = {{"skewt", 5}, {"therm", 5}}, .limits = MAP_LIM_AXES,
     .ops = &MAP_OPS_SKEWT, .pressure_axis = true, .zoom = MAP_ZOOM_PLAIN_X, .frame = &THERMO_FRAME},
    {.code = PROJ_STUVE, .name = "stuve", .words = {{"stuve", 5}}, .ops = &MAP_OPS_STUVE, .pressure_axis = true,
     .frame = &THERMO_FRAME},
    {.code = PROJ_EMAGRAM, .name = "ema", .words = {{"ema", 3}}, .ops = &MAP_OPS_LOGP, .pressure_axis = true},
    {.code = PROJ_TEPHIGRAM, .words = {{"teph", 4}}, .limits = MAP_LIM_AXES, .ops = &MAP_OPS_TEPH, .pressure_axis = true},
    {.code = PROJ_REV_TEPHIGRAM, .words = {{"rteph", 5}}, .limits = MAP_LIM_AXES, .ops = &MAP_OPS_RTEPH, .pressure_axis = true},
    {.code = PROJ_ZOOM, .name = "zoom", .words = {{"zoom", 4}}, .short_step = 1},
    {.code = PROJ_SIZE, .words = {{"size", 4}}, .short_step = 0},
};

// Every property but the code keeps its default, so callers can read a row without testing for
// null: not the earth, no token, no conversions.
const MapProjection UNKNOWN = {.code = -1};

// "latlon" matches {"lat", 3} on its first three letters, while "la" is shorter than 3, must equal
// "lat" in full, and so goes on to the later {"la", 2}. Where n exceeds the entry's own length, as
// in {"xp", 4}, the terminator is compared too and only the whole word matches.
bool word_matches(const char* proj, int len, const MapProjWord& w) {
    return (w.n == 0 || len < w.n) ? stricmp(proj, w.word) == 0 : strnicmp(proj, w.word, w.n) == 0;
}

}  // namespace

const MapProjOps MAP_OPS_NONE = {nullptr, nullptr, none_forward, none_inverse, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr};

// The pointer leads into the static table and stays valid for the whole run. ZOR_MISS has a row of
// its own, so it does not give nullptr.
const MapProjection* MAP_projection(int code) {
    for (const MapProjection& p : TABLE)
        if (p.code == code) return &p;
    return nullptr;
}

// "" does not prove a code unknown: some rows, such as PROJ_TEPHIGRAM, have no name.
const char* MAP_proj_name(int code) {
    const MapProjection* p = MAP_projection(code);
    return p != nullptr ? p->name : "";
}

const MapProjection& MAP_proj_row(int code) {
    const MapProjection* p = MAP_projection(code);
    return p != nullptr ? *p : UNKNOWN;
}

// -1 means no word matched, which differs from ZOR_MISS, the code that the word "miss" yields.
int MAP_proj_str(const char* proj) {
    if (proj == nullptr) return -1;
    const int len = (int)strlen(proj);
    // Unused entries of words have a null word and are skipped.
    for (const MapProjection& p : TABLE)
        for (const MapProjWord& w : p.words)
            if (w.word != nullptr && word_matches(proj, len, w)) return p.code;
    return -1;
}

// n must be at least 1, as zero characters match the first token, and must not reach past the word
// into its values: "PS:" with n 3 fails, because the colon is compared with the token's
// terminator.
int MAP_token_proj(const char* word, size_t n, bool grid) {
    if (word == nullptr) return -1;
    for (const MapProjection& p : TABLE)
        if (p.token != nullptr && (p.grid_file || !grid) && std::strncmp(word, p.token, n) == 0) return p.code;
    return -1;
}

void MAP_proj_token(const Domain& d, char* buf, size_t n) {
    if (n == 0) return;
    buf[0] = '\0';
    const MapProjection& p = MAP_proj_row(d.proj);
    // Covers unknown codes as well, whose substitute row has no token.
    if (p.token == nullptr) return;
    zor_strlcpy(buf, p.token, (int)n);
    if (p.token_values != nullptr) p.token_values(d, buf, n);
    const size_t used = std::strlen(buf);
    // The blank needs room for itself and the terminator; in a full buffer it is dropped.
    if (used + 1 < n) {
        buf[used] = ' ';
        buf[used + 1] = '\0';
    }
}

void MAP_image_token(const char* token, Domain* d) {
    if (token == nullptr || d == nullptr) return;
    // Two letters are enough to find "SAT" too, which only the search beyond grid-file tokens
    // allows.
    const int code = MAP_token_proj(token, 2, false);
    if (code != -1) d->proj = code;
    if (std::strncmp(token, "PS", 2) == 0) {
        // Without a number after the colon sscanf stores nothing and plon keeps its value.
        std::sscanf(token, "PS:%f", &d->plon);
    } else if (std::strncmp(token, "LC", 2) == 0) {
        // Read aside first, so that a token with fewer than five values does not overwrite plat or
        // param; its first value is then taken as plon.
        float v[5];
        if (std::sscanf(token, "LC:%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) {
            d->plat = v[0];
            d->plon = v[1];
            for (int i = 0; i < 3; ++i) d->param[i] = v[i + 2];
        } else {
            std::sscanf(token, "LC:%f", &d->plon);
        }
    } else if (std::strncmp(token, "SA", 2) == 0) {
        // Values absent from the token leave their fields as they were.
        std::sscanf(token, "SAT:%f:%f:%f", &d->plat, &d->plon, &d->param[0]);
    }
}

int MAP_grib_proj(int edition, int number) {
    // Rows without a GRIB number hold -1, so negative numbers must not reach the comparison.
    if (number < 0) return ZOR_MISS;
    // Any edition other than 1 is looked up as edition 2: polar stereographic is number 5 in the
    // first and 20 in the second.
    for (const MapProjection& p : TABLE)
        if ((edition == 1 ? p.grib1 : p.grib2) == number) return p.code;
    return ZOR_MISS;
}
