// Raw station files drawn on a map, analysed onto a grid and contoured.
#include "station/raw_plt_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "grid/grd_tool.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "map/maptran.h"
#include "map/region.h"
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
    // A field without a description: by name the name, by number nothing.
    out = run("label st.raw-wind", &t);
    EXPECT_EQ(line_of(out, "ul"), "surface-wind");
    out = run("label st.raw-1", &t);
    EXPECT_EQ(line_of(out, "ul"), "surface");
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
    // The map domain, and a grid domain of its own (positions are carried
    // from the map over to it).
    for (const std::string& grid_domain : {std::string(kDomain), std::string("ll,41,-101,21,11,1,1")}) {
        SCOPED_TRACE(grid_domain);
        std::string out = run("grid st.raw-temp domain=" + std::string(kDomain) + " grid_domain=" + grid_domain);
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

        // Station positions in grid units, from the transform of the grid
        // domain.
        ZOR_reset_all();
        Domain d;
        ASSERT_GT(DOM_decode(grid_domain.c_str(), &d), 0);
        EXPECT_EQ(nx, d.nx);
        EXPECT_EQ(ny, d.ny);
        MAP_setup(&d);
        const double st[][3] = {{40, -100, 21},  {39, -99, 15},  {42, -98, 30},
                                {38, -102, 12}, {40.5, -97, 18}, {41.5, -103, 25}};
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
}

// The identifier filter applies to the gridding with or without labels:
// one station gives its own value within the radius, missing elsewhere.
TEST_F(RawPlotFile, GridAppliesIdentifier) {
    std::string out = run("grid st.raw-temp identifier=K001");
    std::istringstream in(out.substr(out.find("\ngrid ") + 1));
    std::string l;
    std::getline(in, l);
    int own = 0;
    for (int j = 0; j < 21 && std::getline(in, l); j++) {
        std::istringstream row(l);
        for (double v; row >> v;) {
            EXPECT_TRUE(v == 21 || v == -9999) << v;
            if (v == 21) own++;
        }
    }
    EXPECT_GT(own, 0) << out;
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

// The analysis is linear in the values: stations whose values are those
// of a small field times 1e37 (up to the largest float, of both signs)
// give that field's grid times 1e37, with no value that is no number.
TEST_F(RawPlotFile, ValuesNearTheFloatLimitAnalysedAsSmallOnes) {
    auto grid_of = [&](const std::string& name, const std::vector<std::string>& values) {
        std::string text = "ZORRAW\n12Z  5 MAR 24\n!surface\nid lat lon\ntemp:Temperature:\n$\n";
        const char* at[] = {"40 -100", "39 -99", "42 -98", "38 -102", "40.5 -97", "41.5 -103"};
        for (size_t k = 0; k < values.size(); k++)
            text += "K00" + std::to_string(k + 1) + " " + at[k] + " " + values[k] + "\n";
        put(name, text);
        const std::string out = run("grid " + name + "-temp domain=" + std::string(kDomain));
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        std::istringstream in(out);
        std::vector<double> grid;
        for (std::string l; std::getline(in, l);) {
            int nx = 0, ny = 0;
            if (l.rfind("grid ", 0) != 0 || std::sscanf(l.c_str(), "grid %d %d", &nx, &ny) != 2) continue;
            for (int j = 0; j < ny && std::getline(in, l); j++) {
                std::istringstream row(l);
                for (double v; row >> v;) grid.push_back(v);
            }
        }
        return grid;
    };
    const struct {
        std::vector<std::string> small, big;
    } cases[] = {
        {{"21", "15", "30", "12", "18", "25"}, {"2.1e38", "1.5e38", "3e38", "1.2e38", "1.8e38", "2.5e38"}},
        {{"10", "-10", "34", "-34", "0", "5"}, {"1e38", "-1e38", "3.4e38", "-3.4e38", "0", "5e37"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.big[0]);
        const std::vector<double> small = grid_of("small.raw", c.small), big = grid_of("big.raw", c.big);
        ASSERT_FALSE(small.empty());
        ASSERT_EQ(big.size(), small.size());
        int present = 0;
        for (size_t i = 0; i < small.size(); i++) {
            if (small[i] == -9999) {
                EXPECT_EQ(big[i], -9999) << i;
                continue;
            }
            present++;
            ASSERT_TRUE(std::isfinite(big[i])) << i;
            EXPECT_NEAR(big[i] / 1e37, small[i], 1e-3 * (1 + std::fabs(small[i]))) << i;
        }
        EXPECT_GT(present, 0);
    }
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
                 {"mine", 2}, {"zor,cdf", 11}, {"cdf,zorb:x", 3}, {"zor,gif", 2}, {"cdf,none", 11}};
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

namespace {

// Diagram projections: the category diagram puts the record number on x
// and the value on y, with the station id of every n-th record under the
// plot area (the viewport of the tool is 0.05..0.95); the log-pressure
// diagram puts the value on x against minus the log of the pressure.
TEST_F(RawPlotFile, DiagramProjections) {
    put("ser.raw", "ZORRAW\n12Z\nseries\nR00 40 -100 5\nR01 40 -100 7\nR02 40 -100 9\nR03 40 -100 11\n"
                   "R04 40 -100 13\nR05 40 -100 15\n");
    put("prs.raw", "ZORRAW\n12Z\n!sounding\nid pres\ntemp::\n$\nS 1000 20\nS 850 12\nS 500 -15\n");
    struct Case {
        std::string args;
        std::vector<double> values, x, y;  // the values drawn, in order
        std::vector<int> ids;              // records whose id is written
        double width;                      // records across the plot area
    } cases[] = {
        {"plot ser.raw domain=cat,0,0,6,20,6,20", {5, 7, 9, 11, 13, 15}, {0, 1, 2, 3, 4, 5},
         {5, 7, 9, 11, 13, 15}, {0, 1, 2, 3, 4, 5}, 6},
        // Every second record with a latitude-line spacing of 2.
        {"label ser.raw domain=cat,0,0,6,20,6,20 plot_param=lalo=2", {5, 7, 9, 11, 13, 15}, {0, 1, 2, 3, 4, 5},
         {5, 7, 9, 11, 13, 15}, {0, 2, 4}, 6},
        // Without one, every third for dx 30 (30 / 10 rounded up).
        {"plot ser.raw domain=cat,0,0,30,20,30,20", {5, 7, 9, 11, 13, 15}, {0, 1, 2, 3, 4, 5},
         {5, 7, 9, 11, 13, 15}, {0, 3}, 30},
        {"plot prs.raw-temp domain=xlogp,-40,1000,80,-900", {20, 12, -15}, {20, 12, -15},
         {-std::log(1000.0), -std::log(850.0), -std::log(500.0)}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Text> t;
        std::string out = run(c.args, &t);
        std::vector<Text> values, ids;
        for (const Text& x : t) (x.text[0] == 'R' ? ids : values).push_back(x);
        ASSERT_EQ(values.size(), c.values.size()) << c.args << "\n" << out;
        for (size_t i = 0; i < values.size(); i++) {
            EXPECT_EQ(std::stod(values[i].text), c.values[i]) << c.args << " " << i;
            EXPECT_NEAR(values[i].x, c.x[i], 1e-4) << c.args << " " << i;
            EXPECT_NEAR(values[i].y, c.y[i], 1e-4) << c.args << " " << i;
        }
        ASSERT_EQ(ids.size(), c.ids.size()) << c.args;
        for (size_t i = 0; i < ids.size(); i++) {
            char want[8];
            std::snprintf(want, sizeof want, "R%02d", c.ids[i]);
            EXPECT_EQ(ids[i].text, want) << c.args;
            EXPECT_NEAR(ids[i].x, 0.05 + 0.9 * c.ids[i] / c.width, 1e-4) << c.args << " " << want;
            EXPECT_NEAR(ids[i].y, 0.04, 1e-4) << c.args << " " << want;
        }
    }
}

// Stations without a position take the station table's; with labels the
// table is loaded on demand, after which it places every station it holds;
// with stat_prior it is loaded first and stations it lacks are left out.
// A map-list entry never loads it.
TEST_F(RawPlotFile, PositionsFromTheStationTable) {
    if (!zor_test::exists(ZOR_SOURCE_DIR "/etc/sao.cty")) GTEST_SKIP() << "etc/sao.cty missing: run scripts/setup.sh";
    put("tab.raw", "ZORRAW\n12Z\ntable\nKDSM - - 17\nX001 - - 5\nX002 40 -100 3\nKMCI 30 -105 9\n");
    // KDSM is at 41.5333 N 93.6667 W, KMCI at 39.3 N 94.7333 W.
    struct Case {
        const char* args;
        std::vector<std::vector<double>> drawn;  // value, x, y
    } cases[] = {
        {"plot tab.raw", {{3, 0, 40}, {9, -5, 30}}},
        {"label tab.raw", {{17, 6.3333, 41.5333}, {3, 0, 40}, {9, 5.2667, 39.3}}},
        {"label tab.raw stat_prior=5", {{17, 6.3333, 41.5333}, {9, 5.2667, 39.3}}},
    };
    for (const Case& c : cases) {
        std::vector<Text> t;
        std::string out = run(c.args, &t);
        ASSERT_EQ(t.size(), c.drawn.size()) << c.args << "\n" << out;
        for (size_t i = 0; i < t.size(); i++) {
            EXPECT_EQ(std::stod(t[i].text), c.drawn[i][0]) << c.args;
            EXPECT_NEAR(t[i].x, c.drawn[i][1], 1e-3) << c.args;
            EXPECT_NEAR(t[i].y, c.drawn[i][2], 1e-3) << c.args;
        }
    }
}

// The plot driver with two files: each is analysed on its own (the lines
// and fills of the first lie around the western stations, of the second
// around the eastern ones), the colour bar is drawn once, and "map" draws
// the plain items of the map list once more.
TEST_F(RawPlotFile, DriverContoursEachAnalysisAndOneBar) {
    put("west.raw", "ZORRAW\n12Z\nwest\nK001 40 -108 10\nK002 41 -107 14\nK003 39 -106 18\n");
    put("east.raw", "ZORRAW\n12Z\neast\nK101 40 -92 30\nK102 41 -93 34\nK103 39 -94 38\n");
    struct Block {
        double lo = 1e9, hi = -1e9;  // x extent in grid units
    };
    auto picture = [&](const std::string& files, std::vector<Block>* grids, int* bar_blocks, int* maps) {
        std::string out = run("driver " + files + " map_file=none.map con_interval=2 plot_param=bar plot_type=cf");
        zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/m.meta"));
        EXPECT_EQ(m.error, "");
        grids->clear();
        *bar_blocks = *maps = 0;
        int tr = 0;
        bool bar_here = false;
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "TR" && !r.numbers.empty()) {
                tr = static_cast<int>(r.numbers[0]);
                bar_here = false;
                if (tr == 3) grids->push_back({});
            } else if (r.key == "ME" && r.text.rfind("Map: none.map", 0) == 0) {
                (*maps)++;
            } else if ((r.key == "FA" || r.key == "PL") && tr == 3) {
                for (const auto& p : r.points) {
                    grids->back().lo = std::min(grids->back().lo, p.first);
                    grids->back().hi = std::max(grids->back().hi, p.first);
                }
            } else if (r.key == "FA" && tr == 1 && !bar_here) {
                bar_here = true;
                (*bar_blocks)++;
            }
        }
        return out;
    };
    std::vector<Block> grids;
    int bars = 0, maps = 0;
    std::string out = picture("west.raw east.raw", &grids, &bars, &maps);
    // The stations lie 4..8 and 32..36 grid units from the west edge; the
    // radius of influence is 3.
    ASSERT_EQ(grids.size(), 2u) << out;
    EXPECT_GE(grids[0].lo, 1);
    EXPECT_LE(grids[0].hi, 11);
    EXPECT_GE(grids[1].lo, 29);
    EXPECT_LE(grids[1].hi, 39);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(maps, 3) << "underlay and after each file";

    // A file that cannot be opened adds no contours: the analysis of the
    // file before it is not drawn a second time.
    out = picture("west.raw none.raw", &grids, &bars, &maps);
    ASSERT_EQ(grids.size(), 1u) << out;
    EXPECT_LE(grids[0].hi, 11);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(maps, 3) << "underlay and after each name";

    out = picture("map", &grids, &bars, &maps);
    EXPECT_TRUE(grids.empty());
    EXPECT_EQ(maps, 2) << "underlay and the map item (line mode: no plain items after it)\n" << out;
}

// Grid output: the file each out_file word names, read back by an outside
// reader for netCDF; a stored grid of the same domain is taken instead of
// a new analysis; "s-Alt" saves slot 0 again.
TEST_F(RawPlotFile, GridFilesWrittenAndTaken) {
    put("west.raw", "ZORRAW\n12Z  5 MAR 24\nwest\nK001 40 -108 10\nK002 41 -107 14\nK003 39 -106 18\n");
    auto grid_of = [](const std::string& out) {
        std::istringstream in(out);
        std::vector<double> g;
        bool on = false;
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("grid ", 0) == 0) {
                on = true;
            } else if (on && !l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-')) {
                std::istringstream row(l);
                for (double v; row >> v;) g.push_back(v);
            } else {
                on = false;
            }
        }
        return g;
    };
    const std::string g = dir + "/g";
    struct Case {
        const char* out_file;
        const char* name;   // file written under grid_path
        const char* magic;  // its first bytes
    } cases[] = {
        {"zor", "24030512_0.zor", "ZORGRID"},
        {"zorb", "24030512_0.zor", "ZORGRID"},
        {"cdf", "24030512_0.cdf", "CDF\x01"},
        {"cdf:name", "name", "CDF\x01"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(g);
        std::filesystem::create_directory(g);
        std::string out = run(std::string("grid st.raw-temp out_file=") + c.out_file + " grid_path=" + g);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(g)) names.push_back(e.path().filename());
        ASSERT_EQ(names, std::vector<std::string>{c.name}) << c.out_file << "\n" << out;
        EXPECT_EQ(zor_test::slurp(g + "/" + c.name).substr(0, std::strlen(c.magic)), c.magic) << c.out_file;
    }

    // The netCDF file holds the analysis and its description; its value
    // records keep the array's own order (x fastest) under the nominal
    // dimensions (x, y).
    std::string out = run("grid st.raw-temp out_file=cdf:name grid_path=" + g);
    std::vector<double> first = grid_of(out);
    ASSERT_EQ(first.size(), 41u * 21u) << out;
    std::string ref;
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 -c \"from scipy.io import netcdf_file; "
                                    "f = netcdf_file('" + g + "/name', 'r', mmap=False); "
                                    "v = f.variables['values'][0]; print(v.shape[0], v.shape[1]); "
                                    "print(' '.join(repr(float(x)) for x in v.ravel())); "
                                    "print(f.variables['info'][0].tobytes().rstrip(b'\\\\0 ').decode())\"",
                                    &ref),
              0)
        << ref;
    std::istringstream rin(ref);
    int nx = 0, ny = 0;
    rin >> nx >> ny;
    EXPECT_EQ(nx, 41);
    EXPECT_EQ(ny, 21);
    std::vector<double> stored(first.size());
    for (double& v : stored) rin >> v;
    for (size_t i = 0; i < first.size(); i++) EXPECT_NEAR(stored[i], first[i], 1e-4) << i;
    std::string info;
    std::getline(rin >> std::ws, info);
    EXPECT_EQ(info, "surface-Temperature");

    // Another file of the same date and domain takes the stored grid.
    out = run("grid west.raw out_file=cdf:name grid_path=" + g);
    EXPECT_EQ(grid_of(out), first) << out;
    // A grid of another domain is no match: a new analysis.
    out = run("grid west.raw out_file=cdf:name grid_path=" + g + " domain=ll,40,-100,21,11,1,1");
    std::vector<double> other = grid_of(out);
    EXPECT_EQ(other.size(), 21u * 11u) << out;
}

}  // namespace

namespace {

// "s-Alt" in the driver's callback writes slot 0 to the grid output again.
TEST(RawGridOutput, SaveKeyWritesSlot0) {
    ZOR_reset_all();
    FLAG_reset(-9999);
    FLAG_set(FL_batch, 1);
    const std::string dir = zor_test::make_temp_dir("zor_rawsave_");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/w.raw") << "ZORRAW\n12Z  5 MAR 24\nwest\nK001 40 -108 10\nK002 41 -107 14\n";
    RES_put("raw_path", dir.c_str());
    RES_put("grid_path", dir.c_str());
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    RES_put("out_file", "zor:saved");
    Domain d;
    ASSERT_GT(DOM_decode(kDomain, &d), 0);
    MAP_setup(&d);

    testing::internal::CaptureStderr();
    RAW_callback(0, const_cast<char*>("s-Alt"), 0, 0);  // nothing gridded yet
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no grid to save"), std::string::npos);
    EXPECT_FALSE(zor_test::exists(dir + "/saved"));

    char spec[] = "w.raw";
    testing::internal::CaptureStdout();
    EXPECT_EQ(RAW_grid_file(spec, 1), 0);
    const std::string written = zor_test::slurp(dir + "/saved");
    ASSERT_EQ(written.substr(0, 7), "ZORGRID");
    std::filesystem::remove(dir + "/saved");
    RAW_callback(0, const_cast<char*>("s-Alt"), 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(zor_test::slurp(dir + "/saved"), written);

    GRD_free(GRD_get_grid(0));
    ZOR_reset_all();
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The program with a map list that names a raw file: its values are drawn
// at their stations on the MOS plot's map, without its labels.
TEST(RawOnTheProgramMap, ValuesAtTheirStations) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string sample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
    if (!zor_test::exists(etc + "/mos.cty") || !zor_test::exists(etc + "/zor.map"))
        GTEST_SKIP() << "etc/mos.cty or etc/zor.map missing: run scripts/setup.sh";
    const std::string dir = zor_test::make_temp_dir("zor_rawprog_");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/pr.raw") << "ZORRAW\n12Z  5 MAR 24\n!program check\nid lat lon\ntemp:Temperature:\n$\n"
                                      "P001 44 -95 -77.5\nP002 42 -90 123.4\nP003 46 -100 88.25\n";
    std::string out;
    const std::string cmd = "cd " + dir + " && env -i PATH=/usr/bin:/bin HOME=" + dir +
                            " ASAN_OPTIONS=detect_leaks=0 " + zor_test::binary_dir() + "/zormos -fp " + etc +
                            " -mo gfs -pr 7 -ft h24 -in 5 -va temp::value -de m," + dir + "/z.meta -mf zor.map,rf:" +
                            dir + "/pr.raw " + sample + " </dev/null 2>&1";
    ASSERT_EQ(zor_test::run_command(cmd, &out), 0) << out;
    zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/z.meta"));
    ASSERT_TRUE(m.header);
    EXPECT_EQ(m.error, "");

    // Station positions on the program's map: the batch plot domain.
    ZOR_reset_all();
    RES_put("file_path", etc.c_str());
    Domain d;
    ASSERT_GT(DOM_get_region(&d, 4), 0);
    MAP_setup(&d);
    const struct {
        float lat, lon;
        const char* value;
    } stations[] = {{44, -95, "-77.5"}, {42, -90, "123.4"}, {46, -100, "88.25"}};
    const std::vector<zor_test::MetaRecord> te = m.all("TE");
    for (const auto& s : stations) {
        float x, y;
        ASSERT_EQ(MAP_tran(s.lat, s.lon, &x, &y), 1);
        int at = 0, anywhere = 0;
        for (const zor_test::MetaRecord& r : te) {
            if (r.text != s.value) continue;
            anywhere++;
            if (std::hypot(r.points[0].first - x, r.points[0].second - y) < 1e-3) at++;
        }
        EXPECT_EQ(at, 1) << s.value;
        EXPECT_EQ(anywhere, 1) << s.value;
    }
    for (const zor_test::MetaRecord& r : te) EXPECT_EQ(r.text.find("program check"), std::string::npos);
    ZOR_reset_all();
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The damaged raw files of the reader's tests, drawn with labels, gridded
// and handed to the calculator: each run ends normally (the sanitizer
// build turns any memory fault into a failure), a file whose header is
// broken says so, and a grid without stations is all missing. An
// unwritable grid output is reported and the analysis still made.
TEST_F(RawPlotFile, DamagedFiles) {
    const std::string data = ZOR_TEST_DATA "/station/raw";
    const struct {
        const char* file;
        const char* message;  // part of the output, or NULL
    } cases[] = {
        {"bad_binary.raw", nullptr},   {"bad_crlf.raw", nullptr},
        {"bad_cut1.raw", "The header lines are missing"}, {"bad_cut2.raw", "The header lines are missing"},
        {"bad_empty.raw", nullptr},    {"bad_longline.raw", nullptr},
        {"bad_many.raw", "entries beyond 75 left out"},   {"bad_nodollar.raw", "does not end with \"$\""},
        {"bad_nonfinite.raw", nullptr}, {"bad_tokens.raw", nullptr},
        {"bad_widths.raw", nullptr},
    };
    auto clean = [](const std::string& out) {
        return out.find("Sanitizer") == std::string::npos && out.find("runtime error") == std::string::npos;
    };
    for (const auto& c : cases) {
        for (const char* mode : {"label", "grid"}) {
            std::string out;
            const std::string cmd = zor_test::binary_dir() + "/tests/raw_map " + dir + "/m.meta " + mode + " " +
                                    c.file + " raw_path=" + data + " file_path=" ZOR_SOURCE_DIR "/etc 2>&1";
            EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << c.file << " " << mode << "\n" << out;
            EXPECT_TRUE(clean(out)) << c.file << " " << mode << "\n" << out;
            if (c.message != nullptr) {
                EXPECT_NE(out.find(c.message), std::string::npos) << c.file << "\n" << out;
            }
            if (std::string(mode) == "grid" && out.find("No stations inside the grid area") != std::string::npos) {
                std::istringstream in(out.substr(out.find("\ngrid ") + 1));
                std::string l;
                std::getline(in, l);
                for (int j = 0; j < 21 && std::getline(in, l); j++) {
                    std::istringstream row(l);
                    for (double v; row >> v;) EXPECT_EQ(v, -9999) << c.file;
                }
            }
        }
        std::string out;
        const std::string cmd = zor_test::binary_dir() + "/tests/raw_calc -p " + data + " -r file_path=" ZOR_SOURCE_DIR
                                "/etc sum " + c.file + " " + c.file + " = " + dir + "/o.raw 2>&1";
        EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << c.file << "\n" << out;
        EXPECT_TRUE(clean(out)) << c.file << "\n" << out;
    }

    std::string out = run("grid st.raw-temp out_file=zor:st.raw/x.grd grid_path=" + dir);
    EXPECT_NE(out.find("GRD_save_file: Unable to create grid file"), std::string::npos) << out;
    EXPECT_NE(out.find("grid 41 21"), std::string::npos) << out;
}

}  // namespace
