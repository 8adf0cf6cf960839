// The display list: segments, allocation failures, the recording switch
// and its environment setting, the event check of long drawings, and the
// replays into a metafile, a PostScript file and the resized window.
#include <gtest/gtest.h>

#include "graphics/gks_obj.h"
#include "graphics/gks_obj_internal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/test_util.h"
#include "gks_fixture.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_x11_internal.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::run_command;
using zor_test::slurp;

namespace {

const char* const obj_env[] = {"zorredraw", "METAOUT", "zorps_print", "PSPRINT", "zorps_param", "zormeta_out"};

void clean_env() {
    for (const char* v : obj_env) unsetenv(v);
}

// The list as text: segment starts "c<name>", closes "e<name>", any
// other object its code and values "<code>:<values>".
std::string listing() {
    std::string s;
    for (drawobj* p = gks_obj_first(); p != nullptr; p = p->next) {
        if (!s.empty()) s += ' ';
        if (p->type == OBJ_SEG_CREATE)
            s += "c" + std::to_string(p->values);
        else if (p->type == OBJ_SEG_CLOSE)
            s += "e" + std::to_string(p->values);
        else
            s += std::to_string(p->type) + ":" + std::to_string(p->values);
    }
    return s;
}

// Appends the objects of a listing.
void append(const std::string& spec) {
    size_t p = 0;
    while (p < spec.size()) {
        size_t e = spec.find(' ', p);
        if (e == std::string::npos) e = spec.size();
        std::string w = spec.substr(p, e - p);
        if (w[0] == 'c')
            gnew_obj(OBJ_SEG_CREATE, std::atoi(w.c_str() + 1), 0, nullptr);
        else if (w[0] == 'e')
            gnew_obj(OBJ_SEG_CLOSE, std::atoi(w.c_str() + 1), 0, nullptr);
        else
            gnew_obj(std::atoi(w.c_str()), std::atoi(w.c_str() + w.find(':') + 1), 0, nullptr);
        p = e + 1;
    }
}

class GksObj : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        clean_env();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        clean_env();
    }
};

TEST_F(GksObj, DeletingSegmentsKeepsEverythingElse) {
    struct Case {
        const char* list;
        int seg;
        const char* left;
    } cases[] = {
        // Two segments named 3 and one named 4.
        {"33:1 c3 35:2 e3 43:3 c4 45:4 e4 53:5 c3 56:6 e3 57:7", 3, "33:1 43:3 c4 45:4 e4 53:5 57:7"},
        {"33:1 c3 35:2 e3 43:3 c4 45:4 e4 53:5 c3 56:6 e3 57:7", 4, "33:1 c3 35:2 e3 43:3 53:5 c3 56:6 e3 57:7"},
        // A segment never closed goes to the end of the list.
        {"33:1 c5 35:2 43:3", 5, "33:1"},
        {"c5 35:2 43:3", 5, ""},
        // A close marker of another name does not end the run.
        {"33:1 c3 35:2 e4 43:3 e3 45:4", 3, "33:1 45:4"},
        {"33:1 35:2", 9, "33:1 35:2"},
    };
    for (const Case& c : cases) {
        gclear_objs();
        gset_redraw(1);
        append(c.list);
        ASSERT_EQ(listing(), c.list);
        EXPECT_EQ(gdel_seg_objs(c.seg), 0) << c.list;
        EXPECT_EQ(listing(), c.left) << c.list << " less " << c.seg;
        EXPECT_EQ(gget_redraw(), 1);
        EXPECT_EQ(gget_cache(), 1);
        // Later objects link after the last one left.
        append("73:9");
        EXPECT_EQ(listing(), std::string(c.left) + (c.left[0] ? " " : "") + "73:9") << c.list;
    }
    gset_redraw(0);
    EXPECT_EQ(gdel_seg_objs(3), -1);
    gclear_objs();
    EXPECT_EQ(listing(), "");
    append("33:1");
    EXPECT_EQ(listing(), "") << "nothing is recorded while recording is off";
}

TEST_F(GksObj, CopiesTheDataAndSurvivesAllocationFailures) {
    gset_redraw(1);
    Gpt pts[2] = {{1, 2}, {3, 4}};
    Gpt* copy = static_cast<Gpt*>(gnew_obj(OBJ_POLYLINE, 2, (int)sizeof pts, pts));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, pts);
    EXPECT_EQ(copy[1].y, 4);
    EXPECT_EQ(gnew_obj(OBJ_LINE_TYPE, 2, 0, nullptr), nullptr) << "no data, no block";

    // The data block fails: the node stays without data.
    gks_obj_fail_alloc(2);
    CaptureStderr();
    EXPECT_EQ(gnew_obj(OBJ_POLYLINE, 2, (int)sizeof pts, pts), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "newobj: data malloc error\n\n");
    EXPECT_EQ(listing(), "30:2 33:2 30:2");
    EXPECT_EQ(gks_obj_tail()->data, nullptr);
    // Replaying an object without its data does nothing.
    EXPECT_EQ(gobj_redraw_funcs(gks_obj_tail()), 0);

    // The node fails: nothing more is recorded until the list is emptied.
    gks_obj_fail_alloc(1);
    CaptureStderr();
    EXPECT_EQ(gnew_obj(OBJ_LINE_TYPE, 3, 0, nullptr), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "newobj: malloc error\n\n");
    append("35:4");
    EXPECT_EQ(listing(), "30:2 33:2 30:2");
    gclear_objs();
    append("35:4");
    EXPECT_EQ(listing(), "35:4");

    // A redraw function runs at the replay; its data goes with the list.
    static int calls = 0;
    char* data = static_cast<char*>(std::malloc(8));
    std::snprintf(data, 8, "seven");
    gset_redraw_func([](char* d) { calls += std::string(d) == "seven"; }, data);
    EXPECT_EQ(gobj_redraw_funcs(gks_obj_tail()), 0);
    EXPECT_EQ(calls, 1);
    gclear_objs();
}

TEST_F(GksObj, EnvironmentSwitchesRecordingOffAtTheOpen) {
    struct Case {
        const char* value;  // nullptr: not set
        int redraw;
    } cases[] = {{"NO", 0}, {"no", 0}, {"yes", 1}, {"", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        if (c.value != nullptr)
            setenv("zorredraw", c.value, 1);
        else
            unsetenv("zorredraw");
        gset_redraw(1);
        EXPECT_EQ(ginit_objs(), 0);
        EXPECT_EQ(gget_redraw(), c.redraw) << (c.value ? c.value : "(unset)");
    }
    EXPECT_EQ(gset_redraw(0), 1) << "the previous value";
}

// A copy of the list into PostScript draws on a workstation of its own:
// an open PostScript workstation keeps its file, goes on drawing into it
// and ends it whole.
TEST_F(GksObj, CopyLeavesTheOpenWorkstationAlone) {
    const std::string dir = zor_test::make_temp_dir("gks_obj_copy");
    ASSERT_FALSE(dir.empty());
    CaptureStdout();
    ASSERT_EQ(gopen_ws(1, (dir + "/open.ps").c_str(), DEV_POSTSCRIPT), 0);
    gset_redraw(1);
    Gpt a[2] = {{0.1f, 0.1f}, {0.9f, 0.9f}};
    gpolyline(2, a);
    setenv("zorps_print", (dir + "/copy.ps").c_str(), 1);
    EXPECT_EQ(gobj_print_plot(), 0);
    EXPECT_EQ(gget_win_type(), DEV_POSTSCRIPT);
    Gpt b[2] = {{0.1f, 0.9f}, {0.9f, 0.1f}};
    gpolyline(2, b);
    EXPECT_EQ(gclose_ws(1), 0);
    GetCapturedStdout();
    auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) n++;
        return n;
    };
    struct Case {
        const char* file;
        int lines;
    } cases[] = {{"open.ps", 2}, {"copy.ps", 1}};
    for (const Case& c : cases) {
        const std::string text = slurp(dir + "/" + c.file);
        EXPECT_EQ(count(text, "%%PL:2"), c.lines) << c.file;
        EXPECT_EQ(count(text, "%%EOF"), 1) << c.file;
    }
    std::string out;
    run_command("rm -rf " + dir, &out);
}

// ---- on the own window ----

class GksObjWindow : public GksWindow {
protected:
    std::string dir;
    void SetUp() override {
        GksWindow::SetUp();
        clean_env();
        dir = zor_test::make_temp_dir("gks_obj");
        ASSERT_FALSE(dir.empty());
        RES_put("file_path", dir.c_str());
    }
    void TearDown() override {
        GksWindow::TearDown();
        clean_env();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A picture of lines, a fill, markers and a colour definition.
void draw_picture() {
    define(2, 1, 0, 0);
    define(3, 0.3f, 0.3f, 0.3f);
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    Glim win = {0, 100, 0, 80};
    gset_win(1, &win);
    gset_vp(1, &ws);
    gsel_norm_tran(1);
    gset_line_colr_ind(2);
    gset_linewidth(3);
    Gpt border[5] = {{5, 5}, {95, 5}, {95, 75}, {5, 75}, {5, 5}};
    gpolyline(5, border);
    gset_linetype(2);
    Gpt l[2] = {{10, 40}, {90, 40}};
    gpolyline(2, l);
    gset_fill_colr_ind(3);
    Gpt tri[3] = {{20, 10}, {50, 10}, {35, 35}};
    gfill_area(3, tri);
    gset_marker_type(4);
    gset_marker_size(2);
    Gpt m[3] = {{60, 20}, {70, 20}, {80, 20}};
    gpolymarker(3, m);
    gsync();
}

TEST_F(GksObjWindow, EventCheckEveryFiveHundredObjects) {
    ASSERT_EQ(open_own(), 0);
    ASSERT_EQ(gis_mapped(), 1);
    // An unmap waits in the queue until the next event check.
    auto calls_to_check = [] { return 500 - gks_obj_count() % 500; };
    struct Step {
        bool map;
        int mapped_after;
    } steps[] = {{false, 0}, {true, 1}};
    for (const Step& s : steps) {
        if (s.map)
            XMapWindow(gget_display(), gget_root_window());
        else
            XUnmapWindow(gget_display(), gget_root_window());
        XSync(gget_display(), False);
        for (int i = calls_to_check(); i > 1; i--) gnew_obj(OBJ_LINE_TYPE, 1, 0, nullptr);
        EXPECT_EQ(gis_mapped(), 1 - s.mapped_after) << "before the 500th call";
        gnew_obj(OBJ_LINE_TYPE, 1, 0, nullptr);
        EXPECT_EQ(gis_mapped(), s.mapped_after) << "at the 500th call";
    }
    EXPECT_EQ(gks_obj_count() % 500, 0);
}

TEST_F(GksObjWindow, MetafileCopyReplaysLikeThePostScriptCopy) {
    ASSERT_EQ(open_own(), 0);
    gset_redraw(1);
    draw_picture();
    setenv("METAOUT", path("copy.meta").c_str(), 1);
    setenv("zorps_print", path("copy.ps").c_str(), 1);
    CaptureStdout();
    EXPECT_EQ(gobj_print_meta(), 0);
    EXPECT_EQ(gobj_print_plot(), 0);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Created metafile\n"), std::string::npos) << out;
    // The window's settings are back.
    EXPECT_EQ(gget_win_type(), DEV_DISPLAY);
    EXPECT_EQ(gget_redraw(), 1);
    EXPECT_EQ(gget_cache(), 1);
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 512);

    zor_test::MetaFile m = zor_test::read_meta(slurp(path("copy.meta")));
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.all("PL").size(), 2u);
    EXPECT_EQ(m.all("FA").size(), 1u);
    EXPECT_EQ(m.all("PM").size(), 1u);
    EXPECT_EQ(m.all("PL_CLR").size(), 1u) << "the setter of the current value is kept";
    ASSERT_EQ(gclose_ws(1), 0);

    // The metafile replayed into PostScript of the copy's size.
    CaptureStdout();
    ASSERT_EQ(gopen_ws(1, path("replay.ps").c_str(), DEV_POSTSCRIPT), 0);
    gset_win_size(757, 577);
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);  // the player drops the workstation window
    EXPECT_EQ(gread_metafile(path("copy.meta").c_str()), 0);
    EXPECT_EQ(gclose_ws(1), 0);
    GetCapturedStdout();
    const std::string gs = "gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r72 -sDEVICE=png16m ";
    for (const char* f : {"copy", "replay"})
        ASSERT_EQ(run_command(gs + "-sOutputFile=" + path(f) + ".png " + path(f) + ".ps >/dev/null 2>&1", &out), 0);
    EXPECT_EQ(zor_test::image_diff(path("copy.png"), path("replay.png")), 0);
    ASSERT_EQ(run_command("/usr/bin/convert " + path("copy.png") + " -format '%[fx:minima.r]' info:", &out), 0);
    EXPECT_LT(std::atof(out.c_str()), 0.5) << "the copy is not blank";
}

TEST_F(GksObjWindow, CopiesChooseTheirFilesAndTellAnEmptyList) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(open_own(), 0);
    // The window's transformations, which the copies leave as they are: a
    // pixel reads the same world point before and after each copy.
    Glim win = {0, 100, 0, 80}, vp = {0.1f, 0.9f, 0.1f, 0.7f};
    gset_win(1, &win);
    gset_vp(1, &vp);
    gsel_norm_tran(1);
    const Gpt at = {xp_W(300), yp_W(250)};
    ASSERT_GT(at.x, 1) << "a world point, not NDC";
    auto same_point = [&](const char* after) {
        EXPECT_FLOAT_EQ(xp_W(300), at.x) << after;
        EXPECT_FLOAT_EQ(yp_W(250), at.y) << after;
        Gint cur = -1;
        ginq_cur_norm_tran_num(nullptr, &cur);
        EXPECT_EQ(cur, 1) << after;
    };
    struct Case {
        const char* zorps_print;
        const char* psprint;
        const char* file;
    } cases[] = {
        {nullptr, nullptr, "zor.ps"},
        {nullptr, "pp.ps", "pp.ps"},
        {"zp.ps", "pp.ps", "zp.ps"},
    };
    for (const Case& c : cases) {
        clean_env();
        if (c.zorps_print) setenv("zorps_print", c.zorps_print, 1);
        if (c.psprint) setenv("PSPRINT", c.psprint, 1);
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(gobj_print_plot(), 0);
        GetCapturedStdout();
        EXPECT_EQ(GetCapturedStderr(), "gobj_print_plot: No redraw data to make Postscript file from\n");
        EXPECT_NE(slurp(c.file).find("%%EOF"), std::string::npos) << c.file;
        same_point(c.file);
    }
    // Without recording the metafile holds only its header.
    clean_env();
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(gobj_print_meta(), 0);
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "gobj_print_meta: No redraw data to make metafile from\n");
    same_point("metafile");
    zor_test::MetaFile m = zor_test::read_meta(slurp("zor.meta"));
    EXPECT_TRUE(m.header);
    EXPECT_EQ(m.comments.size(), 3u);
    EXPECT_TRUE(m.records.empty());
    // A file that cannot be made.
    std::string out;
    run_command("touch plain", &out);
    setenv("METAOUT", "plain/x.meta", 1);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(gobj_print_meta(), -1);
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "gprint_meta: unable to open metafile\n\n");
    EXPECT_EQ(gget_win_type(), DEV_DISPLAY);
    ASSERT_EQ(chdir(cwd), 0);
}

// A resize waiting in the queue is handled by the event check inside a
// primitive: the window gets a new pixmap there, and the primitive draws
// into the new one, not into the pixmap that was freed.
TEST_F(GksObjWindow, PrimitiveDrawsIntoThePixmapOfAResizeHandledInside) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_line_colr_ind(2);
    Drawable old_base = gget_base_window();
    XResizeWindow(gget_display(), gget_root_window(), 800, 600);
    XSync(gget_display(), False);
    for (int i = 500 - gks_obj_count() % 500; i > 1; i--) gnew_obj(OBJ_LINE_TYPE, 1, 0, nullptr);
    EXPECT_EQ(gget_base_window(), old_base) << "not handled yet";
    Gpt p[2] = {{0.1f, 0.5f}, {0.9f, 0.5f}};
    ASSERT_EQ(gpolyline(2, p), 0);
    gsync();
    EXPECT_NE(gget_base_window(), old_base);
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(gks_num_error(), 0);
    // The line is in the new pixmap, across the middle of the new size
    // (in the colour the re-initialisation of the resize left).
    const unsigned long back = (unsigned long)gget_back_color();
    int found = 0;
    XImage* col = XGetImage(gget_display(), gget_base_window(), 400, 0, 1, 600, AllPlanes, ZPixmap);
    ASSERT_NE(col, nullptr);
    for (int y = 0; y < 600; y++)
        if (XGetPixel(col, 0, y) != back) found++;
    XDestroyImage(col);
    EXPECT_GT(found, 0);
}

// The drawing tool on the own window: a resize replays the list, Alt-m
// writes it as a metafile.
TEST_F(GksObjWindow, ToolReplaysAfterResizeAndWritesAltM) {
    const std::string geometry = "400x320+0+0";
    auto capture = [&](const std::string& id, const std::string& png) {
        std::string out;
        return x.run("xwd -silent -id " + id + " > " + png + ".xwd") == 0 &&
               run_command("/usr/bin/convert " + png + ".xwd " + png, &out) == 0;
    };
    Child c;
    ASSERT_TRUE(c.start({"/usr/bin/env", "DISPLAY=" + x.name(), "METAOUT=" + path("alt.meta"), tool("gks_draw"),
                         "-device", "x," + x.name(), "-geometry", geometry, "--redraw", "--events", "-hold"}));
    ASSERT_EQ(c.line(), "drawn");
    std::string id = c.line();
    ASSERT_EQ(id.rfind("window ", 0), 0u) << id;
    id = id.substr(7);
    x.run("xdotool windowsize " + id + " 560 448");
    std::string line;
    while ((line = c.line()) != "" && line.rfind("redrawn", 0) != 0) {
    }
    ASSERT_EQ(line, "redrawn 560x448");
    ASSERT_TRUE(capture(id, path("replayed.png")));
    x.run("xdotool mousemove --window " + id + " 20 20 key alt+m");
    while ((line = c.line()) != "" && line.rfind("2 m-Alt", 0) != 0) {
    }
    EXPECT_EQ(line.rfind("2 m-Alt", 0), 0u) << line;
    x.run("xdotool mousemove --window " + id + " 20 20 key Return");
    EXPECT_EQ(c.wait_exit(), 0);

    // The same picture drawn straight at the new size.
    Child fresh;
    ASSERT_TRUE(fresh.start({"/usr/bin/env", "DISPLAY=" + x.name(), tool("gks_draw"), "-device", "x," + x.name(),
                             "-geometry", "560x448+0+0", "--events", "-hold"}));
    ASSERT_EQ(fresh.line(), "drawn");
    std::string fid = fresh.line().substr(7);
    ASSERT_TRUE(capture(fid, path("fresh.png")));
    x.run("xdotool mousemove --window " + fid + " 20 20 key Return");
    EXPECT_EQ(fresh.wait_exit(), 0);
    EXPECT_EQ(zor_test::image_diff(path("replayed.png"), path("fresh.png")), 0);
    std::string out;
    ASSERT_EQ(run_command("/usr/bin/convert " + path("replayed.png") + " -format '%k' info:", &out), 0);
    EXPECT_GE(std::atoi(out.c_str()), 5) << "colours of the picture: " << out;

    // Alt-m: the picture's records.
    zor_test::MetaFile m = zor_test::read_meta(slurp(path("alt.meta")));
    EXPECT_TRUE(m.header);
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.all("PL").size(), 7u);
    EXPECT_EQ(m.all("FA").size(), 2u);
    EXPECT_EQ(m.all("PM").size(), 9u);
}

TEST_F(GksObjWindow, AltMWithoutRecordingWritesTheHeaderOnly) {
    Child c;
    ASSERT_TRUE(c.start({"/bin/sh", "-c",
                         "DISPLAY=" + x.name() + " METAOUT=" + path("empty.meta") + " " + tool("gks_draw") +
                             " -device x," + x.name() + " --events -hold 2>" + path("err")}));
    ASSERT_EQ(c.line(), "drawn");
    std::string id = c.line().substr(7);
    // Alt-v at one pixel reads the same world point before and after the
    // metafile copy: the copy leaves the window's transformations alone.
    auto read_point = [&]() {
        x.run("xdotool mousemove --window " + id + " 120 90 key alt+v");
        std::string l;
        while ((l = c.line()) != "" && l.rfind("2 v-Alt", 0) != 0) {
        }
        return l;
    };
    const std::string before = read_point();
    float px = 0, py = 0;
    ASSERT_EQ(std::sscanf(before.c_str(), "2 v-Alt %f %f", &px, &py), 2) << before;
    EXPECT_GT(px, 1) << "a world point of the picture (0 to 100 across), not NDC: " << before;
    x.run("xdotool mousemove --window " + id + " 20 20 key alt+m");
    std::string line;
    while ((line = c.line()) != "" && line.rfind("2 m-Alt", 0) != 0) {
    }
    EXPECT_EQ(read_point(), before);
    x.run("xdotool mousemove --window " + id + " 20 20 key Return");
    EXPECT_EQ(c.wait_exit(), 0);
    EXPECT_NE(slurp(path("err")).find("gobj_print_meta: No redraw data to make metafile from\n"), std::string::npos);
    zor_test::MetaFile m = zor_test::read_meta(slurp(path("empty.meta")));
    EXPECT_TRUE(m.header);
    EXPECT_TRUE(m.records.empty());
}

}  // namespace
