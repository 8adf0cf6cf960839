// The JPEG 2000 adapter: code streams in memory decoded to component 0.
// Known answers are ecCodes' own streams (tests/data/grib/make_grib.py
// --edition2-values): 12-bit integers it packed as grid_jpeg, and the
// one-row stream of its reduced Gaussian sample with the integers its values
// give back.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/j2k_decode.h"
#include "tests/common/grid_fixture.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

std::string slurp_bin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class J2k : public zor_test::GridTest {
  protected:
    static std::string fixtures;

    static void SetUpTestSuite() {
        fixtures = zor_test::make_temp_dir("zor_j2k_fix_");
        std::string out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR
                                        "/tests/data/grib/make_grib.py --edition2-values " +
                                            fixtures + " 2>&1",
                                        &out),
                  0)
            << out;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(fixtures); }

    // A stream and the image it holds: width, height, then the integers.
    struct Known {
        std::string stream;
        int width = 0, height = 0;
        std::vector<int32_t> ints;
    };
    static Known known(const std::string& name) {
        Known k;
        k.stream = slurp_bin(fixtures + "/" + name + ".j2k");
        std::ifstream in(fixtures + "/" + name + ".txt");
        in >> k.width >> k.height;
        int32_t v;
        while (in >> v) k.ints.push_back(v);
        return k;
    }

    static bool decode(J2kImage& img, const std::string& s, long max = 1L << 24) {
        return img.decode(reinterpret_cast<const unsigned char*>(s.data()), s.size(), max);
    }
};

std::string J2k::fixtures;

TEST_F(J2k, KnownStreamsDecodeToTheirIntegers) {
    for (const char* name : {"j2k_known", "j2k_row"}) {
        SCOPED_TRACE(name);
        const Known k = known(name);
        if (std::string(name) == "j2k_row" && k.stream.empty()) GTEST_SKIP() << "no reduced Gaussian JPEG sample";
        ASSERT_EQ(static_cast<long>(k.ints.size()), static_cast<long>(k.width) * k.height);
        J2kImage img;
        ASSERT_TRUE(decode(img, k.stream));
        EXPECT_EQ(img.x0(), 0);
        EXPECT_EQ(img.y0(), 0);
        ASSERT_EQ(img.width(), k.width);
        ASSERT_EQ(img.height(), k.height);
        EXPECT_EQ(std::vector<int32_t>(img.samples(), img.samples() + k.ints.size()), k.ints);
        // The matrix read by row and column.
        const int r = k.height - 1, c = k.width / 2;
        EXPECT_EQ(img.get(r, c), k.ints[static_cast<size_t>(r) * k.width + c]);
    }
    const Known row = known("j2k_row");
    if (!row.stream.empty()) {
        EXPECT_EQ(row.width, 6114);
        EXPECT_EQ(row.height, 1);
    }
}

TEST_F(J2k, DamagedStreamsFailSilentlyAndReleaseEverything) {
    const std::string good = known("j2k_known").stream;
    ASSERT_GT(good.size(), 100u);
    std::string huge = good;
    // The image size in the SIZ marker (octets 7 to 14) made enormous.
    huge.replace(6, 8, std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff", 8));
    std::string flipped = good;
    for (size_t i = 50; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    struct Case {
        const char* what;
        std::string stream;
        long max;
    };
    const Case cases[] = {
        {"empty", "", 1000},
        {"garbage", std::string(200, '\x33'), 1000},
        {"text", "GRIB 7777 not an image at all", 1000},
        {"cut in the main header", good.substr(0, 20), 1000},
        {"cut in the tile", good.substr(0, good.size() / 2), 1000},
        {"end marker missing", good.substr(0, good.size() - 2), 1000},
        {"image larger than allowed", good, 143},
        {"enormous image", huge, 1L << 24},
        {"coded data flipped", flipped, 1000},
    };
    MESS_set(0, 192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        J2kImage img;
        // A good image first: a failed decode leaves nothing of it.
        ASSERT_TRUE(decode(img, good));
        CaptureStdout();
        CaptureStderr();
        const bool ok = decode(img, c.stream, c.max);
        const std::string out = GetCapturedStdout() + GetCapturedStderr();
        if (std::string(c.what) == "coded data flipped" && ok) {
            // Flipped coded data may still decode: then to a whole image.
            EXPECT_EQ(img.width() * img.height(), 144);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(img.width(), 0);
        EXPECT_EQ(img.height(), 0);
        EXPECT_EQ(img.samples(), nullptr);
        EXPECT_EQ(out, "") << "the codec's messages reached the terminal";
    }
    // At the trace level the codec's messages are shown.
    MESS_set(1, M_DEBUG_D);
    J2kImage img;
    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(decode(img, good.substr(0, 20)));
    const std::string out = GetCapturedStdout() + GetCapturedStderr();
    EXPECT_NE(out.find("JPEG 2000: "), std::string::npos) << out;
}

}  // namespace

namespace {

// A large real field decoded on several threads gives the samples of one
// thread, and a large stream cut short still fails cleanly with threads.
TEST(J2kThreads, LargeImageSameOnEveryThreadCount) {
    EXPECT_EQ(J2kImage::threads(3447), 1) << "a small image is decoded on one thread";
    const int n = J2kImage::threads(1126500);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 8);
    const std::string file = zor_test::realdata() + "/grib/gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2";
    if (!zor_test::exists(file)) GTEST_SKIP() << "no " << file;
    const std::string b = slurp_bin(file);
    // The code stream fills the data section, whose length precedes it.
    const size_t at = b.find("\xff\x4f\xff\x51");
    ASSERT_TRUE(at != std::string::npos && at >= 5);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at - 5);
    const size_t len = (size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3]) - 5;
    ASSERT_LE(at + len, b.size());
    const auto* s = reinterpret_cast<const unsigned char*>(b.data() + at);
    J2kImage many, one, cut;
    ASSERT_TRUE(many.decode(s, len, 1L << 24));
    EXPECT_FALSE(cut.decode(s, len / 2, 1L << 24));
    EXPECT_EQ(cut.samples(), nullptr);
    setenv("OPJ_NUM_THREADS", "1", 1);
    EXPECT_EQ(J2kImage::threads(1126500), 0) << "the library's own setting wins";
    const bool ok = one.decode(s, len, 1L << 24);
    unsetenv("OPJ_NUM_THREADS");
    ASSERT_TRUE(ok);
    ASSERT_EQ(many.width() * many.height(), 1126500);
    ASSERT_EQ(one.width(), many.width());
    ASSERT_EQ(one.height(), many.height());
    EXPECT_TRUE(std::equal(one.samples(), one.samples() + 1126500, many.samples()));
}

// The threads follow the processors the process may run on, not the
// machine's: held to k of them, a large image takes k threads.
TEST(J2kThreads, NoMoreThreadsThanUsableProcessors) {
    if (std::getenv("OPJ_NUM_THREADS") != nullptr) GTEST_SKIP() << "OPJ_NUM_THREADS is set";
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    for (size_t k : {1, 2, 3}) {
        if (k > cpus.size()) break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < k; i++) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const int n = J2kImage::threads(1126500);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(n, static_cast<int>(k)) << "held to " << k << " processors";
    }
}

}  // namespace
