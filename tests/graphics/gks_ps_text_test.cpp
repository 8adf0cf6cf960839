// Stroke text and markers on PostScript: the lines written for them, and
// their pictures as Ghostscript renders them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using zor_test::run_command;
using zor_test::slurp;

namespace {

const char* const ps_env[] = {"zorps_print", "PSPRINT", "zorps_param", "zorps_geometry", "PSGEOMETRY", "PSCOLOR",
                              "zorprint"};

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    for (const char* v : ps_env) unsetenv(v);
}

// What a picture drew: the lines after its last clip path (that of the
// transformation the test sets up) and before its trailer.
std::string drawn(const std::string& text) {
    size_t end = text.find("%%End of plot");
    size_t start = text.rfind("\nclip\n", end);
    if (start == std::string::npos || end == std::string::npos) return "<no picture>";
    start += 6;
    return text.substr(start, end - start);
}

// A gray picture rendered by Ghostscript on letter paper at 72 dots per
// inch, rows from the top.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    bool dark(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && data[y * width + x] < 128; }
};

// Renders `file`; the run must end well and report no error.
Raster render(const std::string& file) {
    Raster r;
    std::string log;
    const std::string out = file + ".pgm";
    int st = run_command("gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA -r72 -sDEVICE=pgmraw "
                         "-sOutputFile=" + out + " " + file + " 2>&1",
                         &log);
    EXPECT_EQ(st, 0) << file << ": " << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << file << ": " << log;
    std::istringstream in(slurp(out));
    // The header's words, past comment lines.
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') std::getline(in, w);
        return w;
    };
    word();
    r.width = std::atoi(word().c_str());
    r.height = std::atoi(word().c_str());
    word();
    in.get();
    r.data.resize((size_t)r.width * (size_t)r.height);
    in.read(reinterpret_cast<char*>(r.data.data()), (std::streamsize)r.data.size());
    return r;
}

// Ink box of the dark pixels within a square around page point (px, py)
// (points from the lower left corner of the page).
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int cols_in_row(const Raster& r, int row) const {
        int n = 0;
        for (int x = x0; x <= x1; x++) n += r.dark(x, row);
        return n;
    }
};
Box ink_near(const Raster& r, int px, int py, int half) {
    Box b;
    const int row = r.height - py;
    for (int y = row - half; y <= row + half; y++)
        for (int x = px - half; x <= px + half; x++)
            if (r.dark(x, y)) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

class GksPsText : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_ps_text");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    }
    void TearDown() override {
        reset_all();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Opens `name` in portrait (plot points sit 18 points inside the page
    // corner) with the further options, with world units of plot points,
    // runs `draw` and closes.
    std::string picture(const std::string& name, const std::function<void()>& draw, const std::string& options = "") {
        const std::string file = path(name);
        EXPECT_EQ(gopen_ws(1, (file + ",port" + options).c_str(), DEV_POSTSCRIPT), 0);
        int w = 0, h = 0;
        gget_win_size(&w, &h);
        const float r = (float)(h - 1) / (float)(w - 1);
        Glim ws = {0, 1, 0, r};
        gset_ws_win(1, &ws);
        gset_vp(1, &ws);
        Glim win = {0, (float)(w - 1), 0, (float)(h - 1)};
        gset_win(1, &win);
        gsel_norm_tran(1);
        if (draw) draw();
        EXPECT_EQ(gclose_ws(1), 0);
        return slurp(file);
    }
};

void align(int hor, int ver) {
    Gtext_align a = {hor, ver};
    ASSERT_EQ(gset_text_align(&a), 0);
}

void text_at(float x, float y, const char* s) {
    Gpt p = {x, y};
    ASSERT_EQ(gtext(&p, s), 0);
}

void marker_at(float x, float y) {
    Gpt p = {x, y};
    ASSERT_EQ(gpolymarker(1, &p), 0);
}

}  // namespace

// The fixture font: A is up (0,35), (25,140), (50,35), up (10,75), (40,75),
// 50 wide; B is up (0,35), (0,140), (30,140), (40,120), (30,90), (0,90).
// A height of 10.5 points draws one font unit as 0.1 point.
TEST_F(GksPsText, StrokeTextLinesFollowTheFont) {
    const std::string body = drawn(picture("ab.ps", [] {
        ASSERT_EQ(gset_char_ht(10.5f), 0);
        align(GCENTER_HOR, GHALF_VERT);
        text_at(100, 200, "AB");
    }));
    // Centred: L = trunc(trunc(25 + 50) + 40) = 115, pen from -57; half:
    // 85 units down. A ends at trunc(-57 + 75) = 18, where B begins.
    EXPECT_EQ(body,
              "%%TE:100.000000 200.000000 AB\n"
              "np\n94.30 195.00 mv\n96.80 205.50 ln\n99.30 195.00 ln\nstroke\nnp\n95.30 199.00 mv\n"
              "98.30 199.00 ln\nstroke\n"
              "np\n101.80 195.00 mv\n101.80 205.50 ln\n104.80 205.50 ln\n105.80 203.50 ln\n104.80 200.50 ln\n"
              "101.80 200.50 ln\nstroke\n");

    // The first point of each glyph for other alignments and up vectors.
    struct Case {
        int hor, ver;
        Gpt up;
        const char* a;  // A's first move
        const char* b;  // B's first move
    } cases[] = {
        {GNORMAL_HOR, GNORMAL_VERT, {0, 1}, "100.00 200.00 mv", "107.50 200.00 mv"},
        {GRIGHT_HOR, GTOP_VERT, {0, 1}, "88.50 187.50 mv", "96.00 187.50 mv"},
        {GLEFT_HOR, GCAP_VERT, {0, 1}, "100.00 189.50 mv", "107.50 189.50 mv"},
        {GLEFT_HOR, GBOTTOM_VERT, {0, 1}, "100.00 203.50 mv", "107.50 203.50 mv"},
        // Up to the left: the text runs up the page; up down: leftwards.
        {GLEFT_HOR, GBASE_VERT, {-1, 0}, "100.00 200.00 mv", "100.00 207.50 mv"},
        {GLEFT_HOR, GBASE_VERT, {0, -1}, "100.00 200.00 mv", "92.50 200.00 mv"},
    };
    for (const Case& c : cases) {
        const std::string text = picture("case.ps", [&c] {
            gset_char_ht(10.5f);
            align(c.hor, c.ver);
            Gpt up = c.up;
            gset_char_up_vec(&up);
            text_at(100, 200, "AB");
        });
        const std::string head = "%%TE:100.000000 200.000000 AB\nnp\n";
        const size_t a = text.find(head);
        ASSERT_NE(a, std::string::npos) << c.a;
        EXPECT_EQ(text.compare(a + head.size(), std::string(c.a).size(), c.a), 0) << text.substr(a);
        EXPECT_NE(text.find(std::string("stroke\nnp\n") + c.b, a), std::string::npos) << c.b << "\n" << text.substr(a);
    }
}

// The text's state lines come before its strokes; a width of 0 is drawn 1
// wide; control characters of the text become blanks in its comment, so
// the rest of the text cannot run as PostScript.
TEST_F(GksPsText, TextStateAndComment) {
    std::string body = drawn(picture("state.ps", [] {
        gset_char_ht(10.5f);
        Gcolr_rep red = {1, 0, 0};
        gset_colr_rep(1, 2, &red);
        ASSERT_EQ(gset_text_colr_ind(2), 0);
        ASSERT_EQ(gset_text_width(3), 0);
        text_at(100, 200, "B");
        ASSERT_EQ(gset_text_width(0), 0);
        EXPECT_EQ(gks_text_width(), 1);
        ASSERT_EQ(gset_text_colr_ind(501), 0);
        text_at(100, 200, "A\n) show (x\r");
    }));
    EXPECT_EQ(body.find("%%TE:100.000000 200.000000 B\n3.0 dot lw\nnp\n"), 0u) << body;
    EXPECT_NE(body.find("%%TE:100.000000 200.000000 A ) show (x \n2 dot lw\nnp\n"), std::string::npos) << body;
    render(path("state.ps"));

    // Colour output writes the text's colour.
    body = drawn(picture("colour.ps", [] {
        gps_set_colorPS(1);
        Gcolr_rep red = {1, 0, 0};
        gset_colr_rep(1, 2, &red);
        gset_text_colr_ind(2);
        text_at(100, 200, "B");
    }));
    EXPECT_EQ(body.find("%%TE:100.000000 200.000000 B\n1.00 0.00 0.00 setrgbcolor\nnp\n"), 0u) << body;
}

// A stroke of many points goes out in paths of at most 30 points, each
// going on from the last point of the one before; a glyph whose first point
// is a pen-down point begins with a move there.
TEST_F(GksPsText, LongStrokesAndGlyphsWithoutAFirstMove) {
    // C: a move and 34 lines; D: three pen-down points.
    std::string table = "255\n128 0";
    for (int i = 1; i <= 34; i++) table.append(" ").append(std::to_string(i)).append(" ").append(std::to_string(i % 2 ? 40 : 60));
    const int d_start = 2 + 2 * 35;
    table += " 255 10 40 20 60 30 40 254\n";
    for (int c = 0; c < 256; c++)
        table += std::to_string(c == 'C' ? 1 : c == 'D' ? d_start : -1) + (c % 16 == 15 ? "\n" : " ");
    std::ofstream(path("long.fnt")) << table;
    RES_put("font_list", path("long.fnt").c_str());

    const std::string body = drawn(picture("long.ps", [] {
        gset_char_ht(105);
        text_at(0, 0, "C");
        text_at(0, 0, "D");
    }));
    std::istringstream in(body);
    std::string line;
    std::vector<int> path_points;
    int points = 0;
    std::string last_point, first_of_next;
    bool moved_first = true;
    bool in_d = false;
    while (std::getline(in, line)) {
        if (line.rfind("%%TE:", 0) == 0) in_d = line.find(" D") != std::string::npos;
        if (line == "np") points = 0;
        const std::string op = line.size() > 3 ? line.substr(line.size() - 3) : "";
        if (op == " mv" || op == " ln") {
            if (points == 0 && op != " mv") moved_first = false;
            if (points == 0 && !path_points.empty() && !in_d) {
                EXPECT_EQ(line.substr(0, line.size() - 3), last_point);
            }
            last_point = line.substr(0, line.size() - 3);
            points++;
        }
        if (line == "stroke") path_points.push_back(points);
    }
    EXPECT_TRUE(moved_first) << body;
    // C: 35 points as 30 and 6 (the second path repeats the 30th); D: 3.
    EXPECT_EQ(path_points, (std::vector<int>{30, 6, 3})) << body;
    render(path("long.ps"));
}

// Markers: their comment and state, the shapes in plot points (size 1 is
// 7.2 points, s = 3) around the centre, and what Ghostscript draws.
TEST_F(GksPsText, MarkerShapes) {
    struct Case {
        int type;
        const char* strokes;
    } cases[] = {
        {1, "np\n100.00 200.00 mv\n101.00 200.00 ln\n101.00 201.00 ln\n100.00 201.00 ln\n100.00 200.00 ln\nstroke\n"},
        {2, "np\n97.00 200.00 mv\n103.00 200.00 ln\nstroke\nnp\n100.00 203.00 mv\n100.00 197.00 ln\nstroke\n"},
        {7, "np\n97.00 203.00 mv\n103.00 203.00 ln\n100.00 197.00 ln\n97.00 203.00 ln\nstroke\n"},
        {8, "np\n100.00 200.00 mv\nstroke\n"},
        {9, "np\n97.00 197.00 mv\n103.00 197.00 ln\n100.00 203.00 ln\n97.00 197.00 ln\nstroke\n"},
        {12, ""},
    };
    for (const Case& c : cases) {
        const std::string body = drawn(picture("m.ps", [&c] {
            ASSERT_EQ(gset_marker_size(1), 0);
            ASSERT_EQ(gset_marker_type(c.type), 0);
            marker_at(100, 200);
        }));
        EXPECT_EQ(body, std::string("%%PM:1\n") + c.strokes) << c.type;
    }

    // Several points, one state; width 0 is 1 and a print colour's bold.
    const std::string body = drawn(picture("w.ps", [] {
        gset_marker_type(2);
        gset_marker_size(1);
        ASSERT_EQ(gset_marker_width(0), 0);
        EXPECT_EQ(gks_mark_width(), 1);
        ASSERT_EQ(gset_marker_colr_ind(504), 0);
        Gpt p[3] = {{10, 10}, {20, 20}, {30, 30}};
        ASSERT_EQ(gpolymarker(3, p), 0);
        ASSERT_EQ(gpolymarker(0, p), 0);
    }));
    EXPECT_EQ(body.find("%%PM:3\n2 dot lw\n1 setgray\nnp\n"), 0u) << body;
    size_t n = 0;
    for (size_t p = body.find("stroke"); p != std::string::npos; p = body.find("stroke", p + 1)) n++;
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(body.find("%%PM:0"), std::string::npos);
}

// Triangles of 36 points: type 7 points down on paper, type 9 up.
TEST_F(GksPsText, TrianglesOnPaper) {
    struct Case {
        int type;
        bool apex_down;
    } cases[] = {{7, true}, {9, false}};
    for (const Case& c : cases) {
        picture("t.ps", [&c] {
            gset_marker_size(5);
            gset_marker_type(c.type);
            marker_at(200, 300);
        });
        const Raster r = render(path("t.ps"));
        const Box b = ink_near(r, 218, 318, 30);
        ASSERT_GE(b.x1, 0) << c.type;
        EXPECT_NEAR(b.x1 - b.x0, 36, 2) << c.type;
        EXPECT_NEAR(b.y1 - b.y0, 36, 2) << c.type;
        // Rows run from the top of the page.
        // The widest of the two rows at each end: a flat side lies in them.
        const int top = std::max(b.cols_in_row(r, b.y0), b.cols_in_row(r, b.y0 + 1));
        const int bottom = std::max(b.cols_in_row(r, b.y1), b.cols_in_row(r, b.y1 - 1));
        if (c.apex_down) {
            EXPECT_GT(top, 30) << c.type;
            EXPECT_LT(bottom, 6) << c.type;
        } else {
            EXPECT_LT(top, 6) << c.type;
            EXPECT_GT(bottom, 30) << c.type;
        }
    }
}

// Centred text of the fixture font on paper: its ink lies centred on the
// point, 115 font units wide and 105 high (one unit a point).
TEST_F(GksPsText, CentredTextOnPaper) {
    picture("c.ps", [] {
        gset_char_ht(105);
        gset_text_width(2);
        align(GCENTER_HOR, GHALF_VERT);
        text_at(200, 300, "AB");
    });
    const Raster r = render(path("c.ps"));
    const Box b = ink_near(r, 218, 318, 90);
    ASSERT_GE(b.x1, 0);
    // Ink from -57 to 58 across and from -50 to 55 up, widened by the line.
    EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0, 218.5, 1.5);
    EXPECT_NEAR(b.x1 + 1 - b.x0, 115, 3);
    EXPECT_NEAR(b.y1 + 1 - b.y0, 105, 3);
    EXPECT_NEAR(r.height - (b.y0 + b.y1 + 1) / 2.0, 318 + 2.5, 1.5);
}

// The lines between the first line that begins with `key` at or after
// `from` and the next line `stop`: the state lines written for one item.
std::string state_after(const std::string& body, size_t from, const std::string& key, const std::string& stop) {
    size_t p = body.find("\n" + key, from == 0 ? 0 : from - 1);
    if (p == std::string::npos) return "<no " + key + ">";
    p = body.find('\n', p + 1) + 1;
    size_t e = body.find("\n" + stop + "\n", p - 1);
    if (e == std::string::npos) return "<no " + stop + ">";
    return body.substr(p, e + 1 - p);
}

// The first move after the line that begins with `key`.
std::string move_after(const std::string& body, size_t from, const std::string& key) {
    size_t p = body.find("\n" + key, from == 0 ? 0 : from - 1);
    if (p == std::string::npos) return "<no " + key + ">";
    p = body.find(" mv\n", p);
    size_t b = body.rfind('\n', p) + 1;
    return body.substr(b, p - b);
}

// Attribute records over a known state, drawn in colour: the state lines
// of a line, a fill, a marker and a text show what each record applied.
// Each item writes what differs from the item before it (the text before
// the line is solid, the line before the marker dashed). A marker of size
// m has s = trunc(3.6 m) points; B of "AB" starts (100 x spacing + 50) x
// height / 105 points after A.
TEST_F(GksPsText, AttributeRecordsShowInTheStateLines) {
    const Gattribs none = {-9999, -9999, -9999, -9999, -9999, -9999, -9999};
    struct Case {
        const char* what;
        Gattribs a;
        float scale;
        const char* line;  // state lines of the line
        bool filled;       // the fill is drawn (solid), in the line's colour
        const char* mark;  // state lines of the marker
        const char* mark_move;  // its first move
        const char* text;
        const char* b_move;  // first move of B
    } cases[] = {
        {"all missing", none, 0.5f, "[6] 0 setdash\n", false, "[] 0 setdash\n", "49.00 50.00", "", "100.36 50.00"},
        {"colour -1", {-1, -9999, -9999, -9999, -9999, -9999, -9999}, 1, "[6] 0 setdash\n", false, "[] 0 setdash\n",
         "47.00 50.00", "", "100.71 50.00"},
        {"colour -2", {-2, -9999, 4, -9999, -9999, -9999, -9999}, 0.5f, "[6] 0 setdash\n", false, "[] 0 setdash\n",
         "43.00 50.00", "", "101.43 50.00"},
        {"solid", {5, 1, 3, -9999, 2, 0, -9999}, 2, "1.0 dot lw\n0.50 0.50 0.00 setrgbcolor\n[6] 0 setdash\n", true,
         "[] 0 setdash\n", "29.00 50.00", "", "104.29 50.00"},
        // Width 0 is 1; the marker keeps its size 2 at scale 0 and becomes
        // an asterisk; the text is 0 high.
        {"pattern 5", {6, 0, -9999, -9999, 3, 5, -9999}, 0, "1.0 dot lw\n0.00 0.50 0.50 setrgbcolor\n[3 6] 0 setdash\n",
         false, "[] 0 setdash\n", "43.00 50.00", "", "100.00 50.00"},
    };
    for (const Case& c : cases) {
        const std::string body = drawn(picture(
            "attr.ps",
            [&c] {
                Gcolr_rep reps[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}};
                for (int i = 0; i < 5; i++) gset_colr_rep(1, 2 + i, &reps[i]);
                // The known state: colour 2, type 2, width 3, pattern 7,
                // marker size 2 (s = 7) of type 2, height 2, spacing 1.
                Gattribs start = {2, 3, 2, 1, 2, 7, -9999};
                GPH_line_attr(&start);
                GPH_fill_attr(&start);
                GPH_mark_attr(&start, 1);
                GPH_text_attr(&start, 1);
                gset_space(1);
                auto draw_all = [] {
                    GPH_line(10, 10, 20, 10);
                    GPH_frect(30, 10, 40, 20);
                    GPH_mark(50, 50);
                    GPH_printf(100, 50, "AB");
                };
                draw_all();
                gmessage(1, "case");
                Gattribs a = c.a;
                GPH_line_attr(&a);
                GPH_fill_attr(&a);
                GPH_mark_attr(&a, c.scale);
                EXPECT_EQ(GPH_text_attr(&a, c.scale), 0);
                draw_all();
            },
            ",color"));
        const size_t from = body.find("%%Message: case");
        ASSERT_NE(from, std::string::npos) << c.what;
        EXPECT_EQ(state_after(body, from, "%%PL:", "np"), c.line) << c.what;
        if (c.filled) {
            EXPECT_EQ(state_after(body, from, "cp", "fill"), "") << c.what;
        } else {
            EXPECT_EQ(body.find("%%FA:", from), std::string::npos) << c.what;
        }
        EXPECT_EQ(state_after(body, from, "%%PM:", "np"), c.mark) << c.what;
        EXPECT_EQ(move_after(body, from, "%%PM:"), c.mark_move) << c.what;
        EXPECT_EQ(state_after(body, from, "%%TE:", "np"), c.text) << c.what;
        // B follows A's strokes: the second glyph's first move.
        const size_t te = body.find("%%TE:", from);
        const size_t b = body.find("stroke\nnp\n", body.find("stroke\nnp\n", te) + 1);
        EXPECT_EQ(move_after(body, b, "np"), c.b_move) << c.what << "\n" << body.substr(from);
    }
}

// The GPH layer opens PostScript from the resource "device", lays the
// panels out on the landscape page (756 by 576 points), and its text and
// markers reach the picture.
TEST_F(GksPsText, GphLayerOnPaper) {
    const std::string file = path("gph.ps");
    RES_put("device", ("p," + file).c_str());
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    FLAG_set_batch(1);
    Gint ws_id = 0;
    Gws_type ws_type = 0;
    Glim m = {0.1f, 0.1f, 0.1f, 0.1f};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 1, &m), 0);
    EXPECT_EQ(ws_type, DEV_POSTSCRIPT);
    EXPECT_EQ(gget_win_type(), DEV_POSTSCRIPT);
    // The area within the margins, 1 by 575/755, and a square centred in
    // it.
    const float h = 575.0f / 755;
    EXPECT_NEAR(m.y_min, 0.1f * h, 1e-5);
    EXPECT_NEAR(m.y_max, 0.9f * h, 1e-5);
    EXPECT_NEAR(m.x_min, 0.5f - 0.4f * h, 1e-5);
    EXPECT_NEAR(m.x_max, 0.5f + 0.4f * h, 1e-5);
    gsel_norm_tran(2);
    GPH_text_align(GCENTER_HOR, GHALF_VERT);
    GPH_printf(0.5f, 0.4f, "%s", "AB");
    GPH_mark(0.5f, 0.2f);
    GPH_end(ws_id);
    const std::string body = drawn(slurp(file));
    EXPECT_NE(body.find("%%TE:0.500000 0.400000 AB\n"), std::string::npos) << body;
    EXPECT_NE(body.find("%%PM:1\n"), std::string::npos) << body;
    render(file);
}
