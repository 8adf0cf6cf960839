// HPGL and PCL output: prologue and trailer bytes, the state commands that
// are written only on change, the open options and geometry, write
// errors, and a picture rendered by hp2xx with ink where the commands
// put it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "../common/picture.h"
#include "../common/test_util.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_hpgl.h"
#include "graphics/gks_hpgl_internal.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::run_command;
using zor_test::slurp;

namespace {

// Writes HPGL files through the graphics calls and compares their bytes, messages, page sizes and
// errors with expected ones; the last test has hp2xx render a file and looks for ink. Each test
// starts from reset modules and a temporary directory. The helper picture opens a workstation,
// draws, closes it and returns the file's text, and body cuts out of that text what the drawing
// itself wrote.
const char* const hp_env[] = {"zorhp_out", "zorhp_param", "zorhp_geometry", "zorprint", "PSCOLOR"};

// Runs before and after each test. The variables are cleared because the environment can change
// the file name, the page and even the output type, as the cases of OpenOptionsAndGeometry show.
void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    for (const char* v : hp_env) unsetenv(v);
}

// The bytes around the HPGL text when nopcl is not given. An octal escape ends after three digits,
// so the E after it stays a letter; a hexadecimal escape would take that E in as a digit.
const std::string PCL_START = "\033E\033%1B\033&l1O\n";
const std::string PCL_END = "\033%0A\033E";

class GksHpgl : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_hpgl");
        ASSERT_FALSE(dir.empty());
        // Set after reset_all, which would otherwise clear it again with the other resources.
        RES_put("file_path", dir.c_str());
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Opens `name` (a leading "+" appends) with the options, runs `draw`,
    // closes, and gives the file.
    std::string picture(const std::string& name, const std::string& options, const std::function<void()>& draw,
                        int type = DEV_HPGL) {
        // The plus sign is taken off to build the path and put back before the whole of it:
        // "+add.hpgl" opens "+<dir>/add.hpgl", while the file is read without the plus.
        bool add = name[0] == '+';
        std::string file = path(add ? name.substr(1) : name);
        std::string conn = (add ? "+" : "") + file + (options.empty() ? "" : "," + options);
        // Captured so that the messages of opening and closing stay out of the test's own output.
        CaptureStdout();
        EXPECT_EQ(gopen_ws(1, conn.c_str(), type), 0) << conn;
        if (draw) draw();
        // The file is read only after closing, which writes the trailer.
        EXPECT_EQ(gclose_ws(1), 0);
        GetCapturedStdout();
        return slurp(file);
    }
    // What `draw` writes after the prologue of a plain file.
    std::string body(const std::function<void()>& draw) {
        std::string text = picture("b.hpgl", "nopcl", [&] {
            ghpgl_printf("@\n");
            draw();
        });
        size_t at = text.find("@\n");
        size_t end = text.rfind("SP;PG;\n");
        if (at == std::string::npos || end == std::string::npos || end < at) return "<none>";
        return text.substr(at + 2, end - at - 2);
    }
};

TEST_F(GksHpgl, PrologueAndTrailer) {
    // The rot case expects PW0.3 for lwidth=0.35, since 0.35 as a float lies just below that value
    // and one decimal is written.
    struct Case {
        const char* name;
        const char* options;
        std::string start, end;
    } cases[] = {
        {"plain.hpgl", "nopcl", "IN;SP1;PA;\nPW0.2;SV;LT;\n", "SP;PG;\n"},
        // Page options out of range are refused: the pen and scale stay.
        {"refused.hpgl", "nopcl,lwidth=x,lwidth=0,scale=1e30,sz=1e30x1e30", "IN;SP1;PA;\nPW0.2;SV;LT;\n", "SP;PG;\n"},
        {"pcl.hpgl", "", PCL_START + "IN;SP1;PA;\nPW0.2;SV;LT;\n", "SP;PG;\n" + PCL_END},
        {"lj.hpgl", "lj,port", PCL_START + "IN;SP1;PA;\nRO90;\nRO90;\nPW0.2;SV;LT;\n", "SP;PG;\n" + PCL_END},
        {"rot.hpgl", "nopcl,rot=270,lwidth=0.35", "IN;SP1;PA;\nRO270;\nPW0.3;SV;LT;\n", "SP;PG;\n"},
    };
    for (const Case& c : cases) {
        std::string text = picture(c.name, c.options, nullptr);
        // The input window of the opening follows the prologue.
        EXPECT_EQ(text.substr(0, c.start.size()), c.start) << c.name;
        // Without this check a text shorter than the trailer would make the unsigned difference
        // below wrap round, and substr would throw.
        ASSERT_GE(text.size(), c.end.size()) << c.name;
        EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << c.name;
    }
    // Appending: only the pen line as prologue, and no trailer.
    ghpgl_set_base_width(0.2f);
    // The last case above asked for a width of 0.35, so the base width is set to 0.2 again before
    // the appended pen line is compared with PW0.2.
    picture("add.hpgl", "nopcl", nullptr);
    std::string first = slurp(path("add.hpgl"));
    std::string text = picture("+add.hpgl", "", [] {
        Gpt p[2] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
        gpolyline(2, p);
    });
    // Appending must leave the bytes of the first picture as they were; only what follows them is
    // examined.
    ASSERT_EQ(text.substr(0, first.size()), first);
    std::string added = text.substr(first.size());
    // Searching backwards from position 0 can match only at the start, so this tests how the added
    // part begins.
    EXPECT_EQ(added.rfind("PW0.2;SV;LT;\n", 0), 0u) << added;
    EXPECT_EQ(added.find("SP;PG;"), std::string::npos) << added;
    EXPECT_EQ(added.find("IN;"), std::string::npos) << added;
}

TEST_F(GksHpgl, StateCommandsOnlyOnChange) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        const char* expected;
    } cases[] = {
        {"pen values", [] {
             // Seven calls give three commands; the repeated 1 at the end is one of those that
             // write nothing.
             for (int c : {500, 501, 503, 504, 506, 1, 1}) ghpgl_set_color(c);
         }, "SV1,0;\nSV1,30;\nSV;\n"},
        {"background fills", [] {
             ghpgl_set_fill_color(-1);
             ghpgl_set_fill_color(-1);
         }, "FT10,0;\n"},
        {"gray fill", [] {
             // A gray of 0.25 is written as the ink it needs: 100 * (1 - 0.25) = 75 percent.
             Gcolr_rep r = {0.25f, 0.25f, 0.25f};
             gset_colr_rep(1, 7, &r);
             ghpgl_set_fill_color(7);
             ghpgl_set_fill_color(7);
             ghpgl_set_fill_color(506);
         }, "FT10,75;\nFT10,30;\n"},
        {"print solid", [] {
             // While solid printing is on, the fill command is expected at each call, even for the
             // same colour.
             gset_fill_print_solid(1);
             ghpgl_set_fill_color(7);
             ghpgl_set_fill_color(7);
             gset_fill_print_solid(0);
         }, "FT1;\nFT1;\n"},
        {"line types", [] {
             // The second 5 writes nothing, and 9 and 1 together give the single LT; at the end.
             for (int t : {2, 3, 4, 5, 5, 9, 1}) ghpgl_set_type(t);
         }, "LT2,5,1;\nLT5,8,1;\nLT6,10,1;\nLT2,1,1;\nLT;\n"},
        {"widths", [] {
             ghpgl_set_width(1, 0);  // drawn as 1: nothing to change
             // The base width is 0.2, so 2 gives 0.4. Pen 501 doubles width 1 to the same 0.4 and
             // writes nothing, and 502 gives 0.8, four times the base.
             ghpgl_set_width(1, 2);
             ghpgl_set_width(1, 2);
             ghpgl_set_width(501, 1);  // twice as wide, and the same width
             ghpgl_set_width(502, 1);
         }, "PW0.4;\nPW0.8;\n"},
        // World units of 0.75 plotter units: the unit square fits the
        // height of the drawing area.
        {"polyline", [] {
             // Across, 10150 units span 7612 plotter units, so x = 100 goes to 75 + 10 = 85.
             // Upwards the scale is 1, so y = 50 goes to 60; the 10 is the window's offset.
             Glim win = {0, 10150, 0, 7612};
             gset_win(1, &win);
             gsel_norm_tran(1);
             gset_linetype(3);
             Gpt p[12];
             // Twelve points show the line break: ten pairs fill the first output line, and the
             // last two start a new one with PD.
             for (int i = 0; i < 12; i++) p[i] = {(float)(100 * i), 50};
             gpolyline(12, p);
         },
         "LT5,8,1;\nPU10,60;PD85,60;PD160,60;PD235,60;PD310,60;PD385,60;PD460,60;PD535,60;PD610,60;PD685,60;\n"
         "PD760,60;PD835,60;\n"},
        {"fill area", [] {
             Glim win = {0, 10150, 0, 7612};
             gset_win(1, &win);
             gsel_norm_tran(1);
             gset_fill_colr_ind(-1);
             // The same scales as for the polyline turn these corners into (10,10), (85,10) and
             // (10,110).
             Gpt p[3] = {{0, 0}, {100, 0}, {0, 100}};
             gfill_area(3, p);
         }, "FT10,0;\nPU10,10;PM0;PD85,10;PD10,110;PM1;PM2;FP;\n"},
    };
    for (const Case& c : cases) {
        std::string out = body(c.draw);
        // The clip of a transformation change is not the point here.
        out = std::regex_replace(out, std::regex("IW [^\n]*\n"), "");
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST_F(GksHpgl, OpenOptionsAndGeometry) {
    struct Case {
        // A roll=36 here leaves the page at 10.5 by 8, while the same option in zorhp_param gives
        // 36 by 23.5. A size given here wins over the a3 of the variable.
        const char* conn;
        const char* env;       // NAME=value, or ""
        const char* geometry;  // resource, or ""
        // The type asked for; with zorprint=HPGL a PostScript opening becomes an HPGL one too.
        int type;
        const char* file;
        float page_w, page_h;
        // Without a geometry the size is (page - 0.5) * 1015, cut to a whole number: 10.5 gives
        // 10150 and 8 gives 7612. A geometry counts in units of 10.15 and its offsets add 10: 600
        // gives 6090 and +50 gives 517. P2x2+1+0 halves both sides and picks the right column of
        // the upper row.
        int width, height, x, y;
    } cases[] = {
        {"", "", "", DEV_HPGL, "zor.hpgl", 10.5f, 8, 10150, 7612, 10, 10},
        {"", "zorhp_out=env.hpgl", "", DEV_HPGL, "env.hpgl", 10.5f, 8, 10150, 7612, 10, 10},
        {"p.hpgl", "zorprint=HPGL", "", DEV_POSTSCRIPT, "p.hpgl", 10.5f, 8, 10150, 7612, 10, 10},
        {"r.hpgl", "zorhp_param=roll=36", "", DEV_HPGL, "r.hpgl", 36, 23.5f, 36032, 23345, 10, 10},
        {"r.hpgl,roll=36", "", "", DEV_HPGL, "r.hpgl", 10.5f, 8, 10150, 7612, 10, 10},
        {"a.hpgl,a4", "", "", DEV_HPGL, "a.hpgl", 11.69f, 8.26f, 11357, 7876, 10, 10},
        {"s.hpgl,sz=20x10", "zorhp_param=a3", "", DEV_HPGL, "s.hpgl", 20, 10, 19792, 9642, 10, 10},
        {"g.hpgl", "", "600x400+50+20", DEV_HPGL, "g.hpgl", 10.5f, 8, 6090, 4060, 517, 213},
        {"g.hpgl", "zorhp_geometry=+100+200", "", DEV_HPGL, "g.hpgl", 10.5f, 8, 10150, 7612, 1025, 2040},
        {"g.hpgl", "", "P2x2+1+0", DEV_HPGL, "g.hpgl", 10.5f, 8, 5075, 3806, 5075, 3806},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The cases use bare file names, which land in the current directory, and the messages must
    // repeat them without a path.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const Case& c : cases) {
        // Cases share file names and resources, so the settings and the file of an earlier one are
        // removed first; an old file could otherwise pass the last check.
        MESS_reset_module();
        RES_reset_module();
        for (const char* v : hp_env) unsetenv(v);
        std::remove(c.file);
        std::string env = c.env;
        // The split is at the first equals sign, so "zorhp_param=roll=36" sets zorhp_param to
        // "roll=36".
        if (!env.empty()) setenv(env.substr(0, env.find('=')).c_str(), env.substr(env.find('=') + 1).c_str(), 1);
        if (c.geometry[0] != '\0') RES_put("geometry", c.geometry);
        CaptureStdout();
        // The status is kept and checked only after the captured output has been taken. Size,
        // offset and page are read while the workstation is still open.
        int st = gopen_ws(1, c.conn, c.type);
        int w = 0, h = 0, x = 0, y = 0;
        gget_win_size(&w, &h);
        gget_win_offset(&x, &y);
        float pw = 0, ph = 0;
        gks_hpgl_page(&pw, &ph);
        EXPECT_EQ(gget_win_type(), DEV_HPGL) << c.conn;
        EXPECT_EQ(gget_win_depth(), 10);
        EXPECT_EQ(gclose_ws(1), 0);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(st, 0) << c.conn;
        EXPECT_EQ(out, std::string("Creating: ") + c.file + "\nCreated HPGL file\n") << c.conn;
        EXPECT_FLOAT_EQ(pw, c.page_w) << c.conn << " " << c.env;
        EXPECT_FLOAT_EQ(ph, c.page_h) << c.conn << " " << c.env;
        EXPECT_EQ(w, c.width) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(h, c.height) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(x, c.x) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(y, c.y) << c.conn << " " << c.env << " " << c.geometry;
        // Searched for rather than compared at the start, because the PCL bytes come before it in
        // these files.
        EXPECT_NE(slurp(c.file).find("IN;SP1;PA;\n"), std::string::npos) << c.conn;
    }
    // The loop has no fatal checks, so a failed case still gets here and the next test starts in
    // the former directory.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(GksHpgl, OutputThatCannotBeOpenedOrWritten) {
    std::string out;
    run_command("touch " + path("plain"), &out);
    CaptureStdout();
    CaptureStderr();
    // A plain file stands where the path needs a directory, so the opening itself fails. The two
    // checks after it make sure that no workstation or file is left half open.
    EXPECT_EQ(gopen_ws(1, (path("plain") + "/x.hpgl").c_str(), DEV_HPGL), -1);
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: unable to open HPGL file " + path("plain") + "/x.hpgl: Not a directory\n\n");
    EXPECT_EQ(gchk_graphics(), 0);
    EXPECT_EQ(ghpgl_close_file(), -1);

    // These outputs open without trouble and fail while being written, which the closing reports.
    // A command's own exit status is the reason given for `exit 3`; head ends with 0 after one
    // byte, so there the broken pipe is the reason.
    struct Case {
        std::string conn;
        int status;
        const char* why;
    } cases[] = {
        {"/dev/full", -1, "No space left on device"},
        {"|exit 3", -1, "the command ended with status 3"},
        {"|head -c 1 > /dev/null", -1, "Broken pipe"},
        {"|cat > /dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        ASSERT_EQ(gopen_ws(1, c.conn.c_str(), DEV_HPGL), 0) << c.conn;
        Gpt p[2] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
        // Enough lines that a reader which stops early breaks the pipe.
        for (int i = 0; i < 4000; i++) gpolyline(2, p);
        CaptureStderr();
        EXPECT_EQ(gclose_ws(1), c.status) << c.conn;
        std::string msg = GetCapturedStdout();
        std::string err = GetCapturedStderr();
        if (c.status != 0) {
            EXPECT_EQ(err, "gclose_ws: Unable to write " + c.conn + ": " + c.why + "\n") << c.conn;
            // The "Creating:" message of the opening does not contain this word, so the search
            // finds only a false report of success.
            EXPECT_EQ(msg.find("Created"), std::string::npos) << c.conn;
        } else {
            EXPECT_NE(msg.find("Created HPGL file\n"), std::string::npos) << c.conn;
        }
    }
}

// hp2xx renders the picture (the PCL wrapper taken off): a frame round the
// drawing area, a line a quarter up and a line three quarters across. It
// fits the picture's extent into the image, so the frame's corners give
// the scale.
TEST_F(GksHpgl, Hp2xxRendersInkWhereTheCommandsPutIt) {
    if (access("/usr/bin/hp2xx", X_OK) != 0) GTEST_SKIP() << "hp2xx is not installed (scripts/setup.sh)";
    std::string text = picture("lines.hpgl", "", [] {
        Gpt frame[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        gpolyline(5, frame);
        Gpt h[2] = {{0, 0.25f}, {1, 0.25f}};
        gpolyline(2, h);
        Gpt v[2] = {{0.75f, 0}, {0.75f, 1}};
        gpolyline(2, v);
    });
    ASSERT_EQ(text.rfind(PCL_START, 0), 0u);
    ASSERT_GE(text.size(), PCL_END.size());
    ASSERT_EQ(text.substr(text.size() - PCL_END.size()), PCL_END);
    // The PCL bytes are cut off by their lengths, which the checks above have shown to be there,
    // so hp2xx gets HPGL alone.
    std::string plain = text.substr(PCL_START.size(), text.size() - PCL_START.size() - PCL_END.size());
    FILE* f = std::fopen(path("plain.hpgl").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(plain.data(), 1, plain.size(), f);
    std::fclose(f);
    std::string out;
    ASSERT_EQ(run_command("/usr/bin/hp2xx -q -m png -f " + path("lines.png") + " " + path("plain.hpgl") + " 2>&1",
                          &out),
              0)
        << out;
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + path("lines.png") + " -flatten ppm:-", &pic));
    ASSERT_GT(pic.w, 100);
    ASSERT_GT(pic.h, 100);
    // The frame spans the image: ink box of the picture.
    auto ink = [&](int x, int y) { return pic.at(x, y)[0] < 128; };
    // The box starts inside out, so the first ink pixel sets all four sides. A blank image leaves
    // x1 and y1 at -1 and fails the checks after the loop.
    int x0 = pic.w, x1 = -1, y0 = pic.h, y1 = -1;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            if (ink(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    // Ink somewhere within a pixel of (fx, fy) of the frame (y upwards).
    auto ink_near = [&](double fx, double fy) {
        // Image rows count downwards, so fy is taken off the bottom row: in a box from row 0 to
        // 300, a height of 0.25 is row 225.
        int cx = (int)std::lround(x0 + fx * (x1 - x0)), cy = (int)std::lround(y1 - fy * (y1 - y0));
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int x = cx + dx, y = cy + dy;
                // Points on the frame lie at the image's edge, where some of the nine neighbours
                // fall outside it.
                if (x >= 0 && y >= 0 && x < pic.w && y < pic.h && ink(x, y)) return true;
            }
        return false;
    };
    // Fractions of the frame, independent of the size hp2xx chooses. The points without ink make
    // sure that a picture dark all over does not pass.
    struct Probe {
        double fx, fy;
        bool inked;
    } probes[] = {
        {0.1, 0.25, true},  {0.5, 0.25, true},  {0.9, 0.25, true},   // the quarter line
        {0.75, 0.1, true},  {0.75, 0.6, true},  {0.75, 0.9, true},   // the upright line
        {0, 0.5, true},     {1, 0.5, true},     {0.5, 0, true},      {0.5, 1, true},  // the frame
        {0.3, 0.5, false},  {0.5, 0.75, false}, {0.9, 0.6, false},   {0.3, 0.1, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(ink_near(p.fx, p.fy), p.inked) << p.fx << "," << p.fy;
}

}  // namespace
