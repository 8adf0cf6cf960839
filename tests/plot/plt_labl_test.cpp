// Corner labels: storage per slot and overlay, appends, label formats and
// the resource "label".
#include "variables/plt_labl.h"
#include "variables/plt_labl_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "contour/cont.h"
#include "contour/vect_plt.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "plot/plt_tool.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class PltLabl : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
        MESS_set(0, 0);
    }
    void TearDown() override { ZOR_reset_all(); }
};

TEST_F(PltLabl, CopyKeepsTextsUpTo68AndCutsLongerOnesWithAWarning) {
    std::string t68(68, 'a'), t69(69, 'b');
    MESS_set(1, M_WARN);
    CaptureStderr();
    PLT_label_up_left(t68.c_str());
    EXPECT_EQ(PLT_get_label(PLT_LABEL_UL, 0), t68);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    PLT_label_up_left(t69.c_str());
    EXPECT_EQ(PLT_get_label(PLT_LABEL_UL, 0), std::string(68, 'b'));
    EXPECT_NE(GetCapturedStderr().find("Label cut to 68 characters: " + t69), std::string::npos);
    // Slot and overlay outside the table give "".
    for (auto [lab, over] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 6}}) EXPECT_STREQ(PLT_get_label(lab, over), "");
    // Overlays get their own rows; a negative overlay stores nothing.
    PLT_set_overlay(2);
    PLT_label_low_right("two");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 2), "two");
    EXPECT_EQ(PLT_get_num_over(), 2);
    PLT_set_overlay(-1);
    PLT_label_low_right("none");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 2), "two");
}

TEST_F(PltLabl, SimpleTypeAppendsOnOneRow) {
    PLT_set_label_type(-1);
    PLT_set_overlay(0);
    PLT_label_up_left("Temperature");
    EXPECT_EQ(PLT_next_overlay(), 1);
    EXPECT_EQ(PLT_get_label_type(), -2);
    PLT_label_up_left("Wind");
    PLT_label_up_left("Height");  // replaces the first append of this overlay
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "Temperature Height");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 1), "");
    PLT_next_overlay();
    PLT_label_up_left("Dew");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "Temperature Height Dew");
    // Length plus position must stay below 60.
    PLT_next_overlay();
    PLT_label_up_left(std::string(60 - 22, 'x').c_str());
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "Temperature Height Dew");
    PLT_label_up_left(std::string(60 - 23, 'x').c_str());
    EXPECT_EQ(std::string(PLT_get_label(PLT_LABEL_UL, 0)).size(), 22u + 1 + 37);
    // Past the sixth overlay nothing moves.
    while (PLT_next_overlay() != -1) {
    }
    EXPECT_EQ(PLT_next_overlay(), -1);
    PLT_init_labels();
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "");
    EXPECT_EQ(PLT_get_num_over(), 0);
}

TEST_F(PltLabl, FormatTable) {
    Date jan{2024, 1, 5, 5, 5, 6, 30, 0};
    PLT_label_date(&jan);
    PLT_label_for_time(12);
    struct Case {
        const char* form;
        const char* want;
    } cases[] = {
        {"100%%", "100%"},
        {"%q", ""},
        {"abc%", "abc"},
        {"Test_%b_%y", "Test JAN 24"},
        {"_", " "},
        {"%y%m%d%h%n", "2401050630"},
        {"%h %W %h", "06 "},  // checked by prefix and suffix below
    };
    char out[80];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        PLT_label_format(c.form, out);
        if (std::string(c.form) == "%h %W %h") {
            std::string s = out;
            EXPECT_EQ(s.rfind("06 ", 0), 0u) << s;
            EXPECT_EQ(s.substr(s.size() - 3), " 06") << s;
            continue;
        }
        EXPECT_STREQ(out, c.want);
    }
    // The date escapes write the date module's labels.
    char d[100], v[100], w[100], f[100], F[100];
    PLT_label_format("%D", d);
    PLT_label_format("%V", v);
    PLT_label_format("%W", w);
    PLT_label_format("%f", f);
    PLT_label_format("%F", F);
    for (const char* s : {d, v, w, f}) EXPECT_STRNE(s, "");
    EXPECT_STRNE(v, w);
    // Missing date fields print nothing; a date that is not known (no
    // year, or a day the month has not) prints none of its fields.
    Date none{-9999, -9999, -9999, -9999, -9999, -9999, -9999, -9999};
    Date feb30{2020, 2, 30, -9999, -9999, 12, 0, 0};
    for (const Date& unknown : {none, feb30}) {
        Date d = unknown;
        PLT_label_date(&d);
        PLT_label_format("[%y%m%b%d%h%n|%D|%V|%W]", out);
        EXPECT_STREQ(out, "[|||]");
    }
    // The expansion stops at 79 characters.
    PLT_label_format(std::string(100, 'z').c_str(), out);
    EXPECT_EQ(std::string(out).size(), 79u);
}

TEST_F(PltLabl, LabelResource) {
    Date jan{2024, 1, 5, 5, 5, 6, 30, 0};
    PLT_label_date(&jan);
    PLT_set_overlay(0);
    PLT_label_up_left("layer");
    RES_put("label", "ul:Test_%b_%y,lr2:two,uc,ll:,zz:no");
    CaptureStderr();
    PLT_labels();
    GetCapturedStderr();
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "Test JAN 24");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 2), "two");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), "");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UC, 0), "");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), "");
}

// ---- placement, read from the text records of a PostScript page ----

struct Text {
    float x, y;
    std::string text;
};

// What PLT_labels drew on a PostScript page: the texts with their points,
// the plot area, the number of five-point lines (borders) and the result.
struct Drawn {
    std::vector<Text> texts;
    Glim area{};
    int borders = 0;
    int result = 0;
    const Text* find(const std::string& t) const {
        for (const Text& x : texts)
            if (x.text == t) return &x;
        return nullptr;
    }
};

Drawn draw_labels(const std::string& file, const char* param, const std::function<void()>& set,
                  const std::function<void()>& before = nullptr) {
    ZOR_reset_all();
    FLAG_reset(-9999);
    MESS_set(0, 0);
    RES_put("device", ("p," + file).c_str());
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");  // the stroke fonts
    if (param != nullptr) RES_put("plot_param", param);
    if (before) before();
    Drawn d;
    if (PLT_open(1.0f) != 0) return d;
    set();
    PLT_get_view(&d.area);
    d.result = PLT_labels();
    PLT_close();
    std::istringstream in(zor_test::slurp(file));
    std::string line;
    while (std::getline(in, line)) {
        float x, y;
        int n = 0;
        if (std::sscanf(line.c_str(), "%%%%TE:%f %f %n", &x, &y, &n) >= 2 && n > 0)
            d.texts.push_back(Text{x, y, line.substr(n)});
        if (line == "%%PL:5") d.borders++;
    }
    return d;
}

// Two labelled layers, each moving on to the next overlay once labelled
// as the data layers do.
void two_layers() {
    PLT_set_overlay(0);
    PLT_label_up_left("UL1");
    PLT_label_low_left("LL1");
    PLT_label_low_center("LC1");
    PLT_label_low_right("LR1");
    PLT_next_overlay();
    PLT_label_up_left("UL2");
    PLT_label_low_left("LL2");
    PLT_next_overlay();
}

TEST_F(PltLabl, PlacementOnThePage) {
    const std::string dir = zor_test::make_temp_dir("plt_labl");
    ASSERT_FALSE(dir.empty());
    const std::string ps = dir + "/l.ps";
    constexpr float eps = 1e-4f;

    // Normal type: layer 1 on the row next to the area, layer 2 beyond it
    // above; below, layer 1 lowest and layer 2 just under the area.
    Drawn d = draw_labels(ps, nullptr, two_layers);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.borders, 1);
    const Text *ul1 = d.find("UL1"), *ul2 = d.find("UL2"), *ll1 = d.find("LL1"), *ll2 = d.find("LL2");
    ASSERT_TRUE(ul1 && ul2 && ll1 && ll2);
    EXPECT_GT(ul1->y, d.area.y_max);
    EXPECT_GT(ul2->y, ul1->y);
    EXPECT_LT(ll1->y, ll2->y);
    EXPECT_LT(ll2->y, d.area.y_min);
    EXPECT_NEAR(ul2->y - ul1->y, ll2->y - ll1->y, eps);
    // The gap to the area is a fifth of a row, on both sides.
    EXPECT_NEAR(ul1->y - d.area.y_max, 0.2f * (ul2->y - ul1->y), eps);
    EXPECT_NEAR(d.area.y_min - ll2->y, 0.2f * (ul2->y - ul1->y), eps);
    EXPECT_NEAR(ul1->x, d.area.x_min + 0.01f * (d.area.x_max - d.area.x_min), eps);
    EXPECT_NEAR(d.find("LC1")->x, (d.area.x_min + d.area.x_max) / 2, eps);
    EXPECT_NEAR(d.find("LR1")->x, d.area.x_max - 0.01f * (d.area.x_max - d.area.x_min), eps);

    // Simple type: layer 2 appended on the one row.
    d = draw_labels(ps, nullptr, [] {
        PLT_set_label_type(-1);
        two_layers();
    });
    ASSERT_TRUE(d.find("UL1 UL2") && d.find("LL1 LL2"));
    EXPECT_EQ(d.find("UL1"), nullptr);
    EXPECT_NEAR(d.find("LL1 LL2")->y, d.area.y_min - (d.find("UL1 UL2")->y - d.area.y_max), eps);

    // The resource "label" fixes the slot to its first row.
    d = draw_labels(ps, nullptr, [] {
        Date jan{2024, 1, 5, 5, 5, 6, 30, 0};
        PLT_label_date(&jan);
        two_layers();
        RES_put("label", "ul:Test_%b_%y");
    });
    ASSERT_NE(d.find("Test JAN 24"), nullptr);
    EXPECT_EQ(d.find("UL2"), nullptr);

    // A colour bar takes the lower left and centre, a reference vector the
    // lower right.
    struct Hidden {
        const char* what;
        void (*set)();
        std::vector<std::string> shown, hidden;
    } hides[] = {
        {"colour bar", [] { CONT_set_bar(2); }, {"UL1", "LR1"}, {"LL1", "LL2", "LC1"}},
        {"reference vector", [] { VECT_set_vect(1); }, {"UL1", "LL1", "LC1"}, {"LR1"}},
    };
    for (const Hidden& h : hides) {
        SCOPED_TRACE(h.what);
        d = draw_labels(ps, nullptr, [&h] {
            h.set();
            two_layers();
        });
        for (const std::string& t : h.shown) EXPECT_NE(d.find(t), nullptr) << t;
        for (const std::string& t : h.hidden) EXPECT_EQ(d.find(t), nullptr) << t;
    }

    // "fullab": the labels lie inside the area.
    d = draw_labels(ps, "fullab", two_layers);
    ASSERT_TRUE(d.find("UL1") && d.find("LL1"));
    for (const Text& t : d.texts) {
        EXPECT_LT(t.y, d.area.y_max) << t.text;
        EXPECT_GT(t.y, d.area.y_min) << t.text;
    }

    // Too little room below the area: the border only, and -1.
    d = draw_labels(ps, nullptr, two_layers, [] { PLT_set_view_offsets(0, 0, 0.004f, 0.04f); });
    EXPECT_EQ(d.result, -1);
    EXPECT_TRUE(d.texts.empty());
    EXPECT_EQ(d.borders, 1);
    std::string out;
    zor_test::run_command("rm -rf " + dir, &out);
}

}  // namespace
