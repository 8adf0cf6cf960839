// Grid files: handles and type sniffing, the own text and binary formats,
// bad input, and grid search, reading and saving by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/grid_kind.h"
#include "grid/grd_model.h"
#include "grid/grd_tool.h"
#include "grid/grd_read_internal.h"
#include "map/maptran.h"
#include "tests/common/grid_fixture.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using zor_test::empty_grid;

// Fixture for reading and writing single files. The tests build grids with make_grid, write them
// with write_file and read them back through read_one, and they free the value arrays themselves.
class GrdRead : public zor_test::GridTest {
  protected:
    // Opens name with type and reads record k whole; the status of the read.
    static int read_one(const std::string& name, int type, int k, GRD_report* g, GRD_info* info = nullptr) {
        // GRD_open writes the type it found back through the pointer, so it gets a copy. A type of
        // 0 asks it to look at the file and decide.
        int t = type;
        int fd = GRD_open(name.c_str(), 0, &t);
        // A read that fails gives -1, so -99 lets a test that expects a bad record tell it from a
        // file that did not open at all.
        if (fd < 0) return -99;
        GRD_info local{};
        // The header has to be taken before the first record. The caller's info is filled if there
        // is one, otherwise a local one that is thrown away.
        GRD_getinfo(fd, info != nullptr ? info : &local);
        int num = k;
        int res = GRD_read(fd, g, 0, &num);
        GRD_close(fd);
        return res;
    }

    static int lines(const std::string& s) {
        int n = 0;
        for (char c : s) n += c == '\n';
        return n;
    }
};

// The same six values as in kType2File, one of them missing, so that a missing point takes part in
// the round trips.
const std::vector<float> kSix = {5520, 5530, 5540, 5510, -9999, 5500};

// The expected text of one record: the magic line, the date, the version with the title, the
// numeric header with the units, the projection line and then one value a line. The version before
// the dash is 2 here; 3 marks binary values and 4 values held in another file.
const char* const kType2File =
    "ZORGRID\n"
    "12Z 15 JAN 24\n"
    "2-500 MB Height (m)\n"
    "1 2 7 2 100 500 0 7:m\n"
    "LL 40.000000 -100.000000 2.500000 2.500000 3 2\n"
    "5.52000000e+03\n"
    "5.53000000e+03\n"
    "5.54000000e+03\n"
    "5.51000000e+03\n"
    "-9.99900000e+03\n"
    "5.50000000e+03\n";

// Checks that the type is told from the first bytes. The mark GRIB is still found behind 150 other
// bytes but no longer behind 250. Texts with control or zero bytes are built with an explicit
// length, since a plain literal would end at the first zero.
TEST_F(GrdRead, SniffingTable) {
    struct Case {
        std::string text;
        int type;
    } cases[] = {
        {" 12Z 15 JAN 24\n", 1},
        {" x GRIB later", 1},
        {"7 old grid", 1},
        {"ZORGRID4\n", 4},
        {"ZORGRID4B\n", 4},
        {"ZORGRID\n", 2},
        {std::string("CDF\x01", 4), 11},
        {"GRIB....", 21},
        {"*header", 21},
        {std::string("\x01rest", 5), 21},
        {"GRID code", 22},
        {"GRID\n07007 ABCD 101200\n", 22},
        // "GRID" with a binary length and edition is a GRIB product.
        {std::string("GRID\x00\x00\x5c\x01\x00\x00", 10), 21},
        {std::string(150, 'x') + "GRIB", 21},
        {std::string(250, 'x') + "GRIB", -1},
        {"", -1},
        {"plain text without a mark", -1},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string p = put("sniff" + std::to_string(i++), c.text);
        EXPECT_EQ(GRD_chktype(p.c_str()), c.type) << c.text.substr(0, 20);
    }
    // A file that is absent and the standard input both give -1; GRD_chktype does not look into
    // either.
    EXPECT_EQ(GRD_chktype(path("absent").c_str()), -1);
    EXPECT_EQ(GRD_chktype("-"), -1);
    // Real GRIB files of either edition.
    const std::string real = zor_test::realdata() + "/grib/";
    // The made-up files above need no data and have been checked by now, so only the comparison
    // with real files is skipped.
    if (!zor_test::exists(real + "pygrib_eta.grb")) GTEST_SKIP() << "no real data at " << real;
    for (const char* f : {"pygrib_eta.grb", "pygrib_regular_latlon_surface.grib2", "cfgrib_lambert_grid.grib"})
        EXPECT_EQ(GRD_chktype((real + f).c_str()), 21) << f;
    // A product under the magic "GRID" is found and read as the same
    // product under "GRIB".
    std::string bytes = zor_test::slurp(real + "pygrib_regular_latlon_surface.grib1");
    ASSERT_EQ(bytes.compare(0, 4, "GRIB"), 0);
    // Only the first four bytes are exchanged, so the two files must decode to the same variable,
    // domain and values, the last compared bit for bit.
    const std::string grid = put("grid.grb", "GRID" + bytes.substr(4));
    GRD_report a = empty_grid(), b = empty_grid();
    ASSERT_EQ(read_one(real + "pygrib_regular_latlon_surface.grib1", 0, 0, &a), 0);
    ASSERT_EQ(read_one(grid, 0, 0, &b), 0);
    EXPECT_EQ(b.var, a.var);
    EXPECT_TRUE(DOM_comp(&a.domain, &b.domain));
    EXPECT_EQ(std::memcmp(a.grid, b.grid, sizeof(float) * a.domain.nx * a.domain.ny), 0);
    std::free(a.grid);
    std::free(b.grid);
}

// There are 15 handles, 0 to 14, and an open takes the lowest free one. The sixteenth open must
// fail, and slot 7 must be handed out again once it has been closed.
TEST_F(GrdRead, HandleTableAndRangeChecks) {
    std::string p = put("g.zor", kType2File);
    std::vector<int> fds;
    for (int i = 0; i < 15; i++) {
        int t = 0;
        fds.push_back(GRD_open(p.c_str(), 0, &t));
        EXPECT_EQ(fds.back(), i);
        EXPECT_EQ(t, 2);
    }
    int t = 0;
    EXPECT_EQ(GRD_open(p.c_str(), 0, &t), -1);
    EXPECT_EQ(GRD_close(7), 0);
    EXPECT_EQ(GRD_get_gfile(7), nullptr);
    EXPECT_EQ(GRD_close(7), 0);  // a free slot
    t = 0;
    // Slot 7 is the one that is free, so the new file lands there and the list of handles is
    // complete again for the closing loop.
    EXPECT_EQ(GRD_open(p.c_str(), 0, &t), 7);
    for (int fd : fds) GRD_close(fd);

    GRD_report g = empty_grid();
    GRD_info info{};
    int k = 0;
    // The two numbers just outside the range 0 to 14. Each call that takes a handle has to check
    // it before it looks into the table.
    for (int bad : {-1, 15}) {
        EXPECT_EQ(GRD_getinfo(bad, &info), -1);
        EXPECT_EQ(GRD_putinfo(bad, &info), -1);
        EXPECT_EQ(GRD_read(bad, &g, 0, &k), -1);
        EXPECT_EQ(GRD_write(bad, &g, 0, &k), -1);
        EXPECT_EQ(GRD_rewind(bad), -1);
        EXPECT_EQ(GRD_close(bad), -1);
        EXPECT_EQ(GRD_get_gfile(bad), nullptr);
    }
    // Writing with type 0 and unknown access values open nothing.
    t = 0;
    // For writing there is no content from which type 0 could be settled. Both refused opens must
    // happen before a file is created, which the last line of the test checks.
    EXPECT_EQ(GRD_open(path("w").c_str(), 1, &t), -1);
    t = 2;
    EXPECT_EQ(GRD_open(path("w").c_str(), 2, &t), -1);
    EXPECT_FALSE(zor_test::exists(path("w")));
}

TEST_F(GrdRead, UnwritableKindsLeaveTheFileAlone) {
    std::string p = put("keep.zor", kType2File);
    for (int type : {4, 22}) {
        int t = type;
        // Opening for writing empties a file, so a kind that cannot be written must be refused
        // before that point; otherwise the user's file would be lost for nothing.
        EXPECT_EQ(GRD_open(p.c_str(), 1, &t), -1);
        EXPECT_EQ(zor_test::slurp(p), kType2File);
    }
    // A refused open must not keep its slot either.
    EXPECT_EQ(GRD_get_gfile(0), nullptr);
}

// Compares whole files rather than single fields, so any change of spacing, number format or line
// order in the writer shows up here.
TEST_F(GrdRead, WritesTheTextLayoutByteForByte) {
    GRD_report g = make_grid(3, 2, {5520, 5530, 5540, 5510, -9999, 5500});
    ASSERT_TRUE(write_file(path("out.zor"), {&g}, 2));
    EXPECT_EQ(zor_test::slurp(path("out.zor")), kType2File);
    // Type 1 writes the same records without the magic line.
    ASSERT_TRUE(write_file(path("out.old"), {&g}, 1));
    // "ZORGRID" and its newline are 8 characters, and what follows them is exactly the old layout.
    EXPECT_EQ(zor_test::slurp(path("out.old")), std::string(kType2File).substr(8));
    EXPECT_EQ(GRD_chktype(path("out.old").c_str()), 1);
    std::free(g.grid);
}

// The values are picked to strain the text format: a third, very large and very small numbers, a
// missing point and zero. 1e-38 lies below the smallest normal float. Nine significant digits, as
// the text values have, are enough to bring a float back exactly.
TEST_F(GrdRead, TextAndBinaryRoundTripExactly) {
    std::vector<float> v1 = {1.0f / 3, -2.5e-7f, 6.02e23f, -9999, 0, 1e-38f};
    std::vector<float> v2 = {273.15f, -40.5f, 12345.678f, 0.1f};
    GRD_report a = make_grid(3, 2, v1);
    GRD_report b = make_grid(2, 2, v2, 1.0f);
    b.var = 11;
    b.time = 4012024;
    std::strcpy(b.units, "K");
    // The second grid has a projection with its own latitude, longitude and three parameters, so
    // that the long form of the projection line is written and read as well.
    b.domain.proj = 4;
    b.domain.plat = 25;
    b.domain.plon = -95;
    b.domain.param[0] = 25;
    b.domain.param[1] = 25;
    b.domain.param[2] = 1;
    for (int type : {2, 3}) {
        std::string p = path("rt" + std::to_string(type));
        ASSERT_TRUE(write_file(p, {&a, &b}, type));
        // Text and binary files share the magic line, so both are sniffed as type 2; the version
        // number in the record tells them apart.
        EXPECT_EQ(GRD_chktype(p.c_str()), 2);
        for (GRD_report* want : {&a, &b}) {
            GRD_report got = empty_grid();
            ASSERT_EQ(read_one(p, 0, want == &a ? 0 : 1, &got), 0) << type;
            size_t n = (size_t)want->domain.nx * want->domain.ny;
            // Compares bits, not rounded numbers. A reader or writer that loses the last digit of
            // a third fails here.
            EXPECT_EQ(std::memcmp(got.grid, want->grid, n * sizeof(float)), 0) << type;
            EXPECT_EQ(got.version, want->version);
            EXPECT_EQ(got.var, want->var);
            EXPECT_EQ(got.time, want->time);
            EXPECT_STREQ(got.units, want->units);
            EXPECT_STREQ(got.info, want->info);
            EXPECT_TRUE(DOM_comp(&got.domain, &want->domain)) << type;
            std::free(got.grid);
        }
    }
    // An independent reader finds the floats written as big-endian values
    // right after the projection line, followed by one newline.
    const char* script =
        "import sys, numpy as np\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "off = 0\n"
        "for _ in range(5): off = b.index(b'\\n', off) + 1\n"
        "v = np.frombuffer(b[off:off + 24], '>f4')\n"
        "assert b[off + 24:off + 25] == b'\\n'\n"
        "print(' '.join('%.9g' % x for x in v))\n";
    std::string py = put("check.py", script);
    std::string out;
    // The script skips five lines, from the magic line to the projection line, and takes the next
    // 24 bytes as six big-endian floats. A byte order that is wrong in both the writer and the
    // reader would pass the round trip above but not this check.
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " + py + " " + path("rt3"), &out), 0);
    std::string want;
    for (float x : v1) {
        // The same format as in the script, so both sides can be compared as text.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", (double)x);
        if (!want.empty()) want += ' ';
        want += buf;
    }
    EXPECT_EQ(out, want + "\n");
    std::free(a.grid);
    std::free(b.grid);
}

// Every writable format keeps a grid's place on the earth: for every
// projection a grid file carries, the corners and the values at fixed
// places read back as written. A text format that cannot carry a domain
// refuses it rather than moving it.
TEST_F(GrdRead, EveryFormatKeepsTheGridsPlaceOnTheEarth) {
    // Makes a 9 by 7 domain with equal spacing both ways. The arguments are the projection, the
    // centre, the spacing, the projection's own latitude and longitude and its first two
    // parameters.
    auto dom = [](int proj, float clat, float clon, float dx, float plat, float plon, float p0, float p1) {
        Domain d;
        DOM_init(&d);
        d.proj = proj;
        d.clat = clat;
        d.clon = clon;
        d.dx = d.dy = dx;
        d.nx = 9;
        d.ny = 7;
        d.plat = plat;
        d.plon = plon;
        d.param[0] = p0;
        d.param[1] = p1;
        return d;
    };
    const float M = ZOR_MISS_F;
    struct Case {
        const char* name;
        Domain d;
        // The one false entry is the polar grid that is true at 45 degrees: the text projection
        // line cannot carry that, while a CDF file can.
        bool text_ok;  // the own text formats carry it
    } cases[] = {
        {"latlon", dom(2, 40, -100, 2.5f, M, -100, M, M), true},
        {"polar standard", dom(1, 60, -105, 1.5f, M, -105, M, M), true},
        {"polar pole apart", dom(1, 55, -90, 1.5f, M, -105, M, M), true},
        {"polar south", dom(1, -70, 30, 2, -90, 0, M, M), true},
        {"polar true 45", dom(1, 60, -105, 1.5f, 90, -105, 45, M), false},
        {"mercator", dom(3, 20, -60, 1, M, M, M, M), true},
        {"lambert 25/25", dom(4, 40, -100, 1.2f, 25, -95, 25, 25), true},
        {"lambert 33/45", dom(4, 40, -100, 1.2f, 33, -100, 33, 45), true},
        {"lambert default", dom(4, 40, -100, 1.2f, M, -100, M, M), true},
    };
    // A field that changes everywhere, so that a moved grid reads other
    // values at the same places.
    auto field = [](float lat, float lon) { return 10 * lat + lon; };
    for (const Case& c : cases) {
        MapProjector proj(c.d);
        GRD_report g = make_grid(9, 7, std::vector<float>(63, 0));
        g.domain = c.d;
        for (int j = 0; j < 7; j++)
            for (int i = 0; i < 9; i++) {
                float x, y, lat, lon;
                // Goes from grid numbers to map coordinates and from there to latitude and
                // longitude, so that each point holds the value of its own place on the earth.
                proj.grid_forward((float)i, (float)j, &x, &y);
                proj.inverse(x, y, &lat, &lon);
                g.grid[i + 9 * j] = field(lat, lon);
            }
        for (int type : {GRD_TYPE_ZOR, GRD_TYPE_ZORB, GRD_TYPE_CDF}) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            const std::string p = path("place" + std::to_string(type));
            int t = type;
            int fd = GRD_open(p.c_str(), 1, &t);
            ASSERT_GE(fd, 0);
            // The header is given the sizes of the grid that follows and has to be written before
            // the record.
            GRD_info info{};
            info.max_x = 9;
            info.max_y = 7;
            DATE_init(&info.date);
            ASSERT_EQ(GRD_putinfo(fd, &info), 0);
            int k = 0;
            CaptureStderr();
            const int wrote = GRD_write(fd, &g, 0, &k);
            const std::string err = GetCapturedStderr();
            GRD_close(fd);
            // A refused domain must give both the failure and a message. Nothing was written that
            // could be read back, so the rest of the loop is left out.
            if (type != GRD_TYPE_CDF && !c.text_ok) {
                EXPECT_EQ(wrote, -1);
                EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
                continue;
            }
            ASSERT_EQ(wrote, 0) << err;
            GRD_report got = empty_grid();
            ASSERT_EQ(read_one(p, type, 0, &got), 0);
            MapProjector back(got.domain);
            // Three corners settle the position, both spacings and the direction of the grid. Each
            // is turned into latitude and longitude with the written domain and with the one read
            // back.
            for (auto [gx, gy] : {std::pair{0.0f, 0.0f}, {8.0f, 6.0f}, {0.0f, 6.0f}}) {
                float x, y, lat0, lon0, lat1, lon1;
                proj.grid_forward(gx, gy, &x, &y);
                proj.inverse(x, y, &lat0, &lon0);
                back.grid_forward(gx, gy, &x, &y);
                back.inverse(x, y, &lat1, &lon1);
                EXPECT_NEAR(lat1, lat0, 1e-3) << gx << "," << gy;
                EXPECT_NEAR(lon1, lon0, 1e-3) << gx << "," << gy;
            }
            // Values at places between the grid points.
            for (auto [lat, lon] : {std::pair{c.d.clat + 0.3f, c.d.clon + 0.7f}, {c.d.clat - 1.1f, c.d.clon - 0.4f}}) {
                float x, y, gx0, gy0, gx1, gy1;
                // The same place is turned into fractional grid numbers by each projector on its
                // own, and both grids are then asked for a value there. A domain that was read
                // back wrongly would look up another point.
                proj.forward(lat, lon, &x, &y);
                proj.grid_inverse(x, y, &gx0, &gy0);
                back.forward(lat, lon, &x, &y);
                back.grid_inverse(x, y, &gx1, &gy1);
                EXPECT_NEAR(GRD_get_value(&got, gx1, gy1), GRD_get_value(&g, gx0, gy0), 1e-3) << lat << "," << lon;
            }
            std::free(got.grid);
        }
        std::free(g.grid);
    }
}

// The accepted formats have exactly one conversion to a float, with text in front allowed. Integer
// or string conversions, two conversions, a doubled percent sign, a length letter and overlong
// widths are refused, since the format is later handed a single number.
TEST_F(GrdRead, ValueFormatTakesOneFloatConversion) {
    struct Case {
        const char* fmt;
        bool ok;
    } cases[] = {{"%10.3f", true}, {"%g", true},     {"%-12.4E", true},  {"v=%8.2f", true},
                 {"%d", false},    {"%s", false},    {"%f%f", false},    {"%%", false},
                 {"%5.2lf", false}, {"%123f", false}, {"%8.3f%%", false}, {"plain", false},
                 {"%1234567890.1f", false}};
    for (const Case& c : cases) {
        // Sets a known good format first, so that a refused one can be seen to leave the format in
        // force unchanged.
        GRD_set_format("%.1f");
        CaptureStderr();
        EXPECT_EQ(GRD_set_format(c.fmt), c.ok ? 0 : -1) << c.fmt;
        std::string err = GetCapturedStderr();
        EXPECT_EQ(err.empty(), c.ok) << c.fmt;
        EXPECT_STREQ(GRD_get_format(), c.ok ? c.fmt : "%.1f") << c.fmt;
    }
    GRD_set_format("%.2f");
    GRD_report g = make_grid(2, 1, {1.5f, -9999});
    // Missing values go through the same format as the others, so -9999 is written as -9999.00.
    ASSERT_TRUE(write_file(path("f.zor"), {&g}, 2));
    std::string text = zor_test::slurp(path("f.zor"));
    EXPECT_NE(text.find("\n1.50\n-9999.00\n"), std::string::npos);
    GRD_set_format("");
    // This is the format that gives the values in kType2File, where 5520 is written as
    // 5.52000000e+03.
    EXPECT_STREQ(GRD_get_format(), "%14.8e");
    std::free(g.grid);
}

// Each record shows one rule of the header. One number behind the projection word is taken as
// plon, as in LC:25; with more of them the first is plat and the second plon. Units in front of
// the projection word, as in ":C ME", take the place of those in the numeric header.
TEST_F(GrdRead, ReaderCases) {
    struct Case {
        const char* record;  // behind the magic line
        int version, source, model, proj;
        float plat, plon, clat, clon, dx, dy, p0;
        const char* units;
    } cases[] = {
        // No version prefix: version 0, no numeric header.
        {"12Z 15 JAN 24\nHeight\nLL 40 -100 1 1 2 1\n1\n2\n", 0, 1, 1, 2, -9999, -100, 40, -100, 1, 1, -9999, ""},
        // Version 1 stores clon negated; plon taken over as read.
        {"12Z\n1-x\nPS 40 105 1 1 2 1\n1 2\n", 1, 1, 1, 1, -9999, 105, 40, -105, 1, 1, -9999, ""},
        {"12Z\n0-x\nLC:25 40 -100 1 1 2 1\n1 2\n", 0, 1, 1, 4, -9999, 25, 40, -100, 1, 1, -9999, ""},
        {"12Z\n0-x\nLC:25:-95:25:25:1 40 -100 1 1 2 1\n1 2\n", 0, 1, 1, 4, 25, -95, 40, -100, 1, 1, 25, ""},
        // The old numeric form: polar stereographic, dy = dx, no plon.
        {"12Z\nx\n40 -100 1.5 2 1\n1 2\n", 0, 1, 1, 1, -9999, -9999, 40, -100, 1.5, 1.5, -9999, ""},
        {"12Z\n2-x\n3 9 4 0 1 0 0 11:g_kg\n:C ME 10 20 1 2 2 1\n1 2\n", 9, 3, 4, 3, -9999, -9999, 10, 20, 1, 2, -9999,
         "C"},
        {"12Z\n2-x\n3 9 4 0 1 0 0 11:g_kg\nPS:-80 60 -100 1 1 2 1\n1 2\n", 9, 3, 4, 1, -9999, -80, 60, -100, 1, 1,
         -9999, "g_kg"},
    };
    // Each also saved with CR-only and CR LF line ends.
    int i = 0;
    for (const Case& c : cases) {
        for (const char* end : {"\n", "\r", "\r\n"}) {
            // Reading end[1] is in range even for the single carriage return, where it is the
            // closing zero of the string.
            SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] == '\n' ? "CR LF" : "CR");
            std::string p =
                put("case" + std::to_string(i++), zor_test::with_line_ends(std::string("ZORGRID\n") + c.record, end));
            GRD_report g = empty_grid();
            ASSERT_EQ(read_one(p, 0, 0, &g), 0) << c.record;
            EXPECT_EQ(g.version, c.version) << c.record;
            EXPECT_EQ(g.source, c.source) << c.record;
            EXPECT_EQ(g.model, c.model) << c.record;
            EXPECT_EQ(g.domain.proj, c.proj) << c.record;
            EXPECT_FLOAT_EQ(g.domain.plat, c.plat) << c.record;
            EXPECT_FLOAT_EQ(g.domain.plon, c.plon) << c.record;
            EXPECT_FLOAT_EQ(g.domain.clat, c.clat) << c.record;
            EXPECT_FLOAT_EQ(g.domain.clon, c.clon) << c.record;
            EXPECT_FLOAT_EQ(g.domain.dx, c.dx) << c.record;
            EXPECT_FLOAT_EQ(g.domain.dy, c.dy) << c.record;
            EXPECT_FLOAT_EQ(g.domain.param[0], c.p0) << c.record;
            EXPECT_STREQ(g.units, c.units) << c.record;
            ASSERT_NE(g.grid, nullptr);
            // In every case the second value is 2, whether the values share a line or have one
            // each. It shows that the reader found the start of the values after the header.
            EXPECT_FLOAT_EQ(g.grid[1], 2);
            std::free(g.grid);
        }
    }
}

TEST_F(GrdRead, UnitsWithBlanksAreWrittenWithUnderscores) {
    GRD_report g = make_grid(2, 1, {1, 2});
    std::strcpy(g.units, "g kg");
    ASSERT_TRUE(write_file(path("u.zor"), {&g}, 2));
    // The writer changes the units in the caller's own grid, not in a copy. The numeric header is
    // split at blanks, so a blank inside the units would end them early.
    EXPECT_STREQ(g.units, "g_kg");
    EXPECT_NE(zor_test::slurp(path("u.zor")).find(" 7:g_kg\n"), std::string::npos);
    std::free(g.grid);
}

TEST_F(GrdRead, RecordsAreReachedInAnyOrder) {
    std::vector<GRD_report> grids;
    // Record i holds i and 10 * i, so the second value tells which record was really read: 20
    // means record 2.
    for (int i = 0; i < 4; i++) grids.push_back(make_grid(2, 1, {(float)i, (float)(10 * i)}));
    std::vector<GRD_report*> ptrs;
    for (auto& g : grids) ptrs.push_back(&g);
    ASSERT_TRUE(write_file(path("a.zor"), ptrs, 2));
    ASSERT_TRUE(write_file(path("b.zorb"), ptrs, 3));

    // A text file and a binary file are open together, and the steps switch between them. Each
    // handle has to keep its own place in its file.
    int ta = 0, tb = 0;
    int fa = GRD_open(path("a.zor").c_str(), 0, &ta);
    int fb = GRD_open(path("b.zorb").c_str(), 0, &tb);
    GRD_info info{};
    GRD_getinfo(fa, &info);
    EXPECT_STREQ(info.datim, "12Z 15 JAN 24");
    EXPECT_EQ(info.date.day, 15);
    GRD_getinfo(fb, &info);
    // One report is used for all steps, so each read also has to deal with what the read before it
    // left there.
    GRD_report g = empty_grid();
    // Skipping forward on a fresh file, going back, re-reading after an
    // identity read, and two files read in turn.
    struct Step {
        int fd, k, rep, want;
    } steps[] = {{fa, 2, 0, 2}, {fb, 3, 0, 3}, {fa, 3, 0, 3}, {fb, 1, 0, 1}, {fa, 0, 0, 0}, {fb, 2, 1, 2},
                 {fb, 2, 0, 2}, {fa, 1, 1, 1}, {fa, 1, 0, 1}, {fa, 3, 0, 3}, {fb, 0, 0, 0}};
    for (const Step& s : steps) {
        int k = s.k;
        ASSERT_EQ(GRD_read(s.fd, &g, s.rep, &k), 0) << s.k;
        if (s.rep == 0) {
            EXPECT_EQ(k, s.want);
            ASSERT_NE(g.grid, nullptr);
            EXPECT_FLOAT_EQ(g.grid[1], 10.0f * s.want);
        } else {
            // The step before left values in g, yet after an identity read the pointer must be
            // null, so that nobody takes old values for those of the new record.
            EXPECT_EQ(g.grid, nullptr);
            EXPECT_EQ(GRD_get_pos(s.fd) > 0, true);
        }
    }
    // The file has records 0 to 3. Asking for a fifth fails, and the handle must still be usable
    // for the earlier ones afterwards.
    int k = 4;
    EXPECT_EQ(GRD_read(fa, &g, 0, &k), -1);
    k = 1;
    EXPECT_EQ(GRD_read(fa, &g, 0, &k), 0);
    EXPECT_FLOAT_EQ(g.grid[1], 10);
    EXPECT_EQ(GRD_rewind(fa), 0);
    k = 0;
    EXPECT_EQ(GRD_read(fa, &g, 0, &k), 0);
    EXPECT_FLOAT_EQ(g.grid[1], 0);
    GRD_close(fa);
    GRD_close(fb);
    std::free(g.grid);
    for (auto& r : grids) std::free(r.grid);
}

// Text grid files saved with CR-only or CR LF line ends read as their LF
// form: records reached in any order (identity reads among them), the old
// layout without the magic line, and the standard input read in order.
TEST_F(GrdRead, TextGridsWithAnyLineEnd) {
    std::vector<GRD_report> grids;
    for (int i = 0; i < 4; i++) grids.push_back(make_grid(2, 1, {(float)i, (float)(10 * i)}));
    std::vector<GRD_report*> ptrs;
    for (auto& g : grids) ptrs.push_back(&g);
    ASSERT_TRUE(write_file(path("lf.zor"), ptrs, 2));
    const std::string lf = zor_test::slurp(path("lf.zor"));
    const std::string old = lf.substr(lf.find('\n') + 1);  // no magic line: the old layout
    GRD_report g = empty_grid();
    for (const char* end : {"\r", "\r\n"}) {
        SCOPED_TRACE(end[1] == '\n' ? "CR LF" : "CR");
        // The same records with and without the magic line. The first must be sniffed as type 2
        // and the second as the old type 1.
        const std::pair<std::string, int> forms[] = {{lf, 2}, {old, 1}};
        for (const auto& [text, type] : forms) {
            const std::string p = put("ends.zor", zor_test::with_line_ends(text, end));
            int t = 0;
            int fd = GRD_open(p.c_str(), 0, &t);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(t, type);
            GRD_info info{};
            GRD_getinfo(fd, &info);
            EXPECT_STREQ(info.datim, "12Z 15 JAN 24");
            // Each pair is a record number and the identity flag. The list skips ahead to 2, reads
            // record 3 by identity and then whole, goes back to 0 and jumps from 1 to 3.
            const std::pair<int, int> steps[] = {{2, 0}, {3, 1}, {3, 0}, {0, 0}, {1, 1}, {1, 0}, {3, 0}};
            for (const auto& [k, rep] : steps) {
                int num = k;
                ASSERT_EQ(GRD_read(fd, &g, rep, &num), 0) << k;
                EXPECT_STREQ(g.datim, "12Z 15 JAN 24");
                // The date line belongs to the identity and was checked for both sorts of read;
                // the values are there only after a whole read.
                if (rep != 0) continue;
                ASSERT_NE(g.grid, nullptr);
                EXPECT_FLOAT_EQ(g.grid[0], (float)k);
                EXPECT_FLOAT_EQ(g.grid[1], 10.0f * k);
            }
            int num = 4;
            EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
            GRD_close(fd);
        }
        put("ends.zor", zor_test::with_line_ends(lf, end));
        // Puts the file in the place of the process's standard input, where GRD_open finds it
        // under the name "-". Here the records can be taken only from first to last.
        ASSERT_NE(std::freopen(path("ends.zor").c_str(), "r", stdin), nullptr);
        int t = 0;
        int fd = GRD_open("-", 0, &t);
        ASSERT_GE(fd, 0);
        GRD_getinfo(fd, nullptr);
        for (int k = 0; k < 4; k++) {
            int num = k;
            ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << k;
            EXPECT_FLOAT_EQ(g.grid[1], 10.0f * k);
        }
        GRD_close(fd);
        // Moves the standard input off the test's file, so that later reads from it meet an empty
        // input.
        std::freopen("/dev/null", "r", stdin);
    }
    std::free(g.grid);
    for (auto& r : grids) std::free(r.grid);
}

// Binary values after lines ended by CR LF read as after LF, values whose
// bytes are line ends among them. After lines ended by a carriage return
// alone, a first byte LF would read as the end of a CR LF: such a record
// is refused with a warning naming the file, never read shifted.
TEST_F(GrdRead, BinaryValuesAfterAnyLineEnd) {
    // As stored, the bytes are 0A 0D 0A 0D and 0D 0A 0D 0A, which is line feeds and carriage
    // returns in both orders. A reader that translated line ends inside the values would damage
    // them.
    const uint32_t bits[2] = {0x0A0D0A0Du, 0x0D0A0D0Au};
    std::string values;
    for (uint32_t u : bits)
        for (int s = 24; s >= 0; s -= 8) values += (char)(u >> s);
    // The file holds the same record twice. The second is reached only if the reader steps over
    // exactly eight bytes of values and the line end behind them.
    auto file = [&](const std::string& end) {
        const std::string rec = "12Z 15 JAN 24" + end + "3-x" + end + "1 2 7 2 100 500 0 7:m" + end +
                                "LL 40 -100 1 1 2 1" + end + values + end;
        return "ZORGRID" + end + rec + rec;
    };
    for (const char* end : {"\n", "\r\n"}) {
        const std::string p = put("bin.zor", file(end));
        // Record 1 is asked for first, which makes the reader skip record 0 without having read it
        // before.
        for (int k : {1, 0}) {
            GRD_report g = empty_grid();
            ASSERT_EQ(read_one(p, 0, k, &g), 0) << k;
            ASSERT_NE(g.grid, nullptr);
            EXPECT_EQ(std::memcmp(g.grid, bits, sizeof bits), 0) << k;
            std::free(g.grid);
        }
    }
    // Here the projection line ends in a carriage return and the first value begins with 0A. The
    // two together look just like one CR LF, so the start of the values cannot be told.
    const std::string p = put("bin.zor", file("\r"));
    GRD_report g = empty_grid();
    CaptureStderr();
    EXPECT_EQ(read_one(p, 0, 0, &g), -1);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("carriage return alone"), std::string::npos) << err;
    EXPECT_NE(err.find(p), std::string::npos) << err;
    EXPECT_EQ(g.grid, nullptr);
}

// The standard input cannot be wound back, so the reader has to keep what it has already taken:
// the type, the date line of the first record and the identity of a record that is read whole
// afterwards.
TEST_F(GrdRead, StandardInputIsReadInOrder) {
    GRD_report a = make_grid(2, 1, {1, 2});
    GRD_report b = make_grid(2, 1, {3, 4});
    // Another date in the second record shows whether the date of the first one is carried over by
    // mistake.
    std::strcpy(b.datim, "00Z 16 JAN 24");
    ASSERT_TRUE(write_file(path("in.zor"), {&a, &b}, 2));
    ASSERT_NE(std::freopen(path("in.zor").c_str(), "r", stdin), nullptr);
    int t = 0;
    int fd = GRD_open("-", 0, &t);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(t, 2);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    EXPECT_STREQ(info.datim, "12Z 15 JAN 24");
    GRD_report g = empty_grid();
    int k = 0;
    // The first record keeps the date line the header read consumed; an
    // identity read followed by a whole read of the same record.
    ASSERT_EQ(GRD_read(fd, &g, 1, &k), 0);
    EXPECT_STREQ(g.datim, "12Z 15 JAN 24");
    EXPECT_EQ(g.grid, nullptr);
    // The same record number as in the identity read before it. The reader must go on from the
    // header to the values instead of looking for the start of the record.
    ASSERT_EQ(GRD_read(fd, &g, 0, &k), 0);
    ASSERT_NE(g.grid, nullptr);
    EXPECT_FLOAT_EQ(g.grid[1], 2);
    k = 1;
    ASSERT_EQ(GRD_read(fd, &g, 0, &k), 0);
    EXPECT_STREQ(g.datim, "00Z 16 JAN 24");
    EXPECT_FLOAT_EQ(g.grid[0], 3);
    // The rewind itself gives no failure; it is the next read of record 0 that fails, with a
    // message that names the standard input.
    EXPECT_EQ(GRD_rewind(fd), 0);
    k = 0;
    CaptureStderr();
    EXPECT_EQ(GRD_read(fd, &g, 0, &k), -1);
    EXPECT_NE(GetCapturedStderr().find("standard input"), std::string::npos);
    GRD_close(fd);
    std::freopen("/dev/null", "r", stdin);
    std::free(g.grid);
    std::free(a.grid);
    std::free(b.grid);
}

// A named pipe hands out its bytes once, so looking at the type would take them away from the
// reader. GRD_chktype therefore gives -1, and the caller has to name the type.
TEST_F(GrdRead, NamedPipesAreReadInOrderAndNotSniffed) {
    std::vector<GRD_report> grids;
    for (int i = 0; i < 3; i++) grids.push_back(make_grid(2, 1, {(float)i, 1}));
    ASSERT_TRUE(write_file(path("three.zor"), {&grids[0], &grids[1], &grids[2]}, 2));
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GRD_chktype(fifo.c_str()), -1);  // looking would consume it
    // Opening a pipe waits until the other end is open too, so the writer has to run in the
    // background. The timeout ends it if the test never reads.
    ASSERT_EQ(std::system(("timeout 20 cat " + path("three.zor") + " > " + fifo + " &").c_str()), 0);
    int t = 2;
    int fd = GRD_open(fifo.c_str(), 0, &t);
    ASSERT_GE(fd, 0);
    GRD_getinfo(fd, nullptr);
    GRD_report g = empty_grid();
    // Starts at record 1, so record 0 is passed over, and asks for record 1 twice. The record read
    // last must be given again although the pipe cannot go back to it.
    for (int k : {1, 1, 2}) {
        int num = k;
        EXPECT_EQ(GRD_read(fd, &g, 1, &num), 0) << k;
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), 0) << k;
        ASSERT_NE(g.grid, nullptr);
        EXPECT_FLOAT_EQ(g.grid[0], (float)k);
    }
    int num = 3;
    EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
    GRD_close(fd);
    std::free(g.grid);
    for (auto& r : grids) std::free(r.grid);
}

TEST_F(GrdRead, Zorgrid4TextAndBinary) {
    std::string text =
        "ZORGRID4\n12Z 15 JAN 24\n5-Height (m)\nlatlon,40,-100,3,2,2.5,2.5\n1\n2\n3\n4\n5\n-9999\n";
    // Values that are no number (NaN, infinities) read as missing.
    std::string bin = "ZORGRID4B\n12Z 15 JAN 24\nHeight\n1 3 7 2 100 500 0 7:m\nlatlon,40,-100,5,1,1,1\n";
    for (float v : {1.5f, -9999.0f, std::nanf(""), -HUGE_VALF, HUGE_VALF}) {
        uint32_t u;
        // Copies the bits of the float into an integer, from which the bytes are taken highest
        // first, the order of the file whatever the order of the host.
        std::memcpy(&u, &v, 4);
        for (int s = 24; s >= 0; s -= 8) bin += (char)(u >> s);
    }
    bin += "\n";
    GRD_report g = empty_grid();
    ASSERT_EQ(read_one(put("t4", text), 0, 0, &g), 0);
    // The text record has no numeric header, so the version is 0. The "5-" before the title is no
    // version here; it is dropped from the info.
    EXPECT_EQ(g.version, 0);
    EXPECT_STREQ(g.info, "Height (m)");
    EXPECT_EQ(g.domain.proj, 2);
    EXPECT_EQ(g.domain.nx, 3);
    EXPECT_FLOAT_EQ(g.grid[4], 5);
    EXPECT_FLOAT_EQ(g.grid[5], -9999);
    ASSERT_EQ(read_one(put("b4", bin), 0, 0, &g), 0);
    // The version is the second number of the numeric header, 3 in this record.
    EXPECT_EQ(g.version, 3);
    EXPECT_EQ(g.level, 500);
    EXPECT_STREQ(g.units, "m");
    EXPECT_FLOAT_EQ(g.grid[0], 1.5f);
    for (int i = 1; i < 5; i++) EXPECT_FLOAT_EQ(g.grid[i], -9999) << i;
    // Closing frees the slot; writing the kind is refused.
    int t = 4;
    int fd = GRD_open(path("b4").c_str(), 0, &t);
    // The file is open for reading, and this kind cannot be written at all, so a header is
    // refused. The handle must still close normally afterwards.
    EXPECT_EQ(GRD_putinfo(fd, nullptr), -1);
    EXPECT_EQ(GRD_close(fd), 0);
    EXPECT_EQ(GRD_get_gfile(fd), nullptr);
    std::free(g.grid);
}

TEST_F(GrdRead, ExternalValuesInBothDirections) {
    // File rows bottom first and columns last to first unless the
    // directions are 1; text ("A") or host-order floats after an offset.
    std::vector<float> file = {1, 2, 3, 4, 5, 6};  // two rows of three as stored
    // Four bytes of filling, which the offset 4 in the cases must skip; "skip " in the text file
    // does the same with an offset of 5.
    std::string raw(4, 'x');
    raw.append(reinterpret_cast<const char*>(file.data()), file.size() * 4);
    put("vals.bin", raw);
    put("vals.txt", "skip 1 2 3\n4 5 6\n");
    // cdir and rdir are the last two numbers of the record's line. With 1 2 3 and 4 5 6 as stored
    // rows, cdir 0 turns each row round to 3 2 1 and 6 5 4, rdir 0 exchanges the rows, and both at
    // 0 give 6 5 4 3 2 1.
    struct Case {
        std::string kind, file;
        long offset;
        int cdir, rdir;
        std::vector<float> want;
    } cases[] = {
        {"F", "vals.bin", 4, 1, 1, {1, 2, 3, 4, 5, 6}},
        {"F", "vals.bin", 4, 0, 1, {3, 2, 1, 6, 5, 4}},
        {"F", "vals.bin", 4, 1, 0, {4, 5, 6, 1, 2, 3}},
        {"A", "vals.txt", 5, 0, 0, {6, 5, 4, 3, 2, 1}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // In place of values, a record of version 4 has one line with the kind, the file, the
        // offset and the two directions.
        std::string rec = "ZORGRID\n12Z\n4-ext\n1 4 1 0 1 0 0 7\nLL 40 -100 1 1 3 2\n" + c.kind + " " +
                          path(c.file) + " " + std::to_string(c.offset) + " " + std::to_string(c.cdir) + " " +
                          std::to_string(c.rdir) + "\n";
        GRD_report g = empty_grid();
        ASSERT_EQ(read_one(put("ext" + std::to_string(i++), rec), 0, 0, &g), 0) << c.kind << c.cdir << c.rdir;
        EXPECT_EQ(std::vector<float>(g.grid, g.grid + 6), c.want) << c.kind << c.cdir << c.rdir;
        std::free(g.grid);
    }
    std::string rec = "ZORGRID\n12Z\n4-ext\n1 4 1 0 1 0 0 7\nLL 40 -100 1 1 3 2\nA " + path("none") + " 0 1 1\n";
    GRD_report g = empty_grid();
    CaptureStderr();
    EXPECT_EQ(read_one(put("extmiss", rec), 0, 0, &g), -1);
    // The message names the file that holds the values, not the grid file that points to it.
    EXPECT_EQ(GetCapturedStderr(), "GRD_read: Unable to open grid file: " + path("none") + "\n");
    EXPECT_EQ(g.grid, nullptr);
}

// Every prefix of a valid file of each kind reads as a record, as no record
// (empty or magic line only), or fails with one warning naming the file.
TEST_F(GrdRead, CutFilesFailCleanly) {
    GRD_report g0 = make_grid(3, 2, {5520, 5530, 5540, 5510, -9999, 5500});
    ASSERT_TRUE(write_file(path("full2"), {&g0}, 2));
    ASSERT_TRUE(write_file(path("full3"), {&g0}, 3));
    ASSERT_TRUE(write_file(path("full1"), {&g0}, 1));
    std::string z4 = "ZORGRID4\n12Z 15 JAN 24\nHeight\nlatlon,40,-100,3,2,2.5,2.5\n1\n2\n3\n4\n5\n6\n";
    std::string z4b = "ZORGRID4B\n12Z 15 JAN 24\nHeight\n1 3 7 2 100 500 0 7:m\nlatlon,40,-100,2,1,1,1\n";
    // The eight bytes are the big-endian floats 1.5 and 2. The length is given because the string
    // has zero bytes in it.
    z4b += std::string("\x3f\xc0\x00\x00\x40\x00\x00\x00", 8) + "\n";
    struct Kind {
        std::string content;
        int type;
        bool binary;
    } kinds[] = {{zor_test::slurp(path("full1")), 1, false},
                 {zor_test::slurp(path("full2")), 2, false},
                 {zor_test::slurp(path("full3")), 3, true},
                 {z4, 4, false},
                 {z4b, 4, true}};
    for (const Kind& kind : kinds) {
        const std::string& c = kind.content;
        // The length of the first line with its newline. For the kinds with a magic line, a cut up
        // to here leaves a file that has no record yet.
        size_t first_line = c.find('\n') + 1;
        // From where on a cut can still give a record: the last value begun.
        size_t whole_from = kind.binary ? c.size() - 1 : c.rfind('\n', c.size() - 2) + 2;
        GRD_report full = empty_grid();
        ASSERT_EQ(read_one(put("whole", c), kind.type, 0, &full), 0);
        const size_t n = (size_t)full.domain.nx * full.domain.ny;
        // Tries each length from nothing to one byte short of the whole, so every place where the
        // reader could run out of input is met once.
        for (size_t len = 0; len < c.size(); len++) {
            std::string p = put("cut", c.substr(0, len));
            GRD_report g = empty_grid();
            CaptureStderr();
            // The type is named rather than sniffed, since a cut in the first line could leave
            // nothing to tell it by.
            int res = read_one(p, kind.type, 0, &g);
            std::string err = GetCapturedStderr();
            // Seven is the length of "ZORGRID". A shorter piece of the magic line is a damaged
            // file and must give a warning; the complete word without a record behind it is just
            // an empty grid file. The old type 1 has no magic line, so there only a length of 0
            // counts.
            bool no_record = len == 0 || (kind.type != 1 && len >= 7 && len <= first_line);
            if (res == 0) {
                EXPECT_GE(len, whole_from) << kind.type << " " << len;
                // The last value is left out of the comparison: a text cut inside it can still
                // read as a number, as 5.5 does out of 5.50000000e+03.
                EXPECT_EQ(std::memcmp(g.grid, full.grid, (n - 1) * sizeof(float)), 0);
            } else if (no_record) {
                EXPECT_EQ(res, -1);
                EXPECT_EQ(err, "") << kind.type << " " << len;
            } else {
                EXPECT_EQ(res, -1) << kind.type << " " << len;
                // One fault must give one message. A reader that warned at each level on the way
                // out would print several lines.
                EXPECT_EQ(lines(err), 1) << kind.type << " " << len << ": " << err;
                EXPECT_NE(err.find(p), std::string::npos) << err;
                EXPECT_EQ(g.grid, nullptr);
            }
            std::free(g.grid);
        }
        std::free(full.grid);
    }
    std::free(g0.grid);
}

// Each text has one fault: a negative or huge size, a value or field that is no number, an unknown
// projection, a missing field or a number too big for an int. A size of 100000 by 100000 asks for
// 10000000000 points and has to be refused before memory is taken.
TEST_F(GrdRead, MalformedRecordsFailWithOneWarning) {
    const std::string head = "ZORGRID\n12Z\n2-x\n1 2 1 0 1 0 0 7\n";
    struct Case {
        int type;
        std::string text;
    } cases[] = {
        {2, head + "LL 40 -100 1 1 -5 2\n1 2\n"},
        {2, head + "LL 40 -100 1 1 100000 100000\n1 2\n"},
        {2, head + "LL 40 -100 1 1 2 1\n1 abc\n"},
        {2, head + "LL 40 -100 1 1 2 1\n1 nan\n"},
        {2, head + "LL 40 -100 x 1 2 1\n1 2\n"},
        {2, head + "QQ 40 -100 1 1 2 1\n1 2\n"},
        {2, head + "LL:zz 40 -100 1 1 2 1\n1 2\n"},
        {2, head + "LL 40 -100 1 1 2\n1 2\n"},
        {2, "ZORGRID\n12Z\n2-x\n1 2 seven 0 1 0 0 7\nLL 40 -100 1 1 2 1\n1 2\n"},
        {2, "ZORGRID\n12Z\n2-x\n1 2 1 0 1 0 0 99999999999\nLL 40 -100 1 1 2 1\n1 2\n"},
        {1, " 12Z\nx\n40 -100 1.5 -5 1\n1\n"},
        {3, "ZORGRID\n12Z\n3-x\n1 3 1 0 1 0 0 7\nLL 40 -100 1 1 100000 100000\n" + std::string(8, '\0')},
        {4, "ZORGRID4\n12Z\nx\nlatlon,40,-100,-5,2,1,1\n1 2\n"},
        {4, "ZORGRID4\n12Z\nx\nnowhere:1:2\n1 2\n"},
        {4, "ZORGRID4\n12Z\nx\nlatlon,40,-100,100000,100000,1,1\n1 2\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string p = put("bad" + std::to_string(i++), c.text);
        GRD_report g = empty_grid();
        CaptureStderr();
        // The expected -1 also shows that the file was opened, since a failed open would give -99.
        EXPECT_EQ(read_one(p, c.type, 0, &g), -1) << c.text;
        std::string err = GetCapturedStderr();
        EXPECT_EQ(lines(err), 1) << c.text << err;
        EXPECT_NE(err.find(p), std::string::npos) << err;
        // On failure the caller gets no values, so nothing is left for it to free.
        EXPECT_EQ(g.grid, nullptr);
    }
}

// Headers of a geometry no grid can have are refused like oversized ones;
// missing fields, a pole, a whole turn of longitude and the spacing of a
// single row are possible.
TEST_F(GrdRead, ImpossibleGeometryIsRefused) {
    const std::string head = "ZORGRID\n12Z\n2-x\n1 2 1 0 1 0 0 7\n";
    struct Case {
        int type;
        std::string text;
        // The two readable records sit on the limits: latitude 90, longitude -360 and a dy of 0
        // are accepted, the last because a single row has no spacing between rows. With two rows
        // the same dy of 0 is refused. Fields of -9999 count as missing, not as out of range.
        bool read;
    } cases[] = {
        {2, head + "LL 95 -500 -2.5 0 2 2\n1 2 3 4\n", false},
        {2, head + "LL 40 -100 -2.5 1 2 2\n1 2 3 4\n", false},
        {2, head + "PS 40 -100 1 0 2 2\n1 2 3 4\n", false},
        {2, head + "LC:25 -91 -100 1 1 2 2\n1 2 3 4\n", false},
        {2, head + "ME 40 361 1 1 2 2\n1 2 3 4\n", false},
        {1, " 12Z\nx\n95 -100 1.5 2 1\n1 2\n", false},
        {3, "ZORGRID\n12Z\n3-x\n1 3 1 0 1 0 0 7\nLL 40 -500 1 1 2 1\n" + std::string(8, '\0'), false},
        {4, "ZORGRID4\n12Z\nx\nlatlon,40,-100,2,1,-2.5,1\n1 2\n", false},
        {2, head + "LL 90 -360 1 0 2 1\n1 2\n", true},
        {2, head + "LL -9999 -9999 -9999 -9999 2 1\n1 2\n", true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string p = put("geo" + std::to_string(i++), c.text);
        GRD_report g = empty_grid();
        CaptureStderr();
        EXPECT_EQ(read_one(p, c.type, 0, &g), c.read ? 0 : -1);
        std::string err = GetCapturedStderr();
        // A record that is accepted must not print a warning either, so the error text is checked
        // both ways.
        if (c.read) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(lines(err), 1) << err;
            EXPECT_NE(err.find("GRD_read: Invalid grid geometry (centre "), std::string::npos) << err;
            EXPECT_NE(err.find(p), std::string::npos) << err;
            EXPECT_EQ(g.grid, nullptr);
        }
        std::free(g.grid);
    }
}

// Goes through failures at three places: a domain the format has no words for, a grid without
// values, and a device that refuses the bytes.
TEST_F(GrdRead, WritesThatCannotSucceedGiveFailure) {
    GRD_report g = make_grid(2, 1, {1, 2});
    // Projections the format has no word for, and a polar stereographic
    // true latitude it cannot carry.
    struct Case {
        int proj;
        float plat, p0;
        bool ok;
    } cases[] = {{5, -9999, -9999, false}, {-9999, -9999, -9999, false}, {1, -9999, 45, false},
                 {1, -90, 60, false},      {1, -9999, 60, true},          {1, -90, -60, true}};
    // The polar cases pair the pole with the latitude of true scale. 60 goes with the north and
    // -60 with the south pole; 45, or 60 at the south pole, cannot be written.
    for (const Case& c : cases) {
        g.domain.proj = c.proj;
        g.domain.plat = c.plat;
        g.domain.param[0] = c.p0;
        int t = 2;
        int fd = GRD_open(path("p.zor").c_str(), 1, &t);
        int k = 0;
        CaptureStderr();
        EXPECT_EQ(GRD_write(fd, &g, 0, &k), c.ok ? 0 : -1) << c.proj << " " << c.p0;
        EXPECT_EQ(GetCapturedStderr().empty(), c.ok);
        GRD_close(fd);
    }
    // A record without values, and a device that takes nothing.
    GRD_report none = empty_grid();
    int t = 2;
    int fd = GRD_open(path("n.zor").c_str(), 1, &t);
    int k = 0;
    // There is no array to write from, so the call has to fail before it touches the values.
    EXPECT_EQ(GRD_write(fd, &none, 0, &k), -1);
    GRD_close(fd);
    if (zor_test::exists("/dev/full")) {
        t = 3;
        // /dev/full can be opened but answers each write with "no space left". The grid still has
        // the domain of the last case, which was accepted, so the failure comes from the device
        // alone.
        fd = GRD_open("/dev/full", 1, &t);
        ASSERT_GE(fd, 0);
        CaptureStderr();
        EXPECT_EQ(GRD_putinfo(fd, nullptr), -1);
        EXPECT_EQ(GRD_write(fd, &g, 0, &k), -1);
        EXPECT_NE(GetCapturedStderr().find("Unable to write"), std::string::npos);
        GRD_close(fd);
    }
    std::free(g.grid);
}

// ---- search, reading and saving ----

class GrdSearch : public GrdRead {
  protected:
    // Owns the values of the four grids until TearDown. The tests also use their domains as the
    // expected ones.
    std::vector<GRD_report> grids;

    // A file of four grids: heights at 500 and 850 mb, temperature at 500
    // mb (K) for hour 24, and the height at 500 mb for hour 12 to 24.
    void SetUp() override {
        // The base class has to run first, since the lines below need its directory and its clean
        // modules.
        GrdRead::SetUp();
        RES_put("grid_path", dir.c_str());
        struct Id {
            int var, level, time;
            float v;
        } ids[] = {{7, 500, 24, 5500}, {7, 850, 24, 1500}, {11, 500, 24, 273.15f}, {7, 500, 12024, 5600}};
        // The order of the list is the order of the records, so "#2" means the temperature. Each
        // grid holds v and v + 1, and the first value is enough to tell the four apart.
        for (const Id& id : ids) {
            GRD_report g = make_grid(2, 1, {id.v, id.v + 1});
            g.var = id.var;
            g.level = id.level;
            g.time = id.time;
            std::strcpy(g.units, id.var == 11 ? "K" : "m");
            grids.push_back(g);
        }
        std::vector<GRD_report*> ptrs;
        // The pointers are taken in a second loop, when the vector has its final size. Taken while
        // it was still growing, they could point to memory it has already given up.
        for (auto& g : grids) ptrs.push_back(&g);
        ASSERT_TRUE(write_file(path("four.zor"), ptrs, 2));
    }
    void TearDown() override {
        for (auto& g : grids) std::free(g.grid);
        GrdRead::TearDown();
    }
};

// A name may carry "#" with a record number counted from 0, or "+" with hour, level and variable;
// a last part sets the units. 273.15 K asked for in C must come back as 0. The result is 1 for a
// grid, 0 for a file without it and -1 for no file.
TEST_F(GrdSearch, ReadFileByNumberRequestAndUnits) {
    struct Case {
        const char* name;
        int res;
        float v;
        const char* units;
    } cases[] = {
        {"four.zor#2", 1, 273.15f, "K"},
        {"four.zor", 1, 5500, "m"},
        {"four.zor+24:850:hh", 1, 1500, "m"},
        {"four.zor+12024:500:hh", 1, 5600, "m"},
        {"four.zor+24:500:st:C", 1, 0, "C"},
        {"four.zor#2:C", 1, 0, "C"},
        {"four.zor#9", 0, 0, ""},
        {"four.zor+24:700:hh", 0, 0, ""},
        {"absent.zor", -1, 0, ""},
    };
    for (const Case& c : cases) {
        // Clears what the case before may have left, so that a plain name really asks for the
        // first grid.
        FILE_set_ext_info("");
        GRD_report g = empty_grid();
        GRD_info info{};
        int type = 0;
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(GRD_read_file(c.name, &g, &info, &type), c.res) << c.name;
        std::string err = GetCapturedStderr();
        std::string out = GetCapturedStdout();
        if (c.res >= 0) {
            // The message shows the file without its request, so the expected name is cut at the
            // first "#" or "+".
            const std::string full = path(c.name);
            EXPECT_EQ(out, "Reading from grid file: " + full.substr(0, full.find_first_of("#+")) + "\n");
        }
        if (c.res == 1) {
            EXPECT_EQ(type, 2);
            EXPECT_NEAR(g.grid[0], c.v, 1e-3) << c.name;
            EXPECT_STREQ(g.units, c.units) << c.name;
            EXPECT_STREQ(info.datim, "12Z 15 JAN 24");
        } else if (c.res == 0) {
            EXPECT_EQ(err, "GRD_read_file: Grid not found in file\n");
            // A source of 0 marks a report that holds no grid; callers can test it after a search
            // without a result.
            EXPECT_EQ(g.source, 0);
        } else {
            EXPECT_EQ(err, "GRD_read_file: Unable to open grid file: " + path(c.name) + "\n");
        }
        std::free(g.grid);
    }
    // No handle is left open: many failed searches in a row still open.
    for (int i = 0; i < 16; i++) {
        GRD_report g = empty_grid();
        int type = 0;
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(GRD_read_file("four.zor+24:700:hh", &g, nullptr, &type), 0) << i;
        GetCapturedStderr();
        GetCapturedStdout();
    }
    for (int i = 0; i < GRD_MAX_FILES; i++) EXPECT_EQ(GRD_get_gfile(i), nullptr);
}

TEST_F(GrdSearch, SearchModes) {
    int t = 0;
    int fd = GRD_open(path("four.zor").c_str(), 0, &t);
    GRD_getinfo(fd, nullptr);
    // Every-request mode: two equal requests and one for the temperature
    // in C are all filled; the first matching file grid wins.
    VAR_data req[3];
    GRD_report out[3];
    for (int i = 0; i < 3; i++) {
        VAR_data_init(&req[i]);
        out[i] = empty_grid();
        GRD_set_params(&req[i], 24, 100, 500, 7);
    }
    GRD_set_params(&req[2], 24, 100, 500, 11);
    std::strcpy(req[2].units, "C");
    // The fourth argument is the wanted grid type, and -9999 accepts any of them.
    EXPECT_EQ(GRD_search(fd, out, req, -9999, -3), 1);
    EXPECT_FLOAT_EQ(out[0].grid[0], 5500);
    EXPECT_FLOAT_EQ(out[1].grid[0], 5500);
    EXPECT_NEAR(out[2].grid[0], 0, 1e-3);
    // Equal requests must get separate arrays, since each report is freed by itself at the end.
    EXPECT_NE(out[0].grid, out[1].grid);
    // A request of another grid type is not filled.
    GRD_report other = empty_grid();
    // The same request as before, but for type 5, which no grid of the file has.
    EXPECT_EQ(GRD_search(fd, &other, req, 5, -1), 0);
    EXPECT_EQ(other.source, 0);
    // Positive mode: entries that are not grids to be read count as
    // satisfied, so nothing is read at all.
    VAR_setup(nullptr, "t");
    ASSERT_EQ(VAR_get_num(), 1);
    ASSERT_EQ(VAR_is_get_GRID(0), 0);
    GRD_report one = empty_grid();
    // With a positive count the search goes by the module's list of variables. Its one entry is
    // not a grid to be read, so the search reports success at once and leaves the report empty.
    EXPECT_EQ(GRD_search(fd, &one, req, -9999, 1), 1);
    EXPECT_EQ(one.grid, nullptr);
    GRD_close(fd);
    for (auto& g : out) std::free(g.grid);
}

TEST_F(GrdSearch, DatedFilesUseTheNamingConvention) {
    // With "@" in front, the text is itself the template and not the name of a convention to look
    // up.
    FILE_set_name(("@" + dir + "/g%y%m%d%h.zor").c_str());
    Date d = zor_test::date_of(2024, 1, 15, 12);
    char name[FILE_NAME_LEN];
    FILE_set_date(&d, name);
    // The template and the date together give the name of the copy, so the test finds the file
    // only if writing the name and looking it up agree.
    std::filesystem::copy_file(path("four.zor"), name);
    GRD_report g = empty_grid();
    int type = 0;
    CaptureStdout();
    EXPECT_EQ(GRD_read_file_date(&d, "+24:850:hh", &g, nullptr, &type), 1);
    EXPECT_EQ(GetCapturedStdout(), std::string("Reading from grid file: ") + name + "\n");
    EXPECT_FLOAT_EQ(g.grid[0], 1500);
    std::free(g.grid);
    // The domain of the file of a date, or of the module file date.
    Domain dom;
    CaptureStdout();
    EXPECT_EQ(GRD_get_file_date_domain(&d, &dom), 1);
    EXPECT_TRUE(DOM_comp(&dom, &grids[0].domain));
    // From here on a null date means this one. The domain is reset first, so that the second check
    // cannot pass on the result of the first.
    GRD_set_date(&d);
    DOM_init(&dom);
    EXPECT_EQ(GRD_get_file_date_domain(nullptr, &dom), 1);
    GetCapturedStdout();
    EXPECT_TRUE(DOM_comp(&dom, &grids[0].domain));
    Date other = zor_test::date_of(2024, 1, 16, 0);
    CaptureStderr();
    EXPECT_EQ(GRD_get_file_date_domain(&other, &dom), -1);
    EXPECT_NE(GetCapturedStderr().find("GRD_get_file_date_domain: Unable to open grid file:"), std::string::npos);
}

TEST_F(GrdSearch, FileDomain) {
    Domain d;
    EXPECT_EQ(GRD_get_file_domain(path("four.zor").c_str(), &d), 1);
    EXPECT_TRUE(DOM_comp(&d, &grids[0].domain));
    // No grid in the file has type 77. The file opens but gives no domain, so the result is 0, and
    // d, which still held the domain of the call before, must be set back to missing.
    RES_put("grid_type", "77");
    CaptureStdout();
    EXPECT_EQ(GRD_get_file_domain(path("four.zor").c_str(), &d), 0);
    GetCapturedStdout();
    EXPECT_EQ(d.proj, -9999);
    EXPECT_EQ(d.nx, -9999);
    CaptureStderr();
    EXPECT_EQ(GRD_get_file_domain(path("absent").c_str(), &d), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_get_file_domain: Unable to open grid file:" + path("absent") + "\n");
}

// The kind of input and the kind of output are kept apart: naming an
// output kind after the GRIB input kind leaves files opened as GRIB, so a
// GRIB product behind a header that would sniff as an old text grid is
// still found.
TEST_F(GrdSearch, OutputKindLeavesTheInputKind) {
    const std::string real = zor_test::realdata() + "/grib/pygrib_regular_latlon_surface.grib2";
    if (!zor_test::exists(real)) GTEST_SKIP() << "no real data at " << real;
    FILE* in = std::fopen(real.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // A blank and then digits look like the start of an old text grid. The product behind this
    // line is found only if the file is opened as GRIB without being sniffed.
    std::string bytes = " 123 header\n";
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
    std::fclose(in);
    put("headed.grb", bytes);
    RES_put("in_file", "grib");
    CaptureStdout();
    GRD_in_file();
    EXPECT_EQ(GRID_in_kind(), GridIn::grib);
    // The output kind is named after the input kind on purpose: were both kept in one place, this
    // would overwrite the GRIB setting that the domain call below depends on.
    RES_put("out_file", "zorb");
    EXPECT_EQ(GRD_out_file(2), GRD_TYPE_ZORB);
    EXPECT_EQ(GRID_out_kind(), GridOut::zorb);
    EXPECT_EQ(GRID_in_kind(), GridIn::grib);
    Domain d;
    EXPECT_EQ(GRD_get_file_domain(path("headed.grb").c_str(), &d), 1);
    GetCapturedStdout();
    EXPECT_EQ(d.proj, 2);
    EXPECT_GT(d.nx, 1);
}

// Under policy 1 an existing file is replaced; under 2 and 3 it is kept, with different messages.
// Type 0 saves nothing and says nothing, and type 4 cannot be created even where replacing is
// allowed.
TEST_F(GrdSearch, SaveFileUnderThePolicy) {
    GRD_report g = make_grid(2, 1, {1, 2});
    struct Case {
        int policy, type;
        bool exists;
        int res;
        const char* err;
        const char* tail = "";  // the message after the file's name
    } cases[] = {
        {1, 2, true, 1, ""},
        {1, 3, false, 1, ""},
        {2, 2, true, 0, "GRD_save_file: Unable to open grid file: "},
        // "use": nothing failed; the file is kept, and the message says how
        // to have it replaced.
        {3, 2, true, 0, "GRD_save_file: the grid file ", " exists and is kept as it is; -pf over replaces it"},
        {1, 0, true, 0, ""},
        {1, 4, true, 0, "GRD_save_file: Unable to create grid file: "},
    };
    const std::string before = "ZORGRID\nold\n";
    for (const Case& c : cases) {
        // The case before may have left the file behind, which would spoil the cases that expect
        // none.
        std::filesystem::remove(path("s.zor"));
        if (c.exists) put("s.zor", before);
        FLAG_set(FL_file_param, c.policy);
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(GRD_save_file("s.zor", &g, nullptr, c.type), c.res) << c.policy << " " << c.type;
        std::string err = GetCapturedStderr();
        EXPECT_EQ(GetCapturedStdout(), c.res == 1 ? "Creating grid file: " + path("s.zor") + "\n" : "");
        EXPECT_EQ(err, c.err[0] ? c.err + path("s.zor") + c.tail + "\n" : "") << c.policy << " " << c.type;
        if (c.res == 1) {
            GRD_report back = empty_grid();
            EXPECT_EQ(read_one(path("s.zor"), 0, 0, &back), 0);
            EXPECT_FLOAT_EQ(back.grid[1], 2);
            std::free(back.grid);
        } else if (c.exists) {
            // Whatever the reason for not saving, a file that was there before must keep its
            // content.
            EXPECT_EQ(zor_test::slurp(path("s.zor")), before);
        }
    }
    // The output handle: -1 when nothing opened, else a handle (0 first).
    FLAG_set(FL_file_param, 1);
    EXPECT_EQ(GRD_open_out_file("o.zor", 0), -1);
    CaptureStdout();
    int fd = GRD_open_out_file("o.zor", 2);
    EXPECT_EQ(GetCapturedStdout(), "Creating grid file: " + path("o.zor") + "\n");
    // 0 is a good handle, so callers have to compare with -1 and must not take 0 for a failure.
    EXPECT_EQ(fd, 0);
    EXPECT_EQ(GRD_save_grid(fd, &g, nullptr), 0);
    // GRD_save_grid closes the file after writing, so the handle is no longer valid and must not
    // be closed again.
    EXPECT_EQ(GRD_get_gfile(fd), nullptr);
    EXPECT_EQ(GRD_chktype(path("o.zor").c_str()), 2);
    // Under "use" the run's own file is its to replace; a file another
    // run left (or one written over since) is kept.
    FLAG_set(FL_file_param, 3);
    CaptureStdout();
    // The file exists by now, but this run created it, so "use" lets it be replaced.
    fd = GRD_open_out_file("o.zor", 2);
    EXPECT_EQ(GetCapturedStdout(), "Creating grid file: " + path("o.zor") + "\n");
    EXPECT_EQ(GRD_save_grid(fd, &g, nullptr), 0);
    // Changes the file from outside, after which it no longer counts as the run's own and the next
    // open must leave it alone.
    put("o.zor", before);
    CaptureStderr();
    EXPECT_EQ(GRD_open_out_file("o.zor", 2), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_open_out_file: the grid file " + path("o.zor") +
                                       " exists and is kept as it is; -pf over replaces it\n");
    std::free(g.grid);
}

// A saved file is sized from its grid, whatever sizes the header handed
// in holds (a header read from another file has none); a save that fails
// after the file was created leaves no file behind.
TEST_F(GrdSearch, SavedFilesAreSizedFromTheGridAndFailedOnesRemoved) {
    GRD_report g = make_grid(3, 2, kSix);
    GRD_report none = empty_grid();
    none.domain = g.domain;  // a record without values cannot be written
    // The sizes in this header are 0. If the writer trusted them, the file would have no room for
    // the 3 by 2 grid.
    GRD_info info{};
    FLAG_set(FL_file_param, 1);
    for (int type : {GRD_TYPE_ZOR, GRD_TYPE_ZORB, GRD_TYPE_CDF}) {
        SCOPED_TRACE(type);
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(GRD_save_file("s.grd", &g, &info, type), 1);
        // The domain is good but there are no values, so the failure comes only after the file has
        // been created, and the half-written file has to be removed again.
        EXPECT_EQ(GRD_save_file("n.grd", &none, &info, type), 0);
        GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("GRD_save_file: Unable to write grid file: " + path("n.grd")), std::string::npos) << err;
        EXPECT_FALSE(zor_test::exists(path("n.grd")));
        GRD_report back = empty_grid();
        // Opened with type 0, so the file must also be recognised for what it is, CDF among the
        // kinds.
        ASSERT_EQ(read_one(path("s.grd"), 0, 0, &back), 0);
        EXPECT_EQ(std::vector<float>(back.grid, back.grid + 6), kSix);
        std::free(back.grid);
    }
    std::free(g.grid);
}

// The result 1 means that the grid on file can be used, and 0 that it has to be computed again.
// Policy, presence of the file, domain and the user's answer are checked in turn.
TEST_F(GrdSearch, ReadCheckReusesOnlyTheSameDomain) {
    const std::string file = path("four.zor");
    Domain same = grids[0].domain, other = same;
    other.nx = 5;
    GRD_report g = empty_grid();
    GRD_info info{};
    // A value no read would leave there, so it shows whether the file was opened.
    int type = -1;
    FLAG_set(FL_file_param, 1);
    EXPECT_EQ(GRD_read_check(file.c_str(), &g, &info, &type, &same), 0);
    EXPECT_EQ(type, -1);  // not even opened
    FLAG_set(FL_file_param, -9999);
    EXPECT_EQ(GRD_read_check(file.c_str(), &g, &info, &type, &same), 1);
    EXPECT_EQ(type, 2);
    EXPECT_FLOAT_EQ(g.grid[0], 5500);
    CaptureStderr();
    // The file has 2 points a row and 5 are wanted. The grid read by the call before must be gone
    // as well, or the caller would go on with values for the wrong region.
    EXPECT_EQ(GRD_read_check(file.c_str(), &g, &info, &type, &other), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "GRD_read_check: " + file + " file does not correspond to selected region\n");
    EXPECT_EQ(g.grid, nullptr);
    EXPECT_EQ(g.source, 0);
    EXPECT_EQ(GRD_read_check(path("absent").c_str(), &g, &info, &type, &same), 0);
    EXPECT_EQ(GRD_read_check("-", &g, &info, &type, &same), 0);
    // With flag 15 at 0 the user is asked: yes computes again, no reuses.
    FLAG_set(FL_file_param, 0);
    // One answer for each of the two calls below: "y" agrees to overwrite, so the grid is not
    // reused, and "no" keeps the file and reads it.
    put("answers", "y\nno\n");
    ASSERT_NE(std::freopen(path("answers").c_str(), "r", stdin), nullptr);
    CaptureStdout();
    EXPECT_EQ(GRD_read_check(file.c_str(), &g, &info, &type, &same), 0);
    EXPECT_EQ(GRD_read_check(file.c_str(), &g, &info, &type, &same), 1);
    // Both calls print their question without a line end, so the two stand one behind the other in
    // the captured text.
    EXPECT_EQ(GetCapturedStdout(), file + ": exists overwrite (Y/N): " + file + ": exists overwrite (Y/N): ");
    std::freopen("/dev/null", "r", stdin);
    std::free(g.grid);
}

// Runs the built tool as a separate process and compares its output, so the way from the command
// line through the reader to the printed listing is covered.
TEST_F(GrdSearch, ListToolPrintsEveryGrid) {
    std::string out;
    std::string tool = zor_test::binary_dir() + "/tests/grd_list";
    ASSERT_EQ(zor_test::run_command(tool + " -p " ZOR_SOURCE_DIR "/etc " + path("four.zor"), &out), 0);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "File: " + path("four.zor") + " Type: 2 Date: 12Z 15 JAN 24\n");
    // The tool numbers grids from 0, so Grid 2 is the third record, the temperature.
    EXPECT_NE(out.find("Grid 2: 12Z 15 JAN 24 - 500 MB Height (m)\n"
                       "Model: 7 Ltype: 100 Level: 500 Var: 11 [K] Hour: 24 Grid: 2\n"
                       "Proj: 2 Lat: 40.00 Lon: -100.00 NX: 2 NY: 1 DX: 2.50 DY: 2.50\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Grids: 4\n"), std::string::npos);
    // Standard input is read as a text grid file.
    const std::string sample = ZOR_TEST_DATA "/grid/heights.zor";
    // The shell connects the sample file to the standard input, so the tool gets no file name and
    // prints "-" in its place.
    ASSERT_EQ(zor_test::run_command(tool + " - < " + sample, &out), 0);
    EXPECT_EQ(out,
              "File: - Type: 2 Date: 12Z 15 JAN 24\n"
              "Grid 0: 12Z 15 JAN 24 - 500 MB Height (m)\n"
              "Model: 7 Ltype: 100 Level: 500 Var: 7 [m] Hour: 0 Grid: 2\n"
              "Proj: 2 Lat: 40.00 Lon: -100.00 NX: 3 NY: 2 DX: 2.50 DY: 2.50\n"
              "Grid 1: 12Z 15 JAN 24 - 850 MB Temperature (K)\n"
              "Model: 7 Ltype: 100 Level: 850 Var: 11 [K] Hour: 24 Grid: 2\n"
              "Proj: 4 Lat: 38.00 Lon: -98.00 NX: 2 NY: 2 DX: 0.40 DY: 0.40\n"
              "Grids: 2\n");
    // A file that cannot be opened must show in the exit status, so that scripts can notice it.
    EXPECT_EQ(zor_test::run_command(tool + " " + path("absent") + " 2>/dev/null", &out), 1);
}

}  // namespace
