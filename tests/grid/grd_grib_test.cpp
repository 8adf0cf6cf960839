// GRIB files through the grid file handle: products numbered in stream
// order with every field of an edition-2 message counted, reached in any
// order; header index files; raw copies; cut and oversized products.
// Hand-made products come from tests/data/grib/make_grib.py (edition 1) and
// tests/data/grid/make_grib2.py (edition 2, made with ecCodes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grib/grib.h"
#include "grid/grd_read_internal.h"
#include "tests/common/grid_fixture.h"
#include "variables/var_tool.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using zor_test::empty_grid;

const std::string kReal = zor_test::realdata() + "/grib/";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

std::string slurp_bin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One product as ecCodes lists it.
struct Listed {
    long offset;
    int centre, date, hour, model, level;
    bool isobaric;  // a pressure level in hPa
};

std::vector<Listed> grib_ls(const std::string& path) {
    std::string out;
    zor_test::run_command("grib_ls -p offset,centre:i,dataDate,dataTime,generatingProcessIdentifier:i,level:i,"
                          "typeOfLevel " +
                              path + " 2>/dev/null",
                          &out);
    std::vector<Listed> r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Listed l;
        char level_type[64];
        char extra;
        if (std::sscanf(line.c_str(), " %ld %d %d %d %d %d %63s %c", &l.offset, &l.centre, &l.date, &l.hour,
                        &l.model, &l.level, level_type, &extra) == 7) {
            l.isobaric = std::strcmp(level_type, "isobaricInhPa") == 0;
            r.push_back(l);
        }
    }
    return r;
}

class GrdGrib : public zor_test::GridTest {
  protected:
    static std::string fixtures;

    static void SetUpTestSuite() {
        fixtures = zor_test::make_temp_dir("zor_grdgrib_fix_");
        std::string out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/make_grib.py " +
                                            fixtures + " 2>&1",
                                        &out),
                  0)
            << out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grid/make_grib2.py " +
                                            fixtures + " 2>&1",
                                        &out),
                  0)
            << out;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(fixtures); }

    static std::string fix(const std::string& name) { return fixtures + "/" + name; }

    // A GRIB file opened (with an index file when given) and its header
    // read; -1 when that fails.
    static int open_grib(const std::string& path, const std::string& index = "") {
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(path.c_str(), 0, &t);
        if (fd < 0) return -1;
        if (!index.empty()) {
            EXPECT_EQ(GRD_hdr_open(fd, index.c_str()), 0);
        }
        GRD_info info{};
        if (GRD_getinfo(fd, &info) != 0) {
            GRD_close(fd);
            return -1;
        }
        return fd;
    }

    // Reads product k; the result, with where the file then stands.
    static int read_at(int fd, int k, GRD_report* g, int rep_type, long* pos = nullptr) {
        int num = k;
        int r = GRD_read(fd, g, rep_type, &num);
        if (pos != nullptr) *pos = GRD_get_pos(fd);
        return r;
    }

    static std::vector<float> values(const GRD_report& g) {
        if (g.grid == nullptr) return {};
        return std::vector<float>(g.grid, g.grid + (size_t)g.domain.nx * g.domain.ny);
    }
};

std::string GrdGrib::fixtures;

TEST_F(GrdGrib, ProductsAreNumberedInStreamOrderLikeEcCodes) {
    if (!zor_test::exists(kReal + "pygrib_eta.grb")) GTEST_SKIP() << "no real data at " << kReal;
    int files = 0, isobaric = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kReal)) {
        const std::string f = entry.path().string();
        const std::vector<Listed> ecc = grib_ls(f);
        if (!entry.is_regular_file() || ecc.empty()) continue;
        files++;
        if (entry.path().filename() == "pygrib_eta.grb") {
            EXPECT_EQ(ecc.size(), 181u);
        }
        int fd = open_grib(f);
        ASSERT_GE(fd, 0) << f;
        GRD_report g = empty_grid();
        CaptureStderr();
        // In order, then backwards; where each product stands.
        std::vector<long> at(ecc.size(), -1);
        std::vector<int> order;
        for (size_t k = 0; k < ecc.size(); k++) order.push_back(static_cast<int>(k));
        for (size_t k = ecc.size(); k-- > 0;) order.push_back(static_cast<int>(k));
        for (int k : order) {
            long pos;
            const int r = read_at(fd, k, &g, 1, &pos);
            ASSERT_EQ(GRD_get_gfile(fd)->num, k) << f;
            if (at[k] >= 0) {
                EXPECT_EQ(pos, at[k]) << f << " " << k;
            }
            at[k] = pos;
            // Products with a header start before their magic.
            EXPECT_LE(pos, ecc[k].offset) << f << " " << k;
            // Later fields of a message stand at the message.
            if (k > 0 && ecc[k - 1].offset == ecc[k].offset) {
                EXPECT_EQ(pos, ecc[k].offset) << f << " " << k;
            } else if (k > 0) {
                EXPECT_GT(pos, ecc[k - 1].offset) << f << " " << k;
            }
            if (r == 0) {
                EXPECT_EQ(g.source, ecc[k].centre) << f << " " << k;
                EXPECT_EQ(g.date.year * 10000 + g.date.month * 100 + g.date.day, ecc[k].date) << f << " " << k;
                EXPECT_EQ(g.date.hour, ecc[k].hour / 100) << f << " " << k;
                EXPECT_EQ(g.model, ecc[k].model) << f << " " << k;
                if (ecc[k].isobaric) {
                    isobaric++;
                    EXPECT_EQ(g.ltype, 100) << f << " " << k;
                    EXPECT_EQ(g.level, ecc[k].level) << f << " " << k;
                }
            }
        }
        // Past the last product the file stays where it stood.
        const int last = static_cast<int>(ecc.size()) - 1;
        read_at(fd, last, &g, 1);
        EXPECT_EQ(read_at(fd, last + 1, &g, 1), -1) << f;
        EXPECT_EQ(GRD_get_gfile(fd)->num, last);
        EXPECT_EQ(GRD_get_pos(fd), at[last]);
        GetCapturedStderr();
        std::free(g.grid);
        GRD_close(fd);
    }
    EXPECT_GE(files, 20);
    EXPECT_GE(isobaric, 119);
}

TEST_F(GrdGrib, FieldsOfAMessageAreProducts) {
    // Message of three fields at 0, a single field at 347.
    const std::string f = fix("three.grb2");
    int fd = open_grib(f);
    ASSERT_GE(fd, 0);
    struct Case {
        int k;
        long pos;
        int level;
        float first;
    } cases[] = {{0, 0, 500, 1}, {1, 0, 700, 11}, {1, 0, 700, 11}, {2, 0, 850, 21},
                 {3, 347, 300, 31}, {1, 0, 700, 11}, {3, 347, 300, 31}};
    GRD_report g = empty_grid();
    for (const Case& c : cases) {
        long pos;
        CaptureStderr();
        const int r = read_at(fd, c.k, &g, 0, &pos);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(GRD_get_gfile(fd)->num, c.k);
        EXPECT_EQ(pos, c.pos) << c.k;
        // Each field's own identity on the message's grid.
        GRD_report id = empty_grid();
        ASSERT_EQ(read_at(fd, c.k, &id, 1), 0) << c.k;
        EXPECT_EQ(id.level, c.level) << c.k;
        EXPECT_EQ(id.ltype, 100) << c.k;
        EXPECT_EQ(id.domain.nx, 3);
        // And its own values.
        EXPECT_EQ(r, 0) << c.k << ": " << err;
        EXPECT_EQ(g.level, c.level) << c.k;
        const std::vector<float> want = {c.first, c.first + 1, c.first + 2, c.first + 3, c.first + 4, c.first + 5};
        EXPECT_EQ(values(g), want) << c.k;
    }
    EXPECT_EQ(read_at(fd, 4, &g, 1), -1);
    EXPECT_EQ(GRD_get_gfile(fd)->num, 3);
    GRD_close(fd);

    // A message without a data section holds no field.
    fd = open_grib(fix("nofield.grb2"));
    ASSERT_GE(fd, 0);
    CaptureStderr();
    EXPECT_EQ(read_at(fd, 0, &g, 0), 1);
    EXPECT_EQ(GetCapturedStderr(), "No product found\n");
    long pos;
    CaptureStderr();
    read_at(fd, 1, &g, 1, &pos);
    GetCapturedStderr();
    EXPECT_EQ(pos, 113);
    EXPECT_EQ(read_at(fd, 2, &g, 1), -1);
    std::free(g.grid);
    GRD_close(fd);
}

TEST_F(GrdGrib, HeaderIndexFileGivesIdentitiesWithoutDecoding) {
    // raw.grb: three products of equal length (variables 11, 33, 34).
    const std::string f = fix("raw.grb");
    const long len = static_cast<long>(slurp_bin(f).size()) / 3;
    // The first two lines point into the middle of a product: decoding
    // them would fail. Blank lines hold no product.
    const std::string index = put("raw.hdr", "5 YUXX60 KWBC / GRIB1 S9 M96 G211 T0 L100 H500 V11 Q5 end H9\n"
                                             "7 YUXX61 KWBC / 96 211 12 100 850 33\n\n" +
                                                 std::to_string(2 * len) + " YUXX62 KWBC / 8:96 211 0 100 500 34\n");
    struct Case {
        int k, rep;
        int source, model, type, time, ltype, level, var;
    } cases[] = {
        {0, 1, 9, 96, 211, 0, 100, 500, 11}, {1, 2, 7, 96, 211, 12, 100, 850, 33},
        {2, 1, 8, 96, 211, 0, 100, 500, 34}, {0, 1, 9, 96, 211, 0, 100, 500, 11},
        {1, 1, 7, 96, 211, 12, 100, 850, 33},
    };
    int fd = open_grib(f, index);
    ASSERT_GE(fd, 0);
    GRD_report g = empty_grid();
    CaptureStderr();
    for (const Case& c : cases) {
        ASSERT_EQ(read_at(fd, c.k, &g, c.rep), 0) << c.k;
        EXPECT_EQ(g.source, c.source) << c.k;
        EXPECT_EQ(g.model, c.model);
        EXPECT_EQ(g.type, c.type);
        EXPECT_EQ(g.time, c.time);
        EXPECT_EQ(g.ltype, c.ltype);
        EXPECT_EQ(g.level, c.level);
        EXPECT_EQ(g.var, c.var);
        EXPECT_EQ(g.version, 1);
        EXPECT_EQ(g.domain.proj, 4);  // grid 211 is predefined
        EXPECT_EQ(g.grid, nullptr);
        EXPECT_EQ(std::string(g.info).empty(), c.rep == 1);
    }
    // An edition-0 file of centre 98 takes source 98 from the second form.
    GRD_get_gfile(fd)->grid = 10;
    ASSERT_EQ(read_at(fd, 1, &g, 1), 0);
    EXPECT_EQ(g.source, 98);
    EXPECT_EQ(read_at(fd, 3, &g, 1), -1);
    EXPECT_EQ(GetCapturedStderr(), "");

    // A search by identity decodes nothing until the match, whose full read
    // seeks to its line's offset.
    VAR_data req;
    VAR_data_init(&req);
    GRD_set_params(&req, 0, 100, 500, 34);
    GRD_report found = empty_grid();
    CaptureStderr();
    EXPECT_EQ(GRD_search(fd, &found, &req, -9999, -1), 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    GRD_close(fd);
    GRD_report direct = empty_grid();
    fd = open_grib(f);
    ASSERT_EQ(read_at(fd, 2, &direct, 0), 0);
    EXPECT_EQ(values(found), values(direct));
    EXPECT_EQ(found.var, 34);
    GRD_close(fd);

    // A line without an offset is refused, naming the file.
    fd = open_grib(f, put("bad.hdr", "0 ok / 96 3 0 100 500 11\nno offset here\n"));
    CaptureStderr();
    EXPECT_EQ(read_at(fd, 0, &g, 1), 0);
    EXPECT_EQ(read_at(fd, 1, &g, 1), -1);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(lines(err), 1);
    EXPECT_PRED2(contains, err, f);
    GRD_close(fd);
    for (GRD_report* r : {&g, &found, &direct}) std::free(r->grid);
}

TEST_F(GrdGrib, RawCopiesAreTheProducts) {
    // file, product, bytes of the copy: [from, to)
    struct Case {
        std::string file;
        int k;
        long from, to;
    } cases[] = {
        {fix("raw.grb"), 1, -1, -1},
        {fix("lacking.grb"), 0, -1, -1},
        {fix("three.grb2"), 2, 0, 347},
    };
    for (Case c : cases) {
        const std::string src = slurp_bin(c.file);
        int fd = open_grib(c.file);
        ASSERT_GE(fd, 0);
        GRD_report g = empty_grid();
        CaptureStderr();
        long next;
        read_at(fd, c.k + 1, &g, 1, &next);
        read_at(fd, c.k, &g, 1, &c.from);
        GetCapturedStderr();
        if (c.to < 0) c.to = next;
        char* bytes = nullptr;
        int size = 0;
        ASSERT_EQ(GRIB_get_raw(fd, &bytes, &size), c.to - c.from) << c.file;
        GRD_close(fd);

        GRD_report copy = empty_grid();
        copy.grid = reinterpret_cast<float*>(bytes);
        copy.source = size;
        int t = GRD_TYPE_GRIB;
        fd = GRD_open(path("copy.grb").c_str(), 1, &t);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GRD_putinfo(fd, nullptr), 0);
        int k = 0;
        EXPECT_EQ(GRD_write(fd, &copy, 0, &k), 0);
        // A record that does not hold a whole product is refused.
        for (int cut : {size / 2, 5}) {
            copy.source = size - cut;
            CaptureStderr();
            EXPECT_EQ(GRD_write(fd, &copy, 0, &k), -1);
            const std::string err = GetCapturedStderr();
            EXPECT_EQ(lines(err), 1) << err;
            EXPECT_PRED2(contains, err, path("copy.grb"));
        }
        GRD_close(fd);
        std::free(bytes);
        const std::string want = put("want.grb", src.substr(c.from, c.to - c.from));
        std::string out;
        EXPECT_EQ(zor_test::run_command("cmp " + want + " " + path("copy.grb"), &out), 0) << c.file << out;
    }
}

// A position set from outside makes the product there the given number:
// reading it, the next one, or an earlier one (from the start again).
TEST_F(GrdGrib, SetPositionPlacesTheWalkAtAProduct) {
    // raw.grb: three products, variables 11, 33 and 34.
    const int vars[] = {11, 33, 34};
    int fd = open_grib(fix("raw.grb"));
    ASSERT_GE(fd, 0);
    GRD_report g = empty_grid();
    std::vector<std::vector<float>> want;
    std::vector<long> at;
    for (int k = 0; k < 3; k++) {
        long pos;
        EXPECT_EQ(read_at(fd, k, &g, 0, &pos), 0);
        EXPECT_EQ(g.var, vars[k]);
        want.push_back(values(g));
        at.push_back(pos);
    }
    struct Case {
        int set;  // product placed at, -1: none
        int k;    // product read, -1: the one the file stands at
    } cases[] = {{2, 2}, {1, 2}, {1, 1}, {2, 0}, {-1, 1}, {0, -1}};
    GRD_info info{};
    EXPECT_EQ(GRD_getinfo(fd, &info), 0);
    for (const Case& c : cases) {
        if (c.set >= 0) {
            EXPECT_EQ(GRD_setpos(fd, at[c.set], c.set), 1);
        }
        const int want_k = c.k == -1 ? c.set : c.k;
        long pos;
        EXPECT_EQ(read_at(fd, c.k, &g, 0, &pos), 0) << c.set << " " << c.k;
        EXPECT_EQ(g.var, vars[want_k]) << c.set << " " << c.k;
        EXPECT_EQ(values(g), want[want_k]) << c.set << " " << c.k;
        EXPECT_EQ(pos, at[want_k]);
        EXPECT_EQ(GRD_get_gfile(fd)->num, want_k);
    }
    std::free(g.grid);
    GRD_close(fd);
}

// Prefixes of a file of three products: every product that is whole reads
// as before; the first that is not, or a header that no longer holds a
// product, gives one warning naming the file and ends the file.
TEST_F(GrdGrib, CutFilesEndWithOneWarning) {
    const std::string whole = slurp_bin(fix("raw.grb"));
    const long len = static_cast<long>(whole.size()) / 3;
    std::vector<std::vector<float>> want;
    int fd = open_grib(fix("raw.grb"));
    GRD_report g = empty_grid();
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(read_at(fd, k, &g, 0), 0);
        want.push_back(values(g));
    }
    GRD_close(fd);
    for (size_t cut = 0; cut < whole.size(); cut++) {
        const std::string p = put("cut.grb", whole.substr(0, cut));
        CaptureStderr();
        fd = open_grib(p);
        int k = 0;
        while (fd >= 0 && read_at(fd, k, &g, 0) == 0) {
            EXPECT_EQ(values(g), want[k]) << cut;
            k++;
        }
        GRD_close(fd);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(k, static_cast<int>(static_cast<long>(cut) / len)) << cut;
        if (cut == 0) continue;  // an empty file is not opened as GRIB
        // Up to three bytes of a later product hold no magic: the end.
        const long c = static_cast<long>(cut);
        const bool damaged = c % len != 0 && (c < len || c % len >= 4);
        EXPECT_EQ(lines(err), damaged ? 1 : 0) << cut << ": " << err;
        if (damaged) {
            EXPECT_PRED2(contains, err, p);
        }
    }
    // A length past the end of the file: one warning, then the end.
    std::string over = whole;
    over[2 * len + 6] = static_cast<char>(over[2 * len + 6] + 100);
    const std::string p = put("over.grb", over);
    fd = open_grib(p);
    CaptureStderr();
    EXPECT_EQ(read_at(fd, 3, &g, 1), -1);
    EXPECT_EQ(read_at(fd, 2, &g, 0), -1);
    EXPECT_EQ(read_at(fd, 3, &g, 0), -1);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_PRED2(contains, err, p);
    GRD_close(fd);
    std::free(g.grid);
}

}  // namespace
