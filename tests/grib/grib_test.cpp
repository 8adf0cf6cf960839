// GRIB editions 0 and 1 through the grid file handle: framing and product
// headers, bit reading and number formats, product definitions, grid
// descriptions, bit maps and values, and parameter units. Hand-made
// products come from tests/data/grib/make_grib.py; real files are checked
// against ecCodes by tests/data/grib/grib_oracle.py.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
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
#include "grib/grib_unpack.h"
#include "map/maptran.h"
#include "tests/common/grid_fixture.h"
#include "tests/grib/grib2_build.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using zor_test::empty_grid;

namespace {

const std::string kReal = zor_test::realdata() + "/grib/";
const float M = -9999;

// The real edition-1 files whose every product is decoded.
const char* const kRealFiles[] = {
    "cfgrib_fields_with_missing_values.grib",
    "cfgrib_scanning_mode_64.grib",
    "cfgrib_lambert_grid.grib",
    "cfgrib_ncep-seasonal-monthly.grib",
    "pygrib_CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib",
    "pygrib_regular_latlon_surface.grib1",
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool have_real() { return zor_test::exists(kReal + "pygrib_regular_latlon_surface.grib1"); }

std::string tool(const std::string& name) { return zor_test::binary_dir() + "/tests/" + name; }

std::string slurp_bin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Grib : public zor_test::GridTest {
  protected:
    static std::string fixtures;

    // The hand-made products, made once for all tests.
    static void SetUpTestSuite() {
        fixtures = zor_test::make_temp_dir("zor_grib_fix_");
        std::string out;
        const std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/make_grib.py " + fixtures +
                                " " + kReal + " 2>&1";
        ASSERT_EQ(zor_test::run_command(cmd, &out), 0) << out;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(fixtures); }

    static std::string fix(const std::string& name) { return fixtures + "/" + name; }

    // A GRIB file opened and its header read; -1 when that fails.
    static int open_grib(const std::string& path) {
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(path.c_str(), 0, &t);
        GRD_info info{};
        if (fd >= 0 && GRD_getinfo(fd, &info) != 0) {
            GRD_close(fd);
            return -1;
        }
        return fd;
    }

    // Product k of a file, whole; the result of the read.
    static int read_product(const std::string& path, int k, GRD_report* g, int rep_type = 0) {
        int fd = open_grib(path);
        if (fd < 0) return -2;
        int num = k;
        int r = GRD_read(fd, g, rep_type, &num);
        GRD_close(fd);
        return r;
    }

    static std::vector<float> values_of(const GRD_report& g) {
        if (g.grid == nullptr) return {};
        return std::vector<float>(g.grid, g.grid + static_cast<size_t>(g.domain.nx) * g.domain.ny);
    }
};

std::string Grib::fixtures;

// Offsets and lengths of the messages ecCodes finds in a file.
std::vector<std::pair<long, long>> grib_ls(const std::string& path) {
    std::string out;
    zor_test::run_command("grib_ls -p offset,totalLength " + path + " 2>/dev/null", &out);
    std::vector<std::pair<long, long>> r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        long a, b;
        char extra;
        if (std::sscanf(line.c_str(), " %ld %ld %c", &a, &b, &extra) == 2) r.emplace_back(a, b);
    }
    return r;
}

// ---- number formats and bits ----

TEST_F(Grib, NumberFormats) {
    struct Case {
        float (*conv)(unsigned char*);
        unsigned char b[4];
        float want;
    };
    const Case cases[] = {
        {GRIB_flt_conv, {0x41, 0x10, 0x00, 0x00}, 1.0f},
        {GRIB_flt_conv, {0xC2, 0x76, 0xA0, 0x00}, -118.625f},
        {GRIB_flt_conv, {0x00, 0xFF, 0xFF, 0xFF}, 0.0f},
        {GRIB_scl_conv, {0x80, 0x03}, 0.125f},
        {GRIB_scl_conv, {0x00, 0x04}, 16.0f},
        {GRIB_scl_conv, {0x00, 0x00}, 1.0f},
        {GRIB_ieee_float_conv, {0x3F, 0x80, 0x00, 0x00}, 1.0f},
        {GRIB_ieee_float_conv, {0xC0, 0x00, 0x00, 0x00}, -2.0f},
    };
    for (const Case& c : cases) {
        unsigned char b[4];
        std::memcpy(b, c.b, 4);
        EXPECT_EQ(c.conv(b), c.want) << int(b[0]) << " " << int(b[1]);
    }
    // A scale beyond the float range is infinite (the data decoder refuses it).
    unsigned char huge[2] = {0x7F, 0xFF};
    EXPECT_TRUE(std::isinf(GRIB_scl_conv(huge)));
}

TEST_F(Grib, BitReaderWidthsBitMapAndBadValues) {
    // Packed streams: widths 12 and 3 take their bits across bytes; width 0
    // reads nothing.
    struct Case {
        int bits;
        std::string bytes;
        std::vector<int> want;
        long consumed;
    };
    const Case cases[] = {
        {12, "\xAB\xCD\xEF", {0xABC, 0xDEF}, 3},
        {3, "\x05\x39\x77", {0, 1, 2, 3, 4, 5, 6, 7}, 3},
        {0, "", {0, 0, 0}, 0},
        {8, "\x01", {1, -1}, 1},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string p = put("bits" + std::to_string(i++), c.bytes);
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(p.c_str(), 0, &t);
        ASSERT_GE(fd, 0);
        grib_bits_from_stream();
        grib_set_bits(c.bits);
        std::vector<int> got;
        for (size_t k = 0; k < c.want.size(); k++) got.push_back(GRIB_bit_read(fd));
        EXPECT_EQ(got, c.want) << "width " << c.bits;
        EXPECT_EQ(std::ftell(GRD_get_gfile(fd)->file), c.consumed) << "width " << c.bits;
        GRD_close(fd);
    }

    // Bit map 0xA0: points 0 and 2 present.
    GribState& s = grib_state();
    s.have_bmb = true;
    s.bmb = {0xA0};
    s.bmoff = 0;
    std::vector<int> present;
    for (int k = 0; k < 8; k++) present.push_back(GRIB_BMB_read());
    EXPECT_EQ(present, (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    s.have_bmb = false;
    EXPECT_EQ(GRIB_BMB_read(), 1);

    // With max_bad 2, three jumps above the limit in one row judge the data
    // corrupt; jumps in separate rows never add up.
    const std::string jumps("\x00\xC8\x00\xC8\x00\xC8", 6);
    for (bool rows : {false, true}) {
        std::string p = put(rows ? "rows" : "row", jumps);
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(p.c_str(), 0, &t);
        GRIB_set_max_bad(2);
        grib_bits_from_stream();
        grib_set_bits(8);
        s.bad_limit = 128;
        s.bad = 0;
        // One row of four values (three jumps), or three rows of two.
        for (int k = 0; k < (rows ? 6 : 4); k++) {
            if (k == 0 || (rows && k % 2 == 0)) grib_new_row();
            GRIB_bit_read(fd);
        }
        EXPECT_EQ(s.bad, rows ? 0 : 1) << (rows ? "separate rows" : "one row");
        GRD_close(fd);
    }
}

// Packed values of every width from 1 to 31 bits, from a byte boundary
// and from inside a byte, in runs long enough for the eight-at-a-time
// reader and with odd tails, against a reader that takes one bit at a
// time.
TEST(GribUnpack, EveryWidthAgreesWithBitByBitReading) {
    std::mt19937 rng(11);
    for (int bits = 1; bits <= 31; bits++)
        for (uint64_t pos : {uint64_t{0}, uint64_t{3}, uint64_t{16}, uint64_t{21}})
            for (size_t n : {size_t{1}, size_t{7}, size_t{9}, size_t{100}, size_t{1031}}) {
                const size_t bytes = (pos + n * bits + 7) / 8;
                std::vector<unsigned char> buf(bytes + 8, 0);  // eight bytes past the data, as the decoders keep
                for (size_t i = 0; i < bytes; i++) buf[i] = static_cast<unsigned char>(rng());
                std::vector<float> got(n);
                grib_unpack::unpack_scaled(buf.data(), pos, n, bits, {false, 0, 0, 0, 0.25, 1.0}, got.data());
                for (size_t i = 0; i < n; i++) {
                    uint64_t v = 0;
                    for (int b = 0; b < bits; b++) {
                        const uint64_t at = pos + i * bits + b;
                        v = (v << 1) | ((buf[at / 8] >> (7 - at % 8)) & 1);
                    }
                    ASSERT_EQ(got[i], static_cast<float>(0.25 + static_cast<double>(v)))
                        << bits << " bits from bit " << pos << ", value " << i << " of " << n;
                }
            }
}

// Scaled values equal the plain formula in double precision rounded to
// float, whatever vectors the processor offers, for whole-octet and other
// widths and for the one-step scaling of edition 2 and the two-step one of
// edition 1.
TEST(GribUnpack, ScaledValuesRoundAsThePlainFormula) {
    std::mt19937 rng(5);
    const double a = 101325.123456789 * 0.01, b = std::ldexp(1.0, -3) * 0.01;
    const double ref = 47.123456789, sfac = std::ldexp(1.0, -7), dscale = 0.001;
    for (int bits : {8, 12, 13, 16, 24, 25})
        for (bool two_step : {false, true}) {
            const size_t n = 1031;
            std::vector<unsigned char> buf((n * bits + 7) / 8 + 8, 0);
            for (size_t i = 0; i + 8 < buf.size(); i++) buf[i] = static_cast<unsigned char>(rng());
            std::vector<float> got(n);
            grib_unpack::unpack_scaled(buf.data(), 0, n, bits, {two_step, ref, sfac, dscale, a, b}, got.data());
            for (size_t i = 0; i < n; i++) {
                const volatile double x = grib_unpack::bits_at(buf.data(), i * bits, bits);
                const volatile double product = two_step ? x * sfac : x * b;
                const volatile double sum = two_step ? ref + product : a + product;
                const float want = static_cast<float>(two_step ? sum * dscale : sum);
                ASSERT_EQ(got[i], want) << bits << " bits, two steps " << two_step << ", value " << i;
            }
        }
}

TEST_F(Grib, BadValueTestOnEveryLevelType) {
    // The jumps to and from 250 in the first row judge the data corrupt on
    // every level type: the rest of the product is missing. The first row
    // read (the south one) is the bottom row of the grid.
    const std::vector<float> clean = {7, 9, 11, 3, 51, 5};
    const std::vector<float> judged = {M, M, M, 3, 51, M};
    for (const char* name : {"spike_sfc.grb", "spike_500.grb", "spike_msl.grb"}) {
        for (int max_bad : {-1, 1}) {
            GRIB_set_max_bad(max_bad);
            GRD_report g = empty_grid();
            ASSERT_EQ(read_product(fix(name), 0, &g), 0) << name;
            EXPECT_EQ(values_of(g), max_bad > 0 ? judged : clean) << name << " max_bad " << max_bad;
            std::free(g.grid);
        }
    }
    GRIB_set_max_bad(-1);
}

// ---- framing and headers ----

TEST_F(Grib, MixedHeadersFrameLikeEcCodes) {
    // Own header, LDM block, old own header, junk before a raw product.
    const std::string p = fix("mixed.grb");
    const auto ecc = grib_ls(p);
    ASSERT_EQ(ecc.size(), 4u);
    const char* headers[] = {"KWBC HDR1", "YTXX50 KWBC 010000", "YUXX60 KWBC 020000", "GRIB01 KXXX 010000"};
    // What follows each product before the next product's header: the own
    // header's newline, the LDM trailer, the old header's newline.
    const long trailer[] = {1, 4, 1};
    int fd = open_grib(p);
    ASSERT_GE(fd, 0);
    GRD_report g = empty_grid();
    for (int k = 0; k < 4; k++) {
        int num = k;
        ASSERT_EQ(GRD_read(fd, &g, 1, &num), 0) << k;
        EXPECT_EQ(GRD_get_pos(fd), k == 0 ? 0 : ecc[k - 1].first + ecc[k - 1].second + trailer[k - 1]) << k;
        char h[GRIB_WMO_HEADER_LEN + 1] = "";
        GRIB_get_WMO_header(fd, h);
        EXPECT_STREQ(h, headers[k]);
        // The product itself as the decoder framed it.
        EXPECT_EQ(grib_state().prod_start, ecc[k].first) << k;
        EXPECT_EQ(grib_state().prod_len, ecc[k].second) << k;
    }
    int num = 4;
    EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
    GRD_close(fd);
    std::free(g.grid);
}

TEST_F(Grib, ProductLackingTheFilesHeaderIsProbed) {
    int fd = open_grib(fix("lacking.grb"));
    ASSERT_GE(fd, 0);
    GRD_report g = empty_grid();
    // A seven-character header keeps four; the product without a header is
    // raw for that read only.
    const char* headers[] = {"ABCD", "GRIB01 KXXX 010000", "KWBC SECOND"};
    const int kinds[] = {GRIB_HDR_ZOR, GRIB_HDR_RAW, GRIB_HDR_ZOR};
    const int vars[] = {11, 33, 34};
    for (int k = 0; k < 3; k++) {
        int num = k;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << k;
        char h[GRIB_WMO_HEADER_LEN + 1] = "";
        GRIB_get_WMO_header(fd, h);
        EXPECT_STREQ(h, headers[k]);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, kinds[k]) << k;
        EXPECT_EQ(g.var, vars[k]);
    }
    GRD_close(fd);
    std::free(g.grid);
}

TEST_F(Grib, OldOwnHeaderFile) {
    // Old own headers ("GRIB: size" and an SOH block), the second product
    // without one; the listing holds the products alone.
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc " + fix("oldzor.grb"), &out), 0)
        << out;
    EXPECT_FALSE(contains(out, "old ZOR")) << out;
    EXPECT_PRED2(contains, out, "Product 0: pos 0 header YUXX60 KWBC 020000");
    EXPECT_PRED2(contains, out, "header GRIB01 KXXX 010000");
    EXPECT_PRED2(contains, out, "header YUXX61 KWBC 030000");
    EXPECT_PRED2(contains, out, "Products: 3 read, 0 failed");
}

TEST_F(Grib, RawCopiesAreTheProductsBytes) {
    struct Case {
        std::string file;
        std::vector<int> products;
    };
    std::vector<Case> cases = {{fix("raw.grb"), {0, 2, 1}}};
    if (have_real()) cases.push_back({kReal + "cfgrib_ncep-seasonal-monthly.grib", {0, 1, 371}});
    for (const Case& c : cases) {
        int fd = open_grib(c.file);
        ASSERT_GE(fd, 0);
        GRD_report g = empty_grid();
        for (int k : c.products) {
            int num = k;
            ASSERT_EQ(GRD_read(fd, &g, 1, &num), 0);
            char* data = nullptr;
            int size = 0;
            int n = GRIB_get_raw(fd, &data, &size);
            ASSERT_EQ(n, size);
            std::string ours = path("ours.grb"), theirs = path("theirs.grb");
            std::ofstream(ours, std::ios::binary).write(data, n);
            std::free(data);
            std::string out;
            zor_test::run_command("grib_copy -w count=" + std::to_string(k + 1) + " " + c.file + " " + theirs, &out);
            EXPECT_EQ(zor_test::run_command("cmp " + ours + " " + theirs, &out), 0) << c.file << " " << k << out;
            // The file stays at the product for the next read.
            num = k;
            EXPECT_EQ(GRD_read(fd, &g, 1, &num), 0);
        }
        GRD_close(fd);
        std::free(g.grid);
    }
}

// A file's date is its first product's; a first product that cannot be
// framed (its end marker overwritten) is passed as the reading passes it.
TEST_F(Grib, FileDates) {
    struct Case {
        std::string file;
        int year, month;
    };
    const std::string y05 = slurp_bin(fix("info_05.grb"));
    const std::string damaged = put("damaged_first.grb", y05.substr(0, y05.size() - 4) + "XXXX" +
                                                             slurp_bin(fix("info_99.grb")) + y05);
    for (const Case& c : {Case{fix("info_99.grb"), 1999, 1}, Case{fix("info_05.grb"), 2005, 1},
                          Case{fix("info_m13.grb"), 1999, 1}, Case{damaged, 1999, 1}}) {
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(c.file.c_str(), 0, &t);
        GRD_info info{};
        ASSERT_EQ(GRD_getinfo(fd, &info), 0);
        EXPECT_EQ(info.date.year, c.year) << c.file;
        EXPECT_EQ(info.date.month, c.month) << c.file;
        EXPECT_EQ(info.date.day, 15);
        EXPECT_EQ(info.date.hour, 12);
        EXPECT_EQ(GRD_get_gfile(fd)->grid, 1);
        EXPECT_STRNE(info.datim, "");
        GRD_close(fd);
    }
}

TEST_F(Grib, ScanAndEditionZeroFraming) {
    // A magic right after a near miss ("GGRIB") is found.
    GRD_report g = empty_grid();
    ASSERT_EQ(read_product(fix("ggrib.grb"), 0, &g), 0);
    EXPECT_EQ(g.var, 11);

    // A "GRID" product first in the file is framed from its first byte, not
    // passed over for the GRIB product behind it; that one follows.
    const std::string gp = fix("grid_first.grb");
    int t = GRD_TYPE_GRIB;
    int gfd = GRD_open(gp.c_str(), 0, &t);
    ASSERT_GE(gfd, 0);
    EXPECT_EQ(GRIB_header(gfd), 1);
    EXPECT_EQ(GRIB_get_type(gfd), 'D');
    EXPECT_EQ(grib_state().prod_start, 0);
    ASSERT_GT(GRIB_next(gfd, 1), 0);
    EXPECT_EQ(GRIB_header(gfd), 1);
    EXPECT_EQ(GRIB_get_type(gfd), 'B');
    EXPECT_EQ(grib_state().prod_start, static_cast<long>(slurp_bin(gp).find("GRIB")));
    GRD_close(gfd);

    // Edition 0 behind own headers: the first product's packed data hold
    // "7777B"; it ends where its sections end, and the second product keeps
    // its header.
    const std::string p = fix("ed0.grb");
    int fd = open_grib(p);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->grid, 0);
    const char* headers[] = {"ED0 FIRST", "ED0 SECOND"};
    long pos[2] = {};
    for (int k = 0; k < 2; k++) {
        int num = k;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0) << k;
        char h[GRIB_WMO_HEADER_LEN + 1] = "";
        GRIB_get_WMO_header(fd, h);
        EXPECT_STREQ(h, headers[k]);
        pos[k] = GRD_get_pos(fd);
    }
    // The raw copy of the first product runs up to the second's header.
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    char* data = nullptr;
    int size = 0;
    EXPECT_EQ(GRIB_get_raw(fd, &data, &size), pos[1]);
    EXPECT_EQ(std::string(data, size), slurp_bin(p).substr(0, pos[1]));
    std::free(data);
    // Its identity and values: centre 7 parameter 4 is temperature in C;
    // R 10, E 1, packed 55 55 55 55 66 1, rows south first.
    EXPECT_EQ(g.version, 0);
    EXPECT_EQ(g.var, 11);
    EXPECT_STREQ(g.units, "C");
    EXPECT_EQ(g.date.year, 1985);
    EXPECT_EQ(values_of(g), (std::vector<float>{120, 142, 12, 120, 120, 120}));
    GRD_close(fd);

    // A "GRID" product laid out as edition 1 states no length: it reads,
    // and it ends where its sections end (its packed data hold "7777B"),
    // before the text and the GRIB product behind it.
    const std::string gp1 = fix("grid_ed1.grb");
    const std::string bytes = slurp_bin(gp1);
    fd = open_grib(gp1);
    ASSERT_GE(fd, 0);
    num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    EXPECT_EQ(g.var, 11);
    EXPECT_EQ(values_of(g), (std::vector<float>{120, 142, 12, 120, 120, 120}));
    data = nullptr;
    EXPECT_EQ(GRIB_get_raw(fd, &data, &size), static_cast<int>(bytes.find("GRIB")));
    std::free(data);
    num = 1;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    EXPECT_EQ(g.var, 33);
    GRD_close(fd);
    std::free(g.grid);
}

TEST_F(Grib, SizesPastTheFileAndBrokenSectionsAreRefused) {
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"len_past_end.grb", "product length 190 runs past the end of the file"},
        {"len5.grb", "product length 5 is shorter than a product"},
        {"pds_short.grb", "product definition length 12 is below its 28 octets"},
        {"gds_past.grb", "grid description runs past the end of the product"},
        {"ny2001.grb", "grid of 2001 rows is larger than 2000"},
        {"bds_len5.grb", "data section length 5 is below its 11 octets"},
        {"short_bds.grb", "packed values run past the end of the data section"},
        {"bits33.grb", "33 bits per value are more than 32"},
        {"spectral_flag.grb", "spherical harmonic (spectral) data are not decoded"},
        {"ieee1.grb", "IEEE floating-point packing (data flag 0x30) is not decoded"},
        {"matrix_flag.grb", "packing with additional flags (data flag 0x10) is not decoded"},
        {"nogrid.grb", "grid 6 is not a predefined grid and the product has no grid description"},
    };
    for (const Case& c : cases) {
        GRD_report g = empty_grid();
        // Values of another grid in the record are not left there.
        g.grid = static_cast<float*>(std::malloc(6 * sizeof(float)));
        CaptureStderr();
        EXPECT_EQ(read_product(fix(c.file), 0, &g), -1) << c.file;
        std::string err = GetCapturedStderr();
        EXPECT_PRED2(contains, err, std::string(c.file) + ", product 0: " + c.says) << err;
        EXPECT_EQ(g.grid, nullptr) << c.file;
        std::free(g.grid);
    }
    // The stepping over a product whose length runs past the file ends.
    int fd = open_grib(fix("len_past_end.grb"));
    GRD_report g = empty_grid();
    int num = 1;
    CaptureStderr();
    EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
    EXPECT_PRED2(contains, GetCapturedStderr(),
                 "len_past_end.grb, product 0: the product length runs past the end of the file");
    GRD_close(fd);

    // A FIFO cannot be positioned: refused at its header.
    int t = GRD_TYPE_GRIB;
    const std::string fifo = fix("v3x2.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string out;
    // The writer gives up after a minute should the FIFO never be opened.
    zor_test::run_command("(timeout 60 cat " + fix("v3x2.grb") + " >" + fifo + ") >/dev/null 2>&1 &", &out);
    fd = GRD_open(fifo.c_str(), 0, &t);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    CaptureStderr();
    EXPECT_EQ(GRD_getinfo(fd, &info), -1);
    EXPECT_PRED2(contains, GetCapturedStderr(), "GRIB files are read only from files that can be positioned");
    GRD_close(fd);
}

// A product of edition 1 or 2 with another stated length.
std::string stated(std::string m, long long len) {
    if (m[7] == 1) {
        for (int i = 0; i < 3; i++) m[4 + i] = static_cast<char>(len >> (8 * (2 - i)));
    } else {
        for (int i = 0; i < 8; i++) m[8 + i] = static_cast<char>(len >> (8 * (7 - i)));
    }
    return m;
}

// The product m (edition 0, 1 or 2) with its last section stated `more`
// octets longer (its bytes stay as they are).
std::string last_section_longer(std::string m, long more) {
    auto get = [&m](size_t at, int n) {
        long v = 0;
        for (int i = 0; i < n; i++) v = v << 8 | static_cast<unsigned char>(m[at + i]);
        return v;
    };
    const int n = m[7] == 2 ? 4 : 3;
    size_t last = 0;
    if (m[7] == 2) {
        for (size_t at = 16; at + 4 < m.size() && m.compare(at, 4, "7777") != 0; at += get(at, 4)) last = at;
    } else {
        last = m[7] == 1 ? 8 : 4;
        const int flag = static_cast<unsigned char>(m[last + 7]);
        for (int bit : {0, 0x80, 0x40})
            if (bit == 0 || (flag & bit) != 0) last += get(last, 3);
    }
    const long len = get(last, n) + more;
    for (int i = 0; i < n; i++) m[last + i] = static_cast<char>(len >> (8 * (n - 1 - i)));
    return m;
}

// The length a product of edition 1 or 2 states.
long long stated_length(const std::string& m) {
    const int from = m[7] == 1 ? 4 : 8, n = m[7] == 1 ? 3 : 8;
    long long len = 0;
    for (int i = 0; i < n; i++) len = len << 8 | static_cast<unsigned char>(m[from + i]);
    return len;
}

// An edition-2 message of discipline 0 with sections 1, 3, 4 and 7; a
// section length may be given for section 3.
std::string edition2(int sect3_len = 10) {
    auto be = [](unsigned long v, int n) {
        std::string b;
        for (int i = n - 1; i >= 0; i--) b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    std::string body;
    // Centre 7, reference time 2008-02-06 12:00.
    body += be(21, 4) + '\1' + be(7, 2) + be(0, 2) + '\2' + '\1' + '\1' + be(2008, 2) + '\2' + '\6' + '\x0C' +
            std::string(4, '\0');
    body += be(sect3_len, 4) + '\3' + std::string(5, '\0');
    body += be(9, 4) + '\4' + std::string(4, '\0');
    body += be(5, 4) + '\7';
    body += "7777";
    return "GRIB" + std::string(2, '\0') + '\0' + '\2' + be(body.size() + 16, 8) + body;
}

// A stated length that disagrees with the sections (too short, down to 0,
// or long enough to swallow the product after it, whose end marker then
// stands at the stated end) is reported once and the product is framed by
// its sections: it and every product after it are read. A product whose
// end marker is missing or overwritten cannot be framed (its stated length
// then ends inside the next one, or without a marker): it is passed with
// one warning, as ecCodes passes it, and the products after it are read
// as products 0 and 1.
TEST_F(Grib, LengthsThatDisagreeWithTheSectionsAreMended) {
    const std::string ed1 = slurp_bin(fix("v3x2.grb"));
    const std::string ed2 = zor_test::grib2::field(zor_test::grib2::kGlobal, zor_test::grib2::product(0).s);
    ASSERT_EQ(ed1.compare(0, 4, "GRIB"), 0);
    ASSERT_EQ(ed1[7], 1);
    const long n1 = static_cast<long>(ed1.size()), n2 = static_cast<long>(ed2.size());
    GRD_report plain = empty_grid();
    ASSERT_EQ(read_product(fix("v3x2.grb"), 0, &plain), 0);
    const std::vector<float> want = values_of(plain);
    std::free(plain.grid);
    enum Marker { KEPT, REMOVED, OVERWRITTEN };
    struct Case {
        const char* what;
        const std::string& product;
        long len;       // the stated length; -1: as it is
        Marker marker;  // what became of the first product's "7777"
    } cases[] = {
        {"edition 1 as it is", ed1, -1, KEPT},
        {"edition 1 too short", ed1, n1 - 10, KEPT},
        {"edition 1 stated 0", ed1, 0, KEPT},
        {"edition 1 stated 7", ed1, 7, KEPT},
        {"edition 1 swallowing the next", ed1, 2 * n1, KEPT},
        {"edition 1 past the end of the file", ed1, 5 * n1, KEPT},
        {"edition 2 too short", ed2, n2 - 100, KEPT},
        {"edition 2 stated 0", ed2, 0, KEPT},
        {"edition 2 stated 5", ed2, 5, KEPT},
        {"edition 2 swallowing the next", ed2, 2 * n2, KEPT},
        {"edition 1 without its end marker", ed1, -1, REMOVED},
        {"edition 2 without its end marker", ed2, -1, REMOVED},
        {"edition 1 end marker overwritten", ed1, -1, OVERWRITTEN},
        {"edition 2 end marker overwritten", ed2, -1, OVERWRITTEN},
        {"edition 2 end marker overwritten, stated 0", ed2, 0, OVERWRITTEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first = c.len >= 0 ? stated(c.product, c.len) : c.product;
        if (c.marker == REMOVED) first.resize(first.size() - 4);
        if (c.marker == OVERWRITTEN) first.replace(first.size() - 4, 4, "XXXX");
        const std::string p = put("mended.grb", first + c.product + c.product);
        int t = GRD_TYPE_GRIB;
        int fd = GRD_open(p.c_str(), 0, &t);
        GRD_info info{};
        ASSERT_EQ(GRD_getinfo(fd, &info), 0);
        GRD_report g = empty_grid();
        CaptureStderr();
        // Edition-1 products whole; the made edition-2 ones carry no values.
        const int rep = &c.product == &ed1 ? 0 : 1;
        const int products = c.marker == KEPT ? 3 : 2;
        for (int k = 0; k < products; k++) {
            int num = k;
            EXPECT_EQ(GRD_read(fd, &g, rep, &num), 0) << k;
            if (rep == 0) {
                EXPECT_EQ(values_of(g), want) << k;
            }
        }
        int num = products;
        EXPECT_EQ(GRD_read(fd, &g, 1, &num), -1);
        const std::string err = GetCapturedStderr();
        const long says_len = c.len >= 0 ? c.len : static_cast<long>(c.product.size());
        const std::string says =
            c.marker != KEPT ? "mended.grb, offset 0: the product has no end marker \"7777\" after its sections or "
                               "at its length " + std::to_string(says_len) + "; it is not read\n"
                             : "mended.grb, product 0: the product length " + std::to_string(c.len) +
                                   " disagrees with its sections";
        if (c.len >= 0 || c.marker != KEPT) {
            EXPECT_PRED2(contains, err, says);
            EXPECT_EQ(err.find(says), err.rfind(says)) << err;  // once
        } else {
            EXPECT_EQ(err, "");
        }
        GRD_close(fd);
        std::free(g.grid);
    }
}

TEST_F(Grib, EditionTwoFramingAndSections) {
    const std::string msg = edition2();
    const std::string p = put("ed2.grb", "** KWBC EDTWOXYZ\n" + msg + "\r\r\n\x03" + "** KWBC AGAINXYZ\n" + msg + "\n");
    int t = GRD_TYPE_GRIB;
    int fd = GRD_open(p.c_str(), 0, &t);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    EXPECT_EQ(GRD_get_gfile(fd)->grid, 2);
    EXPECT_EQ(info.date.year, 2008);
    EXPECT_EQ(info.date.month, 2);
    EXPECT_EQ(info.date.day, 6);
    EXPECT_EQ(info.date.hour, 12);

    // Section by section to the end marker.
    ASSERT_EQ(GRIB_header(fd), 1);
    EXPECT_EQ(GRIB_get_version(), 2);
    EXPECT_EQ(GRIB_get_type(fd), 'B');
    const int sects[][2] = {{1, 21}, {3, 10}, {4, 9}, {7, 5}};
    for (const auto& sc : sects) {
        ASSERT_EQ(GRIB_read_section(fd), 1);
        EXPECT_EQ(GRIB_get_sect(), sc[0]);
        EXPECT_EQ(GRIB_get_slen(), sc[1]);
        GRIB_skip_section(fd);
    }
    EXPECT_EQ(GRIB_read_section(fd), 0);
    EXPECT_EQ(GRIB_get_sect(), -1);
    // The own header's next product is four bytes past the end marker.
    std::rewind(GRD_get_gfile(fd)->file);
    ASSERT_EQ(GRIB_header(fd), 1);
    EXPECT_EQ(GRIB_next(fd, 0), static_cast<int>(17 + msg.size() + 4));

    // A grid definition too short for its template: the read fails with a
    // message and the next message is still reached.
    GRD_report g = empty_grid();
    for (int k = 0; k < 2; k++) {
        int num = k;
        CaptureStderr();
        EXPECT_EQ(GRD_read(fd, &g, 0, &num), -1);
        EXPECT_PRED2(contains, GetCapturedStderr(),
                     "product " + std::to_string(k) + ": section 3 (grid definition) of 10 octets is shorter than its 14");
        EXPECT_EQ(GRD_get_gfile(fd)->num, k);
    }
    EXPECT_EQ(GRD_get_pos(fd), static_cast<long>(17 + msg.size() + 4));
    GRD_close(fd);

    // A section length below its header ends the message.
    const std::string q = put("ed2bad.grb", edition2(3));
    fd = GRD_open(q.c_str(), 0, &t);
    ASSERT_EQ(GRIB_header(fd), 1);
    ASSERT_EQ(GRIB_read_section(fd), 1);
    GRIB_skip_section(fd);
    CaptureStderr();
    EXPECT_EQ(GRIB_read_section(fd), 0);
    EXPECT_PRED2(contains, GetCapturedStderr(), "section 3 length 3 is below its header");
    EXPECT_NE(GRIB_get_sect(), -1);
    GRD_close(fd);
}

// ---- product definition ----

TEST_F(Grib, ProductDefinitions) {
    // Octet edits on a base definition (centre 7, process 96, parameter 7,
    // level type 100 at 500, analysis of 15 Jan 1999 12Z) and what they give.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> octets;
        int time, ltype, level, var, year;
        const char* info_part;
    };
    const Case cases[] = {
        {"P1 6 hours", {{19, 6}}, 6, 100, 500, 7, 1999, ""},
        {"P1 2 days", {{18, 2}, {19, 2}}, 802, 100, 500, 7, 1999, ""},
        {"P1 1 month", {{18, 3}, {19, 1}}, 901, 100, 500, 7, 1999, ""},
        {"P1 2 units of 3 hours", {{18, 10}, {19, 2}}, 6, 100, 500, 7, 1999, ""},
        {"P1 120 minutes", {{18, 0}, {19, 120}}, 2, 100, 500, 7, 1999, ""},
        {"P1 1 year", {{18, 4}, {19, 1}}, 912, 100, 500, 7, 1999, ""},
        {"P1 8 quarter hours", {{18, 13}, {19, 8}}, 2, 100, 500, 7, 1999, ""},
        {"P1 6 half hours", {{18, 14}, {19, 6}}, 3, 100, 500, 7, 1999, ""},
        {"average of half hours from hour 1 to 3", {{18, 14}, {21, 3}, {19, 2}, {20, 6}}, 3001003, 100, 500, 7,
         1999, ""},
        {"P1 4000 half hours", {{18, 14}, {21, 10}, {19, 15}, {20, 160}}, 100120000, 100, 500, 7, 1999, ""},
        {"accumulation of 6-hour units", {{18, 11}, {21, 4}, {19, 1}, {20, 2}}, 4006012, 100, 500, 7, 1999, ""},
        // Single times past hour 999 are coded in minutes: a two-octet
        // period of 1006 hours is no period from hour 1 to 6.
        {"P1 84 units of 12 hours", {{18, 12}, {19, 84}}, 100060480, 100, 500, 7, 1999, ""},
        {"one period of 1006 hours", {{21, 10}, {19, 3}, {20, 238}}, 100060360, 100, 500, 7, 1999, ""},
        {"accumulation", {{21, 4}, {20, 12}}, 4000012, 100, 500, 7, 1999, ""},
        {"one long period", {{21, 10}, {19, 1}, {20, 44}}, 300, 100, 500, 7, 1999, ""},
        {"average of N", {{21, 113}, {20, 24}, {23, 10}}, 13000240, 100, 500, 7, 1999, ""},
        {"pressure layer", {{10, 101}, {11, 50}, {12, 100}}, 0, 101, 50100, 7, 1999, ""},
        {"parameter 177", {{9, 177}}, 0, 100, 500, 571, 1999, ""},
        {"table 129", {{4, 129}, {9, 212}}, 0, 100, 500, 491, 1999, ""},
        {"surface height of model 44", {{6, 44}, {10, 1}}, 0, 1, 0, 161, 1999, ""},
        {"year 0", {{13, 0}}, 0, 100, 500, 7, 2000, ""},
        {"year 49", {{13, 49}}, 0, 100, 500, 7, 2049, ""},
        {"ensemble member", {{26, 2}, {42, 3}, {43, 2}, {44, 1}}, 0, 100, 500, 19342007, 1999, "Ens[+2] "},
        {"probability",
         {{26, 2}, {9, 191}, {46, 61}, {47, 2}, {52, 0x40}, {53, 0x41}, {54, 0x06}, {55, 0x25}},
         0, 100, 500, 1910612000 + float2int(0.254f), 1999, "Ens prob (%) "},
    };
    for (const Case& c : cases) {
        unsigned char d[64] = {};
        const int base[][2] = {{1, 0},  {2, 0},  {3, 28},  {4, 2},   {5, 7},  {6, 96}, {7, 255},
                               {8, 128}, {9, 7}, {10, 100}, {11, 1}, {12, 244}, {13, 99}, {14, 1},
                               {15, 15}, {16, 12}, {18, 1}};
        for (const auto& b : base) d[b[0]] = static_cast<unsigned char>(b[1]);
        for (const auto& o : c.octets) d[o.first] = static_cast<unsigned char>(o.second);
        GRD_report g = empty_grid();
        g.version = 1;
        ASSERT_EQ(GRIB_decode_PDB(d, &g), 1);
        GRIB_set_var(&g);
        EXPECT_EQ(g.time, c.time) << c.what;
        EXPECT_EQ(g.ltype, c.ltype) << c.what;
        EXPECT_EQ(g.level, c.level) << c.what;
        EXPECT_EQ(g.var, c.var) << c.what;
        EXPECT_EQ(g.date.year, c.year) << c.what;
        EXPECT_PRED2(contains, std::string(g.info), c.info_part) << c.what;
        if (std::strcmp(c.what, "probability") == 0) {
            EXPECT_STREQ(g.units, "%");
            EXPECT_PRED2(contains, std::string(g.info), " above 0.25");
        }
    }
    // Times the code cannot hold are refused, naming them: a code made of
    // them would read as another time, a missing one as the analysis.
    const struct {
        std::vector<std::pair<int, int>> octets;
        const char* says;
    } refused[] = {
        {{{18, 2}, {19, 100}}, "a time of 100 days does not fit the time code"},
        {{{18, 3}, {19, 120}}, "a time of 120 months does not fit the time code"},
        {{{21, 4}, {18, 12}, {19, 1}, {20, 90}}, "a time of 1080 hours does not fit the time code"},
        {{{21, 4}, {18, 2}, {19, 90}, {20, 110}}, "a time of 110 days does not fit the time code"},
        {{{21, 113}, {20, 24}, {23, 42}},
         "42 periods of 24 units of time unit 1 do not fit the time code (a time of 1008 hours"},
        {{{21, 7}}, "time range indicator 7 has no time code"},
        {{{18, 0}, {19, 90}}, "a time of 90 minutes is not a whole number of hours"},
        {{{18, 9}, {19, 2}}, "time unit 9 is not known"},
        {{{18, 13}, {19, 3}}, "a time of 45 minutes is not a whole number of hours"},
        {{{18, 14}, {21, 4}, {19, 0}, {20, 3}}, "a time of 90 minutes is not a whole number of hours"},
        {{{18, 15}, {19, 1}}, "time unit 15 is not known"},
        {{{18, 254}, {19, 90}}, "a time of 90 seconds is not a whole number of hours"},
    };
    for (const auto& c : refused) {
        unsigned char d[64] = {};
        d[3] = 28;
        d[5] = 7;
        d[10] = 100;
        d[13] = 99;
        d[18] = 1;
        for (const auto& o : c.octets) d[o.first] = static_cast<unsigned char>(o.second);
        GRD_report g = empty_grid();
        CaptureStderr();
        EXPECT_EQ(GRIB_decode_PDB(d, &g), 0) << c.says;
        EXPECT_PRED2(contains, GetCapturedStderr(), c.says);
    }
}

TEST_F(Grib, ProductsOverTwoMillionBytesAreRead) {
    const std::string p = fix("quarter.grb");
    ASSERT_GT(slurp_bin(p).size(), 2000000u);
    int fd = open_grib(p);
    GRD_report g = empty_grid();
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    std::vector<float> v = values_of(g);
    ASSERT_EQ(v.size(), 1440u * 721u);
    EXPECT_EQ(v.front(), 258);
    EXPECT_EQ(v.back(), 258);
    char* data = nullptr;
    int size = 0;
    EXPECT_EQ(GRIB_get_raw(fd, &data, &size), static_cast<int>(slurp_bin(p).size()));
    std::free(data);
    GRD_close(fd);
    std::free(g.grid);
}

TEST_F(Grib, LongProductDefinitionIsSkippedToTheNextSection) {
    GRD_report big = empty_grid(), plain = empty_grid();
    ASSERT_EQ(read_product(fix("big_pds.grb"), 0, &big), 0);
    ASSERT_EQ(read_product(fix("v3x2.grb"), 0, &plain), 0);
    EXPECT_EQ(values_of(big), values_of(plain));
    std::free(big.grid);
    std::free(plain.grid);
}

// ---- grid descriptions ----

TEST_F(Grib, GridDescriptions) {
    struct Case {
        const char* file;
        int proj, nx, ny;
        float dx, dy, clat, clon;
    };
    const Case cases[] = {
        // 2.5-degree global grid from 90N 0E, north first, with and without
        // the increments.
        {"global.grb", 2, 144, 73, 2.5f, 2.5f, 0, 178.75f},
        {"global_noinc.grb", 2, 144, 73, 2.5f, 2.5f, 0, 178.75f},
        // Without increments: dx from the longitudes, dy from the latitudes.
        {"noinc.grb", 2, 3, 2, 2, 1, 40.5f, -98},
        {"quarter.grb", 2, 1440, 721, 0.25f, 0.25f, 0, 179.875f},
        {"v3x2.grb", 2, 3, 2, 1, 1, 40.5f, -99},
        {"scan80.grb", 2, 3, 2, 1, 1, 40.5f, -99},
        {"thin.grb", 2, 73, 2, 1.25f, 1, 0.5f, 45},
    };
    for (const Case& c : cases) {
        GRD_report g = empty_grid();
        ASSERT_EQ(read_product(fix(c.file), 0, &g, 1), 0) << c.file;
        const Domain& d = g.domain;
        EXPECT_EQ(d.proj, c.proj) << c.file;
        EXPECT_EQ(d.nx, c.nx) << c.file;
        EXPECT_EQ(d.ny, c.ny) << c.file;
        EXPECT_FLOAT_EQ(d.dx, c.dx) << c.file;
        EXPECT_FLOAT_EQ(d.dy, c.dy) << c.file;
        EXPECT_NEAR(d.clat, c.clat, 1e-4) << c.file;
        EXPECT_NEAR(d.clon, c.clon, 1e-4) << c.file;
    }

    // Lambert conformal 94 x 66 from its first point, rows south first: the
    // centre is 46.5 and 32.5 grid lengths from it.
    GRD_report g = empty_grid();
    ASSERT_EQ(read_product(fix("lambert.grb"), 0, &g, 1), 0);
    Domain d = g.domain;
    EXPECT_EQ(d.proj, 4);
    EXPECT_FLOAT_EQ(d.dx, 0.81271f);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[0], 25);
    Domain saved;
    MAP_get_domain(&saved);
    MAP_domain(&d);
    float x1, y1, xc, yc;
    ASSERT_EQ(MAP_tran(12.19f, -133.459f, &x1, &y1), 1);
    ASSERT_EQ(MAP_tran(d.clat, d.clon, &xc, &yc), 1);
    MAP_domain(&saved);
    EXPECT_NEAR(xc, x1 + 46.5f * d.dx, 1e-3);
    EXPECT_NEAR(yc, y1 + 32.5f * d.dy, 1e-3);

    // Predefined grids.
    struct Pre {
        int grid, proj, nx, ny;
        float dx, clat, clon, plon;
    };
    const Pre pre[] = {
        {50, 2, 36, 33, 2.5f, 40, -96.25f, -9999},
        {37, 2, 73, 73, 1.25f, 45, 15, -9999},
        {211, 4, 93, 65, 0.8127f, 40.607f, -100.553f, -95},
        {212, 4, 185, 129, 0.4063f, 40.606f, -100.554f, -95},
        {215, 4, 369, 257, 0.2032f, 40.607f, -100.553f, -95},
    };
    for (const Pre& p : pre) {
        DOM_init(&d);
        EXPECT_EQ(GRIB_set_domain(p.grid, &d), 1);
        EXPECT_EQ(d.proj, p.proj) << p.grid;
        EXPECT_EQ(d.nx, p.nx) << p.grid;
        EXPECT_EQ(d.ny, p.ny) << p.grid;
        EXPECT_FLOAT_EQ(d.dx, p.dx) << p.grid;
        EXPECT_FLOAT_EQ(d.clat, p.clat) << p.grid;
        EXPECT_FLOAT_EQ(d.clon, p.clon) << p.grid;
        EXPECT_FLOAT_EQ(d.plon, p.plon) << p.grid;
        if (p.proj == 4) {
            EXPECT_FLOAT_EQ(d.param[1], 25);
        }
    }
    DOM_init(&d);
    GRIB_set_domain(3, &d);
    EXPECT_EQ(d.proj, -9999);
    EXPECT_EQ(d.nx, -9999);
}

// ---- values ----

TEST_F(Grib, ValuesOfHandMadeProducts) {
    struct Case {
        const char* file;
        std::vector<float> want;  // top row first
        int ltype, level;
    };
    const Case cases[] = {
        // R 10, E 1, D 1, packed 0..5, rows south first.
        {"v3x2.grb", {1.6f, 1.8f, 2.0f, 1.0f, 1.2f, 1.4f}, 100, 500},
        // Bit map 0xD0: points 0, 1 and 3 present, packed 0, 1, 2.
        {"v3x2_bitmap.grb", {1.4f, M, M, 1.0f, 1.2f, M}, 100, 500},
        {"v_zero.grb", {1, 1, 1, 1, 1, 1}, 100, 500},
        // Points east to west; points along columns first.
        {"scan80.grb", {2.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f}, 100, 500},
        {"scan20.grb", {1.2f, 1.6f, 2.0f, 1.0f, 1.4f, 1.8f}, 100, 500},
        // Bit 0x02 gives no direction: rows north first.
        {"scan02.grb", {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f}, 100, 500},
        // Vertical coordinates after the grid description.
        {"hybrid.grb", {1.6f, 1.8f, 2.0f, 1.0f, 1.2f, 1.4f}, 109, 5},
        // Thinned rows of 4, 1 and 0 points on nx 4, south first.
        {"thin01.grb", {M, M, M, M, 9, 9, 9, 9, 1, 2, 3, 4}, 100, 500},
    };
    for (const Case& c : cases) {
        GRD_report g = empty_grid();
        ASSERT_EQ(read_product(fix(c.file), 0, &g), 0) << c.file;
        std::vector<float> got = values_of(g);
        ASSERT_EQ(got.size(), c.want.size()) << c.file;
        for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.want[i], 1e-5) << c.file << " " << i;
        EXPECT_EQ(g.ltype, c.ltype) << c.file;
        EXPECT_EQ(g.level, c.level) << c.file;
        std::free(g.grid);
    }
}

TEST_F(Grib, ValuesOfPredefinedAndThinnedLayouts) {
    // Packed values are their own index (11 bits, no scaling).
    auto at = [](const std::vector<float>& v, int nx, int row, int col) { return v[row * nx + col]; };
    GRD_report g = empty_grid();

    // Grid 21: 36 rows of 37 from the equator north, then one value fills
    // the northern row.
    ASSERT_EQ(read_product(fix("g21.grb"), 0, &g), 0);
    std::vector<float> v = values_of(g);
    EXPECT_EQ(at(v, 37, 36, 0), 0);
    EXPECT_EQ(at(v, 37, 36, 36), 36);
    EXPECT_EQ(at(v, 37, 1, 0), 35 * 37);
    for (int c = 0; c < 37; c++) EXPECT_EQ(at(v, 37, 0, c), 1332);

    // Grid 23: the first value fills the southern (pole) row.
    ASSERT_EQ(read_product(fix("g23.grb"), 0, &g), 0);
    v = values_of(g);
    for (int c = 0; c < 37; c++) EXPECT_EQ(at(v, 37, 36, c), 0);
    EXPECT_EQ(at(v, 37, 35, 0), 1);
    EXPECT_EQ(at(v, 37, 0, 36), 1332);

    // Grid 25: 72 values a row, the 73rd repeats the first; the pole row last.
    ASSERT_EQ(read_product(fix("g25.grb"), 0, &g), 0);
    v = values_of(g);
    EXPECT_EQ(g.domain.nx, 73);
    EXPECT_EQ(at(v, 73, 18, 71), 71);
    EXPECT_EQ(at(v, 73, 18, 72), 0);
    EXPECT_EQ(at(v, 73, 17, 72), 72);
    EXPECT_EQ(at(v, 73, 0, 5), 1296);

    // Grid 50: 964 values; the southern row has 7 missing points each end.
    ASSERT_EQ(read_product(fix("g50.grb"), 0, &g), 0);
    v = values_of(g);
    for (int c = 0; c < 7; c++) {
        EXPECT_EQ(at(v, 36, 32, c), -9999);
        EXPECT_EQ(at(v, 36, 32, 35 - c), -9999);
    }
    EXPECT_EQ(at(v, 36, 32, 7), 0);
    EXPECT_EQ(at(v, 36, 32, 28), 21);
    EXPECT_EQ(at(v, 36, 0, 0), 964 - 36);
    EXPECT_EQ(at(v, 36, 0, 35), 963);

    // A thinned row of 37 points (0, 2, ... 72) on nx 73: every second point
    // is a product value, the others the means of their neighbours.
    ASSERT_EQ(read_product(fix("thin.grb"), 0, &g), 0);
    v = values_of(g);
    for (int c = 0; c < 73; c++) {
        EXPECT_EQ(at(v, 73, 0, c), c);
        EXPECT_EQ(at(v, 73, 1, c), c);
    }
    std::free(g.grid);
}

// ---- real files against ecCodes ----

TEST_F(Grib, RealFilesEqualEcCodes) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    std::vector<std::string> files;
    for (const char* f : kRealFiles) files.push_back(kReal + f);
    // An NGM file turned into edition 1 by ecCodes.
    files.push_back(fix("ngm1.grb"));
    for (const std::string& f : files) {
        const std::string txt = path("dump.txt"), bin = path("values.bin");
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc -o " + bin + " " + f +
                                            " > " + txt + " 2>/dev/null",
                                        &out),
                  0)
            << f;
        EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/grib_oracle.py " + f +
                                            " " + txt + " " + bin,
                                        &out),
                  0)
            << f << "\n"
            << out;
    }
    std::string dump = zor_test::slurp(path("dump.txt"));
    EXPECT_PRED2(contains, dump, "Products: 1 read, 0 failed");
    std::string out;
    zor_test::run_command(tool("grib_dump") + " -i -p " ZOR_SOURCE_DIR "/etc " + kReal + kRealFiles[3], &out);
    EXPECT_PRED2(contains, out, "Products: 372 read, 0 failed");
}

TEST_F(Grib, ProductsWithoutADomainOrWithOtherPackingAreRefused) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    struct Case {
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {kReal + "pygrib_spherical_pressure_level.grib1", "spherical harmonic (spectral) data are not decoded"},
        {kReal + "pygrib_rotated_ll.grib1", "no domain for grid type 10"},
        {fix("second_order.grb"), "second-order packing is not decoded"},
        {fix("ngm1_nogds.grb"), "grid 6 is not a predefined grid and the product has no grid description"},
    };
    for (const Case& c : cases) {
        std::string out;
        int rc = zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc " + c.file + " 2>&1", &out);
        EXPECT_EQ(rc, 1) << c.file;
        const std::string name = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_PRED2(contains, out, name + ", product 0: " + c.says) << out;
        EXPECT_PRED2(contains, out, "Product 0: failed") << out;
    }
    // The refused product does not stop the ones after it.
    GRD_report both = empty_grid(), alone = empty_grid();
    CaptureStderr();
    EXPECT_EQ(read_product(fix("ngm1_both.grb"), 0, &both), -1);
    GetCapturedStderr();
    ASSERT_EQ(read_product(fix("ngm1_both.grb"), 1, &both), 0);
    ASSERT_EQ(read_product(fix("ngm1.grb"), 0, &alone), 0);
    EXPECT_EQ(values_of(both), values_of(alone));
    std::free(both.grid);
    std::free(alone.grid);
}

// Products whose end marker is missing or overwritten, whatever length
// they state (as it was, too short, too long, 0, past the end of the
// file), each followed by an intact product: every damaged one is passed
// with one warning, and the intact ones are read, values and all, as
// ecCodes reads them, and listed.
TEST_F(Grib, ProductsAfterOnesThatCannotBeFramedEqualEcCodes) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    for (const char* name : {"pygrib_regular_latlon_surface.grib1", "pygrib_regular_latlon_surface.grib2"}) {
        SCOPED_TRACE(name);
        std::string m = slurp_bin(kReal + name);
        // The message without the padding after it.
        const long long n = stated_length(m);
        m.resize(static_cast<size_t>(n));
        ASSERT_EQ(m.substr(m.size() - 4), "7777");
        const long long past = m[7] == 1 ? 0xFFFFFF : 1LL << 40;
        std::string file;
        int damaged = 0;
        for (const char* marker : {"", "XXXX"}) {
            for (long long len : {n, n - 100, n + 300, 0LL, past}) {
                std::string d = stated(m, len);
                d.replace(d.size() - 4, 4, marker);
                file += d + m;
                damaged++;
            }
        }
        const std::string p = put("unframed.grb", file), vals = path("values.f32");
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc -o " + vals + " " + p +
                                            " 2>&1",
                                        &out),
                  0)
            << out.substr(0, 3000);
        EXPECT_PRED2(contains, out, "Products: " + std::to_string(damaged) + " read, 0 failed");
        int warned = 0;
        for (size_t at = 0; (at = out.find("the product has no end marker \"7777\"", at)) != std::string::npos; at++)
            warned++;
        EXPECT_EQ(warned, damaged) << out.substr(0, 3000);
        EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/grib2_values.py " + p +
                                            " " + vals + " 2>&1",
                                        &out),
                  0)
            << out.substr(0, 3000);
        EXPECT_EQ(zor_test::run_command(tool("grd_list") + " -p " ZOR_SOURCE_DIR "/etc " + p + " 2>/dev/null", &out),
                  0);
        EXPECT_PRED2(contains, out, "Grids: " + std::to_string(damaged) + "\n");
    }
}

// Which of the products read alone each product read from the file at p
// is (-1 none), reading as grd_list does (a refused one is passed).
std::vector<int> which_read(const std::string& p, const std::vector<GRD_report>& alone) {
    std::vector<int> read;
    int t = GRD_TYPE_GRIB;
    int fd = GRD_open(p.c_str(), 0, &t);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) {
        if (fd >= 0) GRD_close(fd);
        return read;
    }
    GRD_report g = empty_grid();
    for (int k = 0; k < 10; k++) {
        int num = k;
        if (GRD_read(fd, &g, 0, &num) != 0) {
            if (GRD_read_refused(fd, k)) continue;
            break;
        }
        int which = -1;
        for (size_t j = 0; j < alone.size(); j++) {
            const GRD_report& a = alone[j];
            const size_t n = static_cast<size_t>(g.domain.nx) * g.domain.ny;
            const bool same_values = g.domain.nx == a.domain.nx && g.domain.ny == a.domain.ny && g.grid != nullptr &&
                                     a.grid != nullptr && std::equal(g.grid, g.grid + n, a.grid);
            const bool same_date = std::memcmp(&g.date, &a.date, sizeof g.date) == 0;
            if (g.var == a.var && g.time == a.time && g.version == a.version && same_date && same_values)
                which = static_cast<int>(j);
        }
        read.push_back(which);
    }
    GRD_close(fd);
    std::free(g.grid);
    return read;
}

// The products of a GRIB file one after the other (their stated lengths,
// padding between them passed).
std::vector<std::string> products_of(const std::string& bytes, size_t n) {
    std::vector<std::string> out;
    for (size_t at = 0; out.size() < n && (at = bytes.find("GRIB", at)) != std::string::npos;) {
        const long long len = stated_length(bytes.substr(at, 16));
        out.push_back(bytes.substr(at, static_cast<size_t>(len)));
        at += static_cast<size_t>(len);
    }
    return out;
}

// Damage done to one product of a file of three, and how the files are
// framed.
struct Frame {
    const char* what;
    std::string head, tail;
};
const Frame kFrames[] = {{"raw", "", ""},
                        {"own headers", "** KWBC HEADERXYZ\n", "\n"},
                        {"LDM blocks", "\x01\r\r\n123\r\r\nYTXX50 KWBC 010000\r\r\n", "\r\r\n\x03"}};
// What becomes of the damaged product: read with a note on its length,
// read silently, passed with a warning at its magic, or counted and
// refused (a product of another kind).
enum Fate { NOTED, SILENT, PASSED, REFUSED };
// `reach` is the count of bytes from the end of the damaged product
// to the end marker of the product after it, for lengths that run on.
using Make = std::string (*)(const std::string& m, long reach);
// How the damaged product is framed: as the others; bare (the result
// stands for its header and trailer); without its trailer and the next
// product without its header.
enum Wrap { FRAMED, BARE, UNTAILED };
struct Damage {
    const char* what;
    Make make;
    Wrap wrap;
    Fate fate;
    const char* says;
};
const Damage kDamages[] = {
    {"end marker removed", [](const std::string& m, long) { return m.substr(0, m.size() - 4); }, FRAMED, PASSED,
     "has no end marker \"7777\" after its sections or at its length"},
    {"end marker overwritten", [](const std::string& m, long) { return m.substr(0, m.size() - 4) + "XXXX"; },
     FRAMED, PASSED, "has no end marker \"7777\" after its sections or at its length"},
    {"end marker removed, length to the next product's",
     [](const std::string& m, long reach) {
         return stated(m.substr(0, m.size() - 4), static_cast<long long>(m.size()) - 4 + reach);
     },
     FRAMED, PASSED, "runs past the start of the product at offset"},
    {"end marker removed, length and last section run on to the next product's end",
     [](const std::string& m, long reach) {
         return stated(last_section_longer(m, reach - 4).substr(0, m.size() - 4),
                       static_cast<long long>(m.size()) - 4 + reach);
     },
     FRAMED, PASSED, "of its own: its length"},
    {"end marker removed, length shortened to match",
     [](const std::string& m, long) { return stated(m.substr(0, m.size() - 4), m.size() - 4); }, FRAMED, PASSED,
     "has no end marker \"7777\" after its sections or at its length"},
    {"length too short", [](const std::string& m, long) { return stated(m, m.size() - 10); }, FRAMED, NOTED,
     "disagrees with its sections"},
    {"length 0", [](const std::string& m, long) { return stated(m, 0); }, FRAMED, NOTED,
     "disagrees with its sections"},
    {"length too long", [](const std::string& m, long) { return stated(m, m.size() + 100); }, FRAMED, NOTED,
     "disagrees with its sections"},
    {"length past the end of the file", [](const std::string& m, long) { return stated(m, 0xFFFFF0); }, FRAMED,
     NOTED, "disagrees with its sections"},
    {"header SOH 1 right before the magic", [](const std::string& m, long) { return "\x01" "1" + m; }, BARE,
     SILENT, ""},
    {"header ** right before the magic", [](const std::string& m, long) { return "**" + m; }, BARE, SILENT, ""},
    {"no header nor trailer", [](const std::string& m, long) { return m; }, BARE, SILENT, ""},
    {"no trailer, the next product without its header", [](const std::string& m, long) { return m; }, UNTAILED,
     SILENT, ""},
    {"magic damaged", [](const std::string& m, long) { return "GRIX" + m.substr(4); }, FRAMED, PASSED,
     "hold an end marker \"7777\" (at offset"},
    {"magic of NULs", [](const std::string& m, long) { return std::string(4, '\0') + m.substr(4); }, FRAMED,
     PASSED, "hold an end marker \"7777\" (at offset"},
    {"BUFR product without its end marker",
     [](const std::string&, long) { return "BUFR" + zor_test::grib2::be(60, 3) + '\4' + std::string(56, 'b'); },
     FRAMED, PASSED, "the BUFR product has no end marker \"7777\" at its length 60"},
    {"BUFR product whose length lies",
     [](const std::string&, long) {
         return "BUFR" + zor_test::grib2::be(70, 3) + '\4' + std::string(40, 'b') + "7777";
     },
     FRAMED, PASSED, "the BUFR product has no end marker \"7777\" at its length 70"},
    {"BUFR product",
     [](const std::string&, long) {
         return "BUFR" + zor_test::grib2::be(60, 3) + '\4' + std::string(48, 'b') + "7777";
     },
     FRAMED, REFUSED, "the product is a BUFR product, which holds no grid"},
    {"NUL runs around it",
     [](const std::string& m, long) { return std::string(70000, '\0') + m + std::string(9, '\0'); }, FRAMED,
     SILENT, ""},
};

// The file of three products with product `bad` damaged by d; *magic
// gets the offset where the damaged product's bytes begin.
std::string make_file(const std::vector<std::string>& ms, const Frame& fr, int bad, const Damage& d, long* magic) {
    std::string file;
    for (int k = 0; k < 3; k++) {
        if (k != bad) {
            const bool bare = k == bad + 1 && d.wrap == UNTAILED;
            file += bare ? ms[k] : fr.head + ms[k] + fr.tail;
            continue;
        }
        const long reach = static_cast<long>(fr.tail.size() + fr.head.size() + ms[k + 1].size());
        const std::string made = d.make(ms[k], reach);
        *magic = static_cast<long>(file.size() + (d.wrap == BARE ? 0 : fr.head.size()));
        file += d.wrap == BARE ? made : fr.head + made;
        if (d.wrap != UNTAILED) file += fr.tail;
    }
    return file;
}

// Files of three products, each framed raw, by own "**" headers or by LDM
// blocks, with the first or the middle one damaged: its end marker, its
// stated length, its header, its magic. Every intact product is read with
// its own identity and values; the damaged one is read too where only its
// length or header lies (a length is noted once), and is otherwise passed
// with one warning naming the offset of its magic; a malformed header
// never takes the product's magic.
TEST_F(Grib, IntactProductsAroundDamagedOnesAreRead) {
    struct Source {
        const char* what;
        std::vector<std::string> products;
    };
    std::vector<Source> sources = {{"edition 1", products_of(slurp_bin(fix("raw.grb")), 3)}};
    // Edition 2 of simple, JPEG 2000 and complex packing: the data a
    // product's sections run on over are told from its own by each.
    if (have_real()) {
        sources.push_back({"edition 2", products_of(slurp_bin(kReal + "cfgrib_cfrzr_and_cprat.grib"), 3)});
        sources.push_back({"edition 2 JPEG 2000", products_of(slurp_bin(kReal + "ncl_wafsgfs_L_t06z_intdsk60.grib2"), 3)});
        sources.push_back({"edition 2 complex packing", products_of(slurp_bin(kReal + "pygrib_dspr.temp.bin"), 3)});
    } else
        std::printf("no real data at %s: edition 1 only\n", kReal.c_str());
    for (const Source& src : sources) {
        ASSERT_EQ(src.products.size(), 3u);
        std::vector<GRD_report> alone(3);
        for (int k = 0; k < 3; k++) {
            alone[k] = empty_grid();
            ASSERT_EQ(read_product(put("alone.grb", src.products[k]), 0, &alone[k]), 0) << src.what << " " << k;
        }
        for (const Frame& fr : kFrames) {
            for (int bad = 0; bad < 2; bad++) {
                for (const Damage& d : kDamages) {
                    SCOPED_TRACE(std::string(src.what) + ", " + fr.what + ", product " + std::to_string(bad) +
                                 ": " + d.what);
                    long magic = 0;
                    const std::string p = put("damaged.grb", make_file(src.products, fr, bad, d, &magic));
                    CaptureStderr();
                    const std::vector<int> read = which_read(p, alone);
                    const std::string err = GetCapturedStderr();
                    std::vector<int> want;
                    for (int j = 0; j < 3; j++)
                        if (j != bad || d.fate == NOTED || d.fate == SILENT) want.push_back(j);
                    EXPECT_EQ(read, want) << err;
                    // One message, naming the damaged product.
                    if (d.fate == SILENT) {
                        EXPECT_EQ(err, "");
                        continue;
                    }
                    EXPECT_PRED2(contains, err, d.says);
                    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
                    const std::string where = d.fate == PASSED ? "offset " + std::to_string(magic) + ": "
                                                               : "product " + std::to_string(bad) + ": ";
                    EXPECT_PRED2(contains, err, "damaged.grb, " + where);
                }
            }
        }
        for (GRD_report& a : alone) std::free(a.grid);
    }
}

// Products that state no length ("GRID" and edition 0 ones) among others:
// framed by their sections whatever edition the product before had and
// whatever size an old own header gives them; one whose sections run on
// over the products after it (its end marker lost) is passed with one
// warning, and the products it ran over are read.
TEST_F(Grib, ProductsWithoutALengthAreFramedByTheirSections) {
    namespace g2 = zor_test::grib2;
    const std::string ed2 = g2::message(g2::identification() + g2::latlon(3, 2, 40000000, -100000000, 41000000,
                                                                           -98000000, 0x40) +
                                        g2::product(0).s + g2::Sect(5, 21).u(6, 6, 4).s + g2::Sect(6, 6).u(6, 255, 1).s +
                                        g2::Sect(7, 5).s);
    const std::string grid_file = slurp_bin(fix("grid_ed1.grb")), ed0_file = slurp_bin(fix("ed0.grb"));
    const std::string grid = grid_file.substr(0, grid_file.find("\nsome text\n"));
    const size_t second = ed0_file.find("\n** ED0 SECONDXYZ\n");
    const std::string ed0 = ed0_file.substr(16, second - 16);
    const std::string ed1 = ed0_file.substr(second + 18, ed0_file.size() - second - 19);
    // 0..3: each product read alone.
    const std::string products[] = {ed2, grid, ed0, ed1};
    std::vector<GRD_report> alone(4);
    for (int k = 0; k < 4; k++) {
        alone[k] = empty_grid();
        ASSERT_EQ(read_product(put("alone.grb", products[k]), 0, &alone[k]), 0) << k;
    }
    // The product m without its end marker, its last section run on to
    // the end marker `reach` bytes after its end.
    auto stretched = [](const std::string& m, size_t reach) {
        return last_section_longer(m, static_cast<long>(reach) - 4).substr(0, m.size() - 4);
    };
    auto old_header = [](const std::string& m, size_t size) {
        const std::string soh = "\x01\r\r\n123\r\r\nYUXX60 KWBC 020000\r\r\n";
        return "GRIB: " + std::to_string(size + soh.size()) + "\n" + soh + m + "\n";
    };
    const std::string over = "\" of its own: its sections run past the start of the product at offset ";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> want;
        std::string says;
    } cases[] = {
        {"GRID product after an edition-2 message", ed2 + grid + "\n" + ed1, {0, 1, 3}, ""},
        {"edition 0 after an edition-2 message", ed2 + ed0 + ed1, {0, 2, 3}, ""},
        {"edition 0 run on over the next product", stretched(ed0, ed1.size()) + ed1 + ed2, {3, 0},
         "offset 0: the product has no end marker \"7777" + over + std::to_string(ed0.size() - 4) + ";"},
        {"GRID product run on over the next product", stretched(grid, ed1.size()) + ed1 + ed2, {3, 0},
         "offset 0: the product has no end marker \"7777" + over + std::to_string(grid.size() - 4) + ";"},
        {"old own header whose size runs over the next product", old_header(ed0, ed0.size() + 40) + ed1 + "\n",
         {2, 3}, ""},
        {"old own header whose size is too short", old_header(ed0, 10) + ed1 + "\n", {2, 3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = put("mixed.grb", c.bytes);
        CaptureStderr();
        EXPECT_EQ(which_read(p, alone), c.want);
        const std::string err = GetCapturedStderr();
        if (c.says.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_PRED2(contains, err, c.says);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    for (GRD_report& a : alone) std::free(a.grid);
}

// grd_list reads every record whole: a refused one is said by the reader
// and left out, the ones after it are listed, and a file that yields no
// grid ends with status 1 and says why. A search by identity passes
// refused products too.
TEST_F(Grib, ListingAndSearchingPassRefusedProducts) {
    const std::string ieee = slurp_bin(fix("ieee1.grb")), nogrid = slurp_bin(fix("nogrid.grb"));
    const std::string good = slurp_bin(fix("v3x2.grb"));
    const std::string overwritten = good.substr(0, good.size() - 4) + "XXXX";
    struct Case {
        const char* name;
        std::string bytes;
        int rc;
        std::string says;
    } cases[] = {
        {"refused.grb", ieee + ieee, 1, "grd_list: none of the 2 records of "},
        {"unframed.grb", overwritten, 1, "unframed.grb holds no grid that can be read"},
        {"empty.grb", "", 1, "Unable to open grid file: " + std::string(dir) + "/empty.grb"},
        {"mixed.grb", nogrid + ieee + good, 0, "Grid 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = put(c.name, c.bytes);
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool("grd_list") + " -p " ZOR_SOURCE_DIR "/etc " + p + " 2>&1", &out), c.rc)
            << out;
        EXPECT_PRED2(contains, out, c.says) << out;
    }
    std::string out;
    zor_test::run_command(tool("grd_list") + " -p " ZOR_SOURCE_DIR "/etc " + path("mixed.grb") + " 2>/dev/null", &out);
    EXPECT_PRED2(contains, out, "Grids: 1\nNot read: 2\n") << out;
    // Each record passed is named in its place, as grib_dump names it.
    EXPECT_EQ(out.find("Grid 0: not read\nGrid 1: not read\nGrid 2: "), out.find("Grid 0")) << out;
    // grib_dump too ends 1 on a file that yields no product.
    EXPECT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc " + path("unframed.grb") + " 2>&1",
                                    &out),
              1);
    EXPECT_PRED2(contains, out, "unframed.grb holds no product that can be read") << out;

    GRD_report want = empty_grid();
    ASSERT_EQ(read_product(fix("v3x2.grb"), 0, &want), 0);
    VAR_data params;
    VAR_data_init(&params);
    GRD_set_params(&params, want.time, want.ltype, want.level, want.var);
    int t = GRD_TYPE_GRIB;
    const int fd = GRD_open(path("mixed.grb").c_str(), 0, &t);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    GRD_report found = empty_grid();
    CaptureStderr();
    EXPECT_EQ(GRD_search(fd, &found, &params, ZOR_MISS, -1), 1);
    GetCapturedStderr();
    EXPECT_EQ(values_of(found), values_of(want));
    GRD_close(fd);
    std::free(found.grid);
    std::free(want.grid);
}

TEST_F(Grib, DamagedCopiesFailCleanly) {
    if (!have_real()) GTEST_SKIP() << "no real data at " << kReal;
    std::mt19937 rng(35);
    std::vector<std::string> files;
    for (const char* f : kRealFiles) files.push_back(kReal + f);
    files.push_back(kReal + "pygrib_spherical_pressure_level.grib1");
    files.push_back(kReal + "pygrib_rotated_ll.grib1");
    const std::string env = "ASAN_OPTIONS=detect_leaks=0:exitcode=99 UBSAN_OPTIONS=halt_on_error=1:exitcode=98 ";
    for (const std::string& f : files) {
        const std::string data = slurp_bin(f);
        const auto ecc = grib_ls(f);
        ASSERT_FALSE(ecc.empty()) << f;
        const long last = ecc.back().first, len = ecc.back().second;
        for (int copy = 0; copy < 6; copy++) {
            std::string d = data;
            const bool cut = copy < 2;
            if (cut) {
                // Cut inside the last product: that product fails.
                d.resize(last + 1 + rng() % (len - 2));
            } else {
                // Bytes flipped in the section headers and anywhere.
                for (int i = 0; i < 12; i++) {
                    size_t at = i < 8 ? rng() % std::min<size_t>(d.size(), 200) : rng() % d.size();
                    d[at] = static_cast<char>(d[at] ^ (1 + rng() % 255));
                }
            }
            const std::string p = put("damaged.grb", d);
            std::string out;
            int rc = zor_test::run_command(env + "timeout 60 " + tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc " +
                                               p + " 2>&1",
                                           &out);
            EXPECT_TRUE(rc == 0 || rc == 1) << f << " copy " << copy << " status " << rc << "\n"
                                            << out.substr(0, 2000);
            if (cut) {
                EXPECT_EQ(rc, 1) << f << " cut";
                EXPECT_PRED2(contains, out, "damaged.grb") << out.substr(0, 2000);
            }
        }
    }
}

// ---- units ----

TEST_F(Grib, ParameterUnits) {
    struct Case {
        int source, version, var, ltype, level;
        int want_var, want_ltype, want_level;
        const char* units;
    };
    const Case cases[] = {
        {7, 1, 11, 100, 500, 11, 100, 500, "K"},
        {7, 1, 1011, 100, 500, 1011, 100, 500, "K"},
        {7, 1, 4, 100, 500, 4, 100, 500, "-"},
        {7, 1, 491, 100, 500, 491, 100, 500, "dBZ"},
        {98, 1, 167, 1, 0, 11, 105, 2, "K"},
        {98, 1, 151, 1, 7, 1, 102, 7, "Pa"},
        {98, 1, 164, 1, 7, 71, 200, 0, "%"},
        {7, 0, 4, 100, 500, 11, 100, 500, "C"},
        {98, 0, 50, 100, 500, 50, 100, 500, ""},
        {7, 2, 11, 100, 500, 11, 100, 500, ""},
    };
    for (const Case& c : cases) {
        GRD_report g = empty_grid();
        g.source = c.source;
        g.version = c.version;
        g.var = c.var;
        g.ltype = c.ltype;
        g.level = c.level;
        EXPECT_EQ(GRIB_units(&g), 0);
        EXPECT_EQ(g.var, c.want_var) << c.source << "/" << c.var;
        EXPECT_EQ(g.ltype, c.want_ltype) << c.source << "/" << c.var;
        EXPECT_EQ(g.level, c.want_level) << c.source << "/" << c.var;
        EXPECT_STREQ(g.units, c.units) << c.source << "/" << c.var;
    }
    GRD_report g = empty_grid();
    g.source = 98;
    g.version = 1;
    g.var = 200;
    CaptureStderr();
    GRIB_units(&g);
    EXPECT_EQ(GetCapturedStderr(), "Invalid GRIB variable: 200\n");
    EXPECT_STREQ(g.units, "");
    EXPECT_EQ(g.var, 200);

    EXPECT_STREQ(GRIB_cdf_units(15), "celsius");
    EXPECT_STREQ(GRIB_cdf_units(102), "geopotential meters");
    EXPECT_EQ(GRIB_cdf_units(3), nullptr);
}

}  // namespace
