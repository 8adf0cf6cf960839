// The whole-map plot driver: its items, the corner lines, a zoom that
// draws again, and the US and world pictures looked at through
// Ghostscript.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "../common/x_fixture.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "graphics/gks_mark_internal.h"
#include "graphics/gks_x11.h"
#include "driver/map_plot.h"
#include "plot/map.h"
#include "plot/map_internal.h"
#include "map/maptran.h"
#include "plot/plt_tool.h"
#include "map/region.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const std::string kEtc = ZOR_SOURCE_DIR "/etc";

std::string tool() { return zor_test::binary_dir() + "/tests/map_plot"; }

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

std::vector<std::vector<Gpt>> lines;
int record(int n, Gpt* pts, bool) {
    lines.emplace_back(pts, pts + n);
    return 0;
}

class MapPlot : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
        MESS_set(0, 0);
        lines.clear();
        dir = zor_test::make_temp_dir("map_plot");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZOR_reset_all();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // The resources of a run of the program with these options and items.
    // The resources keep the argument vector: it lives in the fixture.
    void start(std::vector<std::string> a) {
        args = a;
        args.insert(args.begin(), {"map_plot", "-file_path", kEtc});
        argv.clear();
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        static res_type keys[] = {RES_file_path, RES_device, RES_region, RES_map_file, RES_plot_param, RES_null};
        static res_type pos[] = {RES_filenames, RES_null};
        ASSERT_EQ(RES_init((int)args.size(), argv.data(), keys, pos), 1);
    }
    std::string dir;
    std::vector<std::string> args;
    std::vector<char*> argv;
};

// Markers by word or number, and a range ring of 100 nautical miles as one
// closed line of 49 points, 185.2 km from its centre.
TEST_F(MapPlot, MarkersAndRings) {
    const struct {
        const char* word;
        int type;
    } cases[] = {{"square", 6}, {"12", 12}, {"dot", 8},  {".", 1},   {"plus", 2}, {"*", 3},
                 {"circle", 4}, {"x", 5},   {"#", 6},    {"tri", 7}, {"itri", 9}, {"v", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ZOR_reset_all();
        start({"-device", "p," + dir + "/m.ps", "-region", "us", "-map_file", "none.map",
               std::string("mark:40:-100:") + c.word, "range:40:-100:100"});
        MESS_set(0, 0);
        Domain d;
        ASSERT_GT(DOM_get_region(&d, 4), 0);
        ASSERT_EQ(PLT_open(DOM_aspect(&d)), 0);
        MAP_set_line_sink(record);
        lines.clear();
        EXPECT_EQ(MAP_plot(&d), 0);
        EXPECT_EQ(gchk_graphics(), 1);  // a plot already open stays open
        EXPECT_EQ(gks_mark_type(), c.type);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].size(), 49u);
        float cx, cy;
        MAP_tran(40, -100, &cx, &cy);
        float ex, ey;
        MAP_offset(cx, cy, 90, 185.2f, &ex, &ey);
        EXPECT_NEAR(lines[0][12].x, ex, 1e-3);
        EXPECT_NEAR(lines[0][12].y, ey, 1e-3);
        EXPECT_FLOAT_EQ(lines[0][0].x, lines[0][48].x);
        PLT_close();
    }
}

// Items that cannot be read and a ring without radius draw nothing.
TEST_F(MapPlot, MalformedItems) {
    start({"-device", "p," + dir + "/m.ps", "-region", "us", "-map_file", "none.map", "range:40:-100",
           "mark:40", "text:north:-100:A", "xy:1:2"});
    MESS_set(0, 0);
    Domain d;
    ASSERT_GT(DOM_get_region(&d, 4), 0);
    ASSERT_EQ(PLT_open(DOM_aspect(&d)), 0);
    MAP_set_line_sink(record);
    MESS_set(0, 0xC0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MAP_plot(&d), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(lines.empty());
    for (const char* item : {"mark:40", "text:north:-100:A", "xy:1:2"})
        EXPECT_NE(err.find(std::string("MAP_plot: Malformed item: ") + item + "\n"), std::string::npos) << err;
    PLT_close();
}

// A zoom in the finished picture draws it again on the zoomed domain on the
// open device.
TEST_F(MapPlot, ZoomDrawsAgain) {
    const std::string ps = dir + "/z.ps";
    start({"-device", "p," + ps, "-region", "us", "-map_file", "none.map", "ul:First"});
    MESS_set(0, 0);
    Domain d;
    ASSERT_GT(DOM_get_region(&d, 4), 0);
    ASSERT_EQ(PLT_open(DOM_aspect(&d)), 0);
    PLT_set_zoom_func(MAP_plot);
    MESS_set(0, 0xF000000);
    CaptureStdout();
    MAP_plot(&d);
    float cx, cy;
    MAP_tran(40, -100, &cx, &cy);
    char press[] = "B1-P-Shft", release[] = "B1-R";
    MAP_callback(0, press, cx - 5, cy + 3);
    MAP_callback(0, release, cx + 5, cy - 3);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(gchk_graphics(), 1);
    ASSERT_EQ(count(out, "Up  Left:"), 2u) << out;
    float x0, y0, x1, y1, lat, lon;
    ASSERT_EQ(std::sscanf(out.c_str(), "Up  Left: %f,%f Lat: %f Lon: %f", &x0, &y0, &lat, &lon), 4);
    const char* second = std::strstr(out.c_str() + 1, "Up  Left:");
    ASSERT_EQ(std::sscanf(second, "Up  Left: %f,%f", &x1, &y1), 2);
    EXPECT_LT(x0, x1);  // the zoomed picture's corner lies inside the first
    EXPECT_GT(y0, y1);
    PLT_close();
    EXPECT_EQ(count(zor_test::slurp(ps), "%%Message: Labels\n"), 2u);
}

// The tool, started like the program: the corner lines, the map drawn by
// the underlay and the "map" item, a ring, and a file of unknown kind.
TEST_F(MapPlot, ToolDrawsItems) {
    const std::string ps = dir + "/t.ps", other = dir + "/notes.txt";
    std::FILE* f = std::fopen(other.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("nothing to plot\n", f);
    std::fclose(f);
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool() + " -device p," + ps + " -region us -file_path " + kEtc +
                                        " -me +out4 ul:Demo text:40:-100:Denver mark:40:-100:square"
                                        " range:40:-100:100 map " +
                                        other + " 2>&1",
                                    &out),
              0)
        << out;
    for (const char* corner : {"Up  Left: ", "Up  Rght: ", "Low Left: ", "Low Rght: "})
        EXPECT_EQ(count(out, corner), 1u) << corner << out;
    float x, y, lat, lon;
    const char* ul = std::strstr(out.c_str(), "Up  Left: ");
    ASSERT_NE(ul, nullptr);
    ASSERT_EQ(std::sscanf(ul, "Up  Left: %f,%f Lat: %f Lon: %f", &x, &y, &lat, &lon), 4);
    EXPECT_GT(lat, 40);
    EXPECT_LT(lon, -120);
    EXPECT_NE(out.find("File may not be in raw format, trying anyway!\n"), std::string::npos) << out;
    const std::string text = zor_test::slurp(ps);
    EXPECT_EQ(count(text, "%%Message: Map: zor.map"), 2u);
    EXPECT_GE(count(text, "%%PL:49\n"), 1u);

    // A domain whose grid cannot be drawn (no spacing), or whose station
    // cannot be found, is no domain: the tool fails, says why once, and
    // draws nothing.
    const std::string none = dir + "/none.ps";
    const struct {
        const char* domain;
        std::vector<std::string> said;
    } domains[] = {
        {"40,-100,25,17,0", {"DOM_decode: Invalid plot domain\n", "map_plot: No plot domain\n"}},
        {"id:nosuch.cty:KDEN",
         {"CTY_open_file: Database file not found: " + kEtc + "/nosuch.cty\n", "DOM_decode: Invalid plot domain\n",
          "map_plot: No plot domain\n"}},
        {"id:mos.cty:QQQQ",
         {"DOM_decode: The station QQQQ is not in the city database " + kEtc + "/mos.cty\n",
          "DOM_decode: Invalid plot domain\n", "map_plot: No plot domain\n"}},
    };
    for (const auto& d : domains) {
        SCOPED_TRACE(d.domain);
        EXPECT_EQ(zor_test::run_command(tool() + " -device p," + none + " -file_path " + kEtc + " -plot_domain " +
                                            d.domain + " 2>&1",
                                        &out),
                  1)
            << out;
        for (const std::string& s : d.said) EXPECT_EQ(count(out, s), 1u) << s << out;
        EXPECT_FALSE(zor_test::exists(none));
    }
}

// Text metafiles: as a map list item and as a data file among the items,
// each played into the picture once.
TEST_F(MapPlot, MetafilesArePlayed) {
    const std::string meta = dir + "/line.meta", ps = dir + "/m.ps";
    std::FILE* f = std::fopen(meta.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ZORMETA\nPL 4 -10,-60 0,-50 10,-60 20,-50\n", f);
    std::fclose(f);
    const struct {
        const char* what;
        std::string options;
        const char* message;
    } cases[] = {
        {"map list item", "-map_file mf:" + meta, "%%Message: Map-metafile: "},
        {"data file", "-map_file none.map " + meta, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool() + " -device p," + ps + " -region us -file_path " + kEtc + " " +
                                            c.options + " 2>&1",
                                        &out),
                  0)
            << out;
        EXPECT_EQ(out.find("trying anyway"), std::string::npos) << out;
        const std::string text = zor_test::slurp(ps);
        EXPECT_EQ(count(text, "%%PL:4\n"), 1u);
        if (c.message != nullptr) {
            EXPECT_EQ(count(text, c.message + meta + "\n"), 1u) << text.substr(0, 2000);
        }
    }
}

// The polylines of a page: PostScript "x y mv"/"ln" lines inside the
// "%%PL:" blocks, HP-GL "PU" and "PD" points.
std::vector<std::vector<std::pair<double, double>>> page_lines(const std::string& text, char kind) {
    std::vector<std::vector<std::pair<double, double>>> lines_;
    double x, y;
    if (kind == 'p') {
        bool in_line = false;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("%%PL:", 0) == 0) {
                in_line = true;
                lines_.emplace_back();
            }
            if (l == "stroke") in_line = false;
            char op[3];
            if (in_line && std::sscanf(l.c_str(), "%lf %lf %2s", &x, &y, op) == 3) lines_.back().push_back({x, y});
        }
    } else {
        for (size_t at = 0; (at = text.find('P', at)) != std::string::npos; at++) {
            if (at + 1 >= text.size() || (text[at + 1] != 'U' && text[at + 1] != 'D')) continue;
            if (std::sscanf(text.c_str() + at + 2, "%lf,%lf", &x, &y) != 2) continue;
            if (text[at + 1] == 'U' || lines_.empty()) lines_.emplace_back();
            lines_.back().push_back({x, y});
        }
    }
    return lines_;
}

// A picture this tool recorded as a text metafile, played back onto a page
// and a plotter of other shapes with the same region. As a data item: the
// recorded map lies on the map drawn under it and on the one drawn after
// it (the "map" item), and all of the recorded picture, its label above
// the map included, is on the page. As a map list item: the recorded map
// lies on the map of the list, and its label is left out.
TEST_F(MapPlot, PlayedPictureLiesOnTheMapDrawnHere) {
    const std::string meta = dir + "/rec.meta";
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool() + " -device m," + meta + " -region us -file_path " + kEtc +
                                        " ul:Recorded 2>&1",
                                    &out),
              0)
        << out;
    const struct {
        const char* device;
        const char* file;
        char kind;
        double near;  // device units
        bool list;    // played as a map list item
    } cases[] = {{"p,%s,color", "play.ps", 'p', 0.1, false},
                 {"h,%s,nopcl", "play.hpgl", 'h', 2, false},
                 {"p,%s,color", "list.ps", 'p', 0.1, true},
                 {"p,%s,color,port", "list_port.ps", 'p', 0.1, true},
                 {"h,%s,nopcl", "list.hpgl", 'h', 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir + "/" + c.file;
        char device[512];
        std::snprintf(device, sizeof device, c.device, file.c_str());
        const std::string items = c.list ? "-map_file zor.map,mf:" + meta : meta + " map";
        ASSERT_EQ(zor_test::run_command(tool() + " -device " + device + " -region us -file_path " + kEtc + " " +
                                            items + " 2>&1",
                                        &out),
                  0)
            << out;
        const auto all = page_lines(zor_test::slurp(file), c.kind);
        ASSERT_FALSE(all.empty());
        // The map's first line, drawn by the underlay before the picture.
        const auto& first = all[0];
        ASSERT_GE(first.size(), 3u);
        auto same = [&](const std::vector<std::pair<double, double>>& l) {
            if (l.size() != first.size()) return false;
            for (size_t i = 0; i < l.size(); i++)
                if (std::fabs(l[i].first - first[i].first) > c.near || std::fabs(l[i].second - first[i].second) > c.near)
                    return false;
            return true;
        };
        EXPECT_EQ(std::count_if(all.begin(), all.end(), same), c.list ? 2 : 3);
        if (c.kind == 'p' && c.list) {
            // The page looks as the map alone does: the recorded lines
            // cover the map's own, and the recorded label is left out.
            const std::string alone = dir + "/alone_" + c.file;
            std::snprintf(device, sizeof device, c.device, alone.c_str());
            ASSERT_EQ(zor_test::run_command(tool() + " -device " + device + " -region us -file_path " + kEtc +
                                                " -map_file zor.map 2>&1",
                                            &out),
                      0)
                << out;
            for (const std::string& f : {file, alone})
                ASSERT_EQ(zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=" +
                                                    f + ".png " + f + " 2>&1",
                                                &out),
                          0)
                    << out;
            const long differ = zor_test::image_diff(file + ".png", alone + ".png");
            EXPECT_GE(differ, 0);
            EXPECT_LT(differ, 10);
        }
    }
    // The recorded label is on the page, above the map.
    ASSERT_EQ(zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + dir + "/play.ps 2>&1", &out),
              0);
    float bx0, by0, bx1, by1;
    ASSERT_EQ(std::sscanf(out.c_str(), "%%%%BoundingBox: %f %f %f %f", &bx0, &by0, &bx1, &by1), 4) << out;
    EXPECT_GE(bx0, 0);
    EXPECT_GE(by0, 0);
    EXPECT_LE(bx1, 612);
    EXPECT_LE(by1, 792);
}

// A raw station file on a contour plot type is analysed onto the grid and
// drawn as filled bands under the map's lines, with its colour bar.
TEST_F(MapPlot, RawFileOnContourTypeIsDrawn) {
    const std::string raw = dir + "/t.raw", ps = dir + "/c.ps";
    std::FILE* f = std::fopen(raw.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ZORRAW\n00Z 10 DEC 26\n!Temperature\nid lat lon\ntemp:Temperature:value:\n$\n", f);
    int n = 0;
    for (int lat = 30; lat <= 48; lat += 3)
        for (int lon = -120; lon <= -75; lon += 5) std::fprintf(f, "K%03d %d %d %d\n", n++, lat, lon, lat);
    std::fclose(f);
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool() + " -device p," + ps + ",color -region us -file_path " + kEtc +
                                        " -plot_type cf -con_interval 5 -plot_param bar " + raw + " 2>&1",
                                    &out),
              0)
        << out;
    EXPECT_NE(out.find("Fitting to grid..."), std::string::npos) << out;
    const std::string text = zor_test::slurp(ps);
    // Bands from 30 to 50 every 5 and the bar's boxes.
    EXPECT_GE(count(text, "%%FA:"), 8u);
    EXPECT_NE(text.find(" LO:  30.0  HI:  48.0\n"), std::string::npos);
    // The map's lines come after the bands, on top of them.
    EXPECT_GT(text.rfind("%%Message: Map: zor.map"), text.find("%%FA:"));
}

// With no items but corner labels and stations selected, the picture
// holds the map and the cities; a data item leaves the cities out.
TEST_F(MapPlot, CitiesWithoutItems) {
    if (!zor_test::exists(kEtc + "/sao.cty")) GTEST_SKIP() << "no city database: run scripts/setup.sh";
    const std::string ps = dir + "/c.ps";
    const struct {
        const char* items;
        size_t cities;
    } cases[] = {{"", 2}, {"ul:Cities", 2}, {"text:40:-100:Here", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool() + " -device p," + ps + " -region us -file_path " + kEtc +
                                            " -identifier KDEN,KORD -stat_prior 5 " + c.items + " 2>&1",
                                        &out),
                  0)
            << out;
        const std::string text = zor_test::slurp(ps);
        EXPECT_EQ(count(text, " KDEN\n") + count(text, " KORD\n"), c.cities);
        EXPECT_EQ(count(text, "%%Message: Map: zor.map\n"), 1u);
    }
}

// A data colour that names no colour is refused with a warning naming it,
// once, and the cities keep the default colour: the page is the one drawn
// without it.
TEST_F(MapPlot, UnknownDataColourKeepsTheDefault) {
    if (!zor_test::exists(kEtc + "/sao.cty")) GTEST_SKIP() << "no city database: run scripts/setup.sh";
    const std::string ps = dir + "/c.ps";
    auto page = [&](const std::string& colour, std::string* out) {
        zor_test::run_command(tool() + " -device p," + ps + " -region us -file_path " + kEtc +
                                  " -identifier KDEN,KORD -stat_prior 5" + colour + " 2>&1",
                              out);
        std::istringstream in(zor_test::slurp(ps));
        std::string text;
        for (std::string line; std::getline(in, line);)
            if (line.find("CreationDate") == std::string::npos) text += line + "\n";
        return text;
    };
    std::string out;
    const std::string expected = page("", &out);
    ASSERT_NE(expected.find(" KDEN\n"), std::string::npos) << out;
    for (const char* bad : {"xxxx", "#GGGGGG"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(page(std::string(" -color_data '") + bad + "'", &out), expected);
        const std::string said = std::string("color_data ") + bad + ": no such colour";
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(out.find(said), out.rfind(said)) << out;
    }
}

// The map in the own window of an X server of the test's own, driven as a
// user would: Alt-v prints the position, a shift-drag zooms and draws
// again, Alt-u draws the first domain again, Return ends the wait.
TEST_F(MapPlot, WindowZoomUnzoomAndValues) {
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string out = dir + "/win.out";
    const std::string display = x.name();
    const std::string cmd =
        tool() + " -device d -geometry 600x450+0+0 -region us -file_path " + kEtc + " -me +out4,+mess >" + out + " 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // A failed check never leaves the program behind.
    struct Reaper {
        pid_t pid;
        ~Reaper() { zor_test::end_child(pid); }
    } reaper{pid};
    // Waits for the output to hold `n` copies of `what`, running `poke`
    // before each look.
    auto wait_for = [&](const std::string& what, size_t n, const std::string& poke = "") {
        return zor_test::wait_until(
            [&] {
                if (!poke.empty()) x.run("xdotool " + poke);
                return count(zor_test::slurp(out), what) >= n;
            },
            zor_test::kWaitSeconds, 100);
    };
    std::string win;
    zor_test::wait_until([&] {
        x.run("xdotool search --classname map_plot 2>/dev/null | head -1", &win);
        while (!win.empty() && std::isspace((unsigned char)win.back())) win.pop_back();
        return !win.empty();
    });
    ASSERT_FALSE(win.empty()) << zor_test::slurp(out);
    const std::string at = "mousemove --window " + win + " ";
    // Keys count once the plot waits for them: Alt-v until the line comes.
    EXPECT_TRUE(wait_for(" Pixel: ", 1, at + "300 225 key alt+v")) << zor_test::slurp(out);
    ASSERT_TRUE(wait_for("Up  Left: ", 1));
    x.run("xdotool " + at + "200 150 keydown shift mousedown 1 " + at + "260 190 " + at + "320 230 mouseup 1 keyup shift");
    EXPECT_TRUE(wait_for("Up  Left: ", 2)) << zor_test::slurp(out);
    EXPECT_TRUE(wait_for("Up  Left: ", 3, at + "300 225 key alt+u")) << zor_test::slurp(out);
    x.run("xdotool " + at + "300 225 key Return");
    int status = -1;
    ASSERT_TRUE(zor_test::wait_child(pid, &status)) << "the plot did not end on Return";
    reaper.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = zor_test::slurp(out);
    EXPECT_EQ(count(text, "New domain: "), 1u) << text;
    EXPECT_EQ(count(text, "Original domain: "), 1u) << text;
    // The corners: the zoomed picture's lie inside the first; the unzoomed
    // picture's are the first again.
    std::vector<std::pair<float, float>> corners;
    for (size_t at_ = text.find("Up  Left: "); at_ != std::string::npos; at_ = text.find("Up  Left: ", at_ + 1)) {
        float cx, cy;
        if (std::sscanf(text.c_str() + at_, "Up  Left: %f,%f", &cx, &cy) == 2) corners.emplace_back(cx, cy);
    }
    ASSERT_EQ(corners.size(), 3u) << text;
    EXPECT_LT(corners[0].first, corners[1].first);
    EXPECT_GT(corners[0].second, corners[1].second);
    EXPECT_EQ(corners[2], corners[0]);
    // The position line of Alt-v near the middle of the US.
    float lat, lon;
    const size_t pos = text.rfind("Lat: ", text.find(" Pixel: "));
    ASSERT_NE(pos, std::string::npos) << text;
    const char* line = text.c_str() + pos;
    ASSERT_EQ(std::sscanf(line, "Lat: %f Lon: %f", &lat, &lon), 2);
    EXPECT_NEAR(lat, 38, 8);
    EXPECT_NEAR(lon, -97, 10);
}

// ---- pictures looked at through Ghostscript ----

// A picture rendered by Ghostscript at 100 dots per inch.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool dark(int col, int row) const {
        if (col < 0 || row < 0 || col >= width || row >= height) return false;
        const unsigned char* p = &rgb[3 * ((size_t)row * width + col)];
        return p[0] + p[1] + p[2] < 3 * 128;
    }
    // A dark pixel within r of (col, row).
    bool dark_near(int col, int row, int r) const {
        for (int i = -r; i <= r; i++)
            for (int j = -r; j <= r; j++)
                if (dark(col + i, row + j)) return true;
        return false;
    }
};

bool render(const std::string& ps, Picture* pic) {
    const std::string ppm = ps + ".ppm";
    std::string out;
    if (zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r100 -sDEVICE=ppmraw -sOutputFile=" +
                                  ppm + " " + ps + " 2>&1",
                              &out) != 0)
        return false;
    std::FILE* f = std::fopen(ppm.c_str(), "rb");
    if (f == nullptr) return false;
    // The header's numbers, past the comment lines Ghostscript writes.
    int fields[3] = {0, 0, 0};
    bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
    for (int i = 0; ok && i < 3; i++) {
        int c = std::fgetc(f);
        while (c == '#' || std::isspace(c)) {
            if (c == '#')
                while (c != '\n' && c != EOF) c = std::fgetc(f);
            c = std::fgetc(f);
        }
        std::ungetc(c, f);
        ok = std::fscanf(f, "%d", &fields[i]) == 1;
    }
    ok = ok && std::fgetc(f) != EOF;
    pic->width = fields[0];
    pic->height = fields[1];
    if (ok) {
        pic->rgb.resize((size_t)pic->width * pic->height * 3);
        ok = std::fread(pic->rgb.data(), 1, pic->rgb.size(), f) == pic->rgb.size();
    }
    std::fclose(f);
    return ok;
}

// The plot area's frame: the rows and columns nearly filled by its lines.
void frame(const Picture& pic, int* c0, int* c1, int* r0, int* r1) {
    std::vector<int> rows(pic.height), cols(pic.width);
    for (int r = 0; r < pic.height; r++)
        for (int c = 0; c < pic.width; c++)
            if (pic.dark(c, r)) {
                rows[r]++;
                cols[c]++;
            }
    const int rmax = *std::max_element(rows.begin(), rows.end());
    const int cmax = *std::max_element(cols.begin(), cols.end());
    *r0 = *r1 = *c0 = *c1 = -1;
    for (int r = 0; r < pic.height; r++)
        if (rows[r] >= 0.9 * rmax) (*r0 < 0 ? *r0 : *r1) = r;
    for (int c = 0; c < pic.width; c++)
        if (cols[c] >= 0.9 * cmax) (*c0 < 0 ? *c0 : *c1) = c;
}

// Draws domain with the tool, renders it and finds where projected points
// lie: the page is landscape, so the plot's x runs up the page and its y to
// the left.
class MapPicture : public MapPlot {
protected:
    void draw(const std::string& args, const char* domain) {
        const std::string ps = dir + "/pic.ps";
        std::string out;
        ASSERT_EQ(zor_test::run_command(tool() + " -device p," + ps + " -file_path " + kEtc + " -plot_domain " +
                                            domain + " " + args + " 2>&1",
                                        &out),
                  0)
            << out;
        ASSERT_TRUE(render(ps, &pic));
        frame(pic, &c0, &c1, &r0, &r1);
        ASSERT_GT(c1 - c0, 300);
        ASSERT_GT(r1 - r0, 300);
        ASSERT_EQ(zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + ps + " 2>&1", &out), 0);
        float bx0, by0, bx1, by1;
        ASSERT_EQ(std::sscanf(out.c_str(), "%%%%BoundingBox: %f %f %f %f", &bx0, &by0, &bx1, &by1), 4) << out;
        EXPECT_GE(bx0, 0);
        EXPECT_GE(by0, 0);
        EXPECT_LE(bx1, 612);
        EXPECT_LE(by1, 792);
        Domain d;
        ASSERT_EQ(DOM_decode(domain, &d) > 0, true);
        MAP_setup(&d);
        MAP_get_limits(&lim);
    }
    // The pixel of (lat, lon).
    void pixel(float lat, float lon, int* col, int* row) {
        float x, y;
        MAP_tran(lat, lon, &x, &y);
        *row = (int)std::lround(r1 - (x - lim.x_min) / (lim.x_max - lim.x_min) * (r1 - r0));
        *col = (int)std::lround(c1 - (y - lim.y_min) / (lim.y_max - lim.y_min) * (c1 - c0));
    }
    bool drawn_at(float lat, float lon) {
        int c, r;
        pixel(lat, lon, &c, &r);
        return pic.dark_near(c, r, 2);
    }
    Picture pic;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    MAP_limits lim{};
};

// The US with the state borders of the default map and lines every 10
// degrees: the Colorado-Utah border along 109.05 W is drawn, the middle of
// Kansas is background.
TEST_F(MapPicture, UnitedStates) {
    draw("-plot_param lalo=10", "us");
    for (float lat : {37.5f, 38.5f, 39.5f, 40.5f}) EXPECT_TRUE(drawn_at(lat, -109.05f)) << lat;
    EXPECT_FALSE(drawn_at(38.5f, -98.5f));
    EXPECT_TRUE(drawn_at(40, -95));  // the line along 40 N
}

// The world in Mollweide's projection with coasts and country borders: the
// Egypt-Sudan border along 22 N is drawn, the middle of the Pacific and of
// the Sahara are background.
TEST_F(MapPicture, WorldMollweide) {
    draw("-map_file cont.map,country.map", "moll,0,0,0,51,26,5.2,5.2");
    for (float lon : {26.0f, 28.0f, 30.0f}) EXPECT_TRUE(drawn_at(22, lon)) << lon;
    EXPECT_FALSE(drawn_at(0, -150));
    EXPECT_FALSE(drawn_at(25, 5));
}

}  // namespace
