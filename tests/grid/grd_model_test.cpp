// Grid input set-up from the model table, and the mosaic geometry: pieces
// joined into one grid, the domain of a mosaic's files and the piece
// search that assembles mosaic grids.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "grid/grd_model.h"
#include "grid/grd_model_internal.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::empty_grid;

namespace {

// Grid points that no piece has covered hold this value. It is a whole number that a float stores
// exactly, so the tests may compare it with plain equality.
const float M = -9999;

// The file name of piece n (from 0): "p", n + 1 and tail.
std::string piece_name(int n, const char* tail) {
    char b[64];
    std::snprintf(b, sizeof b, "p%d%s", n + 1, tail);
    return b;
}
const int IM = -9999;  // unset grid type

// Fixture for tests of the model table and of mosaics. SetUp points the resources at the test's
// own directory, convention() reads back the template now in force, and piece() makes grids whose
// values tell where each point came from.
class GrdModel : public zor_test::GridTest {
  protected:
    void SetUp() override {
        GridTest::SetUp();
        // The tests put their model.lup into this same directory, so a table written by one case
        // must be removed or replaced before the next one.
        RES_put("file_path", dir.c_str());
        // Conventions of the pieces; model conventions have no line, so
        // the convention's name is its template.
        put("name_conv", "p1 " + dir + "/p1_%y%m%d%h.zor\n" + "p2 " + dir + "/p2_%y%m%d%h.zor\n" + "p3 " + dir +
                             "/p3_%y%m%d%h.zor\n" + "p4 " + dir + "/p4_%y%m%d%h.zor\n" + "pe " + dir +
                             "/eta_%y%m%d%h.zor\n");
        RES_put("name_conv", path("name_conv").c_str());
    }

    // The template of the current naming convention.
    static std::string convention() {
        char text[FILE_NAME_CONV_LEN];
        FILE_get_name_conv(text);
        std::string s = text;
        // Drops the convention's name and the blank behind it. With no blank in the text, find
        // gives npos, npos + 1 wraps to 0 and nothing is erased, so a bare name comes back whole
        // as its own template.
        s.erase(0, s.find(' ') + 1);
        return s.substr(0, s.find(' '));
    }

    // A piece of nx by ny points whose values are 1000 * tag + index.
    static GRD_report piece(int nx, int ny, int tag, float clat = 40, float clon = -100) {
        std::vector<float> v((size_t)nx * ny);
        // An 11 by 11 piece has indexes 0 to 120, so the thousands tell the piece and the rest
        // tells the point: 3110 is point 110 of the piece with tag 3. The sums stay small enough
        // for a float to hold them exactly.
        for (size_t i = 0; i < v.size(); i++) v[i] = 1000.0f * tag + (float)i;
        GRD_report g = make_grid(nx, ny, v, 1.0f);
        g.domain.clat = clat;
        g.domain.clon = clon;
        return g;
    }
};

// Runs GRD_in_file on one table under many resource settings and compares the model string, two
// flags, the naming convention and the piece list. The table has 14 names in "many", of which 12
// are kept, and a 26-letter name in "long", which is cut to 19 letters; both give a warning.
TEST_F(GrdModel, ModelTableCases) {
    const std::string table =
        "eta 1x1 pe\n"
        "# a comment line with words\n"
        "big 2x2 p1,p2#3,p3,p4 # pieces row by row\n"
        "many 4x4 a,b,c,d,e,f,g,h,i,j,k,l,m,n\n"
        "long 1x1 abcdefghijklmnopqrstuvwxyz\n";
    struct Case {
        const char* name;
        bool table;                        // model.lup present
        std::vector<std::pair<const char*, const char*>> res;
        const char* model;                 // model string
        // A case that expects 99 checks that the call left the flag alone. The model eta shows the
        // difference: as the table's first word it gives 3, but named by the model resource it
        // becomes a one-piece mosaic and the flag stays at 99.
        int kind;                          // flag 4 (99 before the call)
        int grid_kind;                     // flag 17 (-9999 before)
        const char* conv;                  // template; "@name": the piece convention name
        int nspec;
        std::vector<int> types;            // piece types
        const char* piece0;                // name of piece 0
        bool warns;
    } cases[] = {
        {"mosaic", true, {{"model", "big"}}, "big", 99, -9999, "@p1", 4, {IM, 3, IM, IM}, "p1", false},
        {"mosaic types", true, {{"model", "BIG"}, {"grid_type", "7"}}, "BIG", 99, -9999, "@p1", 4, {7, 3, 7, 7}, "p1", false},
        {"first word", true, {}, "eta", 3, -9999, "grib_eta", 0, {}, "", false},
        {"one piece", true, {{"model", "eta"}}, "eta", 99, -9999, "@eta", 1, {IM}, "pe", false},
        {"unknown model", true, {{"model", "foo"}}, "foo", 99, -9999, "grib_foo", 0, {}, "", false},
        {"named model", true, {{"model", "sca"}}, "sca", 33, -9999, "grib_sca", 0, {}, "", false},
        {"no table", false, {}, "ngm", 2, -9999, "grib_ngm", 0, {}, "", false},
        {"in_file zor", true, {{"model", "big"}, {"in_file", "zorb"}}, "big", 99, 3, "@p1", 4, {IM, 3, IM, IM}, "p1", false},
        {"in_file cdf", true, {{"in_file", "cdf"}}, "eta", 3, 12, "grib_eta", 0, {}, "", false},
        {"in_file grib", true, {{"in_file", "grib"}}, "eta", 3, 23, "grib_eta", 0, {}, "", false},
        {"in_file other", true, {{"model", "big"}, {"in_file", "p3"}}, "big", 99, -9999, "@p3", 4, {IM, 3, IM, IM}, "p3",
         false},
        {"input", true, {{"input", "cdf,gribs"}}, "eta", 3, 12, "grib_eta", 0, {}, "", false},
        {"input grib", true, {{"input", "grib"}}, "eta", 3, 23, "grib_eta", 0, {}, "", false},
        {"too many pieces", true, {{"model", "many"}}, "many", 99, -9999, "a", 12, std::vector<int>(12, IM), "a", true},
        {"long name", true, {{"model", "long"}}, "long", 99, -9999, "abcdefghijklmnopqrs", 1, {IM},
         "abcdefghijklmnopqrs", true},
    };
    for (const Case& c : cases) {
        // Resources, flags and pieces are kept in the modules between calls, so each case starts
        // from a reset and puts its paths in again.
        zor_test::reset_all_modules();
        RES_put("file_path", dir.c_str());
        RES_put("name_conv", path("name_conv").c_str());
        // Without this the "no table" case would still find the model.lup of the case before it.
        std::remove(path("model.lup").c_str());
        if (c.table) put("model.lup", table);
        for (auto& r : c.res) RES_put(r.first, r.second);
        FLAG_set(FL_in_kind, 99);
        CaptureStderr();
        EXPECT_EQ(GRD_in_file(), 0) << c.name;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.find("GRD_in_file:") != std::string::npos, c.warns) << c.name << ": " << err;
        EXPECT_STREQ(VAR_get_model_str(), c.model) << c.name;
        EXPECT_EQ(FLAG_get(FL_in_kind), c.kind) << c.name;
        EXPECT_EQ(FLAG_get(FL_grid_kind), c.grid_kind) << c.name;
        std::string conv = c.conv;
        if (conv[0] == '@') conv = dir + "/" + conv.substr(1) + "_%y%m%d%h.zor";
        EXPECT_EQ(convention(), conv) << c.name;
        // A wrong count must stop the test here, since the loop below uses the index on both the
        // expected types and the piece pointers.
        ASSERT_EQ(GRD_piece_count(), c.nspec) << c.name;
        int nx = 0, ny = 0;
        // For a case without pieces the loop does not run, so nx is never used as a divisor when
        // it is 0. In "many", with 4 columns, piece 11 is expected at x = 3, y = 2.
        GRD_piece_size(&nx, &ny);
        for (int i = 0; i < c.nspec; i++) {
            const GRD_piece_spec* p = GRD_piece_get(i);
            EXPECT_EQ(p->type, c.types[i]) << c.name << " piece " << i;
            EXPECT_EQ(p->x, i % nx) << c.name << " piece " << i;
            EXPECT_EQ(p->y, i / nx) << c.name << " piece " << i;
        }
        // Without pieces there is no piece 0 whose name could be read through the pointer.
        if (c.nspec > 0) {
            EXPECT_STREQ(GRD_piece_get(0)->name, c.piece0) << c.name;
        }
    }
    // The 2x2 entry: pieces at (0,0), (1,0), (0,1), (1,1).
    zor_test::reset_all_modules();
    RES_put("file_path", dir.c_str());
    put("model.lup", table);
    RES_put("model", "big");
    // The grid number given as a resource must come out again as the extra information of the file
    // name, which is checked at the end of the test.
    RES_put("grid_num", "#2");
    GRD_in_file();
    int nx = 0, ny = 0;
    GRD_piece_size(&nx, &ny);
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 2);
    const int xy[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(GRD_piece_get(i)->x, xy[i][0]);
        EXPECT_EQ(GRD_piece_get(i)->y, xy[i][1]);
    }
    EXPECT_STREQ(FILE_get_ext_info(), "#2");
}

// Follows one mosaic from set-up through pasting pieces to the refusals. The later checks build on
// the values the earlier ones left in the grid, so the order of the steps matters.
TEST_F(GrdModel, MosaicGeometry) {
    // Four 11 by 11 pieces make 21 by 21 points; the top-left piece is
    // centred at 45N 105W, so the mosaic at 40N 100W.
    GRD_report first = piece(11, 11, 1, 45, -105);
    GRD_report mosaic = empty_grid();
    // Neighbouring pieces share an edge, so two pieces of 11 points give 2 * 10 + 1 = 21. The
    // centre moves from the middle of the first piece, 5 points in, to the middle of the mosaic,
    // 10 points in: 5 degrees south and 5 degrees east at a spacing of 1.
    ASSERT_EQ(GRD_piece_setup(&mosaic, 2, 2, &first), 0);
    EXPECT_EQ(mosaic.domain.nx, 21);
    EXPECT_EQ(mosaic.domain.ny, 21);
    EXPECT_FLOAT_EQ(mosaic.domain.clat, 40);
    EXPECT_FLOAT_EQ(mosaic.domain.clon, -100);
    EXPECT_EQ(mosaic.domain.dx, 1);
    EXPECT_EQ(mosaic.var, first.var);
    ASSERT_NE(mosaic.grid, nullptr);
    // The mosaic must have an array of its own. Were it shared with the first piece, pasting would
    // change that piece and the clean-up would free the same memory twice.
    ASSERT_NE(mosaic.grid, first.grid);
    for (int i = 0; i < 21 * 21; i++) ASSERT_EQ(mosaic.grid[i], M) << i;

    // A piece at (1,1) fills columns and rows 10 to 20; a later piece
    // overwrites the edge it shares.
    GRD_report last = piece(11, 11, 4);
    EXPECT_EQ(GRD_piece_grid(&mosaic, 1, 1, &last), 0);
    for (int j = 0; j < 21; j++)
        for (int i = 0; i < 21; i++) {
            // The piece starts at column and row 10, so point (10,10) is its value 4000 and point
            // (20,20) is 4000 + 10 * 11 + 10 = 4120.
            const float want = i >= 10 && j >= 10 ? 4000.0f + (float)((j - 10) * 11 + i - 10) : M;
            ASSERT_EQ(mosaic.grid[j * 21 + i], want) << i << "," << j;
        }
    // Point (10,10) belongs to both pieces. It is the last point of the first piece, so 1000 + 120
    // = 1120 replaces 4000 here, and the third piece then puts its own first value, 3000, in the
    // same place.
    EXPECT_EQ(GRD_piece_grid(&mosaic, 0, 0, &first), 0);
    EXPECT_EQ(mosaic.grid[0], 1000);
    EXPECT_EQ(mosaic.grid[10 * 21 + 10], 1120);
    GRD_report third = piece(11, 11, 3);
    EXPECT_EQ(GRD_piece_grid(&mosaic, 1, 1, &third), 0);
    EXPECT_EQ(mosaic.grid[10 * 21 + 10], 3000);

    // Pieces that do not fit copy nothing.
    std::vector<float> before(mosaic.grid, mosaic.grid + 21 * 21);
    GRD_report big = piece(22, 11, 5);
    // Each call breaks one bound: the piece is 22 points wide in a grid of 21, column position 2
    // would reach from 20 to 30, and a row position is negative. The copy taken before shows that
    // no part of a refused piece was written.
    EXPECT_EQ(GRD_piece_grid(&mosaic, 0, 0, &big), -1);
    EXPECT_EQ(GRD_piece_grid(&mosaic, 2, 0, &first), -1);
    EXPECT_EQ(GRD_piece_grid(&mosaic, 0, -1, &first), -1);
    EXPECT_EQ(std::vector<float>(mosaic.grid, mosaic.grid + 21 * 21), before);

    // Without a piece only the grid's own domain is widened.
    GRD_report own = piece(11, 11, 6, 45, -105);
    // Remembered so that the test can tell whether the set-up left the values where they were
    // while it changed the domain from 11 to 21 points a side.
    float* values = own.grid;
    EXPECT_EQ(GRD_piece_setup(&own, 2, 2, nullptr), 0);
    EXPECT_EQ(own.domain.nx, 21);
    EXPECT_FLOAT_EQ(own.domain.clon, -100);
    EXPECT_EQ(own.grid, values);

    // A mosaic too large for an array is reported and holds no values.
    GRD_report huge = first;
    // The struct copy shares its values with first, so only the sizes differ. Two such pieces a
    // side would need 2 * 8192 + 1 = 16385 points, or 268468225 in all.
    huge.domain.nx = huge.domain.ny = 8193;
    GRD_report none = empty_grid();
    CaptureStderr();
    EXPECT_EQ(GRD_piece_setup(&none, 2, 2, &huge), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_alloc: No memory for grid field\n");
    EXPECT_EQ(none.grid, nullptr);
    EXPECT_EQ(none.source, 0);
    // After the failed set-up the mosaic has no array, and pasting into it must be refused rather
    // than write through a null pointer.
    EXPECT_EQ(GRD_piece_grid(&none, 0, 0, &first), -1);
    CaptureStderr();
    EXPECT_EQ(GRD_piece_setup(&none, 0, 2, &first), -1);
    EXPECT_NE(GetCapturedStderr().find("GRD_piece_setup: Invalid mosaic"), std::string::npos);

    // huge is left out because its pointer is the one of first, and none is left out because it
    // was never given values.
    for (GRD_report* g : {&first, &mosaic, &last, &third, &big, &own}) std::free(g->grid);
}

// Takes the whole path of a mosaic: the table names the pieces, each piece name selects a dated
// file, and each file's grids are pasted into two output grids, one for height and one for
// temperature.
TEST_F(GrdModel, MosaicFilesAndPieceSearch) {
    put("model.lup", "eta 1x1 pe\nbig 2x2 p1,p2,p3,p4\n");
    RES_put("model", "big");
    GRD_in_file();
    ASSERT_EQ(GRD_piece_count(), 4);
    // Piece files of 11 by 11 points: a height at 500 mb and, in all but
    // the third, a temperature.
    Date d = zor_test::date_of(2024, 1, 15, 12);
    for (int n = 0; n < 4; n++) {
        // n / 2 is the row and n % 2 the column, so the centres are 45N 105W, 45N 95W, 35N 105W
        // and 35N 95W. Heights carry the tags 1 to 4 and temperatures 5 to 8.
        GRD_report h = piece(11, 11, n + 1, 45 - 10 * (n / 2), -105 + 10 * (n % 2));
        h.time = 24;
        GRD_report t = piece(11, 11, n + 5, 45 - 10 * (n / 2), -105 + 10 * (n % 2));
        t.time = 24;
        t.var = 11;
        std::strcpy(t.units, "K");
        std::vector<GRD_report*> grids = {&h};
        if (n != 2) grids.push_back(&t);
        ASSERT_TRUE(write_file(path(piece_name(n, "_24011512.zor")), grids, 2));
        std::free(h.grid);
        std::free(t.grid);
    }
    Domain dom;
    CaptureStdout();
    // The date leads to the file of the first piece, and that piece's 11 by 11 domain must come
    // back widened to the whole mosaic, as the single file named on the output shows.
    EXPECT_EQ(GRD_get_file_date_domain(&d, &dom), 1);
    EXPECT_EQ(GetCapturedStdout(), "Getting domain from grid file:" + path("p1_24011512.zor") + "\n");
    EXPECT_EQ(dom.nx, 21);
    EXPECT_EQ(dom.ny, 21);
    EXPECT_FLOAT_EQ(dom.clat, 40);
    EXPECT_FLOAT_EQ(dom.clon, -100);

    // Every piece file goes into the mosaic grids; the one without a
    // temperature names it and leaves its quarter missing.
    VAR_data req[2];
    // Both outputs start empty, so the search itself has to give them the size of the mosaic
    // before the first piece can be pasted.
    GRD_report out[2] = {empty_grid(), empty_grid()};
    for (int i = 0; i < 2; i++) {
        VAR_data_init(&req[i]);
        GRD_set_params(&req[i], 24, 100, 500, i == 0 ? 7 : 11);
    }
    for (int n = 0; n < 4; n++) {
        // The piece name selects the naming convention, so it has to be set before FILE_set_date
        // turns the date into that piece's file name.
        FILE_set_name(GRD_piece_get(n)->name);
        char name[FILE_NAME_LEN];
        FILE_set_date(&d, name);
        int t = 0;
        int fd = GRD_open(name, 0, &t);
        ASSERT_GE(fd, 0) << name;
        GRD_getinfo(fd, nullptr);
        CaptureStderr();
        // The -2 stands for two requests that are both wanted. The third file holds one of them,
        // so its result is 0, yet nothing is written to the standard error for it.
        EXPECT_EQ(GRD_search_piece(fd, n, out, req, -2), n == 2 ? 0 : 1) << n;
        EXPECT_EQ(GetCapturedStderr(), "") << n;
        GRD_close(fd);
    }
    ASSERT_EQ(out[0].domain.nx, 21);
    ASSERT_EQ(out[1].domain.nx, 21);
    // The four corners each come from another piece: index 0 of the first, 10 of the second, 110
    // of the third and 120 of the fourth.
    EXPECT_EQ(out[0].grid[0], 1000);
    EXPECT_EQ(out[0].grid[20], 2010);
    EXPECT_EQ(out[0].grid[20 * 21], 3110);
    EXPECT_EQ(out[0].grid[20 * 21 + 20], 4120);
    EXPECT_EQ(out[1].grid[20 * 21 + 20], 8120);
    EXPECT_EQ(out[1].grid[20 * 21], M);
    // Column 5, row 15 lies inside the third quarter, away from the edges that neighbouring pieces
    // could have filled.
    EXPECT_EQ(out[1].grid[15 * 21 + 5], M);

    // A request that no piece holds is named.
    VAR_data none;
    VAR_data_init(&none);
    GRD_set_params(&none, 24, 100, 700, 7);
    GRD_report empty = empty_grid();
    FILE_set_name("p1");
    char name[FILE_NAME_LEN];
    FILE_set_date(&d, name);
    int t = 0;
    int fd = GRD_open(name, 0, &t);
    GRD_getinfo(fd, nullptr);
    CaptureStderr();
    // No file has a grid at 700 mb. With a single request the search returns 0 and names the
    // missing grid by the four numbers given to GRD_set_params.
    EXPECT_EQ(GRD_search_piece(fd, 0, &empty, &none, -1), 0);
    EXPECT_EQ(GetCapturedStderr(), "Grid missing: 24 100 700 7\n");
    GRD_close(fd);
    for (GRD_report& g : out) std::free(g.grid);
}

}  // namespace
