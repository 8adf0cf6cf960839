// City-name plotting: the stations of a small city database drawn by the
// station drawing tool onto a text metafile, chosen by priority and
// selectors, labelled by the plot parameters and coloured by priority.
#include "station/cty_plt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/region.h"
#include "tests/common/meta_records.h"
#include "tests/common/test_util.h"

namespace {

// A text drawn at a place in map units, in a colour.
struct Label {
    std::string text;
    double x, y;
    int colour;
    bool operator==(const Label& o) const {
        return text == o.text && std::fabs(x - o.x) < 1e-3 && std::fabs(y - o.y) < 1e-3;
    }
};

std::ostream& operator<<(std::ostream& os, const Label& l) {
    return os << "{" << l.text << " " << l.x << "," << l.y << "}";
}

struct Picture {
    std::vector<Label> texts;
    int markers = 0;
};

Picture picture_of(const std::string& meta) {
    zor_test::MetaFile m = zor_test::read_meta(meta);
    EXPECT_EQ(m.error, "");
    Picture p;
    int colour = -1;
    for (const zor_test::MetaRecord& r : m.records) {
        if (r.key == "TE_CLR" && !r.numbers.empty()) colour = static_cast<int>(r.numbers[0]);
        if (r.key == "TE") p.texts.push_back({r.text, r.points[0].first, r.points[0].second, colour});
        if (r.key == "PM") p.markers += static_cast<int>(r.points.size());
    }
    return p;
}

class CtyPlot : public testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        dir = zor_test::make_temp_dir("zor_ctyplt_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // Draws the fixture database with the tool; the picture. The map is
    // a latitude-longitude one: x is the longitude plus 100, y the latitude.
    Picture draw(const std::string& resources) {
        std::string out;
        const std::string cmd = zor_test::binary_dir() + "/tests/stn_draw meta " + dir + "/c.meta cities file_path=" +
                                ZOR_SOURCE_DIR "/etc city_file=" ZOR_TEST_DATA "/station/cty_plot.cty " + resources +
                                " </dev/null 2>&1";
        EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << out;
        return picture_of(zor_test::slurp(dir + "/c.meta"));
    }
};

const Label kDen{"KDEN", -4.66, 39.85, 0}, kBdu{"KBDU", -5.23, 40.04, 0}, kPub{"KPUB", -4.5, 38.29, 0},
    kLic{"KLIC", -3.67, 39.27, 0};

TEST_F(CtyPlot, StationsChosenAndLabelled) {
    struct Case {
        const char* resources;
        std::vector<Label> texts;
    };
    const Case cases[] = {
        // Priority 7 is left out at threshold 6.
        {"stat_prior=6", {kDen, kBdu, kLic}},
        {"stat_prior=7", {kDen, kBdu, kPub, kLic}},
        // A selector with a place and a label.
        {"stat_prior=6 identifier=KDEN:39.86:-104.67:Denver_Intl", {{"Denver Intl", -4.67, 39.86, 0}}},
        // A placed selector of a station not in the database comes last.
        {"stat_prior=6 identifier=KXYZ:41:-95:Extra,KDEN", {kDen, {"Extra", 5, 41, 0}}},
        // Stations whose count is 0 are left out with "nzero" only.
        {"stat_prior=6 plot_param=nzero", {kDen, kLic}},
        {"stat_prior=6 plot_param=nzero=0", {kDen, kBdu, kLic}},
        {"stat_prior=6 plot_param=wmo", {{"72565", -4.66, 39.85, 0}, {"72469", -5.23, 40.04, 0}, {"07246", -3.67, 39.27, 0}}},
        {"stat_prior=6 plot_param=num", {{"3", -4.66, 39.85, 0}, {"0", -5.23, 40.04, 0}, {"1", -3.67, 39.27, 0}}},
        {"stat_prior=6 plot_param=wmo,id", {kDen, kBdu, kLic}},
    };
    for (const Case& c : cases) EXPECT_EQ(draw(c.resources).texts, c.texts) << c.resources;
}

TEST_F(CtyPlot, MarkersAndColoursByPriority) {
    Picture p = draw("stat_prior=6 plot_param=mark=plus");
    EXPECT_EQ(p.markers, 3);
    EXPECT_TRUE(p.texts.empty());

    // Priority 1 takes the first fill colour, priority 2 the second.
    p = draw("stat_prior=6 color_fill=red,green,blue");
    ASSERT_EQ(p.texts.size(), 3u);
    FLAG_reset_module();
    RES_reset_module();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    CLR_read_table(nullptr);
    EXPECT_EQ(p.texts[0].colour, CLR_get_ind("red"));
    EXPECT_EQ(p.texts[1].colour, CLR_get_ind("green"));
    ZOR_reset_all();
}

// Within one run, every plot starts without the marker and the colours of
// the plot before it.
TEST(CtyPlotRun, EachPlotStartsFromItsOwnParameters) {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    const std::string dir = zor_test::make_temp_dir("zor_ctyrun_");
    ASSERT_FALSE(dir.empty());
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    RES_put("city_file", ZOR_TEST_DATA "/station/cty_plot.cty");
    RES_put("stat_prior", "6");
    FLAG_resetplot(1);
    CLR_read_table(nullptr);
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, (dir + "/r.meta").c_str(), DEV_METAFILE), 0);
    Domain d;
    DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
    MAP_setup(&d);
    RES_put("plot_param", "mark=plus");
    RES_put("color_fill", "red,green,blue");
    gmessage(1, "first");
    EXPECT_EQ(CTY_plot(), 0);
    RES_reset_module();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    RES_put("city_file", ZOR_TEST_DATA "/station/cty_plot.cty");
    RES_put("stat_prior", "6");
    gmessage(1, "second");
    EXPECT_EQ(CTY_plot(), 0);
    gclose_ws(1);
    gclose_gks();
    const std::string meta = zor_test::slurp(dir + "/r.meta");
    const size_t second = meta.find("ME second");
    ASSERT_NE(second, std::string::npos);
    Picture p = picture_of("ZORMETA\n" + meta.substr(second));
    EXPECT_EQ(p.markers, 0);
    ASSERT_EQ(p.texts.size(), 3u);
    // The colour of color_data for every station.
    EXPECT_EQ(p.texts[0].colour, p.texts[1].colour);
    EXPECT_EQ(p.texts[1].colour, p.texts[2].colour);
    std::string out;
    zor_test::run_command("rm -rf " + dir, &out);
    ZOR_reset_all();
    RES_reset_module();
    FLAG_reset_module();
}

}  // namespace
