// PostScript and EPS output: the files' text, and their pictures as
// Ghostscript renders them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::run_command;
using zor_test::slurp;

namespace {

// These variables can change the file name, the page, the geometry or the colour mode. They are
// cleared so that neither the caller's shell nor an earlier case affects a result.
const char* const ps_env[] = {"zorps_print", "PSPRINT", "zorps_param", "zorps_geometry", "PSGEOMETRY", "PSCOLOR",
                              "zorprint"};

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    for (const char* v : ps_env) unsetenv(v);
}

// The file with its creation date masked.
std::string masked(std::string text) {
    const std::string key = "%%CreationDate: ";
    size_t p = text.find(key);
    // A text without the key is returned unchanged, so a missing date line shows up as a
    // difference from the expected prologue.
    if (p != std::string::npos) {
        size_t e = text.find('\n', p);
        text = text.substr(0, p + key.size()) + "*" + (e == std::string::npos ? "" : text.substr(e));
    }
    return text;
}

// What a picture drew: the lines after its opening clip path and before
// its trailer.
std::string drawn(const std::string& text) {
    // A failed search gives npos, and a search that starts at npos fails too. A missing step
    // therefore carries through to the single check below.
    size_t start = text.find("%%ZOR Plot:");
    start = text.find("\nclip\n", start);
    size_t end = text.find("%%End of plot", start);
    if (start == std::string::npos || end == std::string::npos) return "<no picture>";
    // Six is the length of the clip line with both its line feeds, so the body starts right after
    // the opening clip.
    start += 6;
    std::string body = text.substr(start, end - start);
    // The closing grestore of an EPS clip belongs to the trailer.
    const std::string close = "grestore\n";
    // Just one closing grestore is removed, and only at the very end. Those written while drawing,
    // as when an EPS clip changes, stay in the result.
    if (body.size() >= close.size() && body.compare(body.size() - close.size(), close.size(), close) == 0)
        body.resize(body.size() - close.size());
    return body;
}

// The colour goes to workstation 1, so it must be open. The assertion records a failure but leaves
// only this helper, and the calling test goes on.
void define(int ind, float r, float g, float b) {
    Gcolr_rep rep = {r, g, b};
    ASSERT_EQ(gset_colr_rep(1, ind, &rep), 0);
}

void rect(float x0, float y0, float x1, float y1, bool fill) {
    // The fifth point repeats the first. The line needs it to draw the closing side, while the
    // fill is given the four distinct corners.
    Gpt p[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    if (fill)
        gfill_area(4, p);
    else
        gpolyline(5, p);
}

// The prologue's placement of plot units on the page, read from the file.
struct Placement {
    bool rotated = false;
    double tx = 0, ty = 0, scale = 1;
    void page(double x, double y, double* px, double* py) const {
        // PostScript applies the operator written last to the coordinates first, hence scale, then
        // translation, then rotation. On the default landscape page the origin becomes (18, -594),
        // and the turn by 90 degrees places it at (594, 18), near the lower right corner of the
        // upright sheet.
        double ux = scale * x + tx, uy = scale * y + ty;
        if (rotated) {
            *px = -uy;
            *py = ux;
        } else {
            *px = ux;
            *py = uy;
        }
    }
};

Placement placement_of(const std::string& text) {
    Placement p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "90 rotate") p.rotated = true;
        // The line has the form ".25 inch -8.25 inch translate", so the words are a number, a
        // unit, a number and a unit. Times 72 this gives 18 and -594 points. An EPS prologue has
        // no such line and keeps the zero defaults.
        if (line.size() > 10 && line.compare(line.size() - 10, 10, " translate") == 0) {
            std::istringstream l(line);
            std::string a, inch1, b;
            l >> a >> inch1 >> b;
            p.tx = std::atof(a.c_str()) * 72;
            p.ty = std::atof(b.c_str()) * 72;
        }
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " scale") == 0) p.scale = std::atof(line.c_str());
        // Reading stops where the picture begins, so that operators inside the drawing cannot be
        // mistaken for the placement.
        if (line.rfind("%%Begin plot", 0) == 0) break;
    }
    return p;
}

// A picture rendered by Ghostscript on letter paper at 72 dots per inch:
// one byte per pixel (gray) or three (RGB), rows from the top.
struct Raster {
    int width = 0, height = 0, channels = 1;
    std::vector<unsigned char> data;
    int at(int x, int y, int c = 0) const {
        // Outside the picture the result is -1, which no sample can have. Since it would pass as
        // darker than any sample, code that looks for dark points must filter it out, as darkest
        // does.
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        return data[((size_t)y * (size_t)width + (size_t)x) * (size_t)channels + (size_t)c];
    }
    // The darkest value around (x, y).
    int darkest(int x, int y) const {
        // The value stays at 256, brighter than any sample, when all nine positions are outside. A
        // point off the page therefore cannot pass as a dark mark. The neighbours allow for a line
        // that falls one pixel beside the computed point.
        int d = 256;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int v = at(x + dx, y + dy);
                if (v >= 0 && v < d) d = v;
            }
        return d;
    }
};

const std::string gs_cmd = "gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA -r72 ";

// Renders `file` with the Ghostscript device `device` into `out`; the run
// must end well and report no error.
void render(const std::string& file, const std::string& device, const std::string& out) {
    std::string log;
    // Ghostscript's two output streams are joined, because a PostScript error has to be found in
    // the text as well as in the exit status.
    int st = run_command(gs_cmd + "-sDEVICE=" + device + " -sOutputFile=" + out + " " + file + " 2>&1", &log);
    EXPECT_EQ(st, 0) << file << ": " << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << file << ": " << log;
}

// Reads a binary PGM or PPM file.
Raster read_pnm(const std::string& path) {
    Raster r;
    std::string s = slurp(path);
    std::istringstream in(s);
    // The header's words, past comment lines.
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return w;
    };
    // The magic tells the two binary formats apart: P6 has three samples per pixel, and anything
    // else is read as gray with one.
    std::string magic = word();
    r.width = std::atoi(word().c_str());
    r.height = std::atoi(word().c_str());
    word();  // the largest value
    // A single whitespace byte ends the header, and the samples begin right behind it. Skipping
    // whitespace in general could eat samples.
    in.get();
    r.channels = magic == "P6" ? 3 : 1;
    size_t n = (size_t)r.width * (size_t)r.height * (size_t)r.channels;
    r.data.resize(n);
    in.read(reinterpret_cast<char*>(r.data.data()), (std::streamsize)n);
    return r;
}

Raster render_gray(const std::string& file) {
    std::string out = file + ".pgm";
    // The output is named after the input, so the rendered file lands beside it and goes away with
    // the test's directory.
    render(file, "pgmraw", out);
    return read_pnm(out);
}

// The box that Ghostscript's bbox device finds.
bool found_box(const std::string& file, int box[4]) {
    std::string log;
    // A page large enough for every paper size and placement.
    run_command("gs -dSAFER -dBATCH -dNOPAUSE -dDEVICEWIDTHPOINTS=2000 -dDEVICEHEIGHTPOINTS=2000 -dFIXEDMEDIA "
                "-sDEVICE=bbox " + file + " 2>&1",
                &log);
    // The leading percent signs in the pattern keep it from matching Ghostscript's high-resolution
    // box line. The result is false if there is no box or fewer than four numbers, in which case
    // box may be partly set.
    size_t p = log.find("%%BoundingBox:");
    return p != std::string::npos &&
           std::sscanf(log.c_str() + p, "%%%%BoundingBox: %d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4;
}

// This reads the box the file claims in its own header, in the same form as found_box, so that the
// two can be compared side by side.
bool declared_box(const std::string& text, int box[4]) {
    size_t p = text.find("%%BoundingBox:");
    return p != std::string::npos &&
           std::sscanf(text.c_str() + p, "%%%%BoundingBox: %d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4;
}

class GksPs : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_ps");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The connection string is a file name followed by options separated by commas. A leading "+"
    // appends to the file and a leading "|" sends the output to a command.
    int open(const std::string& conn) { return gopen_ws(1, conn.c_str(), DEV_POSTSCRIPT); }
    // Opens `name` with the options, runs `draw` and closes.
    std::string picture(const std::string& name, const std::string& options, const std::function<void()>& draw) {
        // A leading "+" appends.
        bool add = name[0] == '+';
        // The plus sign belongs in front of the whole path, so it is taken off the name here and
        // put back when the connection string is built.
        std::string file = path(add ? name.substr(1) : name);
        std::string conn = (add ? "+" : "") + file + (options.empty() ? "" : "," + options);
        EXPECT_EQ(open(conn), 0) << conn;
        // Without a draw function the file holds just what opening and closing write, which is
        // what the prologue test compares.
        if (draw) draw();
        EXPECT_EQ(gclose_ws(1), 0);
        return slurp(file);
    }
    // A frame along the whole drawing area, in transformation 1 whose
    // window is NDC shaped like the area (without `frame` only the
    // transformation).
    void frame_area(bool frame = true) {
        int w = 0, h = 0;
        gget_win_size(&w, &h);
        // The window takes the shape of the drawing area, so units have the same length both ways.
        // An area of 756 by 576 gives 575 / 755 = 0.762 as the upper limit.
        float r = (float)(h - 1) / (float)(w - 1);
        Glim ws = {0, 1, 0, r};
        gset_ws_win(1, &ws);
        gset_win(1, &ws);
        gset_vp(1, &ws);
        gsel_norm_tran(1);
        if (!frame) return;
        // Half a point inside, so that the line's width stays in the area.
        float in = 0.5f / (float)(w - 1);
        // On an area 756 wide the inset is 0.5 / 755, about 0.0007 of the width, which is half a
        // plot unit on each side.
        rect(in, in, 1 - in, r - in, false);
    }
};

// The star stands where masked has replaced the date, so the expected text does not depend on the
// time of the run.
const char* const prologue_head =
    "%%Title: ZOR Graphics Display: Z11_Edare\n"
    "%%Creator: ZOR Postscript Processor-2.0\n"
    "%%CreationDate: *\n"
    "%%EndComments\n"
    "%%Postscript initialization\n";

const char* const definitions =
    "/inch {72 mul} def\n/dot {.33 mul} def\n/mv {moveto} def\n/ln {lineto} def\n"
    "/lw {setlinewidth} def\n/np {newpath} def\n/cp {closepath} def\n";

// The default viewport is the unit square on the shorter side of the area, 576 - 1 = 575 units.
// The clip path lies 0.10 outside it on each side.
const char* const unit_clip =
    "np\n-0.10 -0.10 mv\n-0.10 575.10 ln\n575.10 575.10 ln\n575.10 -0.10 ln\ncp\nclip\n";

TEST_F(GksPs, PrologueAndTrailer) {
    struct Case {
        const char* options;
        std::string expected;
    } cases[] = {
        {"",
         std::string("%!PS-Adobe-1.0\n") + prologue_head + "30 dict begin\n/saveobj save def\n" + definitions +
             "90 rotate\n.25 inch -8.25 inch translate\n0 setgray\n2 setlinejoin\n1 dot lw\n[] 0 setdash\n"
             "%%Begin plot\n%%ZOR Plot: Z11_Edare\ninitclip\n" + unit_clip +
             "%%End of plot\nsaveobj restore\nshowpage\nend\n%%EOF\n"},
        {"eps",
         // The box line is filled to one width, to be written again at
         // the end as the extent of what was drawn.
         std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 756 576") + std::string(22, ' ') + "\n" +
             prologue_head + definitions +
             "0 setgray\n2 setlinejoin\n1 dot lw\n[] 0 setdash\n"
             "%%Begin plot\n%%ZOR Plot: Z11_Edare\ngsave\n" + unit_clip +
             "grestore\n%%End of plot\nshowpage\n%%EOF\n"},
        {"color",
         std::string("%!PS-Adobe-1.0\n") + prologue_head + "30 dict begin\n/saveobj save def\n" + definitions +
             "90 rotate\n.25 inch -8.25 inch translate\n0 0 0 setrgbcolor\n2 setlinejoin\n1 dot lw\n"
             "[] 0 setdash\n%%Begin plot\n%%ZOR Plot: Z11_Edare\ninitclip\n" + unit_clip +
             "%%End of plot\nsaveobj restore\nshowpage\nend\n%%EOF\n"},
        {"scale=0.5",
         std::string("%!PS-Adobe-1.0\n") + prologue_head + "30 dict begin\n/saveobj save def\n" + definitions +
             "90 rotate\n.25 inch -8.25 inch translate\n0 setgray\n2 setlinejoin\n1 dot lw\n[] 0 setdash\n"
             "0.50 0.50 scale\n%%Begin plot\n%%ZOR Plot: Z11_Edare\ninitclip\n" + unit_clip +
             "%%End of plot\nsaveobj restore\nshowpage\nend\n%%EOF\n"},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        // Comparing the whole text also fixes the order of the operators: definitions, rotation,
        // translation, state and scale. The rendering that follows shows that Ghostscript accepts
        // the result.
        EXPECT_EQ(masked(picture("p.ps", c.options, nullptr)), c.expected) << c.options;
        render(path("p.ps"), "png16m", path("p.png"));
    }

    // An appended picture has only its state lines and its own end.
    std::string before = slurp(path("p.ps"));
    // The file still holds the last case, whose picture was halved. The appended text sets gray,
    // line width and dashes again but has no prologue, showpage or end-of-file line, and what was
    // there before must be unchanged.
    picture("+p.ps", "", nullptr);
    EXPECT_EQ(slurp(path("p.ps")), before + "0 setgray\n1 dot lw\n[] 0 setdash\n%%ZOR Plot: Z11_Edare\ninitclip\n" +
                                       unit_clip + "%%End of plot\n");
}

// Letter paper of 792 by 612 points less a quarter inch on every side gives 756 by 576, and sz=5x4
// gives 360 - 36 = 324 by 288 - 36 = 252. A geometry of 600x400+50+50 counts 0.72 points per unit,
// hence 432 by 288 at 36, 36.
TEST_F(GksPs, OpeningChoosesFilePageAndGeometry) {
    struct Case {
        const char* conn;      // after the device letter; "@" stands for the directory
        const char* env;       // NAME=value, or ""
        const char* geometry;  // resource, or ""
        const char* file;      // the file written
        int width, height, x, y;
        const char* message;
    } cases[] = {
        {"", "", "", "zor.ps", 756, 576, 0, 0, "Creating: zor.ps\n"},
        {"", "zorps_print=a.ps", "", "a.ps", 756, 576, 0, 0, "Creating: a.ps\n"},
        {"", "PSPRINT=b.ps", "", "b.ps", 756, 576, 0, 0, "Creating: b.ps\n"},
        {"out.ps,eps,a4", "", "", "out.ps", 805, 558, 0, 0, "Creating: out.ps\n"},
        {"out.ps", "", "P2x1+1+0", "out.ps", 378, 576, 378, 0, "Creating: out.ps\n"},
        {"out.ps", "", "600x400+50+50", "out.ps", 432, 288, 36, 36, "Creating: out.ps\n"},
        // Fractions of the page; sizes beyond it and offsets beyond a page
        // (or no number) are held in.
        {"out.ps", "", "P0.5x0.5+0.5+0.25", "out.ps", 378, 288, 378, 144, "Creating: out.ps\n"},
        {"out.ps", "", "P0.5x1e30+nan+1e30", "out.ps", 378, 576, 0, 576, "Creating: out.ps\n"},
        {"out.ps", "zorps_geometry=P2x2+0+0", "", "out.ps", 378, 288, 0, 288, "Creating: out.ps\n"},
        {"out.ps", "PSGEOMETRY=+100+200", "", "out.ps", 756, 576, 72, 144, "Creating: out.ps\n"},
        {"out.ps,port", "zorps_param=land", "", "out.ps", 576, 756, 0, 0, "Creating: out.ps\n"},
        {"out.ps,LEGAL,port", "", "", "out.ps", 576, 972, 0, 0, "Creating: out.ps\n"},
        {"out.ps,sz=5x4,unknown,sz=bad", "", "", "out.ps", 324, 252, 0, 0, "Creating: out.ps\n"},
        {"+out.ps", "", "", "out.ps", 756, 576, 0, 0, "Appending to: out.ps\n"},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The default name zor.ps and the names in the table are relative, so the test works inside
    // its own directory. It returns at the end, before that directory is removed.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const Case& c : cases) {
        reset_all();
        // A file left by the previous case must not be what this one reads. It also means that the
        // appending case starts without a file.
        std::remove(c.file);
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        std::string env = c.env;
        // The text is split at its first equals sign, so values such as P2x2+0+0 are passed on
        // whole. P2x2+0+0 selects the top left quarter, whose offset from the bottom is 288.
        if (!env.empty()) setenv(env.substr(0, env.find('=')).c_str(), env.substr(env.find('=') + 1).c_str(), 1);
        if (c.geometry[0] != '\0') RES_put("geometry", c.geometry);
        // Both messages are captured together: the one naming the file comes from opening, the one
        // about the finished file from closing.
        CaptureStdout();
        int st = open(c.conn);
        int w = 0, h = 0, x = 0, y = 0;
        gget_win_size(&w, &h);
        gget_win_offset(&x, &y);
        int depth = gget_win_depth();
        EXPECT_EQ(gclose_ws(1), 0);
        // Output is taken back before the comparisons, so that their failure messages are not
        // caught by the capture.
        std::string out = GetCapturedStdout();
        EXPECT_EQ(st, 0) << c.conn;
        EXPECT_EQ(w, c.width) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(h, c.height) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(x, c.x) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(y, c.y) << c.conn << " " << c.env << " " << c.geometry;
        EXPECT_EQ(depth, 10);
        EXPECT_EQ(out, std::string(c.message) + "Created Postscript file\n") << c.conn;
        std::string text = slurp(c.file);
        EXPECT_NE(text.find("%%ZOR Plot:"), std::string::npos) << c.conn;
        // Portrait pages and EPS pictures are not rotated.
        if (c.conn[0] != '+') {
            // The appending case is left out because an appended picture writes no prologue, and
            // so the lack of a rotation there says nothing about the page.
            const std::string conn = c.conn;
            bool upright = conn.find("port") != std::string::npos || conn.find("eps") != std::string::npos;
            EXPECT_EQ(text.find("90 rotate") == std::string::npos, upright) << c.conn;
        }
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(GksPs, FileThatCannotBeCreated) {
    std::string out;
    run_command("touch " + path("plain"), &out);
    CaptureStderr();
    // A plain file is used as if it were a directory. That fails whatever rights the user running
    // the test has, unlike a directory without write permission.
    EXPECT_EQ(open(path("plain") + "/x.ps"), -1);
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: unable to open postscript file " + path("plain") + "/x.ps: Not a directory\n\n");
    EXPECT_EQ(gchk_graphics(), 0);
}

TEST_F(GksPs, StateLinesOnlyWhenTheStateChanges) {
    struct Case {
        const char* name;
        const char* options;
        std::function<void()> draw;
        std::string expected;
    } cases[] = {
        {"background fills", "", [] { gps_set_fill_color(-1); gps_set_fill_color(-1); }, "1 setgray\n"},
        {"unknown type", "", [] { gps_set_type(7); gps_set_type(1); }, "[] 0 setdash\n"},
        {"same type", "", [] { gps_set_type(1); gps_set_type(3); gps_set_type(3); }, "[3 6] 0 setdash\n"},
        {"bold and thick print colours", "lwidth=2",
         [] { gps_set_width(501, 1.5f); gps_set_width(504, 1.5f); gps_set_width(502, 1.5f); },
         "6 dot lw\n12 dot lw\n"},
        {"plain widths with the bold factor", "",
         [] { gps_set_width(1, 2); gset_line_print_bold(2); gps_set_width(1, 2); gps_set_width(1, 2); },
         "2.0 dot lw\n4.0 dot lw\n"},
        {"base width on the first line", "lwidth=3", [] { gps_set_width(1, 1); gps_set_width(1, 1); }, "3.0 dot lw\n"},
        {"base width that is no number refused", "lwidth=x", [] { gps_set_width(1, 1); gps_set_width(1, 1); }, ""},
        {"print colours in gray", "",
         [] { gps_set_color(500); gps_set_color(505); gps_set_color(507); gps_set_color(507); gps_set_color(3); },
         "1 setgray\n.7 setgray\n0 setgray\n"},
        {"fill grays", "",
         [] {
             // Pure red has the gray 0.9 / 2.7 = 0.333. It is requested twice but written once,
             // since the second request finds the gray already set.
             define(2, 1, 0, 0);
             gps_set_fill_color(2);
             gps_set_fill_color(2);
             gps_set_fill_color(508);
         },
         "0.333 setgray\n0.700 setgray\n"},
        {"print-solid fills", "",
         [] { gset_fill_print_solid(1); gps_set_fill_color(2); gps_set_fill_color(2); },
         "0 setgray\n0 setgray\n"},
        {"colour output", "color",
         [] {
             define(2, 1, 0, 0);
             gps_set_color(2);
             gps_set_color(2);
             gps_set_fill_color(2);
             // The index stays the same while its colour changes from red to blue. The next use
             // must write a new line, so the comparison has to be made on the colour and not on
             // the index.
             define(2, 0, 0, 1);
             gps_set_color(2);
             gps_set_fill_color(-1);
         },
         "1.00 0.00 0.00 setrgbcolor\n0.00 0.00 1.00 setrgbcolor\n1.00 1.00 1.00 setrgbcolor\n"},
        {"cleared region", "",
         [] {
             // The limits are fractions of 575 units: 0.1 gives 57.50 and 0.3 gives 172.50. The
             // second clear draws the same path without a setgray line, because the first has
             // already left the gray at white.
             Glim lim = {0.1f, 0.2f, 0.3f, 0.4f};
             gclear_region(&lim);
             gclear_region(&lim);
         },
         "%%CLR\nnp\n57.50 172.50 mv\n57.50 230.00 ln\n115.00 230.00 ln\n115.00 172.50 ln\n57.50 172.50 ln\ncp\n"
         "1 setgray\nfill\n%%CLR\nnp\n57.50 172.50 mv\n57.50 230.00 ln\n115.00 230.00 ln\n115.00 172.50 ln\n"
         "57.50 172.50 ln\ncp\nfill\n"},
        {"message", "", [] { gmessage(1, "one\ntwo\r"); }, "%%Message: one two \n"},
        {"clip follows the viewport", "",
         [] {
             // The limits become 0.2 * 575 = 115 and 0.5 * 575 = 287.5, each moved outwards by
             // 0.10. That gives the 114.90 and 287.60 in the expected path.
             Glim vp = {0.2f, 0.6f, 0.1f, 0.5f};
             gset_vp(0, &vp);
         },
         "initclip\nnp\n114.90 57.40 mv\n114.90 287.60 ln\n345.10 287.60 ln\n345.10 57.40 ln\ncp\nclip\n"},
        {"EPS clip forgets the state", "eps",
         [] {
             // An EPS picture changes its clip with grestore and gsave in place of initclip. The
             // grestore also brings back the older dash pattern and colour, so what was remembered
             // no longer holds and the same dash type has to be written again.
             gps_set_type(2);
             Glim vp = {0.2f, 0.6f, 0.1f, 0.5f};
             gset_vp(0, &vp);
             gps_set_type(2);
             gps_set_color(1);
         },
         "[6] 0 setdash\ngrestore\ngsave\nnp\n114.90 57.40 mv\n114.90 287.60 ln\n345.10 287.60 ln\n"
         "345.10 57.40 ln\ncp\nclip\n[6] 0 setdash\n0 setgray\n"},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        // The cases compare only what lies between the opening clip and the trailer, so a line
        // already set by the prologue shows up as missing text.
        EXPECT_EQ(drawn(picture("s.ps", c.options, c.draw)), c.expected) << c.name;
        render(path("s.ps"), "png16m", path("s.png"));
    }
}

TEST_F(GksPs, SecondFileStartsFromItsPrologueState) {
    // There is deliberately no reset between the two files. The first ends with dash type 2
    // remembered, while the second prologue sets solid lines. If the memory were kept, the request
    // for type 2 would be dropped and the lines drawn solid.
    picture("one.ps", "", [] { gps_set_type(2); });
    EXPECT_EQ(drawn(picture("two.ps", "", [] { gps_set_type(2); })), "[6] 0 setdash\n");
}

TEST_F(GksPs, ZeroLineWidthIsOne) {
    ASSERT_EQ(open(path("w.ps")), 0);
    // The width is set to 2 first, so the 1 read back must come from the call with zero and cannot
    // be left over.
    gset_linewidth(2);
    gset_linewidth(0);
    EXPECT_EQ(gget_line_width(), 1);
    EXPECT_EQ(gclose_ws(1), 0);
}

TEST_F(GksPs, ColoursCountAsDefinedOnceGiven) {
    ASSERT_EQ(open(path("c.ps")), 0);
    // As after an X workstation: no index has a colour.
    ginit_xcolr();
    // Defining a single index makes that one usable and leaves its neighbour 6 unknown. The
    // refusal can then be seen next to an index that works.
    define(5, 0.2f, 0.4f, 0.6f);
    EXPECT_EQ(gget_color_ind(5), -2);
    EXPECT_EQ(gset_line_colr_ind(5), 0);
    CaptureStderr();
    EXPECT_EQ(gset_line_colr_ind(6), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_line_colr_ind: color index not initialized\n\n");
    // Print colours are drawn as they are; the background is the paper.
    EXPECT_EQ(gset_line_colr_ind(505), 0);
    EXPECT_EQ(gget_line_colr(), 505);
    float r = 0, g = 0, b = 0;
    gget_color_rgb(-1, &r, &g, &b);
    // The components go up to 1, so a sum of 3 means that all three are 1, which is white.
    EXPECT_EQ(r + g + b, 3);
    EXPECT_EQ(gclose_ws(1), 0);
}

TEST_F(GksPs, GrayLevels) {
    struct Case {
        float r, g, b;
    } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2f, 0.4f, 0.6f}};
    for (int rev = 0; rev <= 1; rev++) {
        // The reversal is chosen before the colours are given, and both settings are checked with
        // the same colours.
        gps_set_reverse(rev);
        for (const Case& c : cases) {
            gps_set_color_rep(7, c.r, c.g, c.b);
            // The divisor is the sum of the weights, 0.9 + 1 + 0.8 = 2.7, so white comes out as 1.
            // For (0.2, 0.4, 0.6) this is (0.18 + 0.4 + 0.48) / 2.7 = 0.393, or 0.607 when
            // reversed.
            double g = (0.9 * c.r + c.g + 0.8 * c.b) / 2.7;
            EXPECT_FLOAT_EQ(gps_get_gray(7), (float)(rev ? 1 - g : g)) << c.r << " " << c.g << " " << c.b;
        }
    }
    // Reversal is still on after the loop, so this also shows that the print colour keeps its 0.7
    // and does not turn into 0.3.
    EXPECT_FLOAT_EQ(gps_get_gray(506), 0.7f);
}

TEST_F(GksPs, GrayOutputDrawsLinesBlackAndFillsGray) {
    // One drawing serves all three files, so differences in the output come from the colour mode
    // alone. It has two outlined squares below and a filled one above.
    auto draw = [] {
        define(2, 1, 0, 0);
        define(4, 0, 0, 1);
        Glim win = {0, 100, 0, 100};
        gset_win(1, &win);
        gsel_norm_tran(1);
        // The prologue defines a dot as 0.33 points, so the line is about 6.6 points wide and the
        // single pixels tested below fall well inside it.
        gset_linewidth(20);
        gset_line_colr_ind(2);
        rect(10, 10, 40, 40, false);
        gset_line_colr_ind(4);
        rect(60, 10, 90, 40, false);
        gset_fill_colr_ind(2);
        rect(10, 60, 40, 90, true);
    };
    std::string text = picture("g.ps", "", draw);
    EXPECT_EQ(text.find("setrgbcolor"), std::string::npos);
    Raster r = render_gray(path("g.ps"));
    Placement pl = placement_of(text);
    auto pixel = [&](float wx, float wy) {
        double px, py;
        pl.page(wx * 5.75, wy * 5.75, &px, &py);  // world 0..100 on 575 points
        // The page counts upwards from its lower edge and the raster downwards from its top, so
        // the row is the height less the page position.
        return r.at((int)px, (int)(r.height - py));
    };
    EXPECT_LE(pixel(10, 25), 5);   // red line
    EXPECT_LE(pixel(90, 25), 5);   // blue line
    // Red as a fill has the gray 0.9 / 2.7 = 0.333, and a third of 255 is 85. The same red used
    // for a line in the lower left square is drawn black.
    EXPECT_NEAR(pixel(25, 75), 85, 1);  // red fill
    EXPECT_GE(pixel(25, 25), 250);      // paper inside the square

    // Colour output, chosen by the option or by the variable.
    for (const char* how : {"option", "variable"}) {
        // The reset also removes PSCOLOR, so the option and the variable are tested apart from
        // each other.
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        if (std::string(how) == "variable") setenv("PSCOLOR", "", 1);
        text = picture("c.ps", std::string(how) == "option" ? "color" : "", draw);
        EXPECT_NE(text.find("1.00 0.00 0.00 setrgbcolor"), std::string::npos) << how;
        EXPECT_NE(text.find("0.00 0.00 1.00 setrgbcolor"), std::string::npos) << how;
    }
    render(path("c.ps"), "png16m", path("c.png"));
}

TEST_F(GksPs, BorderLiesWhereTheProloguePlacesIt) {
    // The list mixes both orientations, a scale and EPS, which differ in the prologue's rotate,
    // translate and scale lines. The expected positions are computed from those very lines.
    for (const char* options : {"", "port", "scale=0.5", "eps", "eps,port,scale=0.8"}) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        std::string text = picture("b.ps", options, [] {
            define(1, 0, 0, 0);
            Glim win = {0, 100, 0, 100};
            gset_win(1, &win);
            gsel_norm_tran(1);
            // Ten dots are 3.3 points, and about 1.7 when the page is scaled by half. The border
            // is that thin there, so it is looked up through darkest.
            gset_linewidth(10);
            rect(10, 10, 90, 90, false);
        });
        Raster r = render_gray(path("b.ps"));
        ASSERT_EQ(r.width, 612) << options;
        Placement pl = placement_of(text);
        // Plot units of world 0..100: the square of the shorter side.
        int w = 0, h = 0;
        bool portrait = std::string(options).find("port") != std::string::npos;
        w = portrait ? 576 : 756;
        h = portrait ? 756 : 576;
        // Both orientations have 576 as the shorter side, so the square measures 575 units and
        // world 50 lies at 287.5 before scaling and placement.
        double side = (w < h ? w : h) - 1;
        auto at = [&](double wx, double wy) {
            double px, py;
            pl.page(wx * side / 100, wy * side / 100, &px, &py);
            return r.darkest((int)px, (int)(r.height - py));
        };
        // These four points are the middles of the sides. A wrong rotation or offset would move at
        // least one side away from its expected place, and the points tested next must be blank
        // paper.
        for (auto [x, y] : {std::pair{10, 50}, {90, 50}, {50, 10}, {50, 90}})
            EXPECT_LT(at(x, y), 64) << options << " border at " << x << "," << y;
        for (auto [x, y] : {std::pair{50, 50}, {20, 20}, {80, 80}})
            EXPECT_GT(at(x, y), 192) << options << " inside at " << x << "," << y;
    }
}

// The box holds the picture as drawn, in its own shape: a landscape
// picture is upright in a landscape box, so that a document placing the
// file by its box (Ghostscript's EPSCrop) shows the picture the right way
// up, its mark in the lower left corner. A picture that covers part of the
// drawing area (two marks, no frame) has the box of that part.
TEST_F(GksPs, EpsBoundingBoxHoldsThePicture) {
    // The landscape column follows from the drawing area and not from the page option alone.
    // P2x1+1+0 halves a landscape page to 378 by 576, which is upright, while 300x200 on a
    // portrait page is wider than high.
    struct Case {
        const char* options;
        const char* geometry;
        bool landscape;
        bool part;
    } cases[] = {
        {"eps", "", true, false},
        {"eps,a4", "", true, false},
        {"eps,port", "", false, false},
        {"eps,scale=0.5", "", true, false},
        {"eps,legal,port,scale=0.8", "", false, false},
        {"eps", "P2x1+1+0", false, false},
        {"eps,port", "300x200+100+50", true, false},
        {"eps", "", true, true},
        {"eps,port,scale=0.5", "", false, true},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        if (c.geometry[0] != '\0') RES_put("geometry", c.geometry);
        std::string text = picture("e.ps", c.options, [this, &c] {
            // The frame makes the picture touch all sides of the area. Without it only the two
            // marks are drawn, and the box has to shrink to them.
            frame_area(!c.part);
            int w = 0, h = 0;
            gget_win_size(&w, &h);
            // The heights of the marks are multiplied by this ratio, so a mark covers the same
            // share of the area's width and height whatever its shape.
            float r = (float)(h - 1) / (float)(w - 1);
            define(1, 0, 0, 0);
            gset_fill_colr_ind(1);
            if (c.part) {
                // A mark at the lower left and one at the upper right of
                // the part drawn, which lies within the area.
                rect(0.2f, 0.2f * r, 0.3f, 0.3f * r, true);
                rect(0.55f, 0.55f * r, 0.6f, 0.6f * r, true);
                return;
            }
            // A mark in the lower left corner of the area.
            rect(0.02f, 0.02f * r, 0.2f, 0.2f * r, true);
        });
        int decl[4], found[4];
        ASSERT_TRUE(declared_box(text, decl)) << c.options;
        ASSERT_TRUE(found_box(path("e.ps"), found)) << c.options;
        std::string msg = std::string(c.options) + " " + c.geometry;
        // The declared box must contain what Ghostscript found, and the next loop limits the slack
        // to 2 points a side. Without that limit a box of the whole page would pass.
        EXPECT_GE(found[0], decl[0]) << msg;
        EXPECT_GE(found[1], decl[1]) << msg;
        EXPECT_LE(found[2], decl[2]) << msg;
        EXPECT_LE(found[3], decl[3]) << msg;
        for (int i = 0; i < 4; i++) EXPECT_LE(std::abs(found[i] - decl[i]), 2) << msg << " side " << i;
        EXPECT_EQ(decl[2] - decl[0] > decl[3] - decl[1], c.landscape) << msg;

        std::string log, pgm = path("e.pgm");
        // With EPSCrop the page takes the size of the declared box, so the raster shows what a
        // document would place and the box can be judged by the picture's corners.
        ASSERT_EQ(run_command("gs -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=pgmraw -sOutputFile=" + pgm + " " +
                                  path("e.ps") + " 2>&1",
                              &log),
                  0)
            << log;
        Raster r = read_pnm(pgm);
        // The points tested below lie a tenth in from the corners, which needs a picture of some
        // size to tell the corners apart.
        ASSERT_GT(r.width, 20) << msg;
        ASSERT_GT(r.height, 20) << msg;
        EXPECT_EQ(r.width > r.height, c.landscape) << msg;
        // The marks: the lower left of the crop dark (and with two marks
        // the upper right), the other corners light.
        const int w = r.width, h = r.height;
        // With two marks the box runs from 0.2 to 0.6 of the area. A tenth of the way in is 0.24,
        // inside the first mark, and nine tenths is 0.56, inside the second. With one mark the
        // point lies near 0.1, inside the mark from 0.02 to 0.2.
        EXPECT_LT(r.darkest(w / 10, h - 1 - h / 10), 64) << msg;
        if (c.part) {
            EXPECT_LT(r.darkest(w - 1 - w / 10, h / 10), 64) << msg;
        } else {
            EXPECT_GT(r.at(w - 1 - w / 10, h / 10), 192) << msg;
        }
        for (auto [x, y] : {std::pair{w - 1 - w / 10, h - 1 - h / 10}, {w / 10, h / 10}})
            EXPECT_GT(r.at(x, y), 192) << msg << " at " << x << "," << y;
    }
}

TEST_F(GksPs, PortraitStaysOnThePaper) {
    picture("port.ps", "port", [this] { frame_area(); });
    // found_box renders on a page of 2000 by 2000 points, so a picture running past the right or
    // top edge of letter paper is measured and not cut off.
    int found[4];
    ASSERT_TRUE(found_box(path("port.ps"), found));
    EXPECT_GE(found[0], 0);
    EXPECT_GE(found[1], 0);
    EXPECT_LE(found[2], 612);
    EXPECT_LE(found[3], 792);
    // The frame spans the drawing area: 576 by 756 points.
    EXPECT_NEAR(found[2] - found[0], 576, 2);
    EXPECT_NEAR(found[3] - found[1], 756, 2);
}

TEST_F(GksPs, PipedAndAppendedPicturesRender) {
    auto draw = [] {
        define(1, 0, 0, 0);
        gset_fill_colr_ind(1);
        rect(0.2f, 0.2f, 0.4f, 0.4f, true);
    };
    CaptureStdout();
    // The text after the bar is run as a shell command that receives the PostScript. The file is
    // read right after the close, so closing has to wait until the command has ended.
    ASSERT_EQ(open("|cat > " + path("piped.ps")), 0);
    draw();
    EXPECT_EQ(gclose_ws(1), 0);
    EXPECT_EQ(GetCapturedStdout(), "Spooling to: cat > " + path("piped.ps") + "\nCreated Postscript file\n");
    render(path("piped.ps"), "png16m", path("piped.png"));
    Raster r = render_gray(path("piped.ps"));
    double px, py;
    // The square runs from 0.2 to 0.4, so its middle is at 0.3 of 575 units, or 172.5, before the
    // page placement.
    placement_of(slurp(path("piped.ps"))).page(0.3 * 575, 0.3 * 575, &px, &py);
    EXPECT_LT(r.at((int)px, (int)(r.height - py)), 64);

    // An EPS picture leaves its procedures defined, so a picture appended
    // after it draws with them.
    picture("app.eps", "eps", draw);
    // An appended picture brings no definitions of its own and uses mv, ln and the rest from the
    // text before it. The EPS prologue defines them outside any save and restore, so they are
    // still known here.
    picture("+app.eps", "", draw);
    std::string text = slurp(path("app.eps"));
    size_t first = text.find("%%ZOR Plot:");
    EXPECT_NE(text.find("%%ZOR Plot:", first + 1), std::string::npos);
    render(path("app.eps"), "png16m", path("app.png"));
}

// A clear of the workstation begins a new page with the next drawing:
// neither a clear before anything is drawn nor one at the end leaves a
// blank page, and Ghostscript counts the pages. An EPS file holds one
// picture: the next goes to a file numbered after the first one's name.
TEST_F(GksPs, ClearBeginsANewPageBeforeTheNextDrawing) {
    auto draw = [] { rect(0.2f, 0.2f, 0.4f, 0.4f, true); };
    auto clear = [] { gclear_ws(1, GALWAYS); };
    auto pages = [](const std::string& file) {
        // The bbox device reports one box for each page, so counting these lines counts the pages.
        // The search goes on one character past the last hit, or it would find the same line
        // again.
        std::string out;
        run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + file + " 2>&1", &out);
        int n = 0;
        for (size_t at = out.find("%%BoundingBox:"); at != std::string::npos; at = out.find("%%BoundingBox:", at + 1)) n++;
        return n;
    };
    const struct {
        const char* steps;  // d draw, c clear
        int pages;
    } cases[] = {{"cd", 1}, {"dc", 1}, {"dcdccd", 3}};
    // In "dcdccd" the two clears in a row count as one, which gives three pages for three
    // drawings. "cd" and "dc" show the same at the start and at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string text = picture("pages.ps", "", [&] {
            // Neither lambda captures anything, so the conditional can turn both into plain
            // function pointers of one type. A capture added to either would stop this from
            // compiling.
            for (const char* k = c.steps; *k != '\0'; k++) (*k == 'd' ? draw : clear)();
        });
        int showpages = 0;
        for (size_t at = text.find("\nshowpage\n"); at != std::string::npos; at = text.find("\nshowpage\n", at + 1))
            showpages++;
        EXPECT_EQ(showpages, c.pages);
        EXPECT_EQ(pages(path("pages.ps")), c.pages);
    }
    // Two drawings with a clear after each need two files. The last clear has no drawing behind
    // it, so no third file may appear.
    picture("frames.eps", "eps", [&] {
        draw();
        clear();
        draw();
        clear();
    });
    for (const char* f : {"frames.eps", "frames_01.eps"}) {
        SCOPED_TRACE(f);
        std::string text = slurp(path(f));
        // The header has to be at offset 0, since the numbered file must be a complete EPS file in
        // its own right.
        EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
        EXPECT_EQ(pages(path(f)), 1);
    }
    EXPECT_FALSE(zor_test::exists(path("frames_02.eps")));
}

TEST_F(GksPs, ScaleThatIsNoPositiveNumberIsIgnored) {
    struct Case {
        const char* options;
        const char* scale_line;  // "" none
        bool warns;
    } cases[] = {
        {"scale=x", "", true},
        {"scale=0.5,scale=x", "0.50 0.50 scale\n", true},
        {"scale=-2", "", true},
        {"scale=1e30", "", true},
        {"scale=0.5x", "", true},
        {"scale", "", false},
        {"scale=1", "", false},
        {"scale=2.5", "2.50 2.50 scale\n", false},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        CaptureStderr();
        // The warning comes while the file is being opened, and the picture is still made, as the
        // rendering at the end of the loop requires.
        std::string text = picture("sc.ps", c.options, nullptr);
        std::string err = GetCapturedStderr();
        if (c.scale_line[0] == '\0')
            EXPECT_EQ(text.find(" scale\n"), std::string::npos) << c.options;
        else
            EXPECT_NE(text.find(c.scale_line), std::string::npos) << c.options;
        EXPECT_EQ(err.find("gopen_ws: page option scale") != std::string::npos, c.warns) << c.options << ": " << err;
        render(path("sc.ps"), "png16m", path("sc.png"));
    }
}

TEST_F(GksPs, WriteAndCommandFailuresAreReported) {
    // Opening succeeds in all three cases. On Linux /dev/full accepts the open and fails the
    // writes, and a command's exit status is known only after it ends, so the failure has to come
    // out of gclose_ws.
    struct Case {
        std::string conn;
        int status;
    } cases[] = {
        {"/dev/full", -1},
        {"|exit 3", -1},
        {"|cat > /dev/null", 0},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(open(c.conn), 0) << c.conn;
        rect(0.1f, 0.1f, 0.9f, 0.9f, false);
        // Capturing begins after the open, so the message naming the command is not part of the
        // text compared below.
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(gclose_ws(1), c.status) << c.conn;
        std::string out = GetCapturedStdout();
        std::string err = GetCapturedStderr();
        EXPECT_EQ(gchk_graphics(), 0);
        if (c.status != 0) {
            EXPECT_EQ(err, "gclose_ws: Unable to write " + c.conn +
                               (c.conn[0] == '|' ? ": the command ended with status 3\n" : ": No space left on device\n"))
                << c.conn;
            // The message about the finished file must not appear after a failure.
            EXPECT_EQ(out.find("Created"), std::string::npos) << c.conn;
        } else {
            EXPECT_EQ(out, "Created Postscript file\n");
        }
    }
}

TEST_F(GksPs, TitleControlCharactersBecomeBlanks) {
    // A line feed in the title would end the comment, and the rest of the title would run as
    // PostScript, here an extra showpage. The percent sign with the x has to come through as plain
    // text and not as a format.
    gset_win_title("Map\nshowpage\r%x");
    std::string text = picture("t.ps", "", nullptr);
    EXPECT_NE(text.find("%%Title: ZOR Graphics Display: Map showpage %x\n"), std::string::npos);
    EXPECT_NE(text.find("%%ZOR Plot: Map showpage %x\n"), std::string::npos);
    EXPECT_EQ(text.find("\nshowpage\r"), std::string::npos);
    render(path("t.ps"), "png16m", path("t.png"));
}

TEST_F(GksPs, NumbersKeepTheDecimalPointUnderAnyLocale) {
    // A locale with a decimal comma, built into the test's directory.
    std::string out;
    // localedef ends with status 1 when it only had warnings and the locale was built, so just
    // higher values count as failure. The second condition looks for the result itself.
    if (run_command("localedef -i de_DE -f UTF-8 " + path("de_DE.UTF-8") + " 2>&1", &out) > 1 ||
        !zor_test::exists(path("de_DE.UTF-8"))) {
        GTEST_SKIP() << "no locale with a decimal comma can be built: " << out;
    }
    // glibc searches this directory for locales, so the one just built can be used without being
    // installed in the system.
    setenv("LOCPATH", dir.c_str(), 1);
    const char* set = setlocale(LC_NUMERIC, "de_DE.UTF-8");
    char probe[16];
    // The probe records how printf behaves under this locale. If it printed a point, the checks on
    // the file would pass without having tested anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    std::string text;
    if (set != nullptr) text = picture("l.ps", "scale=0.5", [] { rect(0.1f, 0.1f, 0.9f, 0.9f, false); });
    // The locale belongs to the whole process. It is put back before the first skip or assertion
    // can leave the function, or later tests would run with a decimal comma.
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (set == nullptr) GTEST_SKIP() << "the built locale cannot be set";
    ASSERT_STREQ(probe, "1,5");
    EXPECT_NE(text.find("0.50 0.50 scale\n"), std::string::npos);
    EXPECT_NE(text.find("57.50 57.50 mv\n"), std::string::npos);
    // The file must not contain a comma anywhere, which covers numbers the two checks above do not
    // name.
    EXPECT_EQ(text.find(','), std::string::npos);
    render(path("l.ps"), "png16m", path("l.png"));
}

// Points are written as "%3.2f" would write them: rounded from the exact
// value, ties to even, the sign of a negative value kept when it rounds to
// zero, large numbers whole.
TEST_F(GksPs, PointsAsTwoDecimalsOfTheExactValue) {
    // 0.125 and 0.375 are exact in binary and so are true ties, giving 0.12 and 0.38. 2.675f is
    // stored slightly below its decimal form and gives 2.67, and -0.001 becomes -0.00.
    const float values[] = {0.125f, 0.375f, 2.675f, 1.005f, -0.001f, -0.0f, 0.0f, 0.004999f, 99.995f,
                            -123.455f, 575.1f, 16777215.0f, 1.0e20f, -3.4e38f, 7.0e-10f};
    const std::string text = picture("n.ps", "", [&] {
        // Each value is written with both signs and in both coordinates, so one pass covers the
        // negative counterpart of every entry.
        for (float v : values) {
            gps_move_abs(v, -v);
            gps_line_abs(-v, v);
        }
    });
    for (float v : values) {
        // The longest value, -3.4e38, takes 43 characters with its sign and decimals. Four of them
        // and the operators still fit in the buffer.
        char want[256];
        std::snprintf(want, sizeof want, "\n%3.2f %3.2f mv\n%3.2f %3.2f ln\n", (double)v, (double)-v, (double)-v,
                      (double)v);
        EXPECT_NE(text.find(want), std::string::npos) << want;
    }
}

TEST_F(GksPs, HoldAndUpdateReturnAtOnce) {
    ASSERT_EQ(open(path("h.ps")), 0);
    EXPECT_EQ(ghold(1), 0);
    EXPECT_EQ(gupdate_window(), -1);
    EXPECT_EQ(gclose_ws(1), 0);
}

TEST_F(GksPs, TestToolDrawsItsPicture) {
    std::string out;
    std::string tool = zor_test::binary_dir() + "/tests/gks_draw";
    ASSERT_EQ(run_command(tool + " -device p," + path("tool.ps") + ",color", &out), 0) << out;
    EXPECT_NE(out.find("drawn"), std::string::npos);
    // The colour file has to render without errors before its pixels are counted from a second
    // rendering.
    render(path("tool.ps"), "png16m", path("tool.png"));
    // The triangle's orange fill is on the page.
    Raster r = read_pnm((render(path("tool.ps"), "ppmraw", path("tool.ppm")), path("tool.ppm")));
    // The limits allow for rounding around red at full, green near 128 and blue near zero. More
    // than a thousand such pixels means a filled area and not stray pixels at an edge.
    int orange = 0;
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++)
            if (r.at(x, y, 0) > 240 && std::abs(r.at(x, y, 1) - 128) < 6 && r.at(x, y, 2) < 10) orange++;
    EXPECT_GT(orange, 1000);
    // A picture that cannot be written fails the tool.
    EXPECT_NE(run_command(tool + " -device p,/dev/full 2>/dev/null", &out), 0);
}

}  // namespace
