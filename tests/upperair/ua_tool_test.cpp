// Sounding records, the current file's label and date, and the printed
// reports and level and wind tables: golden texts at fixed message masks,
// and the derived columns of the level table against the Wyoming archive's
// own columns.
#include "upperair/ua_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"

namespace {

// The marker for a missing value. It is assigned and copied but not computed, so the tests can
// compare with it by exact equality. Integer fields such as wmo use plain -9999 instead.
constexpr float M = -9999.0f;
// Two masks with no bit in common, so out() can enable the basic output with kM1 alone, or that
// and the extended columns with kM1 | kM2.
constexpr M_type kM1 = 0x1000;
constexpr M_type kM2 = 0x2000;

class UaToolTest : public testing::Test {
protected:
    // The date label, the record date and the choice of dashes for missing values outlast the call
    // that sets them. Resetting on both sides keeps one test's settings out of the next.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
    }
    // What f prints on standard output with the message mask `mask`.
    static std::string out(M_type mask, const std::function<void()>& f) {
        // The mask is set anew on each call, so one test can print the same table at different
        // masks. This happens before the capture starts.
        MESS_set(0, 0);
        MESS_set(1, mask);
        // GoogleTest allows only one capture of standard output at a time, so f must not call
        // out() itself.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    // A report of Norman, 4 May 1999 00Z: surface, 1000 mb below ground, no
    // 925 mb slot, 850 mb, tropopause and maximum wind; five significant and
    // five wind levels.
    static UPA_report norman() {
        UPA_report r;
        r.type = 0;
        // The type is assigned before this call because UPA_initialize leaves it as it finds it.
        // The rest must follow, since the call clears the strings, levels and counts.
        UPA_initialize(&r);
        std::strcpy(r.id, "OUN");
        r.wmo = 72357;
        r.lat = 35.18f;
        r.lon = -97.44f;
        r.elev = 345;
        // Slots 1 to 16 are the ones UPA_mandatory returns, so 850 mb goes in slot 3. Slot 0 is
        // the surface, 22 the tropopause and 23 the maximum wind. Slot 2 (925 mb) stays missing.
        // numman stays 0, yet ReportTables expects these rows, so the printing goes by the slots
        // and not by that count.
        r.man[0] = {959, 345, 22.2f, 19.0f, 160, 18};
        r.man[1] = {1000, -7, M, M, M, M};
        r.man[3] = {850, 1397, 17.0f, 12.5f, 195, 38};
        r.man[22] = {251, M, -52.5f, -56.7f, M, M};
        r.man[23] = {269, M, M, M, 245, 73};
        const UPA_sig sig[] = {{959, 22.2f, 19}, {892, 18, 16.8f}, {814, 15.4f, 5.4f}, {790, 15.6f, -11.4f},
                               {655, 2.2f, -16.8f}};
        // The count doubles as the next free index. This relies on UPA_initialize having set it to
        // 0; after the loop it is 5.
        for (const UPA_sig& s : sig) r.sig[r.numsig++] = s;
        const UPA_wnd wnd[] = {{0, 160, 18}, {1000, 165, 40}, {2000, 175, 39}, {3000, 190, 38}, {4000, 195, 38}};
        for (const UPA_wnd& w : wnd) r.wnd[r.numwnd++] = w;
        return r;
    }
};

TEST_F(UaToolTest, InitializeClearsAllButType) {
    UPA_report r;
    // Filling the record with a non-zero pattern makes sure that every empty string, zero count
    // and missing value found below was written by UPA_initialize and was not there by chance.
    std::memset(&r, 0x55, sizeof r);
    r.type = 7;
    EXPECT_EQ(UPA_initialize(&r), 0);
    EXPECT_EQ(r.type, 7);
    EXPECT_STREQ(r.id, "");
    EXPECT_STREQ(r.area, "");
    EXPECT_EQ(r.wmo, -9999);
    EXPECT_EQ(r.time, -9999);
    EXPECT_EQ(r.lat, M);
    EXPECT_EQ(r.lon, M);
    EXPECT_EQ(r.elev, M);
    // Counts become 0 and not -9999, because norman() uses them directly as array indexes when it
    // appends.
    EXPECT_EQ(r.numman, 0);
    EXPECT_EQ(r.numsig, 0);
    EXPECT_EQ(r.numwnd, 0);
    // ASSERT stops at the first wrong value, so a broken clear does not report one failure per
    // array element.
    for (const UPA_man& m : r.man)
        for (float x : {m.p, m.h, m.t, m.td, m.dir, m.spd}) ASSERT_EQ(x, M);
    for (const UPA_sig& s : r.sig)
        for (float x : {s.p, s.t, s.td}) ASSERT_EQ(x, M);
    for (const UPA_wnd& w : r.wnd)
        for (float x : {w.h, w.dir, w.spd}) ASSERT_EQ(x, M);

    UPA_level l = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(UPA_level_init(&l), 0);
    for (float x : {l.p, l.h, l.t, l.td, l.dir, l.spd}) EXPECT_EQ(x, M);
}

TEST_F(UaToolTest, MandatorySlotsByExactPressure) {
    // Only an exact pressure matches: 925.5 and 999.99 are not rounded to their neighbours, and
    // levels above 10 mb have no slot. The result 0 means no mandatory level, but it is also the
    // index of the surface slot, so a caller has to test for it before using it to store a level.
    const struct {
        float p;
        int slot;
    } cases[] = {{1000, 1}, {925, 2}, {850, 3}, {700, 4}, {500, 5}, {400, 6}, {300, 7}, {250, 8}, {200, 9},
                 {150, 10}, {100, 11}, {70, 12}, {50, 13}, {30, 14}, {20, 15}, {10, 16},
                 {925.5f, 0}, {999.99f, 0}, {7, 0}, {1, 0}, {0, 0}, {M, 0}};
    for (const auto& c : cases) EXPECT_EQ(UPA_mandatory(c.p), c.slot) << c.p;
}

TEST_F(UaToolTest, DateLabelIsCutToItsField) {
    // The label is empty at the start only because SetUp has reset it.
    EXPECT_STREQ(UPA_get_datim(), "");
    UPA_set_datim("12Z 31 DEC 99");
    EXPECT_STREQ(UPA_get_datim(), "12Z 31 DEC 99");

    // 49 characters, as a grid label can be: the first 39 are kept and a
    // warning says so.
    const std::string long_label = "1200Z 31 DEC 99 ETA 500 mb analysis and more text";
    // The expected text below is cut at 39, so the test needs a label longer than that; this stops
    // it if the literal is ever shortened.
    ASSERT_EQ(long_label.size(), 49u);
    MESS_set(0, 0);
    MESS_set(1, 64);
    testing::internal::CaptureStderr();
    // Cutting the label still returns 0, so a caller learns of it from the warning alone.
    EXPECT_EQ(UPA_set_datim(long_label.c_str()), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(UPA_get_datim()), long_label.substr(0, 39));
    EXPECT_NE(err.find("UPA_set_datim: date label cut to 39 characters"), std::string::npos) << err;

    // A null label clears the stored one; it does not leave the old text in place.
    UPA_set_datim(nullptr);
    EXPECT_STREQ(UPA_get_datim(), "");
}

TEST_F(UaToolTest, DateFromRecordOrCurrentFileName) {
    Date d = zor_test::date_of(1999, 5, 4, 0);
    EXPECT_EQ(UPA_set_date(&d), 0);
    Date got;
    UPA_get_date(&got);
    EXPECT_EQ(got.year, 1999);
    EXPECT_EQ(got.month, 5);
    EXPECT_EQ(got.hour, 0);

    // NULL: the date of the current file name, not the record's.
    FILE_set_name("@/tmp/upa%y%m%d%h.dat");
    // This date differs from the record's in year, month, day and hour, so a date left over from
    // the first half of the test would fail each check below.
    Date file = zor_test::date_of(2012, 1, 1, 12);
    char name[FILE_NAME_LEN];
    // Fills the date fields of the name template set above and makes the result the current file
    // name. UPA_set_date(nullptr) depends on this call having come first; the copy in name is not
    // used.
    FILE_set_date(&file, name);
    EXPECT_EQ(UPA_set_date(nullptr), 0);
    UPA_get_date(&got);
    EXPECT_EQ(got.year, 2012);
    EXPECT_EQ(got.month, 1);
    EXPECT_EQ(got.day, 1);
    EXPECT_EQ(got.hour, 12);
}

TEST_F(UaToolTest, LocateNamesWhatIsKnown) {
    UPA_report r = norman();
    // The Date line prints this label as it stands, double blank included; no call to UPA_set_date
    // is needed.
    UPA_set_datim("00Z  4 MAY 99");
    EXPECT_EQ(out(kM1, [&] { UPA_print_locate(kM1, &r); }),
              "Date:00Z  4 MAY 99\n"
              "Station: OUN\n"
              "WMO ident:  72357\n"
              "Latitude:   35.18\n"
              "Longitude: -97.44\n"
              "Elevation: 345.00\n");
    // Each missing item drops its own line and no other: the latitude still prints without its
    // longitude.
    r.wmo = -9999;
    r.lon = M;
    r.elev = M;
    EXPECT_EQ(out(kM1, [&] { UPA_print_locate(kM1, &r); }),
              "Date:00Z  4 MAY 99\n"
              "Station: OUN\n"
              "Latitude:   35.18\n");
    // The mask passed to the function is not among the enabled ones, so nothing prints, not even
    // the date.
    EXPECT_EQ(out(kM2, [&] { UPA_print_locate(kM1, &r); }), "");
}

TEST_F(UaToolTest, ReportTables) {
    UPA_report r = norman();
    const std::string station = "STA:   OUN WMO: 72357 LAT:   35.18 LON:  -97.44\n";
    const std::string man =
        "     Press    Height   Temp    Dewpt     Dir    Spd\n"
        "SFC   959.0      345     22.2    19.0     160     18\n"
        "     1000.0       -7  -9999.0 -9999.0   -9999  -9999\n"
        "      850.0     1397     17.0    12.5     195     38\n"
        "TROP  251.0    -9999    -52.5   -56.7   -9999  -9999\n"
        "MWND  269.0    -9999  -9999.0 -9999.0     245     73\n";
    // Five entries in two columns: rows (0, 3), (1, 4), then 2 alone.
    const std::string sig =
        "Press    Temp    Dewpt     Press    Temp    Dewpt\n"
        " 959.0     22.2    19.0     790.0     15.6   -11.4\n"
        " 892.0     18.0    16.8     655.0      2.2   -16.8\n"
        " 814.0     15.4     5.4\n";
    // The first column takes half the entries, rounded up: 5 give 3 rows, so entry i stands beside
    // entry i + 3, and entry 2 has no partner.
    const std::string wnd =
        "Height    Dir    Spd     Height    Dir    Spd\n"
        "     0     160     18      3000     190     38\n"
        "  1000     165     40      4000     195     38\n"
        "  2000     175     39\n";
    // The three single tables each begin with the station line. The full report further down joins
    // the same tables without it, and the blank line after the wind table closes both forms.
    EXPECT_EQ(out(kM1, [&] { UPA_print_man(kM1, &r); }), station + man);
    EXPECT_EQ(out(kM1, [&] { UPA_print_sig(kM1, &r); }), station + sig);
    EXPECT_EQ(out(kM1, [&] { UPA_print_wnd(kM1, &r); }), station + wnd + "\n");
    EXPECT_EQ(out(kM1, [&] { UPA_print_report(kM1, &r); }), man + sig + wnd + "\n");

    // A missing WMO number shows as -9999; an even count has no lone row.
    r.wmo = -9999;
    // The count decides what prints, not the contents: the fifth level is still stored but no
    // longer shown. Four entries make two rows, (0, 2) and (1, 3).
    r.numsig = 4;
    EXPECT_EQ(out(kM1, [&] { UPA_print_sig(kM1, &r); }),
              "STA:   OUN WMO: -9999 LAT:   35.18 LON:  -97.44\n"
              "Press    Temp    Dewpt     Press    Temp    Dewpt\n"
              " 959.0     22.2    19.0     814.0     15.4     5.4\n"
              " 892.0     18.0    16.8     790.0     15.6   -11.4\n");
}

// Counts beyond the slots print the slots only.
TEST_F(UaToolTest, ReportCountsAreBounded) {
    UPA_report r = norman();
    // This count is cut to UPA_SIG_NUM. The slots after the fifth hold only missing values but
    // still take up rows, unlike empty mandatory slots, which are skipped.
    r.numsig = 100000;
    // A negative count acts as zero: the heading prints with no rows, so the closing blank line
    // follows it directly, as the last check expects.
    r.numwnd = -5;
    std::string text = out(kM1, [&] { UPA_print_report(kM1, &r); });
    // The mandatory table's heading has Height after Press, so this text first matches the heading
    // of the significant levels. The loop then counts lines until the wind heading.
    size_t sig_rows = 0, pos = text.find("Press    Temp");
    for (size_t p = text.find('\n', pos) + 1; p < text.size() && text.compare(p, 6, "Height") != 0;
         p = text.find('\n', p) + 1)
        sig_rows++;
    EXPECT_EQ(sig_rows, static_cast<size_t>(UPA_SIG_NUM / 2));
    EXPECT_NE(text.find("Height    Dir    Spd     Height    Dir    Spd\n\n"), std::string::npos);
}

// The values are pressure, height, temperature, dewpoint, wind direction and speed. Each level
// serves one case: complete data, pressure below 10 mb, no temperature, and no dewpoint or wind.
const UPA_level kSurface = {959, 345, 22.2f, 19.0f, 160, 18};
const UPA_level kHigh = {7.5f, 33000, -40.1f, -80.0f, 90, 5};
const UPA_level kNoTemp = {450, 6500, M, -23.0f, 235, 42};
const UPA_level kNoDew = {300, 9330, -43.5f, M, M, M};

TEST_F(UaToolTest, LevelTable) {
    // A null level prints the heading in place of a row. For kSurface, DD is 22.2 - 19.0 = 3.2,
    // and THETA is 295.35 K * (1000 / 959)^0.286 = 298.9. kNoTemp keeps W because that needs only
    // dewpoint and pressure; kNoDew keeps THETA because that needs only temperature and pressure.
    auto table = [] {
        UPA_print_level(kM1, kM2, 0, nullptr);
        UPA_print_level(kM1, kM2, -1, &kSurface);
        UPA_print_level(kM1, kM2, 1, &kHigh);
        UPA_print_level(kM1, kM2, -1, &kNoTemp);
        UPA_print_level(kM1, kM2, -7, &kNoDew);
    };
    // Missing values as blanks; below 10 mb the pressure has a decimal; a
    // missing temperature blanks TEMP, RH, DD, WETB and the potential
    // temperatures but not W; index -1 above 500 mb is " -1 ".
    EXPECT_EQ(out(kM1 | kM2, table),
              "-------------------------------------------------------------------------------\n"
              "LEV PRES  HGHT  TEMP  DEWP  RH  DD   WETB DIR SPD THETA THE-V THE-W THE-E   W\n"
              "     mb     m     C     C    %   C     C  deg knt   K     K     K     K    g/kg\n"
              "-------------------------------------------------------------------------------\n"
              "SFC  959   345  22.2  19.0  82  3.2  20.0 160  18 298.9 301.6 294.6 341.3 14.57\n"
              "  1  7.5 33000 -40.1 -80.0   1 39.9 -51.7  90   5 944.5 944.5 330.2 945.4  0.09\n"
              " -1  450  6500       -23.0                235  42                          1.34\n"
              " EL  300  9330 -43.5                              324.0                        \n");
    // The short table: basic columns only.
    EXPECT_EQ(out(kM1, table),
              "---------------------------------------\n"
              "LEV PRES  HGHT  TEMP  DEWP  RH DIR SPD\n"
              "     mb     m     C     C    % deg knt\n"
              "---------------------------------------\n"
              "SFC  959   345  22.2  19.0  82 160  18 \n"
              "  1  7.5 33000 -40.1 -80.0   1  90   5 \n"
              " -1  450  6500       -23.0     235  42 \n"
              " EL  300  9330 -43.5                   \n");

    // The setting holds for all later rows, so the checks that expect blanks have to come before
    // it.
    UPA_set_miss_dash();
    EXPECT_EQ(out(kM1 | kM2,
                  [] {
                      UPA_print_level(kM1, kM2, -1, &kNoTemp);
                      UPA_print_level(kM1, kM2, -7, &kNoDew);
                      UPA_print_level(kM1, kM2, 4, nullptr);
                  }),
              " -1  450  6500     - -23.0   -    -     - 235  42     -     -     -     -  1.34\n"
              " EL  300  9330 -43.5     -   -    -     -   -   - 324.0     -     -     -     -\n"
              "-------------------------------------------------------------------------------\n"
              "LEV PRES  HGHT  TEMP  DEWP  RH  DD   WETB DIR SPD THETA THE-V THE-W THE-E   W\n"
              "     mb     m     C     C    %   C     C  deg knt   K     K     K     K    g/kg\n"
              "-------------------------------------------------------------------------------\n");
    // A level with nothing known still gives a full row, with its label and a dash in each column.
    UPA_level nothing;
    UPA_level_init(&nothing);
    EXPECT_EQ(out(kM1 | kM2, [&] { UPA_print_level(kM1, kM2, 12, &nothing); }),
              " 12    -     -     -     -   -    -     -   -   -     -     -     -     -     -\n");
}

TEST_F(UaToolTest, LevelRowLabels) {
    // Index -1 has two meanings, told apart by pressure: SFC at 900 mb, but a plain number at 500
    // mb or when the pressure is missing. From -2 to -10 the index picks a fixed name, and -11
    // falls back to the number.
    const struct {
        int ind;
        float p;
        const char* label;
    } cases[] = {{-1, 900, "SFC "}, {-1, 500, " -1 "}, {-1, M, " -1 "}, {-2, 200, "TRP "}, {-3, 300, "WND "},
                 {-4, 850, "PAR "}, {-5, 850, "LCL "}, {-6, 700, "LFC "}, {-7, 200, " EL "}, {-8, 150, "MPL "},
                 {-9, 700, "WBZ "}, {-10, 650, "FRZ "}, {-11, 500, "-11 "}, {0, 1000, "  0 "}, {123, 10, "123 "}};
    for (const auto& c : cases) {
        UPA_level l;
        UPA_level_init(&l);
        // Only the pressure is filled in, which shows that the label depends on nothing but the
        // index and the pressure.
        l.p = c.p;
        std::string row = out(kM1, [&] { UPA_print_level(kM1, kM2, c.ind, &l); });
        EXPECT_EQ(row.substr(0, 4), c.label) << c.ind << " " << c.p;
    }
}

TEST_F(UaToolTest, WindTable) {
    // Direction in degrees and speed in knots, while U and V print in m/s. For kSurface, 160 at 18
    // knots gives U -3.2 and V 8.7. The storm's own 13.4 and 7.7 are subtracted, leaving -16.5 and
    // 1.0, which is 93 degrees at 32 knots.
    const WIND storm = {240, 30};
    auto rows = [&](const WIND* s) {
        UPA_print_wind(kM1, kM2, 0, nullptr, s);
        UPA_print_wind(kM1, kM2, 0, &kSurface, s);
        // This level has no wind, so its row ends after the blank ground columns, without the bar
        // or a storm-relative part, even when a storm motion is given.
        UPA_print_wind(kM1, kM2, 3, &kNoDew, s);
    };
    EXPECT_EQ(out(kM1 | kM2, [&] { rows(&storm); }),
              "\nWind level data\n"
              "   Storm motion: 240 at  30 knt\n"
              "----------------------------------------------------------\n"
              "                   TRUE/GROUND REL   |     STORM REL\n"
              " LEV   P    H    DIR SPD   U     V   | DIR SPD   U     V\n"
              "       mb   m        knt     m/s     |     knt     m/s\n"
              "----------------------------------------------------------\n"
              "  0   959   345  160  18  -3.2   8.7 |  93  32 -16.5   1.0 \n"
              "  3   300  9330                     \n");
    const std::string ground =
        "\nWind level data\n"
        "------------------------------------\n"
        "                   TRUE/GROUND REL   \n"
        " LEV   P    H    DIR SPD   U     V   \n"
        "       mb   m        knt     m/s     \n"
        "------------------------------------\n"
        "  0   959   345  160  18  -3.2   8.7\n"
        "  3   300  9330                     \n";
    // No storm motion (none, or a missing direction): rows end at mess1.
    const WIND no_storm = {M, M};
    EXPECT_EQ(out(kM1 | kM2, [&] { rows(nullptr); }), ground);
    EXPECT_EQ(out(kM1 | kM2, [&] { rows(&no_storm); }), ground);
    // With a storm motion the storm-relative part shows only at mess2.
    EXPECT_EQ(out(kM1, [&] { UPA_print_wind(kM1, kM2, 0, &kSurface, &storm); }), "  0   959   345  160  18  -3.2   8.7");
}

// The derived columns of the level table agree with the archive's own. The
// potential temperatures are compared from 100 mb down: the archive's
// exponent (0.2857) and ours (0.286) part by more than 0.3 K above that.
TEST_F(UaToolTest, DerivedColumnsAgreeWithWyomingArchive) {
    int compared = 0;
    for (const std::string& name : zor_test::wyoming_files()) {
        std::string path = zor_test::wyoming_dir() + name;
        // The first absent file ends the whole test as skipped, so the files after it are not read
        // and the final count is not checked.
        if (!zor_test::exists(path)) GTEST_SKIP() << "real data absent: " << path;
        zor_test::WyomingSounding s;
        ASSERT_TRUE(zor_test::read_wyoming(path, &s)) << path;
        for (size_t i = 0; i < s.levels.size(); i++) {
            const UPA_level& l = s.levels[i];
            const zor_test::WyomingDerived& d = s.derived[i];
            // A row without temperature, dewpoint or archive humidity has blank columns or nothing
            // to compare with.
            if (l.t == M || l.td == M || d.relh == M) continue;
            std::string row = out(kM1 | kM2, [&] { UPA_print_level(kM1, kM2, 0, &l); });
            // Reads a number back from fixed positions in the printed row, so the offsets below
            // must change with the row format. In the kSurface row of LevelTable, col(50, 6)
            // covers 298.9 and col(74, 5) covers 14.57.
            auto col = [&](size_t at, size_t width) { return std::strtof(row.substr(at, width).c_str(), nullptr); };
            std::string where = name + " at " + std::to_string(l.p) + ": " + row;
            EXPECT_NEAR(col(27, 4), d.relh, 2.0) << where;
            EXPECT_NEAR(col(74, 5), d.mixr, 0.2) << where;
            compared++;
            // Levels above 100 mb have been counted by now, but only their humidity and mixing
            // ratio are compared. At 100 mb the exponents differ by 0.0003 * ln(10), about 0.07
            // percent, or 0.28 K at 400 K, just inside the 0.3 K limit.
            if (l.p < 100) continue;
            EXPECT_NEAR(col(50, 6), d.thta, 0.3) << where;
            EXPECT_NEAR(col(56, 6), d.thtv, 0.5) << where;
            EXPECT_NEAR(col(68, 6), d.thte, 2.0) << where;
        }
    }
    // Without this, files that yield no usable levels would let the test pass with nothing
    // compared.
    EXPECT_GT(compared, 100);
}

}  // namespace
