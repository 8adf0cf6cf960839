// Station plot attributes and plot-format strings: the words of a format,
// the plot parameters, the set-up of a plot from its resources, and number
// formats.
#include "station/raw_number.h"
#include "station/raw_plt.h"
#include "station/raw_plt_internal.h"
#include "station/raw_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <vector>
#include <string>

#include "contour/cont.h"
#include "contour/vect_plt.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/region.h"
#include "plot/plt_tool.h"
#include "tests/common/meta_records.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr float M = -9999;

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
}

class RawAttribs : public testing::Test {
  protected:
    void SetUp() override {
        reset_all();
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        CLR_read_table(nullptr);
    }
    void TearDown() override { reset_all(); }
};

TEST_F(RawAttribs, FormatWords) {
    struct Case {
        const char* fmt;
        int result;
        const char* format;  // the number format afterwards
        float scale, x, y;
        int hor, vert, marker;
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {"barb:%.1f", 2, "%.1f", 1, 0, 0, 2, 3, 0, nullptr},
        {"%.1f:barb", 22, "%.1f", 1, 0, 0, 2, 3, 0, nullptr},
        {"BARB", 22, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"fm=%5.2e", 2, "%5.2e", 1, 0, 0, 2, 3, 0, nullptr},
        {"%z.1f", 2, "%z.1f", 1, 0, 0, 2, 3, 0, nullptr},
        {"%d%%", 2, "%d%%", 1, 0, 0, 2, 3, 0, nullptr},
        {"%s", 2, "", 1, 0, 0, 2, 3, 0, "Number format refused, the built-in one used: %s"},
        {"%n", 2, "", 1, 0, 0, 2, 3, 0, "Number format refused"},
        {"%f%f", 2, "", 1, 0, 0, 2, 3, 0, "Number format refused"},
        {"fm=abc", 2, "", 1, 0, 0, 2, 3, 0, "Number format refused"},
        {"%*d", 2, "", 1, 0, 0, 2, 3, 0, "Number format refused"},
        {"sc=0", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"sc=5000", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"sc=0.5", 0, "", 0.5f, 0, 0, 2, 3, 0, nullptr},
        {"sc=abc", 0, "", 1, 0, 0, 2, 3, 0, "Not a number, word ignored: sc=abc"},
        {"sc=nan", 0, "", 1, 0, 0, 2, 3, 0, "Not a number"},
        {"ta=rb", 0, "", 1, 0, 0, 3, 5, 0, nullptr},
        {"TA=lt", 0, "", 1, 0, 0, 1, 1, 0, nullptr},
        {"ta=x", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"xy=-1 2", 0, "", 1, -0.012f, 0.04f, 3, 3, 0, nullptr},
        {"xy=1", 0, "", 1, 0, 0, 2, 3, 0, "Two numbers expected"},
        {"xy=1e38 0", 0, "", 1, 0, 0, 2, 3, 0, "Two numbers from -1000 to 1000 expected, word ignored: xy=1e38 0"},
        {"ur", 0, "", 1, 0.012f, 0.02f, 1, 3, 0, nullptr},
        {"ll", 0, "", 1, -0.012f, -0.02f, 3, 3, 0, nullptr},
        {"bc", 0, "", 1, 0, -0.012f, 2, 3, 0, nullptr},
        {"tr:ta=lt", 0, "", 1, 0.012f, 0.012f, 1, 1, 0, nullptr},
        {"mk=circle", 0, "", 1, 0, 0, 2, 3, 4, nullptr},
        {"mk=crcl", 0, "", 1, 0, 0, 2, 3, 4, nullptr},
        {"mk=7", 0, "", 1, 0, 0, 2, 3, 7, nullptr},
        {"mk=Square", 0, "", 1, 0, 0, 2, 3, 6, nullptr},
        {"mk=itri", 0, "", 1, 0, 0, 2, 3, 9, nullptr},
        {"line", 37, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"nonsense:zz:q=1", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
        {"::", 0, "", 1, 0, 0, 2, 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        RAW_attribs a;
        RAW_init_attrib(&a);
        CaptureStderr();
        EXPECT_EQ(RAW_parse_format(&a, c.fmt), c.result);
        std::string err = GetCapturedStderr();
        EXPECT_STREQ(a.format, c.format);
        EXPECT_FLOAT_EQ(a.scale, c.scale);
        EXPECT_FLOAT_EQ(a.x, c.x);
        EXPECT_FLOAT_EQ(a.y, c.y);
        EXPECT_EQ(a.hor, c.hor);
        EXPECT_EQ(a.vert, c.vert);
        EXPECT_EQ(a.marker, c.marker);
        if (c.warning == nullptr)
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    }
}

// Sizes that no drawing can take are refused like words that are no
// number: the attribute keeps its value.
TEST_F(RawAttribs, SizesBeyondDrawingAreRefused) {
    RAW_attribs a;
    RAW_init_attrib(&a);
    const Gattribs before = a.attrib;
    for (const char* fmt : {"te=1e38", "hi=1e38", "wi=-1e38", "te=1001", "te=inf"}) {
        SCOPED_TRACE(fmt);
        CaptureStderr();
        EXPECT_EQ(RAW_parse_format(&a, fmt), 0);
        const std::string err = GetCapturedStderr();
        const bool number = std::strstr(fmt, "inf") == nullptr;
        EXPECT_NE(err.find(number ? std::string("A number from -1000 to 1000 expected, word ignored: ") + fmt
                                  : std::string("Not a number, word ignored: ") + fmt),
                  std::string::npos)
            << err;
    }
    EXPECT_EQ(a.attrib.expan, before.expan);
    EXPECT_EQ(a.attrib.height, before.height);
    EXPECT_EQ(a.attrib.width, before.width);
    CaptureStderr();
    RAW_parse_format(&a, "te=1000:hi=-1000");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(a.attrib.expan, 1000);
    EXPECT_EQ(a.attrib.height, -1000);
}

TEST_F(RawAttribs, FormatWordsSetAttributesAndCutTexts) {
    RAW_attribs a;
    RAW_init_attrib(&a);
    std::string longsym(50, 's'), longfmt = "%" + std::string(70, '1') + "f";
    std::string fmt = "co=red:wi=2:hi=1.5:te=0.8:fo=2:tx=ABCDEFGHIJKL:sf=" + longsym +
                      ":mn=-5:mx=40:sk=3:vbarb";
    CaptureStderr();
    EXPECT_EQ(RAW_parse_format(&a, fmt.c_str()), 35);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(a.attrib.color, CLR_get_ind("red"));
    EXPECT_FLOAT_EQ(a.attrib.width, 2);
    EXPECT_FLOAT_EQ(a.attrib.height, 1.5f);
    EXPECT_FLOAT_EQ(a.attrib.expan, 0.8f);
    EXPECT_EQ(a.attrib.font, 2);
    EXPECT_STREQ(a.text, "ABCDEFGHI");
    EXPECT_EQ(std::string(a.symbol), longsym.substr(0, 39));
    EXPECT_FLOAT_EQ(a.min, -5);
    EXPECT_FLOAT_EQ(a.max, 40);
    EXPECT_EQ(a.skip, 3);
    EXPECT_NE(err.find("constant text is cut to 9"), std::string::npos) << err;
    EXPECT_NE(err.find("symbol file is cut to 39"), std::string::npos) << err;

    // A format past the field is cut (and then checked).
    CaptureStderr();
    RAW_parse_format(&a, longfmt.c_str());
    err = GetCapturedStderr();
    EXPECT_STREQ(a.format, "");
    EXPECT_NE(err.find("cut to 59"), std::string::npos) << err;
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
}

TEST_F(RawAttribs, ResourceAttributesOnlyWhenTheResourceIsSet) {
    RAW_attribs a;
    RAW_init_attrib(&a);
    a.attrib.color = 7;
    RAW_attribs before = a;
    RAW_parse_format(&a, "rs=no_such_resource");
    EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);

    RES_put("my_attr", "blue:w3");
    RAW_parse_format(&a, "rs=my_attr");
    EXPECT_EQ(a.attrib.color, CLR_get_ind("blue"));
    EXPECT_FLOAT_EQ(a.attrib.width, 3);
}

TEST_F(RawAttribs, PlotParameters) {
    struct Case {
        const char* param;
        float x, y;
        int marker, bar, skip, line;
        const char* text;
    };
    const Case cases[] = {
        {"ur", 0.012f, 0.02f, 0, -9999, 1, 0, ""},
        {"ul", -0.012f, 0.02f, 0, -9999, 1, 0, ""},
        {"cl", -0.015f, 0, 0, -9999, 1, 0, ""},
        {"cr", 0.015f, 0, 0, -9999, 1, 0, ""},
        {"lc", 0, -0.02f, 0, -9999, 1, 0, ""},
        {"xy=2:-1", 0.024f, -0.02f, 0, -9999, 1, 0, ""},
        {"mark=cld", 0, 0, 1001, -9999, 1, 0, ""},
        {"mark=plus", 0, 0, 2, -9999, 1, 0, ""},
        {"ybar", 0, 0, 0, 0, 1, 0, ""},
        {"ybar5", 0, 0, 0, 5, 1, 0, ""},
        {"yba", 0, 0, 0, 0, 1, 0, ""},
        {"skip=3", 0, 0, 0, -9999, 3, 0, ""},
        {"skip=0", 0, 0, 0, -9999, 1, 0, ""},
        {"line", 0, 0, 0, -9999, 1, 1, ""},
        {"lines", 0, 0, 0, -9999, 1, 0, ""},
        {"text=ABCDEFGHIJKLMN", 0, 0, 0, -9999, 1, 0, "ABCDEFGHI"},
        {"lab=2,fill=sol", 0, 0, 0, -9999, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        reset_all();
        RES_put("plot_param", c.param);
        CaptureStderr();
        EXPECT_EQ(RAW_plot_param(), 0);
        GetCapturedStderr();
        const RAW_attribs& b = RAW_base_attribs();
        EXPECT_FLOAT_EQ(b.x, c.x);
        EXPECT_FLOAT_EQ(b.y, c.y);
        EXPECT_EQ(b.marker, c.marker);
        EXPECT_EQ(b.bar, c.bar);
        EXPECT_EQ(b.skip, c.skip);
        EXPECT_EQ(b.line, c.line);
        EXPECT_STREQ(b.text, c.text);
    }
}

// Contour, vector and station settings share one record type, each kind
// its own record: a setter of one kind leaves the other kinds' settings.
TEST_F(RawAttribs, PlotKindsKeepTheirOwnSettings) {
    struct Case {
        const char* name;
        void (*set)();
        float cont_intrvl, vect_intrvl, raw_intrvl;
        float cont_base;
        int cont_type, vect_type;
    };
    const Case cases[] = {
        {"CONT_set_intrvl", [] { CONT_set_intrvl(5); }, 5, M, M, M, ZOR_MISS, ZOR_MISS},
        {"VECT_set_intrvl", [] { VECT_set_intrvl(6); }, M, 6, M, M, ZOR_MISS, ZOR_MISS},
        {"RAW_set_intrvl", [] { RAW_set_intrvl(7); }, M, M, 7, M, ZOR_MISS, ZOR_MISS},
        {"VECT_set_base", [] { VECT_set_base(8); }, M, M, M, M, ZOR_MISS, ZOR_MISS},
        {"CONT_set_base", [] { CONT_set_base(9); }, M, M, M, 9, ZOR_MISS, ZOR_MISS},
        {"CONT_set_type", [] { CONT_set_type(12); }, M, M, M, M, 12, ZOR_MISS},
        {"VECT_set_type", [] { VECT_set_type(22); }, M, M, M, M, ZOR_MISS, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        c.set();
        EXPECT_FLOAT_EQ(CONT_get_intrvl(), c.cont_intrvl);
        EXPECT_FLOAT_EQ(VECT_get_intrvl(), c.vect_intrvl);
        EXPECT_FLOAT_EQ(RAW_get_intrvl(), c.raw_intrvl);
        EXPECT_FLOAT_EQ(CONT_get_base(), c.cont_base);
        EXPECT_EQ(CONT_get_type(), c.cont_type);
        EXPECT_EQ(VECT_get_type(), c.vect_type);
    }
    // The scale of the item being drawn, against the other kinds' scales.
    reset_all();
    CONT_set_scale(3);
    VECT_set_scale(4);
    EXPECT_FLOAT_EQ(RAW_get_scale(), 1);
}

TEST_F(RawAttribs, NumberFormats) {
    struct Case {
        const char* fmt;
        float value;
        bool integer;
        const char* expect;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"", 21.5f, false, "22"},
        {"", 7.9f, true, "7"},
        {"", -7.9f, true, "-7"},
        {"%z.1f", 0.5f, false, ".5"},
        {"%z.1f", -0.5f, false, "-.5"},
        {"%z.1f", 10.5f, false, "10.5"},
        {"%z.0f", 0.2f, false, "0"},
        {"%.1f", 7.9f, true, "7.0"},
        {"%d", 21.9f, false, "21"},
        {"%05.1f%%", 3.25f, false, "003.2%"},
        {"%x", 255, true, "ff"},
        {"%s", 1, false, "1"},
        {"%n", 1, false, "1"},
        {"%f%f", 1, false, "1"},
        // A refused whole-number format leaves the built-in one for a real.
        {"%d%d", 2.7f, false, "3"},
        {"%x%q", 2.7f, false, "3"},
        {"%ld", 12.5f, false, "12"},
        {"%d", 1e30f, false, ""},
        {"%f", inf, false, ""},
        {"%f", M, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(RAW_format_value(c.fmt, c.value, c.integer), c.expect);
    }
    // Whole numbers as the C library writes them: half to even, however
    // large; but a negative value that rounds to zero is "0", never "-0".
    for (float v : {0.5f, 1.5f, 2.5f, -0.5f, -2.5f, -0.4f, -0.0f, 0.0f, 0.49999997f, 99.5f, -99.5f, 8388607.5f,
                    16777217.0f, -3e14f, 7e14f, 2e15f, 3e38f}) {
        char want[64];
        std::snprintf(want, sizeof want, "%.0f", static_cast<double>(v));
        if (std::string(want) == "-0") want[0] = '0', want[1] = '\0';
        for (const char* fmt : {"", "%.0f", "%1.0f"}) EXPECT_EQ(RAW_format_value(fmt, v, false), want) << v << fmt;
    }
    for (const char* fmt : {"%5.1f", "%-5.1f|", "%.1f"})
        EXPECT_EQ(RAW_format_value(fmt, -0.0001f, false).find('-'), std::string::npos) << fmt;
    // The formatter itself keeps that rule for finite values: "-inf" and
    // "-nan" hold no digit and are not a value rounding to zero.
    const double dinf = std::numeric_limits<double>::infinity(), dnan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* fmt;
        double v;
        const char* expect;
    } printed[] = {
        {"%5.1f", -0.04, "  0.0"}, {"%5.1f", -dinf, " -inf"}, {"%.1f", -dnan, "-nan"},
        {"%.0f", -dinf, "-inf"},   {"%.0f", dinf, "inf"},
    };
    for (const auto& c : printed) {
        RAW_number_format nf;
        ASSERT_TRUE(RAW_number_parse(c.fmt, false, &nf)) << c.fmt;
        char buf[64];
        ASSERT_TRUE(RAW_number_print(nf, c.v, buf, sizeof buf)) << c.fmt;
        EXPECT_STREQ(buf, c.expect) << c.fmt << " " << c.v;
    }
    CaptureStderr();
    EXPECT_EQ(RAW_set_format("%s"), -1);
    EXPECT_STREQ(RAW_get_format(), "");
    EXPECT_NE(GetCapturedStderr().find("RAW_set_format: Number format refused"), std::string::npos);
    EXPECT_EQ(RAW_set_format("%6.2f"), 0);
    EXPECT_STREQ(RAW_get_format(), "%6.2f");
}

// The set-up of a plot draws into a PostScript file of its own.
class RawPlotInit : public RawAttribs {
  protected:
    std::string dir;
    void SetUp() override {
        RawAttribs::SetUp();
        dir = zor_test::make_temp_dir("zor_rawplt_");
        ASSERT_FALSE(dir.empty());
        FLAG_resetplot(1);
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(gopen_ws(1, (dir + "/p.ps").c_str(), DEV_POSTSCRIPT), 0);
        Domain d;
        DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
        MAP_setup(&d);
    }
    void TearDown() override {
        gclose_ws(1);
        gclose_gks();
        RawAttribs::TearDown();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
};

TEST_F(RawPlotInit, AlignmentFollowsTheOffsetUnlessAFormatNamesOne) {
    struct Case {
        const char* param;
        const char* format;  // plot_format; nullptr unset
        int hor, vert, type;
        float x;
    };
    const Case cases[] = {
        {"ur", nullptr, 1, 3, 1, 0.012f},
        {"ul", nullptr, 3, 3, 1, -0.012f},
        {"uc", nullptr, 2, 3, 1, 0},
        {"ul", "ta=rb", 3, 5, 1, -0.012f},
        {"ur", "ta=rb", 3, 5, 1, 0.012f},
        {"", "xy=-1 2:cbarb", 3, 3, 33, -0.012f},
        {"", "ta=lt:%4.1f", 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " / " + (c.format ? c.format : "-"));
        RES_put("plot_param", c.param);
        if (c.format != nullptr) RES_put("plot_format", c.format);
        else RES_put("plot_format", nullptr);
        ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
        const RAW_attribs& b = RAW_base_attribs();
        EXPECT_EQ(b.hor, c.hor);
        EXPECT_EQ(b.vert, c.vert);
        EXPECT_EQ(b.type, c.type);
        EXPECT_FLOAT_EQ(b.x, c.x);
        int h = 0, v = 0;
        GPH_get_text_align(&h, &v);
        EXPECT_EQ(h, c.hor);
        EXPECT_EQ(v, c.vert);
    }
}

TEST_F(RawPlotInit, BandsLimitsAndSwitches) {
    RES_put("con_base", ">0,<100");
    RES_put("con_interval", "10");
    Gattribs a;
    ATTRIB_init(&a);
    a.color = 3;
    ASSERT_EQ(RAW_plot_init(&a, 2), 0);
    const RAW_attribs& b = RAW_base_attribs();
    EXPECT_FLOAT_EQ(b.min, 0);
    EXPECT_FLOAT_EQ(b.max, 100);
    EXPECT_FLOAT_EQ(b.base, 0);
    EXPECT_FLOAT_EQ(b.intrvl, 10);
    EXPECT_FLOAT_EQ(b.scale, 2);
    EXPECT_EQ(b.attrib.color, 3);
    EXPECT_EQ(CONT_get_type(), 15);
    EXPECT_FLOAT_EQ(CONT_get_base(), 0);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 10);
    Gattribs band;
    for (float v : {0.0f, 50.0f, 100.0f}) {
        CONT_get_fill_attrib(v, &band);
        EXPECT_GE(band.color, 0) << v;
    }
    for (float v : {-0.1f, 100.1f}) {
        CONT_get_fill_attrib(v, &band);
        EXPECT_EQ(band.color, -1) << v;
    }

    // Bad words cost a warning.
    RES_put("con_base", "abc,5");
    RES_put("con_interval", "-2");
    CaptureStderr();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    std::string err = GetCapturedStderr();
    EXPECT_FLOAT_EQ(RAW_base_attribs().base, 5);
    EXPECT_EQ(RAW_base_attribs().intrvl, M);
    EXPECT_NE(err.find("Not a number in con_base"), std::string::npos) << err;
    EXPECT_NE(err.find("A positive con_interval expected"), std::string::npos) << err;

    // Switched off: nothing is set up.
    FLAG_set(FL_plot_type, 99);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), -1);
    FLAG_set(FL_plot_type, -9999);
    FLAG_setplot(12, 0);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), -1);
}


// --------------------------------------------------------------- drawing

// One drawn record with the state it was drawn in.
struct Drawn {
    std::string key;  // "PL", "FA", "PM", "TE"
    std::vector<std::pair<double, double>> pts;
    std::string text;
    double height = 0;  // text height
    int hor = 0, ver = 0, colour = -1, marker = 0;
};

// Station items drawn onto a text metafile over the map of a domain 10
// degrees high, each under a message naming it; the records per message.
class RawDrawn : public RawAttribs {
  protected:
    std::string dir, file;
    float V = 0;
    void SetUp() override {
        RawAttribs::SetUp();
        dir = zor_test::make_temp_dir("zor_rawdraw_");
        ASSERT_FALSE(dir.empty());
        file = dir + "/d.meta";
        FLAG_resetplot(1);
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(gopen_ws(1, file.c_str(), DEV_METAFILE), 0);
        Domain d;
        DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
        MAP_setup(&d);
        V = MAP_get_vert();
    }
    void TearDown() override {
        if (gchk_graphics()) {
            gclose_ws(1);
            gclose_gks();
        }
        RawAttribs::TearDown();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // Draws one item at the station (lat, lon) under the message `label`.
    int item(const std::string& label, float lat, float lon, int type, float v0, float v1, const char* text,
             const char* format, RAW_data* out = nullptr) {
        gmessage(1, label.c_str());
        float x, y;
        MAP_tran(lat, lon, &x, &y);
        RAW_data d;
        d.type = 1;
        RAW_data_init(&d);
        float v[2] = {v0, v1};
        RAW_set(&d, x, y, type, format, text, v);
        int r = RAW_plot_data(&d);
        if (out != nullptr) *out = d;
        return r;
    }
    std::map<std::string, std::vector<Drawn>> records() {
        gclose_ws(1);
        gclose_gks();
        zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(file));
        EXPECT_EQ(m.error, "");
        std::map<std::string, std::vector<Drawn>> out;
        std::map<std::string, double> state;
        int hor = 0, ver = 0;
        std::string label;
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "ME") {
                label = r.text;
                out[label];
                continue;
            }
            if (r.key == "TE_ALGN" && r.numbers.size() == 2) {
                hor = static_cast<int>(r.numbers[0]);
                ver = static_cast<int>(r.numbers[1]);
            } else if (!r.numbers.empty()) {
                state[r.key] = r.numbers[0];
            }
            if (r.key != "PL" && r.key != "FA" && r.key != "PM" && r.key != "TE") continue;
            Drawn d;
            d.key = r.key;
            d.pts = r.points;
            d.text = r.text;
            d.height = state["TE_HGHT"];
            d.hor = hor;
            d.ver = ver;
            d.colour = static_cast<int>(state[r.key + "_CLR"]);
            d.marker = static_cast<int>(state["PM_TYPE"]);
            out[label].push_back(d);
        }
        return out;
    }
};

int count_of(const std::vector<Drawn>& ds, const std::string& key) {
    int n = 0;
    for (const Drawn& d : ds) n += d.key == key;
    return n;
}

// The centre and radius of a closed 13-point circle.
bool circle_of(const Drawn& d, double* cx, double* cy, double* r) {
    if (d.pts.size() != 13) return false;
    *cx = *cy = 0;
    for (size_t i = 0; i < 12; i++) {
        *cx += d.pts[i].first / 12;
        *cy += d.pts[i].second / 12;
    }
    *r = std::hypot(d.pts[0].first - *cx, d.pts[0].second - *cy);
    return true;
}

TEST_F(RawDrawn, NumbersTextsAndMarkers) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    const float M_ = M;
    struct Case {
        const char* label;
        int type;
        float v0;
        const char* text;
        const char* format;
        int result;
        const char* drawn;   // the text drawn, nullptr for none
        double dx, dy;       // its offset from the station, in V
        double height;       // in V
        int hor;
    };
    const Case cases[] = {
        {"plain", 2, 21.4f, "", "", 0, "21", 0, 0, 0.018, 2},
        {"xy", 2, 21.4f, "", "xy=-1 2", 0, "21", -0.012, 0.04, 0.018, 3},
        {"half", 2, 21.4f, "", "sc=0.5:xy=-1 2", 0, "21", -0.006, 0.02, 0.009, 3},
        {"ur", 2, 21.4f, "", "ur", 0, "21", 0.012, 0.02, 0.018, 1},
        {"lc", 3, M_, "RA", "lc", 0, "RA", 0, -0.02, 0.018, 2},
        {"z+", 2, 0.5f, "", "%z.1f", 0, ".5", 0, 0, 0.018, 2},
        {"z-", 2, -0.5f, "", "%z.1f", 0, "-.5", 0, 0, 0.018, 2},
        {"z10", 2, 10.5f, "", "%z.1f", 0, "10.5", 0, 0, 0.018, 2},
        {"int", 5, 7.9f, "", "", 0, "7", 0, 0, 0.018, 2},
        {"int-", 5, -7.9f, "", "", 0, "-7", 0, 0, 0.018, 2},
        {"nothing", 2, M_, "", "", 0, nullptr, 0, 0, 0, 0},
        {"not a number", 2, std::nanf(""), "", "", 0, nullptr, 0, 0, 0, 0},
        {"infinite int", 5, std::numeric_limits<float>::infinity(), "", "", 0, nullptr, 0, 0, 0, 0},
        {"constant", 2, 3, "", "tx=X", 0, "X", 0, 0, 0.018, 2},
        {"bad format", 2, 3, "", "%s", 0, "3", 0, 0, 0.018, 2},
        // Drawing limits of the plot, 10 to 20 (set before these items).
        {"below min", 2, 5, "", "", -1, nullptr, 0, 0, 0, 0},
        {"within", 2, 15, "", "", 0, "15", 0, 0, 0.018, 2},
        {"above max", 2, 25, "", "", -1, nullptr, 0, 0, 0, 0},
        {"missing passes", 2, M_, "RA", "", 0, "RA", 0, 0, 0.018, 2},
    };
    RAW_data z;
    for (const Case& c : cases) {
        if (std::string(c.label) == "below min") RAW_set_range(20, 10);
        RAW_data d;
        EXPECT_EQ(item(c.label, 40, -100, c.type, c.v0, M, c.text, c.format, &d), c.result) << c.label;
        if (std::string(c.label) == "z-") z = d;
    }
    // The "z" value's text goes into the item.
    EXPECT_STREQ(z.data, "-.5");
    auto recs = records();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Drawn>& ds = recs[c.label];
        if (c.drawn == nullptr) {
            EXPECT_TRUE(ds.empty());
            continue;
        }
        ASSERT_EQ(ds.size(), 1u);
        EXPECT_EQ(ds[0].key, "TE");
        EXPECT_EQ(ds[0].text, c.drawn);
        EXPECT_NEAR(ds[0].pts[0].first, c.dx * V, 1e-4);
        EXPECT_NEAR(ds[0].pts[0].second, 40 + c.dy * V, 1e-4);
        EXPECT_NEAR(ds[0].height, c.height * V, 1e-4);
        EXPECT_EQ(ds[0].hor, c.hor);
        EXPECT_EQ(ds[0].ver, 3);
    }
}

TEST_F(RawDrawn, MarkersCloudsAndSymbols) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    // A marker instead of the value when the item has a value or a text.
    item("mark value", 40, -100, 2, 3, M, "", "mk=circle");
    item("mark text", 40, -100, 3, M, M, "RA", "mk=7");
    // With neither, the item's own drawing: a calm circle.
    item("mark calm", 40, -100, 33, M, 0, "", "mk=circle");
    item("mark item", 40, -100, 4, M, M, "tri", "");
    item("cloud", 40, -100, 31, M, M, "4", "");
    item("symbol", 40, -100, 36, M, M, "RA", "");
    item("no symbol", 40, -100, 36, M, M, "", "");
    auto recs = records();
    ASSERT_EQ(recs["mark value"].size(), 1u);
    EXPECT_EQ(recs["mark value"][0].key, "PM");
    EXPECT_EQ(recs["mark value"][0].marker, 4);
    ASSERT_EQ(recs["mark text"].size(), 1u);
    EXPECT_EQ(recs["mark text"][0].marker, 7);
    ASSERT_EQ(recs["mark calm"].size(), 1u);
    EXPECT_EQ(recs["mark calm"][0].key, "PL");
    ASSERT_EQ(recs["mark item"].size(), 1u);
    EXPECT_EQ(recs["mark item"][0].marker, 7);
    // The sky-cover code 4: the outline and the filled east half, radius
    // 0.01 V.
    const std::vector<Drawn>& cl = recs["cloud"];
    EXPECT_EQ(count_of(cl, "PL"), 1);
    EXPECT_EQ(count_of(cl, "FA"), 1);
    for (const Drawn& d : cl) {
        double cx, cy, r;
        if (d.key != "PL") continue;
        ASSERT_TRUE(circle_of(d, &cx, &cy, &r));
        EXPECT_NEAR(cx, 0, 1e-4);
        EXPECT_NEAR(cy, 40, 1e-4);
        EXPECT_NEAR(r, 0.01 * V, 1e-4);
    }
    // The symbol: 0.03 V across, centred on the station.
    ASSERT_FALSE(recs["symbol"].empty());
    for (const Drawn& d : recs["symbol"])
        for (auto [x, y] : d.pts) {
            EXPECT_LE(std::fabs(x), 0.015 * V + 1e-4);
            EXPECT_LE(std::fabs(y - 40), 0.015 * V + 1e-4);
        }
    EXPECT_TRUE(recs["no symbol"].empty());
}

TEST_F(RawDrawn, MarkerParameterAndSkyCoverMarker) {
    RES_put("plot_param", "mark=cld");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    item("value", 40, -100, 2, 3, M, "", "");
    item("none", 40, -100, 2, M, M, "", "");
    auto recs = records();
    ASSERT_EQ(recs["value"].size(), 1u);
    double cx, cy, r;
    ASSERT_TRUE(circle_of(recs["value"][0], &cx, &cy, &r));
    EXPECT_NEAR(r, 0.01 * V, 1e-4);
    EXPECT_TRUE(recs["none"].empty());
}

TEST_F(RawDrawn, WindsAndTracks) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Case {
        const char* label;
        int type;
        float dir, spd;
        double calm;    // radius of the calm circle in V, 0 none
        double dot;     // radius of the dot first drawn, 0 none
        double offset;  // staff offset in V; -1 no barb
    };
    const Case cases[] = {
        {"cbarb", 33, 270, 15, 0, 0, 0.01},   {"dbarb", 34, 270, 15, 0, 0.003, 0.003},
        {"wbarb", 32, 270, 15, 0, 0, 0},      {"cbarb calm", 33, 270, 0, 0.013, 0, -1},
        {"dbarb calm", 34, 270, 0, 0.006, 0.003, -1}, {"wbarb calm", 32, 270, 0, 0.003, 0, -1},
        {"no direction", 33, M, 15, 0, 0, -1},
        {"not a number", 33, std::nanf(""), std::nanf(""), 0, 0, -1},
    };
    for (const Case& c : cases) item(c.label, 40, -100, c.type, c.dir, c.spd, "", "");
    item("vbarb", 40, -100, 35, 270, 50, "", "");
    item("track", 40, -100, 23, 270, 20, "", "");
    item("track calm", 40, -100, 23, 270, 0, "", "");
    auto recs = records();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Drawn>& ds = recs[c.label];
        size_t k = 0;
        double cx, cy, r;
        if (c.dot > 0) {
            ASSERT_GT(ds.size(), k);
            ASSERT_TRUE(circle_of(ds[k++], &cx, &cy, &r));
            EXPECT_NEAR(r, c.dot * V, 1e-4);
        }
        if (c.calm > 0) {
            ASSERT_EQ(ds.size(), k + 1);
            ASSERT_TRUE(circle_of(ds[k], &cx, &cy, &r));
            EXPECT_NEAR(r, c.calm * V, 1e-4);
            continue;
        }
        if (c.offset < 0) {
            EXPECT_EQ(ds.size(), k);
            continue;
        }
        // A west wind of 15: the staff 0.05 V long toward the west from the
        // offset, one full barb and one half barb.
        ASSERT_EQ(ds.size(), k + 3);
        EXPECT_NEAR(ds[k].pts[0].first, -c.offset * V, 1e-4);
        EXPECT_NEAR(ds[k].pts[1].first, -0.05 * V, 1e-4);
        EXPECT_NEAR(ds[k].pts[1].second, 40, 1e-4);
        EXPECT_NEAR(ds[k + 1].pts[1].second - 40, 0.5 * 0.05 * V, 1e-4);   // full barb
        EXPECT_NEAR(ds[k + 2].pts[1].second - 40, 0.25 * 0.05 * V, 1e-4);  // half barb
    }
    // An arrow of 50 knots from the west: 0.926 units long with its head.
    const std::vector<Drawn>& vb = recs["vbarb"];
    ASSERT_EQ(vb.size(), 3u);
    EXPECT_NEAR(vb[0].pts[1].first - vb[0].pts[0].first, 50 * 1.852 / 100, 1e-4);
    // The two-hour track: the line, four ticks and a head.
    const std::vector<Drawn>& tr = recs["track"];
    ASSERT_EQ(tr.size(), 7u);
    const double len = MAP_factor(MAP_get_clat(), MAP_get_clon()) * 20 * 1.852 * 2 / 100;
    EXPECT_NEAR(tr[0].pts[1].first - tr[0].pts[0].first, len, 1e-4);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(tr[1 + i].pts[0].first, i * len / 4, 1e-4) << i;
    EXPECT_TRUE(recs["track calm"].empty());
}

// While measuring, the room of every item is its own, in whatever order
// the items of the stations follow one another: the look an item takes at
// the first station (its attributes and plot format over the plot's) is
// taken again for it at the others, never for another item, and never
// after the plot's own attributes or the graphics attributes changed. The
// room each item has when measured alone is the yardstick.
TEST_F(RawDrawn, RoomWhileMeasuringIsEachItemsOwn) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Item {
        int type;
        float v0, v1;
        const char* text;
        const char* format;
        int colour = -9999;  // the item's own colour
    };
    const Item items[] = {
        {2, 72, M, "", "ul"},       {2, 60, M, "", "ll:hi=2"}, {2, 1.25f, M, "", "lr:fm=%4.2f:co=red"},
        {32, 270, 15, "", ""},      {3, M, M, "RA", "ur:te=2"}, {2, 8, M, "", "tx=X"},
        {2, 5, M, "", "mk=circle"}, {2, 3, M, "", "", -1},
    };
    const float stations[][2] = {{40, -100}, {41.5f, -97}, {38, -103}};
    struct Room {
        int got;
        Glim box;
    };
    auto room = [&](const Item& it, const float* at) {
        float x, y;
        MAP_tran(at[0], at[1], &x, &y);
        RAW_data d;
        d.type = 1;
        RAW_data_init(&d);
        float v[2] = {it.v0, it.v1};
        RAW_set(&d, x, y, it.type, it.format, it.text, v);
        d.attr.color = it.colour;
        Room r{0, {0, 0, 0, 0}};
        r.got = RAW_item_room(&d, &r.box);
        return r;
    };
    // Each item alone, measuring off, at every station.
    auto alone = [&] {
        std::vector<Room> out;
        for (const auto& at : stations)
            for (const Item& it : items) out.push_back(room(it, at));
        return out;
    };
    auto expect_same = [](const Room& got, const Room& want, const std::string& what) {
        EXPECT_EQ(got.got, want.got) << what;
        if (got.got <= 0 || want.got <= 0) return;
        EXPECT_EQ(got.box.x_min, want.box.x_min) << what;
        EXPECT_EQ(got.box.x_max, want.box.x_max) << what;
        EXPECT_EQ(got.box.y_min, want.box.y_min) << what;
        EXPECT_EQ(got.box.y_max, want.box.y_max) << what;
    };
    const size_t n = std::size(items);
    const std::vector<Room> want = alone();
    ASSERT_EQ(want[0].got, 2);      // a text
    EXPECT_EQ(want[3].got, 1);      // a barb
    EXPECT_EQ(want[n - 1].got, 0);  // no colour: no room
    EXPECT_NE(want[0].box.y_min, want[1].box.y_min);

    RAW_measure(1);
    // Station by station, the items forwards and then backwards.
    for (int pass = 0; pass < 2; pass++)
        for (size_t s = 0; s < std::size(stations); s++)
            for (size_t k = 0; k < n; k++) {
                const size_t i = pass == 0 ? k : n - 1 - k;
                expect_same(room(items[i], stations[s]), want[s * n + i],
                            "pass " + std::to_string(pass) + " station " + std::to_string(s) + " item " +
                                std::to_string(i));
            }
    // The graphics attributes set by another between two items.
    RAW_attribs other = RAW_base_attribs();
    other.attrib.height = 3;
    RAW_set_attribs(&other);
    expect_same(room(items[0], stations[1]), want[n + 0], "after other attributes");
    // The plot's own attributes changed: a marker for every value.
    RAW_set_marker(4);
    RAW_measure(0);
    const std::vector<Room> marked = alone();
    EXPECT_NE(marked[0].box.x_max, want[0].box.x_max);
    RAW_measure(1);
    room(items[0], stations[0]);
    RAW_set_marker(0);
    expect_same(room(items[0], stations[0]), want[0], "marker taken away");
    RAW_set_marker(4);
    for (size_t k = 0; k < n; k++) expect_same(room(items[k], stations[2]), marked[2 * n + k], "marked");
    RAW_measure(0);
    RAW_set_marker(0);
}

// A text that would stand on its station's point where figures of the
// station were noted goes beside them, level with the station: left of
// them, or right where a barb reaches further left; clear of them by more
// than the fifth of its height that strokes keep off it. A text with a
// position word, one clear of the figures (a circle well above), one at a
// station without figures and one after the figures are forgotten stay.
TEST_F(RawDrawn, TextOnTheStationPointGoesBesideItsFigures) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Figure {
        int type;
        float v0, v1;
        const char* text;
        const char* format;
    };
    const Figure cloud{31, M, M, "4", ""}, west{32, 270, 25, "", ""}, east{32, 90, 25, "", ""},
        symbol{36, M, M, "RA", ""}, cloud_above{31, M, M, "4", "xy=0 2"};
    enum Where { kStays, kLeft, kRight };
    const struct {
        const char* what;
        std::vector<Figure> figures;
        const char* format;  // of the text
        float lat;           // of the text's station (the figures' is 40)
        Where where;
    } cases[] = {
        {"no figures", {}, "", 40, kStays},
        {"sky cover", {cloud}, "", 40, kLeft},
        {"sky cover, cc", {cloud}, "cc", 40, kLeft},
        {"barb from the west", {west}, "", 40, kRight},
        {"barb from the east", {east}, "", 40, kLeft},
        {"sky cover, symbol, barb from the west", {cloud, symbol, west}, "", 40, kRight},
        {"sky cover well above", {cloud_above}, "", 40, kStays},
        {"a position word", {cloud}, "ul", 40, kStays},
        {"another station", {cloud}, "", 42, kStays},
    };
    auto at = [&](float lat, int type, float v0, float v1, const char* text, const char* format) {
        float x, y;
        MAP_tran(lat, -100, &x, &y);
        RAW_data d;
        d.type = 1;
        RAW_data_init(&d);
        float v[2] = {v0, v1};
        RAW_set(&d, x, y, type, format, text, v);
        return d;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RAW_point_figures(-1);
        RAW_measure(1);
        RAW_point_figures(1);
        Glim fig{1e9f, -1e9f, 1e9f, -1e9f};
        for (const Figure& f : c.figures) {
            RAW_data d = at(40, f.type, f.v0, f.v1, f.text, f.format);
            Glim b;
            ASSERT_EQ(RAW_item_room(&d, &b), 1);
            fig = Glim{std::min(fig.x_min, b.x_min), std::max(fig.x_max, b.x_max), std::min(fig.y_min, b.y_min),
                       std::max(fig.y_max, b.y_max)};
        }
        RAW_point_figures(0);
        RAW_data text = at(c.lat, 2, 47, M, "", c.format);
        Glim box, alone;
        ASSERT_EQ(RAW_item_room(&text, &box), 2);
        RAW_measure(0);
        RAW_point_figures(-1);
        ASSERT_EQ(RAW_item_room(&text, &alone), 2);
        const float h = box.y_max - box.y_min;
        if (c.where == kStays) {
            EXPECT_NEAR(box.x_min, alone.x_min, 1e-4f);
            EXPECT_NEAR(box.y_min, alone.y_min, 1e-4f);
            continue;
        }
        EXPECT_NEAR((box.y_min + box.y_max) / 2, text.y, 0.05f * h) << "level with the station";
        if (c.where == kLeft) {
            EXPECT_LT(box.x_max, std::min(fig.x_min, text.x) - 0.25f * h);
            EXPECT_GT(box.x_max, std::min(fig.x_min, text.x) - h) << "next to them";
        } else {
            EXPECT_GT(box.x_min, std::max(fig.x_max, text.x) + 0.25f * h);
            EXPECT_LT(box.x_min, std::max(fig.x_max, text.x) + h);
        }
    }
    // Drawn where it was measured.
    RAW_point_figures(-1);
    RAW_measure(1);
    RAW_point_figures(1);
    RAW_data c = at(40, cloud.type, cloud.v0, cloud.v1, cloud.text, cloud.format);
    Glim b;
    RAW_item_room(&c, &b);
    RAW_point_figures(0);
    RAW_data t = at(40, 2, 47, M, "", "");
    Glim room;
    RAW_item_room(&t, &room);
    RAW_measure(0);
    item("cloud", 40, -100, cloud.type, cloud.v0, cloud.v1, cloud.text, cloud.format);
    item("value", 40, -100, 2, 47, M, "", "");
    auto recs = records();
    ASSERT_EQ(recs["value"].size(), 1u);
    const Drawn& v = recs["value"][0];
    EXPECT_EQ(v.hor, 3);
    EXPECT_NEAR(v.pts.at(0).first, room.x_max, 0.2 * (room.y_max - room.y_min));
    EXPECT_NEAR(v.pts.at(0).second, t.y, 1e-4);
}

// Texts that would stand on the point of a station with a sky-cover
// circle: two of them never share a place (nor a third), and none is set
// on the circle of a station beside it, which stands just where the first
// would go, where a free place is left. The drawing sets each text where
// the measuring did, in whatever order the texts come.
TEST_F(RawDrawn, TextsSetBesideTakeFreePlaces) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    float x, y;
    MAP_tran(40, -100, &x, &y);
    auto data = [](float px, float py, int type, float v0, const char* text) {
        RAW_data d;
        d.type = 1;
        RAW_data_init(&d);
        float v[2] = {v0, M};
        RAW_set(&d, px, py, type, "", text, v);
        return d;
    };
    auto apart = [](const Glim& a, const Glim& b) {
        return a.x_max <= b.x_min || b.x_max <= a.x_min || a.y_max <= b.y_min || b.y_max <= a.y_min;
    };
    const float values[] = {47, 12, 5};
    // Where each text goes with the circle of its station alone.
    auto measure = [&](const std::vector<Gpt>& circles, int n, std::vector<Glim>* circle_boxes) {
        RAW_point_figures(-1);
        RAW_measure(1);
        RAW_point_figures(1);
        circle_boxes->clear();
        for (const Gpt& c : circles) {
            RAW_data d = data(c.x, c.y, 31, M, "4");
            Glim b;
            EXPECT_EQ(RAW_item_room(&d, &b), 1);
            circle_boxes->push_back(b);
        }
        RAW_point_figures(0);
        std::vector<Glim> boxes;
        for (int k = 0; k < n; k++) {
            RAW_data t = data(x, y, 2, values[k], "");
            Glim b;
            EXPECT_EQ(RAW_item_room(&t, &b), 2);
            boxes.push_back(b);
        }
        RAW_measure(0);
        return boxes;
    };
    std::vector<Glim> circles;
    const std::vector<Glim> own = measure({{x, y}}, 3, &circles);
    for (size_t i = 0; i < own.size(); i++) {
        EXPECT_TRUE(apart(own[i], circles[0])) << i;
        for (size_t j = 0; j < i; j++) EXPECT_TRUE(apart(own[i], own[j])) << i << " on " << j;
    }
    // A station beside it whose circle stands where the first text went.
    const Glim first = own[0];
    const Gpt other{(first.x_min + first.x_max) / 2, (first.y_min + first.y_max) / 2};
    const std::vector<Glim> two = measure({{x, y}, other}, 2, &circles);
    for (const Glim& t : two) {
        EXPECT_TRUE(apart(t, circles[0]));
        EXPECT_TRUE(apart(t, circles[1])) << "on the circle of the station beside";
    }
    EXPECT_TRUE(apart(two[0], two[1]));
    // Drawn last text first: each where it was measured.
    for (int k = 1; k >= 0; k--) {
        gmessage(1, ("value" + std::to_string(k)).c_str());
        RAW_data t = data(x, y, 2, values[k], "");
        RAW_plot_data(&t);
    }
    auto recs = records();
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const auto& v = recs["value" + std::to_string(k)];
        ASSERT_EQ(v.size(), 1u);
        const float at = v[0].hor == 3 ? two[k].x_max : two[k].x_min;
        EXPECT_NEAR(v[0].pts.at(0).first, at, 0.2 * (two[k].y_max - two[k].y_min));
        EXPECT_NEAR(v[0].pts.at(0).second, (two[k].y_min + two[k].y_max) / 2, 0.2 * (two[k].y_max - two[k].y_min));
    }
}

// Which items may draw a mark at their station (the figures a value on
// the station's point keeps clear of): by plot type, by the words of
// their format, and for every item where the plot's parameters draw a
// marker at each station.
TEST_F(RawDrawn, ItemsThatMayDrawMarks) {
    const struct {
        const char* param;  // plot_param
        int type;
        const char* format;
        int may;
    } cases[] = {
        {"", 2, "", 0},          {"", 2, "ul:%4.1f", 0}, {"", 3, "", 0},       {"", 5, "", 0},
        {"", 2, "mk=circle", 1}, {"", 2, "wbarb", 1},    {"", 31, "", 1},      {"", 36, "", 1},
        {"", 32, "%3.0f", 0},    {"", 35, "", 1},        {"", 31, "tx=X", 0},  {"mark=cld", 2, "", 1},
        {"mark=plus", 3, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + std::to_string(c.type) + " " + c.format);
        RES_put("plot_param", c.param);
        ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
        EXPECT_EQ(RAW_may_mark(c.type, c.format), c.may);
    }
}

TEST_F(RawDrawn, LinesAndBars) {
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    item("first", 40, -100, 2, 1, M, "", "");
    item("pre", 41, -99, 37, M, M, "pre", "");
    item("post", 41, -99, 37, M, M, "post", "");
    item("next", 42, -98, 2, 2, M, "", "");
    item("pair", 40, -100, 37, 42, -96, "", "");
    auto recs = records();
    auto line = [&](const char* label) {
        for (const Drawn& d : recs[label])
            if (d.key == "PL") return d.pts;
        return std::vector<std::pair<double, double>>{};
    };
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(line("pre"), (P{{1, 41}, {0, 40}}));
    EXPECT_TRUE(line("post").empty());
    EXPECT_EQ(line("next"), (P{{2, 42}, {1, 41}}));  // the line the "post" item asked for
    EXPECT_EQ(line("pair"), (P{{0, 40}, {4, 42}}));

}

// Bars go down to the "ybar" line; a new plot forgets the stations of the
// plot before it.
TEST_F(RawDrawn, BarsAndANewPlot) {
    RES_put("plot_param", "ybar38");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    item("bar", 41, -99, 2, 5, M, "", "");
    RES_put("plot_param", "");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    item("pre again", 42, -98, 37, M, M, "pre", "");
    auto recs = records();
    auto line = [&](const char* label) {
        for (const Drawn& d : recs[label])
            if (d.key == "PL") return d.pts;
        return std::vector<std::pair<double, double>>{};
    };
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(line("bar"), (P{{1, 41}, {1, 38}}));
    EXPECT_TRUE(line("pre again").empty());
}

// A value whose own colour does not stand out from the band under it is
// drawn in black or white, whichever stands out from the bands under its
// strokes: "51" in a blue band, its strokes short of the yellow band
// beside it, takes white (8.6:1 on the blue), not black (2.4:1), which a
// box twice as wide as the digits, reaching into the yellow, would take.
TEST_F(RawDrawn, ValueStandsOutFromTheBandUnderItsStrokes) {
    RES_put("color_data", "blue");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    // The colours of the table on the workstation, as a plot's set-up gives them.
    for (int i = 0; i < CLR_get_num(); i++) {
        Gcolr_rep rgb;
        if (CLR_get_rgb(i, &rgb.red, &rgb.green, &rgb.blue) >= 0) gset_colr_rep(1, i, &rgb);
    }
    float x, y;
    MAP_tran(40, -100, &x, &y);
    const float h = 0.018f * V;  // the height of the value
    const float edge = x + 0.9f * h;
    Gpt blue[4] = {{x - 10 * h, y - 5 * h}, {edge, y - 5 * h}, {edge, y + 5 * h}, {x - 10 * h, y + 5 * h}};
    Gpt yellow[4] = {{edge, y - 5 * h}, {x + 10 * h, y - 5 * h}, {x + 10 * h, y + 5 * h}, {edge, y + 5 * h}};
    PLT_cover_fill(4, blue, CLR_get_ind("blue"));
    PLT_cover_fill(4, yellow, CLR_get_ind("yellow"));
    EXPECT_EQ(item("51", 40, -100, 2, 51, M, "", ""), 0);
    auto recs = records();
    ASSERT_EQ(recs["51"].size(), 1u);
    EXPECT_EQ(recs["51"][0].text, "51");
    EXPECT_EQ(recs["51"][0].colour, CLR_get_ind("white"));
}

// Value bands from con_base and con_interval: values from 0 to 100 drawn
// in the colour of their band, others and missing values not at all; a
// wind is banded and limited by its speed.
TEST_F(RawDrawn, BandsColourValuesAndLeaveOutTheRest) {
    RES_put("con_base", ">0,<100");
    RES_put("con_interval", "10");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Case {
        const char* label;
        int type;
        float v0, v1;
        bool drawn;
    };
    const Case cases[] = {
        {"0", 2, 0, M, true},         {"5", 2, 5, M, true},          {"15", 2, 15, M, true},
        {"100", 2, 100, M, true},     {"-1", 2, -1, M, false},       {"101", 2, 101, M, false},
        {"missing", 2, M, M, false},  {"after missing", 2, 5, M, true}, {"wind", 33, 350, 5, true},
        {"fast wind", 33, 10, 150, false},
    };
    for (const Case& c : cases) EXPECT_EQ(item(c.label, 40, -100, c.type, c.v0, c.v1, "", ""), c.drawn ? 0 : -1) << c.label;
    auto recs = records();
    for (const Case& c : cases) EXPECT_EQ(recs[c.label].empty(), !c.drawn) << c.label;
    auto colour = [&](const char* label) { return recs[label].empty() ? -2 : recs[label][0].colour; };
    EXPECT_EQ(colour("0"), colour("5"));
    EXPECT_NE(colour("5"), colour("15"));
    EXPECT_EQ(colour("after missing"), colour("5"));
    EXPECT_EQ(colour("wind"), colour("5"));
}

}  // namespace
