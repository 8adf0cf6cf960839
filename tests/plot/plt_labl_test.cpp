// Corner labels: storage per slot and overlay, appends, label formats and
// the resource "label".
#include "plot/plt_labl.h"
#include "plot/plt_labl_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"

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

TEST_F(PltLabl, CopyKeepsTextsUpTo68) {
    std::string t68(68, 'a'), t69(69, 'b');
    PLT_label_up_left(t68.c_str());
    EXPECT_EQ(PLT_get_label(PLT_LABEL_UL, 0), t68);
    PLT_label_up_left(t69.c_str());
    EXPECT_EQ(PLT_get_label(PLT_LABEL_UL, 0), t68);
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
    // Missing date fields print nothing.
    Date none{-9999, -9999, -9999, -9999, -9999, -9999, -9999, -9999};
    PLT_label_date(&none);
    PLT_label_format("[%y%m%b%d%h%n]", out);
    EXPECT_STREQ(out, "[]");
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

}  // namespace
