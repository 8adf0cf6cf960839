// Single-station lookup, MOS tables and the surface conversion, on our own
// bulletin fixtures, hand-built records and the real products beside the
// project.

#include "bulletins/mos_print.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bulletins/mos_print_internal.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_read_internal.h"
#include "bulletins/mos_read_ua_internal.h"
#include "bulletins/par_tool_internal.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"
#include "../common/realdata.h"

namespace {

const std::string kData = std::string(ZOR_TEST_DATA) + "/bulletins/";
const std::string kReal = zor_test::realdata() + "/mos/";

using zor_test::exists;

Date make_date(int year, int month, int day, int hour) { return zor_test::date_of(year, month, day, hour); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class MosPrintTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
    }
    // Makes `path` the bulletin file of model `code`.
    static void use(const std::string& path, int code) {
        FLAG_set(FL_in_kind, code);
        FILE_set_filename(path.c_str());
    }
    // What f prints with the message mask `mask`.
    static std::string out(M_type mask, const std::function<void()>& f) {
        MESS_set(0, 0);
        MESS_set(1, mask);
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    static MOS_report ngm_station(const char* id) {
        MOS_report r;
        std::memset(&r, 0, sizeof r);
        Date d = make_date(2026, 12, 10, 0);
        use(kData + "ngm_mos.txt", MOS_NGM);
        EXPECT_EQ(MOS_get_station(&d, id, &r), 1) << id;
        return r;
    }
};

// ---- lookup ----

TEST_F(MosPrintTest, LookupFindsStationsCaseInsensitively) {
    Date d = make_date(2026, 12, 10, 0);
    MOS_report r = ngm_station("bwi");
    EXPECT_STREQ(r.id, "BWI");
    EXPECT_EQ(r.t[0], 30) << "the station found is decoded, not only located";
    EXPECT_EQ(r.ext_t[6], 40);

    use(kData + "ngm_mos.txt", MOS_NGM);
    EXPECT_EQ(MOS_get_station(&d, "KZZZ", &r), 0);
    EXPECT_EQ(MOS_get_station(&d, nullptr, &r), 0);
    use(kData + "no_such_bulletin.txt", MOS_NGM);
    EXPECT_EQ(MOS_get_station(&d, "DCA", &r), 0) << "a missing file gives 0";

    // Upper air: a 4-letter id matches the 3-letter id by its last three.
    MOSU_report u;
    std::memset(&u, 0, sizeof u);
    use(kData + "ua_mos.txt", MOS_ETA_UA);
    ASSERT_EQ(MOSU_get_station(&d, "KDEN", &u), 1);
    EXPECT_STREQ(u.id, "DEN");
    EXPECT_EQ(u.psl[1], 1011);
    ASSERT_EQ(MOSU_get_station(&d, "abq", &u), 1) << "a right-hand station";
    EXPECT_STREQ(u.id, "ABQ");
    EXPECT_EQ(MOSU_get_station(&d, "XDEN1", &u), 0);

    MOSM_report m;
    std::memset(&m, 0, sizeof m);
    use(kData + "ext_mos.txt", MOS_MRFX);
    ASSERT_EQ(MOSM_get_station(&d, "kdlh", &m), 1);
    EXPECT_STREQ(m.id, "KDLH");
    EXPECT_EQ(m.max[0], 41);

    // The lookups leave no file open behind them.
    EXPECT_EQ(MOS_close(0), 0);
}

// ---- surface conversion ----

TEST_F(MosPrintTest, SurfaceConversionOfNgmWithUpperAir) {
    Date d = make_date(2026, 12, 10, 0);
    MOS_report r = ngm_station("DCA");
    MOSU_report u;
    std::memset(&u, 0, sizeof u);
    use(kData + "ua_mos.txt", MOS_ETA_UA);
    ASSERT_EQ(MOSU_get_station(&d, "DEN", &u), 1);

    SFC_report sfc[25];
    SFC_info info[25];
    ASSERT_EQ(MOS_to_SFC(&d, &r, &u, sfc, info), 19);

    // Column 0 is hour 6: 06Z of the 10th.
    EXPECT_STREQ(sfc[0].id, "DCA");
    EXPECT_EQ(sfc[0].time, 600);
    EXPECT_EQ(info[0].date.day, 10);
    EXPECT_EQ(info[0].date.hour, 6);
    EXPECT_NE(info[0].datim[0], '\0');
    EXPECT_EQ(sfc[18].time, 1200);
    EXPECT_EQ(info[18].date.day, 12) << "hour 60 is 12Z two days on";
    EXPECT_FLOAT_EQ(sfc[0].t, 40);
    EXPECT_FLOAT_EQ(sfc[0].td, 30);
    EXPECT_FLOAT_EQ(sfc[0].w_dir, 360);
    EXPECT_FLOAT_EQ(sfc[3].w_spd, -9999) << "a missing value stays missing";

    // The maximum sits at valid 00Z, the minimum at 12Z.
    EXPECT_FLOAT_EQ(sfc[6].max_t, 50);
    EXPECT_FLOAT_EQ(sfc[6].min_t, -9999);
    EXPECT_FLOAT_EQ(sfc[10].min_t, 35);
    EXPECT_FLOAT_EQ(sfc[14].max_t, 52);
    EXPECT_FLOAT_EQ(sfc[18].min_t, -9999) << "999 in the bulletin";

    // Clouds: clear has no height; broken at category 3 is 700 ft.
    EXPECT_EQ(sfc[0].num_cld, 1);
    EXPECT_EQ(sfc[0].cld_cover[0], 'C');
    EXPECT_FLOAT_EQ(sfc[0].cld_height[0], -9999);
    EXPECT_EQ(sfc[2].cld_cover[0], 'B');
    EXPECT_FLOAT_EQ(sfc[2].cld_height[0], 700);
    EXPECT_EQ(sfc[4].num_cld, 0) << "an X cover is no layer";
    EXPECT_FLOAT_EQ(sfc[0].vis, 0.25f);
    EXPECT_FLOAT_EQ(sfc[4].scover, 2) << "12-hour snowfall category";
    // A column without weather keeps the blank that means "no weather".
    int no_wx = 0;
    for (int i = 0; i < 19; i++) {
        EXPECT_NE(sfc[i].weather[0], '\0') << i;
        if (sfc[i].weather[0] == ' ') no_wx++;
    }
    EXPECT_GT(no_wx, 0);

    // Upper-air rows of hours 6, 12, ... 60 land on the columns of the same
    // hour; the 3-hourly columns between get the mean pressure.
    EXPECT_FLOAT_EQ(sfc[0].pmb, 1011);
    EXPECT_FLOAT_EQ(sfc[0].rain6, 3.01f);
    EXPECT_FLOAT_EQ(sfc[2].pmb, 1012);
    EXPECT_FLOAT_EQ(sfc[1].pmb, 1011.5f);
    EXPECT_FLOAT_EQ(sfc[1].rain6, -9999);
    EXPECT_FLOAT_EQ(sfc[18].pmb, 1020);
    EXPECT_FLOAT_EQ(sfc[17].pmb, 1019.5f);

    // An empty upper-air record gives no pressure and no precipitation.
    MOSU_initialize(&u);
    MOS_to_SFC(&d, &r, &u, sfc, info);
    for (int i = 0; i < 19; i++) {
        EXPECT_FLOAT_EQ(sfc[i].pmb, -9999) << i;
        EXPECT_FLOAT_EQ(sfc[i].rain6, -9999) << i;
    }
}

// Upper-air rows go by hour, also for 12-hourly and 6-hourly columns.
TEST_F(MosPrintTest, UpperAirRowsMatchColumnsByHour) {
    MOSU_report u;
    std::memset(&u, 0, sizeof u);
    MOSU_initialize(&u);
    for (int k = 0; k < 11; k++) {
        u.hour[k] = 6 * k;
        u.psl[k] = 1000 + k;
        u.prec[k] = 10 * k;
    }
    Date d = make_date(2026, 12, 12, 0);
    struct Case {
        const char* what;
        int first, step, num;
    };
    for (const Case& c : {Case{"12-hourly", 24, 12, 15}, Case{"6-hourly", 6, 6, 10},
                          Case{"3-hourly", 6, 3, 21}}) {
        MOS_report r;
        std::memset(&r, 0, sizeof r);
        MOS_initialize(&r);
        std::strcpy(r.id, "KMSP");
        r.model = MOS_GFS;
        r.num = c.num;
        for (int i = 0; i < c.num; i++) r.hour[i] = c.first + c.step * i;
        SFC_report sfc[25];
        SFC_info info[25];
        ASSERT_EQ(MOS_to_SFC(&d, &r, &u, sfc, info), c.num);
        for (int i = 0; i < c.num; i++) {
            int h = r.hour[i];
            SCOPED_TRACE(std::string(c.what) + " hour " + std::to_string(h));
            if (h % 6 == 0 && h / 6 <= 10) {
                EXPECT_FLOAT_EQ(sfc[i].pmb, 1000 + h / 6);
                EXPECT_FLOAT_EQ(sfc[i].rain6, (10 * (h / 6)) / 100.0f);
            } else if (h < 60) {
                EXPECT_FLOAT_EQ(sfc[i].pmb, 1000 + h / 6.0f) << "mean of the neighbours";
            } else {
                EXPECT_FLOAT_EQ(sfc[i].pmb, -9999) << "beyond the upper-air rows";
            }
        }
    }
}

// ---- tables ----

TEST_F(MosPrintTest, SurfaceTableEveryOtherColumnAndFull) {
    Date d = make_date(2026, 12, 10, 0);
    MOS_report r = ngm_station("DCA");
    std::string o = out(15, [&] { MOS_print(&d, &r); });
    std::vector<std::string> l = lines_of(o);
    ASSERT_EQ(l.size(), 11u) << o;
    EXPECT_EQ(l[0], " HOUR   TIME   TEMP DEW  DIR SPD  CIL COV  VIS  WX  MX/MN POP12 SNOW");
    // Column 0: clear sky with no ceiling, visibility 0.25 printed in
    // tenths (never a whole 0).
    EXPECT_EQ(l[1], std::string("   6   10/06Z  ") + "  40 " + " 30 " + " 360 " + "  5 " + "    " +
                        " CLR " + "0.2 " + "      " + "     " + "      " + "     ");
    // Column 2 (hour 12): broken at 700 ft, haze at 2 miles, no rain
    // expected.
    EXPECT_EQ(l[2], std::string("  12   10/12Z  ") + "  42 " + " 32 " + "   0 " + "  7 " + "   7" +
                        " BKN " + "  2 " + "    H " + "     " + "   20 " + "     ");
    EXPECT_NE(l[4].find("  24   11/00Z  "), std::string::npos) << "columns 0, 2, 4, 6";
    EXPECT_NE(l[4].find("  50 "), std::string::npos) << "the maximum";

    // Dashes for missing values, wider tables at the higher levels.
    MOS_set_miss_dash();
    o = out(15 | 0xF00000 | 0xF000000, [&] { MOS_print(&d, &r); });
    l = lines_of(o);
    EXPECT_EQ(l[0],
              " HOUR   TIME   TEMP DEW  DIR SPD  CIL COV  VIS  WX  MX/MN  POP6 POP12  POT6 POT12"
              "  PST6 PST12 SNW6 SNOW");
    EXPECT_EQ(l[1].substr(0, 42),
              std::string("   6   10/06Z  ") + "  40 " + " 30 " + " 360 " + "  5 " + "   -" +
                  " CLR ");
    EXPECT_NE(l[1].find("    - "), std::string::npos);

    // "full" prints every column.
    RES_put("parameter", "full");
    MOS_in_file();
    o = out(15, [&] { MOS_print(&d, &r); });
    l = lines_of(o);
    ASSERT_EQ(l.size(), 20u);
    EXPECT_EQ(l[2].substr(0, 15), "   9   10/09Z  ");
}

TEST_F(MosPrintTest, UpperAirAndExtendedTables) {
    Date d = make_date(2026, 12, 12, 0);
    MOSU_report u;
    std::memset(&u, 0, sizeof u);
    MOSU_initialize(&u);
    for (int k = 0; k < 11; k++) u.hour[k] = 6 * k;
    u.psl[1] = 1012;
    u.prec[1] = 25;
    u.prec[2] = 5;
    u.dir[1] = 270;
    u.spd[1] = 15;
    u.hght[1] = 5400;
    u.vert[1] = 12;
    u.t[1][1] = -3;
    u.t[1][2] = 5;
    MOS_set_miss_dash();
    std::string o = out(15 | 0xF00000, [&] { MOSU_print(&d, &u); });
    std::vector<std::string> l = lines_of(o);
    ASSERT_EQ(l.size(), 11u) << o;
    EXPECT_EQ(l[0], " HOUR   TIME    PSL   PREC  DIR  SPD  THK    LI  VERT  T1  T2  T3");
    // Layer temperatures print as the decoder delivers them (signed); a
    // missing lifted index stays blank even with dashes.
    EXPECT_EQ(l[2], std::string("   6   12/06Z  ") + " 1012 " + " 0.25 " + " 270 " + "  15 " +
                        " 5400 " + "     " + "  1.2" + "  -3" + "   5" + "   - ");
    EXPECT_EQ(l[10], "Total:                0.30");

    MOSM_report m;
    std::memset(&m, 0, sizeof m);
    MOSM_initialize(&m);
    for (int i = 0; i < 9; i++) m.day[i] = i;
    m.max[1] = 55;
    m.nmax[1] = 50;
    m.min[1] = 30;
    m.cover[1][0] = 40;
    o = out(15, [&] { MOSM_print(&d, &m); });
    l = lines_of(o);
    ASSERT_EQ(l.size(), 9u) << o;
    EXPECT_EQ(l[0], " DAY   DATE   MAX NRM        MIN NRM        CLOUDS   WINDS   POP12");
    EXPECT_EQ(l[2], std::string("  1   13 DEC ") + "  55 " + " 50 " + "( +5) " + "  30 " + "  - " +
                        "    - " + " 40 " + "  - " + "  - " + "  - " + "  - " + "  - ");
    EXPECT_EQ(l[8].substr(0, 13), "  7   19 DEC ");
}

// Extreme values in a report (a damaged or hand-made one) print and
// convert without any arithmetic overflow.
TEST_F(MosPrintTest, ExtremeValuesPrintAndConvertWithoutOverflow) {
    Date d = make_date(2026, 12, 12, 0);
    MOSM_report m;
    std::memset(&m, 0, sizeof m);
    MOSM_initialize(&m);
    for (int i = 0; i < 9; i++) m.day[i] = i;
    m.max[1] = INT_MIN;
    m.nmax[1] = 50;
    m.min[1] = INT_MAX;
    m.nmin[1] = -5;
    std::string o = out(15, [&] { MOSM_print(&d, &m); });
    EXPECT_NE(o.find("(-2147483698) "), std::string::npos) << o;
    EXPECT_NE(o.find("(+2147483652) "), std::string::npos) << o;

    MOS_report r;
    std::memset(&r, 0, sizeof r);
    MOS_initialize(&r);
    std::strcpy(r.id, "KXYZ");
    r.num = 3;
    r.hour[0] = 6;
    r.hour[1] = INT_MAX;
    r.hour[2] = 12;
    MOSU_report u;
    std::memset(&u, 0, sizeof u);
    MOSU_initialize(&u);
    u.psl[1] = 1010;
    u.psl[2] = 1020;
    SFC_report sfc[19];
    SFC_info info[19];
    ASSERT_EQ(MOS_to_SFC(&d, &r, &u, sfc, info), 3);
    EXPECT_FLOAT_EQ(sfc[0].pmb, 1010);
    EXPECT_FLOAT_EQ(sfc[1].pmb, -9999);  // not halfway between its neighbours
    EXPECT_FLOAT_EQ(sfc[2].pmb, 1020);
}

// ---- real products ----

struct RealFile {
    const char* file;
    int code;
    int stations;
};

TEST_F(MosPrintTest, RealProductsPrintAsTables) {
    if (!exists(kReal + "pyiem_MAVWC0.txt")) GTEST_SKIP() << "no real MOS data at " << kReal;
    const RealFile files[] = {{"pyiem_MAVWC0.txt", MOS_GFS, 3},
                              {"pyiem_METNC1.txt", MOS_NAM, 4},
                              {"pyiem_MEXNC1.txt", MOS_GFSX, 4},
                              {"pyiem_MEXNC1_winter.txt", MOS_GFSX, 2}};
    Date d = make_date(2014, 1, 1, 0);
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.file);
        use(kReal + f.file, f.code);
        int ind = MOS_open(&d);
        ASSERT_EQ(ind, 0);
        int tables = 0;
        MOS_report r;
        std::memset(&r, 0, sizeof r);
        std::string o = out(15, [&] {
            for (int n = 0; n < 100 && MOS_read(ind, &r, 26, &n) == 0; n++) {
                MOS_print(&d, &r);
                tables++;
            }
        });
        MOS_close(ind);
        EXPECT_EQ(tables, f.stations) << o;
        size_t heads = 0;
        for (const std::string& l : lines_of(o))
            if (l.rfind(" HOUR   TIME", 0) == 0) heads++;
        EXPECT_EQ(heads, (size_t)f.stations);
    }
}

TEST_F(MosPrintTest, RealGfsStationCheckedByHand) {
    if (!exists(kReal + "pyiem_MAVWC0.txt")) GTEST_SKIP() << "no real MOS data at " << kReal;
    // KEED, GFS MOS of 1 January 2014 00Z.
    Date d = make_date(2014, 1, 1, 0);
    use(kReal + "pyiem_MAVWC0.txt", MOS_GFS);
    MOS_report r;
    std::memset(&r, 0, sizeof r);
    ASSERT_EQ(MOS_get_station(&d, "keed", &r), 1);
    RES_put("parameter", "full");
    MOS_in_file();
    std::string o = out(15, [&] { MOS_print(&d, &r); });
    std::vector<std::string> l = lines_of(o);
    ASSERT_EQ(l.size(), 22u) << o;
    // HR 06: TMP 48, DPT 17, WDR 30, WSP 05, CLD CL, CIG 8, VIS 7.
    EXPECT_EQ(l[1].substr(0, 46), std::string("   6    1/06Z  ") + "  48 " + " 17 " + " 300 " +
                                      "  5 " + "    " + " CLR " + " 10 ");
    // HR 00 of the 2nd: TMP 67, DPT 18, WDR 01, WSP 12, X/N 68, P12 2.
    EXPECT_EQ(l[7].substr(0, 63), std::string("  24    2/00Z  ") + "  67 " + " 18 " + "  10 " +
                                      " 12 " + "    " + " CLR " + " 10 " + "      " + "  68 " +
                                      "    2 ");
    // HR 00 of the 4th (the last column): TMP 66, broken at category 8.
    EXPECT_EQ(l[21].substr(0, 46), std::string("  72    4/00Z  ") + "  66 " + " 24 " + "  20 " +
                                       "  2 " + " 250" + " BKN " + " 10 ");

    SFC_report sfc[25];
    SFC_info info[25];
    ASSERT_EQ(MOS_to_SFC(&d, &r, nullptr, sfc, info), 21);
    EXPECT_FLOAT_EQ(sfc[6].max_t, 68);
    EXPECT_FLOAT_EQ(sfc[10].min_t, 48);
    EXPECT_FLOAT_EQ(sfc[20].max_t, 67);
    EXPECT_FLOAT_EQ(sfc[20].t, 66);
}

// ---- the table tool ----

// Runs the mos_table tool; returns its exit status and output.
int run_tool(const std::string& args, std::string* output) {
    return zor_test::run_command(std::string(ZOR_BINARY_DIR) + "/tests/mos_table " + args + " 2>&1", output);
}

TEST(MosTableTool, PrintsOneStationOrSaysWhyNot) {
    if (!exists(std::string(ZOR_BINARY_DIR) + "/tests/mos_table")) GTEST_SKIP() << "mos_table not built";
    std::string o;
    // The reference time comes from the station's guidance line.
    EXPECT_EQ(run_tool("-full " + kData + "ngm_mos.txt bwi ngm", &o), 0) << o;
    std::vector<std::string> l = lines_of(o);
    ASSERT_EQ(l.size(), 20u) << o;
    EXPECT_EQ(l[1].substr(0, 20), "   6   10/06Z    30 ");
    EXPECT_EQ(run_tool(kData + "ext_mos.txt KMSP mrfx 2026121200", &o), 0) << o;
    EXPECT_NE(o.find("  1   13 DEC   55  50 ( +5)"), std::string::npos) << o;
    // A station id behind marks of the feed still gives the reference time.
    // In a directory of its own: runs of the suite at the same time must
    // not share the file.
    const std::string dir = zor_test::make_temp_dir("zor_mos_table_");
    ASSERT_FALSE(dir.empty());
    std::string marked = dir + "/marked_eta.txt";
    {
        std::string text = zor_test::slurp(kData + "eta_mos.txt");
        size_t at = text.find("KJFK   ETA MOS");
        ASSERT_NE(at, std::string::npos);
        text.insert(at, "^^");
        std::FILE* f = std::fopen(marked.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    EXPECT_EQ(run_tool(marked + " KJFK eta", &o), 0) << o;
    EXPECT_EQ(o.find("no guidance date"), std::string::npos) << o;
    EXPECT_NE(o.find("   6   10/18Z    60 "), std::string::npos) << o;
    // A guidance line that gives no date (a day February has not) dates
    // no table: the valid times are dashes, never counted from 1980; CR-only
    // line ends are read.
    std::string text = zor_test::slurp(kData + "eta_mos.txt");
    for (size_t at; (at = text.find("12/10/2026")) != std::string::npos;) text.replace(at, 10, " 2/30/2026");
    for (char& ch : text)
        if (ch == '\n') ch = '\r';
    const std::string undated = dir + "/undated_eta.txt";
    std::ofstream(undated, std::ios::binary) << text;
    EXPECT_EQ(run_tool(undated + " KJFK eta", &o), 0) << o;
    EXPECT_NE(o.find("no guidance date for KJFK"), std::string::npos) << o;
    EXPECT_NE(o.find("   6   --/--Z    60 "), std::string::npos) << o;
    EXPECT_EQ(o.find("1980"), std::string::npos) << o;
    EXPECT_EQ(run_tool(undated + " KJFK eta 2020023000", &o), 2) << o;  // nor a run given so
    std::remove(undated.c_str());
    std::remove(marked.c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(run_tool(kData + "ngm_mos.txt KZZZ ngm 2026121000", &o), 1);
    EXPECT_NE(o.find("station KZZZ not found"), std::string::npos) << o;
    // A station that is not there has no table whose times could count
    // from anything.
    EXPECT_EQ(run_tool(kData + "ngm_mos.txt KZZZ ngm", &o), 1);
    EXPECT_NE(o.find("station KZZZ not found"), std::string::npos) << o;
    EXPECT_EQ(o.find("1980"), std::string::npos) << o;
    // The bulletin piped to the standard input is read as the file.
    EXPECT_EQ(zor_test::run_command("cat " + kData + "ngm_mos.txt | " + std::string(ZOR_BINARY_DIR) +
                                        "/tests/mos_table -full - bwi ngm 2>&1",
                                    &o),
              0)
        << o;
    EXPECT_EQ(lines_of(o).size(), 20u) << o;
    EXPECT_NE(o.find("   6   10/06Z    30 "), std::string::npos) << o;
    EXPECT_EQ(run_tool(kData + "ngm_mos.txt DCA xyz", &o), 2);
    EXPECT_EQ(run_tool("only_one_argument", &o), 2);
}

}  // namespace
