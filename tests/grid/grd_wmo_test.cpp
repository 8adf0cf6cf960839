// WMO GRID code files: identification groups, data description, row order
// by area, wind grids as u and v records, packed and single-value rows,
// and bad or cut bulletins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "grid/grd_read_internal.h"
#include "tests/common/grid_fixture.h"
#include "variables/var_tool.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using zor_test::empty_grid;

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// A bulletin: the area word, two words passed over, the identification
// groups, the data description and 15 rows made by row(r) (the row's words
// after its two leading ones).
std::string bulletin(const std::string& area, const std::string& ident, const std::string& desc,
                     std::string (*row)(int r), const std::string& lead = "") {
    std::string b = lead + area + " ABCD 101200\n" + ident + " 0000 99999\n" + desc + "\n";
    for (int r = 0; r < 15; r++) {
        char words[32];
        std::snprintf(words, sizeof words, "%05d 11111 ", r);
        // A row of one short word is a single-value row.
        const std::string values = row(r);
        if (values.size() <= 6) words[0] = '9';
        b += words + values + "\n";
    }
    return b;
}

// 19 values of the given digits each, separated by blanks.
std::string repeat(const std::string& v) {
    std::string s;
    for (int i = 0; i < 19; i++) s += v + " ";
    return s;
}

class GrdWmo : public zor_test::GridTest {
  protected:
    // Opens a bulletin as type 22 (sniffed when it begins with "GRID").
    int open_wmo(const std::string& text, GRD_info* info = nullptr) {
        std::string p = put("b.grid", text);
        int t = text.compare(0, 4, "GRID") == 0 ? 0 : GRD_TYPE_WMO;
        int fd = GRD_open(p.c_str(), 0, &t);
        EXPECT_EQ(t, GRD_TYPE_WMO);
        GRD_info local{};
        if (fd >= 0) {
            EXPECT_EQ(GRD_getinfo(fd, info != nullptr ? info : &local), 0);
        }
        return fd;
    }
};

// Rows of a wind grid: direction 270 at 15 knots; the last row a single
// value of 5.
std::string wind_row(int r) { return r == 14 ? "00005" : repeat("27015"); }

TEST_F(GrdWmo, WindGridsAreReadAsUThenV) {
    const std::string text = bulletin("07007", "12200 25000 62401 71512 80024", "10000 25000", wind_row, "GRID ");
    GRD_info info{};
    int fd = open_wmo(text, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.year, 2024);
    EXPECT_EQ(info.date.month, 1);
    EXPECT_EQ(info.date.day, 15);
    EXPECT_EQ(info.date.hour, 12);
    // Each component read identity first, then whole, then again.
    const struct {
        int k, var;
        float first;
    } cases[] = {{0, 23, 15}, {1, 24, 0}, {0, 23, 15}, {1, 24, 0}};
    for (const auto& c : cases) {
        GRD_report g = empty_grid();
        int num = c.k;
        ASSERT_EQ(GRD_read(fd, &g, 1, &num), 0);
        EXPECT_EQ(g.var, c.var);
        num = c.k;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
        EXPECT_EQ(num, c.k);
        EXPECT_EQ(g.var, c.var);
        EXPECT_EQ(g.source, 7);
        EXPECT_EQ(g.model, 7);
        EXPECT_EQ(g.type, 77);
        EXPECT_EQ(g.ltype, 10);
        EXPECT_EQ(g.level, 500);
        EXPECT_EQ(g.time, 24);
        EXPECT_EQ(g.date.year * 1000000 + g.date.month * 10000 + g.date.day * 100 + g.date.hour, 2024011512);
        EXPECT_NEAR(g.grid[0], c.first, 1e-5);
        EXPECT_NEAR(g.grid[18], c.first, 1e-5);
        // The single-value row holds its value at every point, also for winds.
        for (int i = 0; i < 19; i++) EXPECT_EQ(g.grid[14 * 19 + i], 5);
        EXPECT_EQ(g.domain.clat, 0);
        EXPECT_EQ(g.domain.clon, 135);
        EXPECT_EQ(g.domain.nx, 19);
        EXPECT_EQ(g.domain.ny, 15);
        char label[VAR_LABEL_LEN];
        VAR_make_datatype(24, 10, 500, c.var, g.units, label);
        EXPECT_STREQ(g.info, label);
        std::free(g.grid);
    }
    // A wind grid has two records, any other grid one: searches end.
    GRD_report g = empty_grid();
    int num = 2;
    EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
    GRD_close(fd);
    std::string out;
    ASSERT_EQ(zor_test::run_command(zor_test::binary_dir() + "/tests/grd_list -p " ZOR_SOURCE_DIR "/etc " +
                                        path("b.grid"),
                                    &out),
              0);
    EXPECT_NE(out.find("Grids: 2"), std::string::npos) << out;
}

// Temperature rows whose coded values are the row number.
std::string row_number(int r) {
    char v[8];
    std::snprintf(v, sizeof v, "%03d", r);
    return repeat(v);
}
// The same values packed without separators.
std::string packed_row(int r) {
    std::string s = row_number(r);
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}
// Sign mode 1: "1" before a value makes it negative.
std::string signed_row(int r) { return r % 2 == 0 ? repeat("1005") : repeat("0005"); }

TEST_F(GrdWmo, IdentificationValuesAndRowOrder) {
    struct Case {
        std::string area, ident, desc;
        std::string (*row)(int);
        int type, ltype, level, year;
        bool bottom_first;
        float ref, scale;
        bool sign;
    } cases[] = {
        // Temperature: the reference value 10 changes sign, scale 0.1.
        {"07007", "10400 25000 62401", "10000 23000 31000 10", row_number, 77, 10, 500, 2024, false, -1.0f, 0.1f,
         false},
        {"07003", "10400 25000 69912", "10000 23000 31000 10", row_number, 73, 10, 500, 1999, true, -1.0f, 0.1f,
         false},
        // A level group "3" of 00, values packed together, no sign group.
        {"07011", "11300 30000 60101", "23000", packed_row, 81, 12, 0, 2001, false, 0, 1, false},
        {"07001", "11300 30500 60101", "10001 24000 38000 2", signed_row, 71, 13, 50, 2001, true, 20000, 10000,
         true},
    };
    for (const Case& c : cases) {
        GRD_info info{};
        int fd = open_wmo(bulletin(c.area, c.ident, c.desc, c.row), &info);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(info.date.year, c.year);
        GRD_report g = empty_grid();
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << c.area;
        EXPECT_EQ(g.type, c.type);
        EXPECT_EQ(g.ltype, c.ltype);
        EXPECT_EQ(g.level, c.level);
        for (int r = 0; r < 15; r++) {
            const int row = c.bottom_first ? 14 - r : r;
            const float n = c.sign ? (r % 2 == 0 ? -5 : 5) : r;
            for (int i = 0; i < 19; i += 6)
                EXPECT_NEAR(g.grid[row * 19 + i], c.ref + n * c.scale, 1e-4) << c.area << " row " << r;
        }
        num = 1;
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
        std::free(g.grid);
        GRD_close(fd);
    }
}

TEST_F(GrdWmo, BadBulletinsFailWithOneWarning) {
    const std::string good = bulletin("07007", "10400 25000 62401", "10000 23000", row_number);
    struct Case {
        std::string text;
        bool identity_reads;  // the identification alone is sound
    } cases[] = {
        {bulletin("07007", "1A400 25000 62401", "10000 23000", row_number), false},
        {bulletin("07007", "10400 25000 62401", "10000 26000", row_number), false},
        {bulletin("07007", "10400 25000 62401", "10000", row_number), false},
        {bulletin("07007", "10400 25000 62401", "10000 23000 31000 ten", row_number), false},
        {bulletin("A7007", "10400 25000 62401", "10000 23000", row_number), false},
        {bulletin("07013", "10400 25000 62401", "10000 23000", row_number), true},
        {good.substr(0, good.size() - 30) + "0x1 002\n", true},
    };
    for (const Case& c : cases) {
        int fd = open_wmo(c.text);
        ASSERT_GE(fd, 0);
        GRD_report g = empty_grid();
        int num = 0;
        CaptureStderr();
        EXPECT_EQ(GRD_read(fd, &g, 1, &num), c.identity_reads ? 0 : -1);
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(lines(err), c.identity_reads ? 1 : 2) << c.text << err;
        EXPECT_NE(err.find(path("b.grid")), std::string::npos) << err;
        EXPECT_EQ(g.grid, nullptr);
        GRD_close(fd);
    }
    // Every cut of a good bulletin fails its read with one warning.
    for (size_t len = 0; len + 1 < good.size(); len++) {
        int fd = open_wmo(good.substr(0, len));
        GRD_report g = empty_grid();
        int num = 0;
        CaptureStderr();
        int res = GRD_read(fd, &g, 0, &num);
        std::string err = GetCapturedStderr();
        // A cut in the last value's trailing blanks still holds every value.
        if (res == 0) {
            EXPECT_GE(len, good.size() - 3);
        } else {
            EXPECT_EQ(lines(err), 1) << len << ": " << err;
        }
        std::free(g.grid);
        GRD_close(fd);
    }
}

}  // namespace
