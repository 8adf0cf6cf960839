// netCDF grid files: the own layout written and read back, checked by
// ncdump, netCDF4 and xarray; model files of other producers made from CDL
// by ncgen and checked against netCDF4's arrays; bad and cut files.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "grid/grd_read_internal.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using zor_test::empty_grid;

const std::string kCheck = "/usr/bin/python3 " ZOR_TEST_DATA "/grid/cdf_check.py";

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

std::string bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    char b[9];
    std::snprintf(b, sizeof b, "%08x", u);
    return b;
}

class GrdCdf : public zor_test::GridTest {
  protected:
    void TearDown() override {
        unsetenv("GRIDVAR");
        unsetenv("GRIBQP");
        GridTest::TearDown();
    }

    // Writes grids into an own-layout file of max_x by max_y points.
    bool write_cdf(const std::string& name, std::vector<GRD_report*> grids, int grid_type = 0, int max_x = 3,
                   int max_y = 2) {
        int t = GRD_TYPE_CDF;
        int fd = GRD_open(name.c_str(), 1, &t);
        if (fd < 0) return false;
        GRD_info info{};
        info.max_x = max_x;
        info.max_y = max_y;
        info.grid_type = grid_type;
        DATE_init(&info.date);
        info.date.year = 2024;
        info.date.month = 1;
        info.date.day = 15;
        info.date.hour = 12;
        bool ok = GRD_putinfo(fd, &info) == 0;
        int k = 0;
        for (GRD_report* g : grids) {
            int n = k++;
            ok = ok && GRD_write(fd, g, 0, &n) == 0;
        }
        GRD_close(fd);
        return ok;
    }

    // A classic netCDF file made by ncgen from CDL text; "" on failure.
    std::string from_cdl(const std::string& name, const std::string& cdl) {
        std::string src = put(name + ".cdl", cdl);
        std::string out = path(name + ".nc"), msg;
        if (zor_test::run_command("/usr/bin/ncgen -k classic -o " + out + " " + src + " 2>&1", &msg) != 0) {
            ADD_FAILURE() << msg;
            return "";
        }
        return out;
    }

    std::string from_cdl_file(const std::string& cdl_name) {
        return from_cdl(cdl_name, zor_test::slurp(ZOR_TEST_DATA "/grid/" + cdl_name + ".cdl"));
    }

    // Opens a file as type 11 and reads its header; -1 when either fails.
    static int open_cdf(const std::string& name, GRD_info* info = nullptr) {
        int t = GRD_TYPE_CDF;
        int fd = GRD_open(name.c_str(), 0, &t);
        GRD_info local{};
        if (fd >= 0 && GRD_getinfo(fd, info != nullptr ? info : &local) != 0) {
            GRD_close(fd);
            return -1;
        }
        return fd;
    }

    // A 3 x 2 grid with the given identity codes.
    static GRD_report identity_grid(std::vector<float> vals, int time, int level, int var) {
        GRD_report g = make_grid(3, 2, vals);
        g.time = time;
        g.level = level;
        g.var = var;
        g.ltype = 101;
        g.model = 96;
        g.type = 211;
        return g;
    }

    static std::vector<float> values(const GRD_report& g) {
        if (g.grid == nullptr) return {};
        return std::vector<float>(g.grid, g.grid + (size_t)g.domain.nx * g.domain.ny);
    }

    // The grid netCDF4 gives for VAR[index] (see cdf_check.py).
    static std::vector<float> numpy_grid(const std::string& file, const std::string& var, const std::string& index,
                                         bool flip, bool wrap = false) {
        std::string out;
        zor_test::run_command(kCheck + " grid " + file + " " + var + " " + index + (flip ? " 1" : " 0") +
                                  (wrap ? " 1" : " 0"),
                              &out);
        std::vector<float> v;
        char* p = out.data();
        char* end;
        for (float x = std::strtof(p, &end); end != p; x = std::strtof(p, &end)) {
            v.push_back(x);
            p = end;
        }
        return v;
    }
};

// ---- own layout ----

TEST_F(GrdCdf, OwnLayoutMatchesTheGoldenHeaderAndIndependentReaders) {
    // Identity codes that do not fit a short: a statistic time code, a
    // packed layer level and an edition-2 variable code.
    GRD_report a = identity_grid({1.0f / 3, -2.5e-7f, 6.02e23f, -9999, 0, 1e-38f}, 4012024, 85050, 1002003);
    GRD_report b = identity_grid({5520, 5530, 5540, 5510, 5505, 5500}, 12, 500, 7);
    std::strcpy(b.info, "500 MB Height (m)");
    std::strcpy(b.units, "m");
    // A description longer than "info" holds, and units with blanks: both
    // kept whole; "info" holds the words that fit, for its older readers.
    std::strcpy(a.info, "12 hour fcst 500 mb Precipitable water Laplacian (1e-10 kg/m^2/m^2)");
    std::strcpy(a.units, "1e-10 kg/m^2/m^2");
    const std::string a_info = "12 hour fcst 500 mb Precipitable water Laplacian";
    const std::string f = path("two.nc");
    ASSERT_TRUE(write_cdf(f, {&a, &b}));

    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/ncdump -k " + f, &out), 0);
    EXPECT_EQ(out, "classic\n");
    ASSERT_EQ(zor_test::run_command("/usr/bin/ncdump -h " + f, &out), 0);
    EXPECT_EQ(out, zor_test::slurp(ZOR_TEST_DATA "/grid/own_layout_header.cdl"));

    std::string want = "xarray ok\n";
    int k = 0;
    for (const GRD_report* g : {&a, &b}) {
        want += std::to_string(k++) + "|" + g->datim + "|" + (g == &a ? a_info : g->info) + "|" + g->units + "|" +
                g->info + "|";
        for (int v : {g->source, g->version, g->model, g->type, g->ltype, g->level, g->time, g->var, g->domain.nx,
                      g->domain.ny})
            want += std::to_string(v) + " ";
        want.back() = '|';
        for (int i = 0; i < 6; i++) want += bits(g->grid[i]) + (i < 5 ? " " : "\n");
    }
    ASSERT_EQ(zor_test::run_command(kCheck + " own " + f + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out, want);

    // Read back by the handle: the same texts, identity, projection and bits.
    GRD_info info{};
    int fd = open_cdf(f, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.grid_type, 0);
    EXPECT_EQ(info.date.year, 2024);
    EXPECT_EQ(info.date.hour, 12);
    for (int r = 0; r < 2; r++) {
        const GRD_report& w = r == 0 ? a : b;
        GRD_report g = empty_grid();
        int num = r;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
        EXPECT_STREQ(g.datim, w.datim);
        EXPECT_STREQ(g.info, w.info);
        EXPECT_STREQ(g.units, w.units);
        EXPECT_EQ(g.time, w.time);
        EXPECT_EQ(g.level, w.level);
        EXPECT_EQ(g.var, w.var);
        EXPECT_EQ(g.domain.proj, 2);
        EXPECT_EQ(g.domain.clat, 40);
        EXPECT_EQ(g.domain.clon, -100);
        EXPECT_EQ(g.domain.dx, 2.5f);
        EXPECT_EQ(std::memcmp(g.grid, w.grid, 6 * sizeof(float)), 0);
        std::free(g.grid);
    }
    GRD_close(fd);
    std::free(a.grid);
    std::free(b.grid);
}

TEST_F(GrdCdf, RecordsAreReadInAnyOrder) {
    std::vector<GRD_report> recs;
    for (int r = 0; r < 3; r++) recs.push_back(identity_grid({r + 0.5f, 1, 2, 3, 4, 5}, r, 500, 7));
    const std::string f = path("three.nc");
    ASSERT_TRUE(write_cdf(f, {&recs[0], &recs[1], &recs[2]}));
    int fd = open_cdf(f);
    ASSERT_GE(fd, 0);
    // k asked, record expected (-1: none), identity only
    struct Case {
        int k, want;
        int rep;
    } cases[] = {{2, 2, 0}, {0, 0, 0}, {1, 1, 1}, {-1, 1, 0}, {3, -1, 0}, {-2, -1, 0}, {2, 2, 1}};
    GRD_report g = empty_grid();
    for (const Case& c : cases) {
        int num = c.k;
        int res = GRD_read(fd, &g, c.rep, &num);
        if (c.want < 0) {
            EXPECT_EQ(res, -1) << c.k;
            continue;
        }
        ASSERT_EQ(res, 0) << c.k;
        EXPECT_EQ(g.time, c.want) << c.k;
        if (c.rep == 0) {
            EXPECT_EQ(num, c.want);
            EXPECT_EQ(g.grid[0], c.want + 0.5f);
        }
    }
    std::free(g.grid);
    GRD_close(fd);

    // Coordinate variables instead of the projection: the record's sizes
    // are read, its projection left as it was.
    const std::string c = path("coords.nc");
    ASSERT_TRUE(write_cdf(c, {&recs[0]}, 1));
    std::string out;
    zor_test::run_command("/usr/bin/ncdump -h " + c, &out);
    EXPECT_NE(out.find("float x_coord(grid, x, y)"), std::string::npos);
    EXPECT_EQ(out.find("lat1"), std::string::npos);
    GRD_info info{};
    fd = open_cdf(c, &info);
    EXPECT_EQ(info.grid_type, 1);
    g = empty_grid();
    g.domain.proj = 5;
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    EXPECT_EQ(g.domain.proj, 5);
    EXPECT_EQ(g.domain.nx, 3);
    EXPECT_EQ(g.domain.ny, 2);
    EXPECT_EQ(g.domain.clat, -9999);
    EXPECT_EQ(g.grid[0], 0.5f);
    std::free(g.grid);
    GRD_close(fd);
    for (auto& r : recs) std::free(r.grid);
}

TEST_F(GrdCdf, WritesThatCannotBeStoredAreRefused) {
    GRD_report g = identity_grid({1, 2, 3, 4, 5, 6}, 0, 500, 7);
    // A description of 68 characters, its unit last, and the longest
    // description and units a grid record holds: kept whole.
    const std::string sixty = std::string(39, 'x') + " Deformation (1e-05 kg/m^2/m)";
    ASSERT_EQ(sixty.size(), 68u);
    std::strcpy(g.datim, std::string(49, 'd').c_str());
    std::strcpy(g.info, sixty.c_str());
    std::strcpy(g.units, "1e-05 kg/m^2/m");
    GRD_report wide = make_grid(2, 3, {1, 2, 3, 4, 5, 6});
    const std::string f = path("w.nc");
    int t = GRD_TYPE_CDF;
    int fd = GRD_open(f.c_str(), 1, &t);
    ASSERT_GE(fd, 0);
    int k = 0;
    CaptureStderr();
    EXPECT_EQ(GRD_write(fd, &g, 0, &k), -1);  // not laid out yet
    EXPECT_EQ(lines(GetCapturedStderr()), 1);
    GRD_info info{};
    info.max_x = 3;
    info.max_y = 2;
    ASSERT_EQ(GRD_putinfo(fd, &info), 0);
    // A grid of another size and a negative record number are refused,
    // each with one message naming the file.
    for (int bad = 0; bad < 2; bad++) {
        k = bad == 1 ? -1 : 0;
        CaptureStderr();
        EXPECT_EQ(GRD_write(fd, bad == 0 ? &wide : &g, 0, &k), -1);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(lines(err), 1) << err;
        EXPECT_NE(err.find(f), std::string::npos) << err;
    }
    GRD_report longest = identity_grid({1, 2, 3, 4, 5, 6}, 0, 500, 7);
    std::strcpy(longest.info, std::string(GRD_INFO_LEN - 1, 'i').c_str());
    std::strcpy(longest.units, std::string(GRD_UNITS_LEN - 1, 'u').c_str());
    k = 0;
    EXPECT_EQ(GRD_write(fd, &g, 0, &k), 0);
    k = 1;
    EXPECT_EQ(GRD_write(fd, &longest, 0, &k), 0);
    GRD_close(fd);

    fd = open_cdf(f);
    for (const GRD_report* w : {&g, &longest}) {
        GRD_report r = empty_grid();
        int num = w == &g ? 0 : 1;
        ASSERT_EQ(GRD_read(fd, &r, 0, &num), 0);
        EXPECT_STREQ(r.info, w->info);
        EXPECT_STREQ(r.units, w->units);
        EXPECT_STREQ(r.datim, w->datim);
        EXPECT_EQ(values(r), values(*w));
        std::free(r.grid);
    }
    GRD_close(fd);
    std::free(longest.grid);
    std::free(g.grid);
    std::free(wide.grid);
}

// The head of an own-layout CDL file with the given declarations.
std::string own_cdl(const std::string& dims, const std::string& vars, const std::string& data,
                    const std::string& globals = "\t\t:grid_type = 0s ;\n\t\t:year = 1999s ;\n") {
    return "netcdf f {\ndimensions:\n\tgrid = UNLIMITED ;\n" + dims + "variables:\n" + vars +
           "\n// global attributes:\n" + globals + "data:\n" + data + "}\n";
}

const std::string kDims = "\tx = 3 ;\n\ty = 2 ;\n\tstring_len = 50 ;\n";

TEST_F(GrdCdf, FilesOfOtherWritersRead) {
    // Identity stored as shorts and no "proj": the model decides the
    // projection. Record 0 is a 2 x 2 grid inside the 3 x 2 layout, so the
    // array of record 1 replaces it.
    const std::string vars =
        "\tfloat values(grid, x, y) ;\n\tchar datim(grid, string_len) ;\n\tshort model(grid) ;\n"
        "\tshort var(grid) ;\n\tshort nx(grid) ;\n\tshort ny(grid) ;\n\tfloat lat1(grid) ;\n";
    // Record 2 holds NaN (a common fill) and infinities: missing values.
    const std::string data =
        " values = 1, 2, 3, 4, 0, 0, 11, 12, 13, 14, 15, 16, NaNf, 22, -Infinityf, 24, Infinityf, 26 ;\n"
        " datim = \"12Z 1 JAN 99\", \"00Z 2 JAN 99\", \"00Z 3 JAN 99\" ;\n"
        " model = 12, 5, 5 ;\n var = 7, 11, 11 ;\n nx = 2, 3, 3 ;\n ny = 2, 2, 2 ;\n lat1 = 40, 60, 60 ;\n";
    const std::string f = from_cdl("shorts", own_cdl(kDims, vars, data));
    GRD_info info{};
    int fd = open_cdf(f, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.year, 1999);
    struct Case {
        int k, proj, var, nx;
        std::vector<float> vals;
    } cases[] = {{0, 2, 7, 2, {1, 2, 3, 4}},
                 {1, 1, 11, 3, {11, 12, 13, 14, 15, 16}},
                 {0, 2, 7, 2, {1, 2, 3, 4}},
                 {2, 1, 11, 3, {-9999, 22, -9999, 24, -9999, 26}}};
    GRD_report g = empty_grid();
    // Parameters of a grid read before do not stay: a file without them
    // means none.
    g.domain.param[0] = 45;
    for (const Case& c : cases) {
        int num = c.k;
        GRD_report id = empty_grid();
        ASSERT_EQ(GRD_read(fd, &id, 1, &num), 0);
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
        EXPECT_EQ(g.domain.proj, c.proj);
        EXPECT_EQ(g.domain.param[0], -9999);
        EXPECT_EQ(g.var, c.var);
        EXPECT_EQ(g.domain.nx, c.nx);
        EXPECT_EQ(values(g), c.vals);
        EXPECT_STREQ(g.info, "");
    }
    std::free(g.grid);
    GRD_close(fd);
}

// Files written before the units and the whole description were kept
// read as they did: the description from "info", no units. Where a file
// has the description, it is read; a record whose description is empty
// takes its "info".
TEST_F(GrdCdf, UnitsAndDescriptionsOfEveryLayoutRead) {
    const std::string base = "\tfloat values(grid, x, y) ;\n\tshort nx(grid) ;\n\tshort ny(grid) ;\n"
                             "\tchar info(grid, string_len) ;\n";
    const std::string data =
        " values = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;\n nx = 3, 3 ;\n ny = 2, 2 ;\n"
        " info = \"Surface Temperature (F)\", \"Surface Dew point\" ;\n";
    const std::string dims = kDims + "\tunits_len = 40 ;\n\tdesc_len = 128 ;\n";
    const std::string both = "\tchar units(grid, units_len) ;\n\tchar description(grid, desc_len) ;\n";
    const struct {
        std::string name, cdl;
        const char* info[2];
        const char* units[2];
    } cases[] = {
        {"before", own_cdl(kDims, base, data), {"Surface Temperature (F)", "Surface Dew point"}, {"", ""}},
        {"now", own_cdl(dims, base + both, data + " units = \"F\", \"1e-05 K/m\" ;\n description = \"Surface "
                                                   "Temperature of the whole analysis (F)\", \"\" ;\n"),
         {"Surface Temperature of the whole analysis (F)", "Surface Dew point"},
         {"F", "1e-05 K/m"}},
        // Units written with blanks around them are the unit they surround.
        {"padded", own_cdl(dims, base + both, data + " units = \"  K  \", \"\t1e-05 K/m \" ;\n description = "
                                                      "\"\", \"\" ;\n"),
         {"Surface Temperature (F)", "Surface Dew point"},
         {"K", "1e-05 K/m"}},
    };
    for (const auto& c : cases) {
        const std::string f = from_cdl(c.name, c.cdl);
        ASSERT_FALSE(f.empty());
        int fd = open_cdf(f);
        ASSERT_GE(fd, 0) << c.name;
        for (int k = 0; k < 2; k++) {
            GRD_report g = empty_grid();
            int num = k;
            ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << c.name;
            EXPECT_STREQ(g.info, c.info[k]) << c.name;
            EXPECT_STREQ(g.units, c.units[k]) << c.name;
            std::free(g.grid);
        }
        GRD_close(fd);
    }
    // A units text laid out otherwise is refused with the file's header.
    const std::string f = from_cdl("bad", own_cdl(kDims, base + "\tchar units(grid, string_len) ;\n", data));
    CaptureStderr();
    int t = GRD_TYPE_CDF;
    int fd = GRD_open(f.c_str(), 0, &t);
    GRD_info info{};
    EXPECT_EQ(fd < 0 ? -1 : GRD_getinfo(fd, &info), -1);
    GRD_close(fd);
    EXPECT_NE(GetCapturedStderr().find("Variable units is not laid out as (grid, units_len)"), std::string::npos);
}

TEST_F(GrdCdf, MalformedFilesFailWithOneWarning) {
    const std::string full =
        "\tfloat values(grid, x, y) ;\n\tshort nx(grid) ;\n\tshort ny(grid) ;\n";
    const std::string data = " values = 1, 2, 3, 4, 5, 6 ;\n nx = %NX ;\n ny = 2 ;\n";
    auto with_nx = [&](const char* nx) {
        std::string d = data;
        d.replace(d.find("%NX"), 3, nx);
        return d;
    };
    struct Case {
        std::string name, cdl;
    } cases[] = {
        {"yx", own_cdl(kDims, "\tfloat values(grid, y, x) ;\n\tshort nx(grid) ;\n\tshort ny(grid) ;\n", with_nx("3"))},
        {"nx4", own_cdl(kDims, full, with_nx("4"))},
        {"nx0", own_cdl(kDims, full, with_nx("0"))},
        {"nogt", own_cdl(kDims, full, with_nx("3"), "\t\t:year = 1999s ;\n")},
        {"nox", own_cdl("\ty = 2 ;\n\tstring_len = 50 ;\n", "\tfloat values(grid, y) ;\n", " values = 1, 2 ;\n")},
        {"datim", own_cdl(kDims, full + "\tchar datim(grid) ;\n", with_nx("3") + " datim = \"a\" ;\n")},
        {"novalues", own_cdl(kDims, "\tshort nx(grid) ;\n", " nx = 3 ;\n")},
        {"geometry", own_cdl(kDims, full + "\tfloat lat1(grid) ;\n\tfloat lon1(grid) ;\n\tfloat dx(grid) ;\n",
                             with_nx("3") + " lat1 = 95 ;\n lon1 = -500 ;\n dx = -2.5 ;\n")},
    };
    for (const Case& c : cases) {
        std::string f = from_cdl(c.name, c.cdl);
        ASSERT_FALSE(f.empty());
        CaptureStderr();
        int t = GRD_TYPE_CDF;
        int fd = GRD_open(f.c_str(), 0, &t);
        GRD_info info{};
        GRD_report g = empty_grid();
        int res = fd < 0 ? -1 : GRD_getinfo(fd, &info);
        if (res == 0) {
            int num = 0;
            res = GRD_read(fd, &g, 0, &num);
        }
        GRD_close(fd);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(res, -1) << c.name;
        EXPECT_EQ(lines(err), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(f), std::string::npos) << err;
        if (c.name == "geometry") {
            EXPECT_NE(err.find("Invalid grid geometry (centre 95 -500"), std::string::npos) << err;
        }
        EXPECT_EQ(g.grid, nullptr);
    }
}

// Prefixes of a valid file are refused by the open (the caller reports it),
// fail their read with one warning naming the file, or read the grid
// written. Every length at both ends; in between (variable definitions
// alike) every 11th, which still meets every alignment, as each open costs
// milliseconds under the sanitizers.
TEST_F(GrdCdf, CutFilesFailCleanly) {
    GRD_report w = identity_grid({1, 2, 3, 4, 5, 6}, 12, 500, 7);
    ASSERT_TRUE(write_cdf(path("whole.nc"), {&w}));
    const std::string c = zor_test::slurp(path("whole.nc"));
    int reads = 0;
    for (size_t len = 0; len < c.size(); len += len < 160 || len + 160 > c.size() ? 1 : 11) {
        std::string p = put("cut.nc", c.substr(0, len));
        CaptureStderr();
        int t = GRD_TYPE_CDF;
        int fd = GRD_open(p.c_str(), 0, &t);
        GRD_report g = empty_grid();
        int res = -1;
        GRD_info info{};
        if (fd >= 0 && GRD_getinfo(fd, &info) == 0) {
            int num = 0;
            res = GRD_read(fd, &g, 0, &num);
        }
        GRD_close(fd);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(ncopts, NC_VERBOSE);
        if (fd < 0) {
            EXPECT_EQ(err, "") << len;
        } else if (res == 0) {
            reads++;
            EXPECT_EQ(values(g), values(w)) << len;
        } else {
            EXPECT_EQ(lines(err), 1) << len << ": " << err;
            EXPECT_NE(err.find(p), std::string::npos) << err;
        }
        std::free(g.grid);
    }
    EXPECT_EQ(reads, 0);
    std::free(w.grid);
}

TEST_F(GrdCdf, EveryOpenLeavesTheLibraryReportingWithoutEnding) {
    GRD_report w = identity_grid({1, 2, 3, 4, 5, 6}, 0, 500, 7);
    ASSERT_TRUE(write_cdf(path("ok.nc"), {&w}));
    put("text.nc", "not a netCDF file at all\n");
    for (const std::string& name : {path("ok.nc"), path("absent.nc"), path("text.nc")}) {
        ncopts = NC_FATAL | NC_VERBOSE;
        int t = GRD_TYPE_CDF;
        int fd = GRD_open(name.c_str(), 0, &t);
        EXPECT_EQ(ncopts, NC_VERBOSE) << name;
        EXPECT_EQ(fd >= 0, name == path("ok.nc"));
        GRD_close(fd);
    }
    std::free(w.grid);
}

// ---- model files ----

struct ModelGrid {
    int k;
    int var, ltype, level, time, source;
    const char* var_name;  // variable and leading indices of the grid
    const char* index;
};

TEST_F(GrdCdf, ModelFileOfSingleLevelsAndLevels) {
    const std::string f = from_cdl_file("model_eta72");
    ASSERT_FALSE(f.empty());
    GRD_info info{};
    int fd = open_cdf(f, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->itype, 113);
    EXPECT_EQ(info.date.year, 1996);
    EXPECT_EQ(info.date.month, 5);
    const ModelGrid grids[] = {
        {0, 102, 10, 500, 72, 7, "Z", "-"},
        {1, 104, 10, 500, 0, 7, "T", "0"},
        {2, 104, 10, 850, 0, 7, "T", "1"},
        {3, 0, 0, 0, 0, 0, "precip", "-"},  // a first value of 1e36: no data
    };
    GRD_report g = empty_grid();
    for (const ModelGrid& m : grids) {
        int num = m.k;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << m.k;
        EXPECT_EQ(g.var, m.var) << m.k;
        EXPECT_EQ(g.ltype, m.ltype) << m.k;
        EXPECT_EQ(g.level, m.level) << m.k;
        EXPECT_EQ(g.time, m.time) << m.k;
        EXPECT_EQ(g.source, m.source) << m.k;
        EXPECT_EQ(g.model, 84);
        EXPECT_EQ(g.type, 1);
        // Latitudes from the south: the first file row is the last one.
        EXPECT_EQ(g.domain.proj, 2);
        EXPECT_EQ(g.domain.nx, 4);
        EXPECT_EQ(g.domain.ny, 3);
        EXPECT_EQ(g.domain.clat, 35);
        EXPECT_EQ(g.domain.dy, 5);
        EXPECT_EQ(g.domain.clon, -92.5f);
        EXPECT_EQ(values(g), numpy_grid(f, m.var_name, m.index, true)) << m.k;
        // A value above 1e30 is missing, and so are NaN and the infinities.
        const std::vector<float> v = values(g);
        const long missing[] = {1, 1, 2, 1};
        EXPECT_EQ(std::count(v.begin(), v.end(), -9999.0f), missing[m.k]) << m.k;
        if (m.k == 0) {
            EXPECT_EQ(g.grid[6], -9999);
        }
    }
    int num = 4;
    EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
    std::free(g.grid);
    GRD_close(fd);
}

TEST_F(GrdCdf, ModelFileKindsVariablesAndTimes) {
    const std::string f = from_cdl_file("model_global");
    ASSERT_FALSE(f.empty());
    // Without GRIDVAR: Ptrop (0, 1) and precip (2, 3); with it "myvar"
    // comes first (0 to 3, time index times levels plus level index).
    struct Case {
        const char* gridvar;
        ModelGrid grid;
        int kind;  // the file's kind after the read
    } cases[] = {
        {nullptr, {0, 101, 7, 0, 0, 7, "Ptrop", "0,0"}, 41},
        {nullptr, {3, 50, 1, 0, 18, 7, "precip", "0,1"}, 40},
        // An earlier variable after a later one starts the list again.
        {nullptr, {1, 101, 7, 0, 12, 7, "Ptrop", "0,1"}, 41},
        {"myvar", {1, 0, 10, 700, 0, 7, "myvar", "0,0,1"}, 40},
        {"myvar", {2, 0, 10, 300, 12, 7, "myvar", "0,1,0"}, 40},
        {"myvar", {5, 101, 7, 0, 12, 7, "Ptrop", "0,1"}, 41},
    };
    setenv("GRIBQP", "6", 1);
    for (const Case& c : cases) {
        if (c.gridvar != nullptr)
            setenv("GRIDVAR", c.gridvar, 1);
        else
            unsetenv("GRIDVAR");
        int fd = open_cdf(f);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, 40);
        GRD_report g = empty_grid();
        // Reached in order up to the grid, then once more directly.
        for (int k = 0; k <= c.grid.k; k++) {
            int num = k;
            ASSERT_EQ(GRD_read(fd, &g, 1, &num), 0) << k;
        }
        if (c.grid.k == 1 && c.gridvar == nullptr) {
            int num = 3;
            ASSERT_EQ(GRD_read(fd, &g, 1, &num), 0);
        }
        int num = c.grid.k;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << c.grid.k;
        const ModelGrid& m = c.grid;
        EXPECT_EQ(g.var, m.var) << m.k;
        EXPECT_EQ(g.ltype, m.ltype) << m.k;
        EXPECT_EQ(g.level, m.level) << m.k;
        EXPECT_EQ(g.time, m.time) << m.k;
        EXPECT_EQ(g.model, 96);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, c.kind);
        // Latitudes from the north: rows as in the file, spacing positive.
        EXPECT_EQ(g.domain.clat, 47.5f);
        EXPECT_EQ(g.domain.dy, 5);
        EXPECT_EQ(g.domain.dx, 10);
        EXPECT_EQ(values(g), numpy_grid(f, m.var_name, m.index, false)) << m.k;
        if (m.var == 0) {
            EXPECT_STREQ(g.info, "My variable (furlongs)");
        }
        // Labelled from the reference time 06Z 29 FEB 2024.
        struct tm tm{};
        tm.tm_year = 124;
        tm.tm_mon = 1;
        tm.tm_mday = 29;
        tm.tm_hour = 6;
        char label[DATE_LABEL_LEN];
        DATE_make_label_for(g.time, 96, DATE_num_sec_tm(&tm), label);
        EXPECT_STREQ(g.datim, label);
        EXPECT_EQ(g.date.year * 1000000 + g.date.month * 10000 + g.date.day * 100 + g.date.hour, 2024022906);
        std::free(g.grid);
        num = c.gridvar == nullptr ? 4 : 8;
        EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
        GRD_close(fd);
    }
}

TEST_F(GrdCdf, ModelFileWithTheWrapColumn) {
    const std::string f = from_cdl_file("model_wrap");
    ASSERT_FALSE(f.empty());
    GRD_info info{};
    int fd = open_cdf(f, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.year, 2024);
    EXPECT_EQ(info.date.day, 15);
    EXPECT_EQ(info.date.hour, 12);
    GRD_report g = empty_grid();
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    EXPECT_EQ(g.type, 11);
    EXPECT_EQ(g.time, 84);
    EXPECT_EQ(g.domain.nx, 73);
    EXPECT_EQ(g.domain.clon, 180);
    EXPECT_EQ(g.domain.clat, 0);
    EXPECT_EQ(values(g), numpy_grid(f, "Z", "0,0", true, true));
    std::free(g.grid);
    GRD_close(fd);
}

TEST_F(GrdCdf, ModelVariablesThatAreNoGridsAreRefused) {
    std::string dims, names;
    for (int i = 0; i < 9; i++) {
        std::string d = "d";
        d += std::to_string(i);
        dims += "\t" + d + " = 1 ;\n";
        names += d + ", ";
    }
    const std::string head = "netcdf m {\ndimensions:\n\tlat = 2 ;\n\tlon = 2 ;\n" + dims + "variables:\n";
    const std::string tail = "// global attributes:\n\t\t:title = \"x\" ;\n}\n";
    const std::string files[] = {
        head + "\tfloat T(" + names + "lat, lon) ;\n" + tail,
        head + "\tfloat T(lon, lat) ;\n" + tail,
        head + "\tfloat T(lat) ;\n" + tail,
    };
    int i = 0;
    for (const std::string& cdl : files) {
        const std::string f = from_cdl("bad" + std::to_string(i++), cdl);
        int fd = open_cdf(f);
        ASSERT_GE(fd, 0);
        GRD_report g = empty_grid();
        int num = 0;
        CaptureStderr();
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(lines(err), 1) << err;
        EXPECT_NE(err.find(f), std::string::npos) << err;
        GRD_close(fd);
    }
}

}  // namespace

// Coordinates that give a model grid no spacing (two equal latitudes or
// longitudes, or two closer than any grid's points, which no grid file
// could write back) or none at all are refused as the system's own files
// refuse such a grid, with one warning naming the file; the file's sound
// grids are read.
TEST_F(GrdCdf, ModelCoordinatesWithoutSpacingAreRefused) {
    const struct {
        const char* lat;
        const char* lon;
        bool read;
    } cases[] = {
        {"50, 45", "0, 10, 20", true},
        {"45, 45", "0, 10, 20", false},
        {"50, 45", "10, 10, 20", false},
        {"50, 45", "NaNf, 10, 20", false},
        {"1e-30, 2e-30", "0, 10, 20", false},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string cdl = std::string("netcdf m {\ndimensions:\n\tlat = 2 ;\n\tlon = 3 ;\nvariables:\n") +
                                "\tfloat lat(lat) ;\n\tfloat lon(lon) ;\n\tfloat T(lat, lon) ;\n" +
                                "// global attributes:\n\t\t:title = \"x\" ;\ndata:\n lat = " + c.lat + " ;\n lon = " +
                                c.lon + " ;\n T = 1, 2, 3, 4, 5, 6 ;\n}\n";
        const std::string f = from_cdl("spacing" + std::to_string(i++), cdl);
        int fd = open_cdf(f);
        ASSERT_GE(fd, 0) << c.lat << " / " << c.lon;
        GRD_report g = empty_grid();
        int num = 0;
        CaptureStderr();
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), c.read ? 0 : -1) << c.lat << " / " << c.lon;
        std::string err = GetCapturedStderr();
        if (c.read) {
            EXPECT_EQ(g.domain.dx, 10);
            EXPECT_EQ(g.domain.dy, 5);
        } else {
            EXPECT_EQ(lines(err), 1) << err;
            EXPECT_NE(err.find("Invalid grid geometry"), std::string::npos) << err;
            EXPECT_NE(err.find(f), std::string::npos) << err;
        }
        std::free(g.grid);
        GRD_close(fd);
    }
}
