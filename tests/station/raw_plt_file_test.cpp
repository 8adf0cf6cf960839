// Raw station files drawn on a map, analysed onto a grid and contoured.
#include "station/raw_plt_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "plot/maptran.h"
#include "plot/region.h"
#include "tests/common/meta_records.h"
#include "tests/common/test_util.h"

namespace {

constexpr const char* kDomain = "ll,40,-100,41,21,0.5,0.5";

struct Text {
    std::string text;
    double x, y;
};

class RawPlotFile : public testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        dir = zor_test::make_temp_dir("zor_rawpltf_");
        ASSERT_FALSE(dir.empty());
        put("st.raw",
            "ZORRAW\n12Z  5 MAR 24\n!surface\nid lat lon\ntemp:Temperature:\nwind::\n$\n"
            "K001 40 -100 21 270,10\n"
            "K002 41 -101 - 90,20\n"
            "K003 39 -99 15 -\n"
            "K004 42 -98 30 180,5\n"
            "K005 38 -102 12 -\n"
            "K006 40.5 -97 18 -\n"
            "K007 41.5 -103 25 -\n");
        put("miss.raw", "ZORRAW\n12Z\nall missing\nK001 40 -100 -\nK002 41 -101 -\n");
        put("far.raw", "ZORRAW\n12Z\nfar away\nK001 -40 60 1\nK002 -41 61 2\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void put(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

    // Runs the tool; its output, and the texts of the picture.
    std::string run(const std::string& args, std::vector<Text>* texts = nullptr, int want = 0) {
        std::string out;
        const std::string cmd = zor_test::binary_dir() + "/tests/raw_map " + dir + "/m.meta " + args +
                                " raw_path=" + dir + " file_path=" ZOR_SOURCE_DIR "/etc </dev/null 2>&1";
        EXPECT_EQ(zor_test::run_command(cmd, &out), want) << out;
        if (texts != nullptr) {
            texts->clear();
            zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/m.meta"));
            EXPECT_EQ(m.error, "");
            for (const zor_test::MetaRecord& r : m.all("TE"))
                if (!r.points.empty()) texts->push_back({r.text, r.points[0].first, r.points[0].second});
        }
        return out;
    }
};

std::string line_of(const std::string& out, const std::string& key) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(key + " ", 0) == 0) return l.substr(key.size() + 1);
    return "(none)";
}

// The values are drawn at their stations (the lat-lon map puts x at the
// longitude plus 100 and y at the latitude); the range counts wind speeds.
TEST_F(RawPlotFile, ValuesAtTheirStations) {
    std::vector<Text> t;
    std::string out = run("plot st.raw-temp", &t);
    ASSERT_EQ(t.size(), 6u) << out;
    const double expect[][3] = {{21, 0, 40}, {15, 1, 39}, {30, 2, 42}, {12, -2, 38}, {18, 3, 40.5}, {25, -3, 41.5}};
    for (size_t i = 0; i < t.size(); i++) {
        EXPECT_EQ(std::stod(t[i].text), expect[i][0]) << i;
        EXPECT_NEAR(t[i].x, expect[i][1], 0.05) << i;
        EXPECT_NEAR(t[i].y, expect[i][2], 0.05) << i;
    }
    EXPECT_EQ(line_of(out, "range"), "30 12");
    EXPECT_EQ(line_of(out, "ul"), "");  // no labels for a map-list entry

    out = run("label st.raw-wind:barb", &t);
    EXPECT_EQ(line_of(out, "range"), "20 5");
    out = run("label st.raw-temp", &t);
    EXPECT_EQ(line_of(out, "ul"), "surface-Temperature");
    EXPECT_EQ(line_of(out, "ur"), "12Z  5 MAR 24");
    out = run("label miss.raw", &t);
    EXPECT_EQ(line_of(out, "range"), "-9999 -9999");
    EXPECT_EQ(line_of(out, "ul"), "all missing");
    EXPECT_TRUE(t.empty());
}

TEST_F(RawPlotFile, SkipAndIdentifier) {
    std::vector<Text> t;
    // Records 0, 3, 6: K001, K004, K007.
    for (const char* args : {"label st.raw-temp:sk=3", "plot st.raw-temp plot_param=skip=3"}) {
        run(args, &t);
        ASSERT_EQ(t.size(), 3u) << args;
        EXPECT_EQ(std::stod(t[0].text), 21) << args;
        EXPECT_EQ(std::stod(t[1].text), 30) << args;
        EXPECT_EQ(std::stod(t[2].text), 25) << args;
    }
    // The identifier filter applies with labels only.
    run("label st.raw-temp identifier=K003,K005", &t);
    EXPECT_EQ(t.size(), 2u);
    run("plot st.raw-temp identifier=K003,K005", &t);
    EXPECT_EQ(t.size(), 6u);
}

TEST_F(RawPlotFile, FilesThatCannotBeDrawn) {
    std::vector<Text> t;
    std::string out = run("label none.raw", &t);
    EXPECT_NE(out.find("Unable to open"), std::string::npos) << out;
    EXPECT_EQ(line_of(out, "range"), "-9999 -9999");
    // Stations without a position are passed over; values that are not
    // numbers leave the range alone.
    put("bad.raw", "ZORRAW\n12Z\nbad\nK001 x y 1\nK002 40\nK003 40 -100 abc\n\n");
    out = run("label bad.raw", &t);
    EXPECT_EQ(line_of(out, "range"), "-9999 -9999") << out;
    EXPECT_LE(t.size(), 1u) << out;
}

// The analysis of a raw file equals the Barnes reference fed with the
// file's stations in grid units (filter 1, radius 3 grid units, one pass).
TEST_F(RawPlotFile, GridEqualsReference) {
    std::string out = run("grid st.raw-temp domain=" + std::string(kDomain));
    std::istringstream in(out);
    int nx = 0, ny = 0;
    std::vector<double> grid;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("grid ", 0) == 0) {
            std::sscanf(l.c_str(), "grid %d %d", &nx, &ny);
            for (int j = 0; j < ny && std::getline(in, l); j++) {
                std::istringstream row(l);
                for (double v; row >> v;) grid.push_back(v);
            }
        }
    }
    ASSERT_EQ(static_cast<int>(grid.size()), nx * ny) << out;
    ASSERT_GT(nx, 0);

    // Station positions in grid units, from the map transform.
    ZOR_reset_all();
    Domain d;
    ASSERT_GT(DOM_decode(kDomain, &d), 0);
    MAP_setup(&d);
    const double st[][3] = {{40, -100, 21}, {39, -99, 15}, {42, -98, 30}, {38, -102, 12}, {40.5, -97, 18}, {41.5, -103, 25}};
    std::ofstream csv(dir + "/st.csv");
    for (const auto& s : st) {
        float x, y, gx, gy;
        MAP_tran(static_cast<float>(s[0]), static_cast<float>(s[1]), &x, &y);
        MAP_grid_untran(x, y, &gx, &gy);
        csv << gx << "," << gy << "," << s[2] << "\n";
    }
    csv.close();
    const std::string py = "import sys, numpy as np; sys.path.insert(0, '" ZOR_SOURCE_DIR "/tests/station'); "
                           "import object_test as o; a = np.loadtxt('" + dir + "/st.csv', delimiter=',', ndmin=2); "
                           "g, r, n = o.analyze(a[:,0], a[:,1], [a[:,2]], " + std::to_string(nx) + ", " +
                           std::to_string(ny) + ", " + std::to_string(d.dx) + ", " + std::to_string(d.dy) +
                           ", 1, 3, 1, 0.2, 1, -9999.0); print(' '.join(repr(float(v)) for v in g[0].ravel()))";
    std::string ref;
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 -c \"" + py + "\"", &ref), 0) << ref;
    std::istringstream rin(ref);
    std::vector<double> want;
    for (double v; rin >> v;) want.push_back(v);
    ASSERT_EQ(want.size(), grid.size());
    int present = 0;
    for (size_t i = 0; i < grid.size(); i++) {
        EXPECT_NEAR(grid[i], want[i], 5e-4) << i;
        if (want[i] != -9999) present++;
    }
    EXPECT_GT(present, 0);
}

TEST_F(RawPlotFile, GridOutputAndBadFiles) {
    for (const char* out_file : {"zor:grd_zor", "zorb:grd_zor"}) {
        std::filesystem::remove_all(dir + "/g");
        std::filesystem::create_directory(dir + "/g");
        // The second run takes the grid written by the first.
        for (int pass = 0; pass < 2; pass++) {
            std::string out = run(std::string("grid st.raw-temp out_file=") + out_file + " grid_path=" + dir + "/g");
            EXPECT_EQ(out.find("Reading in data") != std::string::npos, true) << out;
            int files = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir + "/g"))
                if (zor_test::slurp(e.path().string()).substr(0, 7) == "ZORGRID") files++;
            EXPECT_EQ(files, 1) << out_file << "\n" << out;
        }
    }
    // Every station outside the grid: an all-missing grid and a message.
    std::string out = run("grid far.raw");
    EXPECT_NE(out.find("No stations inside the grid area"), std::string::npos) << out;
    std::istringstream in(out);
    bool grid = false;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("grid ", 0) == 0) {
            grid = true;
        } else if (grid && l.rfind("ul ", 0) != 0) {
            std::istringstream row(l);
            for (double v; row >> v;) EXPECT_EQ(v, -9999) << l;
        } else {
            grid = false;
        }
    }
    out = run("grid none.raw");
    EXPECT_NE(out.find("Unable to open"), std::string::npos) << out;
}

// The plot driver: two files, two contour plots, one colour bar.
TEST_F(RawPlotFile, DriverDrawsEachFile) {
    std::string out = run("driver st.raw-temp st.raw-temp map_file=none.map con_interval=2");
    size_t n = 0;
    for (size_t at = out.find("Reading in data"); at != std::string::npos; at = out.find("Reading in data", at + 1)) n++;
    EXPECT_EQ(n, 2u) << out;
    zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/m.meta"));
    EXPECT_EQ(m.error, "");
    EXPECT_FALSE(m.all("PL").empty() && m.all("FA").empty()) << out;
}

}  // namespace

namespace {

// The whole-map driver: a map-list entry "rf:" draws the values without
// labels, a data file with them.
TEST_F(RawPlotFile, OnTheWholeMap) {
    struct Case {
        std::string args;
        bool labelled;
    } cases[] = {
        {"-map_file rf:" + dir + "/st.raw-temp", false},
        {"-map_file none.map -raw_path " + dir + " st.raw-temp", true},
    };
    for (const Case& c : cases) {
        std::string out;
        const std::string cmd = zor_test::binary_dir() + "/tests/map_plot -file_path " ZOR_SOURCE_DIR
                                "/etc -device m," + dir + "/w.meta -plot_domain " + kDomain + " " + c.args +
                                " </dev/null 2>&1";
        EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << out;
        zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/w.meta"));
        std::vector<std::string> texts;
        for (const zor_test::MetaRecord& r : m.all("TE")) texts.push_back(r.text);
        auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
        EXPECT_TRUE(has("21") && has("15") && has("30") && has("12") && has("18") && has("25")) << c.args;
        EXPECT_EQ(has("surface-Temperature"), c.labelled) << c.args;
        EXPECT_EQ(has("12Z  5 MAR 24"), c.labelled) << c.args;
    }
}

}  // namespace

namespace {

TEST(RawGridOutput, TypeFromOutFile) {
    struct Case {
        const char* out_file;
        int type;
    } cases[] = {{"zor", 2}, {"ZORB", 3}, {"cdf:name", 11}, {"none", 0}, {"gif,none", 0},
                 {"mine", 2}, {"zor,cdf", 11}, {"cdf,zorb:x", 3}};
    for (const Case& c : cases) {
        ZOR_reset_all();
        FLAG_reset(-9999);
        RES_put("out_file", c.out_file);
        EXPECT_EQ(RAW_grd_out_file(), c.type) << c.out_file;
        EXPECT_EQ(FLAG_get(FL_grid_kind), c.type == 0 ? -9999 : c.type) << c.out_file;
    }
    ZOR_reset_all();
}

}  // namespace
