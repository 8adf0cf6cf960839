// Surface reports: clearing and validation, value texts, merging, the cloud
// summary and synoptic codes, and the printed layouts checked against
// golden texts of three realistic reports (a summer thunderstorm, a winter
// IFR case and a calm clear night).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "variables/sfc_tool.h"
#include "variables/sfc_tool_internal.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

namespace {

// Marks a value that was not reported, in the float fields. The integer fields hold the same
// number, so the tests compare those with the plain -9999. Float represents it exactly, which is
// why EXPECT_EQ can be used on it without a tolerance.
constexpr float M = -9999.0f;
// The level the tests print at. It shares no bits with the mask 0xF0000 that
// DispatchByTypeAndLevel switches off, so that test can silence 0x10000 and still get its header
// through this level.
constexpr M_type kOut = 0xF000;

// Starting point of the test records. The local record holds indeterminate bytes until
// SFC_initialize has run, so a test sets only the fields it is about and can rely on the others
// being missing.
SFC_report blank()
{
    SFC_report r;
    SFC_initialize(&r);
    return r;
}

// Afternoon thunderstorm on the plains: heavy rain, gusts, a low ceiling.
SFC_report storm()
{
    // The golden texts are traced from these values, so a change here means changing the expected
    // text in each golden test that prints this report. The fields not set, such as min_t and
    // ptend, matter as well: they produce the blank columns and the omitted lines of those
    // layouts.
    SFC_report r = blank();
    std::strcpy(r.id, "KOKC");
    r.type = 1;
    r.wmo = 72353;
    r.lat = 35.39f;
    r.lon = -97.6f;
    r.elev = 397;
    r.time = 2153;
    r.t = 88;
    r.td = 72;
    r.w_dir = 270;
    r.w_spd = 25;
    r.w_gust = 42;
    r.alt = 29.85f;
    r.pmb = 1010.4f;
    r.vis = 1.5f;
    std::strcpy(r.weather, "TRW+");
    r.num_cld = 2;
    r.cld_cover[0] = 'B';
    r.cld_height[0] = 1800;
    r.cld_cover[1] = 'O';
    r.cld_height[1] = 5000;
    r.rain6 = 0.85f;
    r.rain24 = 1.2f;
    r.max_t = 95;
    std::strcpy(r.comment, "TSB38 FRQ LTGCG");
    return r;
}

// Winter snow with low cloud and poor visibility, reported as METAR groups.
SFC_report winter()
{
    // Leaves wmo, lat, lon, elev and comment unset, so the report text must drop their lines. The
    // leading '!' of the weather is kept by the compact table and dropped by the long one, which
    // prints "+SN"; the report text turns the whole group into "heavy snow".
    SFC_report r = blank();
    std::strcpy(r.id, "KBOS");
    r.type = 3;
    r.time = 1154;
    r.t = 28;
    r.td = 25;
    r.w_dir = 40;
    r.w_spd = 18;
    r.alt = 29.62f;
    r.pmb = 1003.1f;
    r.vis = 0.5f;
    std::strcpy(r.weather, "!+SN");
    r.num_cld = 2;
    r.cld_cover[0] = 'B';
    r.cld_height[0] = 400;
    r.cld_cover[1] = 'O';
    r.cld_height[1] = 1200;
    r.rain6 = 0.45f;
    r.scover = 6;
    r.min_t = 22;
    r.cld_type[0] = '7';
    r.cld_type[1] = '/';
    r.cld_type[2] = '/';
    return r;
}

// Calm clear night, no sea-level pressure.
SFC_report night()
{
    // Sets both wind values to 0, which is a report of calm and must stay distinct from a missing
    // wind. The single layer 'C' has no height, and pmb stays missing, so the short table shows
    // dashes for both while still printing CLR.
    SFC_report r = blank();
    std::strcpy(r.id, "KDEN");
    r.type = 1;
    r.time = 953;
    r.t = 41;
    r.td = 18;
    r.w_dir = 0;
    r.w_spd = 0;
    r.alt = 30.12f;
    r.vis = 10;
    r.num_cld = 1;
    r.cld_cover[0] = 'C';
    r.min6_t = 35;
    return r;
}

// Print type, dash mode, metric mode, resources and message levels are state outside the records,
// so the fixture resets before and after each test. DispatchByTypeAndLevel, for one, expects the
// resource `variable` to be absent at its start. file_path is put after the reset so that it is in
// place when the test body runs.
class SfcTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        ZOR_reset_all();
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    }
    // Everything printed (both streams) while `f` runs.
    static std::string out(const std::function<void()>& f)
    {
        // Standard output comes first in the result and standard error after it, whatever order
        // they were written in. Google Test allows one capture per stream at a time, so `f` must
        // not start a capture of its own.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        std::string o = testing::internal::GetCapturedStdout();
        return o + testing::internal::GetCapturedStderr();
    }
    // What a table prints on standard output (warnings aside).
    static std::string table(int type, std::initializer_list<SFC_report> reps)
    {
        SFC_set_print(type);
        testing::internal::CaptureStdout();
        // A null record asks for the heading of the chosen layout; the records then follow in list
        // order. Standard error is not captured here, so a warning cannot upset the comparison
        // with a golden text.
        SFC_print_line(kOut, nullptr);
        for (const SFC_report& r : reps) SFC_print_line(kOut, &r);
        return testing::internal::GetCapturedStdout();
    }
    // Prints one record without a heading. Unlike table(), it returns standard error as well, so a
    // search for "9999" in the result covers the warnings too.
    static std::string line(int type, const SFC_report& r)
    {
        SFC_set_print(type);
        return out([&] { SFC_print_line(kOut, &r); });
    }
};

// ---- record and validation ----

TEST_F(SfcTest, ClearedRecordIsMissingEverywhereAndValid)
{
    SFC_report r;
    // The byte pattern makes the checks below meaningful: a field that SFC_initialize skipped
    // would hold neither the missing value nor a blank, whereas fresh stack memory might happen to
    // be zero.
    std::memset(&r, 0x5A, sizeof r);
    ASSERT_EQ(SFC_initialize(&r), 0);
    EXPECT_STREQ(r.id, "");
    EXPECT_STREQ(r.weather, " ");
    EXPECT_EQ(r.cld_cover[4], ' ');
    EXPECT_EQ(r.cld_low, ' ');
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.num_cld, 0);
    EXPECT_EQ(r.wmo, -9999);
    EXPECT_EQ(r.rain_per, -9999);
    EXPECT_EQ(r.cld_height[4], M);
    EXPECT_EQ(r.wav_hgt, M);
    // Validation replaces bad values by the missing value, so on a cleared record it has to be a
    // no-op. Comparing the bytes of the whole record covers the fields that are not named above.
    SFC_report v = r;
    SFC_check_valid(&v, 0);
    EXPECT_EQ(std::memcmp(&r, &v, sizeof r), 0);
}

TEST_F(SfcTest, EveryValidatedFieldKeepsItsBounds)
{
    // Pointers to members let one loop drive all these fields. Each row gives the lowest and
    // highest value that must survive SFC_check_valid. A new float range in the validation needs a
    // row here to be covered.
    struct { const char* name; float SFC_report::*field; float lo, hi; } floats[] = {
        {"t", &SFC_report::t, -100, 150},          {"td", &SFC_report::td, -100, 150},
        {"pmb", &SFC_report::pmb, 900, 1150},      {"alt", &SFC_report::alt, 26, 33},
        {"w_dir", &SFC_report::w_dir, 0, 360},     {"w_spd", &SFC_report::w_spd, 0, 100},
        {"w_gust", &SFC_report::w_gust, 0, 150},   {"vis", &SFC_report::vis, 0, 150},
        {"ptend", &SFC_report::ptend, -10, 10},    {"rain3", &SFC_report::rain3, 0, 10},
        {"rain6", &SFC_report::rain6, 0, 15},      {"rain12", &SFC_report::rain12, 0, 20},
        {"rain24", &SFC_report::rain24, 0, 20},    {"max_t", &SFC_report::max_t, -100, 150},
        {"min_t", &SFC_report::min_t, -100, 150},  {"max6_t", &SFC_report::max6_t, -100, 150},
        {"min6_t", &SFC_report::min6_t, -100, 150}, {"scover", &SFC_report::scover, -100, 150},
        {"solar", &SFC_report::solar, -100, 150},  {"sst", &SFC_report::sst, -100, 150},
        {"wav_per", &SFC_report::wav_per, 0, 10},  {"wav_hgt", &SFC_report::wav_hgt, 0, 20}};
    for (auto& f : floats) {
        // Both bounds are inclusive. One field is set at a time, so rules that tie two fields
        // together stay out of play: td can be tested at 150 because t is missing and there is
        // nothing to limit it.
        for (float v : {f.lo, f.hi, (f.lo + f.hi) / 2}) {
            SFC_report r = blank();
            r.*f.field = v;
            SFC_check_valid(&r, 0);
            EXPECT_EQ(r.*f.field, v) << f.name << " " << v;
        }
        // Out of range, and values that are not finite.
        for (float v : {f.lo - 0.01f, f.hi + 0.01f, std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
            // The step of 0.01 is large enough to survive float rounding even at 1150, where
            // neighbouring floats lie about 0.0001 apart. A NaN compares false with both bounds,
            // so a check that only asked "below lo or above hi" would let it through.
            SFC_report r = blank();
            r.*f.field = v;
            SFC_check_valid(&r, 0);
            EXPECT_EQ(r.*f.field, M) << f.name << " " << v;
        }
    }
    // num_cld stays 0 in these records, so the height check has to cover all the layers and not
    // just the reported ones. 35000 feet is kept and 35001 becomes missing.
    for (int i = 0; i < SFC_NUM_CLD; ++i) {
        SFC_report r = blank();
        r.cld_height[i] = 35000;
        SFC_check_valid(&r, 0);
        EXPECT_EQ(r.cld_height[i], 35000);
        r.cld_height[i] = 35001;
        SFC_check_valid(&r, 0);
        EXPECT_EQ(r.cld_height[i], M) << i;
    }
    SFC_report r = blank();
    // The pressure tendency type is an integer code with 9 as its highest value. Below zero it
    // becomes the integer missing value; the step above, 10, is among the cases of
    // ValidationRanges.
    r.ptend_t = 9;
    SFC_check_valid(&r, 0);
    EXPECT_EQ(r.ptend_t, 9);
    r.ptend_t = -1;
    SFC_check_valid(&r, 0);
    EXPECT_EQ(r.ptend_t, -9999);
}

TEST_F(SfcTest, ValidationRanges)
{
    using Set = std::function<void(SFC_report&)>;
    using Get = std::function<float(const SFC_report&)>;
    // `set` fills a cleared record and `get` reads back the one value of interest. `get` returns
    // float so that integer fields such as time fit the same table; the numbers used here convert
    // exactly.
    struct Case { const char* what; Set set; Get get; float expect; };
    Case cases[] = {
        {"time 2400", [](SFC_report& r) { r.time = 2400; }, [](const SFC_report& r) { return float(r.time); }, 2400},
        {"time 2401", [](SFC_report& r) { r.time = 2401; }, [](const SFC_report& r) { return float(r.time); }, M},
        {"time -1", [](SFC_report& r) { r.time = -1; }, [](const SFC_report& r) { return float(r.time); }, M},
        {"w_dir 0", [](SFC_report& r) { r.w_dir = 0; }, [](const SFC_report& r) { return r.w_dir; }, 0},
        {"w_dir 360", [](SFC_report& r) { r.w_dir = 360; }, [](const SFC_report& r) { return r.w_dir; }, 360},
        {"w_dir 361", [](SFC_report& r) { r.w_dir = 361; }, [](const SFC_report& r) { return r.w_dir; }, M},
        {"pmb 899.9", [](SFC_report& r) { r.pmb = 899.9f; }, [](const SFC_report& r) { return r.pmb; }, M},
        {"alt 33", [](SFC_report& r) { r.alt = 33.0f; }, [](const SFC_report& r) { return r.alt; }, 33.0f},
        {"alt 33.01", [](SFC_report& r) { r.alt = 33.01f; }, [](const SFC_report& r) { return r.alt; }, M},
        {"cloud 4", [](SFC_report& r) { r.num_cld = 1; r.cld_height[3] = 40000; },
         [](const SFC_report& r) { return r.cld_height[3]; }, M},
        {"ptend_t 10", [](SFC_report& r) { r.ptend_t = 10; }, [](const SFC_report& r) { return float(r.ptend_t); }, M},
        {"rain6 15", [](SFC_report& r) { r.rain6 = 15; }, [](const SFC_report& r) { return r.rain6; }, 15},
        {"rain3 10.5", [](SFC_report& r) { r.rain3 = 10.5f; }, [](const SFC_report& r) { return r.rain3; }, M},
        {"rain1 untested", [](SFC_report& r) { r.rain1 = 99; }, [](const SFC_report& r) { return r.rain1; }, 99},
        {"wav_hgt 21", [](SFC_report& r) { r.wav_hgt = 21; }, [](const SFC_report& r) { return r.wav_hgt; }, M},
        {"min6_t -101", [](SFC_report& r) { r.min6_t = -101; }, [](const SFC_report& r) { return r.min6_t; }, M},
        // Dew point against temperature.
        {"td above t", [](SFC_report& r) { r.t = 70; r.td = 75; }, [](const SFC_report& r) { return r.td; }, 70},
        {"td equal t", [](SFC_report& r) { r.t = 70; r.td = 70; }, [](const SFC_report& r) { return r.td; }, 70},
        {"td without t", [](SFC_report& r) { r.td = 70; }, [](const SFC_report& r) { return r.td; }, 70},
        {"td out of range", [](SFC_report& r) { r.t = 70; r.td = 151; }, [](const SFC_report& r) { return r.td; }, M},
    };
    // For the dew point the range is judged before the comparison with temperature. With t = 70, a
    // td of 75 is in range and is lowered to 70, but a td of 151 becomes missing and is not
    // lowered. Without a temperature, td stays as it is.
    for (auto& c : cases) {
        SFC_report r = blank();
        c.set(r);
        SFC_check_valid(&r, 0);
        EXPECT_EQ(c.get(r), c.expect) << c.what;
    }
}

TEST_F(SfcTest, ValueTexts)
{
    // SFC_set_print_str is not told the buffer size, so a caller has to provide SFC_PRINT_STR_LEN
    // characters. A missing value gives an empty text. A format without a percent sign, "5.1",
    // falls back to a whole number four wide: 12.345 becomes "  12".
    char buf[SFC_PRINT_STR_LEN];
    SFC_set_print_str(M, "F", "", "%5.1f", buf);
    EXPECT_STREQ(buf, "");
    SFC_set_print_str(12.345f, "F", "", "%5.1f", buf);
    EXPECT_STREQ(buf, " 12.3");
    SFC_set_print_str(12.345f, "F", "", "5.1", buf);
    EXPECT_STREQ(buf, "  12");
    // The third argument is the wanted unit, and an empty one means no conversion. 50 F gives (50
    // - 32) * 5 / 9 = 10.0 C.
    SFC_set_print_str(50, "F", "C", "%5.1f", buf);
    EXPECT_STREQ(buf, " 10.0");
    SFC_set_print_str(50, "F", "parsecs", "%5.1f", buf);
    EXPECT_STREQ(buf, "") << "units that do not convert leave no value";

    // Formats that would read something other than one number are refused.
    for (const char* bad : {"%s", "%d", "%n", "%5.1f %s", "%f%f", "%*f", "%", "%Lf", "%hf"}) {
        // One double is passed to the format, so %s, %d or %Lf would read an argument of the wrong
        // type, %*f and a second conversion would read one that is not there, and %n would write
        // to memory. The value still prints, in the default form four wide.
        std::string o = out([&] { SFC_set_print_str(7.0f, "F", "", bad, buf); });
        EXPECT_STREQ(buf, "   7") << bad;
        EXPECT_NE(o.find("does not print one number"), std::string::npos) << bad;
    }
    // A doubled percent sign prints a literal one and takes no argument, so it must not be counted
    // as a second conversion.
    SFC_set_print_str(7.0f, "F", "", "%6.2e%%", buf);
    EXPECT_STREQ(buf, "7.00e+00%");
    // A wide format stays inside the buffer.
    SFC_set_print_str(1.0f, "F", "", "%200.1f", buf);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(SFC_PRINT_STR_LEN - 1));
    // Widths and precisions of up to three digits are accepted and the result is cut to the
    // buffer. The fourth digit makes the difference: %1000.1f and %5.1000f are refused below.
    SFC_set_print_str(1.0f, "F", "", "%999.999f", buf);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(SFC_PRINT_STR_LEN - 1));
    // Widths and precisions of more digits used to have the whole text
    // built (up to gigabytes) before it was cut; they are refused.
    for (const char* huge : {"%.999999999f", "%2147483647f", "%1000.1f", "%5.1000f"}) {
        std::string o = out([&] { SFC_set_print_str(7.0f, "F", "", huge, buf); });
        EXPECT_STREQ(buf, "   7") << huge;
        EXPECT_NE(o.find("does not print one number"), std::string::npos) << huge;
    }

    // Changes the text of a missing value from empty to " -". The setting is global and lasts
    // until the fixture resets it, so it comes last in this test.
    SFC_set_miss_dash();
    SFC_set_print_str(M, "F", "", "%5.1f", buf);
    EXPECT_STREQ(buf, " -");
}

TEST_F(SfcTest, InputKindFromInFile)
{
    // With in_file absent the call still returns 1 and leaves the flag alone. The flag is given
    // the missing value first, so that an unwanted write would show.
    FLAG_set(FL_grid_kind, -9999);
    EXPECT_EQ(SFC_set_in_file(), 1);
    EXPECT_EQ(FLAG_get(FL_grid_kind), -9999);
    RES_put("in_file", "CDF");
    EXPECT_EQ(SFC_set_in_file(), 1);
    EXPECT_EQ(FLAG_get(FL_grid_kind), 12);
    char conv[FILE_NAME_CONV_LEN];
    FILE_get_name_conv(conv);
    EXPECT_NE(std::string(conv).find("%D/%y%m%d%h.sfc"), std::string::npos) << conv;
    RES_put("in_file", "zor,sao,cdfx");
    EXPECT_EQ(SFC_set_in_file(), 1);
    EXPECT_EQ(FLAG_get(FL_grid_kind), 12) << "a later kind replaces an earlier one";
    // The words of in_file are taken from left to right, and a word starting with '@' carries a
    // file name convention instead of a kind. Here zor gives kind 3 and the text after '@' becomes
    // the convention.
    RES_put("in_file", "zor,@%y%m%d.syn");
    EXPECT_EQ(SFC_set_in_file(), 1);
    EXPECT_EQ(FLAG_get(FL_grid_kind), 3);
    FILE_get_name_conv(conv);
    EXPECT_NE(std::string(conv).find(" %y%m%d.syn"), std::string::npos) << "a later convention replaces sfc_cvt";
}

// ---- comparing and merging ----

TEST_F(SfcTest, Compare)
{
    SFC_report a = blank(), b = blank();
    EXPECT_EQ(SFC_compare(&a, &b), 0);
    b.t = 50;
    EXPECT_EQ(SFC_compare(&a, &b), 0) << "a value on one side only is no difference";
    b.rain6 = 0.10f;
    EXPECT_EQ(SFC_compare(&a, &b), 10) << "except for precipitation amounts";

    a = storm();
    b = storm();
    EXPECT_EQ(SFC_compare(&a, &b), 0);
    a.type = 1;
    b.type = 2;
    b.t = 87;
    // The difference messages are switched on just around this call. The returned number can name
    // one difference only, while the printed text shows that the types and the temperatures were
    // both noticed.
    MESS_set(1, 0x8000000);
    std::string o = out([&] { EXPECT_EQ(SFC_compare(&a, &b), 1); });
    MESS_set(-1, 0x8000000);
    EXPECT_NE(o.find("Different types: 1 2\n"), std::string::npos) << o;
    EXPECT_NE(o.find("Different temperatures\n"), std::string::npos) << o;

    // b is rebuilt before each change so that one difference remains. The numbers match the levels
    // of SFC_update: clouds give 7, the level at which layers are merged below, and precipitation
    // gives 10, the level at which amounts are.
    b = storm();
    b.cld_cover[1] = 'B';
    EXPECT_EQ(SFC_compare(&a, &b), 7);
    b = storm();
    std::strcpy(b.comment, "other");
    EXPECT_EQ(SFC_compare(&a, &b), 16);
}

TEST_F(SfcTest, MergeByLevel)
{
    // Two cleared records: nothing changes or prints at any level.
    MESS_set(1, 0x8000000);
    // Messages are switched on for this loop, so an update or deletion reported for two missing
    // values would make the captured text non-empty even if the record itself came out unchanged.
    for (int lev : {0, 7, 16, 20}) {
        SFC_report a = blank(), b = blank();
        EXPECT_EQ(out([&] { SFC_update(&a, &b, lev); }), "");
        SFC_report c = blank();
        EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
    }

    // Remarks merge at every level up to 16 and at none above.
    MESS_set(-1, 0x8000000);
    SFC_report a = storm(), b = winter();
    // Level 0 is too low for the temperature, so a.t keeps 88, yet the remarks are considered. An
    // empty remark in the second report does not erase the first one; only a remark that is
    // present replaces it.
    SFC_update(&a, &b, 0);
    EXPECT_EQ(a.t, 88);
    EXPECT_STREQ(a.comment, "TSB38 FRQ LTGCG") << "the winter report has no remarks";
    std::strcpy(b.comment, "SNOW INCRG");
    SFC_update(&a, &b, 0);
    EXPECT_STREQ(a.comment, "SNOW INCRG");
    a = storm();
    SFC_update(&a, &b, 20);
    EXPECT_STREQ(a.comment, "TSB38 FRQ LTGCG");
    EXPECT_EQ(a.t, 28);
    EXPECT_STREQ(a.weather, "!+SN");
    EXPECT_EQ(a.scover, 6);
    EXPECT_EQ(a.cld_type[0], '7');
    EXPECT_EQ(a.max_t, 95) << "not reported by the second report";
}

TEST_F(SfcTest, MergeKeepsFlaggedTemperatures)
{
    // The first report keeps its temperatures in a single case: its own flag is set and that of
    // the second report is not. In the other three combinations t and td both come from the second
    // report.
    struct { int flag1, flag2; float t, td; } cases[] = {
        {1, 0, 71.6f, 50.0f}, {0, 1, 72, 51}, {1, 1, 72, 51}, {0, 0, 72, 51}};
    for (auto& c : cases) {
        SFC_report a = blank(), b = blank();
        a.flag = c.flag1;
        a.t = 71.6f;
        a.td = 50.0f;
        b.flag = c.flag2;
        b.t = 72;
        b.td = 51;
        SFC_update(&a, &b, 3);
        EXPECT_EQ(a.t, c.t) << c.flag1 << c.flag2;
        EXPECT_EQ(a.td, c.td) << c.flag1 << c.flag2;
    }
}

TEST_F(SfcTest, MergeWithdrawsAmountsAndSetsLayers)
{
    SFC_report a = blank(), b = blank();
    a.rain3 = 0.05f;
    a.rain24 = 0.50f;
    b.rain6 = 0.20f;
    // Work on a copy, because `a` is needed unchanged for the merge at level 10. Level 9 is just
    // below the one for precipitation, so no amount may move or be removed.
    SFC_report at9 = a;
    SFC_update(&at9, &b, 9);
    EXPECT_EQ(at9.rain3, 0.05f);
    EXPECT_EQ(at9.rain6, M);

    MESS_set(1, 0x8000000);
    // Precipitation is replaced as a set. The second report gives 6 hours only, so the 3 and 24
    // hour amounts of the first are withdrawn. The 12 hour amount is missing on both sides and
    // therefore causes no message.
    std::string o = out([&] { SFC_update(&a, &b, 10); });
    MESS_set(-1, 0x8000000);
    EXPECT_EQ(a.rain3, M);
    EXPECT_EQ(a.rain6, 0.20f);
    EXPECT_EQ(a.rain12, M);
    EXPECT_EQ(a.rain24, M);
    EXPECT_EQ(o, "Deleted 3 hr precip\nUpdated 6 hr precip\nDeleted 24 hr precip\n");

    // The second report has num_cld 0 but a cover in its first layer. The merge goes by the
    // covers: the old layers two and three no longer count and num_cld becomes 1.
    SFC_report c = storm(), d = blank();
    c.num_cld = 3;
    c.cld_cover[2] = 'O';
    c.cld_height[2] = 9000;
    d.cld_cover[0] = 'S';
    SFC_update(&c, &d, 7);
    EXPECT_EQ(c.num_cld, 1);
    EXPECT_EQ(c.cld_cover[0], 'S');
    EXPECT_EQ(c.cld_height[0], 1800) << "a height that is not reported stays";
}

// ---- cloud summary and synoptic codes ----

TEST_F(SfcTest, CloudSummary)
{
    struct L { char c; float h; };
    // In these cases the cover is that of the last layer, with the digit 8 turned into 'O', and
    // the height is that of the first ceiling layer or, without one, of the last layer. So B at
    // 800 under S at 2000 gives 'S' with 800. Lower case 'b' is no ceiling, which leaves S at
    // 2500.
    struct { std::initializer_list<L> layers; char cover; float height; int rc; } cases[] = {
        {{{'S', 1500}, {'B', 3000}, {'O', 5000}}, 'O', 3000, 0},
        {{{'B', 800}, {'S', 2000}}, 'S', 800, 0},
        {{{'S', 1500}, {'X', 800}}, 'X', 800, 0},
        {{{'C', M}, {'C', M}}, 'C', M, 0},
        {{{'b', 1200}, {'S', 2500}}, 'S', 2500, 0},
        {{{'F', 900}, {'4', 2500}, {'8', 4000}}, 'O', 2500, 0},
        {{{'7', 1200}}, '7', 1200, -1},
        {{}, ' ', M, -1},
    };
    for (auto& c : cases) {
        SFC_report r = blank();
        for (const L& l : c.layers) {
            r.cld_cover[r.num_cld] = l.c;
            r.cld_height[r.num_cld] = l.h;
            r.num_cld++;
        }
        // Neither start value is an expected result, so a call that returned without filling both
        // outputs would fail. They are filled even when the call returns -1.
        char cover = '?';
        float h = 0;
        EXPECT_EQ(WX_set_cloud(&r, &cover, &h), c.rc);
        EXPECT_EQ(cover, c.cover);
        EXPECT_EQ(h, c.height);
    }
    SFC_report r = storm();
    r.num_cld = 99;  // never read past the five layers
    char cover;
    float h;
    WX_set_cloud(&r, &cover, &h);
    EXPECT_EQ(cover, 'O') << "blank layers after the reported ones change nothing";
    EXPECT_EQ(h, 1800);
}

TEST_F(SfcTest, SynopticCodes)
{
    // Results are in miles at 0.625 to the kilometre: code 10 is 1 km or 0.625, code 60 is 10 km
    // or 6.25, code 85 is 55 km or 34.375. Codes 90 to 99 form a separate scale that starts again
    // at 0, and 100 is outside the table and gives the missing value.
    struct { int code; float miles; } vis[] = {{10, 0.625f}, {60, 6.25f}, {85, 34.375f}, {90, 0},
                                               {91, 0.03125f}, {97, 6.25f}, {99, 31.25f}, {100, M},
                                               {-5, -0.3125f}};
    for (auto& v : vis) EXPECT_FLOAT_EQ(SYN_visibility(v.code), v.miles) << v.code;
    EXPECT_EQ(SYN_ceiling(10), M);
    EXPECT_EQ(SYN_ceiling(4), 1500);
    // The pairs lie on both sides of a class boundary, and the boundary itself belongs to the
    // higher code: 163 feet is 0 and 164 is 1. Negative heights go to the lowest code and very
    // large ones stay at 9.
    struct { int feet, code; } base[] = {{-50, 0}, {163, 0}, {164, 1}, {983, 3}, {984, 4},
                                         {8201, 8}, {8202, 9}, {40000, 9}};
    for (auto& b : base) EXPECT_EQ(SYN_ceiling_to_code(b.feet), b.code) << b.feet;
    char w[8];
    SYN_weather(95, w);
    EXPECT_STREQ(w, "TRW-");
    SYN_auto_weather(93, w);
    EXPECT_STREQ(w, "TRW-A");
}

// ---- printed layouts ----

TEST_F(SfcTest, GoldenShortTable)
{
    // Cloud heights print in hundreds of feet. The storm shows 18 with OVC because height and
    // cover come from different layers, as in WX_set_cloud: broken at 1800 feet gives the height,
    // overcast above it the cover. Trailing blanks in the expected text count.
    EXPECT_EQ(table(5, {storm(), winter(), night()}),
              " ID   Temp  Dew  Winds       Press   Clouds   Prec  Weather\n"
              "        F    F   deg   knt     mb  100ft cov   in\n"
              " KOKC   88   72  270 at 25  1010.4   18  OVC  0.85 heavy thunderstorm\n"
              " KBOS   28   25   40 at 18  1003.1    4  OVC  0.45 heavy snow\n"
              " KDEN   41   18    0 at  0  ------  ---  CLR  ---- \n");
}

TEST_F(SfcTest, GoldenLongTable)
{
    // Each report takes two lines, and a third if it has remarks. Here the layers print one by one
    // instead of being summarised. The night report has no min_t, so its 6 hour minimum of 35
    // appears in the Min column.
    EXPECT_EQ(table(1, {storm(), winter(), night()}),
              "  ID Tp Time  Vis    PWx   SLPres   T  Td   WD-WS WG  Alt   PT  Max Min\n"
              "     CHt CCv CHt CCv CHt CCv CHt CCv CHt CCv  L:M:H  Rn3  Rn6 Rn12 Rn24 SC\n"
              "KOKC SA 2153   1.5   TRW+  1010.4  88  72  270-25 42 29.85        95     \n"
              "     18 BKN  50 OVC                            : :        0.85      1.20   \n"
              "   COMMENT: TSB38 FRQ LTGCG\n"
              "KBOS RS 1154   0.5    +SN  1003.1  28  25   40-18    29.62            22 \n"
              "      4 BKN  12 OVC                           7:/:/       0.45            6\n"
              "KDEN SA 0953  10.0                 41  18    0- 0    30.12            35 \n"
              "        CLR                                    : :                         \n");
}

TEST_F(SfcTest, GoldenCompactTable)
{
    // There is one column, Te, for an extreme temperature: the storm fills it with its maximum of
    // 95, the winter case with its minimum of 22 and the night with its 6 hour minimum of 35.
    // Height and cover both come from the first layer, unlike in the short table.
    EXPECT_EQ(table(4, {storm(), winter(), night()}),
              " ID   Cht Cv  Vis   PWx  SLPres   T  Td  WD-WS WG  Te  PT   Rn6 Rn24 SC L:M:H\n"
              "KOKC    18 B   1.5  TRW+ 1010.4  88  72 270-25 42 95      0.85 1.20   \n"
              "KBOS     4 B   0.5  !+SN 1003.1  28  25  40-18    22      0.45       6 7:/:/\n"
              "KDEN       C  10.0               41  18   0- 0    35                  \n");
}

TEST_F(SfcTest, GoldenCodedTable)
{
    // Altimeter and pressure are cut to three digits: 29.85 prints as 985, 30.12 as 012, 1010.4 as
    // 104 and 1003.1 as 031. Leading zeros have to stay, or the value could not be read back.
    // Relative humidity is computed from t and td.
    EXPECT_EQ(table(2, {storm(), winter(), night()}),
              "ID     TIME   T  TD  RH DIR SPD GST ALT SLP VIS CIL  COV WX  MAX MIN  PR6 PR24 SC\n"
              "KOKC   2153  88  72  59 270  25  42 985 104 1.5  18  OVC TRW  95     0.85 1.20   \n"
              "KBOS   1154  28  25  88  40  18     962 031 0.5   4  OVC S+       22 0.45       6\n"
              "KDEN   0953  41  18  39   0   0     012      10      CLR          35             \n");
}

TEST_F(SfcTest, GoldenReportTexts)
{
    SFC_report s = storm(), w = winter(), n = night();
    EXPECT_EQ(out([&] { EXPECT_EQ(SFC_print_report(&s), 0); }),
              "Data for: KOKC\n"
              "WMO number: 72353\n"
              "LAT:   35.39 N  LON:  -97.60 E\n"
              "Elevation:     397 m\n"
              "-----------------------------------\n"
              "Report time:        2153 Z\n"
              "Temperature:          88 F = 31.1 C\n"
              "Dewpoint:             72 F = 22.2 C\n"
              "Winds:               270 deg at 25 knt Gusts: 42 knt\n"
              "Altimeter setting:    29.85 in Hg\n"
              "Sea level pressure: 1010.4 mb\n"
              "Clouds:level 1:   1800 feet broken\n"
              "       level 2:   5000 feet overcast\n"
              "Visibility:            1.50 miles\n"
              "Present weather:     heavy thunderstorm\n"
              "3/6 hour precip:       0.85 in\n"
              "24 hour precip:        1.20 in\n"
              "Max temperature:      95 F\n"
              "Heat index:           94.3 F\n"
              "Remarks: TSB38 FRQ LTGCG\n");
    // No WMO number, position or elevation is set, so these lines are left out instead of showing
    // a missing number. Wind chill appears here and heat index in the storm; the mild record in
    // ReportTextDetails gets neither.
    EXPECT_EQ(out([&] { SFC_print_report(&w); }),
              "Data for: KBOS\n"
              "-----------------------------------\n"
              "Report time:        1154 Z\n"
              "Temperature:          28 F = -2.2 C\n"
              "Dewpoint:             25 F = -3.9 C\n"
              "Winds:                40 deg at 18 knt\n"
              "Altimeter setting:    29.62 in Hg\n"
              "Sea level pressure: 1003.1 mb\n"
              "Clouds:level 1:    400 feet broken\n"
              "       level 2:   1200 feet overcast\n"
              "Visibility:            0.50 miles\n"
              "Present weather:     heavy snow\n"
              "3/6 hour precip:       0.45 in\n"
              "Min temperature:      22 F\n"
              "Snow cover:            6 in.\n"
              "Wind chill:           14.5 F\n"
              "Cloud types- Low:7 Medium:/ High:/\n");
    EXPECT_EQ(out([&] { SFC_print_report(&n); }),
              "Data for: KDEN\n"
              "-----------------------------------\n"
              "Report time:        0953 Z\n"
              "Temperature:          41 F =  5.0 C\n"
              "Dewpoint:             18 F = -7.8 C\n"
              "Winds:               calm\n"
              "Altimeter setting:    30.12 in Hg\n"
              "Clouds:                    clear\n"
              "Visibility:           10.00 miles\n"
              " 6 hr Min temp:       35 F\n");
}

TEST_F(SfcTest, ReportTextDetails)
{
    EXPECT_EQ(out([] { EXPECT_EQ(SFC_print_report(nullptr), -1); }), "");
    SFC_report r = blank();
    std::strcpy(r.id, "ABCD");
    EXPECT_EQ(out([&] { SFC_print_report(&r); }), "Data for: ABCD\n-----------------------------------\n");
    std::string o;

    r.t = 50;
    r.w_dir = 270;
    r.w_spd = 12;
    r.w_gust = 20;
    o = out([&] { SFC_print_report(&r); });
    EXPECT_NE(o.find("Temperature:          50 F = 10.0 C\n"), std::string::npos) << o;
    EXPECT_NE(o.find("Winds:               270 deg at 12 knt Gusts: 20 knt\n"), std::string::npos) << o;
    r = blank();
    std::strcpy(r.id, "ABCD");

    // A direction without a speed never prints the missing number.
    r.w_dir = 270;
    o = out([&] { SFC_print_report(&r); });
    EXPECT_NE(o.find("Winds:               270 deg\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("9999"), std::string::npos) << o;

    r = blank();
    r.num_cld = 2;
    r.cld_cover[0] = 'S';
    r.cld_height[0] = 1200;
    r.cld_cover[1] = 'B';
    o = out([&] { SFC_print_report(&r); });
    EXPECT_NE(o.find("Clouds:level 1:   1200 feet scattered\n                           broken\n"),
              std::string::npos)
        << o;
    // The cover is now a letter without a word, and the line break belongs to the word. The next
    // item therefore starts on the same line, right after the indentation.
    r.cld_cover[1] = 'f';  // no word: the line stays open
    r.vis = 3;
    o = out([&] { SFC_print_report(&r); });
    EXPECT_NE(o.find("                           Visibility:"), std::string::npos) << o;

    r = blank();
    r.scover = 2;
    // The record holds inches and is converted only for printing: 2 * 2.54 = 5.08 prints as 5 cm.
    // Printing the same record again after switching back gives 2 in., which shows that it was not
    // altered.
    SFC_set_metric(1);
    EXPECT_NE(out([&] { SFC_print_report(&r); }).find("Snow cover:            5 cm\n"), std::string::npos);
    SFC_set_metric(0);
    EXPECT_NE(out([&] { SFC_print_report(&r); }).find("Snow cover:            2 in.\n"), std::string::npos);

    r = blank();
    r.t = 60;
    r.td = 50;
    o = out([&] { SFC_print_report(&r); });
    EXPECT_EQ(o.find("Wind chill"), std::string::npos);
    EXPECT_EQ(o.find("Heat index"), std::string::npos);
}

TEST_F(SfcTest, LayoutDetails)
{
    SFC_report r = blank();
    std::strcpy(r.id, "ABCD");
    r.t = 50;
    EXPECT_EQ(line(5, r), " ABCD   50  ---  ---    --  ------  ---       ---- \n");

    r = blank();
    r.num_cld = 2;
    r.cld_cover[0] = 'S';
    r.cld_height[0] = 1200;
    r.cld_cover[1] = 'B';
    std::string o = line(1, r);
    // A layer takes eight characters. The second one has a cover but no height, so its height
    // column is blank while BKN keeps its place, and the 24 blanks stand for the three unused
    // layers.
    EXPECT_NE(o.find("\n     12 SCT     BKN " + std::string(24, ' ') + "  "), std::string::npos) << o;
    r.num_cld = 1;
    r.cld_cover[0] = 'F';
    r.cld_height[0] = -1;
    EXPECT_NE(line(1, r).find("\n        FEW "), std::string::npos);

    r = blank();
    r.alt = 29.92f;
    r.pmb = 1013.2f;
    r.vis = 2.5f;
    // Weather given as a number is read as a synoptic code, so "61" prints as "R-". The numbers
    // next to it follow the three-digit form: 29.92 gives 992 and 1013.2 gives 132.
    std::strcpy(r.weather, "61");
    o = line(2, r);
    EXPECT_NE(o.find(" 992 132 2.5 "), std::string::npos) << o;
    EXPECT_NE(o.find("R-  "), std::string::npos) << o;
    r.vis = 10;
    EXPECT_NE(line(2, r).find(" 10 "), std::string::npos);

    r = blank();
    r.max6_t = 30;
    EXPECT_NE(line(4, r).find("30 "), std::string::npos);

    // A missing speed with a direction keeps the columns and prints no -9999.
    r = blank();
    r.w_dir = 90;
    for (int type : {1, 2, 4, 5}) EXPECT_EQ(line(type, r).find("9999"), std::string::npos) << type;

    SFC_set_miss_dash();
    r = blank();
    EXPECT_EQ(line(2, r).substr(0, 6), "  -   ");
    EXPECT_EQ(line(1, r).substr(0, 5), " -   ");
}

TEST_F(SfcTest, DispatchByTypeAndLevel)
{
    SFC_report r = storm();
    SFC_set_print(7);
    EXPECT_EQ(out([&] { SFC_print_line(kOut, &r); }), "");
    SFC_set_print(6);
    EXPECT_EQ(out([&] { SFC_print_line(kOut, nullptr); SFC_print_line(kOut, &r); }), "")
        << "columns without the resource";
    SFC_set_print(3);
    EXPECT_EQ(out([&] { SFC_print_line(kOut, nullptr); }), "");
    EXPECT_NE(out([&] { SFC_print_line(kOut, &r); }).find("Data for: KOKC"), std::string::npos);

    // A level that is switched off prints nothing and reads nothing.
    RES_put("variable", "city");
    SFC_set_print(6);
    // 0x10000 is one of the bits in this mask, while kOut lies outside it. The silent call must
    // not use up or disturb the columns: the header printed next through kOut still starts with
    // city.
    MESS_set(-1, 0xF0000);
    EXPECT_EQ(out([&] { SFC_print_line(0x10000, &r); }), "");
    EXPECT_EQ(out([&] { SFC_print_line(kOut, nullptr); }).substr(0, 7), "  city ");
}

// ---- columns chosen by the resource `variable` ----

TEST_F(SfcTest, FlightRules)
{
    // Broken and overcast skies are ceilings, in letters or in eighths;
    // clear, few and scattered skies are not, however low.
    struct L { char c; float h; };
    // The stricter of ceiling and visibility decides. A ceiling of 900 gives IFR, 3000 gives MVFR
    // and 3100 gives VFR; a visibility of 2.5 gives IFR, 4 and 5 give MVFR. In eighths, 4 and 8
    // count as ceilings but 0, 3 and 9 do not. With neither value reported the result is VFR.
    struct { std::initializer_list<L> layers; float vis; const char* fr; } cases[] = {
        {{{'O', 800}}, M, "   IFR "},
        {{{'S', 800}, {'S', 900}}, 4, "  MVFR "},
        {{}, M, "   VFR "},
        {{}, 2.5f, "   IFR "},
        {{}, 5, "  MVFR "},
        {{{'B', 3000}}, 10, "  MVFR "},
        {{{'B', 3100}}, 10, "   VFR "},
        {{{'0', 500}}, 10, "   VFR "},
        {{{'3', 500}}, 10, "   VFR "},
        {{{'4', 500}}, 10, "   IFR "},
        {{{'8', 2000}}, 10, "  MVFR "},
        {{{'9', 200}}, 10, "   VFR "},
        {{{'F', 500}, {'B', 900}}, M, "   IFR "},
        {{{'X', 200}, {'C', M}}, 10, "   VFR "},
    };
    RES_put("variable", "fr");
    SFC_set_print(6);
    for (auto& c : cases) {
        SFC_report r = blank();
        for (const L& l : c.layers) {
            r.cld_cover[r.num_cld] = l.c;
            r.cld_height[r.num_cld] = l.h;
            r.num_cld++;
        }
        r.vis = c.vis;
        testing::internal::CaptureStdout();
        SFC_print_line(kOut, &r);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.fr) + "\n")
            << c.layers.size() << " layers, first " << (c.layers.size() ? c.layers.begin()->c : ' ');
    }
}

TEST_F(SfcTest, GoldenColumns)
{
    // dewd is temperature minus dew point: 88 - 72 = 16, 28 - 25 = 3, 41 - 18 = 23. The storm is
    // IFR through its visibility of 1.5 miles, since a ceiling of 1800 feet alone would give MVFR.
    // The second heading line shows a unit only where the resource names one.
    RES_put("variable", "city,temp[C],dewd,cldcv,fr");
    EXPECT_EQ(table(6, {storm(), winter(), night()}),
              "  city   temp   dewd  cldcv     fr \n"
              "            C                      \n"
              "KOKC       31     16    OVC    IFR \n"
              "KBOS       -2      3    OVC    IFR \n"
              "KDEN        5     23    CLR    VFR \n");
}

TEST_F(SfcTest, ColumnsUseAPrivateTable)
{
    ASSERT_EQ(VAR_setup(nullptr, "wspd,temp[C:%5.1f],anal-6acc:sfc:prec"), 1);
    const int num = VAR_get_num();
    // Snapshot of the whole table, including entries beyond the number in use. Reading the columns
    // goes through the same kind of variable text as the plots do, so any trace left in the shared
    // table would show in the byte comparison below.
    std::vector<VAR_data> plots(VAR_get_vars(), VAR_get_vars() + VAR_MAX);
    RES_put("variable", "city,temp,dewp,wdir,wspd,wgst,fr,cldcv");
    std::string o = table(6, {storm()});
    EXPECT_EQ(o.substr(0, 14), "  city   temp ") << "the columns come from the resource";
    EXPECT_EQ(VAR_get_num(), num) << "the plots' variable table is left alone";
    EXPECT_EQ(std::memcmp(plots.data(), VAR_get_vars(), sizeof(VAR_data) * VAR_MAX), 0);
    EXPECT_EQ(VAR_base_index(), -1) << "no parse context is left open";
    // A later rebuild of the plots' table leaves the columns as they were.
    ASSERT_EQ(VAR_setup(nullptr, "dewp"), 1);
    EXPECT_EQ(table(6, {}).substr(0, 14), "  city   temp ");
}

TEST_F(SfcTest, ColumnDetails)
{
    RES_put("variable",
            "temp[C],wspd,temp[F:%5.1f],temp,dewd,anal-6acc:sfc:prec:in:%5.2f,anal-1acc:sfc:prec::%5.2f,lcld,fr,cldcv,bogus,otime,rhum");
    SFC_set_print(6);
    std::string head = out([] { SFC_print_line(kOut, nullptr); });
    EXPECT_EQ(head.substr(0, 14), "  temp   wspd ");
    EXPECT_EQ(head.substr(head.find('\n') + 1, 14), "     C        ");

    SFC_report r = blank();
    r.t = 50;
    r.rain12 = 0.3f;
    r.rain6 = 0.1f;
    r.cld_type[0] = '5';
    r.num_cld = 1;
    r.cld_cover[0] = '7';
    r.cld_height[0] = 800;
    r.time = 930;
    std::string o = out([&] { SFC_print_line(kOut, &r); });
    // Each column is seven characters wide. Values that are not reported and the unknown word
    // bogus leave seven blanks, so the columns after them keep their place. The cover '7' prints
    // as 7/8 and counts as a ceiling at 800 feet, hence IFR.
    EXPECT_EQ(o, std::string("    10 ") + "       " + "  50.0 " + "    50 " + "       " + "  0.10 " + "  0.30 " +
                     "     5 " + "   IFR " + "   7/8 " + "       " + "  0930 " + "       " + "\n")
        << "|" << o << "|";

    // Missing marks and flight rules.
    r = blank();
    r.t = 50;
    r.num_cld = 2;
    r.cld_cover[0] = 'S';
    r.cld_height[0] = 800;
    r.cld_cover[1] = 'S';
    r.cld_height[1] = 900;
    r.vis = 4;
    o = out([&] { SFC_print_line(kOut, &r); });
    EXPECT_NE(o.find("  MVFR "), std::string::npos) << o;
    r = blank();
    o = out([&] { SFC_print_line(kOut, &r); });
    EXPECT_NE(o.find("   VFR      M "), std::string::npos) << o;
    // Dash mode changes the columns that were blank, here bogus and otime. The cloud cover column
    // has its own mark for a missing value and keeps its M.
    SFC_set_miss_dash();
    o = out([&] { SFC_print_line(kOut, &r); });
    EXPECT_NE(o.find("     M      -      - "), std::string::npos) << o;
}

}  // namespace
