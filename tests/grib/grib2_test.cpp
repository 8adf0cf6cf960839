// GRIB edition-2 fields: identification, grid definition templates,
// product definition templates and the parameter table "grib2_var.lup".
// Hand-made messages are built octet by octet here; fields of every
// product template and a three-field message come from
// tests/data/grib/make_grib.py (python3-eccodes); real files and those
// fixtures are checked against ecCodes by tests/data/grib/grib2_oracle.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tools.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "tests/common/grid_fixture.h"
#include "tests/grib/grib2_build.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using zor_test::empty_grid;
using namespace zor_test::grib2;

namespace {

// Ends with a slash, so a file name is appended directly. Tests that need these files check for
// them first and then skip, or run on the fixtures alone.
const std::string kReal = zor_test::realdata() + "/grib/";

// The real files with edition-2 messages.
const char* const kRealFiles[] = {
    "gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2",
    "gribrs_MRMS_PrecipFlag_00.00_20260219-042400.grib2",
    "gribrs_gdas.t12z.pgrb2.0p25.f000.46.grib2",
    "cfgrib_regular_ll_msl.grib",
    "cfgrib_cfrzr_and_cprat.grib",
    "pygrib_regular_latlon_surface.grib2",
    "pygrib_scanning_mode.grib2",
    "pygrib_scanning_mode_with_bitmap.grib2",
    "ncl_wafsgfs_L_t06z_intdsk60.grib2",
    "pygrib_eta.grb",
    "pyiem_hrrr_srad.grib2",
    "pygrib_no-radius-shapeOfEarth-7.grb2",
    "pygrib_ngm.grb",
    "pygrib_dspr.temp.bin",
    "cfgrib_ds.waveh.5.grib",
    "pygrib_flux.grb",
    "pyiem_cfstmpk.grib2",
};

// A named function rather than a bare find(), so that EXPECT_PRED2 can take it as a predicate and
// print both strings when the check fails.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One file stands for the whole set: where it is present, the tests take every other name in
// kRealFiles to be present too.
bool have_real() { return zor_test::exists(kReal + "pygrib_eta.grb"); }

std::string tool(const std::string& name) { return zor_test::binary_dir() + "/tests/" + name; }

// Opened in binary mode so that each octet survives unchanged. A file that cannot be opened gives
// an empty string, not an error.
std::string slurp_bin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// Adds to the grid fixture the steps most tests here share: identify() reads one product of a
// file, read_message() does the same for a message built in memory, and table() replaces the
// parameter table. The decoder's own state outlives each read, which the tests use through
// grib_state().
class Grib2 : public zor_test::GridTest {
  protected:
    // Directory of the generated files, shared by all tests of the suite so that the Python script
    // runs once. Empty means not made yet.
    static std::string fixtures;

    static void TearDownTestSuite() {
        if (!fixtures.empty()) std::filesystem::remove_all(fixtures);
        // Cleared so that a repeated run of the suite in the same process makes the files again
        // instead of naming a directory that is gone.
        fixtures.clear();
    }

    // A fixture made with python3-eccodes; they are made on first use.
    static std::string fix(const std::string& name) {
        if (fixtures.empty()) {
            // Set before the script runs, so a script that fails is reported by the first test
            // that asks and is not started again by the later ones.
            fixtures = zor_test::make_temp_dir("zor_grib2_fix_");
            std::string out;
            const std::string cmd =
                "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/make_grib.py --edition2 " + fixtures + " 2>&1";
            // EXPECT, because a fatal ASSERT returns without a value and cannot stand in a
            // function that returns a string.
            EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << out;
        }
        return fixtures + "/" + name;
    }

    // Product k of a file, identity only; the result of the read.
    static int identify(const std::string& path, GRD_report* g, int k = 0) {
        // Opens the file, has GRD_getinfo go through it, then reads product k with the identity
        // flag of 1. The -2 for a file that cannot be opened or listed is kept apart from the -1
        // that the tests expect when GRD_read refuses a product.
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(path.c_str(), 0, &t);
        GRD_info info{};
        if (fd < 0 || GRD_getinfo(fd, &info) != 0) return -2;
        int num = k;
        const int r = GRD_read(fd, g, 1, &num);
        GRD_close(fd);
        return r;
    }

    // One message read, with what was printed on standard error.
    int read_message(const std::string& name, const std::string& msg, GRD_report* g, std::string* err = nullptr) {
        // The scratch name matters to the callers: the decoder's messages begin with it, as in
        // "bad.grb2, product 0: ", and the tests look for that text.
        const std::string p = put(name, msg);
        // The capture must be ended before anything returns, so the read stands alone between the
        // two calls and the text is fetched even when the caller does not want it.
        CaptureStderr();
        const int r = identify(p, g);
        const std::string e = GetCapturedStderr();
        if (err != nullptr) *err = e;
        return r;
    }

    // A parameter table in the scratch directory, made the file_path.
    void table(const std::string& text) {
        put("grib2_var.lup", text);
        // Once file_path names the scratch directory, variable.lup is looked for there too, and
        // the names in the table get their numbers from it. Overwriting lets one test call table()
        // twice.
        std::filesystem::copy_file(ZOR_SOURCE_DIR "/etc/variable.lup", path("variable.lup"),
                                   std::filesystem::copy_options::overwrite_existing);
        RES_put("file_path", dir.c_str());
    }
};

std::string Grib2::fixtures;

// Every field of every message of a file, walked at the decoder as the
// grid-file layer walks multi-field messages, printed as grib_dump prints
// products.
std::string walk_fields(const std::string& path, int* fields) {
    // Two loops: the outer one goes from message to message by file offset, the inner one from
    // field to field within a message. The fields argument is set only when the file could be
    // opened and listed, so callers start their count at 0.
    int t = GRD_TYPE_GRIB;
    const int fd = GRD_open(path.c_str(), 0, &t);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) return "";
    FILE* f = GRD_get_gfile(fd)->file;
    std::ostringstream out;
    long pos = 0;
    int k = 0;
    GRD_report g = empty_grid();
    for (;;) {
        std::fseek(f, pos, SEEK_SET);
        if (GRIB_header(fd) < 0) break;
        // The offset of the following message is kept before the inner loop moves the file
        // position through the sections of this one.
        const long next = GRIB_next(fd, 0);
        for (;;) {
            // The report is used again for each field. Setting these to missing first makes a
            // value the decoder leaves alone print as -9999 instead of as the earlier field's
            // value.
            g.time = g.ltype = g.level = g.var = g.model = -9999;
            if (GRIB_read_field(fd, &g, 1) < 1) break;
            const Domain& d = g.domain;
            char line[600];
            std::snprintf(line, sizeof line,
                          "Product %d:\n  source %d model %d grid %d version %d date %04d-%02d-%02d %02d:%02d time %d "
                          "ltype %d level %d var %d units %s\n  domain proj %d nx %d ny %d dx %.6f dy %.6f clat %.6f "
                          "clon %.6f\n",
                          k++, g.source, g.model, g.type, g.version, g.date.year, g.date.month, g.date.day, g.date.hour,
                          g.date.min, g.time, g.ltype, g.level, g.var, g.units, d.proj, d.nx, d.ny, d.dx, d.dy, d.clat,
                          d.clon);
            out << line;
            // After a field this is the number of the section that follows its data, or a value
            // outside 1 to 7 when the message has ended.
            const int sect = GRIB_get_sect();
            if (sect < 1 || sect > 7) break;
            // The decoder has already taken that section's header, four octets of length and one
            // of number. Stepping back over these five lets the next GRIB_read_field start at the
            // header again.
            std::fseek(f, -5, SEEK_CUR);
        }
        // An offset that does not advance ends the walk; without this test the loop would read the
        // same message for ever.
        if (next <= pos) break;
        pos = next;
    }
    GRD_close(fd);
    *fields = k;
    return out.str();
}

// ---- grid definitions ----

TEST_F(Grib2, GridDefinitionTemplates) {
    // One grid definition section with the domain and the decoder state it must give. The last
    // five numbers are the grid code, the signs of the y and x scan, whether columns are
    // consecutive, and whether alternate rows run backwards.
    struct Case {
        const char* what;
        std::string grid;
        int proj, nx, ny;
        float dx, dy, clat, clon;
        int code, ydir, xdir, col_major, xalt;
    };
    // Angles are in millionths of a degree. The centre is midway between first and last point: 0
    // to 359.5 gives 179.75. In the scan octet 0x40 is south to north, 0x80 east to west, 0x20
    // consecutive columns and 0x10 alternating rows, so 0x60 sets ydir 1 and col_major 1. A
    // thinned grid has all ones for its row length and takes nx from its longest row: rows of 4, 6
    // and 5 over 5 degrees give nx 6 and dx 5 / (6 - 1) = 1.
    const Case cases[] = {
        {"global from 90 N", kGlobal, 2, 720, 361, 0.5f, 0.5f, 0, 179.75f, 9007205, -1, 1, 0, 0},
        {"global from 90 S", latlon(720, 361, -90000000, 0, 90000000, 359500000, 0x40), 2, 720, 361, 0.5f, 0.5f, 0,
         179.75f, 9367205, 1, 1, 0, 0},
        {"east to west", latlon(3, 2, 41000000, -98000000, 40000000, -100000000, 0x80), 2, 3, 2, 1, 1, 40.5f, -99,
         4270010, -1, -1, 0, 0},
        {"columns consecutive", latlon(2, 3, 0, 0, 2000000, 1000000, 0x60), 2, 2, 3, 1, 1, 1, 0.5f, 10, 1, 1, 1, 0},
        {"rows alternating, 0x02 no direction", latlon(2, 3, 2000000, 0, 0, 1000000, 0x12), 2, 2, 3, 1, 1, 1, 0.5f, 10,
         -1, 1, 0, 1},
        {"thinned, one-octet rows", latlon(0xFFFFFFFF, 3, 0, 0, 2000000, 5000000, 0x40, {4, 6, 5}), 2, 6, 3, 1, 1, 1,
         2.5f, 10, 1, 1, 0, 0},
        {"thinned, two-octet rows", latlon(0xFFFFFFFF, 2, 0, 0, 1000000, 300000000, 0x40, {301, 2}, 2), 2, 301, 2, 1,
         1, 0.5f, 150, 3010, 1, 1, 0, 0},
        {"Lambert 93 x 65", lambert(93, 65, 12190000, 226541000, 265000000, 81270500, 25000000, 25000000), 4, 93, 65,
         0.812705f, 0.812705f, 40.607f, -100.553f, 301230981, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GRD_report g = empty_grid();
        ASSERT_EQ(read_message("grid.grb2", field(c.grid, product(0).s), &g), 0);
        const Domain& d = g.domain;
        EXPECT_EQ(d.proj, c.proj);
        EXPECT_EQ(d.nx, c.nx);
        EXPECT_EQ(d.ny, c.ny);
        EXPECT_NEAR(d.dx, c.dx, 1e-6);
        EXPECT_NEAR(d.dy, c.dy, 1e-6);
        // The Lambert centre is worked out through the projection and compared with rounded
        // values, so it is allowed 0.05 degrees; a latitude/longitude centre is a plain mean and
        // must agree to 0.00001.
        EXPECT_NEAR(d.clat, c.clat, c.proj == 4 ? 0.05 : 1e-5);
        EXPECT_NEAR(d.clon, c.clon, c.proj == 4 ? 0.05 : 1e-5);
        // The decoder's shared state, as the last read left it. It has to be looked at before
        // another message is read.
        const GribState& s = grib_state();
        EXPECT_EQ(g.type, c.code);
        EXPECT_EQ(s.ydir, c.ydir);
        EXPECT_EQ(s.xdir, c.xdir);
        EXPECT_EQ(s.col_major, c.col_major);
        EXPECT_EQ(s.xalt, c.xalt);
        // The expected flag comes from the label: a case whose text begins with "thinned" must set
        // it. Keep that prefix when adding or renaming cases.
        EXPECT_EQ(s.thin, std::strncmp(c.what, "thinned", 7) == 0 ? 1 : 0);
    }
    // The thinned rows as listed; a regular grid read after them is not
    // thinned.
    const std::string thin_then_regular =
        message(identification() + latlon(0xFFFFFFFF, 3, 0, 0, 2000000, 5000000, 0x40, {4, 6, 5}) + product(0).s +
                data_sections()) +
        field(kGlobal, product(0).s);
    // Both messages are in one file, so the second read starts from the state the thinned grid
    // left behind.
    const std::string p = put("two.grb2", thin_then_regular);
    GRD_report g = empty_grid();
    ASSERT_EQ(identify(p, &g, 0), 0);
    EXPECT_EQ(grib_state().thin_rows, (std::vector<int>{4, 6, 5}));
    ASSERT_EQ(identify(p, &g, 1), 0);
    EXPECT_EQ(grib_state().thin, 0);
    EXPECT_TRUE(grib_state().thin_rows.empty());
    EXPECT_EQ(g.domain.nx, 720);
}

TEST_F(Grib2, UnlistedGridTemplateAndMapDomainKept) {
    // A Gaussian grid: identity, a domain of missing fields and a code of
    // its template and row length.
    Sect gauss(3, 72);
    // Sect::u(octet, value, length) writes a big-endian number at an octet counted from 1, as in
    // the GRIB tables. Here octets 13-14 hold the template number, 40, and 31-34 and 35-38 the
    // points along a row and a column.
    gauss.u(13, 40, 2).u(31, 192, 4).u(35, 94, 4);
    GRD_report g = empty_grid();
    // Values that a domain of missing fields cannot have, so that a read which leaves the caller's
    // domain alone is noticed.
    g.domain.proj = 2;
    g.domain.nx = 5;
    ASSERT_EQ(read_message("gauss.grb2", field(gauss.s, product(0).s), &g), 0);
    Domain missing;
    DOM_init(&missing);
    EXPECT_EQ(std::memcmp(&g.domain, &missing, sizeof missing), 0);
    // The code still tells such grids apart: its leading 40 is the template number. Source and
    // level type below show that the product is decoded although its grid has no domain.
    EXPECT_EQ(g.type, 400001900);
    EXPECT_EQ(g.source, 7);
    EXPECT_EQ(g.ltype, 100);
    // A template number whose code would not fit an int: no code.
    Sect big(3, 40);
    big.u(13, 65000, 2).u(31, 10, 4).u(35, 10, 4);
    ASSERT_EQ(read_message("big.grb2", field(big.s, product(0).s), &g), 0);
    EXPECT_EQ(g.type, -9999);

    // Projecting a grid leaves the current map domain as it was.
    Domain map;
    // A polar stereographic style of setup is not needed for the grid itself; this map merely has
    // to differ from the Lambert grid read below, so that a map domain overwritten by the
    // projection step shows up in the comparison.
    DOM_init(&map);
    map.proj = 1;
    map.plat = 90;
    map.plon = -105;
    map.clat = 45;
    map.clon = -100;
    map.dx = map.dy = 0.5f;
    map.nx = map.ny = 40;
    MAP_domain(&map);
    Domain before, after;
    // Taken back from the map layer, not copied from the local variable, so that both sides of the
    // comparison hold the domain in the form MAP_domain stored it.
    MAP_get_domain(&before);
    ASSERT_EQ(read_message("lambert.grb2",
                           field(lambert(93, 65, 12190000, 226541000, 265000000, 81270500, 25000000, 25000000),
                                 product(0).s),
                           &g),
              0);
    MAP_get_domain(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(Grib2, SectionsAndGridsThatCannotBeTakenAreRefused) {
    // Sixty octets that name template 0, whose fields reach octet 72: the length must be checked
    // before the template's later octets are read.
    Sect short3(3, 60);
    short3.u(13, 0, 2);
    // A message that must be refused and a part of the text that says why. Cases about the grid
    // leave out the last member and get the plain product of template 0.
    struct Case {
        const char* what;
        std::string grid;
        const char* says;
        std::string prod = product(0).s;
    };
    // Writing at octet 1 replaces the section's own length, so 9000 points far past the message
    // and 4 is less than the five-octet header. 0xFFFFFFF0 is a real count, unlike the all-ones
    // value that marks a thinned grid. Day codes are 800 + days and month codes 900 + months: 100
    // days would land on 900, among the months, and a decade of 120 months would give 1020, past
    // three digits.
    const Case cases[] = {
        {"product definition shorter than its template", kGlobal,
         "product definition template 8 of 34 octets is shorter than its 53", product(8).s},
        {"product definition past the end of the message", kGlobal, "section 4 length 9000 runs past the end",
         product(0).u(1, 9000, 4).s},
        {"section length below its header", kGlobal, "section 4 length 4 is below its header",
         product(0).u(1, 4, 4).s},
        {"10,001 rows", latlon(2, 10001, 0, 0, 1000000, 1000000, 0x40), "grid of 10001 rows is larger"},
        {"2001 Lambert rows", lambert(93, 2001, 12190000, 226541000, 265000000, 81270500, 25000000, 25000000),
         "grid of 2001 rows is larger"},
        {"too many points", latlon(0xFFFFFFF0, 9000, 0, 0, 1000000, 1000000, 0x40),
         "grid of 4294967280 x 9000 points cannot be taken"},
        {"row list past the section", latlon(0xFFFFFFFF, 3, 0, 0, 2000000, 5000000, 0x40, {4, 6}),
         "thinned grid without a list of its 3 row lengths"},
        {"section shorter than its template", short3.s, "latitude/longitude grid definition of 60 octets is shorter"},
        // Times in units the code table does not give, or of more days or
        // months than their codes hold.
        {"forecast time in reserved unit 8", kGlobal, "time unit 8 is not known", product(0).u(18, 8, 1).s},
        {"forecast time in missing unit 255", kGlobal, "time unit 255 is not known", product(0).u(18, 255, 1).s},
        {"a decade", kGlobal, "a time of 120 months does not fit the time code",
         product(0).u(18, 5, 1).u(19, 1, 4).s},
        {"a 30-year normal over a year", kGlobal, "a time of 360 months does not fit the time code",
         product(8, 58).u(18, 6, 1).u(19, 1, 4).u(47, 0, 1).u(49, 4, 1).u(50, 1, 4).s},
        {"100 days", kGlobal, "a time of 100 days does not fit the time code", product(0).u(18, 2, 1).u(19, 100, 4).s},
        {"a period of reserved unit 9", kGlobal, "time unit 9 is not known",
         product(8, 58).u(19, 6, 4).u(47, 1, 1).u(49, 9, 1).u(50, 6, 4).s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GRD_report g = empty_grid();
        std::string err;
        // The result must be -1, a refused read. A -2 would mean that the file was turned away on
        // opening or listing and the section never reached this check.
        EXPECT_EQ(read_message("bad.grb2", field(c.grid, c.prod), &g, &err), -1);
        EXPECT_PRED2(contains, err, std::string("bad.grb2, product 0: ") + c.says);
    }
}

// ---- product definitions ----

TEST_F(Grib2, ProductDefinitionTemplates) {
    // A small table of its own keeps the expected codes free of changes to the installed one.
    // Through variable.lup the names give the numbers seen below: t 11, hght 7 and apcp 61.
    table("# test table\n"
          "0 0 0 0 t K Temperature\n"
          "0 0 3 5 hght gpm Geopotential height\n"
          "0 0 1 8 apcp kg/m^2 Total precipitation\n"
          "0 10 191 1 p10_191_1 s Time since forecast start\n");
    // One product definition and what the report must say about it. info_part is searched for
    // anywhere in the description, not compared with the whole of it.
    struct Case {
        const char* what;
        Sect prod;
        int time, ltype, level, var;
        const char* units;
        const char* info_part;
    };
    auto p = [](int tmpl, int len = 34) { return product(tmpl, len); };
    // Builds a probability section: process type at octet 12, kind of probability at 37, the lower
    // limit marked missing with all ones, and the upper limit as scale and value at 43 and 44. A
    // scale of 2 with 254 is 254 / 100 = 2.54.
    auto upper = [](Sect s, int type, int process, int scale, long value) {
        return s.u(12, static_cast<uint64_t>(process), 1).u(37, static_cast<uint64_t>(type), 1).u(38, 0xFF, 1)
            .u(39, 0xFFFFFFFF, 4).u(43, static_cast<uint64_t>(scale), 1).at(44, sm(value, 4));
    };
    // The limit enters the parameter code through float2int, so the expected code is built with
    // the same function instead of a number written out.
    const int t254 = float2int(2.54f);
    // Period codes are statistic x 1,000,000 + start x 1,000 + end: an accumulation (4) from 6
    // over 6 hours is 4006012. Minutes add 100 to the statistic, so an average (3) from 15 to 30
    // is 103015030. Scales with the high bit set are negative: 0x81 is -1 and turns 5 into 50 m. A
    // pressure layer joins its two bounds in kPa, 500 and 850 hPa giving 50085. In the case of a
    // missing process the end, hour 408, comes from the date in octets 35 to 39 and not from the
    // length 251.
    const Case cases[] = {
        {"850 hPa, hour 12", p(0), 12, 100, 850, 11, "K", "850 mb Temperature (K)"},
        {"2 m", p(0).u(23, 103, 1).u(25, 2, 4), 12, 105, 2, 11, "K", ""},
        {"50 m by scale -1", p(0).u(23, 103, 1).u(24, 0x81, 1).u(25, 5, 4), 12, 105, 50, 11, "K", ""},
        {"soil 0 to 0.1 m", p(0).u(23, 106, 1).u(24, 1, 1).u(25, 0, 4).u(29, 106, 1).u(30, 1, 1).u(31, 1, 4), 12, 112,
         10, 11, "K", ""},
        {"second depth with its own scale",
         p(0).u(23, 106, 1).u(24, 0, 1).u(25, 0, 4).u(29, 106, 1).u(30, 2, 1).u(31, 10, 4), 12, 112, 10, 11, "K", ""},
        {"pressure layer", p(0).u(23, 100, 1).u(25, 50000, 4).u(29, 100, 1).u(30, 0, 1).u(31, 85000, 4), 12, 101,
         50085, 11, "K", ""},
        {"negative potential vorticity", p(0).u(23, 109, 1).u(24, 6, 1).at(25, sm(-2, 4)), 12, 117, -2, 11, "K", ""},
        {"missing height", p(0).u(23, 103, 1).u(25, 0xFFFFFFFF, 4), 12, 105, -9999, 11, "K", ""},
        {"mean sea level", p(0).u(23, 101, 1), 12, 102, 0, 11, "K", ""},
        {"days", p(0).u(18, 2, 1).u(19, 2, 4), 802, 100, 850, 11, "K", ""},
        {"months", p(0).u(18, 3, 1).u(19, 1, 4), 901, 100, 850, 11, "K", ""},
        // Years count as months; a time of 0 is 0 in any unit.
        {"years", p(0).u(18, 4, 1).u(19, 2, 4), 924, 100, 850, 11, "K", ""},
        {"average over a year from year 1", p(8, 58).u(18, 4, 1).u(19, 1, 4).u(47, 0, 1).u(49, 4, 1).u(50, 1, 4),
         3912924, 100, 850, 11, "K", "12 month avg"},
        {"analysis of a missing unit", p(0).u(18, 255, 1).u(19, 0, 4), 0, 100, 850, 11, "K", ""},
        // Times of a fixed length: whole hours; in minutes (marked by the
        // statistic raised by 100) where a part of an hour would be lost,
        // so that they are never taken for hours.
        {"minutes", p(0).u(18, 0, 1).u(19, 90, 4), 100000090, 100, 850, 11, "K", ""},
        {"whole hours in minutes", p(0).u(18, 0, 1).u(19, 120, 4), 2, 100, 850, 11, "K", ""},
        {"minutes past 999", p(0).u(18, 0, 1).u(19, 1065, 4), 100001065, 100, 850, 11, "K", ""},
        {"seconds", p(0).u(18, 13, 1).u(19, 7200, 4), 2, 100, 850, 11, "K", ""},
        {"90 seconds", p(0).u(18, 13, 1).u(19, 90, 4), 100000001, 100, 850, 11, "K", ""},
        {"average over 15 minutes from 15", p(8, 58).u(18, 0, 1).u(19, 15, 4).u(47, 0, 1).u(49, 0, 1).u(50, 15, 4),
         103015030, 100, 850, 11, "K", "15 minute avg 850 mb"},
        // A period whose ends pass 999 minutes: 1,000,000,000 + statistic
        // x 100,000,000 + start x 10,000 + end.
        {"average over 15 minutes from 17 h", p(8, 58).u(18, 0, 1).u(19, 1020, 4).u(47, 0, 1).u(49, 0, 1).u(50, 15, 4),
         1310201035, 100, 850, 11, "K", "15 minute avg"},
        {"average over 15 minutes from 990", p(8, 58).u(18, 0, 1).u(19, 990, 4).u(47, 0, 1).u(49, 0, 1).u(50, 15, 4),
         1309901005, 100, 850, 11, "K", "15 minute avg"},
        {"3 hours", p(0).u(18, 10, 1).u(19, 2, 4), 6, 100, 850, 11, "K", ""},
        {"accumulation from 6 over 6 h", p(8, 58).u(10, 1, 1).u(11, 8, 1).u(19, 6, 4).u(47, 1, 1).u(49, 1, 1).u(50, 6, 4),
         4006012, 100, 850, 61, "kg/m^2", "6 hour acc"},
        {"the same in 6-hour units",
         p(8, 58).u(10, 1, 1).u(11, 8, 1).u(18, 11, 1).u(19, 1, 4).u(47, 1, 1).u(49, 11, 1).u(50, 1, 4), 4006012, 100,
         850, 61, "kg/m^2", ""},
        {"maximum over 90 minutes from 6 h", p(8, 58).u(19, 6, 4).u(47, 2, 1).u(49, 0, 1).u(50, 90, 4), 106360450,
         100, 850, 11, "K", "90 minute max"},
        {"missing process over the whole interval",
         p(8, 58).u(19, 0, 4).u(35, 2024, 2).u(37, 2, 1).u(38, 1, 1).u(39, 12, 1).u(47, 255, 1).u(49, 1, 1).u(50, 251, 4),
         2000408, 100, 850, 11, "K", ""},
        {"member", p(1, 37).u(10, 3, 1).u(11, 5, 1).u(35, 2, 1).u(36, 3, 1), 12, 100, 850, 19323007, "gpm",
         "Ens[-3] "},
        {"member of another kind", p(1, 37).u(35, 192, 1).u(36, 4, 1), 12, 100, 850, 19284011, "K", ""},
        {"mean", p(2, 36).u(35, 1, 1), 12, 100, 850, 19000011, "K", "Ens mean "},
        {"unweighted mean", p(2, 36).u(35, 0, 1), 12, 100, 850, 19000011, "K", "Ens mean "},
        {"spread", p(2, 36).u(35, 2, 1), 12, 100, 850, 19001011, "K", "Ens std dev "},
        {"upper limit 2.54", upper(p(5, 47), 1, 5, 2, 254), 12, 100, 850, 1910000000 + 11 * 10000 + 2000 + t254, "%",
         " above 2.54 K"},
        {"negative lower limit", upper(p(5, 47), 0, 4, 0, 0).u(38, 1, 1).at(39, sm(-5, 4)), 12, 100, 850,
         1910000000 + 11 * 10000 + 1000 + 5000 - float2int(-0.5f), "%", " below -0.50 K"},
        {"probability code too large for an int", upper(p(5, 47), 1, 5, 0, 3).u(11, 1, 1).u(10, 191, 1), 12, 100, 850,
         191, "%", "Time since forecast start above 3.00"},
        {"probability of a 6 h accumulation", upper(p(9, 66), 1, 5, 0, 3).u(60, 1, 1).u(62, 1, 1).u(63, 6, 4), 4012018,
         100, 850, 1910000000 + 11 * 10000 + 5000 + float2int(3), "%", "Prob (%) "},
        {"member over a period", p(11, 56).u(35, 3, 1).u(36, 2, 1).u(50, 0, 1).u(52, 1, 1).u(53, 6, 4), 3012018, 100, 850,
         19342011, "K", "Ens[+2] "},
        {"mean maximum", p(12, 55).u(35, 1, 1).u(49, 2, 1).u(51, 1, 1).u(52, 6, 4), 6012018, 100, 850, 19000011, "K",
         "Ens mean "},
        {"local template 50008", Sect(4, 20).u(8, 50008, 2), 0, 1, 0, 11, "K", ""},
        {"unlisted template", Sect(4, 40).u(8, 15, 2), -9999, -9999, -9999, -9999, "", "Product template 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GRD_report g = empty_grid();
        // The discipline stands in the message's first section, not in the product definition, so
        // it cannot be part of c.prod. The label picks it: the case with "too large" in its text
        // needs discipline 10.
        const int disc = std::strstr(c.what, "too large") != nullptr ? 10 : 0;
        std::string err;
        // A product with an unlisted template is still read with result 0; its time, level and
        // parameter stay at -9999 and the description names the template.
        ASSERT_EQ(read_message("prod.grb2", field(kGlobal, c.prod.s, disc), &g, &err), 0) << err;
        EXPECT_EQ(g.time, c.time);
        EXPECT_EQ(g.ltype, c.ltype);
        EXPECT_EQ(g.level, c.level);
        EXPECT_EQ(g.var, c.var);
        EXPECT_STREQ(g.units, c.units);
        EXPECT_PRED2(contains, std::string(g.info), c.info_part);
        // Source, date and grid code come from other sections, so they must be right whatever the
        // product template is.
        EXPECT_EQ(g.source, 7);
        EXPECT_EQ(g.date.year, 2024);
        EXPECT_EQ(g.type, 9007205);
    }
}

// Every time a field gets a code for is found by a request of that code
// (the "+" form, as a file word's request carries it), and by no other
// code above 1000 of the table; a time or period that has no code is
// refused with a message naming it, never read as the analysis or another
// time.
TEST_F(Grib2, TimeCodesRoundTripThroughRequests) {
    // Template 8: a statistic (process at 47) over a range (unit at 49,
    // length at 50) from the forecast time (unit at 18, time at 19).
    auto over = [](int unit, uint32_t start, int process, int range_unit, uint32_t len) {
        return product(8, 58).u(18, static_cast<uint64_t>(unit), 1).u(19, start, 4)
            .u(47, static_cast<uint64_t>(process), 1).u(49, static_cast<uint64_t>(range_unit), 1).u(50, len, 4);
    };
    auto at = [](int unit, uint32_t t) { return product(0).u(18, static_cast<uint64_t>(unit), 1).u(19, t, 4); };
    struct Case {
        const char* what;
        Sect prod;
        int time;          // the code; -9999: none
        const char* says;  // the refusal when there is none
    };
    // Periods in minutes have two forms. While the end is at most 999 the three-digit form is
    // used; past it, four digits each for start and end, so 9984 to 9999 gives 1,000,000,000 +
    // 700,000,000 + 99,840,000 + 9,999 = 1799849999. An end of 10005 has no room. Hour 1500 is
    // past three digits and becomes 90,000 minutes, 100090000; 20,000 hours would be 1,200,000
    // minutes, which is more than the six digits left for them.
    const Case cases[] = {
        {"hour 12", at(1, 12), 12, ""},
        {"hour 999", at(1, 999), 999, ""},
        {"2 days", at(2, 2), 802, ""},
        {"90 minutes", at(0, 90), 100000090, ""},
        {"6 h accumulation from 6 h", over(1, 6, 1, 1, 6), 4006012, ""},
        {"15 minute average from 15", over(0, 15, 0, 0, 15), 103015030, ""},
        {"90 minute maximum from 6 h", over(1, 6, 2, 0, 90), 106360450, ""},
        {"15 minute average from 990", over(0, 990, 0, 0, 15), 1309901005, ""},
        {"15 minute average from 1020", over(0, 1020, 0, 0, 15), 1310201035, ""},
        {"15 minute minimum to 9999", over(0, 9984, 3, 0, 15), 1799849999, ""},
        {"15 minute average from 9990", over(0, 9990, 0, 0, 15), -9999,
         "a period from minute 9990 to minute 10005 does not fit the time code"},
        {"15 minute average from 10005", over(0, 10005, 0, 0, 15), -9999,
         "a period from minute 10005 to minute 10020 does not fit the time code"},
        {"6 h accumulation to hour 1002", over(1, 996, 1, 1, 6), -9999,
         "a period from hour 996 to hour 1002 does not fit the time code"},
        {"hour 1500", at(1, 1500), 100090000, ""},
        {"hour 20000", at(1, 20000), -9999, "a time of 20000 hours does not fit the time code"},
        {"a million minutes and 5", at(0, 1000005), -9999, "a time of 1000005 minutes does not fit the time code"},
    };
    // Collected before the main loop so that each field is tried against the codes of all cases,
    // those further down the list included.
    std::vector<int> codes;
    for (const Case& c : cases)
        if (c.time != -9999) codes.push_back(c.time);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GRD_report g = empty_grid();
        std::string err;
        const int r = read_message("time.grb2", field(kGlobal, c.prod.s), &g, &err);
        // A refused time must fail the read and name the time. There is no report to match, so the
        // requests are passed over.
        if (c.time == -9999) {
            EXPECT_EQ(r, -1);
            EXPECT_PRED2(contains, err, std::string("time.grb2, product 0: ") + c.says);
            continue;
        }
        ASSERT_EQ(r, 0) << err;
        EXPECT_EQ(g.time, c.time);
        for (int code : codes) {
            VAR_data req;
            int type = ZOR_MISS;
            const std::string word = "+" + std::to_string(code) + ":850:st";
            ASSERT_EQ(GRD_parse_params(word.c_str(), &req, &type), -1) << word;
            // The request must carry the code unchanged; otherwise the match below could succeed
            // or fail for a reason that has nothing to do with the field.
            EXPECT_EQ(req.time, code) << word;
            // A code above 1000 matches itself only (one of at most 1000
            // is an end hour, which periods ending then match as well).
            if (code == c.time || code > 1000) {
                EXPECT_EQ(GRD_test(&g, &req, ZOR_MISS), code == c.time ? 1 : 0) << word;
            }
        }
    }
}

TEST_F(Grib2, QuarterHourFieldsKeepApart) {
    // Four 15-minute averages of the HRRR: each has the start and end that
    // ecCodes gives in minutes, in a code that no hour request matches;
    // the texts read minutes.
    const std::string file = kReal + "pyiem_hrrr_srad.grib2";
    if (!zor_test::exists(file)) GTEST_SKIP() << "no real data at " << kReal;
    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/grib_ls -s stepUnits=m -p startStep,endStep " + file, &out), 0) << out;
    // The expected codes are made from the steps that grib_ls prints, so they do not rest on this
    // decoder's reading of the file.
    std::vector<int> want;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        int a, b;
        char extra;
        // The extra %c picks out the data lines: a line of two numbers gives 2 conversions, one
        // with more text after them 3, and a heading or summary fewer than 2. Steps 15 and 30
        // become 103,000,000 + 15,000 + 30 = 103015030.
        if (std::sscanf(line.c_str(), " %d %d %c", &a, &b, &extra) == 2) want.push_back(103000000 + a * 1000 + b);
    }
    // Fatal on purpose, since want[k] is read below for four fields.
    ASSERT_EQ(want, (std::vector<int>{103000015, 103015030, 103030045, 103045060}));
    const char* datim[] = {"15 minute  valid 0915Z TUE 17 OCT 23", "30 minute  valid 0930Z TUE 17 OCT 23",
                           "45 minute  valid 0945Z TUE 17 OCT 23", "1 h 00  valid 1000Z TUE 17 OCT 23"};
    VAR_data hour1{};
    // The request's time and parameter are filled in again for each field below.
    GRD_set_params(&hour1, 1, ZOR_MISS, ZOR_MISS, 0);
    for (int k = 0; k < 4; k++) {
        GRD_report g = empty_grid();
        ASSERT_EQ(identify(file, &g, k), 0) << k;
        EXPECT_EQ(g.time, want[k]) << k;
        EXPECT_STREQ(g.datim, datim[k]) << k;
        EXPECT_PRED2(contains, std::string(g.info), "15 minute avg");
        // Neither forecast hour 1 nor hour 15 finds them; their own code does.
        hour1.var[0] = g.var;
        // Hours that could be confused with these fields: 15, 45 and 60 are ends of their periods
        // in minutes, and 1 is the hour at which the last one ends.
        for (int t : {1, 15, 45, 60}) {
            hour1.time = t;
            EXPECT_EQ(GRD_test(&g, &hour1, ZOR_MISS), 0) << k << " " << t;
        }
        hour1.time = want[k];
        EXPECT_EQ(GRD_test(&g, &hour1, ZOR_MISS), 1) << k;
        // free() accepts a null pointer, so this holds whether or not the identity read left a
        // grid.
        std::free(g.grid);
    }
}

TEST_F(Grib2, QuarterHourFieldsPastSixteenHoursKeepApart) {
    // Averages of 15 minutes from 990 to 1080 minutes (written by
    // ecCodes): each keeps the start and end that ecCodes gives in minutes,
    // in a code of its own, and the texts read them.
    const std::string file = fix("ed2_quarter_hours.grb2");
    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/grib_ls -s stepUnits=m -p startStep,endStep " + file, &out), 0) << out;
    std::vector<int> want;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        int a, b;
        char extra;
        // The four-digit form. With three digits, 990 to 1005 would add up to 103,000,000 +
        // 990,000 + 1,005 = 103991005, which reads as start 991 and end 5; here it is
        // 1,300,000,000 + 9,900,000 + 1,005 = 1309901005.
        if (std::sscanf(line.c_str(), " %d %d %c", &a, &b, &extra) == 2)
            want.push_back(1000000000 + 300000000 + a * 10000 + b);
    }
    ASSERT_EQ(want.size(), 6u) << out;
    EXPECT_EQ(want[0], 1309901005);
    // The texts give the end of each period: 1005 minutes is 16 h 45, and counted from 12:00 on 23
    // March it falls on the 24th at 04:45.
    const char* datim[] = {"16 h 45  valid 0445Z SAT 24 MAR 07", "17 h 00  valid 0500Z SAT 24 MAR 07",
                           "17 h 15  valid 0515Z SAT 24 MAR 07", "17 h 30  valid 0530Z SAT 24 MAR 07",
                           "17 h 45  valid 0545Z SAT 24 MAR 07", "18 h 00  valid 0600Z SAT 24 MAR 07"};
    VAR_data request{};
    GRD_set_params(&request, 1, ZOR_MISS, ZOR_MISS, 0);
    for (int k = 0; k < 6; k++) {
        GRD_report g = empty_grid();
        ASSERT_EQ(identify(file, &g, k), 0) << k;
        EXPECT_EQ(g.time, want[k]) << k;
        EXPECT_STREQ(g.datim, datim[k]) << k;
        EXPECT_PRED2(contains, std::string(g.info), "15 minute avg");
        // Its own code finds it, and no other field's.
        request.var[0] = g.var;
        // All six codes are tried on each field, so two neighbouring quarter hours that shared a
        // code would show up as a second match.
        for (int j = 0; j < 6; j++) {
            request.time = want[j];
            EXPECT_EQ(GRD_test(&g, &request, ZOR_MISS), j == k ? 1 : 0) << k << " " << j;
        }
        std::free(g.grid);
    }
}

TEST_F(Grib2, ParameterTable) {
    // Without a table entry the code is made of the parameter's numbers
    // and the description names it; without the file the code is missing.
    table("0 0 0 1 vtemp K Virtual temperature\n");
    GRD_report g = empty_grid();
    ASSERT_EQ(read_message("t.grb2", field(kGlobal, product(0).s), &g), 0);
    // Category x 1000 + number, here 0 x 1000 + 0. A code of 0 therefore means that the table was
    // read but has no such entry, while -9999 means that there was no table.
    EXPECT_EQ(g.var, 0);
    EXPECT_STREQ(g.units, "");
    EXPECT_STREQ(g.info, "850 mb Parameter 0-0-0");
    // A directory without a table. Going through it also matters for the next call of table(): a
    // table is not read again while file_path stays the same, so the new text would otherwise not
    // be seen.
    RES_put("file_path", path("none").c_str());
    ASSERT_EQ(read_message("t.grb2", field(kGlobal, product(0).s), &g), 0);
    EXPECT_EQ(g.var, -9999);
    EXPECT_STREQ(g.units, "");

    // Comments, centres, the first matching line, a line cut short, a line
    // that is no entry, and the blank line that ends the table.
    table("# centre discipline category number name units long name\n"
          "98 0 0 0 t K Temperature of centre 98\n"
          "0 0 0 0 vtemp K Virtual temperature\n"
          "0 0 0 0 theta K Potential temperature\n"
          "7 0 1 192 crain code Categorical rain\n"
          "0 0 1 1 rh\n"
          "x 0 1 2 shum kg/kg Specific humidity\n"
          "0 2 0 0 land proportion Land cover with a long name that runs on past the eighty characters an entry keeps\n"
          "\n"
          "0 0 2 2 u m/s u-component of wind\n");
    // A lookup by centre, discipline, category and number, with the code, name and units it must
    // give.
    struct Case {
        int src, disc, cat, num;
        int ind;
        const char* name;
        const char* units;
    };
    // An entry of centre 0 serves other centres, so centre 7 gets vtemp, the first of two matching
    // lines. The entry of centre 7 is not used for centre 8, which gets the bare code 1 x 1000 +
    // 192 = 1192 without name or units. The short line and the one starting with x leave 1001 and
    // 1002 unnamed, and 2002 is unnamed because its line comes after the blank one.
    const Case cases[] = {
        {98, 0, 0, 0, 11, "t", "K"},         {7, 0, 0, 0, 12, "vtemp", "K"},  {7, 0, 1, 192, 1192, "crain", "code"},
        {8, 0, 1, 192, 1192, "", ""},        {7, 0, 1, 1, 1001, "", ""},      {7, 0, 1, 2, 1002, "", ""},
        {7, 2, 0, 0, 81, "land", "proportion"},
        {7, 0, 2, 2, 2002, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src) + " " + std::to_string(c.disc) + " " + std::to_string(c.cat) + " " +
                     std::to_string(c.num));
        // Captured and dropped, so that messages about lines that are no entries do not fill the
        // test log; this test checks the result alone.
        CaptureStderr();
        const GribParam p = GRIB_get_ver2_param(c.src, c.disc, c.cat, c.num);
        GetCapturedStderr();
        EXPECT_EQ(p.ind, c.ind);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_STREQ(p.units, c.units);
    }
    const GribParam land = GRIB_get_ver2_param(7, 2, 0, 0);
    // The long name is cut to 79 characters, which with the terminating zero fill 80.
    EXPECT_EQ(std::strlen(land.lname), 79u);
    // Read once: a changed file is not read again for the same directory.
    put("grib2_var.lup", "0 0 0 0 u m/s changed\n");
    // Still the 12 of vtemp, although the file now says u: the table is held for the directory.
    // Naming another directory below brings in the installed table and its 11.
    EXPECT_EQ(GRIB_get_ver2_param(7, 0, 0, 0).ind, 12);
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    EXPECT_EQ(GRIB_get_ver2_param(7, 0, 0, 0).ind, 11);
}

TEST_F(Grib2, EveryFieldStartsWithoutTheEarlierFieldsKinds) {
    // A member, then a plain field, a mean of derived type 4 and a
    // probability in one message: no field keeps an earlier one's kind.
    const std::string prods[] = {product(1, 37).u(35, 3, 1).u(36, 2, 1).s, product(0).s,
                                 product(2, 36).u(35, 4, 1).s,
                                 product(5, 47).u(12, 5, 1).u(37, 1, 1).u(38, 0xFF, 1).u(39, 0xFFFFFFFF, 4).u(44, 7, 4).s,
                                 product(0).u(23, 103, 1).u(25, 2, 4).s};
    // One identification and one grid definition serve all five products; each product brings its
    // own data sections. This puts all the fields through the decoder without a new message in
    // between to reset it.
    std::string body = identification() + kGlobal;
    for (const std::string& p : prods) body += p + data_sections();
    const std::string file = put("kinds.grb2", message(body));
    int t = GRD_TYPE_GRIB;
    const int fd = GRD_open(file.c_str(), 0, &t);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    FILE* f = GRD_get_gfile(fd)->file;
    // The header must be read before the first field; GRIB_read_field then goes on from the
    // current file position.
    ASSERT_EQ(GRIB_header(fd), 1);
    // The probability of more than 7 is 1,910,000,000 + 11 x 10,000 + 2,000 + 70 = 1910112070. The
    // mean of derived type 4 has the plain code 11, so a kind left over from the member before it
    // would change the value.
    const int vars[] = {19342011, 11, 11, 1910112070, 11};
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        // A new report for each field, so that anything carried over can come only from the
        // decoder's own state.
        GRD_report g = empty_grid();
        ASSERT_EQ(GRIB_read_field(fd, &g, 1), 1);
        EXPECT_EQ(g.var, vars[k]);
        EXPECT_EQ(contains(g.info, "Ens["), k == 0);
        // These must hold for the later fields as well, though the identification and the grid
        // definition were met just once, before the first of them.
        EXPECT_EQ(g.source, 7);
        EXPECT_EQ(g.type, 9007205);
        EXPECT_EQ(g.domain.nx, 720);
        if (k < 4) {
            // The next section has to be another product definition. Its five header octets were
            // read to learn that, and are given back for the next field.
            ASSERT_EQ(GRIB_get_sect(), 4);
            std::fseek(f, -5, SEEK_CUR);
        }
    }
    // After the last field the message ends, and there is no further section to report.
    EXPECT_EQ(GRIB_get_sect(), -1);
    GRD_close(fd);
}

// ---- multi-field messages ----

TEST_F(Grib2, ThreeFieldMessageSharesSectionsOneAndThree) {
    int n = 0;
    const std::string text = walk_fields(fix("ed2_multi.grb2"), &n);
    ASSERT_EQ(n, 3) << text;
    // Each field has its own parameter and level, and the date and grid of
    // the message's one identification and grid definition.
    const char* expect[] = {"time 12 ltype 100 level 850 var 11 units K", "time 12 ltype 100 level 500 var 33 units m/s",
                            "time 12 ltype 100 level 300 var 7 units gpm"};
    std::istringstream in(text);
    std::string line;
    int k = 0;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix: of the lines printed for each product, only
        // the one with time, level and parameter is checked here.
        if (line.rfind("  source", 0) != 0) continue;
        // Fatal, because a fourth product line would read past the end of expect.
        ASSERT_LT(k, 3);
        EXPECT_PRED2(contains, line, expect[k]);
        EXPECT_PRED2(contains, line, "source 7 model");
        EXPECT_PRED2(contains, line, "grid 6000120 version 2 date 2007-03-23 12:00");
        k++;
    }
    const std::string txt = put("multi.txt", text);
    std::string out;
    // The same text then goes to the oracle, which takes the table directory followed by pairs of
    // a GRIB file and its listing.
    EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/grib2_oracle.py " ZOR_SOURCE_DIR
                                    "/etc " +
                                        fix("ed2_multi.grb2") + " " + txt,
                                    &out),
              0)
        << out;

    // A field whose message repeats no grid definition before its product
    // cannot be placed.
    std::string err;
    // The fields read above left a grid definition in the decoder. It belongs to another message,
    // so this product must be refused and not placed on it.
    GRD_report g = empty_grid();
    EXPECT_EQ(read_message("nogrid.grb2", message(identification() + product(0).s + data_sections()), &g, &err), -1);
    EXPECT_PRED2(contains, err, "product definition without a grid definition before it in the message");
}

// ---- real files and fixtures against ecCodes ----

TEST_F(Grib2, FieldsEqualEcCodes) {
    // The template fixture is checked on every machine; the real files join it where they are
    // installed.
    std::vector<std::string> files = {fix("ed2_templates.grb2")};
    if (have_real())
        for (const char* f : kRealFiles) files.push_back(kReal + f);
    else
        std::printf("no real data at %s: fixtures only\n", kReal.c_str());
    // The inventory: every product of every file, identities only.
    std::string cmd = tool("grib_dump") + " -i -p " ZOR_SOURCE_DIR "/etc";
    for (const std::string& f : files) cmd += " " + f;
    // The warnings (bytes after the last message of the flux file that hold
    // no product) go apart from the listing.
    std::string dump;
    // Standard error goes to a file of its own, since run_command collects the output that is cut
    // into listings below and a warning in the middle would spoil them.
    ASSERT_EQ(zor_test::run_command(cmd + " 2>" + path("dump_err.txt"), &dump), 0)
        << dump.substr(0, 3000) << zor_test::slurp(path("dump_err.txt"));
    if (have_real()) {
        // The numbers fit together: 46580 + 7571 = 54151 is the end of the file, and the four
        // characters of "7777" at 54147 are its last octets. The tool still exits with 0, so such
        // trailing bytes are a warning and no failure.
        EXPECT_PRED2(contains, zor_test::slurp(path("dump_err.txt")),
                     "pygrib_flux.grb, offset 46580: the 7571 bytes before the end of the file hold an end marker "
                     "\"7777\" (at offset 54147) but no product that can be recognised; they are passed\n");
    }
    // One dump per file for the oracle.
    std::string oracle = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/grib2_oracle.py " ZOR_SOURCE_DIR "/etc";
    // The search goes on from the end of the previous listing, so the files must be listed in the
    // order in which they were given. The blank after the name keeps one file name from matching
    // the beginning of a longer one.
    size_t at = 0;
    for (size_t i = 0; i < files.size(); i++) {
        const size_t from = dump.find("File: " + files[i] + " ", at);
        ASSERT_NE(from, std::string::npos) << files[i];
        const size_t to = dump.find("Products: ", from);
        const std::string txt = put("dump" + std::to_string(i) + ".txt", dump.substr(from, to - from));
        oracle += " " + files[i] + " " + txt;
        at = to;
    }
    if (have_real()) {
        // The multi-field messages of the Eta file, field by field.
        int n = 0;
        // This file goes to the oracle twice: once as grib_dump lists it, and once as the decoder
        // walks it, where the 181 fields inside its messages are counted one by one.
        const std::string txt = put("eta_fields.txt", walk_fields(kReal + "pygrib_eta.grb", &n));
        EXPECT_EQ(n, 181);
        oracle += " " + kReal + "pygrib_eta.grb " + txt;
    }
    std::string out;
    // A single run checks all pairs; the report is cut to 3000 characters to keep a failure
    // readable.
    EXPECT_EQ(zor_test::run_command(oracle + " 2>&1", &out), 0) << out.substr(0, 3000);
    if (!have_real()) return;

    // Grid 211 of the Eta file is the predefined grid 211.
    GRD_report g = empty_grid();
    ASSERT_EQ(identify(kReal + "pygrib_eta.grb", &g), 0);
    EXPECT_NEAR(g.domain.clat, 40.607, 0.05);
    EXPECT_NEAR(g.domain.clon, -100.553, 0.05);
    EXPECT_NEAR(g.domain.dx, 0.8127, 1e-4);
    // The thinned WAFS grid: rows of one octet, the longest 73 points.
    ASSERT_EQ(identify(kReal + "ncl_wafsgfs_L_t06z_intdsk60.grib2", &g), 0);
    EXPECT_EQ(g.domain.nx, 73);
    EXPECT_EQ(grib_state().thin, 1);
    // As many row lengths as the grid has rows, 73; nx above is also 73 because it is the longest
    // of them.
    EXPECT_EQ(grib_state().thin_rows.size(), 73u);
}

TEST_F(Grib2, ThinnedSampleWithTwoOctetRows) {
    const std::string sample = "/usr/share/eccodes/samples/reduced_ll_sfc_grib2.tmpl";
    if (!zor_test::exists(sample)) GTEST_SKIP() << "no " << sample;
    GRD_report g = empty_grid();
    ASSERT_EQ(identify(sample, &g), 0);
    std::string out;
    // Prints the number of rows and then every row length on one line. The exit status is not
    // looked at: without output nj stays 0 and the comparison with 501 fails.
    zor_test::run_command("/usr/bin/python3 -c \"import eccodes as e; h = e.codes_grib_new_from_file(open('" + sample +
                              "', 'rb')); print(e.codes_get(h, 'Nj'), *e.codes_get_array(h, 'pl'))\"",
                          &out);
    std::istringstream in(out);
    int nj = 0, longest = 0, v;
    in >> nj;
    std::vector<int> pl;
    while (in >> v) {
        pl.push_back(v);
        // The domain takes the longest row as its width, so the expected nx is found the same way
        // from the list that ecCodes gives.
        longest = std::max(longest, v);
    }
    EXPECT_EQ(nj, 501);
    EXPECT_EQ(g.domain.ny, nj);
    EXPECT_EQ(g.domain.nx, longest);
    EXPECT_EQ(grib_state().thin_rows, pl);
}

// Feeds cut and altered copies of real files to grib_dump in a separate process, so that a crash
// or a hang shows as an exit code and does not take the test program with it.
TEST_F(Grib2, DamagedCopiesFailCleanly) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    // A fixed seed: mt19937 gives the same sequence everywhere, so a failing copy can be made
    // again.
    std::mt19937 rng(36);
    const char* names[] = {"ncl_wafsgfs_L_t06z_intdsk60.grib2", "pygrib_eta.grb", "pyiem_hrrr_srad.grib2",
                           "pygrib_dspr.temp.bin", "pygrib_ngm.grb", "gribrs_gdas.t12z.pgrb2.0p25.f000.46.grib2",
                           "pygrib_scanning_mode_with_bitmap.grib2", "pygrib_flux.grb"};
    // Exit codes of their own for the sanitizers. Their default could be the 1 that the tool
    // returns for a damaged file, and a memory error would then look like the expected result.
    const std::string env = "ASAN_OPTIONS=detect_leaks=0:exitcode=99 UBSAN_OPTIONS=halt_on_error=1:exitcode=98 ";
    for (const char* name : names) {
        const std::string data = slurp_bin(kReal + name);
        long last = 0, len = 0;
        zor_test::grib2::last_message(kReal + name, &last, &len);
        // The cut below takes a remainder by len - 2, which has to be positive.
        ASSERT_GT(len, 2) << name;
        // Two copies cut inside the last message, four with bytes flipped
        // in the first sections and anywhere; all read in one run.
        std::string files;
        for (int copy = 0; copy < 6; copy++) {
            std::string d = data;
            if (copy < 2) {
                // Keeps between 1 and len - 2 octets of the last message, so at least two octets
                // of its end are gone and the copy cannot be complete.
                d.resize(static_cast<size_t>(last + 1 + static_cast<long>(rng() % static_cast<unsigned>(len - 2))));
            } else {
                for (int i = 0; i < 12; i++) {
                    // Eight of the twelve changes fall in the first 300 octets, where the section
                    // headers and definitions of the first message are; the other four may fall
                    // anywhere, the packed data included.
                    const size_t at = i < 8 ? rng() % std::min<size_t>(d.size(), 300) : rng() % d.size();
                    // The mask is 1 to 255 and not 0, so each step really changes the octet it
                    // hits.
                    d[at] = static_cast<char>(d[at] ^ (1 + rng() % 255));
                }
            }
            files.append(" ").append(put(std::string("damaged").append(std::to_string(copy)).append(".grb2"), d));
        }
        std::string out;
        const int rc = zor_test::run_command(env + "timeout 60 " + tool("grib_dump") + " -i -p " ZOR_SOURCE_DIR "/etc" +
                                                 files + " 2>&1",
                                             &out);
        // The cut copies fail, with a message naming them.
        EXPECT_EQ(rc, 1) << name << "\n" << out.substr(0, 2000);
        for (int copy = 0; copy < 2; copy++) {
            const std::string file = "damaged" + std::to_string(copy) + ".grb2";
            // Two forms are accepted, since a cut can be noticed while a product is read or
            // earlier, when the file as a whole is gone through.
            EXPECT_TRUE(contains(out, file + ", product ") || contains(out, file + ": ")) << name << " " << file;
        }
    }
}

}  // namespace
