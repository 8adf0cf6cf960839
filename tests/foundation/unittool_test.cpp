// Unit conversion: prefixes, the installed rule file, the one-entry cache,
// and the "name (units)" label helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "foundation/unittool.h"
#include "foundation/unittool_internal.h"
#include "tests/common/test_util.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

class UnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        dir_ = zor_test::make_temp_dir("zor_unit_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ZOR_reset_all();
    }
    void use_installed_rules() { RES_put("file_path", ZOR_SOURCE_DIR "/etc"); }
    void use_own_rules(const std::string& text) {
        std::ofstream(dir_ + "/units.lup") << text;
        RES_put("file_path", dir_.c_str());
    }
    std::string dir_;
};

struct Cvt {
    float value;
    const char* in;
    const char* out;
    float want;
};

TEST_F(UnitTest, ConvertsByPrefixesAndInstalledRules) {
    use_installed_rules();
    const Cvt cases[] = {
        // settled before any prefix or rule
        {-9999, "K", "F", -9999},
        {5, "m", "M", 5},
        {5, "m", "", 5},
        {7, "m_s-1", "m s-1", 7},
        // prefixes alone
        {1500, "100 Pa", "Pa", 150000},
        {3, "m", "10^3 m", 0.003f},
        {2, "-K", "K", -2},
        {2e-5f, "1/s", "10^-5 /s", 2},
        {15, "100ft", "ft", 1500},
        // rules, with and without prefixes
        {300, "K", "F", 80.33f},
        {300, "K", "C", 26.85f},
        {-40, "C", "F", -40},
        {80.33f, "F", "K", 300},
        {10, "m/s", "knt", 19.43844f},
        {60, "mph", "km/h", 96.56064f},
        {36, "km/h", "m/s", 10},
        {1013.25f, "hPa", "in_Hg", 29.92126f},
        {29.92f, "in Hg", "mb", 1013.208f},
        {1013, "mb", "Pa", 101300},
        {15, "100ft", "m", 457.2f},
        {1, "mi", "km", 1.609344f},
        {1, "10^-3 km", "m", 1},
        {1, "in", "mm", 25.4f},
        // geopotential metres are metres
        {5500, "gpm", "m", 5500},
        {1500, "m", "gpm", 1500},
        {1000, "gpm", "ft", 3280.84f},
        {5.5f, "km", "gpm", 5500},
        {50, "%", "fraction", 0.5f},
        {0.25f, "fraction", "%", 25},
    };
    for (const Cvt& c : cases) {
        float got = UNIT_cvt(c.value, c.in, c.out);
        EXPECT_NEAR(got, c.want, std::fabs(c.want) * 2e-6f + 1e-6f) << c.value << " " << c.in << " -> " << c.out;
    }
    // The freezing point and -40 convert exactly: no "-0" for 32 F.
    const Cvt exact[] = {{32, "F", "C", 0}, {-40, "F", "C", -40}, {50, "F", "C", 10}, {0, "C", "F", 32}};
    for (const Cvt& c : exact) {
        const float got = UNIT_cvt(c.value, c.in, c.out);
        EXPECT_EQ(got, c.want) << c.value << " " << c.in << " -> " << c.out;
        if (c.want == 0) {
            EXPECT_FALSE(std::signbit(got)) << c.value << " " << c.in << " -> " << c.out;
        }
    }
}

TEST_F(UnitTest, MissingRuleFileWarnsOnceAndGivesMissing) {
    RES_put("file_path", dir_.c_str());  // no units.lup there
    CaptureStderr();
    float a = UNIT_cvt(300, "K", "F");
    float b = UNIT_cvt(301, "K", "F");
    std::string err = GetCapturedStderr();
    EXPECT_EQ(a, -9999.0f);
    EXPECT_EQ(b, -9999.0f);
    EXPECT_EQ(count_of(err, "Unable to open units file: " + dir_ + "/units.lup"), 1) << err;
    // Prefix-only pairs never need the file.
    EXPECT_FLOAT_EQ(UNIT_cvt(1500, "100 Pa", "Pa"), 150000.0f);
}

TEST_F(UnitTest, UnrelatedPairWarnsAndGivesMissing) {
    use_installed_rules();
    CaptureStderr();
    float a = UNIT_cvt(10, "K", "m/s");
    float b = UNIT_cvt(20, "K", "m/s");
    float c = UNIT_cvt(1, "", "m");
    std::string err = GetCapturedStderr();
    EXPECT_EQ(a, -9999.0f);
    EXPECT_EQ(b, -9999.0f);
    EXPECT_EQ(c, -9999.0f);
    EXPECT_EQ(count_of(err, "No conversion from K to m/s"), 1) << err;
    EXPECT_EQ(count_of(err, "No conversion from  to m"), 1) << err;
    // A zero output factor cannot be divided out.
    EXPECT_EQ(UNIT_cvt(1, "m", "0 m"), -9999.0f);
}

// Whether a pair converts is what UNIT_cvt does with it, told without a
// message; a unit is spelt as the rule file spells its name.
TEST_F(UnitTest, KnowsWhatConvertsAndSpellsUnitsAsTheTable) {
    use_installed_rules();
    const struct {
        const char* in;
        const char* out;
    } pairs[] = {{"F", "c"}, {"F", "Q"}, {"K", "m/s"}, {"", "m"}, {"m", ""}, {"100 Pa", "pa"},
                 {"m", "0 m"}, {"in_hg", "MB"}, {"knt", "MPH"}, {"dF", "C"}};
    for (const auto& p : pairs) {
        CaptureStderr();
        const int says = UNIT_converts(p.in, p.out);
        EXPECT_EQ(GetCapturedStderr(), "") << p.in << " -> " << p.out;
        CaptureStderr();
        const bool does = UNIT_cvt(1, p.in, p.out) != -9999.0f;
        GetCapturedStderr();
        EXPECT_EQ(says, does ? 1 : 0) << p.in << " -> " << p.out;
    }
    const std::pair<const char*, const char*> spelt[] = {
        {"c", "C"},           {"f", "F"},         {"k", "K"},       {"KNT", "knt"},  {"100 pa", "100 Pa"},
        {"in hg", "in Hg"},   {"in_hg", "in_Hg"}, {"-k", "-K"},     {"Q", "Q"},      {"10^-5 /s", "10^-5 /s"},
        {"", ""},             {"HPA", "hPa"},     {"Mb", "mb"},
    };
    for (const auto& [in, want] : spelt) {
        char out[UNIT_LEN] = "junk";
        EXPECT_EQ(UNIT_spell(in, out), 0);
        EXPECT_STREQ(out, want) << in;
    }
    // Without a rule file, units are kept as they are and nothing is known
    // to convert but by the prefixes.
    RES_put("file_path", dir_.c_str());
    char out[UNIT_LEN] = "";
    UNIT_spell("c", out);
    EXPECT_STREQ(out, "c");
    EXPECT_EQ(UNIT_converts("F", "C"), -1);
    EXPECT_EQ(UNIT_converts("100 Pa", "Pa"), 1);
}

// Comments, offset-only and scale-only rules, and words far longer than any
// unit name in an odd rule file.
TEST_F(UnitTest, ReadsRuleFileFormat) {
    std::string longword(300, 'x');
    use_own_rules("# comment K F *9 offsets and scales\n"
                  "K C -273.15\n"
                  "  #  K F *9\n" +
                  longword + " " + longword + " *" + longword +
                  "\n"
                  "A B +5\n"
                  "X Y *2\n"
                  "deg_K deg_C -273.15\n"
                  "X Z\n");
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f);
    EXPECT_FLOAT_EQ(UNIT_cvt(1, "A", "B"), 6.0f);
    EXPECT_FLOAT_EQ(UNIT_cvt(3, "x", "y"), 6.0f);
    EXPECT_FLOAT_EQ(UNIT_cvt(3, "10 X", "Y"), 60.0f);
    EXPECT_NEAR(UNIT_cvt(300, "deg K", "deg_C"), 26.85f, 1e-4f);
    CaptureStderr();
    EXPECT_EQ(UNIT_cvt(1, "K", "F"), -9999.0f) << "a rule inside a comment is not used";
    EXPECT_EQ(UNIT_cvt(1, "X", "Z"), -9999.0f) << "an incomplete last group is no rule";
    GetCapturedStderr();
}

// The cache keeps the last pair that went through the file: prefix-only
// conversions of other pairs leave it alone, and only a pair that misses it
// reads the file again.
TEST_F(UnitTest, CacheHoldsLastRulePair) {
    use_own_rules("K C -273.15\nA B *2\n");
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f);

    use_own_rules("K C -100\nA B *2\n");
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f) << "served from the cache";
    EXPECT_FLOAT_EQ(UNIT_cvt(3, "m", "10^3 m"), 0.003f);
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f) << "prefix-only pair kept the cache";

    EXPECT_FLOAT_EQ(UNIT_cvt(1, "A", "B"), 2.0f);
    EXPECT_FLOAT_EQ(UNIT_cvt(300, "K", "C"), 200.0f) << "missed the cache, read the new file";

    // The cache key is the unit text with blanks for underscores, so both
    // spellings hit it even after the file is gone.
    EXPECT_FLOAT_EQ(UNIT_cvt(300, "K", "C"), 200.0f);
    use_own_rules("in_Hg mb *33.8639\n");
    EXPECT_NEAR(UNIT_cvt(1, "in_Hg", "mb"), 33.8639f, 1e-4f);
    std::filesystem::remove(dir_ + "/units.lup");
    EXPECT_NEAR(UNIT_cvt(2, "in Hg", "MB"), 67.7278f, 1e-3f);
}

TEST_F(UnitTest, ScaleWritesFactorNameAndSuffix) {
    struct {
        const char* in;
        float scale;
        const char* mstr;
        const char* want;
    } cases[] = {
        {"K", 1e-10f, "/m^2", "1e-10 K/m^2"},
        {"10^3 m", 2, "", "2e+03 m"},
        {"10^3 m", 2, "/s", "2e+03 m/s"},
        {"2.5 K", 1, "", "2e+00 K"},
        {"-K", 1, nullptr, "-1e+00 K"},
        // A Laplacian of precipitable water keeps both powers of m.
        {"kg/m^2", 1e-10f, "/m^2", "1e-10 kg/m^2/m^2"},
        {"kg/m^2/s", 1e-10f, "/m^2", "1e-10 kg/m^2/s/m^2"},
    };
    for (const auto& c : cases) {
        char out[UNIT_LEN] = "";
        EXPECT_EQ(UNIT_scale(c.in, c.scale, c.mstr, out), 0);
        EXPECT_STREQ(out, c.want) << c.in;
    }
    // A result longer than a unit field is refused whole, with a warning:
    // cut, it would name another unit.
    char out[UNIT_LEN + 8];
    std::memset(out, '#', sizeof out);
    CaptureStderr();
    EXPECT_EQ(UNIT_scale("1e-10 kg/m^2/s/m^2/m^2/m^2/m^2/m^2/m^2", 1e-10f, "/m^2", out), -1);
    std::string err = GetCapturedStderr();
    EXPECT_STREQ(out, "");
    EXPECT_EQ(out[UNIT_LEN], '#');
    EXPECT_NE(err.find("too long"), std::string::npos);
}

TEST_F(UnitTest, ParseAndChangeLabels) {
    struct {
        const char* label;
        const char* var;
        const char* units;
    } cases[] = {
        {"Temperature   (K)", "Temperature", "K"},
        {"Height", "Height", ""},
        {"(K)", "", ""},
        {"", "", ""},
        {"Wind (m/s", "Wind", "m/s"},
        {"Rain () mm", "Rain", ""},
        {"Dew point (F) (C)", "Dew point", "F"},
    };
    for (const auto& c : cases) {
        char var[UNIT_NAME_LEN] = "junk";
        char units[UNIT_LEN] = "junk";
        EXPECT_EQ(UNIT_parse(c.label, var, units), 0);
        EXPECT_STREQ(var, c.var) << c.label;
        EXPECT_STREQ(units, c.units) << c.label;
    }

    char label[UNIT_LABEL_LEN] = "Height (m)";
    EXPECT_EQ(UNIT_change(label, "ft"), 0);
    EXPECT_STREQ(label, "Height (ft)");
    std::strcpy(label, "Pressure");
    UNIT_change(label, "100 Pa");
    EXPECT_STREQ(label, "Pressure (100 Pa)");

    // Names and units longer than their fields are cut, not overflowed.
    std::string name(UNIT_NAME_LEN + 20, 'n');
    std::string longlabel = name + " (" + std::string(UNIT_LEN + 10, 'u') + ")";
    char var[UNIT_NAME_LEN + 4];
    char units[UNIT_LEN + 4];
    std::memset(var, '#', sizeof var);
    std::memset(units, '#', sizeof units);
    CaptureStderr();
    UNIT_parse(longlabel.c_str(), var, units);
    std::strcpy(label, "Height (m)");
    UNIT_change(label, std::string(UNIT_LEN + 10, 'u').c_str());
    GetCapturedStderr();
    EXPECT_EQ(std::string(var), std::string(UNIT_NAME_LEN - 1, 'n'));
    EXPECT_EQ(var[UNIT_NAME_LEN], '#');
    EXPECT_EQ(std::string(units), std::string(UNIT_LEN - 1, 'u'));
    EXPECT_EQ(units[UNIT_LEN], '#');
    EXPECT_EQ(std::string(label), "Height (" + std::string(UNIT_LEN - 1, 'u') + ")");
}

}  // namespace
