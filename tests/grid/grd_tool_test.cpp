// Grid function names and the label type.
#include "grid/grd_tool.h"

#include <gtest/gtest.h>

#include "variables/plt_labl.h"
#include "variables/plt_labl_internal.h"

// Names are compared whole and with case: "gradient" fails although it begins with "grad". Only
// the part before a '-' counts, so "vdiff-500" is looked up as "vdiff".
TEST(GrdTool, VectFunc) {
    EXPECT_EQ(GRD_is_vect_func("grad"), 1);
    EXPECT_EQ(GRD_is_vect_func("vdiff-500"), 1);
    EXPECT_EQ(GRD_is_vect_func("Grad"), 0);
    EXPECT_EQ(GRD_is_vect_func("gradient"), 0);
    EXPECT_EQ(GRD_is_vect_func(""), 0);
}

// The result is a class code, not a yes or no: 20, 21 and 23 for the plotted wind, vector and
// streamline names, 10 for the computing functions tried here, and 0 for a name that is not known.
// Digits are part of a name ("log10", "wchill2"), while "-1" after "strm" is cut off before the
// lookup.
TEST(GrdTool, MathFunc) {
    EXPECT_EQ(GRD_is_math_func("wind"), 20);
    EXPECT_EQ(GRD_is_math_func("vect"), 21);
    EXPECT_EQ(GRD_is_math_func("stream"), 23);
    EXPECT_EQ(GRD_is_math_func("strm-1"), 23);
    EXPECT_EQ(GRD_is_math_func("adv"), 10);
    EXPECT_EQ(GRD_is_math_func("log10"), 10);
    EXPECT_EQ(GRD_is_math_func("wchill2"), 10);
    EXPECT_EQ(GRD_is_math_func("ADD"), 0);
    EXPECT_EQ(GRD_is_math_func("temp"), 0);
    // At most nine characters before the '-'.
    EXPECT_EQ(GRD_is_math_func("addxxxxxxxx"), 0);
}

TEST(PltLabl, LabelType) {
    // The label type is module state that outlives a test, so it is reset at the start to be
    // independent of earlier tests and again at the end, where the reset itself is checked.
    PLT_reset_module();
    EXPECT_EQ(PLT_get_label_type(), 0);
    EXPECT_EQ(PLT_set_label_type(-2), 0);
    EXPECT_EQ(PLT_get_label_type(), -2);
    PLT_set_label_type(7);
    EXPECT_EQ(PLT_get_label_type(), 7);
    PLT_reset_module();
    EXPECT_EQ(PLT_get_label_type(), 0);
}

// ---- grid records, table, requests, labels and utilities ----

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "map/maptran.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using zor_test::empty_grid;

// Fixture that owns the value arrays of the grids made through grid(). Records a test declares
// itself, such as an output grid, are not in that list, so the test has to free their arrays.
class Grd : public zor_test::GridTest {
  protected:
    std::vector<GRD_report> made;
    // Returns a pointer into the vector, not a copy, so it stays valid only while the vector does
    // not reallocate.
    GRD_report* grid(int nx, int ny, const std::vector<float>& v, float dx = 1.0f) {
        made.push_back(make_grid(nx, ny, v, dx));
        return &made.back();
    }
    void SetUp() override {
        GridTest::SetUp();
        // Room for 16 records keeps the pointers handed out by grid() valid. A seventeenth grid in
        // one test could move the storage and leave the earlier pointers dangling, so raise this
        // number before making more.
        made.reserve(16);
    }
    void TearDown() override {
        // A grid that was moved from or freed in the test has a null pointer here, and free(NULL)
        // does nothing, so nothing is released twice.
        for (auto& g : made) std::free(g.grid);
        GridTest::TearDown();
    }
};

TEST_F(Grd, TableInitialisesOnFirstUseOnly) {
    GRD_report* five = GRD_get_grid(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(GRD_get_grids()[0].type, 0);
    EXPECT_EQ(five->time, -9999);
    EXPECT_EQ(GRD_set_grid_info(3, "kept"), 0);
    // A second access must not set up the table again; if it did, the text just stored in slot 3
    // would be gone.
    GRD_get_grid(5);
    EXPECT_STREQ(GRD_get_grid_info(3), "kept");
    // Slot numbers just outside the table at both ends. Functions that return a pointer give null
    // for them, the others -1.
    for (int bad : {-1, 60}) {
        EXPECT_EQ(GRD_get_grid(bad), nullptr);
        EXPECT_EQ(GRD_get_grid_info(bad), nullptr);
        EXPECT_EQ(GRD_set_grid_info(bad, "x"), -1);
        EXPECT_EQ(GRD_set_grid_date(bad, nullptr, "x"), -1);
        EXPECT_EQ(GRD_set_grid(bad, five), -1);
        EXPECT_EQ(GRD_set_var(bad), -1);
        EXPECT_EQ(GRD_alloc_grid(bad), -1);
        Domain d;
        EXPECT_EQ(GRD_set_grid_domain(bad, &d), -1);
        EXPECT_EQ(GRD_get_grid_domain(bad, &d), -1);
    }
}

TEST_F(Grd, GridFactorRefinesNewGridDomains) {
    Domain dom;
    DOM_init(&dom);
    dom.proj = 2;
    dom.nx = 41;
    dom.ny = 31;
    dom.dx = dom.dy = 1.0f;
    struct Case {
        int fact, nx, ny;
        float dx;
    } cases[] = {{1, 41, 31, 1.0f}, {2, 81, 61, 0.5f}, {0, 81, 61, 0.5f}, {-3, 81, 61, 0.5f}, {4, 161, 121, 0.25f}};
    // A factor f turns n points into (n - 1) * f + 1 and divides the spacing by f, so the area
    // covered stays the same: 41 columns at factor 2 give 40 * 2 + 1 = 81 with spacing 0.5, and at
    // factor 4 give 161 with 0.25. The rows for 0 and -3 directly follow factor 2 and expect its
    // sizes, so keep that order.
    for (const Case& c : cases) {
        GRD_set_grid_factor(c.fact);
        // Slot 0 gets a source of 1 so that the check at the end of the loop means something:
        // setting the domain of slot 1 must leave its own source at 0.
        GRD_get_grid(0)->source = 1;
        GRD_set_grid_domain(1, &dom);
        Domain got;
        GRD_get_grid_domain(1, &got);
        EXPECT_EQ(got.nx, c.nx) << c.fact;
        EXPECT_EQ(got.ny, c.ny) << c.fact;
        EXPECT_FLOAT_EQ(got.dx, c.dx) << c.fact;
        // The refinement is made in the table's record; the caller's domain keeps its size, which
        // also lets the next case start from 41 columns again.
        EXPECT_EQ(dom.nx, 41);
        EXPECT_EQ(GRD_get_grid(1)->source, 0);
    }
    // A refinement beyond the size limit is refused; the domain stays as given.
    GRD_set_grid_factor(100000);
    // By the same rule this factor would ask for 40 * 100000 + 1 = 4000001 columns. The message
    // goes to stderr, so the capture has to start before the call.
    CaptureStderr();
    GRD_set_grid_domain(1, &dom);
    EXPECT_NE(GetCapturedStderr().find("too large"), std::string::npos);
    EXPECT_EQ(GRD_get_grid(1)->domain.nx, 41);
}

TEST_F(Grd, UnitsConvertValuesAndDescription) {
    GRD_report* g = grid(3, 1, {273.15f, -9999, 283.15f});
    // Grids from the fixture carry the unit "m", so unit and description are both set to kelvin
    // before converting. The description holds the unit in parentheses, and that text must change
    // along with the values.
    std::strcpy(g->units, "K");
    std::strcpy(g->info, "500 mb Temperature (K)");
    EXPECT_EQ(GRD_units(g, "C"), 0);
    EXPECT_NEAR(g->grid[0], 0, 1e-4);
    // -9999 marks a missing value and must not be shifted like a temperature.
    EXPECT_EQ(g->grid[1], -9999);
    EXPECT_NEAR(g->grid[2], 10, 1e-4);
    EXPECT_STREQ(g->units, "C");
    EXPECT_STREQ(g->info, "500 mb Temperature (C)");
    // Units no rule relates leave the grid as it is.
    CaptureStderr();
    EXPECT_EQ(GRD_units(g, "m"), -1);
    GetCapturedStderr();
    EXPECT_NEAR(g->grid[2], 10, 1e-4);
    EXPECT_STREQ(g->units, "C");
    GRD_report none = empty_grid();
    EXPECT_EQ(GRD_units(&none, "C"), -1);
}

TEST_F(Grd, CopyInfoKeepsTheTargetsIdentity) {
    GRD_report* a = grid(2, 1, {1, 2});
    GRD_report b = empty_grid();
    b.var = 11;
    b.level = 850;
    std::strcpy(b.info, "mine");
    // The target shares the array of a at this point. The copy must only drop the pointer, not
    // free the array, because a still owns it and hands it on in the move below.
    b.grid = a->grid;
    GRD_copy_info(&b, a);
    EXPECT_EQ(b.var, 11);
    EXPECT_EQ(b.level, 850);
    EXPECT_STREQ(b.info, "mine");
    EXPECT_EQ(b.grid, nullptr);
    EXPECT_EQ(b.domain.nx, 2);
    EXPECT_STREQ(b.units, "m");
    GRD_report c = empty_grid();
    // Moving passes ownership of the array: a ends with a null pointer, so GRD_free on c is the
    // one release and the fixture's clean-up finds nothing left in a.
    GRD_move(&c, a);
    EXPECT_EQ(a->grid, nullptr);
    EXPECT_NE(c.grid, nullptr);
    GRD_free(&c);
    EXPECT_EQ(c.grid, nullptr);
    // Freeing also resets the description of the grid, not just the values: the projection goes
    // back to -9999.
    EXPECT_EQ(c.domain.proj, -9999);
}

TEST_F(Grd, OutputFileType) {
    struct Case {
        const char* out_file;  // NULL: unset
        int type;
        const char* conv;
    } cases[] = {
        {nullptr, 0, "grd_grd"},     {"none", 0, "grd_grd"},     {"gif", 0, "grd_grd"},
        {"zor", 2, "grd_zor"},       {"zorb", 3, "grd_zor"},     {"zorb:mos_grd", 3, "mos_grd"},
        {"zor:", 2, ""},             {"cdf", 11, "grd_cdf"},     {"grib:mos_grd", 21, "mos_grd"},
        {"ps,mos_grd", 2, "mos_grd"}, {"cdf,mos_grd", 11, "mos_grd"}, {"gif,mos_grd", 2, "mos_grd"},
    };
    // The resource holds a type and, after ':' or ',', a naming convention that replaces the
    // type's default one. An unknown type alone gives 0, but "gif,mos_grd" gives 2 because the
    // convention after the comma is still used.
    for (const Case& c : cases) {
        RES_reset_module();
        // The reset drops every resource, including the previous case's out_file, so the path to
        // the tables has to be put back each time.
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        if (c.out_file != nullptr) RES_put("out_file", c.out_file);
        // 17 serves as a marker: when the result is 0 the flag must still hold it, otherwise the
        // flag must equal the returned type.
        FLAG_set(FL_grid_kind, 17);
        CaptureStderr();
        EXPECT_EQ(GRD_out_file(0), c.type) << c.out_file;
        char got[FILE_NAME_CONV_LEN], want[FILE_NAME_CONV_LEN];
        // The convention in force is read before FILE_set_name replaces it. The expected one is
        // then set by name and read back the same way, so two resolved conventions are compared
        // rather than a convention and its name.
        FILE_get_name_conv(got);
        FILE_set_name(c.conv);
        FILE_get_name_conv(want);
        GetCapturedStderr();
        EXPECT_STREQ(got, want) << c.out_file;
        EXPECT_EQ(FLAG_get(FL_grid_kind), c.type != 0 ? c.type : 17) << c.out_file;
    }
}

TEST_F(Grd, RequestStrings) {
    VAR_data pr;
    VAR_data_init(&pr);
    VAR_dec_var("PR", &pr);
    // "pr" is expected to give code 1 and "PR" the code looked up here. If the two were equal, the
    // table could not show that the case of a variable name matters.
    ASSERT_NE(pr.var[0], 1);
    struct Case {
        const char* str;
        int res, time, ltype, level, var0;
        const char* units;
        int type;
    } cases[] = {
        {"#3:m", 3, -9999, -9999, -9999, -9999, "m", -9999},
        {"#3", 3, -9999, -9999, -9999, -9999, "", -9999},
        {":mb", -9999, -9999, -9999, -9999, -9999, "mb", -9999},
        {"+24:500:hh:m", -1, 24, 100, 500, 7, "m", -9999},
        {"+24:500:pr", -1, 24, 100, 500, 1, "", -9999},
        {"+24:500:PR", -1, 24, 100, 500, pr.var[0], "", -9999},
        {"+24:500:hght::2", -1, 24, 100, 500, 7, "", 2},
        {"-24 50hh:m", -1, 24, 100, 50, 7, "m", -9999},
        {"", -9999, -9999, -9999, -9999, -9999, "", -9999},
        {"-", -9999, -9999, -9999, -9999, -9999, "", -9999},
        {"other", -9999, -9999, -9999, -9999, -9999, "", -9999},
    };
    for (const Case& c : cases) {
        VAR_data p;
        int type = -9999;
        // Three kinds of result appear in the table: the number after '#', -1 for a request
        // described by time, level and variable, and -9999 for a string that is neither. Fields
        // are separated by ':' or by blanks, and level and variable may run together, as in "-24
        // 50hh:m".
        EXPECT_EQ(GRD_parse_params(c.str, &p, &type), c.res) << c.str;
        EXPECT_EQ(p.time, c.time) << c.str;
        // In this table -9999 for ltype means the field is not compared, unlike the other columns,
        // where -9999 is an expected value.
        if (c.ltype != -9999) {
            EXPECT_EQ(p.ltype, c.ltype) << c.str;
        }
        EXPECT_EQ(p.level, c.level) << c.str;
        EXPECT_EQ(p.var[0], c.var0) << c.str;
        EXPECT_STREQ(p.units, c.units) << c.str;
        EXPECT_EQ(type, c.type) << c.str;
    }
    // The resource grid_type sets the type; a fifth field overrides it.
    RES_put("grid_type", "5");
    VAR_data p;
    int type = -9999;
    GRD_parse_params("#0", &p, &type);
    EXPECT_EQ(type, 5);
    // The type still holds 5 from the call before, so the 2 in the fifth field has to replace both
    // that value and the resource. The empty fourth field keeps the place of the units.
    GRD_parse_params("+24:500:hh::2", &p, &type);
    EXPECT_EQ(type, 2);
    // Words beyond their fields refuse the request.
    for (const char* bad : {"+123456789012:500:hh", "+99999999999:500:hh", "+24:500:hh:unitsfartoolong",
                            "+24:500:hh::1234567890",
                            "+24:500:hh::x", "#abc", "#-1", "#3x", "#99999999999"}) {
        CaptureStderr();
        // -2 sets a malformed request apart from -9999, a string that is no request at all.
        // Besides words that are too long, the list has a type that is no number and numbers after
        // '#' that are negative, followed by a letter or too big for a 32-bit int.
        EXPECT_EQ(GRD_parse_params(bad, &p, &type), -2) << bad;
        EXPECT_NE(GetCapturedStderr().find("GRD_parse_params: "), std::string::npos) << bad;
    }
}

TEST_F(Grd, RequestMatching) {
    GRD_report g = empty_grid();
    g.var = 7;
    g.ltype = 100;
    g.level = 500;
    g.type = 2;
    VAR_data req;
    VAR_data_init(&req);
    GRD_set_params(&req, -9999, 100, 500, 7);
    struct Case {
        int req_time;
        int grid_time[4];  // 24, 12024, 4012024, 36
        int want[4];
    } cases[] = {{24, {24, 12024, 4012024, 36}, {1, 1, 1, 0}},
                 {12024, {24, 12024, 4012024, 36}, {0, 1, 0, 0}},
                 {1000, {24, 12024, 4012024, 36}, {0, 0, 0, 0}},
                 {-9999, {24, 12024, 4012024, 36}, {1, 1, 1, 1}}};
    // A request time below 1000 is compared with the last three digits of the grid's time: 12024
    // and 4012024 both leave 24, so a request of 24 matches them. A longer request must match in
    // full, so 12024 does not match 4012024, and 1000 matches none of the four. A request time of
    // -9999 accepts any of them.
    for (const Case& c : cases)
        for (int i = 0; i < 4; i++) {
            req.time = c.req_time;
            g.time = c.grid_time[i];
            EXPECT_EQ(GRD_test(&g, &req, -9999), c.want[i]) << c.req_time << " " << g.time;
        }
    g.time = 24;
    req.time = 24;
    // The last argument is the wanted grid type; -9999, as used above, leaves the type out of the
    // comparison.
    EXPECT_EQ(GRD_test(&g, &req, 2), 1);
    EXPECT_EQ(GRD_test(&g, &req, 3), 0);
    req.level = 850;
    EXPECT_EQ(GRD_test(&g, &req, -9999), 0);
    // The other codes of a request made for one variable are 0, so it also
    // matches a grid of variable code 0; a request without codes matches none.
    req.level = 500;
    g.var = 0;
    EXPECT_EQ(GRD_test(&g, &req, -9999), 1);
    for (int& v : req.var) v = -9999;
    EXPECT_EQ(GRD_test(&g, &req, -9999), 0);
}

TEST_F(Grd, IdentityLines) {
    GRD_report* g = grid(3, 2, {1, 2, 3, 4, 5, 6}, 2.5f);
    struct Case {
        int level, type;
        std::string want;
    } cases[] = {
        {15, 1, "Model: 7 Ltype: 100 Level: 500 Var: 7 [m] Hour: 0 Grid: 2\n"},
        {15, 2, "Proj: 2 Lat: 40.00 Lon: -100.00 NX: 3 NY: 2 DX: 2.50 DY: 2.50\n"},
        {15, 0, "12Z 15 JAN 24-500 MB Height (m)\n"},
        {15, -1, "12Z 15 JAN 24 - 500 MB Height (m)\n"},
        {15, 7, ""},
        {0x10000000, 1, ""},
    };
    // The type picks the line: 1 the identity, 2 the domain, 0 the date and description joined by
    // "-", and -1 the same joined by " - ". An unknown type such as 7 prints nothing, and neither
    // does a known one at level 0x10000000.
    for (const Case& c : cases) {
        CaptureStdout();
        GRD_print_info(c.level, g, c.type);
        EXPECT_EQ(GetCapturedStdout(), c.want) << c.type;
    }
    // Empty labels are built from the identity.
    g->info[0] = '\0';
    g->datim[0] = '\0';
    CaptureStdout();
    GRD_print_info(15, g, 0);
    std::string line = GetCapturedStdout();
    EXPECT_NE(g->info[0], '\0');
    EXPECT_NE(g->datim[0], '\0');
    // The expected line is put together from the record after the call, because printing has
    // stored the labels it built in the grid itself.
    EXPECT_EQ(line, std::string(g->datim) + "-" + g->info + "\n");
    CaptureStdout();
    GRD_print_info(15, g, 3);
    EXPECT_EQ(GetCapturedStdout(), "500 mb Geopotential height (m)\n");
    // Without a projection there is no domain to describe, so the domain line is left out
    // altogether.
    g->domain.proj = -9999;
    CaptureStdout();
    GRD_print_info(15, g, 2);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GRD_print(0x10000000, g), -1);
    CaptureStdout();
    EXPECT_EQ(GRD_print(15, g), 0);
    EXPECT_NE(GetCapturedStdout().find("\nDomain: "), std::string::npos);
}

TEST_F(Grd, DerivedDescription) {
    GRD_report* in = grid(2, 1, {1, 2});
    GRD_report out = empty_grid();
    out.time = in->time;
    out.ltype = in->ltype;
    out.level = in->level;
    std::strcpy(out.units, "1/s");
    // The level and the variable name come from the input grid, the word is appended, and the unit
    // is that of the output, here "1/s" instead of the input's "m".
    GRD_make_devtype(&out, in, "Advection");
    EXPECT_STREQ(out.info, "500 mb Geopotential height Advection (1/s)");
}

TEST_F(Grd, PointValues) {
    GRD_report* g = grid(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        float gx, gy, want;
    } cases[] = {{0.5f, 0.5f, 2.0f}, {2, 2, 8},     {2.00005f, 1, 5},  {1.5f, 2, 7.5f}, {2.5f, 1, -9999},
                 {-0.1f, 0, -9999},  {0, 2.5f, -9999}, {NAN, 0, -9999}, {0, 0, 0}};
    // The value at (gx, gy) is gx + 3 * gy, which makes bilinear results easy to work out: (0.5,
    // 0.5) gives 0.5 + 1.5 = 2. A position a hair past the last column, 2.00005, still counts as
    // column 2, while 2.5 is off the grid.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GRD_get_value(g, c.gx, c.gy), c.want) << c.gx << "," << c.gy;
    // A hole counts only where its corner carries weight: an exact grid
    // point beside it, or a point on the row or column next to it, keeps
    // its value.
    g->grid[1] = -9999;
    // The hole is at column 1, row 0. At (0.9, 0.9) it carries a weight of 0.9 * 0.1 = 0.09, which
    // is enough to make the result missing; at (1.5, 1) its row has weight 0 and the result is (4
    // + 5) / 2 = 4.5.
    struct Case hole[] = {{0.9f, 0.9f, -9999}, {0.5f, 0, -9999}, {1, 0, -9999}, {0, 0, 0},
                          {0, 1, 3},           {0, 0.5f, 1.5f},  {2, 0, 2},     {1.5f, 1, 4.5f}};
    for (const Case& c : hole) EXPECT_FLOAT_EQ(GRD_get_value(g, c.gx, c.gy), c.want) << c.gx << "," << c.gy;
    GRD_report none = empty_grid();
    EXPECT_EQ(GRD_get_value(&none, 0, 0), -9999);
    // Far-off, huge and non-finite positions, as grid coordinates and as
    // plot positions of the grid's own domain: off the grid.
    const float far[] = {1e6f, -1e9f, 1e30f, -FLT_MAX, FLT_MAX, NAN, INFINITY, -INFINITY};
    for (float v : far) {
        EXPECT_EQ(GRD_get_value(g, v, 1), -9999) << v;
        EXPECT_EQ(GRD_get_value(g, 1, v), -9999) << v;
        EXPECT_EQ(GRD_get_value(g, v, v), -9999) << v;
        for (const auto& [x0, y0] : {std::pair{v, 0.5f}, std::pair{0.5f, v}, std::pair{v, v}}) {
            // The call overwrites its position arguments with grid coordinates, so it gets copies
            // and the message can still show the position that was asked for.
            float x = x0, y = y0;
            EXPECT_EQ(GRD_get_value_domain(g, &g->domain, &x, &y), -9999) << x0 << "," << y0;
        }
    }
}

TEST_F(Grd, Statistics) {
    GRD_report* g = grid(3, 1, {1, 2, -9999});
    GRD_report* all_missing = grid(2, 1, {-9999, -9999});
    GRD_report none = empty_grid();
    struct Case {
        const char* oper;
        GRD_report* g;
        int res;
        float v0, v1;
    } cases[] = {{"avgnum", g, 1, 1.5f, 2},         {"AVG", g, 1, 1.5f, -9999},
                 {"max", g, 1, 2, -9999},           {"min", g, 1, 1, -9999},
                 {"maxmin", g, 1, 2, 1},            {"median", g, 0, -9999, -9999},
                 {"avg", all_missing, 1, -9999, -9999}, {"avgnum", all_missing, 1, -9999, 0},
                 {"avg", &none, 0, -9999, -9999}};
    for (const Case& c : cases) {
        // Starting from 7 shows that both results are written in every case, even for an unknown
        // operation or a grid without values. A second result the operation does not use becomes
        // -9999.
        float v[2] = {7, 7};
        EXPECT_EQ(GRD_stats(c.oper, c.g, v), c.res) << c.oper;
        EXPECT_FLOAT_EQ(v[0], c.v0) << c.oper;
        EXPECT_FLOAT_EQ(v[1], c.v1) << c.oper;
    }
    float mx, mn;
    // A grid with only missing values is not an error here: the call succeeds and the extremes are
    // -9999. Only a grid without an array gives -1.
    EXPECT_EQ(GRD_maxmin(all_missing, &mx, &mn), 0);
    EXPECT_EQ(mx, -9999);
    EXPECT_EQ(GRD_maxmin(&none, &mx, &mn), -1);
    // A uniform west wind has its speed as maximum.
    GRD_report* u = grid(3, 1, {10, 10, -9999});
    GRD_report* v = grid(3, 1, {0, 0, 5});
    // The third point has v = 5 but no u, so it must be left out: a speed needs both components.
    // The maximum therefore comes from the first two points, sqrt(10 * 10 + 0) = 10.
    EXPECT_EQ(GRD_UVmax(u, v, &mx), 0);
    EXPECT_FLOAT_EQ(mx, 10);
    EXPECT_EQ(GRD_UVmax(u, &none, &mx), -1);
    EXPECT_EQ(mx, -9999);
}

TEST_F(Grd, CutoffScaleOffset) {
    struct Case {
        const char* cmd;
        float cutoff, nval;
        std::vector<float> want;
    } cases[] = {{"lower", 0, 0, {0, -9999, 5}},
                 {"HIGHER", 0, 1, {-3, -9999, 1}},
                 {"sideways", 0, 1, {-3, -9999, 5}}};
    for (const Case& c : cases) {
        GRD_report* in = grid(3, 1, {-3, -9999, 5});
        GRD_report out = empty_grid();
        // "lower" replaces values below the cutoff, "HIGHER" those above it, whatever the case of
        // the word. An unknown word still returns 0 and yields a plain copy, and missing values
        // stay missing in all three cases.
        EXPECT_EQ(GRD_cutoff(&out, c.cmd, c.cutoff, c.nval, in), 0);
        EXPECT_EQ(std::vector<float>(out.grid, out.grid + 3), c.want) << c.cmd;
        // The output has its own array and the input stays unchanged, so the test frees the output
        // itself.
        EXPECT_NE(out.grid, in->grid);
        EXPECT_EQ(in->grid[0], -3);
        std::free(out.grid);
    }
    GRD_report* g = grid(3, 1, {-3, -9999, 5});
    EXPECT_EQ(GRD_scale(g, 2), 0);
    EXPECT_EQ(GRD_offset(g, 1), 0);
    // Scale and offset work in place and in this order: -3 * 2 + 1 = -5 and 5 * 2 + 1 = 11, with
    // the missing value skipped by both.
    EXPECT_EQ(std::vector<float>(g->grid, g->grid + 3), std::vector<float>({-5, -9999, 11}));
    GRD_report none = empty_grid(), out = empty_grid();
    EXPECT_EQ(GRD_cutoff(&out, "lower", 0, 0, &none), -1);
    EXPECT_EQ(GRD_scale(&none, 2), -1);
    EXPECT_EQ(GRD_offset(&none, 2), -1);
    EXPECT_EQ(GRD_remap(&out, &g->domain, &none), -1);
}

TEST_F(Grd, PrintedValuesAtPlotPositions) {
    GRD_report* a = grid(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    GRD_report* b = grid(3, 3, {-9999, 10, 20, 30, 40, 50, 60, 70, 80});
    // MAP_grid_tran works in the current domain, so the grid's own domain has to be current before
    // the cases are turned into plot positions.
    MAP_domain(&a->domain);
    struct Case {
        float gx, gy;
        std::string one, two;
    } cases[] = {{1, 1, "Grid:   1.00,  1.00 =   4.00\n", "Grid:   1.00,  1.00 =   4.00, 40.00\n"},
                 {1.5f, 1.5f, "Grid:   1.50,  1.50 =   6.00\n", "Grid:   1.50,  1.50 =   6.00, 60.00\n"},
                 {0.5f, 0.5f, "Grid:   0.50,  0.50 =   2.00\n", "Grid:   0.50,  0.50 =   2.00\n"},
                 {3, 0, "Grid:   3.00,  0.00\n", "Grid:   3.00,  0.00 = \n"}};
    for (const Case& c : cases) {
        float x, y;
        MAP_grid_tran(c.gx, c.gy, &x, &y);
        CaptureStdout();
        GRD_print_value(x, y, a);
        EXPECT_EQ(GetCapturedStdout(), c.one);
        CaptureStdout();
        // The second value is printed only where it exists: at (0.5, 0.5) the missing corner of b
        // has a weight of 0.25, so only the value of a appears. Off the grid the two functions
        // differ, and this one keeps the " = " with nothing after it.
        GRD_print_value2(x, y, a, b);
        EXPECT_EQ(GetCapturedStdout(), c.two);
    }
    // A plot position of another domain is converted into the grid's.
    Domain plot = a->domain;
    plot.clat = 41;
    plot.clon = plot.plon = -101;
    MAP_domain(&plot);
    float x, y;
    MAP_grid_tran(1, 1, &x, &y);  // 41N 101W: the grid's point (0, 0)
    // The position goes in as plot coordinates and comes back as grid coordinates in x and y.
    EXPECT_NEAR(GRD_get_value_domain(a, &plot, &x, &y), 0, 1e-3);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    Domain cur;
    MAP_get_domain(&cur);
    // Converting through the grid's domain must leave the plot's domain current, or whatever is
    // drawn next would land in the wrong place.
    EXPECT_TRUE(DOM_comp(&cur, &plot));
}

TEST_F(Grd, EditValueThroughStandardInput) {
    GRD_report* g = grid(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    MAP_domain(&g->domain);
    float x0, y1;
    MAP_grid_tran(0, 1, &x0, &y1);
    // One line is used per prompt: 42 is stored, the empty line keeps the value, and "7x" is
    // refused as no number, which also keeps it. The fourth case is off the grid and reads
    // nothing.
    put("answers", "42\n\n7x\n");
    ASSERT_NE(std::freopen(path("answers").c_str(), "r", stdin), nullptr);
    struct Case {
        float left;  // columns left of the first column
        int res;
        float value;
        const char* out;
    } cases[] = {{0.4f, 0, 42, "Grid:   0,  1 Val =   3.00 New value: "},
                 {1.2f, 0, 42, "Grid:   0,  1 Val =  42.00 New value: "},
                 {0, 0, 42, "Grid:   0,  1 Val =  42.00 New value: "},
                 {1.6f, -1, 42, "Grid:  -1,  1 Off grid\n"}};
    // The expected columns fit adding 0.5 and truncating toward zero: -0.4 and -1.2 become 0.1 and
    // -0.7 and give column 0, while -1.6 becomes -1.1 and gives column -1, which is off the grid.
    for (const Case& c : cases) {
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(GRD_edit_value(nullptr, x0 - c.left * g->domain.dx, y1, g), c.res) << c.left;
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.left;
        GetCapturedStderr();
        EXPECT_FLOAT_EQ(g->grid[3], c.value) << c.left;
    }
    // Standard input was redirected for the whole process, so it is pointed at an empty source
    // instead of the answers file before going on.
    std::freopen("/dev/null", "r", stdin);
    GRD_report none = empty_grid();
    EXPECT_EQ(GRD_edit_value(nullptr, x0, y1, &none), -1);
}

TEST_F(Grd, ProjectedPositionsInOwnDomain) {
    GRD_report* g = grid(3, 2, {1, 2, 3, 4, 5, 6}, 2.5f);
    Domain other = g->domain;
    other.proj = 1;
    // A domain with another projection is made current on purpose: the positions must follow the
    // domain passed in, and this one must be current again afterwards.
    MAP_domain(&other);
    float* gx = nullptr;
    float* gy = nullptr;
    ASSERT_EQ(GRD_proj_XY(g, &g->domain, &gx, &gy), 0);
    Domain cur;
    MAP_get_domain(&cur);
    EXPECT_EQ(cur.proj, 1);
    MAP_domain(&g->domain);
    for (int j = 0, k = 0; j < 2; j++)
        for (int i = 0; i < 3; i++, k++) {
            float x, y;
            MAP_grid_tran((float)i, (float)j, &x, &y);
            EXPECT_NEAR(gx[k], x, 1e-4) << k;
            EXPECT_NEAR(gy[k], y, 1e-4) << k;
        }
    // Two rows 2.5 apart around latitude 40 put the top one at 40 + 2.5 / 2 = 41.25.
    EXPECT_FLOAT_EQ(gy[0], 41.25f);  // the top row comes first
    std::free(gx);
    std::free(gy);
}

TEST_F(Grd, RemapOntoLatLonSubdomains) {
    std::vector<float> v(11 * 11);
    for (int j = 0; j < 11; j++)
        for (int i = 0; i < 11; i++) v[i + 11 * j] = (float)(i + 100 * j);
    GRD_report* in = grid(11, 11, v);
    Domain prev = in->domain;
    prev.proj = 1;
    MAP_domain(&prev);
    // The same centre: the points themselves; another centre and spacing:
    // the points at those latitudes and longitudes; beyond the input: missing.
    struct Case {
        float clat, clon, dx;
        int n;
        std::vector<float> want;
    } cases[] = {
        {40, -100, 1, 3, {404, 405, 406, 504, 505, 506, 604, 605, 606}},
        {41, -99, 2, 3, {204, 206, 208, 404, 406, 408, 604, 606, 608}},
        {44, -96, 2, 3, {-9999, -9999, -9999, 107, 109, -9999, 307, 309, -9999}},
    };
    // The second centre, 41N 99W, is column 6, row 4, hence 406 in the middle, and spacing 2 steps
    // to 404 and 408. The third is centred on 109, so its top row would be row -1 and its right
    // column 11; both are beyond the input and come out missing.
    for (const Case& c : cases) {
        Domain sub = in->domain;
        sub.clat = c.clat;
        sub.clon = sub.plon = c.clon;
        sub.dx = sub.dy = c.dx;
        sub.nx = sub.ny = c.n;
        GRD_report out = empty_grid();
        ASSERT_EQ(GRD_remap(&out, &sub, in), 0);
        EXPECT_TRUE(DOM_comp(&out.domain, &sub));
        EXPECT_EQ(out.var, in->var);
        for (size_t k = 0; k < c.want.size(); k++) EXPECT_NEAR(out.grid[k], c.want[k], 2e-3) << c.clat << " " << k;
        std::free(out.grid);
        Domain cur;
        MAP_get_domain(&cur);
        EXPECT_EQ(cur.proj, 1);
    }
}

// A latitude/longitude grid whose values are linear in latitude and
// longitude resampled onto and read at projected domains: every value is
// the field at the point's own latitude and longitude.
TEST_F(Grd, ProjectedDomains) {
    // Bilinear interpolation reproduces a linear field exactly apart from rounding, so the
    // tolerances below only have to cover float error in the map transformations.
    auto field = [](float lat, float lon) { return 2 * lat + lon; };
    std::vector<float> v(21 * 21);
    for (int j = 0; j < 21; j++)
        for (int i = 0; i < 21; i++) v[i + 21 * j] = field(50.0f - j, -110.0f + i);
    GRD_report* in = grid(21, 21, v);
    Domain ps, lc;
    DOM_init(&ps);
    ps.proj = 1;
    ps.clat = 40;
    ps.clon = ps.plon = -100;
    ps.dx = ps.dy = 0.5f;
    ps.nx = ps.ny = 9;
    lc = ps;
    lc.proj = 4;
    lc.plat = 25;
    lc.param[0] = lc.param[1] = 25;
    for (Domain* target : {&ps, &lc}) {
        // The previous pass left its target current, so the grid's own domain is set again; the
        // check for projection 2 after the remap relies on it.
        MAP_domain(&in->domain);
        GRD_report out = empty_grid();
        ASSERT_EQ(GRD_remap(&out, target, in), 0);
        Domain cur;
        MAP_get_domain(&cur);
        EXPECT_EQ(cur.proj, 2);
        MAP_domain(target);
        for (int j = 0, k = 0; j < 9; j++)
            for (int i = 0; i < 9; i++, k++) {
                float x, y, lat, lon;
                MAP_grid_tran((float)i, (float)j, &x, &y);
                MAP_untran(x, y, &lat, &lon);
                EXPECT_NEAR(out.grid[k], field(lat, lon), 2e-3) << target->proj << " " << i << "," << j;
            }
        // A plot position of the projected domain reads the grid there.
        float x, y;
        MAP_tran(41.3f, -99.2f, &x, &y);
        EXPECT_NEAR(GRD_get_value_domain(in, target, &x, &y), field(41.3f, -99.2f), 2e-3);
        // Column 0 is at 110W and row 0 at 50N with a spacing of one degree, so the position is
        // -99.2 + 110 = 10.8 and 50 - 41.3 = 8.7.
        EXPECT_NEAR(x, 10.8f, 1e-3);
        EXPECT_NEAR(y, 8.7f, 1e-3);
        std::free(out.grid);
    }
    // Positions of the grid's points in a Lambert domain, top row first.
    float* gx = nullptr;
    float* gy = nullptr;
    ASSERT_EQ(GRD_proj_XY(in, &lc, &gx, &gy), 0);
    MAP_domain(&lc);
    // With 21 points per row these are the first corner, the end of the top row, the centre (10 *
    // 21 + 10) and the last corner. Row and column are recovered as k / 21 and k % 21.
    for (int k : {0, 20, 220, 440}) {
        float x, y;
        MAP_tran(50.0f - (float)(k / 21), -110.0f + (float)(k % 21), &x, &y);
        EXPECT_NEAR(gx[k], x, 1e-3) << k;
        EXPECT_NEAR(gy[k], y, 1e-3) << k;
    }
    std::free(gx);
    std::free(gy);
}

}  // namespace

namespace {

// The first grid of a file; values empty when it cannot be read.
GRD_report read_first(const std::string& file) {
    GRD_report g = empty_grid();
    int type = 0;
    const int fd = GRD_open(file.c_str(), 0, &type);
    if (fd < 0) return g;
    GRD_getinfo(fd, nullptr);
    int k = 0;
    GRD_read(fd, &g, 0, &k);
    GRD_close(fd);
    // The caller owns the array and has to free it; a null pointer tells it that there was nothing
    // to read.
    return g;
}

// A copy of a grid's values run through f, appended to out.
template <class F>
void derived(const GRD_report& g, std::vector<float>& out, F f) {
    // The struct copy still points at the array of g, so it gets an array of its own before f may
    // change the values. f has to leave that array in place and at its size, since n values are
    // read from it and it is freed here.
    GRD_report c = g;
    const size_t n = (size_t)g.domain.nx * g.domain.ny;
    c.grid = static_cast<float*>(std::malloc(n * sizeof(float)));
    std::memcpy(c.grid, g.grid, n * sizeof(float));
    f(c);
    out.insert(out.end(), c.grid, c.grid + n);
    std::free(c.grid);
}

}  // namespace

// Two grid files of different projections read and used in turn give
// what each gives alone: values at plot positions, positions on the plot,
// resampling, latitudes, the Coriolis parameter and grid-relative winds;
// the plot's domain stays current throughout.
TEST_F(Grd, GridFilesOfTwoProjectionsSideBySide) {
    std::vector<float> v(9 * 7);
    for (size_t i = 0; i < v.size(); i++) v[i] = 5000 + 7.5f * (float)i;
    GRD_report ll = make_grid(9, 7, v, 2.0f);
    GRD_report ps = make_grid(9, 7, v, 2.5f);
    ps.domain.proj = 1;
    ps.domain.plat = 90;
    ps.domain.clat = 55;
    ps.domain.clon = ps.domain.plon = -80;
    ps.domain.dx = ps.domain.dy = 2.5f;
    ASSERT_TRUE(write_file(path("ll.zor"), {&ll}, 2));
    ASSERT_TRUE(write_file(path("ps.zor"), {&ps}, 2));
    // From here on the grids exist only in the two files, so every later use has to go through
    // reading them.
    std::free(ll.grid);
    std::free(ps.grid);

    Domain plot, target;
    DOM_init(&plot);
    plot.proj = 4;
    plot.clat = plot.plat = 45;
    plot.clon = plot.plon = -95;
    plot.param[0] = plot.param[1] = 25;
    plot.dx = plot.dy = 1;
    plot.nx = plot.ny = 31;
    target = plot;
    target.proj = 3;
    target.plat = 0;
    target.nx = target.ny = 8;
    target.dx = target.dy = 3;

    // Everything the file's grid gives, as bits.
    auto use = [&](const std::string& file) {
        // The plot's domain must be current when this is called, since MAP_tran works in it. Both
        // grids are 9 by 7 and the steps are fixed, so each file gives the same number of values:
        // 27 + 126 + 64 + 63 + 63 + 126 = 469.
        std::vector<float> out;
        GRD_report g = read_first(path(file));
        EXPECT_NE(g.grid, nullptr) << file;
        if (g.grid == nullptr) return out;
        for (float lat : {38.f, 47.5f, 56.f})
            for (float lon : {-110.f, -96.f, -81.5f}) {
                float x, y;
                MAP_tran(lat, lon, &x, &y);
                out.push_back(GRD_get_value_domain(&g, &plot, &x, &y));
                // Kept as a separate statement after the lookup, so that x and y hold the grid
                // coordinates written by the call and not the plot position.
                out.insert(out.end(), {x, y});
            }
        float* gx = nullptr;
        float* gy = nullptr;
        EXPECT_EQ(GRD_proj_XY(&g, &plot, &gx, &gy), 0);
        const size_t n = (size_t)g.domain.nx * g.domain.ny;
        out.insert(out.end(), gx, gx + n);
        out.insert(out.end(), gy, gy + n);
        std::free(gx);
        std::free(gy);
        GRD_report r = empty_grid();
        EXPECT_EQ(GRD_remap(&r, &target, &g), 0);
        out.insert(out.end(), r.grid, r.grid + (size_t)target.nx * target.ny);
        std::free(r.grid);
        derived(g, out, [](GRD_report& c) { GRD_point_locate(&c, "lat"); });
        derived(g, out, [](GRD_report& c) { GRD_coriolis(&c, "add"); });
        // The wind correction changes both components, so each is a separate copy of the same
        // field. The inner copy is appended while the outer one is still being worked on, so u
        // comes before c in the output.
        derived(g, out, [&](GRD_report& c) {
            derived(g, out, [&](GRD_report& u) { GRD_correct_UV(&u, &c); });
        });
        std::free(g.grid);
        return out;
    };

    MAP_domain(&plot);
    const std::vector<float> ll_alone = use("ll.zor");
    // The second baseline must not see anything left by the first file, so all modules are reset.
    // That also drops the resources and the current domain, which are set again before the next
    // use.
    ZOR_reset_all();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    MAP_domain(&plot);
    const std::vector<float> ps_alone = use("ps.zor");
    ASSERT_FALSE(ll_alone.empty());
    ASSERT_EQ(ll_alone.size(), ps_alone.size());
    // If both files gave the same values, data taken from the wrong grid would go unnoticed in the
    // comparisons below.
    EXPECT_NE(std::memcmp(ll_alone.data(), ps_alone.data(), ll_alone.size() * sizeof(float)), 0);
    for (int turn = 0; turn < 2; turn++) {
        SCOPED_TRACE(turn);
        const std::vector<float> a = use("ll.zor"), b = use("ps.zor");
        ASSERT_EQ(a.size(), ll_alone.size());
        ASSERT_EQ(b.size(), ps_alone.size());
        // Compared bit for bit without a tolerance: the same file and the same steps must give
        // identical results, whichever file was used before.
        EXPECT_EQ(std::memcmp(a.data(), ll_alone.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(b.data(), ps_alone.data(), b.size() * sizeof(float)), 0);
        Domain cur;
        MAP_get_domain(&cur);
        EXPECT_TRUE(DOM_comp(&cur, &plot));
    }
}
