// Domain and region strings: the text decoded as a domain string, as a
// region name (built in, of the region file, "file:region"), as the plot
// and grid domain resources; a domain that decodes is set up as the map
// and points are carried through its projection both ways.
//
// Input: the text (at most one line of 200 bytes is taken).
//
// Oracle: a domain that decodes and has an exact text decodes from that
// text to the same domain.
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "map/maptran.h"
#include "map/region.h"

namespace {

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same(const Domain& a, const Domain& b) {
    if (a.proj != b.proj || a.nx != b.nx || a.ny != b.ny || a.ellipse != b.ellipse) return false;
    if (!same(a.plat, b.plat) || !same(a.plon, b.plon) || !same(a.clat, b.clat) || !same(a.clon, b.clon) ||
        !same(a.dx, b.dx) || !same(a.dy, b.dy))
        return false;
    for (int i = 0; i < 5; i++)
        if (!same(a.param[i], b.param[i])) return false;
    return true;
}

std::string text_of(const Domain& d) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "proj %d pole %g %g param %g %g %g %g %g centre %g %g spacing %g %g size %d %d "
                  "ellipse %d", d.proj, d.plat, d.plon, d.param[0], d.param[1], d.param[2], d.param[3], d.param[4],
                  d.clat, d.clon, d.dx, d.dy, d.nx, d.ny, d.ellipse);
    return buf;
}

void project(Domain& d) {
    MAP_domain(&d);
    const float pts[][2] = {{0, 0},    {40, -100}, {90, 0},     {-90, 180}, {89.999f, -179.999f},
                            {1e30f, 0}, {NAN, 0},  {0, INFINITY}, {45, 540}};
    for (const auto& p : pts) {
        float x = 0, y = 0, lat = 0, lon = 0;
        if (MAP_tran(p[0], p[1], &x, &y) == 0) MAP_untran(x, y, &lat, &lon);
    }
    float lat = 0, lon = 0;
    MAP_untran(1e30f, -1e30f, &lat, &lon);
    MAP_untran(NAN, 0, &lat, &lon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    std::string text(reinterpret_cast<const char*>(data), size > 200 ? 200 : size);
    text.resize(std::strlen(text.c_str()));
    const size_t nl = text.find('\n');
    if (nl != std::string::npos) text.resize(nl);

    Domain d;
    DOM_init(&d);
    if (DOM_decode(text.c_str(), &d) == 1) {
        DOM_print(M_DEBUG_A, &d);
        DOM_grid_fault(&d, 2);
        DOM_aspect(&d);
        char exact[400];
        if (DOM_exact_text(&d, exact, sizeof exact) == 1) {
            Domain back;
            DOM_init(&back);
            if (DOM_decode(exact, &back) != 1) fz::fail("the exact text \"%s\" of \"%s\" does not decode", exact, text.c_str());
            if (!same(d, back))
                fz::fail("\"%s\" decodes to %s, its exact text \"%s\" to %s", text.c_str(), text_of(d).c_str(), exact,
                         text_of(back).c_str());
        }
        Domain work = d;
        project(work);
    }
    Domain r;
    DOM_init(&r);
    DOM_get_def_region(text.c_str(), &r);
    RES_put("plot_domain", text.c_str());
    DOM_get_region(&r, 4);
    RES_put("plot_domain", "");
    RES_put("region", text.c_str());
    DOM_get_region(&r, 4);
    DOM_get_grid_domain(&r);
    return 0;
}
