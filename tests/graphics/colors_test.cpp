// Colour table files, colour names and attribute strings.
#include "graphics/colors.h"
#include "graphics/colors_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_ws.h"
#include "graphics/gks_x11.h"
#include "../common/x_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class Colors : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        RES_put("file_path", ZOR_TEST_DATA "/plot");
    }
    void TearDown() override { ZOR_reset_all(); }

    // Loads a list quietly and returns what CLR_read_table returned.
    static int load(const char* list, bool by_resource = false) {
        if (by_resource) RES_put("color_table", list);
        CaptureStderr();
        int r = CLR_read_table(by_resource ? nullptr : list);
        GetCapturedStderr();
        return r;
    }
};

struct Entry {
    int ind;
    const char* name;
    float red, grn, blu;
};

void expect_entry(const Entry& e) {
    SCOPED_TRACE(e.ind);
    EXPECT_STREQ(CLR_get_name(e.ind), e.name);
    float r = -1, g = -1, b = -1;
    EXPECT_EQ(CLR_get_rgb(e.ind, &r, &g, &b), 0);
    EXPECT_FLOAT_EQ(r, e.red);
    EXPECT_FLOAT_EQ(g, e.grn);
    EXPECT_FLOAT_EQ(b, e.blu);
}

}  // namespace

TEST_F(Colors, TableFiles) {
    struct Case {
        const char* before;  // a list loaded through color_table first, or NULL
        const char* list;
        bool by_resource;
        int count;
        int fill;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        // "END" ends the fill colours of a table named by the resource...
        {nullptr, "basic.clr", true, 3, 2, {{0, "black", 0, 0, 0}, {1, "white", 1, 1, 1}, {2, "red", 1, 0, 0}}},
        // ...the same with CR-only line ends.
        {nullptr, "basic_cr.clr", true, 3, 2, {{0, "black", 0, 0, 0}, {1, "white", 1, 1, 1}, {2, "red", 1, 0, 0}}},
        // ...and leaves the fill count alone when the table is the default.
        {"basic.clr", "indexed.clr", false, 14, 2, {{0, "black", 0, 0, 0}}},
        // The second file goes on after the last entry of the first.
        {nullptr,
         "basic.clr,second.clr",
         false,
         5,
         0,
         {{2, "red", 1, 0, 0}, {3, "orange", 1, 128.0f / 255, 0}, {4, "navy", 0, 0, 0.5f}}},
        // An index puts a colour there and the next line after it; the
        // trailing comment counts one more entry; no END: the highest index.
        {nullptr,
         "indexed.clr",
         true,
         14,
         13,
         {{10, "blue", 0, 0, 1}, {11, "green", 0, 1, 0}, {12, "BLACK", 0.5f, 0.5f, 0.5f}, {9, "", 0, 0, 0}}},
        // Lines past entry 255 are passed over.
        {nullptr, "full.clr", false, 256, 0, {{254, "last", 0, 0, 0}, {255, "full", 0, 0, 1}}},
        // Lines matching neither form take their entry, black and unnamed;
        // an index outside the table is ignored; components are kept to 0..1.
        {nullptr,
         "broken.clr",
         false,
         6,
         0,
         {{1, "", 0, 0, 0}, {2, "white", 1, 1, 1}, {3, "", 0, 0, 0}, {4, "", 0, 0, 0}, {5, "bright", 1, 0.5f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ZOR_reset_all();
        RES_put("file_path", ZOR_TEST_DATA "/plot");
        if (c.before != nullptr) {
            ASSERT_EQ(load(c.before, true), 0);
        }
        RES_put("color_table", "");
        EXPECT_EQ(load(c.list, c.by_resource), 0);
        EXPECT_EQ(CLR_get_num(), c.count);
        EXPECT_EQ(CLR_get_num_fill(), c.fill);
        for (const Entry& e : c.entries) expect_entry(e);
    }
}

TEST_F(Colors, BrokenLinesAreReportedWithFileAndLine) {
    CaptureStderr();
    EXPECT_EQ(CLR_read_table("broken.clr"), 0);
    std::string err = GetCapturedStderr();
    for (const char* where : {"broken.clr line 2:", "broken.clr line 4:", "broken.clr line 6:", "broken.clr line 7:"})
        EXPECT_NE(err.find(where), std::string::npos) << where << "\n" << err;
    EXPECT_EQ(err.find("line 3:"), std::string::npos) << err;
}

TEST_F(Colors, ListThatDoesNotOpenKeepsTheTable) {
    ASSERT_EQ(load("full.clr"), 0);
    // Neither a missing file nor a command is read, nor a directory or an
    // empty file: one message names the list and why.
    const struct {
        const char* list;
        std::string says;
    } lists[] = {
        {"nofile.clr,alsono.clr", ""},
        {"|echo red 1 0 0", ""},
        {"-", ""},
        {"regions", ZOR_TEST_DATA "/plot/regions is a directory"},
        {"empty.clr", ZOR_TEST_DATA "/plot/empty.clr is empty"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        CaptureStderr();
        EXPECT_EQ(CLR_read_table(l.list), -1);
        std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(l.list), std::string::npos) << err;
        EXPECT_NE(err.find(l.says), std::string::npos) << err;
        EXPECT_EQ(err.find("CLR_read_table"), err.rfind("CLR_read_table")) << err;
        EXPECT_EQ(CLR_get_num(), 256);
        EXPECT_STREQ(CLR_get_name(254), "last");
    }
    // A list that loads clears the names past entry 15; a file of it that
    // holds no table is named.
    ASSERT_EQ(load("nofile.clr,second.clr"), 0);
    EXPECT_EQ(CLR_get_num(), 2);
    CaptureStderr();
    EXPECT_EQ(CLR_read_table("empty.clr,second.clr"), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "CLR_read_table: colour table " ZOR_TEST_DATA "/plot/empty.clr is empty: passed over\n");
    EXPECT_EQ(CLR_get_num(), 2);
    // Entries below 16 keep their names when the new files do not define them.
    ASSERT_EQ(load("full.clr,nofile.clr"), 0);
    EXPECT_STREQ(CLR_get_name(0), "orange");
    EXPECT_STREQ(CLR_get_name(1), "navy");
}

TEST_F(Colors, ColourNamesToIndices) {
    ASSERT_EQ(load("indexed.clr"), 0);
    const int count = CLR_get_num();
    const struct {
        const char* name;
        int ind;
    } cases[] = {
        {"black", 0},   {"Black", 0},  {"green", 11}, {"PBLK", 500},  {"ptgry", 508}, {"12", 12},      {"500", 500},
        {"none", -1},   {"OFF", -1},   {"back", -1},  {"end", -2},    {"END", -2},    {"nosuch", -1},  {"", -1},
        {nullptr, -1},  {"14", -1},    {"509", -1},   {"256", -1},    {"99999999999", -1},
        {"#gg0000", -1}, {"#12345", -1}, {"#256000000", -1}, {"#25512800x", -1},
        // An index is digits alone: a number with text after it is none.
        {"12abc", -1},  {"1e3", -1},   {"12 ", -1},   {"+12", -1},    {"012", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "NULL");
        EXPECT_EQ(CLR_get_ind(c.name), c.ind);
    }
    EXPECT_EQ(CLR_get_num(), count);  // no bad code added an entry

    // A number past the table is refused with a word, once: nothing would
    // be drawn in its place.
    CaptureStderr();
    EXPECT_EQ(CLR_get_ind("15"), -1);
    EXPECT_EQ(CLR_get_ind("15"), -1);
    EXPECT_EQ(GetCapturedStderr(), "CLR_get_ind: colour 15 is not in the colour table of 14 colours\n");

    // A code adds a colour once; the same code finds it again.
    for (const char* code : {"#ff8000", "#255128000"}) {
        SCOPED_TRACE(code);
        int n = CLR_get_num();
        EXPECT_EQ(CLR_get_ind(code), n);
        EXPECT_EQ(CLR_get_num(), n + 1);
        EXPECT_EQ(CLR_get_ind(code), n);
        expect_entry({n, code, 1, 128.0f / 255, 0});
    }
}

TEST_F(Colors, IndicesOutsideTheTable) {
    ASSERT_EQ(load("basic.clr"), 0);
    expect_entry({-1, "", 0, 0, 0});
    expect_entry({-500, "", 0, 0, 0});
    EXPECT_STREQ(CLR_get_name(99), "red");  // past the count: the last entry
    CLR_clear_table();
    EXPECT_EQ(CLR_get_num(), 0);
    expect_entry({0, "", 0, 0, 0});
    EXPECT_EQ(CLR_get_ind("black"), -1);
}

TEST_F(Colors, FullTable) {
    ASSERT_EQ(load("full.clr"), 0);
    EXPECT_EQ(CLR_add("more", 1, 1, 1), -1);
    EXPECT_EQ(CLR_get_ind("#FF0000"), -1);
    EXPECT_EQ(CLR_get_num(), 256);
    CLR_clear_table();
    EXPECT_EQ(CLR_add("first", 1, 0, 1), 0);
    expect_entry({0, "first", 1, 0, 1});
}

TEST_F(Colors, ShippedTableNamesTheDefaultColours) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    RES_put("color_table", "zor.clr");
    CaptureStderr();
    ASSERT_EQ(CLR_read_table(nullptr), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_GE(CLR_get_num_fill(), 15);
    EXPECT_LE(CLR_get_num_fill(), 20);
    EXPECT_EQ(CLR_get_ind("black"), 0);
    EXPECT_EQ(CLR_get_ind("white"), 1);
    expect_entry({1, "white", 1, 1, 1});
    for (const char* name : {"black", "white", "red", "green", "blue", "magenta", "yellow", "brown", "cyan", "LMagenta",
                             "LBlue", "LCyan", "LGreen", "LRed", "DGray", "LGray"}) {
        int ind = CLR_get_ind(name);
        EXPECT_GE(ind, 0) << name;
        EXPECT_LT(ind, CLR_get_num()) << name;
    }
}

// A colour that does not stand out from the background at 3:1 is drawn in
// its own hue darkened on a light background and lightened on a dark
// one, a gray in black or white; one that stands out is itself. Asking
// again gives the same entry.
TEST_F(Colors, ReadableOnTheBackground) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    ASSERT_EQ(load("zor.clr"), 0);
    const std::string dir = zor_test::make_temp_dir("colors_readable");
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, (dir + "/r.ps,color").c_str(), DEV_POSTSCRIPT), 0);
    for (int i = 0; i < CLR_get_num(); i++) {
        Gcolr_rep rep;
        CLR_get_rgb(i, &rep.red, &rep.green, &rep.blue);
        gset_colr_rep(1, i, &rep);
    }
    enum Answer { kSame, kHue, kBlack, kWhite };
    const struct {
        float back[3];
        const char* colour;
        Answer answer;
    } cases[] = {
        {{1, 1, 1}, "red", kSame},      {{1, 1, 1}, "yellow", kHue},  {{1, 1, 1}, "green", kHue},
        {{1, 1, 1}, "LBlue", kHue},     {{1, 1, 1}, "white", kBlack}, {{1, 1, 1}, "LGray", kBlack},
        {{0, 0, 0}, "blue", kHue},      {{0, 0, 0}, "brown", kHue},   {{0, 0, 0}, "black", kWhite},
        {{0, 0, 0}, "yellow", kSame},   {{1, 1, 0}, "white", kBlack}, {{1, 1, 0}, "magenta", kHue},
    };
    auto lum = [](int ind) {
        float r, g, b;
        gget_color_rgb(ind, &r, &g, &b);
        return CLR_luminance(r, g, b);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " on " + std::to_string(c.back[1]) + std::to_string(c.back[2]));
        gpaper_background(c.back[0], c.back[1], c.back[2]);
        const int ind = CLR_get_ind(c.colour);
        const int got = CLR_readable(ind);
        EXPECT_GE(CLR_contrast(lum(got), lum(-1)), CLR_MIN_CONTRAST);
        const int num = CLR_get_num();
        EXPECT_EQ(CLR_readable(ind), got);
        EXPECT_EQ(CLR_get_num(), num);
        switch (c.answer) {
            case kSame: EXPECT_EQ(got, ind); break;
            case kBlack: EXPECT_EQ(got, CLR_get_ind("black")); break;
            case kWhite: EXPECT_EQ(got, CLR_get_ind("white")); break;
            case kHue: {
                EXPECT_NE(got, ind);
                float a[3], b[3];
                CLR_get_rgb(ind, &a[0], &a[1], &a[2]);
                gget_color_rgb(got, &b[0], &b[1], &b[2]);
                // Every component moves the same part of its way to black
                // (on a light background) or to white (on a dark one).
                const bool darker = lum(-1) > 0.5;
                std::vector<float> part;
                for (int k = 0; k < 3; k++) {
                    const float room = darker ? a[k] : 1 - a[k];
                    if (room < 0.05f) {
                        EXPECT_NEAR(b[k], a[k], 0.01f) << k;
                    } else {
                        part.push_back(darker ? (a[k] - b[k]) / room : (b[k] - a[k]) / room);
                    }
                }
                ASSERT_FALSE(part.empty());
                for (float p : part) EXPECT_NEAR(p, part[0], 0.02f);
                EXPECT_GT(part[0], 0);
                break;
            }
        }
    }
    gclose_ws(1);
    std::system(("rm -rf " + dir).c_str());
}

TEST_F(Colors, AttributeStrings) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    ASSERT_EQ(load("zor.clr"), 0);
    const int magenta = CLR_get_ind("magenta");
    const int red = CLR_get_ind("red");
    const int n = CLR_get_num();  // the index a new "#" colour gets
    const int M = -9999;
    const float F = -9999.0f;
    const struct {
        const char* str;
        Gattribs want;
    } cases[] = {
        {"magenta:s4", {magenta, F, F, F, 4, M, M}},
        {"co=#FF0000:wi=2:st=dsh", {n, 2, F, F, 2, M, M}},
        {"CO=red:WI=1.5:ST=LLSDSH:FI=hat:HI=0.3:TE=2:FO=3", {red, 1.5f, 0.3f, 2, 4, 9, 3}},
        {"co=red:st=7:fp=XX:sc=0.2", {red, F, 0.2f, F, 7, 9, M}},
        {":w2", {M, 2, F, F, M, M, M}},
        // A text that names no colour leaves the colour as it was.
        {"w2", {M, F, F, F, M, M, M}},
        {"xxxx:w2", {M, 2, F, F, M, M, M}},
        {"co=#GGGGGG:w2", {M, 2, F, F, M, M, M}},
        {"none", {-1, F, F, F, M, M, M}},
        {"red:w3:s2:t4:f5:h0.5:e1.5", {red, 3, 0.5f, 1.5f, 2, 5, 4}},
        {"red:W3:S2:T4:F5:H0.5:E1.5", {red, F, F, F, M, M, M}},
        {":fM", {M, F, F, F, M, M, M}},
        {":x9:q:", {M, F, F, F, M, M, M}},
        // Sizes that are not finite or too large to draw are left out.
        {"red:hi=1e32:wi=nan:te=-inf", {red, F, F, F, M, M, M}},
        {":h1e32:w1001:e1000:sc=-1000", {M, F, -1000, 1000, M, M, M}},
        {"", {M, F, F, F, M, M, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.str);
        Gattribs a;
        ATTRIB_init(&a);
        if (std::string(c.str) == ":fM") a.fill_pat = 3;  // cleared again
        testing::internal::CaptureStderr();
        EXPECT_EQ(ATTRIB_parse(c.str, &a), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (std::strstr(c.str, "1e32") != nullptr) {
            EXPECT_NE(err.find("ATTRIB_parse: A number from -1000 to 1000 expected, item ignored: "),
                      std::string::npos)
                << err;
        }
        EXPECT_EQ(a.color, c.want.color);
        EXPECT_FLOAT_EQ(a.width, c.want.width);
        EXPECT_FLOAT_EQ(a.height, c.want.height);
        EXPECT_FLOAT_EQ(a.expan, c.want.expan);
        EXPECT_EQ(a.style, c.want.style);
        EXPECT_EQ(a.fill_pat, c.want.fill_pat);
        EXPECT_EQ(a.font, c.want.font);
    }
    float r, g, b;
    CLR_get_rgb(n, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 0);
}

TEST_F(Colors, AttributeLayers) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    ASSERT_EQ(load("zor.clr"), 0);
    Gattribs a;
    ATTRIB_init(&a);
    EXPECT_EQ(ATTRIB_get("color_line", "magenta:s4", &a), 0);
    EXPECT_EQ(a.color, CLR_get_ind("magenta"));
    RES_put("color_line", "red:w2");
    EXPECT_EQ(ATTRIB_get("color_line", "magenta:s4", &a), 1);
    EXPECT_EQ(a.color, CLR_get_ind("red"));
    EXPECT_EQ(a.style, 4);
    EXPECT_FLOAT_EQ(a.width, 2);

    // An unknown colour keeps the default, and is refused once, by name.
    for (const char* bad : {"xxxx:w3", "#GGGGGG:w3"}) {
        RES_put("color_line", bad);
        CaptureStderr();
        for (int i = 0; i < 2; i++) {
            Gattribs b;
            ATTRIB_init(&b);
            EXPECT_EQ(ATTRIB_get("color_line", "magenta:s4", &b), 1);
            EXPECT_EQ(b.color, CLR_get_ind("magenta")) << bad;
            EXPECT_FLOAT_EQ(b.width, 3);
        }
        const std::string err = GetCapturedStderr();
        const std::string said = "color_line " + std::string(bad, std::strchr(bad, ':')) + ": no such colour";
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_EQ(err.find(said), err.rfind(said)) << err;
    }

    Gattribs top;
    ATTRIB_init(&top);
    top.style = 1;
    top.height = 0.5f;
    ATTRIB_update(&a, &top);
    EXPECT_EQ(a.color, CLR_get_ind("red"));
    EXPECT_EQ(a.style, 1);
    EXPECT_FLOAT_EQ(a.height, 0.5f);
    EXPECT_FLOAT_EQ(a.width, 2);

    CaptureStdout();
    ATTRIB_print(&a);
    EXPECT_EQ(GetCapturedStdout(), "Color: " + std::to_string(CLR_get_ind("red")) +
                                       "\nStyle: 1\nHeight:  0.50\nWidth:  2.00\nExpansion: -9999.00\n"
                                       "Fill: -9999\nFont: -9999\n");
}

TEST_F(Colors, FillPatternNames) {
    const struct {
        const char* str;
        int pat;
    } cases[] = {{"sol", 0},   {"SOL", 0}, {"st", 1},  {"ost", 2},  {"rst", 3},  {"lst", 4},  {"vln", 5},
                 {"||", 5},    {"dlr", 6}, {"\\\\", 6}, {"drl", 7}, {"//", 7},   {"hln", 8},  {"--", 8},
                 {"hat", 9},   {"XX", 9},  {"xx", 9},  {"clr", 10}, {"0%", 10},  {"1%", 11},  {"9%", 19},
                 {"12", 12},   {"sold", 0}, {"10%", 10}};
    for (const auto& c : cases) EXPECT_EQ(ATTR_parse_fill_pat(c.str), c.pat) << c.str;
}

TEST_F(Colors, MarkerNames) {
    const struct {
        const char* str;
        int type;
    } cases[] = {{"pnt", 1},  {".", 1},      {"plus", 2}, {"+", 2},   {"star", 3}, {"*", 3},
                 {"crcl", 4}, {"circle", 4}, {"o", 4},    {"x", 5},   {"sqr", 6},  {"square", 6},
                 {"#", 6},    {"tri", 7},    {"^", 7},    {"itri", 9}, {"v", 9},   {"dot", 8},
                 {"DOT", 8},  {"Plus", 2},   {"3", 3},    {"zz", 0}};
    for (const auto& c : cases) EXPECT_EQ(ATTR_parse_marker(c.str), c.type) << c.str;
}

// "fo=" names a font by number or by a short name of the kernel's font
// list, which a workstation reads when it opens.
TEST(ColorsFont, FontNamesFromTheFontList) {
    ZOR_reset_all();
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string dir = zor_test::make_temp_dir("colors_font");
    {
        FILE* f = std::fopen((dir + "/fonts.lst").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "plain %s/graphics/old.fnt\nbold %s/graphics/new.fnt\n", ZOR_TEST_DATA, ZOR_TEST_DATA);
        std::fclose(f);
    }
    RES_put("file_path", dir.c_str());
    RES_put("font_list", "fi:fonts.lst");
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, x.name().c_str(), DEV_DISPLAY), 0);
    const struct {
        const char* str;
        int font;
    } cases[] = {{"fo=bold", 2}, {"fo=PLAIN", 1}, {"fo=other", 1}, {"fo=7", 7}};
    for (const auto& c : cases) {
        Gattribs a;
        ATTRIB_init(&a);
        EXPECT_EQ(ATTRIB_parse(c.str, &a), 0);
        EXPECT_EQ(a.font, c.font) << c.str;
    }
    gclose_ws(1);
    ZOR_reset_all();
    x.stop();
    std::system(("rm -rf " + dir).c_str());
}
