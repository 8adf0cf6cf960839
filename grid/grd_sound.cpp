// Soundings from grids: every grid of an open file that is one of the ten
// fields of a sounding gives its value at the point; isobaric values go on
// a ladder of pressure levels, surface values into a level of their own
// that is then inserted above the ground, and the levels are converted to
// degrees Celsius, dew points and winds in knots with the heights filled.
#include "grid/grd_sound.h"
#include "grid/grd_sound_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "foundation/calc.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"
#include "variables/var_tool.h"

namespace {

const float KNOTS_PER_MS = 1.944f;
// Grids needed for a sounding.
const int NEEDED = 10;

float sound_dp = 50;

// The fields of a sounding: level type, level (-9999 any), variable code.
struct Field {
    int ltype;
    int level;
    int var;
};
const Field FIELDS[NEEDED] = {
    {100, ZOR_MISS, 7},  {100, ZOR_MISS, 11}, {100, ZOR_MISS, 52}, {100, ZOR_MISS, 33}, {100, ZOR_MISS, 34},
    {1, ZOR_MISS, 1},    {105, 2, 11},     {105, 2, 52},     {105, 10, 33},    {105, 10, 34},
};
// Requests 0 to 4 are isobaric; the others go to the surface level.
const int ISOBARIC = 5;

GRD_report empty_record() {
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    return g;
}

// A value in the units the sounding needs; a grid without units is taken
// to be in them already.
float convert(float v, const char* units, const char* to) { return units[0] == '\0' ? v : UNIT_cvt(v, units, to); }

// The grid's value at (lat, lon): bilinear in its own domain, -9999 off
// the grid or next to a missing point.
float value_at(GRD_report* g, float lat, float lon) {
    MapProjector grid(g->domain);
    float x, y, gx, gy, v = ZOR_MISS_F;
    if (grid.forward(lat, lon, &x, &y) == 1) {
        grid.grid_inverse(x, y, &gx, &gy);
        v = GRD_get_value(g, gx, gy);
    }
    return v;
}

// Stores value v of grid g into level l by the grid's variable; true when
// something was stored.
bool store(UPA_level& l, const GRD_report& g, float v) {
    float* field = nullptr;
    float value = v;
    switch (g.var) {
        case 1:
            field = &l.p;
            value = v / 100;
            break;
        case 7:
            field = &l.h;
            value = convert(v, g.units, "m");
            break;
        case 11:
            field = &l.t;
            value = convert(v, g.units, "K");
            break;
        case 52:
            field = &l.td;
            break;
        case 33:
            field = &l.dir;
            value = convert(v, g.units, "m/s");
            break;
        case 34:
            field = &l.spd;
            value = convert(v, g.units, "m/s");
            break;
        default:
            return false;
    }
    if (value == ZOR_MISS_F) return false;
    *field = value;
    return true;
}

bool present(float v) { return v != ZOR_MISS_F; }

// Field f of level k filled by linear interpolation in pressure between
// its neighbours, when it is missing and both neighbours hold it.
void interpolate(UPA_level* sm, int k, float UPA_level::* f) {
    if (k < 1 || present(sm[k].*f) || !present(sm[k - 1].*f) || !present(sm[k + 1].*f)) return;
    const float p0 = sm[k - 1].p, p1 = sm[k].p, p2 = sm[k + 1].p;
    if (p0 == p2) return;
    sm[k].*f = (p1 - p2) * (sm[k - 1].*f - sm[k + 1].*f) / (p0 - p2) + sm[k + 1].*f;
}

}  // namespace

void GRD_sound_reset_module() { sound_dp = 50; }
ZOR_RESET_REGISTER(613, GRD_sound_reset_module)

int GRD_snd_param() {
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("plot_param", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (w == nullptr || strnicmp(w, "dpres", 5) != 0 || std::strlen(w) <= 6) continue;
        char* end = nullptr;
        const float dp = std::strtof(w + 6, &end);
        if (end != w + 6) GRD_set_sound_dp(dp);
    }
    free_parsed_array(argc, argv);
    return 0;
}

int GRD_set_sound_dp(float dp) {
    if (dp == 25) sound_dp = dp;
    return 0;
}

namespace {

// Reads the file's grids the sounding needs and stores their values at
// (lat, lon) into the levels (the surface into slot sfc); the number of
// grids stored.
int collect_grids(int grd_fd, float lat, float lon, UPA_level* sm, int sfc) {
    VAR_data req[NEEDED];
    const int hour = FLAG_get(FL_fhour);
    for (int r = 0; r < NEEDED; r++) {
        VAR_data_init(&req[r]);
        GRD_set_params(&req[r], hour, FIELDS[r].ltype, FIELDS[r].level, FIELDS[r].var);
    }
    int gtype = ZOR_MISS;
    RES_getval("grid_type", &gtype, CV_int);

    int count = 0;
    GRD_report id = empty_record(), work = empty_record();
    for (int k = 0;; k++) {
        int kk = k;
        if (GRD_read(grd_fd, &id, 1, &kk) != 0) {
            if (GRD_read_refused(grd_fd, k)) continue;
            break;
        }
        int r = 0;
        while (r < NEEDED && !GRD_test(&id, &req[r], gtype)) r++;
        if (r == NEEDED) continue;
        std::free(work.grid);
        work = empty_record();
        kk = k;
        if (GRD_read(grd_fd, &work, 0, &kk) != 0) continue;
        const float v = value_at(&work, lat, lon);
        if (v == ZOR_MISS_F) continue;
        int slot = sfc;
        if (r < ISOBARIC) {
            const int level = work.level;
            if (level < 50 || level > 1000 || std::fmod((float)level, sound_dp) != 0) continue;
            slot = (int)((1000 - level) / sound_dp);
        }
        if (!store(sm[slot], work, v)) continue;
        if (count == 0) UPA_set_datim(work.datim);
        count++;
    }
    std::free(id.grid);
    std::free(work.grid);
    return count;
}

// With a surface pressure, the surface level goes in its place among the
// n isobaric levels and levels below the ground lose their values; the
// ground's pressure (1000 without one).
float insert_surface(UPA_level* sm, int* n, int sfc) {
    if (!present(sm[sfc].p)) return 1000;
    const float ground = sm[sfc].p;
    int k = 0;
    while (k < 10 && !(present(sm[k].p) && sm[k].p < ground)) k++;
    if (k < 10) {
        for (int i = *n; i > k; i--) sm[i] = sm[i - 1];
        sm[k] = sm[sfc];
        for (float UPA_level::* f : {&UPA_level::t, &UPA_level::td, &UPA_level::dir, &UPA_level::spd})
            interpolate(sm, k, f);
    }
    for (int i = 0; i < 10; i++)
        if (present(sm[i].p) && sm[i].p > ground) sm[i].t = sm[i].td = sm[i].dir = sm[i].spd = ZOR_MISS_F;
    (*n)++;
    return ground;
}

// Levels without a height, temperature or wind are dropped; the rest get
// dew points, winds as direction and speed in knots and temperatures in
// degrees C. The number kept.
int finish_levels(UPA_level* sm, int n) {
    int kept = 0;
    for (int i = 0; i < n; i++) {
        const UPA_level& l = sm[i];
        if (!present(l.h) && !present(l.t) && !present(l.dir) && !present(l.spd)) continue;
        sm[kept++] = l;
    }
    n = kept;
    for (int i = 0; i < n; i++) {
        UPA_level& l = sm[i];
        l.td = present(l.t) && present(l.td) ? dew_temp(l.t, l.td) : ZOR_MISS_F;
        const float u = l.dir, v = l.spd;
        vect2wind(u, v, &l.dir, &l.spd);
        if (present(l.t)) l.t -= 273.15f;
        if (present(l.td)) l.td -= 273.15f;
        if (present(l.spd)) l.spd *= KNOTS_PER_MS;
    }
    return n;
}

}  // namespace

int GRD_get_sound(int grd_fd, float lat, float lon, UPA_level* sm, int* num, float* sfcp) {
    if (sm == nullptr) return 0;
    MESS_print(M_MESS, "Searching file for grids...\n");
    int n = sound_dp == 25 ? 40 : 20;
    const int sfc = n + 1;
    for (int i = 0; i <= sfc; i++) {
        sm[i].p = i < n ? 1000 - (float)i * sound_dp : ZOR_MISS_F;
        sm[i].h = sm[i].t = sm[i].td = sm[i].dir = sm[i].spd = ZOR_MISS_F;
    }
    const int count = collect_grids(grd_fd, lat, lon, sm, sfc);
    if (count < NEEDED) {
        MESS_print(M_WARN_C, "GRD_get_sound: Too few grids to make sounding: %d\n", count);
        return 0;
    }
    const float ground = insert_surface(sm, &n, sfc);
    n = finish_levels(sm, n);
    UPA_calc_height(sm, n);
    if (num != nullptr) *num = n;
    if (sfcp != nullptr) *sfcp = ground;
    return 1;
}
