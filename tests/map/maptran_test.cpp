// Current map domain and projections.
#include "foundation/reset_internal.h"
#include "map/maptran.h"
#include "map/maptran_internal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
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
#include "graphics/gks_tran.h"
#include "map/maptran_table.h"
#include "map/region.h"

namespace {
// The conversions work on one current domain shared by the whole process, so each test starts from
// a full reset. Without it a test such as NoProjection, which expects the code -9999, would find
// the domain an earlier test left current.
class Maptran : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MESS_set(0, M_WARN);
    }
};

// One map unit is 100 km on a map of true scale, so a degree of arc is R * D2R = 1.11199 units.
// Many expected values below are built from this product.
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
    // -9999 leaves a parameter missing, so its default is used. For code 1 the first is the true
    // latitude; for code 4 the first two are the true latitudes and the third is the map factor;
    // for code 9 the first is the satellite's distance from the earth's centre, and a second of 1
    // makes the coordinates scan angles.
    d.param[0] = p0;
    d.param[1] = p1;
    d.param[2] = p2;
    // A pole of exactly 90 or -90 puts the centre at 50 degrees in the same hemisphere, for
    // example -90 * 50 / 90 = -50, so the grid then is not centred on the pole itself.
    d.clat = std::fabs(plat) == 90 ? plat * 50 / 90 : plat;
    d.clon = plon;
    // Latitude/longitude maps are in degrees: 11 points at 0.5 span 5 degrees. The other codes
    // span 10 units.
    d.dx = d.dy = proj == 2 ? 0.5f : 1;
    d.nx = d.ny = 11;
    d.ellipse = ellipse;
    return d;
}
}  // namespace

// With no domain current, coordinates pass through in the order given, so x receives the latitude
// 40 and y the longitude -100, and every position tested counts as inside. A null domain is
// refused with -1 and leaves that state as it was.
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
    // x is degrees east of the pole longitude and y is the latitude: 100 - (-100) = 200, which
    // wraps to 200 - 360 = -160.
    MAP_tran(30, 100, &x, &y);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_FLOAT_EQ(y, 30);
    MAP_tran(30, -100, &x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    MAP_limits l;
    MAP_get_limits(&l);
    // The limits run between the outer grid points: 41 points at 0.5 have 40 steps, so 10 degrees
    // either side of the centre, and 21 points give 5 degrees above and below 40.
    EXPECT_FLOAT_EQ(l.x_min, -10);
    EXPECT_FLOAT_EQ(l.x_max, 10);
    EXPECT_FLOAT_EQ(l.y_min, 35);
    EXPECT_FLOAT_EQ(l.y_max, 45);
    // The grid domain reaches three spacings beyond the limits, 3 * 0.5 = 1.5 here, so -11.5 is in
    // and -11.6 is out. MAP_in_domain has no such margin and already refuses -10.1.
    EXPECT_EQ(MAP_in_grid_domain(-11.5, 40), 1);
    EXPECT_EQ(MAP_in_grid_domain(-11.6, 40), 0);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.5), 1);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.6), 0);
    EXPECT_EQ(MAP_in_domain(-10.1, 40), 0);
    float gx, gy;
    // Grid positions count from the upper left corner, so the second one grows downwards while y
    // grows upwards: (0, 0) is (-10, 45) and (40, 20) is (10, 35).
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
    // The inverse wraps too: 100 + 170 = 270 degrees east comes back as -90.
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
    // Three turns too many: 1180 is 1280 degrees east of -100, and taking off 3 * 360 leaves 200,
    // or -160. The next case reaches the same -160 from the other side, since -2060 is -1960 from
    // the pole longitude and five turns bring it back.
    EXPECT_EQ(MAP_tran(30, 100 + 3 * 360, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_EQ(MAP_tran(30, -260 - 5 * 360, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, -160);
    // Neighbouring floats near 1e30 lie much further apart than 360, so the longitude it stands
    // for means nothing. The test asks just for a result within one turn, reached without stepping
    // there 360 at a time.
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
    // The pole is the origin and the central meridian runs straight down from it, hence the
    // negative y. Its length is R * (1 + sin 60) * tan((90 - 60) / 2) = 118.8886 * 0.26795 =
    // 31.856.
    EXPECT_NEAR(y, -31.856, 1e-3);
    MAP_tran(90, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    float x2, y2;
    // Stereographic distances grow without limit towards the opposite pole, so latitudes beyond 75
    // degrees there are held at 75: 80 S lands where 75 S does.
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
    // The result is left unchecked, as what counts is that the position falls outside the grid.
    MAP_tran(35.7f, 139.7f, &x, &y);
    EXPECT_EQ(MAP_in_grid_domain(x, y), 0);
}

TEST_F(Maptran, MercatorAndLambert) {
    Domain d;
    DOM_decode("merc:0,0,0,1.0", &d);
    MAP_domain(&d);
    float x, y, x2, y2;
    MAP_tran(0, 180, &x, &y);
    // On the equator x is the longitude difference times R * D2R: 180 * 1.11199 = 200.158. One
    // degree further wraps to -179 and appears at the left edge.
    EXPECT_NEAR(x, 200.158, 1e-3);
    MAP_tran(0, 181, &x, &y);
    EXPECT_NEAR(x, -179 * 63.7122 * 0.017453292519943334, 1e-3);
    // The Mercator y of a pole is infinite, so the latitude is held at 89.9 and the pole gets the
    // same y.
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
    // MAP_domain_tran reports success as 0, while MAP_tran reports it as 1. No domain was current
    // before the call, so none may be current after it.
    EXPECT_EQ(MAP_domain_tran(&a, &a, 3, 4, &x2, &y2), 0);
    EXPECT_FLOAT_EQ(x2, 3);
    EXPECT_FLOAT_EQ(y2, 4);
    EXPECT_EQ(MAP_get_proj(), -9999);
}

// ---- PROJ as the independent oracle ----

namespace {

using Pairs = std::vector<std::pair<double, double>>;
// Marks points PROJ refuses. It keeps their place in the output list, so that outputs still pair
// with inputs by index.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// One run of PROJ's proj: its options and input lines of two numbers; the
// output lines come back in `out`, NaN where PROJ converts nothing, and
// `text` holds the whole output (for -V).
struct ProjJob {
    std::string options;
    // PROJ takes longitude before latitude, the reverse of MAP_tran. For a job with -I the pairs
    // are projected x and y instead.
    Pairs in;
    Pairs out;
    std::string text;
};

// Runs the jobs side by side (each proj spends most of its time starting)
// and reads their outputs.
void run_proj(std::vector<ProjJob>& jobs) {
    // mkdtemp writes the unique name into its argument, so this has to be a writable array and not
    // a string literal.
    char dir[] = "/tmp/zor_maptran_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string script;
    for (size_t j = 0; j < jobs.size(); j++) {
        std::string base = std::string(dir) + "/" + std::to_string(j);
        FILE* f = fopen((base + ".in").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const auto& p : jobs[j].in) fprintf(f, "%.10f %.10f\n", p.first, p.second);
        fclose(f);
        // The %.10f here is proj's own output format; it also makes the inverse print decimal
        // degrees in place of degrees, minutes and seconds. Error text is folded into the output
        // file, so a caller can show it when the counts do not match.
        script += "/usr/bin/proj -f %.10f " + jobs[j].options + " < " + base + ".in > " + base + ".out 2>&1 & ";
    }
    // The outputs may be read only after the background jobs have ended. A plain wait returns 0
    // whatever the jobs returned, so a proj that failed shows up as a wrong number of output
    // lines, which the callers compare with their inputs.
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
            // A line of two numbers is a converted point and a line starting with '*' a refused
            // one. Other lines, such as the report of -V, are kept in the text alone.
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
    // rmdir removes an empty directory only, so the files have to be unlinked first.
    rmdir(dir);
}

bool have_proj() { return access("/usr/bin/proj", X_OK) == 0; }

// Difference of two longitudes, in -180..180.
double lon_diff(double a, double b) { return std::remainder(a - b, 360.0); }

struct OracleCase {
    const char* label;
    int proj;
    // These go to make() unchanged, so -9999 tests a default of ours against the explicit value in
    // the PROJ options, such as the true latitude 60 of "stere north".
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

// The options bend PROJ to our conventions. Polar and Lambert maps have their origin at the pole,
// hence lat_0 of 90 or -90. The latitude/longitude map takes a radius of 180 / pi so that x and y
// come out in degrees. Mollweide takes R / sqrt(2), which makes its half-width 2 * R and its
// half-height R.
std::vector<OracleCase> oracle_cases() {
    const std::string sph = " +R=63.7122";
    const std::string ell = " +a=63.78137 +b=63.56752";
    // The satellite's default distance from the earth's centre. PROJ wants the height above the
    // surface, so the radius is taken off: 421.61 - 63.7122 = 357.8978 for the sphere, and the
    // equatorial radius is used for the ellipsoid.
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
    // Half a turn from the central meridian is both the left and the right edge of the map, and
    // rounding decides which one a program picks. Returning 0 makes the caller skip the point.
    if (std::fabs(dl) == 180) return 0;  // on either edge of the map
    double phi = lat * D2R, p0 = c.plat * D2R;
    // The cosine of the angle between the point and the projection's centre: 1 at the centre, 0 a
    // quarter turn away, -1 at the antipode.
    double k = std::sin(phi) * std::sin(p0) + std::cos(phi) * std::cos(p0) * std::cos(dl * D2R);
    switch (c.proj) {
        // Where our latitudes are held at 75 the two programs differ on purpose, so those points
        // count as edge; 75 itself is included.
        case 1: return (c.plat >= 0 ? lat > -75 : lat < 75) ? 1 : 0;
        // The horizon is where the cosine is 0. The absolute value keeps points of the far side in
        // the test, where PROJ's refusal must be matched by ours.
        case 5: return std::fabs(k);
        case 8: return 1 + k;
        case 9: {
            // A satellite at distance H sees points whose angle from the nadir has a cosine above
            // R / H, here 63.7122 / 421.61 = 0.151. The nadir thus gives 0.849 and a point a
            // quarter turn away -0.151.
            double H = c.p0 != -9999 ? c.p0 : 421.61;
            // On the ellipsoid the angle at the earth's centre is needed, so the geographic
            // latitude becomes the geocentric one by tan(phi') = (b / a)^2 * tan(phi).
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
    // The three vectors run in step with the forward job's input. The inverse job holds just the
    // points our forward accepted, so it is walked with a counter of its own.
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
        // The height above the surface by which PROJ scales its satellite angles, while ours are
        // scaled by the distance H from the centre. Both are needed to turn one into the other.
        const double h = H - (c.ellipse ? 63.78137 : R);
        ProjJob fwd{c.options, {}, {}, {}}, inv{"-I " + c.options, {}, {}, {}};
        for (double lat = -85; lat <= 85; lat += 5)
            for (double lon = -180; lon <= 180; lon += 7.5) {
                double e = from_edge(c, lat, lon);
                // Within this band rounding may put a point on either side of the horizon, so the
                // two programs need not agree whether it can be seen.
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
                // Our x is H times the tangent of the view angle, or H times the angle itself in
                // scan mode; PROJ's is h times the angle. An x of 42.161 with H = 421.61 is a
                // tangent of 0.1, an angle of 0.09967 and a PROJ x of 35.67.
                if (sat) {
                    px = h * (scan ? x / H : std::atan(x / H));
                    py = h * (scan ? y / H : std::atan(y / H));
                }
                inv.in.emplace_back(px, py);
            }
        runs.push_back(run);
        // Two jobs per case, forward and then inverse, which is the order the 2 * k and 2 * k + 1
        // below depend on.
        jobs.push_back(fwd);
        jobs.push_back(inv);
    }
    run_proj(jobs);
    for (size_t k = 0; k < runs.size(); k++) {
        const Run& run = runs[k];
        const OracleCase& c = run.c;
        SCOPED_TRACE(c.label);
        Domain d = make(c.proj, c.plat, c.plon, c.p0, c.p1, -9999, c.ellipse);
        // The first loop left its last case current, so the domain has to be made current again
        // before MAP_untran is called.
        MAP_domain(&d);
        const ProjJob& fwd = jobs[2 * k];
        const ProjJob& inv = jobs[2 * k + 1];
        // The results pair by index, so one lost or extra line would compare each later point with
        // the wrong one. The start of proj's output is shown because it holds any error message.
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
            // Refused by PROJ, or beyond the satellite's horizon, where PROJ may still give
            // numbers: ours must return 0 and set both coordinates to -9999.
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
                // The reverse of the conversion made for the inverse job: PROJ's x over h is the
                // angle, which becomes H times its tangent, or H times the angle in scan mode.
                ex = scan ? H * ex / h : H * std::tan(ex / h);
                ey = scan ? H * ey / h : H * std::tan(ey / h);
            }
            // The counter is shared by the forward, inverse and round trip checks of a case, so a
            // broken projection prints five failures rather than one for each of its points.
            if (std::fabs(x - ex) > 1e-4 || std::fabs(y - ey) > 1e-4)
                if (bad++ < 5)
                    ADD_FAILURE() << "forward " << lat << " " << lon << ": " << x << " " << y << " against "
                                  << ex << " " << ey;
            float blat, blon;
            ASSERT_EQ(MAP_untran(x, y, &blat, &blon), 1) << lat << " " << lon;
            // Close to a pole longitudes crowd together and a tiny shift turns them far, so they
            // are compared just below 89 degrees.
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
        // Every point sent to the inverse job must have been used, and the lower bound below keeps
        // a projection that refuses nearly everything from passing.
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
    // With both pole values missing, the centre 50, -90 set here has to take their place.
    Domain centre = make(1, -9999, -9999);
    centre.clat = 50;
    centre.clon = -90;
    // The first true latitude is missing while the second is 10. The pair then falls back to 30
    // and 60 together, and the lone 10 is ignored.
    Domain lamb_junk = make(4, 40, -95, -9999, 10);
    // The default true latitude of a polar map takes the sign of its pole, hence -60 for a pole at
    // 80 S. For a Lambert map too the pole's hemisphere decides: -33 and -45 with a northern pole
    // act as 33 and 45.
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
            // The expected and the tested domain are made current in turn, as MAP_tran works on
            // whichever was set last. Both the return value and the position must agree.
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
    // Given a place to store it, MAP_get_domain fills that and returns its address; given null, it
    // still returns a pointer through which the current domain can be read.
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
    // 25 points at 1.2 have 24 steps, so half the width is 14.4; 17 points have 16 steps, so half
    // the height is 9.6.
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
    // The margin of three spacings again, here 3 * 1.2 = 3.6 units.
    EXPECT_EQ(MAP_in_grid_domain(l.x_min - 3.6f, cy), 1);
    EXPECT_EQ(MAP_in_grid_domain(l.x_min - 3.7f, cy), 0);
    EXPECT_EQ(MAP_in_domain(l.x_min - 0.1f, cy), 0);
    EXPECT_EQ(MAP_in_domain(l.x_min + 0.1f, cy), 1);
    // One missing coordinate is enough to refuse the pair, and the result is set to -9999 rather
    // than left as it was.
    EXPECT_EQ(MAP_grid_tran(-9999, 3, &x, &y), -1);
    EXPECT_EQ(x, -9999);
    EXPECT_EQ(MAP_grid_untran(-9999, 3, &x, &y), -1);
    EXPECT_EQ(y, -9999);

    // Without a spacing there is no grid, and no division by zero.
    for (float spacing : {0.f, -9999.f}) {
        Domain z = d;
        // Only the vertical spacing is spoilt, yet both coordinates must come back as -9999, since
        // a half-valid position is of no use to a caller.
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

// The window of the map transformation: the domain's limits after the
// set-up, the zoomed part after a zoom; its width and height follow it.
TEST_F(Maptran, WindowWidthAndHeight) {
    Domain d = make(1, 60, -100);
    d.nx = 25;
    d.ny = 17;
    d.dx = d.dy = 1.2f;
    MAP_setup(&d);
    MAP_limits l;
    MAP_get_limits(&l);
    Glim w{};
    EXPECT_EQ(MAP_get_window(&w), 0);
    EXPECT_FLOAT_EQ(w.x_min, l.x_min);
    EXPECT_FLOAT_EQ(w.x_max, l.x_max);
    EXPECT_FLOAT_EQ(w.y_min, l.y_min);
    EXPECT_FLOAT_EQ(w.y_max, l.y_max);
    // The width is 24 * 1.2 = 28.8 and the height 16 * 1.2 = 19.2, as the window starts out equal
    // to the limits.
    EXPECT_NEAR(MAP_get_hor(), 28.8, 1e-4);
    EXPECT_NEAR(MAP_get_vert(), 19.2, 1e-4);

    Glim zoom{w.x_min + 1, w.x_min + 5, w.y_min + 2, w.y_min + 4};
    // The map is drawn with transformation 2, so changing its window is what a zoom does. The
    // width and height then follow the window, 4 by 2, and no longer the domain.
    ASSERT_EQ(gset_win(2, &zoom), 0);
    EXPECT_EQ(MAP_get_window(&w), 0);
    EXPECT_FLOAT_EQ(w.x_min, zoom.x_min);
    EXPECT_FLOAT_EQ(w.y_max, zoom.y_max);
    EXPECT_NEAR(MAP_get_hor(), 4, 1e-4);
    EXPECT_NEAR(MAP_get_vert(), 2, 1e-4);
}

// Codes the table has no conversion for, and unknown codes, convert
// nothing and have no limits; no output is left unset.
// Every name the table prints for a code, and every word of its row, reads
// back to that code; tokens and GRIB numbers lead back to their row.
TEST_F(Maptran, TableNamesWordsAndTokensReadBack) {
    std::vector<int> codes{-9999};
    for (int code = -1; code <= 100; code++) codes.push_back(code);
    int rows = 0;
    for (int code : codes) {
        const MapProjection* p = MAP_projection(code);
        // Numbers without a row are gaps in the table and are skipped; the count of rows at the
        // end makes sure that this does not skip nearly the whole table.
        if (p == nullptr) continue;
        SCOPED_TRACE(code);
        rows++;
        EXPECT_EQ(p->code, code);
        EXPECT_EQ(&MAP_proj_row(code), p);
        if (p->name[0] != '\0') {
            EXPECT_EQ(DOM_proj_str(p->name), code) << p->name;
        }
        for (const MapProjWord& w : p->words) {
            if (w.word != nullptr) {
                EXPECT_EQ(DOM_proj_str(w.word), code) << w.word;
            }
        }
        if (p->token != nullptr) {
            // Two characters of a token are enough to find its row. With the last argument true,
            // the lookup finds just the rows marked for grid files and gives -1 for the others.
            EXPECT_EQ(MAP_token_proj(p->token, 2, false), code) << p->token;
            EXPECT_EQ(MAP_token_proj(p->token, std::strlen(p->token), true), p->grid_file ? code : -1);
            Domain d = make(code, 40, -100, 30, 60, 1);
            char buf[200];
            MAP_proj_token(d, buf, sizeof buf);
            // Just the start is compared, because the printed form may go on with the projection's
            // parameters.
            EXPECT_EQ(std::strncmp(buf, p->token, std::strlen(p->token)), 0) << buf;
        }
        if (p->grib1 >= 0) {
            // A negative GRIB number means that the projection has none in that edition, so there
            // is nothing to look up.
            EXPECT_EQ(MAP_grib_proj(1, p->grib1), code);
        }
        if (p->grib2 >= 0) {
            EXPECT_EQ(MAP_grib_proj(2, p->grib2), code);
        }
    }
    EXPECT_GE(rows, 24);
    // Names that used to read as another code; "polar" and "lambaz" keep
    // the code stored files mean by them.
    const struct {
        int code;
        const char* name;
    } renamed[] = {{8, "laea"}, {21, "xz"}, {23, "hodo"}};
    for (const auto& c : renamed) EXPECT_STREQ(MAP_proj_name(c.code), c.name);
    EXPECT_EQ(DOM_proj_str("polar"), 1);
    EXPECT_EQ(DOM_proj_str("lambaz"), 4);
    // Unknown codes have a row without properties.
    EXPECT_FALSE(MAP_proj_is_earth(77));
    EXPECT_EQ(MAP_proj_row(77).token, nullptr);
    EXPECT_EQ(MAP_grib_proj(2, 40), -9999);
    // The buffer starts with text in it, so a call that wrote nothing for the unknown code would
    // be noticed.
    char buf[16] = "x";
    Domain d = make(77, 40, -100);
    MAP_proj_token(d, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

TEST_F(Maptran, CodesWithoutConversion) {
    for (int code : {6, 21, 50, 51, 77, 0, -1}) {
        SCOPED_TRACE(code);
        Domain d = make(code, 40, -100);
        MAP_domain(&d);
        // The outputs start at 1, so one that is not written cannot be mistaken for -9999.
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
        // A code without conversion has no limits, so nothing lies inside it. This is the reverse
        // of having no domain at all, where every position tested counts as inside.
        EXPECT_EQ(MAP_in_domain(0, 0), 0);
    }
}

TEST_F(Maptran, MissingPositionsAreNotShown) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The same pairs are given to MAP_tran as latitude and longitude and to MAP_untran as x and y,
    // so both directions must refuse a missing, infinite or NaN value in either place.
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
    // Each case breaks one formula: true latitudes of 0 give a cone constant of sin 0 = 0; the
    // cosine of 90 is 0, and its logarithm has no value; 50 and 63.7 lie below the radii 63.7122
    // and 63.78137; and 1 + sin(-90) = 0 shrinks the polar map to a point.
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
        // The capture spans the set-up and both conversions, so a warning repeated by either
        // conversion would add a second line. The first line end must therefore be the last
        // character.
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
    // The position goes back to latitude and longitude by the first domain and forward by the
    // second. The expected point is made directly from 45, -90 in the second.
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

// Values worked out by hand for each projection.
TEST_F(Maptran, WorkedValues) {
    const double rd = R * D2R;
    struct Case {
        const char* label;
        Domain dom;
        float lat, lon;
        int result;
        double x, y;
    };
    // The factor 118.8886 is R * (1 + sin 60), the polar scale for a true latitude of 60. The
    // Mercator pole is held at 89.9, so its y is R * ln(tan(89.95 degrees)), about 448.79. The
    // satellite point a quarter turn from the nadir lies beyond the horizon, whose cosine is
    // 0.151.
    const Case cases[] = {
        {"stere pole", make(1, 60, -100), 90, 0, 1, 0, 0},
        {"stere true latitude", make(1, 60, -100), 60, -100, 1, 0, -118.8886 * std::tan(15 * D2R)},
        {"stere south", make(1, -80, 0), -60, 0, 1, 0, 118.8886 * std::tan(15 * D2R)},
        {"latlon", make(2, 40, -100), 30, 100, 1, -160, 30},
        {"latlon central", make(2, 40, -100), 30, -100, 1, 0, 30},
        {"merc 180", make(3, 0, 0), 0, 180, 1, 180 * rd, 0},
        {"merc 181", make(3, 0, 0), 0, 181, 1, -179 * rd, 0},
        {"merc pole", make(3, 0, 0), 90, 0, 1, 0, R * std::log(std::tan((45 + 89.9 / 2) * D2R))},
        {"ortho far side", make(5, 40, -100), -45, 80, 0, -9999, -9999},
        {"laea antipode", make(8, 30, 0), -30, 180, 0, -9999, -9999},
        // where rounding leaves the cosine just above -1, and a hair away
        {"laea antipode rounded", make(8, 40, -100), -40, 80, 0, -9999, -9999},
        {"laea antipode south", make(8, -80, 15), 80, -165, 0, -9999, -9999},
        {"laea next to antipode", make(8, 40, -100), -40, 80.0001f, 0, -9999, -9999},
        {"sat nadir", make(9, 0, -75), 0, -75, 1, 0, 0},
        {"sat quarter turn", make(9, 0, -75), 0, 15, 0, -9999, -9999},
        {"moll rim", make(7, 0, 0), 0, 180, 1, 2 * R, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Domain d = c.dom;
        MAP_domain(&d);
        float x, y;
        EXPECT_EQ(MAP_tran(c.lat, c.lon, &x, &y), c.result);
        EXPECT_NEAR(x, c.x, 1e-3);
        EXPECT_NEAR(y, c.y, 1e-3);
    }
    // North polar stereographic shows the south down to 75 S.
    Domain ps = make(1, 60, -100);
    MAP_domain(&ps);
    float x1, y1, x2, y2;
    MAP_tran(-80, -10, &x1, &y1);
    MAP_tran(-75, -10, &x2, &y2);
    // Exact equality is meant: both latitudes are held at the same value, so the same numbers go
    // through the same arithmetic.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);

    // Lambert cone constants: the meridian plon + 90 leans by n times 90.
    const std::pair<Domain, double> cones[] = {{make(4, 45, 0, 45, 45), 0.7071}, {make(4, 45, 0), 0.7156}};
    for (auto [d, n] : cones) {
        MAP_domain(&d);
        float x, y;
        MAP_tran(50, 90, &x, &y);
        // The angle is measured from straight down, where the central meridian runs. For n =
        // 0.7071 the meridian 90 degrees east leans by 63.64, and dividing by 90 gives n back.
        EXPECT_NEAR(std::atan2(x, -y) / D2R / 90, n, 1e-4);
    }

    // Equal-area inverse of the origin; the point pair wrappers.
    Domain laea = make(8, 45, -100);
    MAP_domain(&laea);
    float lat, lon;
    EXPECT_EQ(MAP_untran(0, 0, &lat, &lon), 1);
    EXPECT_FLOAT_EQ(lat, 45);
    EXPECT_FLOAT_EQ(lon, -100);
    Point pt;
    EarthPoint ep{50, -90};
    EXPECT_EQ(MAP_tran_ep(ep, &pt), 1);
    EXPECT_EQ(MAP_tran(50, -90, &x1, &y1), 1);
    EXPECT_EQ(pt.x, x1);
    EXPECT_EQ(pt.y, y1);
    EXPECT_EQ(MAP_tran_pe(pt, &ep), 1);
    EXPECT_NEAR(ep.lat, 50, 1e-4);
    EXPECT_NEAR(ep.lon, -90, 1e-4);
    // The equal-area disc has radius 2 * R = 127.4, so x = 200 lies outside and has no position on
    // the earth.
    EXPECT_EQ(MAP_tran_pe(Point{200, 0}, &ep), 0);
    EXPECT_EQ(ep.lat, -9999);

    // Mollweide: outside the ellipse is off the earth, its rim is not.
    Domain moll = make(7, 0, 0);
    MAP_domain(&moll);
    EXPECT_EQ(MAP_untran(2 * R - 1e-3, 0, &lat, &lon), 1);
    EXPECT_NEAR(lon, 180, 1e-2);
    // At y = R / 2 the ellipse is 2 * R * cos(30 degrees) = 110.35 wide on either side, and half a
    // unit more is off it. At the top, y = R, the width is 0 and the longitude is taken as the
    // central one.
    EXPECT_EQ(MAP_untran(2 * R * std::cos(std::asin(0.5)) + 0.5, 0.5 * R, &lat, &lon), 0);
    EXPECT_EQ(MAP_untran(0, R, &lat, &lon), 1);
    EXPECT_FLOAT_EQ(lat, 90);
    EXPECT_FLOAT_EQ(lon, 0);
}

// ---- directions, offsets and scale ----

namespace {
// Convergence and parallel scale that proj -V prints for each point.
struct Verbose {
    std::vector<double> convergence, scale;
};

Verbose read_verbose(const std::string& text) {
    Verbose v;
    size_t pos = 0;
    // The search steps from line end to line end, so the text before the first one is passed over.
    // After the last line end it looks at an empty line and stops.
    while ((pos = text.find('\n', pos)) != std::string::npos) {
        size_t start = ++pos;
        std::string line = text.substr(start, text.find('\n', start) - start);
        // The convergence is printed twice, and the decimal degrees stand in brackets, so the
        // number is read from behind the bracket. A line without one adds no entry, and the count
        // check in the caller then fails.
        size_t br = line.find('[');
        if (line.rfind("Convergence", 0) == 0 && br != std::string::npos)
            v.convergence.push_back(atof(line.c_str() + br + 1));
        else if (line.rfind("Parallel scale", 0) == 0)
            v.scale.push_back(atof(line.c_str() + line.find(':') + 1));
    }
    return v;
}
}  // namespace

TEST_F(Maptran, DirectionsAgainstProjConvergence) {
    ASSERT_TRUE(have_proj());
    struct Case {
        const char* label;
        Domain dom;
        std::string options;
    };
    const std::string sph = " +R=63.7122";
    const Case cases[] = {
        {"stere north", make(1, 60, -100), "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-100" + sph},
        {"stere south", make(1, -70, 40), "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=40" + sph},
        {"lcc north", make(4, 40, -95), "+proj=lcc +lat_1=30 +lat_2=60 +lat_0=90 +lon_0=-95" + sph},
        {"lcc south", make(4, -40, 140, 20, 50), "+proj=lcc +lat_1=-20 +lat_2=-50 +lat_0=-90 +lon_0=140" + sph},
    };
    const std::pair<double, double> points[] = {{10, 20},   {45, -95},  {60, 170}, {-20, -60},
                                                {-50, 100}, {80, -10},  {30, 0},   {-35, 135}};
    std::vector<ProjJob> jobs;
    for (const Case& c : cases) {
        ProjJob j{"-V " + c.options, {}, {}, {}};
        for (auto [lat, lon] : points) j.in.emplace_back(lon, lat);
        jobs.push_back(j);
    }
    run_proj(jobs);
    for (size_t k = 0; k < std::size(cases); k++) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.label);
        Domain d = c.dom;
        MAP_domain(&d);
        Verbose v = read_verbose(jobs[k].text);
        // One value per point is required, because the lists are matched to the points by index.
        ASSERT_EQ(v.convergence.size(), std::size(points)) << jobs[k].text.substr(0, 300);
        ASSERT_EQ(v.scale.size(), std::size(points));
        for (size_t i = 0; i < std::size(points); i++) {
            auto [lat, lon] = points[i];
            SCOPED_TRACE(testing::Message() << lat << " " << lon);
            float x, y;
            if (MAP_tran((float)lat, (float)lon, &x, &y) != 1) continue;
            // Beyond 75 degrees towards the opposite pole our latitude is held while PROJ's is
            // not, so the two describe different places.
            const bool clamped = d.proj == 1 && (d.plat >= 0 ? lat < -75 : lat > 75);
            if (clamped) continue;
            for (float dir : {0.f, 35.f, 270.f}) {
                // A direction on the map is the earth's direction less the convergence, and
                // MAP_undir_adj must undo it. The remainder compares modulo a full turn, since
                // either program may report -10 where the other has 350.
                float m = MAP_dir_adj(dir, x, y);
                EXPECT_NEAR(std::remainder(m - (dir - v.convergence[i]), 360.0), 0, 1e-3);
                EXPECT_NEAR(MAP_undir_adj(m, x, y), dir, 1e-3);
            }
            // The scale of a map true at 60 degrees, on either hemisphere.
            if (d.proj == 1 && std::fabs(lat - (d.plat >= 0 ? -90 : 90)) > 60) {
                // Just for points more than 60 degrees from the opposite pole, so north of 30 S on
                // a northern map.
                EXPECT_NEAR(MAP_factor((float)lat, (float)lon), v.scale[i], 1e-4);
            }
        }
    }
}

TEST_F(Maptran, DirectionsFactorsAndOffsets) {
    Domain ps = make(1, 60, -100);
    MAP_domain(&ps);
    EXPECT_FLOAT_EQ(MAP_dir_adj(30, 0, -20), 30);
    // Right of the pole north points left on the map, a quarter turn from up, so 30 becomes 30 -
    // 90 = -60. Straight below the pole north is up and nothing changes.
    EXPECT_FLOAT_EQ(MAP_dir_adj(30, 20, 0), -60);
    // At the pole itself there is no meridian to measure from, and the pole longitude is taken off
    // instead: 30 - (-100) = 130.
    EXPECT_FLOAT_EQ(MAP_dir_adj(30, 0, 0), 130);
    EXPECT_FLOAT_EQ(MAP_uvdir_adj(5, 5, 20, 0), -90);
    // A step up the map from a point right of the pole runs at right angles to the meridian there,
    // towards the east, hence 90.
    EXPECT_FLOAT_EQ(MAP_dir(20, 0, 20, 10), 90);
    // The factor is 1.866 / (1 + sin(latitude)): 1.866 / 1.8660254 = 0.99999 at 60 degrees and
    // 1.866 at the equator. A southern pole counts the latitude from its own hemisphere, so -70
    // there acts as 70.
    EXPECT_NEAR(MAP_factor(60, 0), 0.99999, 1e-5);
    EXPECT_NEAR(MAP_factor(0, 0), 1.866, 1e-6);
    Domain south = make(1, -60, 0);
    MAP_domain(&south);
    EXPECT_NEAR(MAP_factor(-70, 0), 1.866 / (1 + std::sin(70 * D2R)), 1e-6);

    // Lambert: the map factor is the domain's third parameter; directions
    // right after the domain is made current use the finished constants.
    Domain lc = make(4, 40, -95, 30, 60, 1.25f);
    MAP_domain(&lc);
    EXPECT_FLOAT_EQ(MAP_factor(40, 0), 1.25);
    float m = MAP_dir_adj(10, 15, -40), x, y, x2, y2;
    EXPECT_NEAR(MAP_undir_adj(m, 15, -40), 10, 1e-4);
    MAP_tran(45, -80, &x, &y);
    MAP_domain(&lc);
    MAP_tran(45, -80, &x2, &y2);
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);
    EXPECT_FLOAT_EQ(MAP_uvdir_adj(0, 0, 15, -40), 0);

    Domain merc = make(3, 0, 0);
    MAP_domain(&merc);
    EXPECT_FLOAT_EQ(MAP_factor(60, 0), 1);
    // Mercator meridians run straight up, so a direction on the map is the direction on the earth.
    EXPECT_FLOAT_EQ(MAP_dir_adj(33, 10, 10), 33);

    // Satellite: a step north at the nadir points up; off the earth -9999.
    Domain sat = make(9, 0, -75);
    MAP_domain(&sat);
    EXPECT_NEAR(MAP_dir_adj(0, 0, 0), 0, 1e-3);
    EXPECT_NEAR(MAP_dir_adj(90, 0, 0), 90, 1e-3);
    // The satellite's disc ends at about 64.5 units, so x = 80 is off the earth. MAP_dir_adj then
    // gives -9999, while MAP_undir_adj hands the direction back unchanged.
    EXPECT_EQ(MAP_dir_adj(0, 80, 0), -9999);
    EXPECT_FLOAT_EQ(MAP_undir_adj(25, 80, 0), 25);

    // Offsets: one degree of latitude north; at the pole along the meridian.
    for (Domain d : {make(1, 60, -100), make(2, 40, -100), make(4, 40, -95)}) {
        SCOPED_TRACE(d.proj);
        MAP_domain(&d);
        float xi, yi, xf, yf, xe, ye;
        MAP_tran(40, -90, &xi, &yi);
        MAP_tran(41, -90, &xe, &ye);
        // 111.195 km is one degree of latitude, so a step in direction 0 from 40 must land on the
        // projected point of 41.
        EXPECT_EQ(MAP_offset(xi, yi, 0, 111.195f, &xf, &yf), 1);
        EXPECT_NEAR(xf, xe, 1e-4);
        EXPECT_NEAR(yf, ye, 1e-4);
    }
    Domain ll = make(2, 40, -100);
    MAP_domain(&ll);
    float xf, yf;
    // Going east at the pole leads nowhere, so the position stays. Just short of the pole a step
    // south keeps its longitude, and 89.9995 - 1 = 88.9995.
    EXPECT_EQ(MAP_offset(10, 90, 90, 111.195f, &xf, &yf), 1);
    EXPECT_FLOAT_EQ(xf, 10);
    EXPECT_FLOAT_EQ(yf, 90);
    EXPECT_EQ(MAP_offset(10, 89.9995f, 180, 111.195f, &xf, &yf), 1);
    EXPECT_FLOAT_EQ(xf, 10);
    EXPECT_NEAR(yf, 88.9995, 1e-4);
    Domain ortho = make(5, 40, -100);
    MAP_domain(&ortho);
    EXPECT_EQ(MAP_offset(80, 0, 0, 100, &xf, &yf), 0);
    EXPECT_EQ(xf, -9999);
    EXPECT_EQ(yf, -9999);
}

// ---- declutter grid ----

TEST_F(Maptran, DeclutterGrid) {
    // Latitude/longitude 5 by 4 points one degree apart: x -2..2, y 38.5..41.5.
    Domain d = make(2, 40, -100);
    d.nx = 5;
    d.ny = 4;
    d.dx = d.dy = 1;
    struct Step {
        float gx, gy;
        int want;
    };
    struct Case {
        const char* label;
        int limit;
        std::vector<Step> steps;
    };
    // A limit of 0 lets everything through, even outside the grid. A positive n allows one point
    // in each square of 1/n spacing: with 2, (0.7, 0.4) meets the square (0.7, 0.2) has taken. -1
    // tests just for being inside, and -2 makes squares two spacings wide, so (1.5, 1.5) meets (0,
    // 0).
    const Case cases[] = {
        {"off", 0, {{0, 0, 1}, {0, 0, 1}, {-5, 0, 1}}},
        {"one a cell", 1, {{0.2f, 0.2f, 1}, {0.7f, 0.7f, 0}, {1, 0, 1}, {4, 3, 1}, {4, 3, 0}, {4.1f, 0, 0}}},
        {"four a cell", 2, {{0.2f, 0.2f, 1}, {0.7f, 0.2f, 1}, {0.7f, 0.4f, 0}, {4, 3, 1}}},
        {"inside only", -1, {{0, 0, 1}, {0, 0, 1}, {4, 3, 1}, {-0.1f, 1, 0}, {1, 3.1f, 0}}},
        {"two spacings a cell", -2, {{0, 0, 1}, {1.5f, 1.5f, 0}, {2, 0, 1}, {3, 2, 1}, {3.9f, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MAP_domain(&d);
        MAP_set_plot_limit(c.limit);
        // The set-up comes after the domain and the limit, because the cells are made from both.
        // It also clears the cells the previous case filled.
        MAP_plot_grid_init();
        for (const Step& s : c.steps) {
            float x, y;
            MAP_grid_tran(s.gx, s.gy, &x, &y);
            EXPECT_EQ(MAP_plot_grid(x, y), s.want) << s.gx << " " << s.gy;
        }
    }
    // The cells keep the grid of their set-up: a larger domain made current
    // later cannot reach past them.
    MAP_set_plot_limit(1);
    MAP_plot_grid_init();
    Domain big = d;
    big.nx = big.ny = 200;
    MAP_domain(&big);
    float x, y;
    MAP_grid_tran(150, 150, &x, &y);
    // Position (150, 150) exists in the larger grid but not among the 5 by 4 points the cells were
    // made for. (4, 3) is within both, and its cell is still free.
    EXPECT_EQ(MAP_plot_grid(x, y), 0);
    MAP_grid_tran(4, 3, &x, &y);
    EXPECT_EQ(MAP_plot_grid(x, y), 1);
}

// Diagram and pixel coordinates: each case converts (a, b) forward, checks
// the projected point, and converts it back.
TEST_F(Maptran, DiagramCoordinates) {
    struct Case {
        const char* what;
        int proj;
        float clat, clon, dx, dy;
        int nx, ny;
        float a, b;       // data pair
        float x, y;       // expected projected point
        float tol;
    } cases[] = {
        {"x/y", 20, 0, 0, 10, 10, 5, 5, 10, 4, 5, 2, 1e-5f},
        {"category", 24, 0, 0, 10, 20, 5, 10, 3, 8, 1.5f, 4, 1e-5f},
        {"reversed y", 25, 0, 0, 10, 10, 5, 5, 4, 2, 2, -1, 1e-5f},
        {"log pressure", 22, -40, 1000, 80, -900, 1, 1, 10, 500, 10, -6.2146f, 1e-4f},
        {"polar", 23, -30, -30, 60, 60, 1, 1, 90, 20, 20, 0, 1e-5f},
        {"emagram", 42, -40, 1000, 80, -900, 1, 1, 0, 1000, 0, -6.9078f, 1e-4f},
        {"Stuve", 41, -40, 1000, 80, -900, 1, 1, 0, 1000, 0, -7.1968f, 1e-4f},
        {"pixel", 99, 0, 0, 100, 100, 1, 1, 30, 40, 30, -40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Domain d;
        DOM_init(&d);
        d.proj = c.proj;
        d.clat = c.clat;
        d.clon = c.clon;
        d.dx = c.dx;
        d.dy = c.dy;
        d.nx = c.nx;
        d.ny = c.ny;
        MAP_domain(&d);
        float x, y, a, b;
        // The pair is horizontal value first, then vertical. For x/y 5 units over a range of 10
        // make the scale 0.5, so (10, 4) lands on (5, 2). Log pressure and emagram plot -ln(p),
        // with ln 500 = 6.2146, so that pressure falls upwards.
        ASSERT_EQ(MAP_tran(c.a, c.b, &x, &y), 1);
        EXPECT_NEAR(x, c.x, c.tol);
        EXPECT_NEAR(y, c.y, c.tol);
        ASSERT_EQ(MAP_untran(x, y, &a, &b), 1);
        // The tolerance grows with the value, since single precision carries a fixed number of
        // digits: about 0.05 is allowed at 500 hPa.
        EXPECT_NEAR(a, c.a, 1e-4 * std::max(1.0f, std::fabs(c.a)));
        EXPECT_NEAR(b, c.b, 1e-5 * std::max(1.0f, std::fabs(c.b)) * 10);
    }
    // The inverse of the polar diagram counts directions clockwise from up.
    Domain d;
    DOM_init(&d);
    d.proj = 23;
    d.clat = d.clon = -30;
    d.dx = d.dy = 60;
    MAP_domain(&d);
    // Here x and y are given first, then direction and distance. The last row is the origin, which
    // has no direction and must give 0 rather than NaN.
    const float inv[][4] = {{0, -5, 180, 5}, {-5, 0, 270, 5}, {0, 0, 0, 0}};
    for (const auto& r : inv) {
        float a, b;
        ASSERT_EQ(MAP_untran(r[0], r[1], &a, &b), 1);
        EXPECT_NEAR(a, r[2], 1e-4);
        EXPECT_NEAR(b, r[3], 1e-4);
    }
}

// Thermodynamic diagrams: a pressure or temperature that is not positive
// has no place; skew-T and tephigram work without a view set (scaled by
// transformation 2's viewport) and round trip once one is set.
TEST_F(Maptran, ThermodynamicDiagrams) {
    for (int proj : {40, 41, 42, 43, 44, 22}) {
        SCOPED_TRACE(proj);
        Domain d;
        DOM_init(&d);
        d.proj = proj;
        d.clat = -40;
        d.clon = 1050;
        d.dx = 80;
        d.dy = -950;
        MAP_domain(&d);
        MAP_limits lim;
        MAP_get_limits(&lim);
        EXPECT_NE(lim.x_min, -9999);
        float x, y, a, b;
        for (int pass = 0; pass < 2; pass++) {
            for (const float p : {1000.0f, 700.0f, 250.0f}) {
                ASSERT_EQ(MAP_tran(-10, p, &x, &y), 1);
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
                ASSERT_EQ(MAP_untran(x, y, &a, &b), 1);
                EXPECT_NEAR(a, -10, 1e-3);
                EXPECT_NEAR(b, p, 1e-3 * p);
            }
            // The view is set after the points are checked, so the second pass repeats them with
            // it in place, and the round trip must hold there too.
            MAP_limits view{0.1f, 0.9f, 0.05f, 0.95f};
            MAP_set_view(&view);
        }
        // The vertical axis is a logarithm or a power of the pressure, neither of which gives a
        // usable place at 0 or below.
        EXPECT_EQ(MAP_tran(10, 0, &x, &y), 0);
        EXPECT_EQ(x, -9999);
        EXPECT_EQ(MAP_tran(10, -5, &x, &y), 0);
        if (proj == 43 || proj == 44) {
            // -300 is below absolute zero at -273.15 degrees Celsius; on these two diagrams the
            // temperature enters the vertical place as well, so there is none.
            EXPECT_EQ(MAP_tran(-300, 500, &x, &y), 0);
            EXPECT_EQ(y, -9999);
        }
    }
}

// ---- projections as values ----

namespace {

// Everything one projection gives at a point: forward and inverse
// conversions, grid positions, directions, scale and offsets.
void probe(MapProjector& p, float lat, float lon, std::vector<float>& out) {
    // Adds 22 numbers per point. Where the point cannot be shown, the -9999 coordinates go on into
    // the later calls, so two walks also compare how failures are handled.
    float x, y, a, b;
    out.push_back((float)p.forward(lat, lon, &x, &y));
    out.insert(out.end(), {x, y});
    out.push_back((float)p.inverse(x, y, &a, &b));
    out.insert(out.end(), {a, b});
    out.push_back((float)p.grid_inverse(x, y, &a, &b));
    out.insert(out.end(), {a, b});
    // The same variables are input and output, so grid_forward has to read both before it writes
    // either.
    out.push_back((float)p.grid_forward(a, b, &a, &b));
    out.insert(out.end(), {a, b, p.dir_adj(30, x, y), p.undir_adj(30, x, y), p.uvdir_adj(x, y),
                           p.dir(x, y, x + 1, y + 1), p.factor(lat)});
    out.push_back((float)p.offset(x, y, 45, 100, &a, &b));
    out.insert(out.end(), {a, b, (float)p.in_domain(x, y), (float)p.in_grid_domain(x, y)});
}

// Calls f(lat, lon) over a spread of points of the earth.
template <class F>
void each_point(F f) {
    // Nine latitudes by eleven longitudes, so 99 points for one walk.
    for (float lat = -80; lat <= 80; lat += 20)
        for (float lon = -170; lon <= 180; lon += 35) f(lat, lon);
}

// Bits of two walks are the same, NaN and all.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    // A plain comparison would call two NaN values different and 0 equal to -0. Comparing bytes
    // does neither, so it shows the smallest change in a result.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// Projections made from different domains keep their own constants: two
// used in turn, point by point, give what each gives alone, and neither
// the current domain nor a projection copied from one changes the other.
TEST_F(Maptran, ProjectionsSideBySide) {
    std::vector<Domain> doms = {make(1, 90, -105),          make(1, -90, 20, -71),
                                make(2, 40, -100),          make(3, 0, 10),
                                make(4, 40, -95, 25, 45, 1), make(5, 40, -100),
                                make(7, 0, 0),              make(8, 50, 10),
                                make(9, 0, -75, 421.61f, 1, -9999, 1)};
    // Alone: each in a fresh projection, and through the current domain.
    std::vector<std::vector<float>> alone;
    // Each walk done alone is the reference for the mixed walks below. The check after it ties the
    // projection object to the current-domain functions, which must give the same numbers for the
    // same domain.
    for (Domain d : doms) {
        MapProjector p(d);
        alone.emplace_back();
        each_point([&](float lat, float lon) { probe(p, lat, lon, alone.back()); });
        MAP_domain(&d);
        float x1, y1, x2, y2;
        ASSERT_EQ(MAP_tran(30, 20, &x1, &y1), p.forward(30, 20, &x2, &y2));
        EXPECT_EQ(x1, x2);
        EXPECT_EQ(y1, y2);
    }
    Domain cur = make(4, 45, 10, 30, 60, 1);
    MAP_domain(&cur);
    float cx, cy;
    ASSERT_EQ(MAP_tran(50, 12, &cx, &cy), 1);
    for (size_t i = 0; i < doms.size(); i++)
        for (size_t j = 0; j < doms.size(); j++) {
            if (i == j) continue;
            SCOPED_TRACE(std::to_string(doms[i].proj) + " beside " + std::to_string(doms[j].proj));
            MapProjector a(doms[i]), b(doms[j]);
            // The copy is made before the walk and used in step with its source. A constant shared
            // between them, or with the other projection, would change one of the walks.
            MapProjector copy = a;
            // In turn, point by point, with the current domain in between.
            std::vector<float> wa, wb, wc, wcur;
            each_point([&](float lat, float lon) {
                probe(a, lat, lon, wa);
                probe(b, lat, lon, wb);
                probe(copy, lat, lon, wc);
                float x, y;
                MAP_tran(50, 12, &x, &y);
                // Stored as differences from the first result, so an undisturbed current domain
                // gives exact zeros, which can be compared bit by bit.
                wcur.insert(wcur.end(), {x - cx, y - cy});
            });
            EXPECT_TRUE(same_bits(wa, alone[i]));
            EXPECT_TRUE(same_bits(wb, alone[j]));
            EXPECT_TRUE(same_bits(wc, alone[i]));
            EXPECT_TRUE(same_bits(wcur, std::vector<float>(wcur.size(), 0.0f)));
        }
    Domain now;
    MAP_get_domain(&now);
    // The 72 pairings made and used many projections, and the domain set before them must still be
    // the current one.
    EXPECT_TRUE(DOM_comp(&now, &cur));
}
