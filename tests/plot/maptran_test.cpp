// Current map domain and projections.
#include "plot/maptran.h"
#include "plot/maptran_internal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "plot/region.h"

namespace {
class Maptran : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MAP_reset_module();
        RES_reset_module();
        FLAG_reset_module();
        MESS_reset_module();
        MESS_set(0, M_WARN);
    }
};

const double R = 63.7122;
const double D2R = 0.017453292519943334;

// A domain of projection proj with pole (plat, plon) and parameters p0 to
// p2, centred on the pole, 11 by 11 points one unit apart.
Domain make(int proj, float plat, float plon, float p0 = -9999, float p1 = -9999, float p2 = -9999,
            int ellipse = 0) {
    Domain d;
    DOM_init(&d);
    d.proj = proj;
    d.plat = plat;
    d.plon = plon;
    d.param[0] = p0;
    d.param[1] = p1;
    d.param[2] = p2;
    d.clat = std::fabs(plat) == 90 ? plat * 50 / 90 : plat;
    d.clon = plon;
    d.dx = d.dy = proj == 2 ? 0.5f : 1;
    d.nx = d.ny = 11;
    d.ellipse = ellipse;
    return d;
}
}  // namespace

TEST_F(Maptran, NoProjection) {
    float x, y;
    EXPECT_EQ(MAP_get_proj(), -9999);
    EXPECT_EQ(MAP_tran(40, -100, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 40);
    EXPECT_FLOAT_EQ(y, -100);
    EXPECT_EQ(MAP_in_grid_domain(1e6, -1e6), 1);
    EXPECT_EQ(MAP_in_domain(1e6, -1e6), 1);
    EXPECT_EQ(MAP_domain(nullptr), -1);
    EXPECT_EQ(MAP_get_proj(), -9999);
}

TEST_F(Maptran, LatLon) {
    Domain d;
    DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
    EXPECT_EQ(MAP_domain(&d), 0);
    Domain c;
    MAP_get_domain(&c);
    EXPECT_FLOAT_EQ(c.plon, -100);
    EXPECT_FLOAT_EQ(c.plat, 40);
    float x, y;
    MAP_tran(30, 100, &x, &y);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_FLOAT_EQ(y, 30);
    MAP_tran(30, -100, &x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    MAP_limits l;
    MAP_get_limits(&l);
    EXPECT_FLOAT_EQ(l.x_min, -10);
    EXPECT_FLOAT_EQ(l.x_max, 10);
    EXPECT_FLOAT_EQ(l.y_min, 35);
    EXPECT_FLOAT_EQ(l.y_max, 45);
    EXPECT_EQ(MAP_in_grid_domain(-11.5, 40), 1);
    EXPECT_EQ(MAP_in_grid_domain(-11.6, 40), 0);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.5), 1);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.6), 0);
    EXPECT_EQ(MAP_in_domain(-10.1, 40), 0);
    float gx, gy;
    MAP_grid_tran(0, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, -10);
    EXPECT_FLOAT_EQ(y, 45);
    MAP_grid_tran(40, 20, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 35);
    MAP_grid_untran(10, 35, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 40);
    EXPECT_FLOAT_EQ(gy, 20);
    float lat, lon;
    MAP_untran(5, 41, &lat, &lon);
    EXPECT_FLOAT_EQ(lat, 41);
    EXPECT_FLOAT_EQ(lon, -95);
    d.plon = 100;
    MAP_domain(&d);
    MAP_untran(170, 0, &lat, &lon);
    EXPECT_FLOAT_EQ(lon, -90);
}

// Longitudes far outside one turn are wrapped, and a position that is not
// finite cannot be shown; neither hangs the conversion.
TEST_F(Maptran, FarAndNonFiniteLongitudes) {
    Domain d;
    DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
    MAP_domain(&d);
    float x, y;
    EXPECT_EQ(MAP_tran(30, 100 + 3 * 360, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_EQ(MAP_tran(30, -260 - 5 * 360, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_EQ(MAP_tran(30, 1e30f, &x, &y), 1);
    EXPECT_GE(x, -180);
    EXPECT_LE(x, 180);
    const float inf = std::numeric_limits<float>::infinity();
    for (float lon : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(MAP_tran(30, lon, &x, &y), 0);
        EXPECT_FLOAT_EQ(x, -9999);
        EXPECT_FLOAT_EQ(y, -9999);
    }
    EXPECT_EQ(MAP_tran(inf, 10, &x, &y), 0);
}

TEST_F(Maptran, PolarStereographic) {
    Domain d;
    DOM_decode("ps,60,-100,1.0", &d);
    d.plon = -100;
    MAP_domain(&d);
    float x, y;
    MAP_tran(60, -100, &x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, -31.856, 1e-3);
    MAP_tran(90, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    float x2, y2;
    MAP_tran(-80, -100, &x, &y);
    MAP_tran(-75, -100, &x2, &y2);
    EXPECT_FLOAT_EQ(y, y2);
    float lat, lon;
    MAP_tran(45, -80, &x, &y);
    MAP_untran(x, y, &lat, &lon);
    EXPECT_NEAR(lat, 45, 1e-4);
    EXPECT_NEAR(lon, -80, 1e-4);
}

TEST_F(Maptran, UsRegionPlacesStations) {
    Domain d;
    DOM_decode("us", &d);
    MAP_domain(&d);
    float x, y;
    // Denver lies inside the contiguous US domain, Tokyo does not.
    EXPECT_EQ(MAP_tran(39.75f, -104.87f, &x, &y), 1);
    EXPECT_EQ(MAP_in_grid_domain(x, y), 1);
    MAP_tran(35.7f, 139.7f, &x, &y);
    EXPECT_EQ(MAP_in_grid_domain(x, y), 0);
}

TEST_F(Maptran, MercatorAndLambert) {
    Domain d;
    DOM_decode("merc:0,0,0,1.0", &d);
    MAP_domain(&d);
    float x, y, x2, y2;
    MAP_tran(0, 180, &x, &y);
    EXPECT_NEAR(x, 200.158, 1e-3);
    MAP_tran(0, 181, &x, &y);
    EXPECT_NEAR(x, -179 * 63.7122 * 0.017453292519943334, 1e-3);
    MAP_tran(90, 0, &x, &y);
    MAP_tran(89.9f, 0, &x2, &y2);
    EXPECT_FLOAT_EQ(y, y2);
    DOM_decode("lamb:25:-95:25:25,38,-98,93,65,0.4,0.4", &d);
    MAP_domain(&d);
    float lat, lon;
    MAP_tran(40, -90, &x, &y);
    MAP_untran(x, y, &lat, &lon);
    EXPECT_NEAR(lat, 40, 1e-3);
    EXPECT_NEAR(lon, -90, 1e-3);
}

TEST_F(Maptran, DomainTranSameDomain) {
    Domain a;
    DOM_decode("ll,40,-100,41,21,0.5,0.5", &a);
    float x2, y2;
    EXPECT_EQ(MAP_domain_tran(&a, &a, 3, 4, &x2, &y2), 0);
    EXPECT_FLOAT_EQ(x2, 3);
    EXPECT_FLOAT_EQ(y2, 4);
    EXPECT_EQ(MAP_get_proj(), -9999);
}

// ---- PROJ as the independent oracle ----

namespace {

using Pairs = std::vector<std::pair<double, double>>;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// One run of PROJ's proj: its options and input lines of two numbers; the
// output lines come back in `out`, NaN where PROJ converts nothing, and
// `text` holds the whole output (for -V).
struct ProjJob {
    std::string options;
    Pairs in;
    Pairs out;
    std::string text;
};

// Runs the jobs side by side (each proj spends most of its time starting)
// and reads their outputs.
void run_proj(std::vector<ProjJob>& jobs) {
    char dir[] = "/tmp/zor_maptran_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string script;
    for (size_t j = 0; j < jobs.size(); j++) {
        std::string base = std::string(dir) + "/" + std::to_string(j);
        FILE* f = fopen((base + ".in").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const auto& p : jobs[j].in) fprintf(f, "%.10f %.10f\n", p.first, p.second);
        fclose(f);
        script += "/usr/bin/proj -f %.10f " + jobs[j].options + " < " + base + ".in > " + base + ".out 2>&1 & ";
    }
    script += "wait";
    ASSERT_EQ(system(script.c_str()), 0);
    for (size_t j = 0; j < jobs.size(); j++) {
        std::string base = std::string(dir) + "/" + std::to_string(j);
        FILE* f = fopen((base + ".out").c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[512];
        while (fgets(line, sizeof line, f) != nullptr) {
            jobs[j].text += line;
            double a, b;
            if (sscanf(line, "%lf %lf", &a, &b) == 2)
                jobs[j].out.emplace_back(a, b);
            else if (line[0] == '*')
                jobs[j].out.emplace_back(NaN, NaN);
        }
        fclose(f);
        unlink(base.c_str());
        unlink((base + ".in").c_str());
        unlink((base + ".out").c_str());
    }
    rmdir(dir);
}

bool have_proj() { return access("/usr/bin/proj", X_OK) == 0; }

// Difference of two longitudes, in -180..180.
double lon_diff(double a, double b) { return std::remainder(a - b, 360.0); }

struct OracleCase {
    const char* label;
    int proj;
    float plat, plon, p0, p1;
    int ellipse;
    std::string options;  // PROJ's equivalent
};

// Earth radius 63.7122 (100 km units) unless the options give another.
std::string num(double v) {
    char b[64];
    snprintf(b, sizeof b, "%.10g", v);
    return b;
}

std::vector<OracleCase> oracle_cases() {
    const std::string sph = " +R=63.7122";
    const std::string ell = " +a=63.78137 +b=63.56752";
    const double H = 421.61;
    return {
        {"stere north", 1, 60, -100, -9999, -9999, 0, "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-100" + sph},
        {"stere south", 1, -80, 30, -9999, -9999, 0, "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=30" + sph},
        {"stere true 45", 1, 45, 0, 45, -9999, 0, "+proj=stere +lat_0=90 +lat_ts=45 +lon_0=0" + sph},
        {"latlon", 2, 40, -100, -9999, -9999, 0, "+proj=eqc +R=57.29577951308232 +lon_0=-100"},
        {"latlon 0", 2, 0, 0, -9999, -9999, 0, "+proj=eqc +R=57.29577951308232 +lon_0=0"},
        {"merc", 3, 0, 0, -9999, -9999, 0, "+proj=merc +lon_0=0" + sph},
        {"merc 150", 3, 20, 150, -9999, -9999, 0, "+proj=merc +lon_0=150" + sph},
        {"lcc north", 4, 40, -95, -9999, -9999, 0, "+proj=lcc +lat_1=30 +lat_2=60 +lat_0=90 +lon_0=-95" + sph},
        {"lcc tangent", 4, 25, -95, 25, -9999, 0, "+proj=lcc +lat_1=25 +lat_2=25 +lat_0=90 +lon_0=-95" + sph},
        {"lcc south", 4, -40, 140, -9999, -9999, 0,
         "+proj=lcc +lat_1=-30 +lat_2=-60 +lat_0=-90 +lon_0=140" + sph},
        {"lcc south tangent", 4, -45, 0, -45, -45, 0, "+proj=lcc +lat_1=-45 +lat_2=-45 +lat_0=-90 +lon_0=0" + sph},
        {"ortho", 5, 40, -100, -9999, -9999, 0, "+proj=ortho +lat_0=40 +lon_0=-100" + sph},
        {"ortho south pole", 5, -90, 0, -9999, -9999, 0, "+proj=ortho +lat_0=-90 +lon_0=0" + sph},
        {"ortho equator", 5, 0, 45, -9999, -9999, 0, "+proj=ortho +lat_0=0 +lon_0=45" + sph},
        {"moll", 7, 0, 0, -9999, -9999, 0, "+proj=moll +lon_0=0 +R=" + num(R / std::sqrt(2.0))},
        {"moll -100", 7, 30, -100, -9999, -9999, 0, "+proj=moll +lon_0=-100 +R=" + num(R / std::sqrt(2.0))},
        {"laea", 8, 45, -100, -9999, -9999, 0, "+proj=laea +lat_0=45 +lon_0=-100" + sph},
        {"laea north pole", 8, 90, 0, -9999, -9999, 0, "+proj=laea +lat_0=90 +lon_0=0" + sph},
        {"laea south pole", 8, -90, 20, -9999, -9999, 0, "+proj=laea +lat_0=-90 +lon_0=20" + sph},
        {"laea equator", 8, 0, 0, -9999, -9999, 0, "+proj=laea +lat_0=0 +lon_0=0" + sph},
        {"sat sphere", 9, 0, -75, -9999, -9999, 0, "+proj=geos +sweep=y +lon_0=-75 +h=" + num(H - R) + sph},
        {"sat sphere scan", 9, 0, 140, 100, 1, 0, "+proj=geos +sweep=y +lon_0=140 +h=" + num(100 - R) + sph},
        {"sat ellipsoid", 9, 0, 0, -9999, -9999, 1,
         "+proj=geos +sweep=y +lon_0=0 +h=" + num(H - 63.78137) + ell},
        {"sat ellipsoid scan", 9, 0, -140, -9999, 1, 1,
         "+proj=geos +sweep=y +lon_0=-140 +h=" + num(H - 63.78137) + ell},
    };
}

// How far a point lies from where a projection stops showing the earth
// (its horizon, antipode or clamped latitudes); large when nowhere near.
// Negative on the far side of a satellite's horizon, which PROJ's spherical
// satellite view does not refuse.
double from_edge(const OracleCase& c, double lat, double lon) {
    double dl = lon_diff(lon, c.plon);
    if (std::fabs(dl) == 180) return 0;  // on either edge of the map
    double phi = lat * D2R, p0 = c.plat * D2R;
    double k = std::sin(phi) * std::sin(p0) + std::cos(phi) * std::cos(p0) * std::cos(dl * D2R);
    switch (c.proj) {
        case 1: return (c.plat >= 0 ? lat > -75 : lat < 75) ? 1 : 0;
        case 5: return std::fabs(k);
        case 8: return 1 + k;
        case 9: {
            double H = c.p0 != -9999 ? c.p0 : 421.61;
            if (c.ellipse) phi = std::atan(std::pow(63.56752 / 63.78137, 2) * std::tan(phi));
            return std::cos(phi) * std::cos(dl * D2R) - R / H;
        }
        default: return 1;
    }
}

}  // namespace

// Every projection, forward and inverse, against PROJ over a table of
// points; and back and forth through our own pair.
TEST_F(Maptran, ProjectionsAgreeWithProj) {
    ASSERT_TRUE(have_proj()) << "PROJ's proj (Debian proj-bin) is needed; scripts/setup.sh installs it";
    struct Run {
        OracleCase c;
        std::vector<double> edge;                  // from_edge of each point
        std::vector<int> result;                   // our forward's result
        std::vector<std::pair<float, float>> xy;   // our projected points
    };
    std::vector<Run> runs;
    std::vector<ProjJob> jobs;
    for (const OracleCase& c : oracle_cases()) {
        SCOPED_TRACE(c.label);
        Run run{c, {}, {}, {}};
        Domain d = make(c.proj, c.plat, c.plon, c.p0, c.p1, -9999, c.ellipse);
        MAP_domain(&d);
        const bool sat = c.proj == 9, scan = sat && c.p1 == 1;
        const double H = sat && c.p0 != -9999 ? c.p0 : 421.61;
        const double h = H - (c.ellipse ? 63.78137 : R);
        ProjJob fwd{c.options, {}, {}, {}}, inv{"-I " + c.options, {}, {}, {}};
        for (double lat = -85; lat <= 85; lat += 5)
            for (double lon = -180; lon <= 180; lon += 7.5) {
                double e = from_edge(c, lat, lon);
                if (std::fabs(e) < 1e-3) continue;
                float x, y;
                int r = MAP_tran((float)lat, (float)lon, &x, &y);
                fwd.in.emplace_back(lon, lat);
                run.edge.push_back(e);
                run.result.push_back(r);
                run.xy.emplace_back(x, y);
                if (r != 1) continue;
                // Our point in PROJ's units: scan angles times the height.
                double px = x, py = y;
                if (sat) {
                    px = h * (scan ? x / H : std::atan(x / H));
                    py = h * (scan ? y / H : std::atan(y / H));
                }
                inv.in.emplace_back(px, py);
            }
        runs.push_back(run);
        jobs.push_back(fwd);
        jobs.push_back(inv);
    }
    run_proj(jobs);
    for (size_t k = 0; k < runs.size(); k++) {
        const Run& run = runs[k];
        const OracleCase& c = run.c;
        SCOPED_TRACE(c.label);
        Domain d = make(c.proj, c.plat, c.plon, c.p0, c.p1, -9999, c.ellipse);
        MAP_domain(&d);
        const ProjJob& fwd = jobs[2 * k];
        const ProjJob& inv = jobs[2 * k + 1];
        ASSERT_EQ(fwd.out.size(), fwd.in.size()) << fwd.text.substr(0, 200);
        ASSERT_EQ(inv.out.size(), inv.in.size()) << inv.text.substr(0, 200);
        const bool sat = c.proj == 9, scan = sat && c.p1 == 1;
        const double H = sat && c.p0 != -9999 ? c.p0 : 421.61;
        const double h = H - (c.ellipse ? 63.78137 : R);
        int shown = 0, bad = 0;
        for (size_t i = 0; i < fwd.in.size(); i++) {
            const double lon = fwd.in[i].first, lat = fwd.in[i].second;
            const float x = run.xy[i].first, y = run.xy[i].second;
            double ex = fwd.out[i].first, ey = fwd.out[i].second;
            if (std::isnan(ex) || run.edge[i] < 0) {
                EXPECT_EQ(run.result[i], 0) << lat << " " << lon;
                EXPECT_EQ(x, -9999);
                EXPECT_EQ(y, -9999);
                continue;
            }
            ASSERT_EQ(run.result[i], 1) << lat << " " << lon;
            ASSERT_LT((size_t)shown, inv.out.size());
            const double ilon = inv.out[shown].first, ilat = inv.out[shown].second;
            shown++;
            if (sat) {
                ex = scan ? H * ex / h : H * std::tan(ex / h);
                ey = scan ? H * ey / h : H * std::tan(ey / h);
            }
            if (std::fabs(x - ex) > 1e-4 || std::fabs(y - ey) > 1e-4)
                if (bad++ < 5)
                    ADD_FAILURE() << "forward " << lat << " " << lon << ": " << x << " " << y << " against "
                                  << ex << " " << ey;
            float blat, blon;
            ASSERT_EQ(MAP_untran(x, y, &blat, &blon), 1) << lat << " " << lon;
            if (std::fabs(blat - ilat) > 1e-4 || (std::fabs(blat) < 89 && std::fabs(lon_diff(blon, ilon)) > 1e-4))
                if (bad++ < 5)
                    ADD_FAILURE() << "inverse of " << x << " " << y << ": " << blat << " " << blon << " against "
                                  << ilat << " " << ilon;
            // Single-precision map coordinates lose the position near a
            // horizon or antipode; the round trip is checked away from them.
            if (run.edge[i] >= 0.05 &&
                (std::fabs(blat - lat) > 1e-4 || std::fabs(lon_diff(blon, lon) * std::cos(lat * D2R)) > 1e-4))
                if (bad++ < 5) ADD_FAILURE() << "back " << lat << " " << lon << ": " << blat << " " << blon;
        }
        EXPECT_EQ((size_t)shown, inv.in.size());
        EXPECT_GT(shown, 200);
    }
}

// ---- current domain, limits and grid transforms ----

TEST_F(Maptran, DomainFillsPoleAndTrueLatitudes) {
    struct Case {
        const char* label;
        Domain dom;
        Domain same;  // a domain that must convert exactly alike
    };
    Domain centre = make(1, -9999, -9999);
    centre.clat = 50;
    centre.clon = -90;
    Domain lamb_junk = make(4, 40, -95, -9999, 10);
    const Case cases[] = {
        {"missing pole is the centre", centre, make(1, 50, -90)},
        {"southern polar default true latitude", make(1, -80, 20), make(1, -80, 20, -60)},
        {"Lambert defaults whatever param[1]", lamb_junk, make(4, 40, -95, 30, 60)},
        {"Lambert one true latitude is a tangent cone", make(4, 40, -95, 35), make(4, 40, -95, 35, 35)},
        {"Lambert negative true latitudes", make(4, 40, -95, -33, -45), make(4, 40, -95, 33, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Domain a = c.dom, b = c.same;
        for (float lat : {-60.f, -10.f, 30.f, 70.f}) {
            float xa, ya, xb, yb;
            MAP_domain(&b);
            int rb = MAP_tran(lat, -70, &xb, &yb);
            MAP_domain(&a);
            EXPECT_EQ(MAP_tran(lat, -70, &xa, &ya), rb);
            EXPECT_FLOAT_EQ(xa, xb);
            EXPECT_FLOAT_EQ(ya, yb);
        }
    }
    MAP_domain(&centre);
    Domain got;
    EXPECT_EQ(MAP_get_domain(&got), &got);
    EXPECT_FLOAT_EQ(got.plat, 50);
    EXPECT_FLOAT_EQ(got.plon, -90);
    EXPECT_EQ(MAP_get_domain(nullptr)->plat, 50);
}

TEST_F(Maptran, GridTransformsAndLimits) {
    Domain d = make(1, 60, -100);
    d.nx = 25;
    d.ny = 17;
    d.dx = d.dy = 1.2f;
    MAP_domain(&d);
    MAP_limits l;
    MAP_get_limits(&l);
    float cx, cy;
    MAP_tran_center(&cx, &cy);
    EXPECT_NEAR(l.x_min, cx - 14.4, 1e-4);
    EXPECT_NEAR(l.y_max, cy + 9.6, 1e-4);
    float x, y, gx, gy;
    EXPECT_EQ(MAP_grid_tran(0, 0, &x, &y), 0);
    EXPECT_FLOAT_EQ(x, l.x_min);
    EXPECT_FLOAT_EQ(y, l.y_max);
    MAP_grid_tran(24, 16, &x, &y);
    EXPECT_NEAR(x, l.x_max, 1e-4);
    EXPECT_NEAR(y, l.y_min, 1e-4);
    EXPECT_EQ(MAP_grid_untran(x, y, &gx, &gy), 0);
    EXPECT_NEAR(gx, 24, 1e-4);
    EXPECT_NEAR(gy, 16, 1e-4);
    MAP_get_up_left(&x, &y);
    EXPECT_FLOAT_EQ(x, l.x_min);
    EXPECT_FLOAT_EQ(y, l.y_max);
    EXPECT_EQ(MAP_in_grid_domain(l.x_min - 3.6f, cy), 1);
    EXPECT_EQ(MAP_in_grid_domain(l.x_min - 3.7f, cy), 0);
    EXPECT_EQ(MAP_in_domain(l.x_min - 0.1f, cy), 0);
    EXPECT_EQ(MAP_in_domain(l.x_min + 0.1f, cy), 1);
    EXPECT_EQ(MAP_grid_tran(-9999, 3, &x, &y), -1);
    EXPECT_EQ(x, -9999);
    EXPECT_EQ(MAP_grid_untran(-9999, 3, &x, &y), -1);
    EXPECT_EQ(y, -9999);

    // Without a spacing there is no grid, and no division by zero.
    for (float spacing : {0.f, -9999.f}) {
        Domain z = d;
        z.dy = spacing;
        MAP_domain(&z);
        EXPECT_EQ(MAP_grid_tran(1, 1, &x, &y), -1);
        EXPECT_EQ(x, -9999);
        EXPECT_EQ(y, -9999);
        EXPECT_EQ(MAP_grid_untran(1, 1, &gx, &gy), -1);
        EXPECT_EQ(gx, -9999);
        EXPECT_EQ(gy, -9999);
    }
}

// Codes the table has no conversion for, and unknown codes, convert
// nothing and have no limits; no output is left unset.
TEST_F(Maptran, CodesWithoutConversion) {
    for (int code : {6, 21, 50, 51, 77, 0, -1}) {
        SCOPED_TRACE(code);
        Domain d = make(code, 40, -100);
        MAP_domain(&d);
        float x = 1, y = 1, lat = 1, lon = 1;
        EXPECT_EQ(MAP_tran(40, -100, &x, &y), 0);
        EXPECT_EQ(x, -9999);
        EXPECT_EQ(y, -9999);
        EXPECT_EQ(MAP_untran(0, 0, &lat, &lon), 0);
        EXPECT_EQ(lat, -9999);
        EXPECT_EQ(lon, -9999);
        MAP_limits l;
        MAP_get_limits(&l);
        EXPECT_EQ(l.x_min, -9999);
        EXPECT_EQ(l.x_max, -9999);
        EXPECT_EQ(l.y_min, -9999);
        EXPECT_EQ(l.y_max, -9999);
        EXPECT_EQ(MAP_in_domain(0, 0), 0);
    }
}

TEST_F(Maptran, MissingPositionsAreNotShown) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> bad[] = {{-9999, 10}, {10, -9999}, {nan, 10}, {10, inf}, {-inf, 0}};
    for (int code : {1, 2, 3, 4, 5, 7, 8, 9}) {
        Domain d = make(code, 30, 10);
        MAP_domain(&d);
        for (auto [lat, lon] : bad) {
            SCOPED_TRACE(testing::Message() << code << ": " << lat << " " << lon);
            float x, y, la, lo;
            EXPECT_EQ(MAP_tran(lat, lon, &x, &y), 0);
            EXPECT_EQ(x, -9999);
            EXPECT_EQ(y, -9999);
            EXPECT_EQ(MAP_untran(lat, lon, &la, &lo), 0);
            EXPECT_EQ(la, -9999);
            EXPECT_EQ(lo, -9999);
        }
    }
}

// Parameters that make no map warn once, when the constants are made, and
// convert nothing.
TEST_F(Maptran, ParametersThatMakeNoMap) {
    struct Case {
        const char* label;
        Domain dom;
    };
    const Case cases[] = {
        {"cone constant 0", make(4, 40, -95, 0, 0)},
        {"true latitude 90", make(4, 40, -95, 90, 60)},
        {"satellite inside the sphere", make(9, 0, 0, 50)},
        {"satellite inside the ellipsoid", make(9, 0, 0, 63.7f, -9999, -9999, 1)},
        {"polar true latitude at the other pole", make(1, 60, 0, -90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Domain d = c.dom;
        testing::internal::CaptureStderr();
        MAP_domain(&d);
        float x, y, lat, lon;
        EXPECT_EQ(MAP_tran(d.clat, d.clon, &x, &y), 0);
        EXPECT_EQ(x, -9999);
        EXPECT_EQ(MAP_untran(0, 0, &lat, &lon), 0);
        EXPECT_EQ(lat, -9999);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("no map"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one warning: " << err;
        MAP_limits l;
        MAP_get_limits(&l);
        EXPECT_EQ(l.x_min, -9999);
    }
}

TEST_F(Maptran, DomainTranRestoresCurrentDomain) {
    Domain cur = make(2, 40, -100);
    Domain ps = make(1, 60, -100), ortho = make(5, 40, -100);
    MAP_domain(&cur);
    float x1, y1, x2, y2;
    MAP_domain(&ps);
    MAP_tran(45, -90, &x1, &y1);
    MAP_domain(&cur);
    EXPECT_EQ(MAP_domain_tran(&ps, &ortho, x1, y1, &x2, &y2), 0);
    float ex, ey;
    MAP_domain(&ortho);
    MAP_tran(45, -90, &ex, &ey);
    EXPECT_NEAR(x2, ex, 1e-4);
    EXPECT_NEAR(y2, ey, 1e-4);
    MAP_domain(&cur);
    // Back to the latitude/longitude domain, whose x is degrees east of -100.
    MAP_domain_tran(&ps, &ortho, x1, y1, &x2, &y2);
    EXPECT_EQ(MAP_get_proj(), 2);
    float x, y;
    MAP_tran(45, -90, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    // A point off the earth of the first domain has no place in the second.
    EXPECT_EQ(MAP_domain_tran(&ortho, &ps, 70, 0, &x2, &y2), 0);
    EXPECT_EQ(x2, -9999);
    EXPECT_EQ(y2, -9999);
}
