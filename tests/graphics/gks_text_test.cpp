// Stroke-font files, the font list, the text geometry of the stroke
// renderer, text attributes, server fonts and the drop shadow, on the own
// window.
#include "gks_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const std::string kData = ZOR_TEST_DATA "/graphics/";

// The strokes the renderer hands out, one entry per character.
struct Char {
    std::vector<Gpt> pts;
    std::vector<unsigned char> up;
};
std::vector<Char> drawn;
void hook(int npt, const Gpt* pts, const unsigned char* up) {
    drawn.push_back({std::vector<Gpt>(pts, pts + npt), std::vector<unsigned char>(up, up + npt)});
}

std::string begun;
void begin(float, float, const char* text) { begun = text; }

// Bounding box of the pixels of one value in the picture.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

class GksText : public GksWindow {
protected:
    std::string dir;
    void SetUp() override {
        GksWindow::SetUp();
        char tmpl[] = "/tmp/gks_textXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        RES_put("file_path", dir.c_str());
        drawn.clear();
    }
    void TearDown() override {
        gks_text_set_stroke_hook(nullptr);
        GksWindow::TearDown();
        std::system(("rm -rf " + dir).c_str());
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
    }
    void copy(const std::string& from, const std::string& to) {
        std::ifstream in(kData + from);
        std::ofstream(dir + "/" + to) << in.rdbuf();
    }
    // Opens the window with the list text as the resource "font_list".
    void open_with(const char* list) {
        if (list != nullptr) RES_put("font_list", list);
        CaptureStderr();
        ASSERT_EQ(open_own(), 0);
        GetCapturedStderr();
    }
    // World units are pixels of the 640 x 512 window, y upwards.
    void pixel_world() {
        Glim ws = {0, 1, 0, 0.8f};
        gset_ws_win(1, &ws);
        Glim vp = {0, 1, 0, 0.8f};
        gset_vp(1, &vp);
        Glim win = {0, 639, 0, 511};
        gset_win(1, &win);
        gsel_norm_tran(1);
    }
    Box box_of(unsigned long value) {
        gsync();
        Box b;
        XImage* img = XGetImage(gget_display(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
        if (img == nullptr) return b;
        for (int y = 0; y < 512; y++)
            for (int x = 0; x < 640; x++)
                if (XGetPixel(img, x, y) == value) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        XDestroyImage(img);
        return b;
    }
};

// The font table of the fixtures: A (pairs at 1, width 50) and B (pairs at
// 12, width 40 in the old form, 45 in the labelled one).
std::string index_lines(int a, int b) {
    std::string s;
    for (int c = 0; c < 256; c++) {
        s += std::to_string(c == 65 ? a : c == 66 ? b : -1);
        s += c % 16 == 15 ? "\n" : " ";
    }
    return s;
}

}  // namespace

TEST_F(GksText, FontFilesOfBothForms) {
    copy("old.fnt", "old.fnt");
    copy("new.fnt", "new.fnt");
    open_with((dir + "/old.fnt").c_str());
    struct Case {
        const char* file;
        int width_b;
    } cases[] = {{"old.fnt", 40}, {"new.fnt", 45}};
    for (const Case& c : cases) {
        ASSERT_EQ(read_font(c.file), 0) << c.file;
        EXPECT_EQ(gks_text_font_type(), 1);
        EXPECT_EQ(gks_text_font_start('A'), 1) << c.file;
        EXPECT_EQ(gks_text_font_start('B'), 12) << c.file;
        EXPECT_EQ(gks_text_font_start('C'), -1) << c.file;
        EXPECT_EQ(gks_text_font_width('A'), 50) << c.file;
        EXPECT_EQ(gks_text_font_width('B'), c.width_b) << c.file;
        EXPECT_EQ(gks_text_font_width(' '), 40) << c.file;
        // The end mark 254 is kept as 255, so B ends as A does.
        EXPECT_EQ(gks_text_font_len(), 25) << c.file;
        EXPECT_EQ(gks_text_font_value(11), 255) << c.file;
        EXPECT_EQ(gks_text_font_value(24), 255) << c.file;
    }
}

TEST_F(GksText, DamagedFontFilesAreRefused) {
    copy("old.fnt", "old.fnt");
    open_with(nullptr);
    const std::string table = "255 128 35 25 140 50 35 255 128 35 0 140 254\n";
    std::string big = "255";
    for (int i = 0; i < 15000; i++) big += " 10";
    big += " 254\n" + index_lines(1, 2);
    const std::string old_font = zor_test::slurp(dir + "/old.fnt");
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"start_past_end", table + index_lines(1, 40),
         "start position 40 of character 66 lies outside the stroke table of 13 values"},
        {"start_negative", table + index_lines(1, -5),
         "start position -5 of character 66 lies outside the stroke table of 13 values"},
        {"no_end_mark", "255 128 35 25 140 50 35 255 128 35\n",
         "the file ends before the end mark 254 of the stroke table"},
        {"short_index", table + "1 8 -1 -1\n", "the file ends after 4 of the 256 start positions"},
        {"bad_index", table + "1 8 -1 y\n", "\"y\" among the start positions is not a whole number"},
        {"value_too_large", "255 128 35 300 140 254\n" + index_lines(1, -1), "stroke value 300 is not 0 to 255"},
        {"not_a_number", "255 128 35 x 140 254\n" + index_lines(1, -1),
         "\"x\" in the stroke table is not a whole number"},
        {"label_missing", "3 word 255", "the file ends before the label of a character"},
        {"header_label_missing", "3", "the file ends before the label of the header"},
        {"over_15000_values", big, "the stroke table holds more than 15000 values"},
        {"text", "<html>\n", "\"<html>\" is not a whole number"},
        {"cut_in_the_index", old_font.substr(0, old_font.size() - 40), "of the 256 start positions"},
    };
    for (const Case& c : cases) {
        write(c.name, c.text);
        ASSERT_EQ(read_font("old.fnt"), 0);
        CaptureStderr();
        EXPECT_EQ(read_font(c.name), -1) << c.name;
        const std::string err = GetCapturedStderr();
        const std::string head = "read_font: damaged font file: " + dir + "/" + c.name + ": ";
        EXPECT_EQ(err.substr(0, head.size()), head) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.back(), '\n') << c.name;
        EXPECT_EQ(gks_text_font_start('A'), -1) << c.name;
        EXPECT_EQ(gks_text_font_width('A'), 0) << c.name;
        EXPECT_EQ(gks_text_font_len(), 0) << c.name;
    }
    // A file that is missing, empty or a directory: the tables stay empty
    // and stroke text draws nothing.
    write("empty", "");
    ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0755), 0);
    const struct {
        const char* name;
        const char* says;
    } unloaded[] = {{"none.fnt", ""}, {"empty", ": it is empty"}, {"adir", ": it is a directory"}};
    for (const auto& u : unloaded) {
        ASSERT_EQ(read_font("old.fnt"), 0);
        CaptureStderr();
        EXPECT_EQ(read_font(u.name), -1);
        EXPECT_EQ(GetCapturedStderr(),
                  "read_font: unable to load font file: " + dir + "/" + u.name + u.says + "\n");
        EXPECT_EQ(gks_text_font_len(), 0) << u.name;
    }
    gks_text_set_stroke_hook(hook);
    Gpt p = {0.5f, 0.4f};
    EXPECT_EQ(gtext(&p, "AB A"), 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(GksText, FontListChoosesTheLoadedFont) {
    copy("old.fnt", "a.fnt");
    copy("new.fnt", "b.fnt");
    copy("old.fnt", "c.fnt");
    copy("new.fnt", "modern.fnt");

    // A comma list: no short names, only numbers select.
    open_with("a.fnt,b.fnt,c.fnt");
    EXPECT_EQ(gks_text_num_fonts(), 3);
    EXPECT_EQ(gks_text_font_width('B'), 40);
    EXPECT_EQ(gget_font_index("3"), 3);
    EXPECT_EQ(gget_font_index("bold"), 1);
    Gfontprec two = {2, GSTROKE_PREC};
    ASSERT_EQ(gset_fontprec(&two), 0);
    EXPECT_EQ(gks_text_font_width('B'), 45);
    Gfontprec four = {4, GSTROKE_PREC};
    CaptureStderr();
    EXPECT_EQ(gset_fontprec(&four), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_fontprec: invalid font id: 4\n\n");
    EXPECT_EQ(gks_text_font_ind(), 4);
    gclose_ws(1);

    // A list file named by "fi:": short names select, ignoring case.
    write("fonts.lst", "plain a.fnt\nbold  b.fnt\n");
    open_with("fi:fonts.lst");
    EXPECT_EQ(gks_text_num_fonts(), 2);
    EXPECT_EQ(gget_font_index("BOLD"), 2);
    EXPECT_EQ(GPH_text_font("bold"), 0);
    EXPECT_EQ(gks_text_font_width('B'), 45);
    gclose_ws(1);

    // The font list of the resource "file_path"; file names run to the
    // end of the line, whatever its line end.
    RES_put("font_list", "");
    for (const char* list : {"first  c.fnt\r\nsecond b.fnt\n", "first  c.fnt\rsecond b.fnt\r"}) {
        write("zor.fnl", list);
        open_with(nullptr);
        EXPECT_EQ(gks_text_num_fonts(), 2);
        EXPECT_STREQ(gks_text_font_name(1), "c.fnt");
        EXPECT_STREQ(gks_text_font_name(2), "b.fnt");
        EXPECT_EQ(gget_font_index("second"), 2);
        gclose_ws(1);
    }

    // Without any list: "modern.fnt" alone.
    std::remove((dir + "/zor.fnl").c_str());
    open_with(nullptr);
    EXPECT_EQ(gks_text_num_fonts(), 0);
    EXPECT_EQ(gks_text_font_width('B'), 45);
    gclose_ws(1);

    // A list file that is missing, a directory or empty is reported, the
    // default list too when it is no file to read; modern.fnt is loaded
    // instead.
    write("empty.lst", "");
    ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0755), 0);
    const struct {
        const char* list;
        std::string says;
    } failed[] = {
        {"fi:none.lst", dir + "/none.lst\n"},
        {"fi:adir", dir + "/adir: it is a directory\n"},
        {"fi:empty.lst", dir + "/empty.lst: it is empty\n"},
        {"", dir + "/zor.fnl: it is a directory\n"},
    };
    for (const auto& f : failed) {
        SCOPED_TRACE(f.list);
        RES_put("font_list", f.list);
        if (f.list[0] == '\0') {
            ASSERT_EQ(mkdir((dir + "/zor.fnl").c_str(), 0755), 0);
        }
        CaptureStderr();
        ASSERT_EQ(open_own(), 0);
        EXPECT_EQ(GetCapturedStderr(), "gsetup_fonts: unable to load font list file: " + f.says);
        EXPECT_EQ(gks_text_num_fonts(), 0);
        EXPECT_EQ(gks_text_font_width('B'), 45);
        gclose_ws(1);
    }
}

TEST_F(GksText, FontListsKeepToTheirLimits) {
    copy("old.fnt", "a.fnt");
    std::string lines, list_file;
    for (int i = 0; i < 45; i++) lines.append(1, 'f').append(std::to_string(i)).append(" a.fnt\n");
    for (int i = 0; i < 12; i++) list_file.append(1, 'g').append(std::to_string(i)).append(" a.fnt\n");
    lines += std::string(30, 'n') + " " + std::string(300, 'x') + "\n";
    write("zor.fnl", lines);
    write("ten.lst", list_file);
    open_with(nullptr);
    EXPECT_EQ(gks_text_num_fonts(), 40);
    EXPECT_EQ(gks_text_font_width('A'), 50);
    gclose_ws(1);

    open_with("fi:ten.lst");
    EXPECT_EQ(gks_text_num_fonts(), 10);
    gclose_ws(1);

    // Overlong names are cut with a warning, never written past their field.
    write("zor.fnl", std::string(30, 'n') + " " + std::string(300, 'x') + "\n");
    RES_put("font_list", "");
    CaptureStderr();
    ASSERT_EQ(open_own(), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("font name cut to 9 characters"), std::string::npos) << err;
    EXPECT_NE(err.find("font file name cut to 99 characters"), std::string::npos) << err;
    EXPECT_EQ(std::string(gks_text_font_name(1)), std::string(99, 'x'));
    EXPECT_EQ(gget_font_index("nnnnnnnnn"), 1);
}

TEST_F(GksText, StrokeGeometryFollowsAlignmentAndUpVector) {
    copy("old.fnt", "modern.fnt");
    open_with(nullptr);
    ASSERT_EQ(gset_char_ht(1.05f), 0);  // 1 world unit per 100 font units
    gks_text_set_stroke_hook(hook);
    const float k = 1.05f / 105;
    // "AB": A 50 wide, B 40; L = trunc(trunc(25 + 50) + 40) = 115.
    struct Case {
        int hor, ver;
        float pen;  // font units of the first point of A
        float voff;
    } cases[] = {
        {GNORMAL_HOR, GNORMAL_VERT, 0, -35},  {GLEFT_HOR, GBASE_VERT, 0, -35},   {GCENTER_HOR, GTOP_VERT, -57, -160},
        {GRIGHT_HOR, GCAP_VERT, -115, -140},  {GCENTER_HOR, GHALF_VERT, -57, -85}, {GRIGHT_HOR, GBOTTOM_VERT, -115, 0},
    };
    for (const Case& c : cases) {
        drawn.clear();
        Gtext_align a = {c.hor, c.ver};
        ASSERT_EQ(gset_text_align(&a), 0);
        Gpt p = {10, 20};
        ASSERT_EQ(gtext(&p, "AB"), 0);
        ASSERT_EQ(drawn.size(), 2u);
        // A begins with a pen-up point at (0, 35); B at (0, 35) too, 75 on.
        EXPECT_TRUE(drawn[0].up[0]);
        EXPECT_NEAR(drawn[0].pts[0].x, 10 + k * c.pen, 1e-5) << c.hor << " " << c.ver;
        EXPECT_NEAR(drawn[0].pts[0].y, 20 + k * (35 + c.voff), 1e-5) << c.hor << " " << c.ver;
        EXPECT_NEAR(drawn[1].pts[0].x, 10 + k * (c.pen + 75), 1e-5);
        EXPECT_NEAR(drawn[0].pts[1].y, 20 + k * (140 + c.voff), 1e-5);
        EXPECT_FALSE(drawn[0].up[1]);
    }

    // A blank advances 25 + 40 units; expansion widens both.
    Gtext_align left = {GLEFT_HOR, GBASE_VERT};
    gset_text_align(&left);
    drawn.clear();
    Gpt p = {0, 0};
    gtext(&p, "A B");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn[1].pts[0].x, k * 140, 1e-5);
    ASSERT_EQ(gset_expan(2), 0);
    drawn.clear();
    gtext(&p, "AB");
    EXPECT_NEAR(drawn[0].pts[2].x, k * 100, 1e-5);  // A's x 50, doubled
    EXPECT_NEAR(drawn[1].pts[0].x, k * 150, 1e-5);
    // A height set in a transformation whose window spans far more than
    // the number range, drawn in one of ordinary size, would put its
    // strokes past every number: nothing is drawn, with a message.
    Glim huge = {0, 1e36f, 0, 1e36f}, unit = {0, 1, 0, 1};
    ASSERT_EQ(gset_win(2, &huge), 0);
    ASSERT_EQ(gset_vp(2, &unit), 0);
    ASSERT_EQ(gsel_norm_tran(2), 0);
    ASSERT_EQ(gset_char_ht(1e36f), 0);
    ASSERT_EQ(gsel_norm_tran(0), 0);
    ASSERT_EQ(gset_expan(1000), 0);
    drawn.clear();
    CaptureStderr();
    EXPECT_EQ(gtext(&p, "AB"), -1);
    EXPECT_NE(GetCapturedStderr().find("gtext: text too large to draw at height 1e+36 and expansion 1000"),
              std::string::npos);
    EXPECT_TRUE(drawn.empty());
    ASSERT_EQ(gset_char_ht(1.05f), 0);
    gset_expan(1);

    // Up vectors turn the text: (-1, 0) runs upwards, (0, -1) upside down,
    // and a rotation of 90 degrees runs it downwards.
    struct Turn {
        Gpt up;
        float dx, dy;  // direction of the run from A to B
    } turns[] = {{{-1, 0}, 0, 1}, {{0, -1}, -1, 0}, {{0, 3}, 1, 0}};
    for (const Turn& t : turns) {
        Gpt up = t.up;
        ASSERT_EQ(gset_char_up_vec(&up), 0);
        drawn.clear();
        gtext(&p, "AB");
        EXPECT_NEAR(drawn[1].pts[0].x - drawn[0].pts[0].x, t.dx * k * 75, 1e-5);
        EXPECT_NEAR(drawn[1].pts[0].y - drawn[0].pts[0].y, t.dy * k * 75, 1e-5);
    }
    ASSERT_EQ(GPH_text_rotate(90), 0);
    float ux, uy;
    gks_text_up(&ux, &uy);
    EXPECT_NEAR(ux, 1, 1e-6);
    EXPECT_NEAR(uy, 0, 1e-6);
    drawn.clear();
    gtext(&p, "AB");
    EXPECT_NEAR(drawn[1].pts[0].y - drawn[0].pts[0].y, -k * 75, 1e-5);

    // The device's comment line gets control characters as blanks, so a
    // line break cannot end it; the strokes are those of the text.
    gks_text_set_begin_hook(begin);
    drawn.clear();
    gtext(&p, "A\nB\r\x7f");
    EXPECT_EQ(begun, "A B  ");
    EXPECT_EQ(drawn.size(), 2u);
    gks_text_set_begin_hook(nullptr);

    // An empty text draws nothing.
    drawn.clear();
    EXPECT_EQ(gtext(&p, ""), 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(GksText, SettersRefuseBadValues) {
    CaptureStderr();
    EXPECT_EQ(gset_char_ht(1), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_char_ht: GKS not opened\n\n");
    open_with(nullptr);
    // Sizes that are no number, or that span far more than any page in
    // the current transformation (world and NDC are the same here), are
    // refused like negative ones.
    struct Case {
        Gint (*set)(Gfloat);
        float (*get)();
        float bad;
        const char* message;
    } cases[] = {
        {gset_char_ht, gks_text_height, -1, "gset_char_ht: invalid character height: -1.000000\n\n"},
        {gset_char_ht, gks_text_height, INFINITY, "gset_char_ht: invalid character height: inf\n\n"},
        {gset_char_ht, gks_text_height, NAN, "gset_char_ht: invalid character height: nan\n\n"},
        {gset_char_ht, gks_text_height, 1e38f, "gset_char_ht: invalid character height: "},
        {gset_expan, gks_text_expan, -1, "gset_expan: invalid expansion factor: -1.000000\n\n"},
        {gset_expan, gks_text_expan, 1e32f, "gset_expan: invalid expansion factor: "},
        {gset_text_width, gks_text_width, -1, "gset_text_width: invalid text width: -1.000000\n\n"},
        {gset_space, gks_text_space, 1e32f, "gset_space: invalid character spacing: "},
        {gset_space, gks_text_space, NAN, "gset_space: invalid character spacing: nan\n\n"},
        {gset_char_space, gks_text_char_space, -1e32f, "gset_char_space: invalid character spacing: -"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(2), 0);
        CaptureStderr();
        EXPECT_EQ(c.set(c.bad), -1) << c.message;
        EXPECT_EQ(GetCapturedStderr().rfind(c.message, 0), 0u) << c.message;
        EXPECT_EQ(c.get(), 2) << c.message;
    }
    // A height is measured in the transformation it is set in: 1000 world
    // units over a window 10000 wide are a tenth of the page.
    Glim wide = {0, 10000, 0, 10000}, unit = {0, 1, 0, 1};
    ASSERT_EQ(gset_win(1, &wide), 0);
    ASSERT_EQ(gset_vp(1, &unit), 0);
    ASSERT_EQ(gsel_norm_tran(1), 0);
    EXPECT_EQ(gset_char_ht(1000), 0);
    ASSERT_EQ(gsel_norm_tran(0), 0);
    CaptureStderr();
    EXPECT_EQ(gset_char_ht(5000), -1);
    GetCapturedStderr();
    // On the window a width of 0 stays 0.
    EXPECT_EQ(gset_text_width(0), 0);
    EXPECT_EQ(gks_text_width(), 0);

    // A zero up vector has no direction: refused, the vector kept.
    Gpt up = {0, -2};
    ASSERT_EQ(gset_char_up_vec(&up), 0);
    Gpt zero = {0, 0};
    CaptureStderr();
    EXPECT_EQ(gset_char_up_vec(&zero), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_char_up_vec: invalid character up vector: 0.000000,0.000000\n\n");
    float ux, uy;
    gks_text_up(&ux, &uy);
    EXPECT_EQ(ux, 0);
    EXPECT_EQ(uy, -1);

    CaptureStderr();
    EXPECT_EQ(gset_text_colr_ind(300), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_text_colr_ind: invalid color index: 300\n\n");
}

TEST_F(GksText, CentredTextOnTheWindowAndItsShadow) {
    copy("old.fnt", "modern.fnt");
    open_with(nullptr);
    pixel_world();
    define(1, 1, 1, 1);
    define(2, 1, 0, 0);
    unsigned long red = (unsigned long)gget_color_ind(2);
    ASSERT_EQ(gset_text_colr_ind(2), 0);
    ASSERT_EQ(gset_char_ht(105), 0);  // one pixel per font unit
    Gtext_align centre = {GCENTER_HOR, GHALF_VERT};
    gset_text_align(&centre);
    Gpt p = {300, 250};
    ASSERT_EQ(gtext(&p, "AB"), 0);
    Box b = box_of(red);
    ASSERT_FALSE(b.empty());
    // The ink runs over 115 units centred on the point: columns -57..58,
    // rows 55 above to 50 below the half line.
    const int cx = 300, cy = 511 - 250;
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, cx, 1.0);
    EXPECT_NEAR(b.x1 - b.x0, 115, 1);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, cy - 2.5, 1.0);
    EXPECT_GT(b.y1 - b.y0, 100);

    // Drop shadow 3: black copies 1 and 2 pixels right and down.
    gclear_ws(1, GALWAYS);
    gset_fill_colr_ind(1);
    gset_fill_int_style(GSOLID);
    fill_rect(0, 0, 639, 511);
    gset_font_drop(3);
    gtext(&p, "AB");
    Box r = box_of(red);
    Box k = box_of(BlackPixel(gget_display(), gget_screen()));
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(r.x0, b.x0);
    EXPECT_EQ(k.x0, r.x0 + 1);
    EXPECT_EQ(k.y0, r.y0 + 1);
    EXPECT_EQ(k.x1, r.x1 + 2);
    EXPECT_EQ(k.y1, r.y1 + 2);
    gset_font_drop(0);
}

// The box a text covers, asked before drawing it, is the box of its ink
// on the window, and of its strokes in any alignment, expansion and
// direction; a server font has none to give.
TEST_F(GksText, ExtentIsTheBoxOfTheInk) {
    copy("old.fnt", "modern.fnt");
    open_with(nullptr);
    pixel_world();
    define(1, 1, 1, 1);
    define(2, 1, 0, 0);
    unsigned long red = (unsigned long)gget_color_ind(2);
    ASSERT_EQ(gset_text_colr_ind(2), 0);
    ASSERT_EQ(gset_char_ht(105), 0);
    Gtext_align centre = {GCENTER_HOR, GHALF_VERT};
    gset_text_align(&centre);
    Gpt p = {300, 250};
    Glim e;
    ASSERT_EQ(ginq_text_extent(&p, "AB", &e), 0);
    ASSERT_EQ(gtext(&p, "AB"), 0);
    Box b = box_of(red);
    ASSERT_FALSE(b.empty());
    EXPECT_NEAR(e.x_min, b.x0, 1);
    EXPECT_NEAR(e.x_max, b.x1, 1);
    EXPECT_NEAR(511 - e.y_max, b.y0, 1);
    EXPECT_NEAR(511 - e.y_min, b.y1, 1);

    gks_text_set_stroke_hook(hook);
    struct Case {
        int hor, ver;
        float expan;
        Gpt up;
        const char* text;
    } cases[] = {
        {GLEFT_HOR, GBASE_VERT, 1, {0, 1}, "AB"},  {GRIGHT_HOR, GTOP_VERT, 2, {0, 1}, "B A"},
        {GCENTER_HOR, GCAP_VERT, 1, {-1, 0}, "AB"}, {GCENTER_HOR, GBOTTOM_VERT, 0.5f, {1, 1}, "BAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Gtext_align a = {c.hor, c.ver};
        gset_text_align(&a);
        gset_expan(c.expan);
        Gpt up = c.up;
        gset_char_up_vec(&up);
        ASSERT_EQ(ginq_text_extent(&p, c.text, &e), 0);
        drawn.clear();
        gtext(&p, c.text);
        Glim s{INFINITY, -INFINITY, INFINITY, -INFINITY};
        for (const Char& ch : drawn)
            for (const Gpt& q : ch.pts) {
                s.x_min = std::fmin(s.x_min, q.x);
                s.x_max = std::fmax(s.x_max, q.x);
                s.y_min = std::fmin(s.y_min, q.y);
                s.y_max = std::fmax(s.y_max, q.y);
            }
        EXPECT_FLOAT_EQ(e.x_min, s.x_min);
        EXPECT_FLOAT_EQ(e.x_max, s.x_max);
        EXPECT_FLOAT_EQ(e.y_min, s.y_min);
        EXPECT_FLOAT_EQ(e.y_max, s.y_max);
    }
    // Nothing inked: no box.
    EXPECT_EQ(ginq_text_extent(&p, "  ", &e), -1);
    EXPECT_EQ(ginq_text_extent(&p, "", &e), -1);
    gks_text_set_stroke_hook(nullptr);
}

// The extent of upright text, which is taken from the box of each
// character's strokes rather than from every stroke point, is exactly the
// box of the points drawn: in every alignment, expansion, spacing and
// height, at positions small, large and negative, with blanks and
// characters the font has no strokes for, in the shipped fonts.
TEST_F(GksText, UprightExtentIsExactlyTheBoxOfTheStrokes) {
    if (!zor_test::exists(ZOR_SOURCE_DIR "/etc/zor.fnl")) GTEST_SKIP() << "no shipped fonts: run scripts/setup.sh";
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    open_with(nullptr);
    pixel_world();
    gks_text_set_stroke_hook(hook);
    const char* texts[] = {"72", "-5", "100.25", "Hg yQ", " A.b,", "M\x01N~"};
    const Gpt places[] = {{300, 250}, {-1234.567f, 98765.43f}, {0.1f, -0.3f}};
    const float heights[] = {7.3f, 105, 0.013f};
    int compared = 0;
    for (int font = 1; font <= std::min(2, gks_text_num_fonts()); font++) {
        Gfontprec fp = {font, GSTROKE_PREC};
        ASSERT_EQ(gset_fontprec(&fp), 0);
        for (int hor = GNORMAL_HOR; hor <= GRIGHT_HOR; hor++)
            for (int ver = GNORMAL_VERT; ver <= GBOTTOM_VERT; ver++)
                for (float expan : {0.5f, 1.0f, 1.7f})
                    for (float cspace : {0.0f, 0.3f})
                        for (size_t k = 0; k < std::size(texts); k++) {
                            const char* text = texts[k];
                            Gtext_align a = {hor, ver};
                            gset_text_align(&a);
                            gset_expan(expan);
                            gset_char_space(cspace);
                            gset_char_ht(heights[k % std::size(heights)]);
                            Gpt p = places[(k + hor + ver) % std::size(places)];
                            Glim e;
                            ASSERT_EQ(ginq_text_extent(&p, text, &e), 0);
                            drawn.clear();
                            ASSERT_EQ(gtext(&p, text), 0);
                            Glim s{INFINITY, -INFINITY, INFINITY, -INFINITY};
                            for (const Char& ch : drawn)
                                for (const Gpt& q : ch.pts) {
                                    s.x_min = std::fmin(s.x_min, q.x);
                                    s.x_max = std::fmax(s.x_max, q.x);
                                    s.y_min = std::fmin(s.y_min, q.y);
                                    s.y_max = std::fmax(s.y_max, q.y);
                                }
                            SCOPED_TRACE(std::string(text) + " font " + std::to_string(font) + " align " +
                                         std::to_string(hor) + "," + std::to_string(ver) + " expansion " +
                                         std::to_string(expan) + " spacing " + std::to_string(cspace));
                            EXPECT_EQ(e.x_min, s.x_min);
                            EXPECT_EQ(e.x_max, s.x_max);
                            EXPECT_EQ(e.y_min, s.y_min);
                            EXPECT_EQ(e.y_max, s.y_max);
                            compared++;
                        }
    }
    EXPECT_GT(compared, 0);
    gks_text_set_stroke_hook(nullptr);
}

TEST_F(GksText, ServerFontAlignsOnItsWidthAndAscent) {
    open_with("#fixed");
    ASSERT_EQ(gks_text_font_type(), 2);
    XFontStruct* f = gks_text_server_font();
    ASSERT_NE(f, nullptr);
    pixel_world();
    define(1, 1, 1, 1);
    unsigned long white = (unsigned long)gget_color_ind(1);
    const int width = XTextWidth(f, "HH", 2);
    Glim e;
    Gpt q = {300, 300};
    EXPECT_EQ(ginq_text_extent(&q, "HH", &e), -1);
    Gtext_align a = {GRIGHT_HOR, GTOP_VERT};
    gset_text_align(&a);
    Gpt p = {300, 300};
    ASSERT_EQ(gtext(&p, "HH"), 0);
    Box b = box_of(white);
    ASSERT_FALSE(b.empty());
    const int px = 300, py = 511 - 300;
    // Right-aligned: the ink ends at the point; top-aligned: it hangs below.
    EXPECT_LE(b.x1, px);
    EXPECT_GE(b.x1, px - 2);
    EXPECT_GE(b.x0, px - width);
    EXPECT_GE(b.y0, py);
    EXPECT_LE(b.y1, py + f->ascent);

    CaptureStderr();
    EXPECT_EQ(read_font("#no-such-font-here"), -1);
    EXPECT_EQ(GetCapturedStderr(), "read_font: unable to load font: no-such-font-here\n");
}

TEST_F(GksText, ShippedFontsLoad) {
    if (!zor_test::exists(ZOR_SOURCE_DIR "/etc/zor.fnl")) GTEST_SKIP() << "no shipped fonts: run scripts/setup.sh";
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    CaptureStderr();
    ASSERT_EQ(open_own(), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_GE(gks_text_num_fonts(), 1);
    EXPECT_STREQ(gks_text_font_name(1), "modern.fnt");
    EXPECT_EQ(gget_font_index("modern"), 1);
    for (int f = 1; f <= gks_text_num_fonts(); f++) {
        Gfontprec fp = {f, GSTROKE_PREC};
        CaptureStderr();
        EXPECT_EQ(gset_fontprec(&fp), 0);
        EXPECT_EQ(GetCapturedStderr(), "") << gks_text_font_name(f);
        for (int c = 'A'; c <= 'Z'; c++) EXPECT_GE(gks_text_font_start(c), 0) << gks_text_font_name(f) << " " << c;
    }
    // The first font: every printable character; "H" stands on the
    // baseline and reaches the cap line.
    Gfontprec one = {1, GSTROKE_PREC};
    gset_fontprec(&one);
    for (int c = 33; c < 127; c++) {
        EXPECT_GE(gks_text_font_start(c), 0) << c;
        EXPECT_LE(gks_text_font_width(c), 125) << c;
    }
    int lo = 255, hi = 0;
    for (int i = gks_text_font_start('H'); gks_text_font_value(i) != 255; i += 2) {
        lo = std::min(lo, gks_text_font_value(i + 1));
        hi = std::max(hi, gks_text_font_value(i + 1));
    }
    EXPECT_EQ(lo, 35);
    EXPECT_EQ(hi, 140);
}
