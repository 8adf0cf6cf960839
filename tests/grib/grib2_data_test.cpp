// GRIB edition-2 values: data representation, bit map and data sections.
// Small fields are built octet by octet here; fields of every packing,
// several assembled where ecCodes writes no such field, come from
// tests/data/grib/make_grib.py --edition2-values, and they and the real
// files are checked against ecCodes (and wgrib2 dumps) by
// tests/data/grib/grib2_values.py.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "tests/common/grid_fixture.h"
#include "tests/grib/grib2_build.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using zor_test::empty_grid;
using namespace zor_test::grib2;

namespace {

// The slash at the end lets file names be appended directly. The files under it are optional:
// tests that need them ask have_real() first and skip, or leave out the cases concerned.
const std::string kReal = zor_test::realdata() + "/grib/";
// The value expected at points without data, whether the bit map marks them absent, complex
// packing holds its missing code there, or a run carries level 0.
constexpr float M = -9999;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One file stands for the whole set, so a partial copy of the real files makes tests fail where an
// absent one makes them skip.
bool have_real() { return zor_test::exists(kReal + "pygrib_eta.grb"); }

std::string tool(const std::string& name) { return zor_test::binary_dir() + "/tests/" + name; }

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// content has to check for that.
std::string slurp_bin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- sections 5 to 7 ----

std::string ieee(float x) {
    uint32_t b;
    // Copying the bits avoids reading a float through an integer pointer, and be() then writes the
    // high octet first on any host: 100.0f becomes 42 C8 00 00.
    std::memcpy(&b, &x, 4);
    return be(b, 4);
}

// Values packed `bits` bits each, the last byte filled with zeros.
std::string pack(const std::vector<uint32_t>& v, int bits) {
    // Each value must be below 2^bits, as nothing masks it and a larger one would spill into the
    // value before it. Since every call ends on a whole byte, joined calls give lists that each
    // start on an octet, as the group lists of complex packing need. For example pack({1, 3}, 2)
    // has the bits 01 11 and gives the single byte 0x70.
    std::string out;
    uint64_t acc = 0;
    int n = 0;
    for (uint32_t x : v) {
        // At most 7 bits are still unwritten here, so adding up to 32 more cannot push any of them
        // out of the 64. Bits already written stay above them and are masked off on output.
        acc = (acc << bits) | x;
        n += bits;
        while (n >= 8) {
            n -= 8;
            out += static_cast<char>((acc >> n) & 0xFF);
        }
    }
    // Moves the remaining n bits to the top of the last byte.
    if (n > 0) out += static_cast<char>((acc << (8 - n)) & 0xFF);
    return out;
}

// Octets 12 to 20 of templates 5.0, 5.2, 5.3 and 5.40.
Sect drs(int tmpl, int len, long n, float r, int e, int d, int bits) {
    // len must be at least 20: setting octets past the end would lengthen the string while the
    // length stored in octets 1 to 4 stayed as it was.
    Sect s(5, len);
    // The decoded value is (R + X * 2^E) / 10^D. R is an IEEE float, while E and D are written as
    // sign bit and magnitude, so -1 is 0x8001 and not 0xFFFF.
    s.u(6, static_cast<uint64_t>(n), 4).u(10, static_cast<uint64_t>(tmpl), 2).at(12, ieee(r)).at(16, sm(e, 2));
    s.at(18, sm(d, 2)).u(20, static_cast<uint64_t>(bits), 1);
    return s;
}

// n counts the packed values, which under a bit map are fewer than the points of the grid.
std::string simple(long n, float r, int e, int d, int bits) { return drs(0, 21, n, r, e, d, bits).s; }

// Complex packing: group lists as described, R 0, E 0, D 0; order > 0
// gives 5.3 with descriptors of two octets.
struct Groups {
    // The tests fill this struct with plain brace lists, so the order of the fields matters. {5,
    // 4, 0, 2, 0, 2, 3, 1, 2} means 5 values in 2 groups, with references of 4 bits, no missing
    // values, widths of 0 plus a 2-bit number, lengths of 3 plus a 1-bit number, and a last group
    // of 2 values; 3 + 2 gives the 5.
    long n;
    // mgmt is 0 for no missing values, 1 for primary ones (all bits set) and 2 for secondary ones
    // as well (all bits set, less one).
    int gref_bits, mgmt;
    long ng;
    // A group's width is ref_width plus its entry of width_bits bits; a width of 0 makes the whole
    // group equal to its reference.
    int ref_width, width_bits;
    long ref_len;
    int len_bits;
    // The true length of the last group, which counts in place of that group's packed entry.
    long last_len;
    int order = 0;
};
std::string complex_drs(const Groups& g) {
    // Template 5.3 is 5.2 with two more octets, 48 and 49, hence 49 octets against 47.
    Sect s = drs(g.order > 0 ? 3 : 2, g.order > 0 ? 49 : 47, g.n, 0, 0, 0, g.gref_bits);
    s.u(22, 1, 1).u(23, static_cast<uint64_t>(g.mgmt), 1).u(32, static_cast<uint64_t>(g.ng), 4);
    s.u(36, static_cast<uint64_t>(g.ref_width), 1).u(37, static_cast<uint64_t>(g.width_bits), 1);
    // The length increment in octet 42 is 1, so a packed group length is added to ref_len
    // unscaled.
    s.u(38, static_cast<uint64_t>(g.ref_len), 4).u(42, 1, 1).u(43, static_cast<uint64_t>(g.last_len), 4);
    s.u(47, static_cast<uint64_t>(g.len_bits), 1);
    // Octet 49 announces two octets for each extra descriptor, so the data of a 5.3 case must
    // begin with sm(..., 2) for the first values and the minimum.
    if (g.order > 0) s.u(48, static_cast<uint64_t>(g.order), 1).u(49, 2, 1);
    return s.s;
}

// Run lengths: bits per value, largest index, the levels (D 0).
std::string runs_drs(long n, int bits, int max_val, const std::vector<int>& levels) {
    // Levels take two octets each from octet 18. Index 1 means levels[0], index 0 a missing point.
    // max_val is written separately from the number of levels, so that a test can allow indexes
    // that have no level.
    Sect s(5, 17 + 2 * static_cast<int>(levels.size()));
    s.u(6, static_cast<uint64_t>(n), 4).u(10, 200, 2).u(12, static_cast<uint64_t>(bits), 1);
    s.u(13, static_cast<uint64_t>(max_val), 2).u(15, levels.size(), 2).u(17, 0, 1);
    for (size_t i = 0; i < levels.size(); i++) s.u(18 + 2 * static_cast<int>(i), static_cast<uint64_t>(levels[i]), 2);
    return s.s;
}

std::string no_map() { return Sect(6, 6).u(6, 255, 1).s; }
// An indicator without a map behind it: 254 refers to the map of an earlier field in the same
// message, small numbers to predefined maps.
std::string map_indicator(int ind) { return Sect(6, 6).u(6, static_cast<uint64_t>(ind), 1).s; }
// The indicator in octet 6 stays 0, which says that the map follows. There is one bit per point in
// scanning order, the high bit first and 1 for present: "\xb4" is 10110100, so six points read
// 101101. A literal with a zero byte inside would end there when converted to a string; such bytes
// need std::string with a length.
std::string bit_map(const std::string& bytes) { return Sect(6, 6 + static_cast<int>(bytes.size())).at(7, bytes).s; }
std::string data(const std::string& bytes) { return Sect(7, 5 + static_cast<int>(bytes.size())).at(6, bytes).s; }

// A grid of nx by ny points from 40 N, 100 W (the first row's latitude
// by the scanning mode).
std::string grid(int nx, int ny, int scan) {
    // Points are one degree apart, so grid(3, 2, 0x40) runs from 40 N, 100 W to 41 N, 98 W.
    const long north = 40000000 + (ny - 1) * 1000000L, south = 40000000;
    // The corners must agree with the scanning mode: 0x40 starts at the south and 0x80 at the
    // east. The bits 0x20 (columns first) and 0x10 (alternating direction) change the order of the
    // points but not the corners.
    const long first = (scan & 0x40) != 0 ? south : north, last = (scan & 0x40) != 0 ? north : south;
    const long west = -100000000, east = -100000000 + (nx - 1) * 1000000L;
    return latlon(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny), first, (scan & 0x80) != 0 ? east : west, last,
                  (scan & 0x80) != 0 ? west : east, scan);
}

// One field: its grid and the sections after the product definition.
std::string one_field(const std::string& grid_sect, const std::string& tail) {
    // tail is taken as it is, normally sections 5, 6 and 7 in that order; one refusal case leaves
    // section 5 out on purpose.
    return message(identification() + grid_sect + product(0).s + tail);
}

// Runs built messages through the same GRD_open, GRD_getinfo and GRD_read calls as a file on disk.
// The generated fixtures are made once and shared by the tests of the suite, which only read them.
class Grib2Data : public zor_test::GridTest {
  protected:
    static std::string fixtures;

    static void SetUpTestSuite() {
        fixtures = zor_test::make_temp_dir("zor_grib2_data_");
        // Holds the generator's output and errors together, shown only if it fails.
        std::string out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR
                                        "/tests/data/grib/make_grib.py --edition2-values " +
                                            fixtures + " 2>&1",
                                        &out),
                  0)
            << out;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(fixtures); }

    static std::string fix(const std::string& name) { return fixtures + "/" + name; }

    // The values of product 0 of a message, top row first; empty when the
    // read fails. What was printed on standard error goes to *err.
    // With rec, the read goes into that record and leaves it there.
    std::vector<float> values(const std::string& msg, std::string* err = nullptr, GRD_report* rec = nullptr) {
        // Used when the caller passes no record, and freed at the end. With rec the grid belongs
        // to the caller, who must free it.
        GRD_report local = empty_grid();
        GRD_report& g = rec != nullptr ? *rec : local;
        const std::string p = put("field.grb2", msg);
        int t = GRD_TYPE_GRIB;
        const int fd = GRD_open(p.c_str(), 0, &t);
        GRD_info info{};
        // This return comes before any capture, so *err keeps its old content when the file cannot
        // even be opened.
        if (fd < 0 || GRD_getinfo(fd, &info) != 0) return {};
        int num = 0;
        // Capturing starts after the open, so *err holds what GRD_read printed and nothing from
        // the steps before it.
        CaptureStderr();
        const int r = GRD_read(fd, &g, 0, &num);
        const std::string e = GetCapturedStderr();
        if (err != nullptr) *err = e;
        GRD_close(fd);
        std::vector<float> v;
        // The values are copied out, so the result outlives the grid freed below.
        if (r == 0 && g.grid != nullptr) v.assign(g.grid, g.grid + static_cast<size_t>(g.domain.nx) * g.domain.ny);
        std::free(local.grid);
        return v;
    }
};

std::string Grib2Data::fixtures;

// ---- packings and placement ----

TEST_F(Grib2Data, PackingsAndScanningModes) {
    const std::string j3x2 = slurp_bin(fix("j2k_3x2.j2k"));
    const std::string j6x1 = slurp_bin(fix("j2k_6x1.j2k"));
    // Without this check a missing fixture would go into the messages as an empty data section and
    // look like a decoding error.
    ASSERT_FALSE(j3x2.empty());
    const std::string six = data(pack({0, 10, 20, 30, 40, 50}, 8));
    // Simple packing of 0 to 50 on 3 x 2 points, R 100, D 1: 10 to 15 in
    // scanning order.
    auto scan6 = [&](int scan) { return one_field(grid(3, 2, scan), simple(6, 100, 0, 1, 8) + no_map() + six); };
    struct Case {
        const char* what;
        std::string msg;
        std::vector<float> want;  // top row first
    };
    // With R 100 and D 1 a packed 30 gives (100 + 30) / 10 = 13. On 2 x 2 points in mode 0x50 the
    // values 10 11 fill the bottom row, and 12 13 the top row from the right, so the result is 13
    // 12 10 11. In the order 2 case the minimum -1 turns the packed 3 and 1 into second
    // differences 2 and 0: after 100 and 101 the step grows from 1 to 3, then stays, giving 104
    // and 107. The zeros packed before them only hold the places of the first values.
    const Case cases[] = {
        {"2 x 2 south first", one_field(grid(2, 2, 0x40), simple(4, 100, 0, 1, 8) + no_map() + data(pack({0, 10, 20, 30}, 8))),
         {12, 13, 10, 11}},
        {"2 x 2 south first, rows alternating",
         one_field(grid(2, 2, 0x50), simple(4, 100, 0, 1, 8) + no_map() + data(pack({0, 10, 20, 30}, 8))),
         {13, 12, 10, 11}},
        {"north first", scan6(0x00), {10, 11, 12, 13, 14, 15}},
        {"south first", scan6(0x40), {13, 14, 15, 10, 11, 12}},
        {"east to west", scan6(0x80), {12, 11, 10, 15, 14, 13}},
        {"rows alternating", scan6(0x10), {10, 11, 12, 15, 14, 13}},
        {"columns", scan6(0x20), {10, 12, 14, 11, 13, 15}},
        {"columns south first", scan6(0x60), {11, 13, 15, 10, 12, 14}},
        {"columns alternating", scan6(0x30), {10, 13, 14, 11, 12, 15}},
        {"columns east to west, south first", scan6(0xE0), {15, 13, 11, 14, 12, 10}},
        {"bit map 101101, rows alternating, south first",
         one_field(grid(3, 2, 0x50), simple(4, 100, 0, 1, 8) + bit_map("\xb4") + data(pack({0, 10, 20, 30}, 8))),
         {13, M, 12, 10, M, 11}},
        {"0 bits: the reference at every present point",
         one_field(grid(3, 2, 0x40), simple(4, 2.5f, 0, 0, 0) + bit_map("\x3c") + data("")),
         {2.5f, 2.5f, 2.5f, M, M, 2.5f}},
        // Groups with references 5 and 9, widths 0 and 2, lengths 3 and 2,
        // packed values 1 and 3.
        {"complex, two groups",
         one_field(grid(5, 1, 0x40),
                   complex_drs({5, 4, 0, 2, 0, 2, 3, 1, 2}) + no_map() +
                       data(pack({5, 9}, 4) + pack({0, 2}, 2) + pack({0, 0}, 1) + pack({1, 3}, 2))),
         {5, 5, 5, 10, 12}},
        // A constant group with all bits set is missing; in the other the
        // value of all ones.
        {"complex, missing values",
         one_field(grid(5, 1, 0x40),
                   complex_drs({5, 4, 1, 2, 0, 2, 2, 1, 3}) + no_map() +
                       data(pack({15, 3}, 4) + pack({0, 2}, 2) + pack({0, 0}, 1) + pack({0, 3, 1}, 2))),
         {M, M, 3, M, 4}},
        {"complex, primary and secondary missing values",
         one_field(grid(5, 1, 0x40),
                   complex_drs({5, 4, 2, 2, 0, 2, 2, 1, 3}) + no_map() +
                       data(pack({14, 3}, 4) + pack({0, 2}, 2) + pack({0, 0}, 1) + pack({0, 2, 3}, 2))),
         {M, M, 3, M, M}},
        // First value 100, minimum -2, packed 3 and 4 after the first.
        {"spatial differencing, order 1",
         one_field(grid(3, 1, 0x40), complex_drs({3, 1, 0, 1, 3, 0, 3, 0, 3, 1}) + no_map() +
                                         data(sm(100, 2) + sm(-2, 2) + pack({0}, 1) + pack({0, 3, 4}, 3))),
         {100, 101, 103}},
        {"spatial differencing, order 2",
         one_field(grid(4, 1, 0x40), complex_drs({4, 1, 0, 1, 3, 0, 4, 0, 4, 2}) + no_map() +
                                         data(sm(100, 2) + sm(101, 2) + sm(-1, 2) + pack({0}, 1) +
                                              pack({0, 0, 3, 1}, 3))),
         {100, 101, 104, 107}},
        {"spatial differencing over the present points",
         one_field(grid(4, 1, 0x40), complex_drs({3, 1, 0, 1, 3, 0, 3, 0, 3, 1}) + bit_map("\xb0") +
                                         data(sm(100, 2) + sm(-2, 2) + pack({0}, 1) + pack({0, 3, 4}, 3))),
         {100, M, 101, 103}},
        // Image row 0 at the bottom of a south-first grid; R 10, D 1.
        {"JPEG 2000 image of 3 x 2, south first",
         one_field(grid(3, 2, 0x40), drs(40, 23, 6, 10, 0, 1, 3).s + no_map() + data(j3x2)),
         {1.3f, 1.4f, 1.5f, 1.0f, 1.1f, 1.2f}},
        {"JPEG 2000 row of 6 along the walk",
         one_field(grid(3, 2, 0x50), drs(40, 23, 6, 10, 0, 1, 3).s + no_map() + data(j6x1)),
         {1.5f, 1.4f, 1.3f, 1.0f, 1.1f, 1.2f}},
        {"JPEG 2000 row of 6 under a bit map",
         one_field(grid(4, 2, 0x00), drs(40000, 23, 6, 10, 0, 1, 3).s + bit_map("\xdb") + data(j6x1)),
         {1.0f, 1.1f, M, 1.2f, 1.3f, M, 1.4f, 1.5f}},
        {"JPEG 2000 constant field: 0 bits, no code stream",
         one_field(grid(3, 2, 0x40), drs(40, 23, 4, 75, 0, 1, 0).s + bit_map("\x3c") + data("")),
         {7.5f, 7.5f, 7.5f, M, M, 7.5f}},
        // Largest index 3: 1 is a level, 5 a run digit (one more), 2 a level.
        {"run lengths", one_field(grid(3, 1, 0x40), runs_drs(3, 8, 3, {10, 20, 30}) + no_map() + data(pack({1, 5, 2}, 8))),
         {10, 10, 20}},
        {"run lengths, level 0 missing, south first",
         one_field(grid(3, 2, 0x40), runs_drs(6, 4, 3, {10, 20, 30}) + no_map() + data(pack({0, 5, 3, 4, 2, 6}, 4))),
         {20, 20, 20, M, M, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        const std::vector<float> v = values(c.msg, &err);
        // The sizes must match before the loop indexes both lists. A mismatch ends the whole test,
        // so later cases are not run.
        ASSERT_EQ(v.size(), c.want.size()) << err;
        // The tolerance allows for tenths such as 1.3, which a float cannot hold exactly.
        for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(v[i], c.want[i], 1e-4) << "point " << i;
    }
}

// Rows of an odd number of values of an odd width start inside a byte:
// in every row order each value lands in its place, on rows long enough
// for the vector paths.
TEST_F(Grib2Data, SimpleRowsOfOddWidthInEveryRowOrder) {
    // A row takes 37 * 11 = 407 bits, which is 50 bytes and 7 bits, so the second row starts at
    // the last bit of a byte and the third, at bit 814, at bit 6 of one.
    const int nx = 37, ny = 5, bits = 11;
    std::vector<uint32_t> packed(static_cast<size_t>(nx) * ny);
    // 7919 is odd, so the 185 values modulo 2048 are all different and a value put in the wrong
    // place cannot pass by chance. The modulus also keeps them within 11 bits.
    for (size_t k = 0; k < packed.size(); k++) packed[k] = static_cast<uint32_t>((k * 7919 + 13) % 2048);
    // R 100, D 1: (100 + x) / 10.
    const std::string tail = simple(nx * ny, 100, 0, 1, bits) + no_map() + data(pack(packed, bits));
    // The row orders only; modes with 0x20, which run along columns, are in the test before.
    for (int scan : {0x00, 0x40, 0x80, 0xC0, 0x10, 0x50}) {
        SCOPED_TRACE("scanning mode " + std::to_string(scan));
        const std::vector<float> v = values(one_field(grid(nx, ny, scan), tail));
        ASSERT_EQ(v.size(), packed.size());
        for (int j = 0; j < ny; j++) {
            const int row = (scan & 0x40) != 0 ? ny - 1 - j : j;  // scan row j in the array, top first
            // Alternation turns round the odd scan rows relative to the direction given by 0x80,
            // hence the comparison of the two conditions. In mode 0x50 row 0 runs west to east and
            // row 1 back.
            const bool back = ((scan & 0x80) != 0) != ((scan & 0x10) != 0 && (j & 1) != 0);
            for (int i = 0; i < nx; i++) {
                // The packed list is in scanning order, so it is indexed by scan row j, while the
                // array below is indexed by the turned row.
                const double want = (100 + packed[static_cast<size_t>(j) * nx + i]) / 10.0;
                ASSERT_NEAR(v[static_cast<size_t>(row) * nx + (back ? nx - 1 - i : i)], want, 1e-4)
                    << "scan row " << j << ", value " << i;
            }
        }
    }
}

// Fields after the first inherit what they do not repeat: the second has no section 5 and must use
// the first one's, two values of 8 bits, along with its map. The third brings its own section 5
// for four values, as without a map all points are present.
TEST_F(Grib2Data, LaterFieldsKeepOrDropTheBitMap) {
    // Three fields of one message on 2 x 2 points: a bit map 1001, then
    // indicator 254 (the same map), then 255 (none).
    const std::string body = identification() + grid(2, 2, 0x00) + product(0).s + simple(2, 0, 0, 0, 8) +
                             bit_map("\x90") + data(pack({1, 2}, 8)) + product(0).s + map_indicator(254) +
                             data(pack({3, 4}, 8)) + product(0).s + simple(4, 0, 0, 0, 8) + map_indicator(255) +
                             data(pack({5, 6, 7, 8}, 8));
    const std::string p = put("three.grb2", message(body));
    int t = GRD_TYPE_GRIB;
    const int fd = GRD_open(p.c_str(), 0, &t);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    // The test moves through the message itself, so it needs the stream behind fd, on which
    // GRIB_header and GRIB_read_field work.
    FILE* f = GRD_get_gfile(fd)->file;
    ASSERT_EQ(GRIB_header(fd), 1);
    const std::vector<float> want[] = {{1, M, M, 2}, {3, M, M, 4}, {5, 6, 7, 8}};
    // One record serves all the reads and its grid is freed once, after the last of them.
    GRD_report g = empty_grid();
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(GRIB_read_field(fd, &g, 0), 1);
        EXPECT_EQ(std::vector<float>(g.grid, g.grid + 4), want[k]);
        // Steps back five octets, the size of a section's length and number, before the next field
        // is read from the same stream. This is not done after the last field, where
        // GRIB_get_sect() has to return -1.
        if (k < 2) std::fseek(f, -5, SEEK_CUR);
    }
    EXPECT_EQ(GRIB_get_sect(), -1);
    // The first field read for its identity only still gives the second
    // its bit map.
    std::rewind(f);
    ASSERT_EQ(GRIB_header(fd), 1);
    // Nothing is unpacked on this pass, yet the bit map must still be remembered for indicator 254
    // in the next field.
    ASSERT_EQ(GRIB_read_field(fd, &g, 1), 1);
    std::fseek(f, -5, SEEK_CUR);
    ASSERT_EQ(GRIB_read_field(fd, &g, 0), 1);
    EXPECT_EQ(std::vector<float>(g.grid, g.grid + 4), want[1]);
    std::free(g.grid);
    GRD_close(fd);
}

TEST_F(Grib2Data, FieldsThatCannotBeUnpackedAreRefused) {
    const std::string g22 = grid(2, 2, 0x40);
    const std::string four = data(pack({1, 2, 3, 4}, 8));
    Sect gauss(3, 72);
    // Only the template number and the two counts are set; that is enough for the refusal, which
    // names the template.
    gauss.u(13, 40, 2).u(31, 2, 4).u(35, 2, 4);
    struct Case {
        const char* what;
        std::string msg;
        // A part of the message expected on standard error, not the whole line.
        const char* says;
    };
    // The numbers in the messages follow from the sections. Three bytes of data make a section of
    // 5 + 3 = 8 octets. A width reference of 30 plus a packed 3 gives 33 bits, over the limit of
    // 32. A first group of 3 and a last length of 3 add up to 6 for 5 values. Five group
    // references of 32 bits need 20 octets where the data has 3. Two levels with a largest index
    // of 5 make 4 a level index, one that has no level, and not a run digit.
    const Case cases[] = {
        {"data section short", one_field(g22, simple(4, 0, 0, 0, 8) + no_map() + data("\1\2\3")),
         "the data section of 8 octets is shorter than 4 values of 8 bits"},
        {"33 bits", one_field(g22, simple(4, 0, 0, 0, 33) + no_map() + data(std::string(20, '\0'))),
         "33 bits per value are more than 32"},
        {"values beyond the float range", one_field(g22, simple(4, 3e38f, 127, 0, 8) + no_map() + four),
         "values out of range"},
        {"fewer values than points", one_field(g22, simple(3, 0, 0, 0, 8) + no_map() + four),
         "3 packed values for the 4 points of the grid"},
        {"more values than present points", one_field(g22, simple(3, 0, 0, 0, 8) + bit_map("\x90") + four),
         "3 packed values for the 2 points present in the bit map"},
        {"bit map shorter than the grid",
         one_field(grid(5, 4, 0x40), simple(4, 0, 0, 0, 8) + bit_map("\xf0") + four),
         "the bit map of 1 octets is shorter than the 20 points of the grid"},
        {"predefined bit map", one_field(g22, simple(4, 0, 0, 0, 8) + map_indicator(7) + four),
         "predefined bit map 7 is not included in the message"},
        {"bit map of an earlier field that is not there", one_field(g22, simple(4, 0, 0, 0, 8) + map_indicator(254) + four),
         "bit map indicator 254 without an earlier bit map in the message"},
        {"template 5.4", one_field(g22, drs(4, 21, 4, 0, 0, 0, 32).s + no_map() + four),
         "data representation template 5.4 is not decoded"},
        {"template 5.2 cut short", one_field(g22, drs(2, 30, 4, 0, 0, 0, 8).s + no_map() + four),
         "data representation template 5.2 of 30 octets is shorter than its 47"},
        {"no data representation", one_field(g22, no_map() + four),
         "data section without a data representation section before it"},
        {"Gaussian grid", one_field(gauss.s, simple(4, 0, 0, 0, 8) + no_map() + four), "no domain for grid template 3.40"},
        {"group widths over 32 bits",
         one_field(grid(5, 1, 0x40), complex_drs({5, 4, 0, 2, 30, 2, 3, 1, 2}) + no_map() +
                                         data(pack({5, 9}, 4) + pack({0, 3}, 2) + pack({0, 0}, 1) + std::string(30, '\0'))),
         "group widths of more than 32 bits"},
        {"group lengths not adding up",
         one_field(grid(5, 1, 0x40), complex_drs({5, 4, 0, 2, 0, 2, 3, 1, 3}) + no_map() +
                                         data(pack({5, 9}, 4) + pack({0, 2}, 2) + pack({0, 0}, 1) + pack({1, 3, 1}, 2))),
         "group lengths add up to 6, not to the 5 values"},
        {"group longer than the field",
         one_field(grid(5, 1, 0x40), complex_drs({5, 4, 0, 2, 0, 2, 4000000000L, 1, 2}) + no_map() +
                                         data(pack({5, 9}, 4) + pack({0, 2}, 2) + pack({0, 0}, 1) + pack({1, 3}, 2))),
         "group lengths add up to more than"},
        {"groups past the data",
         one_field(grid(5, 1, 0x40), complex_drs({5, 4, 0, 2, 0, 4, 3, 1, 2}) + no_map() +
                                         data(pack({5, 9}, 4) + pack({0, 15}, 4) + pack({0, 0}, 1))),
         "shorter than its groups need"},
        {"group descriptors past the data",
         one_field(grid(5, 1, 0x40), complex_drs({5, 32, 0, 5, 0, 2, 1, 1, 1}) + no_map() + data("\1\2\3")),
         "shorter than its 5 group descriptors"},
        {"more groups than values",
         one_field(grid(5, 1, 0x40), complex_drs({5, 4, 0, 6, 0, 2, 1, 1, 1}) + no_map() + data(std::string(9, '\0'))),
         "6 groups for 5 values"},
        {"spatial differencing of order 3",
         one_field(grid(3, 1, 0x40), complex_drs({3, 1, 0, 1, 3, 0, 3, 0, 3, 3}) + no_map() + data(std::string(12, '\0'))),
         "spatial differencing of order 3"},
        {"JPEG 2000 garbage", one_field(g22, drs(40, 23, 4, 0, 0, 0, 8).s + no_map() + data(std::string(40, 'x'))),
         "jpc_decode error\n"},
        {"JPEG 2000 image of other size",
         one_field(g22, drs(40, 23, 4, 0, 0, 0, 3).s + no_map() + data(slurp_bin(fix("j2k_3x2.j2k")))),
         "the JPEG 2000 code stream cannot be decoded"},
        {"runs short of the grid", one_field(grid(3, 1, 0x40), runs_drs(3, 8, 3, {10, 20, 30}) + no_map() + data(pack({1, 2}, 8))),
         "the runs cover 2 of the 3 points"},
        {"level index beyond the levels",
         one_field(grid(3, 1, 0x40), runs_drs(3, 8, 5, {10, 20}) + no_map() + data(pack({4, 7}, 8))),
         "level index 4 beyond the 2 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        GRD_report g = empty_grid();
        // Values of another grid in the record are not left there.
        g.grid = static_cast<float*>(std::malloc(16 * sizeof(float)));
        const std::vector<float> v = values(c.msg, &err, &g);
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(g.grid, nullptr);
        // Does nothing when the check above holds; otherwise it releases what the read left
        // behind.
        std::free(g.grid);
        EXPECT_PRED2(contains, err, c.says);
        // The jpc_decode line is expected without the file and product prefix that the other
        // refusals carry.
        if (!contains(c.says, "jpc_decode")) {
            EXPECT_PRED2(contains, err, "field.grb2, product 0: ");
        }
    }
}

// ---- fixtures and real files against ecCodes ----

// Reads every field of a file with grib_dump and compares the values with
// ecCodes' (and a wgrib2 dump when given) with grib2_values.py.
void expect_values_of_eccodes(const std::string& file, const std::string& wgrib2, const std::string& vals) {
    SCOPED_TRACE(file);
    std::string out;
    // The status checked here is that of tail, the last command of the pipe. A failure of
    // grib_dump itself shows only in its closing lines, which is why the text is checked next.
    ASSERT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc -o " + vals + " " + file +
                                        " 2>&1 | tail -3",
                                    &out),
              0)
        << out;
    EXPECT_PRED2(contains, out, " 0 failed");
    // An empty wgrib2 adds only a blank to the command line, so the script then gets two
    // arguments.
    EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/grib2_values.py " + file + " " +
                                        vals + " " + wgrib2 + " 2>&1",
                                    &out),
              0)
        << out.substr(0, 3000);
}

TEST_F(Grib2Data, FixturesEqualEcCodes) {
    expect_values_of_eccodes(fix("ed2_values.grb2"), "", path("values.f32"));
    const std::string thinned = "/usr/share/eccodes/samples/reduced_ll_sfc_grib2.tmpl";
    // The sample comes with an ecCodes installation and is passed over where it is not installed.
    if (zor_test::exists(thinned)) expect_values_of_eccodes(thinned, "", path("values.f32"));

    // Run lengths, which ecCodes does not read: the values the generator
    // packed.
    GRD_report g = empty_grid();
    // The record is passed in so that the grid's size can be checked too; the test then has to
    // free its grid.
    const std::vector<float> runs = values(slurp_bin(fix("ed2_runs.grb2")), nullptr, &g);
    const std::string want = slurp_bin(fix("ed2_runs.f32"));
    // Sizes first, as memcmp would otherwise read past the shorter of the two.
    ASSERT_EQ(runs.size() * sizeof(float), want.size());
    // The floats must match bit for bit, without a tolerance, in the order values() returns them:
    // top row first.
    EXPECT_EQ(std::memcmp(runs.data(), want.data(), want.size()), 0);
    EXPECT_EQ(g.domain.nx, 6);
    EXPECT_EQ(g.domain.ny, 4);
    std::free(g.grid);
}

// A real file and, for some, a wgrib2 dump of its first field.
struct RealFile {
    const char* name;
    // An empty string, not a null pointer, where there is no dump; the test looks at its first
    // character.
    const char* wgrib2;
};

// GoogleTest finds this by argument type and prints the file name in its messages instead of the
// bytes of the struct.
void PrintTo(const RealFile& f, std::ostream* os) { *os << f.name; }

// A class of its own because parameterized tests need WithParamInterface. It does not derive from
// Grib2Data, so these tests run without generating the fixtures.
class Grib2RealValues : public zor_test::GridTest, public testing::WithParamInterface<RealFile> {};

TEST_P(Grib2RealValues, EqualEcCodes) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    const RealFile& f = GetParam();
    expect_values_of_eccodes(kReal + f.name, *f.wgrib2 != 0 ? kReal + "wgrib2_reference/" + f.wgrib2 : "",
                             path("values.f32"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Grib2RealValues,
    testing::Values(RealFile{"gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2", "cmc-glb-wgrib2-le.bin.xz"},
                    RealFile{"gribrs_gdas.t12z.pgrb2.0p25.f000.46.grib2", "gdas-46-wgrib2-le.bin.xz"},
                    RealFile{"pygrib_dspr.temp.bin", ""}, RealFile{"cfgrib_ds.waveh.5.grib", ""},
                    RealFile{"pygrib_eta.grb", ""}, RealFile{"pygrib_ngm.grb", ""},
                    RealFile{"cfgrib_regular_ll_msl.grib", ""}, RealFile{"cfgrib_cfrzr_and_cprat.grib", ""},
                    RealFile{"pyiem_hrrr_srad.grib2", ""}, RealFile{"pygrib_no-radius-shapeOfEarth-7.grb2", ""},
                    RealFile{"pygrib_regular_latlon_surface.grib2", ""}, RealFile{"pygrib_scanning_mode.grib2", ""},
                    RealFile{"pygrib_scanning_mode_with_bitmap.grib2", ""},
                    RealFile{"ncl_wafsgfs_L_t06z_intdsk60.grib2", ""}),
    [](const testing::TestParamInfo<RealFile>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique, so two files that differ only in punctuation would clash.
        std::string n;
        for (const char* c = info.param.name; *c != 0; c++)
            n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

TEST_F(Grib2Data, OtherPackingsAndGridsAreRefusedByName) {
    struct Case {
        std::string file;
        const char* says;
    };
    // These four are generated and therefore always run; the real files are added only when
    // present.
    std::vector<Case> cases = {
        {fix("ed2_ieee.grb2"), "data representation template 5.4 is not decoded"},
        {fix("ed2_ccsds.grb2"), "data representation template 5.42 is not decoded"},
        {fix("ed2_predefined_bitmap.grb2"), "predefined bit map 5 is not included in the message"},
        {fix("ed2_reuse_first.grb2"), "bit map indicator 254 without an earlier bit map in the message"},
    };
    if (have_real()) {
        cases.push_back({kReal + "pygrib_flux.grb", "no domain for grid template 3.40"});
        cases.push_back({kReal + "pyiem_cfstmpk.grib2", "no domain for grid template 3.40"});
        cases.push_back({kReal + "gribrs_MRMS_PrecipFlag_00.00_20260219-042400.grib2",
                         "data representation template 5.41 is not decoded"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string out;
        // No pipe here, so the status is that of grib_dump itself, which must be 1 for a file with
        // a field it cannot decode.
        EXPECT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc " + c.file + " 2>&1", &out), 1);
        EXPECT_PRED2(contains, out, "GRIB_DS: " + c.file + ", product 0: " + c.says) << out;
        EXPECT_PRED2(contains, out, "Product 0: failed");
    }
}

TEST_F(Grib2Data, DamagedCopiesFailCleanly) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    // The fixed seed gives the same damage on every run. The generator is shared by all files, so
    // adding or moving a name changes the damage done to those after it.
    std::mt19937 rng(37);
    const char* names[] = {"gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2",
                           "pygrib_dspr.temp.bin",
                           "gribrs_gdas.t12z.pgrb2.0p25.f000.46.grib2",
                           "cfgrib_ds.waveh.5.grib",
                           "pygrib_eta.grb",
                           "pygrib_ngm.grb",
                           "cfgrib_regular_ll_msl.grib",
                           "cfgrib_cfrzr_and_cprat.grib",
                           "pyiem_hrrr_srad.grib2",
                           "pygrib_no-radius-shapeOfEarth-7.grb2",
                           "pygrib_regular_latlon_surface.grib2",
                           "pygrib_scanning_mode.grib2",
                           "pygrib_scanning_mode_with_bitmap.grib2",
                           "ncl_wafsgfs_L_t06z_intdsk60.grib2",
                           "pygrib_flux.grb",
                           "pyiem_cfstmpk.grib2",
                           "gribrs_MRMS_PrecipFlag_00.00_20260219-042400.grib2"};
    // Sanitizer reports get exit codes of their own, 99 and 98, so that they cannot pass for the
    // ordinary failure status 1 expected below. Leaks are not reported.
    const std::string env = "ASAN_OPTIONS=detect_leaks=0:exitcode=99 UBSAN_OPTIONS=halt_on_error=1:exitcode=98 ";
    for (const char* name : names) {
        const std::string d0 = slurp_bin(kReal + name);
        // The position comes from grib_ls; if it lists nothing both stay 0 and the check below
        // fails.
        long last = 0, len = 0;
        zor_test::grib2::last_message(kReal + name, &last, &len);
        // The cut below takes a remainder by len - 2, which must be above 0.
        ASSERT_GT(len, 2) << name;
        // Two copies cut inside the last message, two with bytes flipped in
        // its sections 5 to 7 and anywhere; values read, all in one run.
        std::string files;
        for (int copy = 0; copy < 4; copy++) {
            std::string d = d0;
            if (copy < 2) {
                // Keeps at least one octet of the last message and drops at least two: with len
                // 100 the remainder is 0 to 97, so 1 to 98 octets of it stay.
                d.resize(static_cast<size_t>(last + 1 + static_cast<long>(rng() % static_cast<unsigned>(len - 2))));
            } else {
                for (int i = 0; i < 12; i++) {
                    // The last 400 octets of the message, or all of it when it is shorter.
                    const size_t from = static_cast<size_t>(last + std::max(0L, len - 400));
                    // Eight of the twelve changes fall from there to the end of the file, the
                    // other four anywhere in it.
                    const size_t at = i < 8 ? from + rng() % (d.size() - from) : rng() % d.size();
                    // The mask is 1 to 255 and never 0, so each step really changes the byte it
                    // hits.
                    d[at] = static_cast<char>(d[at] ^ (1 + rng() % 255));
                }
            }
            files.append(" ").append(put(std::string("damaged").append(std::to_string(copy)).append(".grb2"), d));
        }
        std::string out;
        const int rc = zor_test::run_command(
            env + "timeout 120 " + tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc -o /dev/null" + files + " 2>&1", &out);
        // Status 1 means that the program reported failures and ended normally; a sanitizer stop,
        // a crash or the timeout would give another status.
        EXPECT_EQ(rc, 1) << name << "\n" << out.substr(0, 2000);
        // Only the two cut copies must be named in the output, since flipped bytes may leave a
        // file that still decodes.
        for (int copy = 0; copy < 2; copy++) {
            const std::string file = "damaged" + std::to_string(copy) + ".grb2";
            EXPECT_TRUE(contains(out, file + ", product ") || contains(out, file + ": ")) << name << " " << file;
        }
    }
}

}  // namespace
