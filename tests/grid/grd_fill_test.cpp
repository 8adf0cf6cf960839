// Filling the grid table from a grid file, from the file of a date and
// from the piece files of a mosaic, with the derived items and the output
// files of the grid items.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "grid/grd_model.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::empty_grid;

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

class GrdFill : public zor_test::GridTest {
  protected:
    void SetUp() override {
        GridTest::SetUp();
        RES_put("name_conv", path("name_conv").c_str());
        put("name_conv", "grd_zor " + dir + "/out/%x_%f_%l_%v.zor\n" + "one " + dir + "/one_%y%m%d%h.zor\n" + "p1 " +
                             dir + "/p1_%y%m%d%h.zor\n" + "p2 " + dir + "/p2_%y%m%d%h.zor\n" + "p3 " + dir +
                             "/p3_%y%m%d%h.zor\n" + "p4 " + dir + "/p4_%y%m%d%h.zor\n");
        VAR_set_def_type(VT_GRID);
        VAR_set_model_str("eta");
    }
    void TearDown() override {
        for (int i = 0; i < GRD_MAX_GRIDS; i++) GRD_free(GRD_get_grid(i));
        GridTest::TearDown();
    }

    // A grid of nx by ny points at 24 h, 500 mb: variable var, values
    // base + index, header date 2024-01-15 12 UTC.
    static GRD_report field(int var, float base, int nx = 3, int ny = 2, float clat = 40, float clon = -100) {
        std::vector<float> v((size_t)nx * ny);
        for (size_t i = 0; i < v.size(); i++) v[i] = base + (float)i;
        GRD_report g = make_grid(nx, ny, v, 1.0f);
        g.time = 24;
        g.var = var;
        g.domain.clat = clat;
        g.domain.clon = clon;
        std::strcpy(g.units, var == 11 ? "K" : "m");
        return g;
    }

    // Writes the grids as a ZORGRID file dated 2024-01-15 12 UTC.
    void write(const std::string& name, std::vector<GRD_report> grids) {
        int t = 2;
        int fd = GRD_open(name.c_str(), 1, &t);
        ASSERT_GE(fd, 0) << name;
        GRD_info info{};
        std::strcpy(info.datim, "12Z 15 JAN 24");
        info.date = zor_test::date_of(2024, 1, 15, 12);
        GRD_putinfo(fd, &info);
        for (GRD_report& g : grids) {
            int k = 0;
            GRD_write(fd, &g, 0, &k);
            std::free(g.grid);
        }
        GRD_close(fd);
    }

    static std::string label(int ind) {
        CaptureStderr();
        VAR_print_info(192, VAR_get_var(ind));
        return GetCapturedStderr();
    }
};

TEST_F(GrdFill, SingleFileNamesTheMissingItem) {
    write(path("h.zor"), {field(7, 5500)});
    ASSERT_EQ(VAR_setup(nullptr, "24:500:hght,24:500:t"), 1);
    const std::string missing = "GRD_search_file: Grid not found in file: 1 " + label(1);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(GRD_search_file(path("h.zor").c_str()), 1);
    EXPECT_EQ(GetCapturedStderr(), missing);
    EXPECT_EQ(GetCapturedStdout(), "Reading from grid file: " + path("h.zor") + "\n");
    GRD_report* g0 = GRD_get_grid(0);
    GRD_report* g1 = GRD_get_grid(1);
    ASSERT_NE(g0->grid, nullptr);
    EXPECT_EQ(g0->grid[5], 5505);
    EXPECT_EQ(g1->grid, nullptr);
    EXPECT_EQ(g1->source, 0);
    EXPECT_EQ(g1->var, 11);
    EXPECT_EQ(g1->level, 500);
    EXPECT_EQ(g1->time, 24);
    // Without out_file nothing is written.
    EXPECT_FALSE(zor_test::exists(path("out")));

    // A file that cannot be opened leaves the table cleared with the
    // items' identities.
    CaptureStderr();
    EXPECT_EQ(GRD_search_file(path("absent.zor").c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_search_file: Unable to open grid file: " + path("absent.zor") + "\n");
    EXPECT_EQ(g0->grid, nullptr);
    EXPECT_EQ(g0->var, 7);
    EXPECT_EQ(g1->var, 11);
}

TEST_F(GrdFill, DerivedItemsAndOutputFiles) {
    write(path("one_24011512.zor"), {field(7, 5500), field(11, 250)});
    // The operand t is a grid item of its own.
    ASSERT_EQ(VAR_setup(nullptr, "24:500:hght,add(24:500:t,#1)"), 1);
    RES_put("out_file", "zor");
    RES_put("grid_path", dir.c_str());
    FILE_set_name("one");
    Date d = zor_test::date_of(2024, 1, 15, 12);
    CaptureStdout();
    EXPECT_EQ(GRD_search_file_date(&d), 1);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Reading from grid file: " + path("one_24011512.zor") + "\n"), std::string::npos);
    // The derived item is computed from its operand.
    GRD_report* sum = GRD_get_grid(1);
    ASSERT_NE(sum->grid, nullptr);
    EXPECT_EQ(sum->grid[0], 251);
    // Every grid item with values is written as a type 2 file named by
    // its own keys.
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(path("out"))) names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"eta_24_500_hght.zor", "eta_24_500_t.zor", "eta_0_-9999_add.zor"}));
    struct Want {
        const char* name;
        int var;
        float v0;
    } wants[] = {{"eta_24_500_hght.zor", 7, 5500}, {"eta_24_500_t.zor", 11, 250}, {"eta_0_-9999_add.zor", 0, 251}};
    for (const Want& w : wants) {
        const std::string p = path("out/") + w.name;
        EXPECT_EQ(GRD_chktype(p.c_str()), 2) << w.name;
        GRD_report g = empty_grid();
        GRD_info info{};
        int type = 0;
        const int fd = GRD_open(p.c_str(), 0, &type);
        ASSERT_GE(fd, 0) << w.name;
        GRD_getinfo(fd, &info);
        int k = 0;
        EXPECT_EQ(GRD_read(fd, &g, 0, &k), 0) << w.name;
        GRD_close(fd);
        EXPECT_EQ(g.var, w.var) << w.name;
        ASSERT_NE(g.grid, nullptr) << w.name;
        EXPECT_EQ(g.grid[0], w.v0) << w.name;
        if (w.var != 0) {
            EXPECT_STREQ(info.datim, "12Z 15 JAN 24") << w.name;
        }
        std::free(g.grid);
    }

    // The file of another date cannot be opened.
    Date other = zor_test::date_of(2024, 1, 16, 0);
    CaptureStderr();
    EXPECT_EQ(GRD_search_file_date(&other), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_search_file_date: unable to open file: " + path("one_24011600.zor") + "\n");
    EXPECT_EQ(GRD_get_grid(0)->grid, nullptr);
    EXPECT_EQ(GRD_get_grid(0)->var, 7);
}

TEST_F(GrdFill, MosaicWithAnAbsentPiece) {
    put("model.lup", "ngm 1x1 one\nquad 2x2 p1,p2,p3,p4\n");
    RES_put("file_path", dir.c_str());
    RES_put("model", "quad");
    GRD_in_file();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    // Pieces of 3 by 3 points; the third file is absent.
    for (int n : {0, 1, 3})
        write(path(piece_name(n, "_24011512.zor")),
              {field(7, 1000.0f * (n + 1), 3, 3, 41 - 2 * (n / 2), -101 + 2 * (n % 2))});
    ASSERT_EQ(VAR_setup(nullptr, "24:500:hght"), 1);
    Date d = zor_test::date_of(2024, 1, 15, 12);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(GRD_search_file_date(&d), 1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_search_file_date: unable to open file: " + path("p3_24011512.zor") + "\n");
    GetCapturedStdout();
    const GRD_report* g = GRD_get_grid(0);
    ASSERT_NE(g->grid, nullptr);
    ASSERT_EQ(g->domain.nx, 5);
    ASSERT_EQ(g->domain.ny, 5);
    EXPECT_FLOAT_EQ(g->domain.clat, 40);
    EXPECT_FLOAT_EQ(g->domain.clon, -100);
    const std::vector<float> want = {
        1000, 1001, 2000, 2001, 2002,  //
        1003, 1004, 2003, 2004, 2005,  //
        1006, 1007, 4000, 4001, 4002,  //
        M,    M,    4003, 4004, 4005,  //
        M,    M,    4006, 4007, 4008,
    };
    EXPECT_EQ(std::vector<float>(g->grid, g->grid + 25), want);
}

TEST_F(GrdFill, RepeatedFillsReleaseTheirGrids) {
    if (__sanitizer_get_current_allocated_bytes == nullptr) GTEST_SKIP() << "no allocation counter in this build";
    write(path("big.zor"), {field(7, 0, 200, 200), field(11, 0, 200, 200)});
    ASSERT_EQ(VAR_setup(nullptr, "24:500:hght,24:500:t"), 1);
    auto fill = [&] {
        CaptureStdout();
        EXPECT_EQ(GRD_search_file(path("big.zor").c_str()), 1);
        GetCapturedStdout();
    };
    fill();
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 10; i++) fill();
    // Two grids of 160 kB each fill: ten fills that dropped them would
    // hold 3.2 MB more.
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 200000);
}

}  // namespace
