// Sounding raw files: the written layout as a golden text, the output
// naming, the analysis of a file read back, files without a wind section,
// and unusable files, with a seeded fuzz of the golden file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "tests/common/test_util.h"
#include "station/raw_sound.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_tool.h"

namespace {

constexpr float M = -9999.0f;

class ThmRawTest : public testing::Test {
protected:
    std::string dir;
    std::vector<UPA_level> sm, wm;
    Date date = zor_test::date_of(2024, 5, 15, 12);

    void SetUp() override {
        reset();
        dir = zor_test::make_temp_dir("zor_snd_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        reset();
        std::filesystem::remove_all(dir);
    }
    static void reset() {
        ZOR_reset_all();
    }

    // A five-level sounding (one temperature missing, the surface without
    // a wind) with a wind sounding of its own, a tropopause and a maximum
    // wind.
    void install() {
        sm = {{959, 345, 22.2f, 19, M, M},
              {900, 870, 18.4f, 16.9f, 175, 39},
              {850, 1397, M, 12.5f, 195, 38},
              {700, 3028, 7, -10, 220, 37},
              {500, 5670, -14.9f, -18.9f, 225, 36}};
        wm = {{959, 345, M, M, 160, 10}, {938, 610, M, M, 175, 39}, {700, 3028, 7, -10, 220, 37},
              {500, 5670, M, M, 225, M}};
        UPA_level trop = {250, 10500, -52, -56, 250, 50};
        UPA_level mwnd = {269, M, -48.6f, M, 250, 70};
        THERM_set_trop(&trop);
        THERM_set_mwnd(&mwnd);
        THERM_set_data(959, sm.data(), 5, wm.data(), 4);
        // A program selects a naming convention (which starts the file-name
        // keys) before it names the station.
        FILE_set_name("upa_snd");
        THERM_set_id("OUN", 72357);
        THERM_set_date(&date);
    }

    std::string label() {
        char buf[80];
        DATE_make_label(&date, buf);
        return buf;
    }

    std::string write_file(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        if (f != nullptr) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
        return path;
    }
};

const char* const kRows =
    " Lev   P     H     T     Td    Dir Spd $\n"
    " SFC  959   345   22.2  19.0  160  10\n"
    "   1  900   870   18.4  16.9  175  39\n"
    "   2  850  1397      -  12.5  195  38\n"
    "   3  700  3028    7.0 -10.0  220  37\n"
    "   4  500  5670  -14.9 -18.9  225  36\n"
    "WIND  959   345      -     -  160  10\n"
    "   1  938   610      -     -  175  39\n"
    "   2  700  3028    7.0 -10.0  220  37\n"
    "   3  500  5670      -     -  225   - \n"
    "TROP  250 10500  -52.0 -56.0  250  50\n"
    "MWND  269     -  -48.6     -  250  70\n"
    "\n";

TEST_F(ThmRawTest, WritesTheGoldenLayout) {
    install();
    std::string path = dir + "/mysnd";
    RES_put("out_file", ("raw:" + path).c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(THERM_out_raw(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Written raw file to: " + path + "\n");
    EXPECT_EQ(zor_test::slurp(path), "ZORRAW\n" + label() + "\n!OUN Sounding\n" + kRows);
    // The surface took the wind of the wind sounding.
    EXPECT_EQ(THERM_get_SM()[0].dir, 160);
}

TEST_F(ThmRawTest, OutputNaming) {
    install();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    RES_put("raw_path", dir.c_str());
    char conv[FILE_NAME_LEN];
    FILE_set_name("upa_snd");
    FILE_set_date(&date, conv);
    const std::string upa_snd = conv;
    ASSERT_NE(upa_snd.find("/OUN_"), std::string::npos) << upa_snd;
    const struct {
        const char* out_file;  // "@" stands for the directory
        std::string want;
    } cases[] = {
        {nullptr, upa_snd},         {"gif,raw", upa_snd},          {"raw", upa_snd},
        {"raw:@/x", dir + "/x"},    {"@/y", dir + "/y"},           {"raw:@/a,gif,@/b", dir + "/b"},
        {"GIF:pic,RAW:@/z", dir + "/z"},
    };
    for (const auto& c : cases) {
        if (c.out_file != nullptr) {
            std::string words = c.out_file;
            for (size_t at; (at = words.find('@')) != std::string::npos;) words.replace(at, 1, dir);
            RES_put("out_file", words.c_str());
        }
        std::filesystem::remove(c.want);
        EXPECT_EQ(THERM_out_raw(), 1) << (c.out_file ? c.out_file : "(none)");
        EXPECT_TRUE(zor_test::exists(c.want)) << (c.out_file ? c.out_file : "(none)") << " " << c.want;
    }

    // A directory in the way: a plain file of that name.
    std::string blocked = write_file("plain", "x\n") + "/x";
    RES_put("out_file", ("raw:" + blocked).c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(THERM_out_raw(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "THERM_out_raw: Unable to open output file: " + blocked + "\n");
}

TEST_F(ThmRawTest, ReadsBackTheSameAnalysis) {
    install();
    std::string path = dir + "/round";
    RES_put("out_file", ("raw:" + path).c_str());
    ASSERT_EQ(THERM_out_raw(), 1);
    THERM_calc();
    const THERM_values before = *THERM_get_values();
    const UPA_level trop = *THERM_get_trop();
    const UPA_level mwnd = *THERM_get_mwnd();

    reset();
    ASSERT_EQ(THERM_read_raw(path.c_str()), 0);
    THERM_calc();
    const THERM_values& after = *THERM_get_values();
    EXPECT_STREQ(THERM_get_id(), "OUN");
    EXPECT_EQ(THERM_get_date()->day, 15);
    EXPECT_STREQ(UPA_get_datim(), label().c_str());
    ASSERT_EQ(THERM_get_SM_num(), 5);
    ASSERT_EQ(THERM_get_WM_num(), 4);
    EXPECT_EQ(THERM_get_SM()[2].t, M);
    EXPECT_EQ(THERM_get_WM()[3].spd, M);
    EXPECT_EQ(THERM_get_sfc()->p, 959);
    EXPECT_EQ(std::memcmp(THERM_get_trop(), &trop, sizeof trop), 0);
    EXPECT_EQ(THERM_get_mwnd()->p, mwnd.p);
    EXPECT_EQ(THERM_get_mwnd()->t, mwnd.t);
    EXPECT_EQ(THERM_get_mwnd()->h, M);
    const float pairs[][2] = {{before.thick, after.thick},     {before.tt, after.tt},
                              {before.k, after.k},             {before.sweat, after.sweat},
                              {before.li, after.li},           {before.plcl, after.plcl},
                              {before.precip, after.precip},   {before.parcel.Bplus, after.parcel.Bplus},
                              {before.helicity.pos_hel, after.helicity.pos_hel}};
    for (const auto& p : pairs) EXPECT_FLOAT_EQ(p[0], p[1]);
    EXPECT_NE(after.tt, M);
}

TEST_F(ThmRawTest, FileWithoutWindSection) {
    std::string path = write_file("nowind", "ZORRAW\n" + label() + "\n!TST Sounding\n" +
                                                " Lev   P     H     T     Td    Dir Spd $\n"
                                                "   0  950   500   20.0  15.0  180  10\n"
                                                "   1  850  1400   14.0     -  200  20\n"
                                                "   2  700  3000    4.0  -6.0  220  30\n\n");
    ASSERT_EQ(THERM_read_raw(path.c_str()), 0);
    EXPECT_EQ(THERM_get_WM(), THERM_get_SM());
    EXPECT_EQ(THERM_get_WM_num(), 3);
    EXPECT_EQ(THERM_get_SM()[1].td, M);
    EXPECT_EQ(THERM_get_sfc()->p, 950);  // no SFC row: the first level's
    EXPECT_EQ(THERM_get_trop()->p, M);
    EXPECT_STREQ(THERM_get_id(), "TST");
}

TEST_F(ThmRawTest, UnusableFiles) {
    EXPECT_EXIT(THERM_read_raw("/nonexistent_zor_dir/snd"), testing::ExitedWithCode(10),
                "Unable to open file:/nonexistent_zor_dir/snd");

    install();
    const std::string head = "ZORRAW\n" + label() + "\n!BIG Sounding\n Lev   P     H     T     Td    Dir Spd $\n";
    std::string big = head, big_wind = head + "WIND  900   500      -     -  180  10\n";
    // 32 significant levels, none with a usable pressure, and a wind
    // section whose levels have none either.
    std::string no_pressure_wind = head;
    for (int i = 0; i < 32; i++) no_pressure_wind += "   " + std::to_string(i) + "    -   500   10.0   5.0  180  10\n";
    no_pressure_wind += "WIND    -   500      -     -  180  10\n   1    -  1500      -     -  200  20\n";
    for (int i = 0; i < 301; i++) {
        big += "   1  900   500   10.0   5.0  180  10\n";
        big_wind += "   1  900   500      -     -  180  10\n";
    }
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"big", big, "more than 300 levels in its significant-level section"},
        {"big_wind", big_wind, "more than 300 levels in its wind section"},
        {"text", "hello\nworld\n", "is not a raw station file"},
        {"no_fields", "ZORRAW\n" + label() + "\nstations\nA 40 -100 5\n", "is not a sounding raw file"},
        {"lat_lon", "ZORRAW\n" + label() + "\n!x\nid lat lon t $\nA 40 -100 5\n", "is not a sounding raw file"},
        {"no_levels", head, "has no levels"},
        {"tropopause_only", head + "TROP  250 10500  -52.0 -56.0  250  50\n", "has no levels"},
        {"wind_no_order", head + "   0  950   500   20.0  15.0  180  10\nWIND  850  1500      -     -  200  20\n"
                                 "   1  700     -      -     -  220  30\n   2  950   500      -     -  180  10\n"
                                 "   3  500  5600      -     -  240  40\n",
         "the wind levels are out of order and not all have a height to sort them by"},
        {"no_pressure", head + "   0 -9999   500   20.0  15.0  180  10\n   1    -  1400   14.0   5.0  200  20\n",
         "has no significant level with a usable pressure; it is not analysed"},
        {"no_pressure_wind", no_pressure_wind, "has no significant level with a usable pressure; it is not analysed"},
        {"wind_only", head + "WIND  850  1500      -     -  200  20\n   1  700  3000      -     -  220  30\n",
         "has no significant level with a usable pressure; it is not analysed"},
        // Levels with pressures and winds but no temperature, or only
        // temperatures no air has.
        {"no_temperature", head + " SFC  950   500      -   5.0  180  10\n   1  850  1400      -     -  200  20\n",
         "has no significant level with a temperature; it is not analysed"},
        {"wild_temperature", head + " SFC  950   500  400.0   5.0  180  10\n   1  850  1400 -300.0     -  200  20\n",
         "has no significant level with a temperature; it is not analysed"},
    };
    for (const auto& c : cases) {
        std::string path = write_file(c.name, c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(THERM_read_raw(path.c_str()), -1) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << err;
        // Dropped levels are named up to ten times, then counted.
        if (std::string(c.name) == "no_pressure_wind") {
            int named = 0;
            for (size_t at = err.find("the level is dropped"); at != std::string::npos;
                 at = err.find("the level is dropped", at + 1))
                named++;
            EXPECT_EQ(named, 10) << err;
            EXPECT_NE(err.find("22 more significant levels without a usable pressure are dropped"), std::string::npos)
                << err;
        }
        // The installed sounding stays.
        EXPECT_EQ(THERM_get_SM(), sm.data()) << c.name;
        EXPECT_EQ(THERM_get_SM_num(), 5) << c.name;
    }
    // 300 levels fit.
    std::string fits = head;
    for (int i = 0; i < 300; i++) fits += "   1  900   500   10.0   5.0  180  10\n";
    EXPECT_EQ(THERM_read_raw(write_file("fits", fits).c_str()), 0);
    EXPECT_EQ(THERM_get_SM_num(), 300);
}

// A file's levels are taken bottom up whatever order it lists them in, and
// the heights it leaves out are integrated up from the lowest one it gives:
// each variant of the golden file is analysed as the file itself.
TEST_F(ThmRawTest, LevelOrderAndMissingHeights) {
    std::vector<std::string> rows;  // the golden rows without the field list
    std::istringstream in(kRows);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) rows.push_back(line + "\n");
    ASSERT_EQ(rows.size(), 11u);
    const std::vector<std::string> sig(rows.begin(), rows.begin() + 5), wind(rows.begin() + 5, rows.begin() + 9),
        rest(rows.begin() + 9, rows.end());
    auto pick = [](const std::vector<std::string>& from, std::vector<int> order) {
        std::vector<std::string> out;
        for (int k : order) out.push_back(from[k]);
        return out;
    };
    // The wind section starts at its first row, whichever level that is.
    auto wind_first = [](std::vector<std::string> w) {
        for (std::string& r : w)
            if (r.compare(0, 5, "WIND ") == 0) r.replace(0, 5, "   0 ");
        w[0].replace(0, 5, "WIND ");
        return w;
    };
    auto surface_height_only = [](std::vector<std::string> s) {
        for (size_t k = 1; k < s.size(); k++) s[k].replace(10, 5, "    -");
        return s;
    };
    const struct {
        const char* what;
        std::vector<std::string> sig, wind;
        float tol;  // relative, with 2 units more for small values
    } cases[] = {
        {"as written", sig, wind, 0},
        {"top down", pick(sig, {4, 3, 2, 1, 0}), wind_first(pick(wind, {3, 2, 1, 0})), 0},
        {"in no order", pick(sig, {2, 0, 4, 1, 3}), wind_first(pick(wind, {1, 3, 0, 2})), 0},
        {"surface height only", surface_height_only(sig), wind, 0.03f},
        {"surface height only, top down", pick(surface_height_only(sig), {4, 3, 2, 1, 0}), wind, 0.03f},
    };
    std::vector<float> want;
    for (const auto& c : cases) {
        std::string text = "ZORRAW\n" + label() + "\n!OUN Sounding\n Lev   P     H     T     Td    Dir Spd $\n";
        for (const auto* part : {&c.sig, &c.wind, &rest})
            for (const std::string& r : *part) text += r;
        reset();
        ASSERT_EQ(THERM_read_raw(write_file("variant", text).c_str()), 0) << c.what;
        ASSERT_EQ(THERM_get_SM_num(), 5) << c.what;
        EXPECT_EQ(THERM_get_sfc()->p, 959) << c.what;
        for (int k = 1; k < 5; k++) EXPECT_LT(THERM_get_SM()[k].p, THERM_get_SM()[k - 1].p) << c.what;
        for (int k = 1; k < 4; k++) EXPECT_GT(THERM_get_WM()[k].h, THERM_get_WM()[k - 1].h) << c.what;
        // The heights integrated from the surface come within 1 % of the
        // file's, which do not quite fit its temperatures.
        EXPECT_NEAR(THERM_get_SM()[4].h, 5670, c.tol > 0 ? 57 : 0) << c.what;
        THERM_calc();
        const THERM_values& v = *THERM_get_values();
        const std::vector<float> got = {v.thick, v.tt,           v.li,           v.plcl,           v.precip,
                                        v.ccl,   v.parcel.Bplus, v.parcel.lfc,   v.parcel.Bminus,  v.parcel.el,
                                        v.cap,   v.helicity.pos_hel, THERM_get_sfc()->h};
        if (want.empty()) want = got;
        for (size_t k = 0; k < got.size(); k++)
            EXPECT_NEAR(got[k], want[k], c.tol * std::fabs(want[k]) + (c.tol > 0 ? 2 : 1e-3f)) << c.what << " value " << k;
    }
    EXPECT_GT(want[6], 0);  // the parcel has positive energy to compare
}

// Heights, pressures, temperatures and dew points that no atmosphere holds
// are read as missing, with a warning, and a significant level without a
// usable pressure is dropped; a word that is no number ("7abc", "nan",
// "inf") is missing, not its first digits; the analysis of the rest
// completes. (A
// surface height of 1e34 m made the analysis step 500 m at a time up to
// it; a temperature of 1e30 was printed as a value with an RH of "inf".)
TEST_F(ThmRawTest, WildValuesAreMissing) {
    const std::string path = write_file("wild", "ZORRAW\n" + label() + "\n!OUN Sounding\n" +
                                                    " Lev   P     H     T     Td    Dir Spd $\n"
                                                    " SFC  900  1e34   22.2  19.0  160  10\n"
                                                    "   1  850 -5000      -  12.5  195  38\n"
                                                    "   2 1e30  3028    7.0 -10.0  220  37\n"
                                                    "   3  500  5670  -14.9 -18.9  225  nan\n"
                                                    "   4  400  7000   1e30 -40.0  230  40\n"
                                                    "   5  300  9000  -40.0  -900  240  45\n"
                                                    "WIND  900  1000      -     -  160  10\n"
                                                    "   1  850  1500      -     -  175  39\n"
                                                    "   2  700  3028   7abc -10.0  220  37\n"
                                                    "TROP   -3   inf  -52.0 -56.0  250  50\n\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(THERM_read_raw(path.c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* m : {"height 1e+34 of a significant level is out of range, taken as missing",
                          "height -5000 of a significant level",
                          "significant level 2 has pressure 1e+30, out of range; the level is dropped",
                          "pressure -3 of a tropopause level", "temperature 1e+30 of a significant level",
                          "dew point -900 of a significant level",
                          "speed \"nan\" of level 3 is no number, taken as missing",
                          "temperature \"7abc\" of level 2 is no number", "height \"inf\" of level TROP is no number"})
        EXPECT_NE(err.find(m), std::string::npos) << m << "\n" << err;
    ASSERT_EQ(THERM_get_SM_num(), 5);
    const UPA_level* sm = THERM_get_SM();
    EXPECT_EQ(sm[0].p, 900);
    EXPECT_EQ(sm[1].p, 850);
    EXPECT_EQ(sm[2].p, 500);
    EXPECT_EQ(sm[2].h, 5670);
    // The heights below the lowest known one are integrated down from it.
    EXPECT_GT(sm[1].h, 0);
    EXPECT_LT(sm[0].h, sm[1].h);
    EXPECT_EQ(sm[3].t, M);
    EXPECT_EQ(sm[3].td, -40);
    EXPECT_EQ(sm[4].t, -40);
    EXPECT_EQ(sm[4].td, M);
    EXPECT_EQ(sm[2].spd, M);
    EXPECT_EQ(THERM_get_WM_num(), 3);
    EXPECT_EQ(THERM_get_WM()[2].t, M);
    EXPECT_EQ(THERM_get_WM()[2].td, -10);
    EXPECT_EQ(THERM_get_trop()->p, M);
    EXPECT_EQ(THERM_get_trop()->h, M);
    // The analysis ends (in a child with an alarm, so that a loop without
    // end fails rather than holds the test).
    auto analyse = [] {
        alarm(60);
        MESS_set(0, 0);
        THERM_calc();
        THERM_indices();
        THERM_wind_table();
        THERM_storm_table();
        std::exit(0);
    };
    EXPECT_EXIT(analyse(), testing::ExitedWithCode(0), "");
}

// Mutations of the golden file (changed, dropped and repeated characters
// and lines, cut ends) are read and analysed without a fault: each is
// installed or refused with a message.
TEST_F(ThmRawTest, SeededFuzzOfTheGoldenFile) {
    const std::string golden = "ZORRAW\n" + label() + "\n!OUN Sounding\n" + kRows;
    const char specials[] = "\n -:,=$.0123456789eE+SFCWINDTROPMWND\r\t";
    std::mt19937 rng(20240515);
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    MESS_set(0, 0);  // the analysis runs without printing
    int installed = 0;
    for (int iter = 0; iter < 300; iter++) {
        std::string text = golden;
        int edits = 1 + static_cast<int>(pick(4));
        for (int e = 0; e < edits; e++) {
            switch (pick(5)) {
                case 0:
                    if (!text.empty()) text[pick(text.size())] = specials[pick(sizeof specials - 1)];
                    break;
                case 1:
                    if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
                    break;
                case 2: {
                    size_t at = pick(text.size());
                    text.erase(at, pick(20));
                    break;
                }
                case 3: {
                    size_t start = text.find('\n', pick(text.size()));
                    if (start == std::string::npos) break;
                    size_t end = text.find('\n', start + 1);
                    if (end == std::string::npos) break;
                    std::string line = text.substr(start + 1, end - start);
                    std::string copies;
                    for (size_t k = 0, n = pick(2) ? pick(10) : 250 + pick(100); k < n; k++) copies += line;
                    text.insert(end + 1, copies);
                    break;
                }
                default:
                    text.resize(pick(text.size() + 1));
                    break;
            }
        }
        std::string path = write_file("fuzz", text);
        testing::internal::CaptureStderr();
        int r = THERM_read_raw(path.c_str());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r == 0 || r == -1) << iter;
        if (r != 0) continue;
        installed++;
        ASSERT_LE(THERM_get_SM_num(), THERM_MAX_LEVELS);
        ASSERT_LE(THERM_get_WM_num(), THERM_MAX_LEVELS);
        THERM_calc();
        THERM_indices();
        THERM_sig_table();
        THERM_wind_table();
        THERM_wind();
        THERM_storm_table();
    }
    EXPECT_GT(installed, 50);
}

}  // namespace
