// Domain strings and built-in regions.
#include "foundation/reset_internal.h"
#include "plot/region.h"
#include "plot/region_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {
// Decodes domain strings into a Domain and checks the fields filled in, the code returned, the
// FL_region flag and the station priority. DOM_decode returns 1 for a domain spelt out in the
// text, 2 for a named region, -9999 for missing text and -1 for a bad one, and where the flag is
// checked it holds the same code. Flags, resources and the priority live outside the Domain, so
// the fixture resets them before and after each test. Some tests decode several texts into the
// same d, so a later check sees the result of the last decode.
class Region : public ::testing::Test {
protected:
    Domain d;
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
    }
    void TearDown() override { ZOR_reset_all(); }
};
}  // namespace

TEST_F(Region, InitAndNone) {
    DOM_init(&d);
    EXPECT_EQ(d.proj, -9999);
    EXPECT_EQ(d.ellipse, 0);
    EXPECT_FLOAT_EQ(d.param[4], -9999);
    // Null, empty and "MISS" all count as no domain given, which is kept apart from the -1 of an
    // invalid text.
    EXPECT_EQ(DOM_decode(nullptr, &d), -9999);
    EXPECT_EQ(DOM_decode("", &d), -9999);
    EXPECT_EQ(DOM_decode("MISS", &d), -9999);
    EXPECT_EQ(FLAG_get(FL_region), -9999);
    EXPECT_EQ(DOM_get_prior(), 3);
}

TEST_F(Region, NoneIsDefaultPolar) {
    EXPECT_EQ(DOM_decode("none", &d), 1);
    EXPECT_EQ(d.proj, 1);
    EXPECT_EQ(d.nx, 25);
    EXPECT_EQ(d.ny, 17);
    EXPECT_FLOAT_EQ(d.dx, 1.2f);
    EXPECT_FLOAT_EQ(d.clat, -9999);
    EXPECT_EQ(FLAG_get(FL_region), 1);
}

TEST_F(Region, CentreOnly) {
    EXPECT_EQ(DOM_decode("40,-100", &d), 1);
    EXPECT_EQ(d.proj, 1);
    EXPECT_EQ(d.nx, 25);
    EXPECT_EQ(d.ny, 17);
    EXPECT_FLOAT_EQ(d.dx, 1.2f);
    EXPECT_FLOAT_EQ(d.dy, 1.2f);
    EXPECT_FLOAT_EQ(d.clat, 40);
    EXPECT_FLOAT_EQ(d.clon, -100);
    EXPECT_FLOAT_EQ(d.plon, -9999);
    CaptureStdout();
    DOM_print(15, &d);
    // Values that were not given print as nothing between their colons, which keeps the later ones
    // in place.
    EXPECT_EQ(GetCapturedStdout(), "pstereo:::::,40.000,-100.000,25,17,1.2000,1.2000\n");
    // (17 - 1) * 1.2 = 19.2 > 12.5
    EXPECT_EQ(DOM_get_prior(), 3);
}

TEST_F(Region, Lambert) {
    EXPECT_EQ(DOM_decode("lamb:25:-95:25:25,38,-98,93,65,0.4,0.4", &d), 1);
    EXPECT_EQ(d.proj, 4);
    EXPECT_FLOAT_EQ(d.plat, 25);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[0], 25);
    EXPECT_FLOAT_EQ(d.param[1], 25);
    EXPECT_FLOAT_EQ(d.param[2], -9999);
    EXPECT_EQ(d.nx, 93);
    EXPECT_EQ(d.ny, 65);
    EXPECT_FLOAT_EQ(d.dy, 0.4f);
}

TEST_F(Region, PolarWithPlon) {
    // For ps the single projection value goes to plon, while lamb takes plat first. The lone
    // number after the centre is the spacing, not a point count: nx stays 25 and 1.0 serves for
    // both dx and dy.
    EXPECT_EQ(DOM_decode("ps:-105,40,-100,1.0", &d), 1);
    EXPECT_EQ(d.proj, 1);
    EXPECT_FLOAT_EQ(d.plon, -105);
    EXPECT_FLOAT_EQ(d.plat, -9999);
    EXPECT_EQ(d.nx, 25);
    EXPECT_FLOAT_EQ(d.dx, 1.0f);
    EXPECT_FLOAT_EQ(d.dy, 1.0f);
}

TEST_F(Region, LatLonExplicit) {
    EXPECT_EQ(DOM_decode("ll,40,-100,41,21,0.5,0.5", &d), 1);
    EXPECT_EQ(d.proj, 2);
    EXPECT_EQ(d.nx, 41);
    EXPECT_FLOAT_EQ(d.dx, 0.5f);
    EXPECT_EQ(DOM_decode("latlon,40,-100,41,21,0.5", &d), 1);
    EXPECT_FLOAT_EQ(d.dy, 0.5f);
}

TEST_F(Region, SizeAndZoom) {
    EXPECT_EQ(DOM_decode("size,640,480", &d), 1);
    EXPECT_EQ(d.proj, 51);
    EXPECT_EQ(d.nx, 640);
    EXPECT_EQ(d.ny, 480);
    // The two numbers after zoom are not point counts, unlike those after size: nx keeps the
    // default 25.
    EXPECT_EQ(DOM_decode("zoom,10,20", &d), 1);
    EXPECT_EQ(d.proj, 50);
    EXPECT_EQ(d.nx, 25);
    EXPECT_FLOAT_EQ(d.dx, 1);
}

TEST_F(Region, EllipseAndEmptyParams) {
    // The "e" sets ellipse and takes no parameter place, so the values after it fill plat, plon,
    // param[0] and param[1] in turn.
    EXPECT_EQ(DOM_decode("sat:e:0:-75:421.61:1,0,-75,101,101,0.2,0.2", &d), 1);
    EXPECT_EQ(d.proj, 9);
    EXPECT_EQ(d.ellipse, 1);
    EXPECT_FLOAT_EQ(d.plat, 0);
    EXPECT_FLOAT_EQ(d.plon, -75);
    EXPECT_FLOAT_EQ(d.param[0], 421.61f);
    EXPECT_FLOAT_EQ(d.param[1], 1);
    // An empty field still uses up its place: param[0] is missing and 30 lands in param[1] instead
    // of moving forward.
    EXPECT_EQ(DOM_decode("lamb:25:-95::30,38,-98,93,65,0.4", &d), 1);
    EXPECT_FLOAT_EQ(d.param[0], -9999);
    EXPECT_FLOAT_EQ(d.param[1], 30);
}

TEST_F(Region, BuiltInUs) {
    EXPECT_EQ(DOM_decode("us", &d), 2);
    EXPECT_EQ(d.proj, 1);
    EXPECT_FLOAT_EQ(d.clat, 39);
    EXPECT_FLOAT_EQ(d.clon, -97);
    EXPECT_FLOAT_EQ(d.plon, -97);
    EXPECT_FLOAT_EQ(d.dx, 2.3f);
    EXPECT_EQ(d.nx, 25);
    EXPECT_EQ(FLAG_get(FL_region), 2);
    // (17 - 1) * 2.3 = 36.8 > 25
    EXPECT_EQ(DOM_get_prior(), 2);
    EXPECT_EQ(DOM_get_def_region("NE", &d), 1);
    EXPECT_FLOAT_EQ(d.dx, 0.9f);
    Domain e;
    DOM_init(&e);
    // A name that is not found still leaves default values in the domain, so a caller has to test
    // the return value, not the fields.
    EXPECT_EQ(DOM_get_def_region("nowhere", &e), 0);
    EXPECT_EQ(e.proj, 1);
    EXPECT_EQ(e.nx, 25);
}

TEST_F(Region, UnknownRegionNameIsInvalid) {
    // Neither in zor.reg nor built in, or not in the named region file: the
    // user is told, instead of getting a domain without a centre.
    for (const char* name : {"nowhere", "zor.reg:nowhere", "fi:no_such_file"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DOM_decode(name, &d), -1) << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("DOM_decode: Invalid plot domain"),
                  std::string::npos)
            << name;
        EXPECT_EQ(FLAG_get(FL_region), -1) << name;
    }
}

TEST_F(Region, RegionFile) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/zor_reg_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        // The inner block closes the stream, so the text is on disk before DOM_decode reads it.
        std::ofstream f(dir + "/zor.reg");
        f << "# regions\nne New_England 1 ps,42,-76,0.9\nhid Hidden 0 ll,10,20,11,11,1\n";
    }
    RES_put("file_path", dir.c_str());
    EXPECT_EQ(DOM_decode("ne", &d), 2);
    EXPECT_FLOAT_EQ(d.clat, 42);
    EXPECT_FLOAT_EQ(d.dx, 0.9f);
    // The file spells this name in lower case; the lookup ignores case.
    EXPECT_EQ(DOM_decode("HID", &d), 2);
    EXPECT_EQ(d.proj, 2);
    EXPECT_EQ(DOM_decode("zor.reg:hid", &d), 2);
    EXPECT_EQ(d.proj, 2);
    // With no region named, the first entry of the file is taken, here ne with its centre latitude
    // 42.
    EXPECT_EQ(DOM_decode("fi:zor.reg", &d), 2);
    EXPECT_EQ(d.proj, 1);
    EXPECT_FLOAT_EQ(d.clat, 42);
    char buf[80];
    EXPECT_EQ(DOM_search_file("zor.reg", "hid", buf), 1);
    EXPECT_STREQ(buf, "ll,10,20,11,11,1");
    EXPECT_EQ(DOM_search_file("zor.reg", "xx", buf), 0);
    // A file that cannot be found gives 0, the same as a name that is not in the file.
    EXPECT_EQ(DOM_search_file("nofile.reg", nullptr, buf), 0);
    std::string cmd = "rm -rf " + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST_F(Region, Invalid) {
    CaptureStderr();
    EXPECT_EQ(DOM_decode("ps,abc,1,2,3,4,5,6,7,8", &d), -1);
    EXPECT_EQ(GetCapturedStderr(), "DOM_decode: Invalid plot domain\n");
    EXPECT_EQ(FLAG_get(FL_region), -1);
    CaptureStderr();
    EXPECT_EQ(DOM_decode("id:NOSUCH", &d), -1);
    // Ends the capture, since gtest allows one stderr capture at a time; the text itself is not
    // checked.
    GetCapturedStderr();
}

TEST_F(Region, SizesBeyondAnyPlotAreInvalid) {
    // A size domain spelt with a longer word takes its sizes as numbers;
    // sizes that fit no int used to be converted regardless.
    for (const char* text : {"size),1e30,480", "sizes,640,1e30", "size:,640,inf", "sizes,640,-1e12", "sizes,nan,5"}) {
        SCOPED_TRACE(text);
        CaptureStderr();
        EXPECT_EQ(DOM_decode(text, &d), -1);
        EXPECT_EQ(GetCapturedStderr(), "DOM_decode: Invalid plot domain\n");
        EXPECT_EQ(FLAG_get(FL_region), -1);
        // One good size is not kept when the other is bad: "sizes,640,1e30" leaves nx at -9999,
        // not 640.
        EXPECT_EQ(d.nx, -9999);
        EXPECT_EQ(d.ny, -9999);
    }
    // Point counts beyond a million: the most negative int used to
    // overflow in the plot size worked out from it.
    for (const char* text : {"ll,40,-100,-2147483648,-2147483648,1,1", "ps,40,-100,99999999999,5,1,1",
                             "size,2147483647,5", "ll,40,-100,41,1000001,0.5,0.5"}) {
        SCOPED_TRACE(text);
        CaptureStderr();
        EXPECT_EQ(DOM_decode(text, &d), -1);
        EXPECT_EQ(GetCapturedStderr(), "DOM_decode: Invalid plot domain\n");
    }
    // The limit is inclusive: 1000000 points pass, while 1000001 was refused above.
    EXPECT_EQ(DOM_decode("ll,40,-100,1000000,21,0.5,0.5", &d), 1);
    EXPECT_EQ(d.nx, 1000000);
    EXPECT_EQ(DOM_decode("sizes,640,480", &d), 1);
    EXPECT_EQ(d.proj, 51);
    EXPECT_EQ(d.nx, 640);
    EXPECT_EQ(d.ny, 480);
}

TEST_F(Region, ProjWords) {
    EXPECT_EQ(DOM_proj_str("ll"), 2);
    EXPECT_EQ(DOM_proj_str("LATLON"), 2);
    EXPECT_EQ(DOM_proj_str("polar"), 1);
    EXPECT_EQ(DOM_proj_str("ps"), 1);
    // Longer words can match by their beginning, so lambaz gives the 4 of lamb, not the 8 of laea.
    // That does not hold for every word: xp is known but xpp is not.
    EXPECT_EQ(DOM_proj_str("lambaz"), 4);
    EXPECT_EQ(DOM_proj_str("laea"), 8);
    EXPECT_EQ(DOM_proj_str("merc"), 3);
    EXPECT_EQ(DOM_proj_str("xp"), 25);
    EXPECT_EQ(DOM_proj_str("xpp"), -1);
    EXPECT_EQ(DOM_proj_str("miss"), -9999);
    EXPECT_EQ(DOM_proj_str("p"), -1);
    // Null is an unknown word here, whereas DOM_decode takes it as a missing domain.
    EXPECT_EQ(DOM_proj_str(nullptr), -1);
    EXPECT_EQ(DOM_proj_str("therm"), 40);
    EXPECT_EQ(DOM_proj_str("vert"), 22);
}

TEST_F(Region, BasePrior) {
    DOM_set_base_prior(50);
    EXPECT_EQ(DOM_get_prior(), 2);
    DOM_set_base_prior(3);
    EXPECT_EQ(DOM_get_prior(), 6);
    RES_put("stat_prior", "+2");
    // A signed stat_prior is added to the priority worked out from the size: 20 gives 3, and 3 + 2
    // = 5.
    DOM_set_base_prior(20);
    EXPECT_EQ(DOM_get_prior(), 5);
    RES_put("stat_prior", "7x");
    // Without a sign the number replaces the computed priority, and the trailing "x" is ignored.
    DOM_set_base_prior(20);
    EXPECT_EQ(DOM_get_prior(), 7);
}

TEST_F(Region, CompareAndAspect) {
    Domain a, b;
    DOM_decode("40,-100", &a);
    DOM_decode("40,-100", &b);
    // The decoded text gives no plat, so setting it in b alone must not make the domains differ.
    b.plat = 40;
    EXPECT_EQ(DOM_comp(&a, &b), 1);
    EXPECT_EQ(DOM_comp_proj(&a, &b), 1);
    b.nx = 26;
    EXPECT_EQ(DOM_comp(&a, &b), 0);
    // The projection comparison ignores the point counts, so the changed nx matters to DOM_comp
    // only.
    EXPECT_EQ(DOM_comp_proj(&a, &b), 1);
    // The aspect counts grid intervals, not points: (25 - 1) / (17 - 1) = 1.5.
    EXPECT_FLOAT_EQ(DOM_aspect(&a), 24.0f / 16.0f);
    a.ny = 1;
    // One row has no interval to divide by, so the aspect falls back to 1.
    EXPECT_FLOAT_EQ(DOM_aspect(&a), 1);
}
