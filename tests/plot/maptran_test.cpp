// Current map domain and projections.
#include "foundation/reset_internal.h"
#include "plot/maptran.h"
#include "plot/maptran_internal.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "plot/region.h"

namespace {
// Checks the conversions between latitude and longitude, map x and y, and grid positions for
// several projections. MAP_domain installs a decoded domain as the current one, and the
// conversions then work from that shared state, so a test installs its domain before converting.
// The fixture resets everything first, so no projection carries over from one test to the next.
class Maptran : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
    }
};
}  // namespace

TEST_F(Maptran, NoProjection) {
    float x, y;
    EXPECT_EQ(MAP_get_proj(), -9999);
    // With no projection the values pass through in argument order, so x holds the latitude and y
    // the longitude, the reverse of the lat/lon projection.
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
    // x is the longitude relative to plon, wrapped into one turn: 100 - (-100) = 200 becomes -160.
    MAP_tran(30, 100, &x, &y);
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_FLOAT_EQ(y, 30);
    MAP_tran(30, -100, &x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    MAP_limits l;
    MAP_get_limits(&l);
    // 41 by 21 points at 0.5 degrees span 20 by 10, so x runs 10 to either side of plon and y 5 to
    // either side of latitude 40.
    EXPECT_FLOAT_EQ(l.x_min, -10);
    EXPECT_FLOAT_EQ(l.x_max, 10);
    EXPECT_FLOAT_EQ(l.y_min, 35);
    EXPECT_FLOAT_EQ(l.y_max, 45);
    // The grid test allows a margin of 1.5, three grid steps, beyond the limits; MAP_in_domain
    // below already rejects -10.1.
    EXPECT_EQ(MAP_in_grid_domain(-11.5, 40), 1);
    EXPECT_EQ(MAP_in_grid_domain(-11.6, 40), 0);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.5), 1);
    EXPECT_EQ(MAP_in_grid_domain(0, 46.6), 0);
    EXPECT_EQ(MAP_in_domain(-10.1, 40), 0);
    float gx, gy;
    // Grid row 0 is the top edge, so y falls as the row number grows.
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
    // The way back wraps as well: 100 + 170 = 270 becomes -90.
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
    // Neighbouring floats near 1e30 lie far more than 360 apart, so only the range of x can be
    // checked.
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
    // 63.7122 * cos(60) = 31.856, the distance from the pole, which lies at 0, 0.
    EXPECT_NEAR(y, -31.856, 1e-3);
    MAP_tran(90, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    float x2, y2;
    // Far southern latitudes are held at one limit, so -80 and -75 give the same y.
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
    // 181 wraps to -179, which puts the point at the opposite edge from 180.
    EXPECT_NEAR(x, -179 * 63.7122 * 0.017453292519943334, 1e-3);
    // Mercator y grows without bound towards the pole, so latitudes this high share one limit.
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
    // Converting between two given domains must leave the current one as it was, here none.
    EXPECT_EQ(MAP_get_proj(), -9999);
}
