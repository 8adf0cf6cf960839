// The grid calculator command, run through the grd_math tool the way a
// user runs it: arithmetic with grids, constants and the Coriolis
// parameter, series reductions, cut-offs, units, remaps, mosaics, point
// values, calculator functions and the output words; every grid written is
// read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/grd_command.h"
#include "tests/common/grid_fixture.h"
#include "../common/realdata.h"

// Bytes the sanitizer's allocator holds, when the build has one.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

const float M = -9999;

// The file name of piece n (from 0): "p", n + 1 and tail.
std::string piece_name(int n, const char* tail) {
    char b[64];
    std::snprintf(b, sizeof b, "p%d%s", n + 1, tail);
    return b;
}

// Values of the 4 by 3 grid f1.zor: 1 to 12, rows of 41N, 40N and 39N,
// columns from 101.5W to 98.5W.
float v1(int i) { return (float)(i + 1); }
float v2(int i) { return 2.0f * (float)(i + 1); }
float v3(int i) { return i == 5 ? M : (float)(12 - i); }
// f1.zor's values with NaN at point 2 and infinities at points 7 and 9.
float nan_value(int i) {
    return i == 2 ? std::nanf("") : i == 7 ? -HUGE_VALF : i == 9 ? HUGE_VALF : v1(i);
}
float coriolis(int i) { return (float)(14.584 * std::sin((41 - i / 4) * 0.017453292519943334)); }

struct Result {
    int rc = -1;
    std::string out;
    std::string err;
};

class GrdCommand : public zor_test::GridTest {
  protected:
    void SetUp() override {
        GridTest::SetUp();
        put("sao.cty", "DENVER CO US KDEN *1* 40.50 -100.50 1611 72565 1\n");
        write("f1.zor", 4, 3, v1);
        write("f2.zor", 4, 3, v2);
        write("f3.zor", 4, 3, v3);
        write("g.zor", 2, 2, v1);
        // A literal name that begins with the name of the convention "grib".
        write("gribf1.zor", 4, 3, v1);
        write("t.zor", 4, 3, [](int i) { return 270.0f + (float)i; }, 11, "K");
        write("rh.zor", 4, 3, [](int i) { return 40.0f + 5.0f * (float)i; }, 52, "%");
        // A binary file of another writer holding NaN and infinities.
        std::vector<float> nan_values(12);
        for (int i = 0; i < 12; i++) nan_values[i] = nan_value(i);
        GRD_report g = make_grid(4, 3, nan_values, 1.0f);
        g.domain.clat = 40;
        g.domain.clon = -100;
        ASSERT_TRUE(write_file(path("nan.zorb"), {&g}, 3));
        std::free(g.grid);
        // Pieces of 3 by 3 points of a 2 by 2 mosaic centred at 40N 100W.
        for (int n = 0; n < 4; n++)
            write(piece_name(n, ".zor"), 3, 3, [n](int i) { return 100.0f * (n + 1) + (float)i; }, 7,
                  "m", 41 - 2 * (n / 2), -101 + 2 * (n % 2));
    }

    // A one-grid file of nx by ny points on a 1 degree latitude/longitude
    // domain.
    template <typename F>
    void write(const std::string& name, int nx, int ny, F value, int var = 7, const char* units = "m",
               float clat = 40, float clon = -100) {
        std::vector<float> v((size_t)nx * ny);
        for (size_t i = 0; i < v.size(); i++) v[i] = value((int)i);
        GRD_report g = make_grid(nx, ny, v, 1.0f);
        g.var = var;
        g.domain.clat = clat;
        g.domain.clon = clon;
        std::strcpy(g.units, units);
        ASSERT_TRUE(write_file(path(name), {&g}, 2));
        std::free(g.grid);
    }

    // Runs the tool in the scratch directory with the given words; the
    // output file o.zor of an earlier run is removed first.
    Result run(const std::string& words, const std::string& resources = "") {
        std::remove(path("o.zor").c_str());
        Result r;
        const std::string tool = zor_test::binary_dir() + "/tests/grd_math";
        r.rc = zor_test::run_command("cd " + dir + " && " + tool + " -r file_path=" ZOR_SOURCE_DIR "/etc -r city_file=" +
                                         path("sao.cty") + " -l warn " + resources + " -- " + words + " 2>" +
                                         path("err.txt"),
                                     &r.out);
        r.err = zor_test::slurp(path("err.txt"));
        return r;
    }

    // The first grid of a file (values empty when it cannot be read).
    static GRD_report read_back(const std::string& file) {
        GRD_report g = zor_test::empty_grid();
        int type = 0;
        const int fd = GRD_open(file.c_str(), 0, &type);
        if (fd < 0) return g;
        GRD_getinfo(fd, nullptr);
        int k = 0;
        GRD_read(fd, &g, 0, &k);
        GRD_close(fd);
        return g;
    }
};

TEST_F(GrdCommand, Forms) {
    auto fill = [](int n, auto f) {
        std::vector<float> v(n);
        for (int i = 0; i < n; i++) v[i] = f(i);
        return v;
    };
    const int N = 12;
    // Remap onto half the spacing: the values are linear in column and row.
    std::vector<float> remap(35);
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 7; c++) remap[r * 7 + c] = 1 + c / 2.0f + 4 * (r / 2.0f);
    // The mosaic: later pieces overwrite the edges they share.
    const std::vector<float> mosaic = {100, 101, 200, 201, 202, 103, 104, 203, 204, 205, 300, 301, 400,
                                       401, 402, 303, 304, 403, 404, 405, 306, 307, 406, 407, 408};
    struct Case {
        const char* words;
        const char* resources;
        int rc;
        const char* file;            // grid written: a file, "-" standard output, or none
        std::vector<float> values;   // its values
        const char* printed;         // standard output when no grid goes there
        const char* err;             // part of the messages
    } cases[] = {
        {"'#5' sub f1.zor = o.zor", "", 0, "o.zor", fill(N, [](int i) { return 5 - v1(i); }), "", ""},
        {"f1.zor sub '#5' = o.zor", "", 0, "o.zor", fill(N, [](int i) { return v1(i) - 5; }), "", ""},
        {"f1.zor add '#cor' = o.zor", "", 0, "o.zor", fill(N, [](int i) { return v1(i) + coriolis(i); }), "", ""},
        {"'#cor' sub f1.zor = o.zor", "", 0, "o.zor", fill(N, [](int i) { return coriolis(i) - v1(i); }), "", ""},
        {"'#2' div f2.zor = o.zor", "", 0, "o.zor", fill(N, [](int i) { return 2 / v2(i); }), "", ""},
        {"f1.zor add f2.zor", "", 0, "-", fill(N, [](int i) { return v1(i) + v2(i); }), "", ""},
        {"f1.zor mul f2.zor", "-r out_file=zorb", 0, "-", fill(N, [](int i) { return v1(i) * v2(i); }), "", ""},
        {"max f1.zor", "", 0, nullptr, {}, "12.000000 \n", ""},
        {"maxmin f3.zor =", "", 0, nullptr, {}, "12.000000 1.000000 \n", ""},
        {"max f1.zor f2.zor f3.zor = o.zor", "", 0, "o.zor",
         fill(N, [](int i) { return v3(i) == M ? M : std::max({v1(i), v2(i), v3(i)}); }), "", ""},
        {"min-t f2.zor f1.zor = o.zor", "", 0, "o.zor", fill(N, v1), "", ""},
        {"avg f1.zor f2.zor = o.zor", "", 0, "o.zor", fill(N, [](int i) { return (v1(i) + v2(i)) / 2; }), "", ""},
        {"avg f1.zor = o.zor", "", 0, nullptr, {}, "6.500000 \n", ""},
        // NaN and infinities in a file are missing values.
        {"maxmin nan.zorb", "", 0, nullptr, {}, "12.000000 1.000000 \n", ""},
        {"avg nan.zorb", "", 0, nullptr, {}, "6.333333 \n", ""},
        {"val nan.zorb 1,0 2,0 3,1", "", 0, nullptr, {}, "2.000000\n-9999.000000\n-9999.000000\n", ""},
        {"nan.zorb add f1.zor", "", 0, "-",
         fill(N, [](int i) { return std::isfinite(nan_value(i)) ? 2 * v1(i) : M; }), "", ""},
        {"sum f1.zor = o.zor", "", 1, nullptr, {}, "", "No grid files to combine for sum"},
        {"cutoff f1.zor lower 4 -9999", "", 0, "-", fill(N, [](int i) { return v1(i) < 4 ? M : v1(i); }), "", ""},
        {"cutoff f1.zor higher 10 0 = o.zor", "", 0, "o.zor", fill(N, [](int i) { return v1(i) > 10 ? 0 : v1(i); }),
         "", ""},
        {"val f1.zor id:KDEN ll 40,-100 3,2", "", 0, nullptr, {}, "4.000000\n6.500000\n12.000000\n", ""},
        {"val f1.zor id KDEN", "-r plot_format=%.1f", 0, nullptr, {}, "4.0\n", ""},
        {"loc f1.zor ll 40.5,-100.5", "", 0, nullptr, {}, "1.000000 0.500000\n", ""},
        {"loc f1.zor 3,2", "", 0, nullptr, {}, "39.000000 -98.500000\n", ""},
        {"unit f1.zor ft = o.zor", "", 0, "o.zor", fill(N, [](int i) { return v1(i) * 3.28084f; }), "", ""},
        {"remap f1.zor latlon::-100.000:::,40.000,-100.000,7,5,0.5,0.5 = o.zor", "", 0, "o.zor", remap, "", ""},
        {"piece 2x2 p1.zor p2.zor p3.zor p4.zor = o.zor", "", 0, "o.zor", mosaic, "", ""},
        // Failures name their cause and write nothing.
        {"f1.zor mod '#cor' = o.zor", "", 1, nullptr, {}, "", "not mod"},
        {"'#cor' add '#5'", "", 1, nullptr, {}, "", "add needs a grid file operand"},
        {"thetae t.zor rh.zor '#500' t.zor = o.zor", "", 1, nullptr, {}, "", "at most 3 operands"},
        {"thetae f1.zor = o.zor", "", 1, nullptr, {}, "", "thetae could not be computed"},
        {"max f1.zor g.zor = o.zor", "", 1, nullptr, {}, "", "has 2 x 2 points, not 4 x 3"},
        {"avg f1.zor absent.zor = o.zor", "", 1, nullptr, {}, "", "Series file not read"},
        {"val f1.zor id:XXXX", "", 1, nullptr, {}, "", "Station not found: XXXX"},
        {"val f1.zor ll 40", "", 1, nullptr, {}, "", "Not a pair of numbers: 40"},
        {"piece 2x1 a1.zor a2.zor = o.zor", "", 1, nullptr, {}, "", "No piece of the mosaic could be read"},
        {"piece 2x2 p1.zor g.zor = o.zor", "", 1, nullptr, {}, "", "does not fit the mosaic"},
        {"remap f1.zor nowhere = o.zor", "", 1, nullptr, {}, "", "remap needs a domain"},
        {"cutoff f1.zor below 1 2", "", 1, nullptr, {}, "", "cutoff needs lower or higher"},
        {"unit f1.zor K", "", 1, nullptr, {}, "", "m cannot be converted to K"},
        {"f1.zor add absent.zor", "", 1, nullptr, {}, "", "Unable to open grid file"},
        {"maxmin gribf1.zor", "", 1, nullptr, {}, "", "write ./gribf1.zor to read the file of that name"},
        {"maxmin ./gribf1.zor", "", 0, nullptr, {}, "12.000000 1.000000 \n", ""},
        {"f1.zor add f2.zor = /proc/none/o.zor", "", 1, nullptr, {}, "", "Unable to create grid file"},
        {"f1.zor", "", 1, nullptr, {}, "", "At least two words"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.words, c.resources);
        EXPECT_EQ(r.rc, c.rc) << c.words << "\n" << r.err;
        if (c.err[0] != '\0') {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.words << "\n" << r.err;
        }
        if (c.file == nullptr) {
            EXPECT_EQ(r.out, c.printed) << c.words;
            EXPECT_FALSE(zor_test::exists(path("o.zor"))) << c.words;
            continue;
        }
        std::string file = path(c.file);
        if (std::string(c.file) == "-") {
            file = put("stdout.zor", r.out);
            EXPECT_EQ(r.out.find("\n3-") != std::string::npos, std::strstr(c.resources, "zorb") != nullptr) << c.words;
        }
        GRD_report g = read_back(file);
        ASSERT_NE(g.grid, nullptr) << c.words << "\n" << r.err;
        const std::vector<float> got(g.grid, g.grid + (size_t)g.domain.nx * g.domain.ny);
        ASSERT_EQ(got.size(), c.values.size()) << c.words;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.values[i], 1e-3 * std::max(1.0f, std::fabs(c.values[i]))) << c.words << " point " << i;
        std::free(g.grid);
    }
}

TEST_F(GrdCommand, OutputWordsAndInformation) {
    // "v=" renames the variable and the file name's key.
    Result r = run("f1.zor add f2.zor = %v.zor v=td");
    EXPECT_EQ(r.rc, 0) << r.err;
    GRD_report g = read_back(path("td.zor"));
    EXPECT_EQ(g.var, 17);
    EXPECT_NE(std::string(g.info).find("Dew point"), std::string::npos) << g.info;
    std::free(g.grid);
    // The key is the operator when no INFO word renames it.
    r = run("f1.zor add f2.zor = %v.zor");
    EXPECT_TRUE(zor_test::exists(path("add.zor")));
    // "-" keeps the description; the DATIM word sets the date label.
    r = run("f1.zor add f2.zor = o.zor - NEW_LABEL");
    EXPECT_EQ(r.rc, 0) << r.err;
    g = read_back(path("o.zor"));
    EXPECT_STREQ(g.info, "500 MB Height (m)");
    EXPECT_STREQ(g.datim, "NEW_LABEL");
    std::free(g.grid);
    // A description word replaces the description.
    r = run("f1.zor add f2.zor = o.zor Sum_of_two");
    g = read_back(path("o.zor"));
    EXPECT_STREQ(g.info, "Sum_of_two");
    std::free(g.grid);
    // One longer than a description holds loses its last words whole, told.
    std::string words;
    for (int k = 0; words.size() < 140; k++) words += (k > 0 ? "_" : "") + std::string("word") + std::to_string(k);
    std::string spaced = words;
    for (char& ch : spaced)
        if (ch == '_') ch = ' ';
    r = run("f1.zor add f2.zor = o.zor '" + spaced + "'");
    EXPECT_EQ(r.rc, 0) << r.err;
    g = read_back(path("o.zor"));
    const std::string kept = g.info;
    EXPECT_LE(kept.size(), 127u);
    EXPECT_EQ(spaced.compare(0, kept.size() + 1, kept + " "), 0) << kept;
    EXPECT_NE(r.err.find("Description of " + std::to_string(spaced.size()) + " characters cut"), std::string::npos)
        << r.err;
    std::free(g.grid);

    // The value format of text grid files from the parameter "grdfmt".
    r = run("f1.zor add '#0' = o.zor", "-r parameter=grdfmt=%8.2f");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(zor_test::slurp(path("o.zor")).find("\n    1.00\n    2.00\n"), std::string::npos);

    // A calculator function: the same as the calculator on the same grids,
    // into a copy of the first grid's record.
    r = run("thetae t.zor rh.zor = o.zor");
    EXPECT_EQ(r.rc, 0) << r.err;
    g = read_back(path("o.zor"));
    GRD_report t = read_back(path("t.zor")), rh = read_back(path("rh.zor"));
    GRD_report want = t;
    want.grid = static_cast<float*>(std::malloc(12 * sizeof(float)));
    GRD_report* list[] = {&want, &t, &rh, nullptr};
    float values[] = {M, M, M, M};
    ASSERT_EQ(GRD_math("thetae", list, values), 1);
    ASSERT_NE(g.grid, nullptr);
    for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(g.grid[i], want.grid[i]) << i;
    EXPECT_STREQ(g.units, "K");
    for (GRD_report* x : {&g, &t, &rh, &want}) std::free(x->grid);

    // The identity and the domain of a grid.
    r = run("info f1.zor");
    EXPECT_EQ(r.out,
              "12Z 15 JAN 24-500 MB Height (m)\n"
              "Model: 7 Ltype: 100 Level: 500 Var: 7 [m] Hour: 0 Grid: 2\n"
              "Proj: 2 Lat: 40.00 Lon: -100.00 NX: 4 NY: 3 DX: 1.00 DY: 1.00\n"
              "Domain: latlon::-100.000:::,40.000,-100.000,4,3,1.0000,1.0000\n");
    r = run("domain f1.zor =");
    EXPECT_EQ(r.out, "latlon::-100.000:::,40.000,-100.000,4,3,1.0000,1.0000\n");
}

// The result saved as netCDF: the file takes the grid's size (the header
// of the file read holds none), and other readers take it.
TEST_F(GrdCommand, NetcdfOutputReadsBack) {
    Result r = run("copy f1.zor = o.nc", "-r out_file=cdf");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(GRD_chktype(path("o.nc").c_str()), GRD_TYPE_CDF);
    GRD_report g = read_back(path("o.nc"));
    ASSERT_NE(g.grid, nullptr);
    for (int i = 0; i < 12; i++) EXPECT_EQ(g.grid[i], v1(i)) << i;
    std::free(g.grid);
    std::string out;
    EXPECT_EQ(zor_test::run_command(zor_test::binary_dir() + "/tests/grd_list " + path("o.nc"), &out), 0) << out;
    EXPECT_NE(out.find("NX: 4 NY: 3"), std::string::npos) << out;
    EXPECT_EQ(zor_test::run_command("/usr/bin/ncdump -h " + path("o.nc"), &out), 0) << out;
    EXPECT_NE(out.find("x = 4 ;"), std::string::npos) << out;

    // A file dated by a forecast label, as zormos writes its grid files,
    // gives no file date: the listing says so and shows no made-up one.
    std::string text = zor_test::slurp(path("f1.zor"));
    const size_t second = text.find('\n') + 1;
    text.replace(second, text.find('\n', second) - second, "24 hour GFS valid 0Z FRI 11 DEC 26");
    put("fc.zor", text);
    r = run("copy fc.zor = fc.nc", "-r out_file=cdf");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(zor_test::run_command(zor_test::binary_dir() + "/tests/grd_list " + path("fc.nc"), &out), 0) << out;
    EXPECT_EQ(out.rfind("File: " + path("fc.nc") + " Type: 11 Date: none\n", 0), 0u) << out;
    EXPECT_EQ(out.find(" 80"), std::string::npos) << out;
}

TEST_F(GrdCommand, RequestsBelongToTheirOwnWord) {
    // A file of three grids. The request joined to a word ("+" form, or "#"
    // and the grid's number) picks its grid and does not carry over to the
    // next word; the resource grid_num is the request of words without one.
    GRD_report a = make_grid(2, 1, {1, 2}, 1.0f), b = make_grid(2, 1, {10, 20}, 1.0f),
               c = make_grid(2, 1, {100, 200}, 1.0f);
    b.level = 850;
    c.level = 700;
    ASSERT_TRUE(write_file(path("three.zor"), {&a, &b, &c}, 2));
    for (GRD_report* g : {&a, &b, &c}) std::free(g->grid);
    struct Case {
        const char* words;
        const char* resources;
        int rc;
        std::vector<float> values;  // of o.zor; none: no file written
        const char* printed;
        const char* err;
    } cases[] = {
        {"three.zor+0:850:hght add three.zor = o.zor", "", 0, {11, 22}, "", ""},
        {"three.zor#2 add '#0' = o.zor", "", 0, {100, 200}, "", ""},
        {"three.zor#1 add three.zor = o.zor", "", 0, {11, 22}, "", ""},
        {"'#5' mul three.zor#2 = o.zor", "", 0, {500, 1000}, "", ""},
        {"three.zor#9 add '#0' = o.zor", "", 1, {}, "", "Grid not found in file"},
        {"three.zor#x add '#0' = o.zor", "", 1, {}, "", "Invalid grid number"},
        {"max three.zor#1", "", 0, {}, "20.000000 \n", ""},
        {"max three.zor#9", "", 1, {}, "", "Grid not found in file"},
        {"three.zor add '#0' = o.zor", "-r grid_num=2", 0, {100, 200}, "", ""},
        {"three.zor add '#0' = o.zor", "-r grid_num=#1", 0, {10, 20}, "", ""},
        {"three.zor#0 add three.zor = o.zor", "-r grid_num=2", 0, {101, 202}, "", ""},
        {"max three.zor", "-r grid_num=2", 0, {}, "200.000000 \n", ""},
    };
    for (const Case& k : cases) {
        const Result r = run(k.words, k.resources);
        EXPECT_EQ(r.rc, k.rc) << k.words << " " << k.resources << "\n" << r.err;
        EXPECT_EQ(r.out, k.printed) << k.words << " " << k.resources;
        if (k.err[0] != '\0') {
            EXPECT_NE(r.err.find(k.err), std::string::npos) << k.words << "\n" << r.err;
        }
        GRD_report g = read_back(path("o.zor"));
        EXPECT_EQ(g.grid != nullptr, !k.values.empty()) << k.words << " " << k.resources;
        if (g.grid != nullptr && !k.values.empty()) {
            EXPECT_EQ(std::vector<float>(g.grid, g.grid + 2), k.values) << k.words << " " << k.resources;
        }
        std::free(g.grid);
    }
}

TEST_F(GrdCommand, RequestJoinedToARealGribFile) {
    // The NGM file's grid 3 is surface pressure, grid 0 precipitable water.
    const std::string real = zor_test::realdata() + "/grib";
    if (!zor_test::exists(real + "/pygrib_ngm.grb")) GTEST_SKIP() << "no real data at " << real;
    // Linked into the scratch directory: the output goes beside it.
    ASSERT_EQ(symlink((real + "/pygrib_ngm.grb").c_str(), path("ngm.grb").c_str()), 0);
    Result r = run("'ngm.grb#3' add '#0' = o.zor");
    EXPECT_EQ(r.rc, 0) << r.err;
    GRD_report g = read_back(path("o.zor"));
    EXPECT_STREQ(g.info, "Surface Pressure (Pa)");
    std::free(g.grid);
    r = run("'ngm.grb#99' add '#0' = o.zor");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Grid not found in file"), std::string::npos) << r.err;
    EXPECT_FALSE(zor_test::exists(path("o.zor")));
}

TEST_F(GrdCommand, InProcessCallsReleaseTheirSlots) {
    const char* fewer[] = {"f1.zor"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(GRD_math_command(1, fewer), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GRD_math_command: At least two words are needed\n");

    if (__sanitizer_get_current_allocated_bytes == nullptr) GTEST_SKIP() << "no allocation counter in this build";
    // The slots are released before they take other grids: the same
    // command many times holds no more memory than once.
    write("big.zor", 200, 200, [](int i) { return (float)i; });
    RES_put("grid_path", dir.c_str());
    const std::string out = path("o.zor");
    const char* words[] = {"big.zor", "add", "big.zor", "=", out.c_str()};
    FLAG_set(FL_file_param, 1);
    auto once = [&] {
        testing::internal::CaptureStdout();
        EXPECT_EQ(GRD_math_command(5, words), 1);
        testing::internal::GetCapturedStdout();
    };
    once();
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 10; i++) once();
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 200000);
    for (int i = 0; i < 4; i++) GRD_free(GRD_get_grid(i));
}

}  // namespace
