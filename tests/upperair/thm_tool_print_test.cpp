// The printed sounding analysis: golden transcripts of the five tables at
// chosen message masks, the risk words at their bounds, freezing levels,
// the level of free convection, the storm table without data or storm
// motion, paging; and the analysis tool end to end on a real sounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"

namespace {

constexpr float M = -9999.0f;

class ThmPrintTest : public testing::Test {
protected:
    std::vector<UPA_level> s;

    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
        MESS_set_page(0);
    }

    // A moist, veering sounding from 1000 mb that is its own wind sounding.
    static std::vector<UPA_level> moist() {
        return {{1000, 110, 26, 20, 170, 15},  {950, 560, 23, 18, 180, 20},    {900, 1030, 20, 16, 190, 25},
                {850, 1510, 17, 13, 200, 30},  {800, 2020, 14, 8, 210, 32},    {700, 3110, 7, -2, 225, 35},
                {600, 4320, -1, -12, 235, 40}, {500, 5700, -10, -25, 245, 45}, {400, 7320, -21, -35, 250, 55},
                {300, 9330, -37, -48, 255, 65}, {250, 10580, -47, -58, 260, 70}, {200, 12030, -55, -65, 265, 60}};
    }

    void install() { install(moist()); }
    void install(const std::vector<UPA_level>& levels) {
        s = levels;
        UPA_level trop = s[10], mwnd = s[10];
        mwnd.h = M;
        THERM_set_trop(&trop);
        THERM_set_mwnd(&mwnd);
        int n = static_cast<int>(s.size());
        THERM_set_data(1000, s.data(), n, s.data(), n);
        THERM_calc();
    }

    // What fn prints at the message mask.
    template <typename F>
    static std::string printed(M_type mask, F fn) {
        MESS_set(0, 0);
        MESS_set(1, mask);
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
};

// Compares with tests/data/upperair/<name>; a differing text is left
// beside the build for inspection.
void expect_golden(const std::string& name, const std::string& text) {
    std::string want = zor_test::slurp(std::string(ZOR_TEST_DATA) + "/upperair/" + name);
    if (want != text) {
        std::string actual = zor_test::binary_dir() + "/" + name + ".actual";
        if (FILE* f = std::fopen(actual.c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }
    EXPECT_EQ(text, want) << name;
}

// The line of `text` that begins with `prefix` ("" when none does).
std::string line_of(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    return "";
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_F(ThmPrintTest, GoldenTranscripts) {
    install();
    expect_golden("snd_indices_all.txt", printed(0xFFFFF, THERM_indices));
    expect_golden("snd_indices_main.txt", printed(0x14000, THERM_indices));
    expect_golden("snd_sig_table.txt", printed(0x3000, THERM_sig_table));
    EXPECT_EQ(printed(0x1000, THERM_sig_table).find("THETA"), std::string::npos);
    expect_golden("snd_wind_table.txt", printed(0x300000, THERM_wind_table));
    expect_golden("snd_wind.txt", printed(0xF0000, THERM_wind));
    expect_golden("snd_storm_table.txt", printed(0x400000, THERM_storm_table));
    // Nothing outside its levels.
    EXPECT_EQ(printed(0xFFF, [] {
                  THERM_indices();
                  THERM_sig_table();
                  THERM_wind_table();
                  THERM_wind();
                  THERM_storm_table();
              }),
              "");
}

TEST_F(ThmPrintTest, RiskWordsAtTheirBounds) {
    install();
    THERM_values& v = *THERM_get_values();
    const struct {
        float THERM_values::*field;
        float value;
        const char* label;
        const char* word;
    } cases[] = {
        {&THERM_values::li, 2.01f, "Lifted Index:", "None"},
        {&THERM_values::li, 2, "Lifted Index:", "Showers probable"},
        {&THERM_values::li, 0, "Lifted Index:", "Thunderstorms probable"},
        {&THERM_values::li, -3.99f, "Lifted Index:", "Severe thunderstorms possible"},
        {&THERM_values::li, -4, "Lifted Index:", "Severe thunderstorms probable"},
        {&THERM_values::si, 3, "Showalter Index:", "Showers probable"},
        {&THERM_values::si, -6, "Showalter Index:", "Severe thunderstorms probable"},
        {&THERM_values::tt, 43.99f, "Total Totals Index:", "None"},
        {&THERM_values::tt, 44, "Total Totals Index:", "Scattered moderate thunderstorms"},
        {&THERM_values::tt, 49, "Total Totals Index:", "Scattered heavy thunderstorms"},
        {&THERM_values::tt, 55, "Total Totals Index:", "Severe Thunderstorms probable"},
        {&THERM_values::k, 14.99f, "K Index:", "None"},
        {&THERM_values::k, 15, "K Index:", "< 20 % chance of thunderstorms"},
        {&THERM_values::k, 34.99f, "K Index:", "60-80 % chance of thunderstorms"},
        {&THERM_values::k, 35, "K Index:", "> 80 % chance of thunderstorms"},
        {&THERM_values::sweat, 299.99f, "Sweat Index:", "None"},
        {&THERM_values::sweat, 300, "Sweat Index:", "Showers and thunderstorms possible"},
        {&THERM_values::sweat, 400, "Sweat Index:", "Severe Thunderstorms possible"},
        {&THERM_values::ei, 0.01f, "Energy Index:", "None"},
        {&THERM_values::ei, 0, "Energy Index:", "Scattered severe thunderstorms"},
        {&THERM_values::ei, -2, "Energy Index:", "Severe Thunderstorms probable"},
    };
    const THERM_values saved = v;
    for (const auto& c : cases) {
        v = saved;
        v.*c.field = c.value;
        std::string line = line_of(printed(0xC000, THERM_indices), c.label);
        EXPECT_EQ(line.substr(line.find("Risk: ") + 6), c.word) << c.label << " " << c.value;
        char num[16];
        std::snprintf(num, sizeof num, "%6.2f", c.value);
        EXPECT_NE(line.find(num), std::string::npos) << line;
    }
    // A missing index prints no line.
    v = saved;
    v.k = M;
    EXPECT_EQ(line_of(printed(0xC000, THERM_indices), "K Index:"), "");
}

TEST_F(ThmPrintTest, FreezingLevelsAndFreeConvection) {
    // Frozen at 900 mb, warm again at 800 mb: three crossings.
    s = {{1000, 110, 5, 2, M, M}, {900, 950, -2, -4, M, M}, {800, 1900, 3, -8, M, M},
         {700, 3000, -5, -15, M, M}, {500, 5600, -20, -30, M, M}};
    THERM_set_data(1000, s.data(), 5, s.data(), 5);
    THERM_calc();
    std::string out = printed(0x8000, THERM_indices);
    EXPECT_EQ(count_of(out, "Freezing level:         "), 3) << out;
    float p = linear_interp(0, 5, -2, 1000, 900);
    char first[100];
    std::snprintf(first, sizeof first, "Freezing level:         %7.2f mb = %8.2f m = %8.2f ft", p,
                  linear_interp(p, 1000, 900, 110, 950), linear_interp(p, 1000, 900, 110, 950) * 3.2808f);
    EXPECT_EQ(line_of(out, "Freezing level:"), first);
    EXPECT_EQ(out.find("Surface below freezing"), std::string::npos);

    s[0].t = -3;
    THERM_set_data(1000, s.data(), 5, s.data(), 5);
    THERM_calc();
    out = printed(0x8000, THERM_indices);
    EXPECT_EQ(line_of(out, "Freezing level:"), "Freezing level:      Surface below freezing");
    EXPECT_EQ(count_of(out, "Freezing level:"), 3);

    install();
    THERM_values& v = *THERM_get_values();
    v.parcel.lfc = -1;
    EXPECT_EQ(line_of(printed(0x20000, THERM_indices), "Lev Free Conv"), "Lev Free Conv (LFC):     none");
    v.parcel.lfc = M;
    EXPECT_EQ(line_of(printed(0x20000, THERM_indices), "Lev Free Conv"), "");
}

// Soundings whose lowest levels lack their temperature or dew point print
// only figures a sounding can have: no pressure below the parcel's start,
// no temperature beyond -150..100 C, no cap of tens of degrees, no energy
// of tens of thousands of J/kg. A mixed layer with values in part of it is
// lifted from those values; what cannot be computed is left out.
TEST_F(ThmPrintTest, MissingLowValuesPrintNoImpossibleFigures) {
    install();
    const std::string complete = printed(0xFFFFF, THERM_indices);
    auto figure = [](const std::string& text, const std::string& label) {
        std::string line = line_of(text, label);
        return line.empty() ? M : std::strtof(line.c_str() + label.size(), nullptr);
    };
    const float cap0 = figure(complete, "Cap Strength:            ");
    const float lcl0 = figure(complete, "Lift Cond Lev (LCL):   ");
    ASSERT_NE(cap0, M);
    ASSERT_NE(lcl0, M);

    const struct {
        const char* what;
        int levels;  // the lowest levels that lose their values
        bool t, td;
        bool lifted;  // the mixed-layer parcel has values to be lifted from
        bool heights = true;  // false: no level has a height
        size_t keep = 99;     // the levels kept from the bottom
    } cases[] = {
        {"complete", 0, false, false, true},
        {"surface without temperature and dew point", 1, true, true, true},
        {"surface without dew point", 1, false, true, true},
        {"surface without temperature", 1, true, false, true},
        {"two lowest levels without dew point", 2, false, true, false},  // none below 900 mb
        {"three lowest levels without temperature and dew point", 3, true, true, false},
        {"no heights at all", 0, false, false, true, false},
        {"sounding ending at 950 mb, below its condensation levels", 0, false, false, false, true, 2},
    };
    const struct {
        const char* word;
        float start;  // pressure the parcel starts from
    } parcels[] = {{"", 1000},           {"par=sfc", 1000}, {"par=maxt", 1000}, {"par=layer:50", 1000},
                   {"par=950:20:25", 950}};  // a dew point above the temperature: saturated
    const std::regex number(R"((-?[0-9]+\.[0-9]+) (mb|C|J/kg|g/kg)\b)");
    for (const auto& c : cases) {
        for (const auto& par : parcels) {
            reset();
            RES_put("plot_param", par.word);
            std::vector<UPA_level> levels = moist();
            for (int i = 0; i < c.levels; i++) {
                if (c.t) levels[i].t = M;
                if (c.td) levels[i].td = M;
            }
            for (UPA_level& l : levels)
                if (!c.heights) l.h = M;
            levels.resize(std::min(c.keep, levels.size()));
            install(levels);
            const std::string out = printed(0xFFFFF, THERM_indices);
            const std::string where = std::string(c.what) + ", parcel \"" + par.word + "\"";
            // A figure that cannot be formed is left out, never printed as
            // missing ("= -9999.00 m", "Layer 959.0--9999.0 mb", "T: -9999.00 C").
            const std::string rest = printed(0xFFFFFF, [] {
                THERM_wind();
                THERM_storm_table();
            });
            EXPECT_EQ(out.find("-9999"), std::string::npos) << where << "\n" << out;
            EXPECT_EQ(rest.find("-9999"), std::string::npos) << where << "\n" << rest;
            const size_t parcel_at = out.find("\nParcel Indices\n");
            ASSERT_NE(parcel_at, std::string::npos) << where;
            std::istringstream in(out);
            size_t at = 0;
            for (std::string line; std::getline(in, line); at += line.size() + 1) {
                const float start = at < parcel_at ? 1000 : par.start;
                for (std::sregex_iterator m(line.begin(), line.end(), number), end; m != end; ++m) {
                    const float x = std::strtof((*m)[1].str().c_str(), nullptr);
                    const std::string unit = (*m)[2];
                    if (unit == "mb") {
                        EXPECT_GT(x, 0) << where << ": " << line;
                        EXPECT_LE(x, start) << where << ": " << line;
                    } else if (unit == "C") {
                        EXPECT_GE(x, -150) << where << ": " << line;
                        EXPECT_LE(x, 100) << where << ": " << line;
                    } else if (unit == "J/kg") {
                        EXPECT_LT(std::fabs(x), 5000) << where << ": " << line;
                    } else {
                        EXPECT_GT(x, 0) << where << ": " << line;
                        EXPECT_LT(x, 40) << where << ": " << line;
                    }
                }
                if (line.rfind("Cap Strength:", 0) == 0) {
                    const float cap = std::strtof(line.c_str() + 13, nullptr);
                    EXPECT_GE(cap, 0) << where << ": " << line;
                    EXPECT_LT(cap, 10) << where << ": " << line;
                }
            }
            if (par.word[0] != '\0') continue;
            // The mixed layer: lifted from the values it has, close to the
            // complete sounding's parcel.
            if (c.lifted) {
                EXPECT_NEAR(figure(out, "Cap Strength:            "), cap0, 1.5) << where << "\n" << out;
                EXPECT_NEAR(figure(out, "Lift Cond Lev (LCL):   "), lcl0, 30) << where << "\n" << out;
                // Without heights no energy can be formed, nor told to be 0.
                if (!c.heights) {
                    EXPECT_EQ(line_of(out, "CAPE (B+):"), "") << where << "\n" << out;
                    EXPECT_EQ(line_of(out, "Lev Free Conv (LFC):"), "") << where << "\n" << out;
                    EXPECT_EQ(line_of(out, "Lift Cond Lev (LCL):").find(" m = "), std::string::npos) << where;
                }
            } else if (c.keep >= 12) {
                EXPECT_EQ(line_of(out, "CAPE (B+):"), "") << where << "\n" << out;
                EXPECT_EQ(line_of(out, "Cap Strength:"), "") << where << "\n" << out;
            }
        }
    }

    // A saturated surface condenses where it is, not below the ground.
    reset();
    RES_put("plot_param", "par=sfc");
    std::vector<UPA_level> fog = moist();
    fog[0].td = fog[0].t;
    install(fog);
    const std::string out = printed(0xFFFFF, THERM_indices);
    EXPECT_EQ(line_of(out, "Sfc-Lift cond lev (LCL):").substr(0, 35), "Sfc-Lift cond lev (LCL): 1000.00 mb") << out;
    EXPECT_EQ(line_of(out, "Lift Cond Lev (LCL):").substr(0, 34), "Lift Cond Lev (LCL):    1000.00 mb") << out;
}

TEST_F(ThmPrintTest, StormTableWithoutDataOrStormMotion) {
    install();
    // Winds only up to 2020 m: the deeper layers have no mean wind but
    // still print their shear and helicity columns.
    THERM_set_data(1000, s.data(), 12, s.data(), 5);
    THERM_calc();
    std::string out = printed(0x400000, THERM_storm_table);
    EXPECT_EQ(count_of(out, " NO DATA       | "), 6) << out;
    EXPECT_EQ(line_of(out, "4000"), "4000   NO DATA       |  6.6  0.0  6.6|                              |") << out;

    // Without a storm motion the inflow columns are blank.
    WIND none = {M, M};
    THERM_set_storm(&none);
    out = printed(0x400000, THERM_storm_table);
    std::string row = line_of(out, " 500");
    EXPECT_EQ(row.substr(14, 9), "       | ") << row;
    EXPECT_EQ(row.substr(0, 14), line_of(printed(0x400000, [] {
                                             WIND storm = THERM_get_storm();
                                             THERM_calc_storm();
                                             THERM_storm_table();
                                             THERM_set_storm(&storm);
                                         }),
                                         " 500")
                                     .substr(0, 14));
}

TEST_F(ThmPrintTest, SignificantLevelTablePages) {
    std::vector<UPA_level> many;
    for (int i = 0; i < 70; i++) many.push_back({1000.0f - 10 * i, 100.0f + 90 * i, 20.0f - 0.6f * i, M, M, M});
    THERM_set_data(1000, many.data(), 70, many.data(), 70);
    // Return pressed ten times, fed on a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], std::string(10, '\n').data(), 10), 10);
    close(fds[1]);
    int saved = dup(0);
    ASSERT_GE(dup2(fds[0], 0), 0);
    close(fds[0]);
    clearerr(stdin);
    MESS_set_page(1);
    std::string out = printed(0x1000, THERM_sig_table);
    EXPECT_EQ(count_of(out, "Press return to continue\n"), 4);
    // A pause follows the rows of levels 18, 40 and 62 and ends the table.
    for (int level : {18, 40, 62}) {
        char row[8];
        std::snprintf(row, sizeof row, "%3d ", level);
        size_t at = out.find(std::string("\n") + row);
        ASSERT_NE(at, std::string::npos) << level;
        size_t next = out.find('\n', at + 1);
        EXPECT_EQ(out.compare(next + 1, 24, "Press return to continue"), 0) << level;
    }
    EXPECT_EQ(out.substr(out.size() - 25), "Press return to continue\n");
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
}

// ---- The analysis tool ----

std::string tool() { return zor_test::binary_dir() + "/tests/snd_anal"; }

TEST_F(ThmPrintTest, ToolRefusesBadInput) {
    std::string dir = zor_test::make_temp_dir("zor_snd_");
    ASSERT_FALSE(dir.empty());
    std::string text = dir + "/text";
    FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ZORRAW\n00Z  4 MAY 99\nno field list\n", f);
    std::fclose(f);
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"-plot_param nopage " + dir + "/none", 1},
        {"-plot_param nopage " + text, 1},
        {"-plot_param nopage " + std::string(ZOR_TEST_DATA) + "/upperair/rich.t4", 1},  // no station given
        {"-plot_param nopage -identifier NONE " + std::string(ZOR_TEST_DATA) + "/upperair/rich.t4", 1},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool() + " " + c.args + " 2>&1 </dev/null", &out), c.status) << c.args;
        EXPECT_EQ(out.find("Sounding variables"), std::string::npos) << c.args;
    }
    std::filesystem::remove_all(dir);
}

// A sounding none of whose levels has a temperature (pressures, heights
// and winds only) is refused with a message and status 1 in every file
// form the tool reads: the coded text layouts, the own text layouts, both
// netCDF layouts and a sounding raw file; the binary and XML-like forms,
// written only, are no file it reads. Nothing is printed as analysed.
TEST_F(ThmPrintTest, ToolRefusesSoundingsWithoutTemperature) {
    std::string dir = zor_test::make_temp_dir("zor_snd_");
    ASSERT_FALSE(dir.empty());
    // ABQ's mandatory levels with their heights and winds, every
    // temperature group "X", no significant level, winds by height.
    const std::string own = dir + "/notemp.t4";
    {
        std::ofstream f(own);
        f << "ZORUPA+\n12Z 15 MAY 24\nABQ 00110 X 18010 92790 X 20015 85490 X 21520 70090 X 23025 50576 X 24540"
             " 40740 X 25050 30945 X 25565 25060 X 26080 20198 X 26595 15395 X 27105 10659 X 27570 07865 X 28040"
             " 05066 X 28530 03388 X 29020 02648 X 29515 01106 X 30010\nX X X X X\nX\n"
             "00 18010 01 18513 02 19016 03 19519 04 20022 05 20525 06 21028 $\n";
        std::ofstream r(dir + "/notemp.snd");
        r << "ZORRAW\n12Z 15 MAY 24\n!ABQ Sounding\n Lev   P     H     T     Td    Dir Spd $\n"
             " SFC  850  1490      -     -  215  20\n   1  700  3090      -     -  230  25\n"
             "   2  500  5760      -     -  245  40\nWIND  850  1490      -     -  215  20\n";
    }
    const std::string upa_file = zor_test::binary_dir() + "/tests/upa_file";
    const std::string merged = "station ABQ has no level with a temperature; it is not analysed";
    const std::string unknown = "is no upper-air file of a known layout";
    const struct {
        int type;  // 0: the raw file as it is
        std::string said;
    } cases[] = {
        {1, merged}, {2, merged}, {3, merged}, {4, merged},  {5, merged},
        {11, merged}, {12, merged}, {41, unknown}, {51, unknown},
        {0, "has no significant level with a temperature; it is not analysed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::string file = dir + "/notemp.snd", out;
        if (c.type != 0) {
            file = dir + "/notemp." + std::to_string(c.type);
            ASSERT_EQ(zor_test::run_command(upa_file + " -to " + std::to_string(c.type) + " " + file + " " + own, &out),
                      0)
                << out;
        }
        EXPECT_EQ(zor_test::run_command(tool() + " -identifier abq -plot_param nopage -file_path " ZOR_SOURCE_DIR
                                                 "/etc " + file + " 2>&1 </dev/null",
                                        &out),
                  1)
            << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        for (const char* table : {"Sounding variables", "Parcel", "SFC", "TRP", "WND"})
            EXPECT_EQ(out.find(table), std::string::npos) << table << "\n" << out;
    }
    std::filesystem::remove_all(dir);
}

// Numbers of two printed analyses agree to what the raw file keeps (heights
// to the metre, so 2 ft; directions to the degree); the words agree exactly.
void expect_same_analysis(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string wa, wb;
    while (ia >> wa) {
        ASSERT_TRUE(static_cast<bool>(ib >> wb)) << wa;
        char* ea = nullptr;
        char* eb = nullptr;
        double na = std::strtod(wa.c_str(), &ea), nb = std::strtod(wb.c_str(), &eb);
        if (*ea == '\0' && *eb == '\0' && ea != wa.c_str() && eb != wb.c_str())
            EXPECT_NEAR(na, nb, 2.0) << wa << " " << wb;
        else
            EXPECT_EQ(wa, wb);
    }
    EXPECT_FALSE(static_cast<bool>(ib >> wb)) << wb;
}

TEST_F(ThmPrintTest, ToolEndToEndOnTheWyomingSounding) {
    std::string listing = zor_test::wyoming_dir() + zor_test::wyoming_files()[0];
    if (!zor_test::exists(listing)) GTEST_SKIP() << "real data absent: " << listing;
    std::string dir = zor_test::make_temp_dir("zor_snd_");
    ASSERT_FALSE(dir.empty());
    std::string upa = dir + "/oun.upa", snd = dir + "/oun.snd", out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/upperair/wyoming_upa.py " + upa + " " +
                                        listing,
                                    &out),
              0);
    const std::string common = " -message out3 -plot_param nopage -file_path " ZOR_SOURCE_DIR "/etc ";
    ASSERT_EQ(zor_test::run_command(tool() + common + "-identifier OUN -out_file raw:" + snd + " " + upa, &out), 0)
        << out;
    // The archive's indices of this sounding.
    EXPECT_EQ(line_of(out, "1000-500 mb thick:"), "1000-500 mb thick:      5677.00 m");
    EXPECT_EQ(line_of(out, "Total Totals Index:"), "Total Totals Index:       59.30 C Risk: Severe Thunderstorms probable");
    EXPECT_EQ(line_of(out, "K Index:"), "K Index:                  27.40   Risk: 40-60 % chance of thunderstorms");
    EXPECT_EQ(line_of(out, "  Cross Totals Index:"), "  Cross Totals Index:     27.40 C");
    EXPECT_EQ(line_of(out, "  Vertical Totals Index:"), "  Vertical Totals Index:  31.90 C");
    // 12 x 12.5 + 20 x 10.3 + 2 x 38 + 36 + 125 (sin 30 + 0.2) = 555.5; the
    // archive prints 555.49.
    std::string sweat = line_of(out, "Sweat Index:");
    EXPECT_NEAR(std::strtof(sweat.substr(13).c_str(), nullptr), 555.49, 0.011) << sweat;
    EXPECT_NE(out.find("Written raw file to: " + snd), std::string::npos);

    // The raw file analysed again prints the same analysis.
    std::string again;
    ASSERT_EQ(zor_test::run_command(tool() + common + snd, &again), 0) << again;
    size_t a = out.find("\nSounding variables"), b = again.find("\nSounding variables");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    size_t end = out.find("Written raw file to:");
    expect_same_analysis(out.substr(a, end - a), again.substr(b));

    // Written top down it prints the same analysis; with the surface as its
    // only height, its heights integrated from there give the same CAPE
    // within 1 % (it printed 0 and no free convection); with the 500 mb
    // height alone, the heights integrated down from it give the archive's
    // 1000, 850 and 700 mb heights within 30 m (the whole column below was
    // one layer at the 500 mb temperature, 1000 mb 434 m high). A level
    // whose pressure is blank, no number or out of range is dropped with
    // one warning naming its row, and the CAPE and the level of free
    // convection stay within 2 % (the ascent stopped at the hole: CAPE 17
    // and no free convection), also in a file out of order.
    std::vector<std::string> head, sig, wind, rest;
    {
        std::istringstream in(zor_test::slurp(snd));
        std::string line;
        while (std::getline(in, line)) {
            line += "\n";
            if (head.size() < 4)
                head.push_back(line);
            else if (line.compare(0, 4, "WIND") == 0 || (!wind.empty() && rest.empty() && line.size() > 4 && std::isdigit(line[3])))
                wind.push_back(line);
            else if (wind.empty() && line.size() > 1)
                sig.push_back(line);
            else
                rest.push_back(line);
        }
    }
    ASSERT_GT(sig.size(), 30u);
    ASSERT_GT(wind.size(), 5u);
    auto number_after = [](const std::string& text, const char* label) {
        std::string line = line_of(text, label);
        return line.empty() ? M : std::strtof(line.substr(std::strlen(label)).c_str(), nullptr);
    };
    // The row of a pressure, and its label.
    auto row_of = [&](int p) {
        for (size_t k = 0; k < sig.size(); k++)
            if (std::atoi(sig[k].substr(5, 4).c_str()) == p) return k;
        ADD_FAILURE() << "no row at " << p;
        return size_t{0};
    };
    auto label_of = [&](int p) {
        std::string label = sig[row_of(p)].substr(0, 5);
        return label.substr(label.find_first_not_of(' '), label.find_last_not_of(' ') - label.find_first_not_of(' ') + 1);
    };
    auto blanked = [&](int p, const char* field) {
        std::vector<std::string> out = sig;
        out[row_of(p)].replace(5, 4, field);
        return out;
    };
    std::vector<std::string> top_down(sig.rbegin(), sig.rend()), sfc_only = sig, only500 = sig;
    for (std::string& r : sfc_only)
        if (r.compare(0, 5, " SFC ") != 0) r.replace(10, 5, "    -");
    for (std::string& r : only500)
        if (std::atoi(r.substr(5, 4).c_str()) != 500) r.replace(10, 5, "    -");
    std::vector<std::string> wind_down(wind.rbegin(), wind.rend());
    wind_down.back().replace(0, 5, wind_down.front().substr(0, 5));
    wind_down.front().replace(0, 5, "WIND ");
    std::vector<std::string> shuffled = blanked(790, "   -");
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    struct Variant {
        std::string what;
        std::vector<std::string> sig, wind;
        float tol;            // of the CAPE and the LFC, relative; 0: the whole analysis the same
        std::string dropped;  // the row label of a level dropped
        bool heights;         // the archive's heights below 500 mb
    };
    std::vector<Variant> variants = {{"top down", top_down, wind_down, 0, "", false},
                                     {"surface height only", sfc_only, wind, 0.01f, "", false},
                                     {"500 mb height only", only500, wind, 0.02f, "", true},
                                     {"in no order, 790 mb without pressure", shuffled, wind, 0.02f, label_of(790), false}};
    for (int p : {790, 336})
        for (const char* field : {"   -", " nan", "   0", " -50"})
            variants.push_back({std::to_string(p) + " mb pressure \"" + field + "\"", blanked(p, field), wind, 0.02f,
                                label_of(p), false});
    zor_test::WyomingSounding w;
    ASSERT_TRUE(zor_test::read_wyoming(listing, &w));
    const float want_cape = number_after(again, "CAPE (B+):"), want_lfc = number_after(again, "Lev Free Conv (LFC):");
    ASSERT_GT(want_cape, 1000);
    ASSERT_GT(want_lfc, 0);
    for (const auto& v : variants) {
        std::string text;
        for (const std::vector<std::string>& part : {head, v.sig, v.wind, rest})
            for (const std::string& r : part) text += r;
        std::string file = dir + "/variant.snd", analysed = dir + "/variant.out";
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::string got;
        ASSERT_EQ(zor_test::run_command(tool() + common + "-out_file raw:" + analysed + " " + file + " 2>&1", &got), 0)
            << v.what << got;
        EXPECT_EQ(count_of(got, "the level is dropped"), v.dropped.empty() ? 0 : 1) << v.what << got;
        if (!v.dropped.empty()) {
            EXPECT_NE(got.find(": significant level " + v.dropped + " has "), std::string::npos) << v.what << got;
        }
        if (v.tol == 0) {
            expect_same_analysis(again.substr(b), got.substr(got.find("\nSounding variables"),
                                                              got.find("Written raw file to:") - got.find("\nSounding variables")));
            continue;
        }
        EXPECT_NEAR(number_after(got, "CAPE (B+):"), want_cape, v.tol * want_cape) << v.what << got;
        EXPECT_NEAR(number_after(got, "Lev Free Conv (LFC):"), want_lfc, v.tol * want_lfc) << v.what << got;
        if (!v.heights) continue;
        std::istringstream rows(zor_test::slurp(analysed));
        int compared = 0;
        for (std::string r; std::getline(rows, r) && r.compare(0, 4, "WIND") != 0;) {
            int p = r.size() > 15 ? std::atoi(r.substr(5, 4).c_str()) : 0;
            if (p != 1000 && p != 850 && p != 700) continue;
            auto at = std::find_if(w.levels.begin(), w.levels.end(), [&](const UPA_level& l) { return l.p == p; });
            ASSERT_NE(at, w.levels.end()) << p;
            EXPECT_NEAR(std::strtof(r.substr(10, 5).c_str(), nullptr), at->h, 30) << v.what << " at " << p;
            compared++;
        }
        EXPECT_EQ(compared, 3) << v.what;
    }
    // With no level's pressure usable (the wind levels' gone too) nothing
    // is analysed: one refusal and status 1, no empty tables.
    {
        std::vector<std::string> none = sig, calm = wind;
        for (std::string& r : none) r.replace(5, 4, "   -");
        for (std::string& r : calm) r.replace(5, 4, "   -");
        std::string text;
        for (const std::vector<std::string>& part : {head, none, calm, rest})
            for (const std::string& r : part) text += r;
        const std::string file = dir + "/nopres.snd";
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::string got;
        EXPECT_EQ(zor_test::run_command(tool() + common + file + " 2>&1", &got), 1) << got;
        EXPECT_NE(got.find("has no significant level with a usable pressure; it is not analysed"), std::string::npos)
            << got;
        EXPECT_EQ(got.find("Parcel:"), std::string::npos) << got;
        EXPECT_LE(count_of(got, "the level is dropped"), 10) << got;
    }
    std::filesystem::remove_all(dir);
}

// The other two listings, merged from one file of all three by WMO number,
// print the archive's thickness and totals indices.
TEST_F(ThmPrintTest, ToolOnTheOtherWyomingSoundings) {
    std::vector<std::string> listings;
    for (const std::string& name : zor_test::wyoming_files()) {
        listings.push_back(zor_test::wyoming_dir() + name);
        if (!zor_test::exists(listings.back())) GTEST_SKIP() << "real data absent: " << listings.back();
    }
    std::string dir = zor_test::make_temp_dir("zor_snd_");
    ASSERT_FALSE(dir.empty());
    std::string upa = dir + "/all.upa", out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/upperair/wyoming_upa.py " + upa + " " +
                                        listings[0] + " " + listings[1] + " " + listings[2],
                                    &out),
              0);
    const struct {
        const char* station;
        const char* thick;
        const char* tt;
        const char* vt;
        const char* ct;
        const char* k;
        const char* sweat;
    } cases[] = {
        {"72349", "5592.00", "55.80", "28.10", "27.70", "39.70", "493.70"},
        {"82244", "5806.00", "43.40", "22.70", "20.70", "31.50", "239.60"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(zor_test::run_command(tool() + " -message out1 -plot_param nopage -file_path " ZOR_SOURCE_DIR
                                                 "/etc -identifier " + c.station + " " + upa + " </dev/null",
                                        &out),
                  0)
            << out;
        const std::pair<const char*, const char*> lines[] = {
            {"1000-500 mb thick:", c.thick}, {"Total Totals Index:", c.tt}, {"  Vertical Totals Index:", c.vt},
            {"  Cross Totals Index:", c.ct},  {"K Index:", c.k},            {"Sweat Index:", c.sweat}};
        for (const auto& [label, value] : lines) {
            std::string line = line_of(out, label);
            EXPECT_NE(line.find(std::string(" ") + value + " "), std::string::npos) << c.station << ": " << line;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
