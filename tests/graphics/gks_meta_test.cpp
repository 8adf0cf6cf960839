// Text metafiles and CGM: the records and bytes written, the open options,
// and the player, which must draw what the straight drawing drew and skip
// whatever it cannot play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/picture.h"
#include "../common/test_util.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_meta_internal.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::run_command;
using zor_test::slurp;

namespace {

// reset_all unsets these names, so that a value left in the shell or by an earlier case does not
// reach the next open. OpeningChoosesFormFileAndGeometry sets zormeta_out for one row and relies
// on this list to drop it before the next row. A test that sets another variable of this kind must
// add its name here.
const char* const meta_env[] = {"zormeta_out", "zorps_print", "PSPRINT", "zorps_param", "zorps_geometry",
                                "PSGEOMETRY", "PSCOLOR", "zorprint"};

// The modules keep their state in the process, and the tests of this program share that process.
// The fixture therefore calls this both before and after a test: resources, flags and messages set
// in one test must not decide what the next one sees.
void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    for (const char* v : meta_env) unsetenv(v);
}

// The file with its creation date masked.
std::string masked(std::string text) {
    // The value from behind the key to the end of its line becomes a single "*", and the line feed
    // stays. Text without the key comes back unchanged. If the key stands on a last line with no
    // line feed, e is npos and replace limits the count to what is left, so the rest of the text
    // is masked.
    const std::string key = "#CreationDate: ";
    size_t p = text.find(key);
    if (p != std::string::npos) {
        size_t e = text.find('\n', p);
        text.replace(p + key.size(), e - p - key.size(), "*");
    }
    return text;
}

// The bytes are written by count and not as a C string, since CGM data holds zero bytes. An ASSERT
// in a helper returns from the helper alone: when the file cannot be opened the test is marked
// failed, but its caller runs on.
void write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Defines a colour on workstation 1, which must be open. As in write_file, the ASSERT marks the
// test failed but does not stop the caller.
void define(int ind, float r, float g, float b) {
    Gcolr_rep rep = {r, g, b};
    ASSERT_EQ(gset_colr_rep(1, ind, &rep), 0);
}

// Transformation 1 with window 0..100 by 0..80 on the NDC rectangle of
// the 10 by 8 inch drawing area.
void unit_tran() {
    // The viewport is the workstation window itself, so both axes have one scale: 100 world units
    // over 1 and 80 over 0.8 are each 0.01 per unit. On the default 1000 by 800 drawing area one
    // world unit is 10 device units, and the world point (50,40) comes out near (500,400). The CGM
    // tests count on these numbers.
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    Glim win = {0, 100, 0, 80};
    gset_win(1, &win);
    gset_vp(1, &ws);
    gsel_norm_tran(1);
}

// Each test gets its own temporary directory and an open kernel, but no open workstation. Tests
// open workstation 1 themselves, mostly through picture(), and must close it before they open it
// again.
class GksMeta : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_meta");
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with an
        // empty directory name. TearDown still runs then.
        ASSERT_FALSE(dir.empty());
        RES_put("file_path", dir.c_str());  // no fonts: text stays a record
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    int open(const std::string& conn) { return gopen_ws(1, conn.c_str(), DEV_METAFILE); }
    // Opens `name` with the options, runs `draw`, closes, and gives the file.
    std::string picture(const std::string& name, const std::string& options, const std::function<void()>& draw) {
        // A leading "+" asks for appending and belongs at the front of the whole connection,
        // before the directory. With the options "cgm", "+text.cgm" opens "+<dir>/text.cgm,cgm"
        // and reads back "<dir>/text.cgm". The result is the whole file, so after an append it
        // starts with the older pictures.
        bool add = name[0] == '+';
        std::string file = path(add ? name.substr(1) : name);
        std::string conn = (add ? "+" : "") + file + (options.empty() ? "" : "," + options);
        // The messages about creating the metafile are caught here and thrown away. Googletest
        // allows one capture of a stream at a time, so `draw` must not capture stdout and no
        // caller may hold such a capture. Stderr is left free, and several tests capture it inside
        // `draw`.
        CaptureStdout();
        EXPECT_EQ(open(conn), 0) << conn;
        // An empty function draws nothing, which leaves a file with just what opening and closing
        // write.
        if (draw) draw();
        EXPECT_EQ(gclose_ws(1), 0);
        GetCapturedStdout();
        return slurp(file);
    }
    std::string tool() const { return zor_test::binary_dir() + "/tests/gks_draw"; }
};

TEST_F(GksMeta, TestPictureAsGoldenText) {
    std::string out;
    ASSERT_EQ(run_command(tool() + " -file_path " + dir + " -device m," + path("tool.meta") + " 2>/dev/null", &out),
              0);
    // The golden file holds the masked form of the date, a "*", so the new text is masked before
    // the comparison and the golden text is not.
    std::string golden = slurp(ZOR_SOURCE_DIR "/tests/data/graphics/picture.meta");
    ASSERT_FALSE(golden.empty());
    std::string text = slurp(path("tool.meta"));
    EXPECT_EQ(masked(text), golden);
    // The date is the local time in the ctime form.
    zor_test::MetaFile m = zor_test::read_meta(text);
    EXPECT_TRUE(m.header);
    EXPECT_EQ(m.error, "");
    // This must stop the test when it fails, because comments[2] is read next.
    ASSERT_EQ(m.comments.size(), 3u);
    // The length alone is checked, as the time differs from run to run. The ctime form pads the
    // day to two places, so every four-digit year gives 24 characters: 15 for the key and 24 for
    // the time make 39.
    EXPECT_EQ(m.comments[2].size(), std::string("#CreationDate: Sat Dec 12 21:05:40 2026").size());
    // Every kind of drawing reached the file.
    EXPECT_EQ(m.all("PL").size(), 7u);
    EXPECT_EQ(m.all("FA").size(), 2u);
    EXPECT_EQ(m.all("PM").size(), 9u);
    ASSERT_EQ(m.all("TE").size(), 1u);
    EXPECT_EQ(m.all("TE")[0].text, "AB");
}

TEST_F(GksMeta, EveryRecordFormat) {
    // Each row is one call and the exact bytes it adds to the file. Glim lists x_min, x_max,
    // y_min, y_max, while the records put the corners one after the other: {0.1, 0.9, 0.2, 0.7} is
    // written as 0.1 0.2 0.9 0.7. The last row expects a newly opened workstation to start with
    // line colour 1, line type 1 and transformation 0, although earlier rows changed them.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* record;
    } cases[] = {
        {"vp", [] { Glim l = {0.1f, 0.9f, 0.2f, 0.7f}; gset_vp(2, &l); }, "VP 2 0.100000 0.200000 0.900000 0.700000\n"},
        {"win", [] { Glim l = {-5, 5, 0, 1}; gset_win(3, &l); }, "WIN 3 -5.000000 0.000000 5.000000 1.000000\n"},
        {"ws_win", [] { Glim l = {0, 1, 0, 0.5f}; gset_ws_win(1, &l); },
         "WS_WIN 1 0.000000 0.000000 1.000000 0.500000\n"},
        {"ws_vp", [] { Glim l = {0, 999, 0, 799}; gset_ws_vp(1, &l); },
         "WS_VP 1 0.000000 0.000000 999.000000 799.000000\n"},
        {"tr", [] { gsel_norm_tran(2); }, "TR 2\n"},
        {"pl", [] { Gpt p[2] = {{1, 2}, {3.5f, -4}}; gpolyline(2, p); }, "PL 2 1.000000,2.000000 3.500000,-4.000000 \n"},
        {"fa", [] { Gpt p[3] = {{0, 0}, {1, 0}, {0, 1}}; gfill_area(3, p); },
         "FA 3 0.000000,0.000000 1.000000,0.000000 0.000000,1.000000 \n"},
        {"pm", [] { Gpt p = {0.5f, 0.25f}; gpolymarker(1, &p); }, "PM 1 0.500000,0.250000 \n"},
        {"te", [] { Gpt p = {1, 2}; gtext(&p, "Hi there"); }, "TE 1.000000,2.000000 Hi there\n"},
        {"clr", [] { Gcolr_rep r = {1, 0.5f, 0.25f}; gset_colr_rep(1, 7, &r); }, "CLR 1 7 1.000000 0.500000 0.250000\n"},
        {"pl_clr", [] { gset_line_colr_ind(7); }, "PL_CLR 7\n"},
        {"pl_lw", [] { gset_linewidth(2.5f); }, "PL_LW 2.500000\n"},
        {"pl_type", [] { gset_linetype(3); }, "PL_TYPE 3\n"},
        {"pm_clr", [] { gset_marker_colr_ind(7); }, "PM_CLR 7\n"},
        {"pm_size", [] { gset_marker_size(1.5f); }, "PM_SIZE 1.500000\n"},
        {"pm_type", [] { gset_marker_type(4); }, "PM_TYPE 4\n"},
        {"pm_wdth", [] { gset_marker_width(3); }, "PM_WDTH 3.000000\n"},
        {"fa_clr", [] { gset_fill_colr_ind(7); }, "FA_CLR 7\n"},
        {"fa_int", [] { gset_fill_int_style(GPAT); }, "FA_INT 2\n"},
        {"fa_st", [] { gset_fill_style_ind(5); }, "FA_ST 5\n"},
        {"te_clr", [] { gset_text_colr_ind(7); }, "TE_CLR 7\n"},
        {"te_exp", [] { gset_expan(1.25f); }, "TE_EXP 1.250000\n"},
        {"te_wdth", [] { gset_text_width(2); }, "TE_WDTH 2.000000\n"},
        {"te_hght", [] { gset_char_ht(0.05f); }, "TE_HGHT 0.050000\n"},
        {"te_up", [] { Gpt up = {-1, 0}; gset_char_up_vec(&up); }, "TE_UP -1.000000,0.000000\n"},
        {"te_algn", [] { Gtext_align a = {GCENTER_HOR, GTOP_VERT}; gset_text_align(&a); }, "TE_ALGN 2 1\n"},
        {"te_spc", [] { gset_space(0.5f); }, "TE_SPC 0.500000\n"},
        {"te_cspc", [] { gset_char_space(0.75f); }, "TE_CSPC 0.750000\n"},
        {"me", [] { gmessage(1, "hello"); }, "ME hello\n"},
        {"seg_cr", [] { EXPECT_EQ(gcreate_seg(4), -1); }, "SEG_CR 4\n"},
        {"seg_cl", [] { EXPECT_EQ(gclose_seg(4), -1); }, "SEG_CL 4\n"},
        {"seg_de", [] { EXPECT_EQ(gdel_seg(4), -1); }, "SEG_DE 4\n"},
        {"clr_reg", [] { Glim l = {1, 2, 3, 4}; gclear_region(&l); }, "CLR_REG 1.000000 3.000000 2.000000 4.000000\n"},
        // A line feed in a text or message ends no record early.
        {"te_lf", [] { Gpt p = {0, 0}; gtext(&p, "two\nlines\r"); }, "TE 0.000000,0.000000 two lines \n"},
        {"me_lf", [] { gmessage(1, "a\nTR 9"); }, "ME a TR 9\n"},
        // The same value again writes nothing.
        {"same", [] { gset_line_colr_ind(1); gset_linetype(1); gsel_norm_tran(0); }, ""},
    };
    for (const Case& c : cases) {
        std::string text = picture("r.meta", "", [&] {
            // Colour 7 is defined before the mark, so that the rows that select it add their own
            // record and no CLR record.
            define(7, 1, 1, 1);
            // Transformation 0, the one in force here, gets a window that holds all the points the
            // rows draw, such as (3.5,-4).
            Glim big = {-100, 100, -100, 100};
            gset_win(0, &big);
            // The mark divides the file: what opening and the setup wrote stands before it, what
            // the case wrote behind it. Any setup moved below this line would show up in the
            // compared text.
            gmeta_printf("@\n");
            c.call();
        });
        size_t at = text.find("@\n");
        ASSERT_NE(at, std::string::npos) << c.what;
        // The comparison runs to the end of the file, so it also fails if closing the workstation
        // adds something after the record.
        EXPECT_EQ(text.substr(at + 2), c.record) << c.what;
    }
}

// Points that are not finite and sizes too large to draw are refused by the
// kernel, whatever the device: the call fails with a message and nothing
// reaches the file (a device would write "nan" or cast the size to an
// integer it does not fit).
TEST_F(GksMeta, PointsAndSizesThatCannotBeDrawnAreRefused) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        // `message` is the beginning of the expected message and need not be all of it. Several
        // rows stop before the number, because a float such as 1e32 is not exactly that power of
        // ten and prints as a long row of digits.
        const char* what;
        std::function<int()> call;
        const char* message;
    } cases[] = {
        {"line", [=] { Gpt p[3] = {{1, 2}, {nan, 3851}, {3, 4}}; return gpolyline(3, p); },
         "gpolyline: invalid point: nan,3851.000000\n\n"},
        {"fill", [=] { Gpt p[3] = {{0, 0}, {1, inf}, {0, 1}}; return gfill_area(3, p); },
         "gfill_area: invalid point: 1.000000,inf\n\n"},
        {"markers", [=] { Gpt p[2] = {{0, 0}, {-inf, 0}}; return gpolymarker(2, p); },
         "gpolymarker: invalid point: -inf,0.000000\n\n"},
        {"text", [=] { Gpt p = {nan, nan}; return gtext(&p, "x"); }, "gtext: invalid point: nan,nan\n\n"},
        {"marker size", [] { return gset_marker_size(1e32f); }, "gset_marker_size: invalid marker size: "},
        {"marker size nan", [=] { return gset_marker_size(nan); }, "gset_marker_size: invalid marker size: nan"},
        {"marker width", [] { return gset_marker_width(1e32f); }, "gset_marker_width: invalid marker width: "},
        {"line width", [=] { return gset_linewidth(inf); }, "gset_linewidth: invalid line width: inf"},
        {"text width", [] { return gset_text_width(1001); }, "gset_text_width: invalid text width: 1001"},
        {"text height", [=] { return gset_char_ht(inf); }, "gset_char_ht: invalid character height: inf"},
        {"text height far past the page", [] { return gset_char_ht(1e38f); }, "gset_char_ht: invalid character"},
        {"expansion", [] { return gset_expan(1e32f); }, "gset_expan: invalid expansion factor: "},
        {"spacing", [=] { return gset_space(nan); }, "gset_space: invalid character spacing: nan"},
        {"character spacing", [] { return gset_char_space(1e32f); }, "gset_char_space: invalid character spacing"},
        {"colour", [] { Gcolr_rep r = {2, 0, 0}; return gset_colr_rep(1, 7, &r); },
         "gset_colr_rep: invalid color representation: 2.000000 0.000000 0.000000"},
        {"colour below 0", [] { Gcolr_rep r = {0, -1, 0}; return gset_colr_rep(1, 7, &r); },
         "gset_colr_rep: invalid color representation"},
        {"colour nan", [=] { Gcolr_rep r = {0, 0, nan}; return gset_colr_rep(1, 7, &r); },
         "gset_colr_rep: invalid color representation: 0.000000 0.000000 nan"},
        {"cleared region", [=] { Glim l = {nan, 1, 0, 1}; return gclear_region(&l); },
         "gclear_region: invalid region: nan"},
    };
    for (const Case& c : cases) {
        int result = 0;
        std::string err;
        std::string text = picture("n.meta", "", [&] {
            Glim big = {-100, 100, -100, 100};
            gset_win(0, &big);
            gmeta_printf("@\n");
            // Stderr is captured around the one call, so that a message from opening or from
            // gset_win cannot be taken for the refusal. The capture of stdout held by picture() is
            // not disturbed, as it is another stream.
            CaptureStderr();
            result = c.call();
            err = GetCapturedStderr();
        });
        EXPECT_EQ(result, -1) << c.what;
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for a prefix. The message must be the first thing on stderr.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.what << ": " << err;
        size_t at = text.find("@\n");
        ASSERT_NE(at, std::string::npos) << c.what;
        // Nothing behind the mark means that the refused call left no record, not even a part of
        // one.
        EXPECT_EQ(text.substr(at + 2), "") << c.what;
    }
    // The largest size is still taken.
    std::string text = picture("n.meta", "", [] {
        gmeta_printf("@\n");
        EXPECT_EQ(gset_marker_size(1000), 0);
    });
    EXPECT_EQ(text.substr(text.find("@\n") + 2), "PM_SIZE 1000.000000\n");
}

TEST_F(GksMeta, PointListsBreakAfterEveryFourthPoint) {
    std::vector<Gpt> pts;
    // Nine points from (0,0) to (8,0), enough for two full lines of four and a rest of one.
    for (int i = 0; i < 9; i++) pts.push_back({(float)i, 0});
    const std::string p[9] = {"0.000000,0.000000 ", "1.000000,0.000000 ", "2.000000,0.000000 ",
                              "3.000000,0.000000 ", "4.000000,0.000000 ", "5.000000,0.000000 ",
                              "6.000000,0.000000 ", "7.000000,0.000000 ", "8.000000,0.000000 "};
    // For lines and markers the break and its three blanks come before the fifth and the ninth
    // point, so a list of exactly 4 or 8 ends with a plain line feed. A fill area breaks straight
    // after its fourth point: with n = 4 the record ends in the line feed and three blanks, with
    // no further line feed, while n = 5 looks like the polyline.
    struct Case {
        char kind;
        int n;
        std::string expected;
    } cases[] = {
        {'L', 5, "PL 5 " + p[0] + p[1] + p[2] + p[3] + "\n   " + p[4] + "\n"},
        {'L', 4, "PL 4 " + p[0] + p[1] + p[2] + p[3] + "\n"},
        {'L', 8, "PL 8 " + p[0] + p[1] + p[2] + p[3] + "\n   " + p[4] + p[5] + p[6] + p[7] + "\n"},
        {'F', 4, "FA 4 " + p[0] + p[1] + p[2] + p[3] + "\n   "},
        {'F', 5, "FA 5 " + p[0] + p[1] + p[2] + p[3] + "\n   " + p[4] + "\n"},
        {'M', 9, "PM 9 " + p[0] + p[1] + p[2] + p[3] + "\n   " + p[4] + p[5] + p[6] + p[7] + "\n   " + p[8] + "\n"},
    };
    for (const Case& c : cases) {
        std::string text = picture("p.meta", "", [&] {
            Glim win = {-1, 10, -1, 10};
            gset_win(0, &win);
            gmeta_printf("@\n");
            if (c.kind == 'L') gpolyline(c.n, pts.data());
            if (c.kind == 'F') gfill_area(c.n, pts.data());
            if (c.kind == 'M') gpolymarker(c.n, pts.data());
        });
        EXPECT_EQ(text.substr(text.find("@\n") + 2), c.expected) << c.kind << c.n;
        // The same text is read back, to show that the continuation lines join up with their
        // record: the last record must hold all n points and not just those of its first line.
        zor_test::MetaFile m = zor_test::read_meta(text);
        EXPECT_EQ(m.error, "") << c.kind << c.n;
        ASSERT_FALSE(m.records.empty());
        EXPECT_EQ(m.records.back().points.size(), (size_t)c.n) << c.kind << c.n;
    }
}

TEST_F(GksMeta, OpeningChoosesFormFileAndGeometry) {
    // The rows depend on their order. The second row chooses CGM, the third names no form and
    // still gets zor.cgm, and ",zor" in the fourth turns back to text for the rows behind it. A
    // row put in between has to leave the form as the next one expects it. The last row shows that
    // the option may be written in capitals.
    struct Case {
        const char* conn;      // after the directory change
        const char* env;       // NAME=value, or ""
        const char* geometry;  // resource, or ""
        const char* file;      // the file written
        bool cgm;
        // Sizes are in plot units, 100 to the inch, for a default area of 10 by 8 inches.
        // "6x4+1+2" gives 600 by 400 at (100,200), and "+2+1" moves the area and keeps its size.
        // "P2x1+1+0" divides the area into 2 by 1 parts and takes the one at column 1, counted
        // from 0: 1000/2 = 500 wide, 800/1 = 800 high, at x = 500.
        int width, height, x, y;
    } cases[] = {
        {"", "", "", "zor.meta", false, 1000, 800, 0, 0},
        {"pic.cgm,cgm", "", "", "pic.cgm", true, 1000, 800, 0, 0},
        // The form is kept from the open before.
        {"", "", "", "zor.cgm", true, 1000, 800, 0, 0},
        {",zor", "", "", "zor.meta", false, 1000, 800, 0, 0},
        {"", "zormeta_out=env.meta", "", "env.meta", false, 1000, 800, 0, 0},
        {"a.meta", "", "6x4+1+2", "a.meta", false, 600, 400, 100, 200},
        {"a.meta", "", "5x3", "a.meta", false, 500, 300, 0, 0},
        {"a.meta", "", "+2+1", "a.meta", false, 1000, 800, 200, 100},
        {"a.meta", "", "P2x1+1+0", "a.meta", false, 500, 800, 500, 0},
        {"a.meta,CGM", "", "", "a.meta", true, 1000, 800, 0, 0},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Rows without a file name write zor.meta or zor.cgm into the current directory, and c.file is
    // also read relative to it. The test moves into its temporary directory so that nothing is
    // left elsewhere.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const Case& c : cases) {
        MESS_reset_module();
        RES_reset_module();
        for (const char* v : meta_env) unsetenv(v);
        // Several rows write a.meta. Without this removal a row that wrote nothing would still
        // find the file of the row before and could pass.
        std::remove(c.file);
        std::string env = c.env;
        // The row holds NAME=value in one string. It is split at the first "=", so the value
        // itself may contain further ones.
        if (!env.empty()) setenv(env.substr(0, env.find('=')).c_str(), env.substr(env.find('=') + 1).c_str(), 1);
        if (c.geometry[0] != '\0') RES_put("geometry", c.geometry);
        CaptureStdout();
        int st = open(c.conn);
        // Size, offset, type and depth are asked for while the workstation is open, and compared
        // after it has been closed.
        int w = 0, h = 0, x = 0, y = 0;
        gget_win_size(&w, &h);
        gget_win_offset(&x, &y);
        EXPECT_EQ(gget_win_type(), DEV_METAFILE);
        EXPECT_EQ(gget_win_depth(), 10);
        EXPECT_EQ(gclose_ws(1), 0);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(st, 0) << c.conn;
        EXPECT_EQ(out, std::string("Creating metafile: ") + c.file + "\nCreated metafile\n") << c.conn;
        EXPECT_EQ(w, c.width) << c.conn << " " << c.geometry;
        EXPECT_EQ(h, c.height) << c.conn << " " << c.geometry;
        EXPECT_EQ(x, c.x) << c.conn << " " << c.geometry;
        EXPECT_EQ(y, c.y) << c.conn << " " << c.geometry;
        std::string text = slurp(c.file);
        // Comparing two truth values checks both directions: a text metafile must begin with its
        // header line, and a CGM must not.
        EXPECT_EQ(text.rfind("ZORMETA\n", 0) == 0, !c.cgm) << c.conn;
        // The length 6 is given because the first byte is zero. Built from the bare literal, the
        // string would be empty and would match any file.
        EXPECT_EQ(text.rfind(std::string("\x00\x21\x00\x00\x10\x22", 6), 0) == 0, c.cgm) << c.conn;
    }
    // The old directory has to be restored before TearDown removes the temporary one. The checks
    // in the loop are EXPECTs, so a failing row does not leave the test before this line.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(GksMeta, OutputThatCannotBeOpenedOrWritten) {
    std::string out;
    // An ordinary file stands where the path needs a directory, so the open fails with "Not a
    // directory" whichever user runs the test. A directory without write permission would not stop
    // root.
    run_command("touch " + path("plain"), &out);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(open(path("plain") + "/x.meta"), -1);
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: unable to open metafile " + path("plain") + "/x.meta: Not a directory\n\n");
    EXPECT_EQ(gchk_graphics(), 0);

    // In these rows opening succeeds and trouble shows later. Writes to /dev/full fail for want of
    // space once the buffered output is flushed, and the exit status of a piped command is known
    // only when the pipe is closed. That is why the open must give 0 and the close carries the
    // status.
    struct Case {
        std::string conn;
        int status;
    } cases[] = {
        {"/dev/full", -1},
        {"/dev/full,cgm", -1},
        {"|exit 3", -1},
        {"|cat > /dev/null", 0},
        {"|cat > /dev/null,cgm", 0},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        ASSERT_EQ(open(c.conn), 0) << c.conn;
        Gpt p[2] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
        gpolyline(2, p);
        // Stderr is captured from here on, so the expected text is what gclose_ws alone reports.
        CaptureStderr();
        EXPECT_EQ(gclose_ws(1), c.status) << c.conn;
        std::string msg = GetCapturedStdout();
        std::string err = GetCapturedStderr();
        EXPECT_EQ(gchk_graphics(), 0);
        if (c.status != 0) {
            // The options behind the comma are not part of the name in the message:
            // "/dev/full,cgm" is reported as "/dev/full".
            std::string name = c.conn.substr(0, c.conn.find(','));
            EXPECT_EQ(err, "gclose_ws: Unable to write " + name +
                               (name[0] == '|' ? ": the command ended with status 3\n" : ": No space left on device\n"))
                << c.conn;
            EXPECT_EQ(msg.find("Created"), std::string::npos) << c.conn;
        } else {
            EXPECT_NE(msg.find("Created metafile\n"), std::string::npos) << c.conn;
        }
        // The form chosen with ",cgm" would otherwise be kept for the next open, as the test above
        // shows, so it is set anew before the next row.
        gmeta_set_type(0);
    }
}

// ---- CGM ----

std::string bytes(std::initializer_list<int> b) {
    // Appending byte by byte keeps the zero bytes, at which a string made from a char pointer
    // would end.
    std::string s;
    for (int v : b) s += (char)v;
    return s;
}

// Reads a signed 16-bit number, high byte first: 03 E8 gives 1000 and FF FF gives -1. The casts to
// unsigned char matter, since with a signed char E8 would be extended to a negative number and
// swamp the high byte. The caller must make sure that two bytes are there.
int word_at(const std::string& s, size_t at) { return (int16_t)(((unsigned char)s[at] << 8) | (unsigned char)s[at + 1]); }

// The metafile descriptor (names given as empty strings; the colour
// index precision stated for the maximum colour index 255), then the
// picture: its descriptor with the VDC extent of the drawing area, (0,0)
// to (1000,800), direct colours, absolute line widths and a white
// background; the body begins with black lines one unit wide.
const std::string CGM_HEADER =
    bytes({0x00, 0x21, 0x00, 0x00, 0x10, 0x22, 0x00, 0x01, 0x10, 0x4B, 0x0A}) + "ZORCGM-1.0" +
    bytes({0x00, 0x11, 0x66, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01, 0x11, 0x02, 0x00, 0x10, 0x11, 0x22, 0x00, 0xFF,
           0x00, 0x61, 0x00, 0x00, 0x20, 0x42, 0x00, 0x01, 0x20, 0x62, 0x00, 0x00,
           0x20, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x03, 0x20,
           0x20, 0xE3, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x50, 0x83, 0x00, 0x00, 0x00, 0x00, 0x50, 0x62, 0x00, 0x01});
const std::string CGM_END = bytes({0x00, 0xA0, 0x00, 0x40});

// The elements of a CGM body: polylines as their points, clip rectangles
// skipped; "" when the body holds anything else.
std::vector<std::vector<std::pair<int, int>>> cgm_polylines(const std::string& s, size_t from, size_t to) {
    // Walks the body element by element. `from` must be the start of an element and `to` the end
    // of one, which is why callers pass the length of the header and the size less the end
    // elements.
    std::vector<std::vector<std::pair<int, int>>> lines;
    size_t p = from;
    while (p < to) {
        if (s.compare(p, 2, bytes({0x30, 0xA8})) == 0) {
            // A clip rectangle is two bytes of header and four 16-bit words, 10 bytes in all.
            p += 10;
        } else if (s.compare(p, 2, bytes({0x40, 0x3F})) == 0) {
            // The length word counts the bytes of the points, four to a point. Three points give a
            // length of 12, and the whole element is 4 + 12 = 16 bytes.
            int len = word_at(s, p + 2);
            std::vector<std::pair<int, int>> pts;
            for (int i = 0; i < len; i += 4) pts.push_back({word_at(s, p + 4 + i), word_at(s, p + 6 + i)});
            lines.push_back(pts);
            p += 4 + len;
        } else {
            // The length of an unknown element is not known here, so the walk cannot step over it.
            // The test is marked failed and the lines found so far are returned.
            ADD_FAILURE() << "unexpected element at " << p;
            break;
        }
    }
    return lines;
}

TEST_F(GksMeta, CgmOfOnePolylineIsItsExactElements) {
    std::string cgm = picture("one.cgm", "cgm", [] {
        unit_tran();
        Gpt p[3] = {{0, 0}, {50, 40}, {100, 80}};
        gpolyline(3, p);
    });
    ASSERT_EQ(cgm.substr(0, CGM_HEADER.size()), CGM_HEADER);
    // The 16 bytes are the one polyline: 4 of header and length, then 3 points of 4 bytes. Without
    // this check the subtraction below could run below zero on a short file.
    ASSERT_GE(cgm.size(), CGM_HEADER.size() + 16 + CGM_END.size());
    EXPECT_EQ(cgm.substr(cgm.size() - CGM_END.size()), CGM_END);
    size_t line = cgm.size() - CGM_END.size() - 16;
    EXPECT_EQ(cgm.substr(line, 4), bytes({0x40, 0x3F, 0x00, 0x0C}));
    // Only clip rectangles between the header and the polyline.
    auto lines = cgm_polylines(cgm, CGM_HEADER.size(), cgm.size() - CGM_END.size());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[0][0], std::make_pair(0, 0));
    EXPECT_NEAR(lines[0][1].first, 500, 1);
    EXPECT_NEAR(lines[0][1].second, 400, 1);
    // The far corner is cut to the clip rectangle, whose edge lies near 998, hence the wider
    // tolerance here than for the middle point.
    EXPECT_NEAR(lines[0][2].first, 1000, 2);
    EXPECT_NEAR(lines[0][2].second, 800, 2);
}

TEST_F(GksMeta, CgmLongAndFarLinesTextAndAppending) {
    std::vector<Gpt> many;
    // All points lie within 0..99 by 0..79 and so inside the window. Clipping cuts nothing, and
    // each split in the output comes from the length of the list.
    for (int i = 0; i < 10000; i++) many.push_back({(float)(i % 100), (float)(i % 80)});
    RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    std::string cgm = picture("long.cgm", "cgm", [&] {
        unit_tran();
        gpolyline((int)many.size(), many.data());
        // A point far outside is cut at the edge, never wrapped round.
        Glim far = {0, 1, 0, 1};
        // With this window the second point lies around 1e9 in device units, while a 16-bit word
        // ends at 32767. The line runs down and to the right from the middle of the area, so its
        // cut end must have y = 0 and an x between 500 and 1000.
        gset_win(1, &far);
        Gpt p[2] = {{0.5f, 0.5f}, {1e6f, -1e6f}};
        gpolyline(2, p);
    });
    auto lines = cgm_polylines(cgm, CGM_HEADER.size(), cgm.size() - CGM_END.size());
    ASSERT_EQ(lines.size(), 3u);
    // 8191 points take 32764 bytes, the most whole points whose length still fits a signed 16-bit
    // word; one more would need 32768. The second piece starts again at point 8190, so it holds
    // 10000 - 8190 = 1810 points and the line has no gap.
    EXPECT_EQ(lines[0].size(), 8191u);
    EXPECT_EQ(lines[1].size(), 10000u - 8190u);
    EXPECT_EQ(lines[0].back(), lines[1].front()) << "the pieces share their end points";
    EXPECT_GE(lines[2][1].first, 500);
    EXPECT_LE(lines[2][1].first, 1000);
    EXPECT_EQ(lines[2][1].second, 0);

    // Stroke text reaches a CGM as the polylines it is made of.
    std::string text = picture("text.cgm", "cgm", [] {
        unit_tran();
        gset_char_ht(5);
        Gpt at = {10, 10};
        gtext(&at, "AB");
    });
    EXPECT_GE(cgm_polylines(text, CGM_HEADER.size(), text.size() - CGM_END.size()).size(), 3u);
    // Point bytes cannot form these letters by chance. Coordinates reach 1000 at most, so each
    // high byte is at most 3, and any two neighbouring bytes of a point list include a high byte.
    EXPECT_EQ(text.find("AB"), std::string::npos);

    // An appended CGM ends its picture and metafile like any other.
    std::string two = picture("+text.cgm", "cgm", [] {
        unit_tran();
        Gpt p[2] = {{1, 1}, {2, 2}};
        gpolyline(2, p);
    });
    ASSERT_GT(two.size(), text.size());
    // picture() gives the whole file after an append, so the new part begins at the old length. It
    // has to be a complete metafile with its own header, and does not continue the first one.
    std::string added = two.substr(text.size());
    EXPECT_EQ(added.substr(0, CGM_HEADER.size()), CGM_HEADER);
    EXPECT_EQ(added.substr(added.size() - CGM_END.size()), CGM_END);
}

// Lines are cut where they leave the clip rectangle, the viewport of the
// drawing area (about (0,0) to (998,799) in plot units, inside the VDC extent
// (0,0) to (1000,800)): viewers that ignore the clip rectangle show the
// lines as the other devices draw them. The parts inside are written,
// each run of segments inside as one polyline; fill areas and markers
// write nothing to a CGM.
TEST_F(GksMeta, CgmClipsLinesToTheExtent) {
    using P = std::pair<int, int>;
    using Lines = std::vector<std::vector<P>>;
    // The wanted numbers are worked out by hand from the edges 0, 998 and 798. In "out and back
    // in" the way back runs from (100,1000) to (200,100) and crosses y = 798 after 202/900 of its
    // length, at x = 100 + 22 = 122. Leaving the area ends a polyline and coming back starts a new
    // one.
    struct Case {
        const char* what;
        std::vector<Gpt> line;  // world units: 10 to the plot's 100
        Lines want;
    } cases[] = {
        {"inside", {{10, 10}, {50, 40}}, {{{100, 100}, {500, 400}}}},
        {"leaves right", {{50, 40}, {150, 40}}, {{{500, 400}, {998, 400}}}},
        {"enters from below, stays in", {{50, -40}, {50, 40}, {60, 40}}, {{{500, 0}, {500, 400}, {600, 400}}}},
        {"out and back in", {{10, 10}, {10, 100}, {20, 10}}, {{{100, 100}, {100, 798}}, {{122, 798}, {200, 100}}}},
        {"crosses through", {{-100, 40}, {200, 40}}, {{{0, 400}, {998, 400}}}},
        {"corner to corner outside", {{-10, -8}, {110, 88}}, {{{0, 0}, {998, 798}}}},
        {"wholly outside", {{-50, -10}, {150, -10}, {150, 90}}, {}},
    };
    for (const Case& c : cases) {
        std::string cgm = picture("clip.cgm", "cgm", [&] {
            unit_tran();
            std::vector<Gpt> pts = c.line;
            gpolyline((int)pts.size(), pts.data());
            // This area covers much of the plot, so anything written for the fill or the markers
            // would show, either as an extra polyline or as an element that cgm_polylines does not
            // accept.
            Gpt fill[4] = {{-50, -50}, {150, -50}, {150, 40}, {-50, 40}};
            gfill_area(4, fill);
            gpolymarker(4, fill);
        });
        Lines got = cgm_polylines(cgm, CGM_HEADER.size(), cgm.size() - CGM_END.size());
        // The counts are compared with ASSERT because the loops below index both lists by the same
        // numbers.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        // The clip rectangle in force: the last one before the body's end.
        size_t clip = cgm.rfind(bytes({0x30, 0xA8}));
        ASSERT_NE(clip, std::string::npos);
        // The four words after the header are the lower left and upper right corners, x before y.
        const int cx0 = word_at(cgm, clip + 2), cy0 = word_at(cgm, clip + 4);
        const int cx1 = word_at(cgm, clip + 6), cy1 = word_at(cgm, clip + 8);
        EXPECT_LE(cx1, 1000);
        EXPECT_LE(cy1, 800);
        for (size_t i = 0; i < got.size(); i++) {
            ASSERT_EQ(got[i].size(), c.want[i].size()) << c.what;
            for (size_t k = 0; k < got[i].size(); k++) {
                EXPECT_NEAR(got[i][k].first, c.want[i][k].first, 1) << c.what << " line " << i << " point " << k;
                EXPECT_NEAR(got[i][k].second, c.want[i][k].second, 1) << c.what << " line " << i << " point " << k;
                // The hand-made numbers are allowed one unit of rounding, but the clip rectangle
                // is not: a point rounded to one unit past its edge is an error.
                EXPECT_TRUE(got[i][k].first >= cx0 && got[i][k].first <= cx1 && got[i][k].second >= cy0 &&
                            got[i][k].second <= cy1)
                    << c.what << " " << got[i][k].first << "," << got[i][k].second;
            }
        }
    }
}

// A checker written from the CGM standard, not from this writer, reads
// the whole test picture; it rejects a file cut short and points outside
// the extent.
TEST_F(GksMeta, CgmCheckerPassesTheTestPicture) {
    const std::string check = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/graphics/cgm_check.py ";
    std::string out;
    ASSERT_EQ(run_command(tool() + " -file_path " + dir + " -device m," + path("pic.cgm") + ",cgm 2>/dev/null", &out),
              0);
    EXPECT_EQ(run_command(check + path("pic.cgm"), &out), 0) << out;
    // The seven polylines are the seven PL records of the golden text. The fill areas and markers
    // of the same picture add nothing to the count.
    EXPECT_NE(out.find("valid: 1 metafiles 1 pictures 7 polylines"), std::string::npos) << out;
    // Text and an appended picture.
    RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    // The first name creates the file and the second appends to it, so the checker must find two
    // whole metafiles one after the other.
    for (const char* name : {"text.cgm", "+text.cgm"})
        picture(name, "cgm", [] {
            unit_tran();
            gset_char_ht(5);
            Gpt at = {10, 10};
            gtext(&at, "Zor 12");
            Gpt p[2] = {{0, 0}, {100, 80}};
            gpolyline(2, p);
        });
    EXPECT_EQ(run_command(check + path("text.cgm"), &out), 0) << out;
    EXPECT_NE(out.find("valid: 2 metafiles 2 pictures"), std::string::npos) << out;

    std::string cgm = slurp(path("pic.cgm"));
    const size_t extent = cgm.find(bytes({0x20, 0xC8})), first_picture = cgm.find(bytes({0x00, 0x61, 0x00, 0x00}));
    const size_t max_colour = cgm.find(bytes({0x11, 0x22, 0x00, 0xFF}));
    ASSERT_NE(extent, std::string::npos);
    // npos is the largest value of its type, so this check also fails when the start of the
    // picture was not found.
    ASSERT_LT(first_picture, extent);
    ASSERT_NE(max_colour, std::string::npos);
    // Each row damages a good file in one place. The extent element is 10 bytes long, 2 of header
    // and then two corners of 4. The upper right corner is thus at extent + 6, where 1000 by 800
    // is replaced by 100 by 80. Where a row changes a value it puts back as many bytes as it takes
    // out, so the elements behind it stay readable.
    struct Bad {
        const char* what;
        std::string data;
    } bad[] = {
        {"cut short", cgm.substr(0, cgm.size() - 7)},
        {"no end", cgm.substr(0, cgm.size() - 2)},
        // The extent of a tenth of the area: the points fall outside.
        {"small extent", cgm.substr(0, extent + 6) + bytes({0x00, 0x64, 0x00, 0x50}) + cgm.substr(extent + 10)},
        // The extent in the metafile descriptor, where the standard has no
        // place for it.
        {"extent before the picture", cgm.substr(0, first_picture) + cgm.substr(extent, 10) +
                                          cgm.substr(first_picture, extent - first_picture) + cgm.substr(extent + 10)},
        // A metafile without its name string.
        {"unnamed", bytes({0x00, 0x20}) + cgm.substr(4)},
        // The maximum colour index in one byte while two are stated.
        {"short colour index", cgm.substr(0, max_colour) + bytes({0x11, 0x21, 0xFF, 0x00}) + cgm.substr(max_colour + 4)},
    };
    for (const Bad& b : bad) {
        write_file(path("bad.cgm"), b.data);
        EXPECT_EQ(run_command(check + path("bad.cgm"), &out), 1) << b.what << ": " << out;
    }
}

// ---- the player ----

TEST_F(GksMeta, ReplayDrawsWhatTheStraightDrawingDrew) {
    // Fonts from the project, so that the text is drawn in both.
    std::string etc = ZOR_SOURCE_DIR "/etc";
    std::string out;
    ASSERT_EQ(run_command(tool() + " -file_path " + etc + " -device m," + path("pic.meta") + " 2>/dev/null", &out), 0);
    ASSERT_EQ(run_command(tool() + " -file_path " + etc + " -device p," + path("direct.ps") + ",color 2>/dev/null",
                          &out),
              0);
    // The replay runs in this process and the direct drawing in the tool. Both must find the same
    // fonts, or the text would differ between the two pages.
    RES_put("file_path", etc.c_str());
    CaptureStdout();
    CaptureStderr();
    ASSERT_EQ(gopen_ws(1, (path("replay.ps") + ",color").c_str(), DEV_POSTSCRIPT), 0);
    // The replay keeps the workstation window of its workstation: it is
    // set as the straight drawing set it.
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    EXPECT_EQ(gread_metafile(path("pic.meta").c_str()), 0);
    EXPECT_EQ(gclose_ws(1), 0);
    GetCapturedStdout();
    GetCapturedStderr();
    const std::string gs = "gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r72 -sDEVICE=png16m ";
    for (const char* f : {"direct", "replay"})
        ASSERT_EQ(run_command(gs + "-sOutputFile=" + path(f) + ".png " + path(f) + ".ps >/dev/null 2>&1", &out), 0);
    // The AE metric is the number of pixels that differ. compare prints it on stderr, hence the
    // redirection, and ends with status 0 when the images are alike.
    int st = run_command("/usr/bin/compare -metric AE " + path("direct.png") + " " + path("replay.png") +
                             " null: 2>&1",
                         &out);
    EXPECT_EQ(st, 0) << out;
    EXPECT_EQ(std::atoi(out.c_str()), 0) << out;
    // Something was drawn at all: the picture is not blank.
    ASSERT_EQ(run_command("/usr/bin/convert " + path("replay.png") + " -format '%[fx:minima.r]' info:", &out), 0);
    // This is the darkest red value on the page, on a scale from 0 to 1. An empty white page gives
    // 1, and two empty pages would have passed the comparison above.
    EXPECT_LT(std::atof(out.c_str()), 0.5) << out;
}

// Device points of the lines in a file: PostScript "x y mv"/"ln" inside
// the "%%PL:" blocks, HP-GL "PU"/"PD" pairs, CGM POLYLINE points.
std::vector<std::pair<double, double>> device_points(const std::string& file, char kind) {
    // Gathers the points in the order they stand in the file, without telling where one line ends
    // and the next begins. Callers use either the box around all the points or a known number of
    // them.
    std::vector<std::pair<double, double>> pts;
    const std::string text = slurp(file);
    if (kind == 'p') {
        bool in_line = false;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("%%PL:", 0) == 0) in_line = true;
            if (l == "stroke") in_line = false;
            double x, y;
            char op[3];
            // The operator must be there as a third field but is not looked at. The block markers
            // keep out other lines of two numbers and a word. op has room for the two characters
            // and the closing zero.
            if (in_line && std::sscanf(l.c_str(), "%lf %lf %2s", &x, &y, op) == 3) pts.push_back({x, y});
        }
    } else if (kind == 'h') {
        for (size_t at = 0; (at = text.find('P', at)) != std::string::npos; at++) {
            // Other commands that start with P are passed over. A PU or PD without numbers
            // straight behind it fails the scan below and gives no point.
            if (at + 1 >= text.size() || (text[at + 1] != 'U' && text[at + 1] != 'D')) continue;
            double x, y;
            if (std::sscanf(text.c_str() + at + 2, "%lf,%lf", &x, &y) == 2) pts.push_back({x, y});
        }
    } else {
        auto word = [&](size_t at) {
            return (int)(short)(((unsigned char)text[at] << 8) | (unsigned char)text[at + 1]);
        };
        // The bytes are searched for polylines without walking the elements, so neither the header
        // nor the clip rectangles need to be known here.
        for (size_t at = 0; at + 4 <= text.size(); at++)
            if ((unsigned char)text[at] == 0x40 && (unsigned char)text[at + 1] == 0x3F) {
                const int len = word(at + 2);
                for (int k = 0; k + 4 <= len && at + 4 + k + 4 <= text.size(); k += 4)
                    pts.push_back({(double)word(at + 4 + k), (double)word(at + 6 + k)});
                // Together with the at++ of the loop this moves 4 + len bytes, from the start of
                // the polyline to just behind it, so its coordinates are not searched for another
                // header.
                at += 3 + len;
            }
    }
    return pts;
}

// A picture recorded on the metafile's 10 by 8 inch area, played onto a
// page or plotter of another shape, keeps all of it: its frame lies
// inside the device's drawing area, the same shape, as large as fits.
TEST_F(GksMeta, ReplayOntoAnotherShapeKeepsThePicture) {
    write_file(path("frame.meta"), "ZORMETA\nWS_WIN 1 0 0 1 0.8\nVP 1 0 0 1 0.8\nWIN 1 0 0 100 80\nTR 1\n"
                                   "PL 5 1,1 99,1 99,79 1,79 1,1\n");
    const struct {
        const char* conn;
        Gws_type type;
        char kind;
    } cases[] = {
        {"r.ps", DEV_POSTSCRIPT, 'p'},
        {"r.ps,port", DEV_POSTSCRIPT, 'p'},
        {"r.hpgl,nopcl", DEV_HPGL, 'h'},
        {"r.cgm,cgm", DEV_METAFILE, 'c'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conn);
        CaptureStdout();
        ASSERT_EQ(gopen_ws(1, path(c.conn).c_str(), c.type), 0);
        // The workstation window of the device's shape, as the plot layer
        // sets it.
        Glim ws = {0, 1, 0, 1};
        ginq_maxview(c.type, &ws.x_max, &ws.y_max);
        gset_ws_win(1, &ws);
        int w = 0, h = 0;
        // The size is taken before closing. It is the limit that the points read from the finished
        // file are held against.
        gget_win_size(&w, &h);
        EXPECT_EQ(gread_metafile(path("frame.meta").c_str()), 0);
        EXPECT_EQ(gclose_ws(1), 0);
        GetCapturedStdout();
        // The file name ends at the comma; what follows in the connection are options.
        const std::string file = path(std::string(c.conn).substr(0, std::string(c.conn).find(',')));
        const auto pts = device_points(file, c.kind);
        ASSERT_FALSE(pts.empty());
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& [x, y] : pts) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        EXPECT_GE(x0, 0);
        EXPECT_GE(y0, 0);
        EXPECT_LE(x1, w);
        EXPECT_LE(y1, h);
        // The frame runs from (1,1) to (99,79), so its sides are 98 and 78 world units. Any
        // stretching in one direction would change their ratio of about 1.256; the tolerance
        // covers rounding to whole device units.
        EXPECT_NEAR((x1 - x0) / (y1 - y0), 98.0 / 78.0, 0.02);
        // The frame takes 98/100 of the picture's width and 78/80 = 0.975 of its height. Whichever
        // direction is the tight one, the picture filling it gives at least 0.975, and 0.95 leaves
        // room for rounding.
        EXPECT_GT(std::max((x1 - x0) / w, (y1 - y0) / h), 0.95);
    }
}

// What the caller draws after a picture lands in its own frame: the
// picture's windows, viewports, selection and clipping are its own and
// are set back when it ends.
TEST_F(GksMeta, ReplayLeavesTheCallersTransformations) {
    // The picture changes transformations 1, 2 and 3, among them number 2 that the caller is
    // using, and it ends with 3 selected. If anything were left behind, the caller's second line
    // would land elsewhere.
    write_file(path("own.meta"), "ZORMETA\nWS_WIN 1 0 0 1 0.8\nVP 1 0 0 1 0.8\nWIN 1 0 0 100 80\n"
                                 "VP 2 0.1 0.1 0.6 0.5\nWIN 2 -30 -80 30 -40\nVP 3 0.2 0.2 0.4 0.4\nTR 2\n"
                                 "PL 2 -20,-70 20,-50\nTR 3\n");
    CaptureStdout();
    ASSERT_EQ(gopen_ws(1, path("own.ps").c_str(), DEV_POSTSCRIPT), 0);
    Glim ws = {0, 1, 0, 0.8f}, win = {0, 50, 0, 40}, vp = {0.05f, 0.95f, 0.05f, 0.75f};
    gset_ws_win(1, &ws);
    gset_win(2, &win);
    gset_vp(2, &vp);
    gsel_norm_tran(2);
    Gtran_state before, after;
    XRectangle clip_before, clip_after;
    // The clip rectangle is compared as well as the transformations, because a wrong one could
    // hide the caller's later drawing while every window and viewport was right.
    ginq_tran_state(&before);
    gget_xviewport(&clip_before);
    Gpt line[2] = {{5, 5}, {45, 35}};
    gpolyline(2, line);
    EXPECT_EQ(gread_metafile(path("own.meta").c_str()), 0);
    ginq_tran_state(&after);
    gget_xviewport(&clip_after);
    gpolyline(2, line);
    EXPECT_EQ(gclose_ws(1), 0);
    GetCapturedStdout();
    EXPECT_EQ(after.cur, before.cur);
    for (int t = 0; t < G_NUM_TRAN; t++) {
        SCOPED_TRACE(t);
        // The pairs hold the state after and before the replay, first for the windows and then for
        // the viewports. All transformations are compared, not just those the picture names.
        for (auto [a, b] : {std::pair{after.win[t], before.win[t]}, std::pair{after.vp[t], before.vp[t]}}) {
            EXPECT_EQ(a.x_min, b.x_min);
            EXPECT_EQ(a.x_max, b.x_max);
            EXPECT_EQ(a.y_min, b.y_min);
            EXPECT_EQ(a.y_max, b.y_max);
        }
    }
    EXPECT_EQ(clip_after.x, clip_before.x);
    EXPECT_EQ(clip_after.y, clip_before.y);
    EXPECT_EQ(clip_after.width, clip_before.width);
    EXPECT_EQ(clip_after.height, clip_before.height);
    // On the page: the caller's line twice at one place, the picture's
    // own line elsewhere.
    const auto pts = device_points(path("own.ps"), 'p');
    // Three lines of two points are expected: 0 and 1 are the caller's first line, 2 and 3 the
    // picture's, 4 and 5 the caller's second.
    ASSERT_EQ(pts.size(), 6u);
    for (int i = 0; i < 2; i++) {
        EXPECT_NEAR(pts[4 + i].first, pts[i].first, 0.01) << i;
        EXPECT_NEAR(pts[4 + i].second, pts[i].second, 0.01) << i;
    }
    // The picture's line starts at about (0.183,0.2) in NDC and the caller's at (0.14,0.1375), so
    // the two must be clearly apart on the page. This shows that the picture was drawn with its
    // own window and viewport 2.
    EXPECT_GT(std::fabs(pts[2].first - pts[0].first) + std::fabs(pts[2].second - pts[0].second), 10);
}

// The picture's background and foreground entries stay those of the
// workstation it plays into: on paper, in inverse video, its white
// foreground draws in the page's black, not white on the white page; its
// other colours still apply.
TEST_F(GksMeta, ReplayDrawsThePicturesForegroundOnPaper) {
    write_file(path("fg.meta"), "ZORMETA\nWS_WIN 1 0 0 1 0.8\nVP 1 0 0 1 0.8\nWIN 1 0 0 100 80\nTR 1\n"
                                "CLR 1 0 0 0 0\nCLR 1 1 1 1 1\nCLR 1 7 1 0 0\nPL_LW 3\n"
                                "PL_CLR 1\nPL 2 10,20 90,20\nPL_CLR 7\nPL 2 10,60 90,60\n");
    CaptureStdout();
    ASSERT_EQ(gopen_ws(1, (path("fg.ps") + ",color").c_str(), DEV_POSTSCRIPT), 0);
    // The colour table's black and white entries, as the plot layer sets
    // them from the colour table.
    define(0, 0, 0, 0);
    define(1, 1, 1, 1);
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    EXPECT_EQ(gread_metafile(path("fg.meta").c_str()), 0);
    EXPECT_EQ(gclose_ws(1), 0);
    GetCapturedStdout();
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r72 -sDEVICE=ppmraw "
                                   "-sOutputFile=- " + path("fg.ps") + " 2>/dev/null",
                                   &pic));
    // White page pixels match neither colour, give a negative index and are not counted. A
    // foreground line drawn white would leave the first count near zero.
    const std::vector<std::array<int, 3>> cols = {{0, 0, 0}, {255, 0, 0}};
    int count[2] = {0, 0};
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            if (int k = pic.colour(x, y, cols); k >= 0) count[k]++;
    EXPECT_GT(count[0], 100) << "the foreground line is not drawn black";
    EXPECT_GT(count[1], 100) << "the red line is not drawn red";
}

// Replays `text` as a metafile into a metafile and gives the records drawn.
class GksMetaReplay : public GksMeta {
protected:
    // status and err belong to the latest replay. They must be read before the next call of replay
    // or replayed.
    int status = 0;
    std::string err;
    std::string replay(const std::string& text) {
        write_file(path("in.meta"), text);
        // The receiving metafile records each call the player makes, which turns a replay into
        // text that can be compared. unit_tran comes before the mark, so the records behind it are
        // those of the player, including the ones that set the caller's transformations back.
        return picture("out.meta", "", [&] {
            unit_tran();
            gmeta_printf("@\n");
            CaptureStderr();
            status = gread_metafile(path("in.meta").c_str());
            err = GetCapturedStderr();
        });
    }
    std::string replayed(const std::string& text) {
        std::string out = replay(text);
        size_t at = out.find("@\n");
        return at == std::string::npos ? "<none>" : out.substr(at + 2);
    }
};

TEST_F(GksMetaReplay, HeaderLineIsAlwaysSkipped) {
    // The first line is a valid record here, and still it is not played: the player drops line one
    // whatever it says. Input for the other tests therefore starts with a header line.
    EXPECT_EQ(replayed("PL_CLR 3\nPL_TYPE 2\n"), "PL_TYPE 2\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
}

TEST_F(GksMetaReplay, AppendedFilePlaysBothPictures) {
    picture("two.meta", "", [] {
        unit_tran();
        Gpt p[2] = {{1, 1}, {2, 2}};
        gpolyline(2, p);
    });
    picture("+two.meta", "", [] {
        unit_tran();
        Gpt p[2] = {{3, 3}, {4, 4}};
        gpolyline(2, p);
    });
    std::string text = slurp(path("two.meta"));
    std::string out = replayed(text);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err, "");
    // replayed() cuts off all that stands before the mark, the header line included, so one is put
    // back for the reader. The header of the second picture, in the middle of the file, must pass
    // without a message.
    zor_test::MetaFile m = zor_test::read_meta("ZORMETA\n" + out);
    ASSERT_EQ(m.all("PL").size(), 2u);
    EXPECT_EQ(m.all("PL")[1].points[0].first, 3);
}

TEST_F(GksMetaReplay, RecordsPlayAsTheirCalls) {
    // The input has the records of both the picture and its workstation. WS_WIN, WS_VP, ME, the
    // segment records and CLR_REG are accepted without an error and leave nothing in the output.
    // The polyline comes in lines of three and two points and goes out in four and one, so the
    // breaks are those of the writer. Blanks at the end of a text are kept.
    std::string in = "ZORMETA\n#Title: x\n"
                     "WS_WIN 1 0 0 1 0.5\nWS_VP 1 0 0 9 9\nME hi\nSEG_CR 1\nSEG_CL 1\nSEG_DE 1\nCLR_REG 0 0 1 1\n"
                     "CLR 1 7 1 0.5 0.25\nPL_CLR 7\nPL_LW 2\nPL_TYPE 3\nPM_CLR 7\nPM_SIZE 1.5\nPM_TYPE 4\n"
                     "PM_WDTH 3\nFA_CLR 7\nFA_INT 2\nFA_ST 5\nTE_CLR 7\nTE_EXP 1.25\nTE_WDTH 2\nTE_HGHT 0.05\n"
                     "TE_UP -1.0,0.0\nTE_ALGN 2 1\nTE_SPC 0.5\nTE_CSPC 0.75\nTE_FNT 2 2\n"
                     "VP 2 0.1 0.2 0.9 0.7\nWIN 2 -5 0 5 1\nTR 2\n"
                     "PL 5 1,1 2,2 3,3\n   4,4 5,5\nFA 3 0,0 1,0 0,1\nPM 1 0.5,0.25\nTE 1,2 Hi there  \n";
    // A file saved with CR-only or CR LF line ends plays the same.
    for (const char* end : {"\r", "\r\n"}) {
        EXPECT_EQ(replayed(zor_test::with_line_ends(in, end)), replayed(in)) << (end[1] != '\0' ? "CR LF" : "CR");
        EXPECT_EQ(status, 0) << err;
    }
    std::string out = replayed(in);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out,
              "CLR 1 7 1.000000 0.500000 0.250000\nPL_CLR 7\nPL_LW 2.000000\nPL_TYPE 3\nPM_CLR 7\n"
              "PM_SIZE 1.500000\nPM_TYPE 4\nPM_WDTH 3.000000\nFA_CLR 7\nFA_INT 2\nFA_ST 5\nTE_CLR 7\n"
              "TE_EXP 1.250000\nTE_WDTH 2.000000\nTE_HGHT 0.050000\nTE_UP -1.000000,0.000000\nTE_ALGN 2 1\n"
              "TE_SPC 0.500000\nTE_CSPC 0.750000\nTE_FNT 2 2\n"
              "VP 2 0.100000 0.200000 0.900000 0.700000\nWIN 2 -5.000000 0.000000 5.000000 1.000000\nTR 2\n"
              "PL 5 1.000000,1.000000 2.000000,2.000000 3.000000,3.000000 4.000000,4.000000 \n   5.000000,5.000000 \n"
              "FA 3 0.000000,0.000000 1.000000,0.000000 0.000000,1.000000 \n"
              "PM 1 0.500000,0.250000 \nTE 1.000000,2.000000 Hi there  \n"
              // then the caller's transformations are set back
              "WIN 2 0.000000 0.000000 1.000000 1.000000\nVP 2 0.000000 0.000000 1.000000 1.000000\nTR 1\n");
}

// A picture drawn on a workstation window of another shape is laid onto
// the current one (1 by 0.8 here) with one scale from its lower left
// corner, so that nothing it drew outside the map is lost; viewports set
// before the window follow it. At the end the caller's viewport is set
// back.
TEST_F(GksMetaReplay, PictureOfAnotherShapeIsScaledOntoTheWorkstation) {
    // The endings that set the viewports back: number 1 to what unit_tran gave it, number 2 to its
    // initial unit square. Just the viewport a row has changed is written again.
    const std::string back1 = "VP 1 0.000000 0.000000 1.000000 0.800000\n";
    const std::string back2 = "VP 2 0.000000 0.000000 1.000000 1.000000\n";
    const std::string same = "VP 2 0.100000 0.200000 0.900000 0.700000\n" + back2;
    // The scale is the smaller of the two ratios of current to recorded size. "taller" has 1/1 and
    // 0.8/1.6, so 0.5: the viewport from (0,0.2) to (1,1.6) becomes (0,0.1) to (0.5,0.8). In
    // "moved" the corner (1,1) is taken off first. In the last row the viewport is written as read
    // and again once the window is known; the repeated window adds nothing.
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"taller", "WS_WIN 1 0 0 1 1.6\nVP 2 0 0.2 1 1.6\n", "VP 2 0.000000 0.100000 0.500000 0.800000\n" + back2},
        {"wider", "WS_WIN 1 0 0 2 0.8\nVP 1 0 0 2 0.8\n", "VP 1 0.000000 0.000000 1.000000 0.400000\n" + back1},
        {"moved", "WS_WIN 1 1 1 2 1.8\nVP 1 1 1 2 1.8\n", "VP 1 0.000000 0.000000 1.000000 0.800000\n" + back1},
        {"same shape", "WS_WIN 1 0 0 1 0.8\nVP 2 0.1 0.2 0.9 0.7\n", same},
        {"smaller", "WS_WIN 1 0 0 1 0.5\nVP 2 0.1 0.2 0.9 0.7\n", same},
        {"no window", "VP 2 0.1 0.2 0.9 0.7\n", same},
        {"window after the viewport", "VP 2 0 0.2 1 1.6\nWS_WIN 1 0 0 1 1.6\nWS_WIN 1 0 0 1 1.6\n",
         "VP 2 0.000000 0.200000 1.000000 1.600000\nVP 2 0.000000 0.100000 0.500000 0.800000\n" + back2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replayed("ZORMETA\n" + c.in), c.out) << c.what;
        EXPECT_EQ(status, 0) << c.what << ": " << err;
    }
}

// A picture played into a metafile leaves the workstation's background
// and foreground entries as they were; its other colours are written.
TEST_F(GksMetaReplay, BackgroundAndForegroundStayTheWorkstations) {
    // The records for entries 0 and 1 are left out without counting as errors: the status stays 0.
    // Selecting colour 1 still plays, and then means the workstation's own foreground.
    EXPECT_EQ(replayed("ZORMETA\nCLR 1 0 0.5 0.5 0.5\nCLR 1 1 1 1 0\nCLR 1 7 1 0 0\nPL_CLR 7\nPL_CLR 1\n"),
              "CLR 1 7 1.000000 0.000000 0.000000\nPL_CLR 7\nPL_CLR 1\n");
    EXPECT_EQ(status, 0) << err;
}

// The workstation window a picture was drawn on, read before it is
// played: the first whole WS_WIN record after the header line.
TEST_F(GksMeta, WorkstationWindowOfAFile) {
    // Two rows deal with records behind long text. In "in a long text" the words WS_WIN stand
    // inside the text, at 7 + 248 = 255 characters into the line. A reader that took a line in
    // pieces of 255 characters would find them at the start of its second piece and take them for
    // a record.
    const std::string long_text(300, 'x');
    const struct {
        const char* what;
        std::string text;
        int status;
        Glim ws;
    } cases[] = {
        {"first of two", "ZORMETA\n#c\nVP 1 0 0 1 1\nWS_WIN 1 0 0 2 1.5\nWS_WIN 1 0 0 1 1\n", 0, {0, 2, 0, 1.5f}},
        {"header line", "WS_WIN 1 0 0 1 0.8\nPL 2 0,0 1,1\n", -1, {}},
        {"no area", "ZORMETA\nWS_WIN 1 0 0 0 0.8\n", -1, {}},
        {"cut short", "ZORMETA\nWS_WIN 1 0 0 1\nPL 2 0,0 1,1\n", -1, {}},
        {"more after it", "ZORMETA\nWS_WIN 1 0 0 1 0.8 9\n", -1, {}},
        {"inside a long line", "ZORMETA\nTE 1,1 " + long_text + "\nWS_WIN 1 0 0 1 0.5\n", 0, {0, 1, 0, 0.5f}},
        {"in a long text", "ZORMETA\nTE 1,1 " + std::string(248, 'x') + "WS_WIN 1 0 0 1 0.5\n", -1, {}},
        {"none", "ZORMETA\nPL 2 0,0 1,1\n", -1, {}},
    };
    for (const auto& c : cases) {
        for (const char* end : {"\n", "\r", "\r\n"}) {
            SCOPED_TRACE(std::string(c.what) + (end[0] == '\n' ? "" : end[1] == '\n' ? " in CR LF" : " in CR"));
            write_file(path("w.meta"), zor_test::with_line_ends(c.text, end));
            Glim ws = {9, 9, 9, 9};
            ASSERT_EQ(gmeta_ws_win(path("w.meta").c_str(), &ws), c.status);
            // After a failure the contents of ws are not checked, so callers must go by the
            // status.
            if (c.status != 0) continue;
            EXPECT_FLOAT_EQ(ws.x_min, c.ws.x_min);
            EXPECT_FLOAT_EQ(ws.x_max, c.ws.x_max);
            EXPECT_FLOAT_EQ(ws.y_min, c.ws.y_min);
            EXPECT_FLOAT_EQ(ws.y_max, c.ws.y_max);
        }
    }
    // With a file that cannot be opened the call must fail before it stores anything, since there
    // is no place to store to.
    EXPECT_EQ(gmeta_ws_win(path("none.meta").c_str(), nullptr), -1);
}

TEST_F(GksMetaReplay, LongTextIsCutTo100Characters) {
    std::string text(150, 'x');
    // The 50 characters past the limit must be dropped together with their line. The PL_CLR behind
    // it shows that reading goes on at the next record and not in the middle of the text.
    std::string out = replayed("ZORMETA\nTE 1,2 " + text + "\nPL_CLR 3\n");
    EXPECT_EQ(out, "TE 1.000000,2.000000 " + std::string(100, 'x') + "\nPL_CLR 3\n");
    EXPECT_NE(err.find("cut to 100"), std::string::npos) << err;
}

TEST_F(GksMetaReplay, RecordsThatCannotBePlayedAreSkipped) {
    const std::string huge = std::to_string(GMETA_MAX_POINTS + 1);
    // Each row holds something that cannot be played, mostly with a good record after it. The good
    // record must still be played, and the status must tell of the loss with -1. In the row with
    // two transformations the height 100000 is 0.01 of the first window, but 1e8 times the height
    // of the second, so the text is refused there and the height itself is not.
    struct Case {
        const char* what;
        std::string in;
        std::string out;  // what was played
    } cases[] = {
        {"negative count", "PL -3 1,1 2,2\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"huge count", "PL " + huge + " 1,1 2,2\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"count beyond the data", "FA 2000000 1,1 2,2\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"missing count", "PL\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"one point line", "PL 1 1,1\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"no markers", "PM 0\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"empty fill", "FA 0\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"point without comma", "PL 2 1 1 2 2\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"point that is no number", "PL 5 1,1 2,2 3,3 4,4\n   x,y\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"continuation of a bad list", "PL 8 1,1 2,b 3,3 4,4\n   5,5 6,6 7,7 8,8\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"not a number", "PL_LW wide\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"number with junk", "PL_CLR 3x\nPL_TYPE 2\n", "PL_TYPE 2\n"},
        {"nan", "PM_SIZE nan\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"bad rectangle", "VP 1 0 0 1\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"empty workstation window", "WS_WIN 1 0 0 0 0.8\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"marker too large to draw", "PM_SIZE 1e32\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"line too wide to draw", "PL_LW 1e32\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"text too high to draw", "TE_HGHT 1e38\nPL_CLR 3\n", "PL_CLR 3\n"},
        // A height that fits the transformation it is set in is judged
        // again in the one it is drawn in.
        {"text height set in one transformation, too high in another",
         "WIN 1 0 0 1e7 1e7\nTR 1\nTE_HGHT 100000\nWIN 2 0 0 0.001 0.001\nTR 2\nTE 0.0005,0.0005 x\nPL_CLR 3\n",
         "WIN 1 0.000000 0.000000 10000000.000000 10000000.000000\nTE_HGHT 100000.000000\n"
         "WIN 2 0.000000 0.000000 0.001000 0.001000\nTR 2\nPL_CLR 3\n"
         "WIN 1 0.000000 0.000000 100.000000 80.000000\nWIN 2 0.000000 0.000000 1.000000 1.000000\nTR 1\n"},
        {"text height inf", "TE_HGHT inf\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"expansion too large", "TE_EXP 1e32\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"spacing nan", "TE_SPC nan\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"character spacing too large", "TE_CSPC 1e32\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"colour beyond 1", "CLR 1 7 2 -1 0\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"bad text position", "TE 1;2 hello\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"unknown keyword", "BOGUS 1 2 3\nPL_CLR 3\n", "PL_CLR 3\n"},
        {"cut inside a record", "PL_CLR 3\nPL 4 1,1 2,2 3,", "PL_CLR 3\n"},
        {"cut inside a number list", "PL_CLR 3\nCLR 1 7 1.0", "PL_CLR 3\n"},
    };
    for (const Case& c : cases) {
        std::string out = replayed("ZORMETA\n" + c.in);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(status, -1) << c.what;
        EXPECT_NE(err.find(path("in.meta")), std::string::npos) << c.what << ": " << err;
    }
    // A record that cannot be played is told by its line, whatever the
    // line ends.
    for (const char* end : {"\n", "\r", "\r\n"}) {
        EXPECT_EQ(replayed(zor_test::with_line_ends("ZORMETA\n#c\n\nPL_LW wide\nPL_CLR 3\n", end)), "PL_CLR 3\n");
        EXPECT_NE(err.find(": line 4: PL_LW record skipped"), std::string::npos) << err;
    }
    // An endless text line: one text, cut, nothing read past it.
    std::string endless = "ZORMETA\nTE 1,1 " + std::string(1 << 20, 'y');
    // The text has no line end at all, so the end of the file closes the record. Out of a million
    // characters 100 are kept, and the rest must not come back as further records.
    EXPECT_EQ(replayed(endless), "TE 1.000000,1.000000 " + std::string(100, 'y') + "\n");
    // A file that is not there.
    CaptureStderr();
    EXPECT_EQ(gread_metafile(path("none.meta").c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "gread_metafile: Unable to open image file: " + path("none.meta") + "\n");
}

}  // namespace
