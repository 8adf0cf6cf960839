// Station plot attributes and plot-format strings: the words of a format,
// the plot parameters, the set-up of a plot from its resources, and number
// formats.
#include "station/raw_plt.h"
#include "station/raw_plt_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "contour/cont.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "plot/colors.h"
#include "plot/maptran.h"
#include "plot/region.h"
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
        {"%ld", 12.5f, false, "12"},
        {"%d", 1e30f, false, ""},
        {"%f", inf, false, ""},
        {"%f", M, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(RAW_format_value(c.fmt, c.value, c.integer), c.expect);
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
        ASSERT_EQ(gopen_ws(1, (dir + "/p.ps").c_str(), GWS_PS), 0);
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

}  // namespace
