// Upper-air and extended-range MOS decoders on bulletins in their layouts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "bulletins/mos_read.h"
#include "bulletins/mos_read_internal.h"
#include "bulletins/mos_read_ua_internal.h"
#include "bulletins/mos_tool.h"
#include "bulletins/par_tool_internal.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"
#include "../common/realdata.h"

namespace {

const int M = -9999;

class MosReadUaTest : public ::testing::Test {
protected:
    int ind = -1;
    std::string dir;

    void SetUp() override {
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        ZOR_reset_all();
    }
    void TearDown() override {
        if (ind >= 0) MOS_close(ind);
        ZOR_reset_all();
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    void open(const std::string& path, int code) {
        FLAG_set(FL_in_kind, code);
        if (ind >= 0) MOS_close(ind);
        FILE_set_filename(path.c_str());
        ind = MOS_open(nullptr);
        ASSERT_EQ(ind, 0) << path;
    }
    std::string temp_file(const std::string& name, const std::string& text) {
        if (dir.empty()) {
            dir = zor_test::make_temp_dir("zor_mosua_");
            EXPECT_FALSE(dir.empty());
        }
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

struct UaRow {
    int prec, rh1, rh2, rh3, vert, li, psl, dir, spd, hght, t1, t2, t3;
};

void expect_row(const MOSU_report& r, int i, const UaRow& w, const char* what) {
    SCOPED_TRACE(std::string(what) + " row " + std::to_string(i));
    EXPECT_EQ(r.prec[i], w.prec);
    EXPECT_EQ(r.rh[i][1], w.rh1);
    EXPECT_EQ(r.rh[i][2], w.rh2);
    EXPECT_EQ(r.rh[i][3], w.rh3);
    EXPECT_EQ(r.vert[i], w.vert);
    EXPECT_EQ(r.li[i], w.li);
    EXPECT_EQ(r.psl[i], w.psl);
    EXPECT_EQ(r.dir[i], w.dir);
    EXPECT_EQ(r.spd[i], w.spd);
    EXPECT_EQ(r.hght[i], w.hght);
    EXPECT_EQ(r.t[i][1], w.t1);
    EXPECT_EQ(r.t[i][2], w.t2);
    EXPECT_EQ(r.t[i][3], w.t3);
    EXPECT_EQ(r.t[i][0], M);
    EXPECT_EQ(r.rh[i][0], M);
}

// Whether two upper-air reports hold the same station, hours and values.
bool same_ua(const MOSU_report& a, const MOSU_report& b) {
    if (std::strcmp(a.id, b.id) != 0) return false;
    for (int i = 0; i < 13; i++) {
        for (int j = 0; j < 4; j++)
            if (a.t[i][j] != b.t[i][j] || a.rh[i][j] != b.rh[i][j]) return false;
        if (a.hour[i] != b.hour[i] || a.vert[i] != b.vert[i] || a.li[i] != b.li[i] || a.hght[i] != b.hght[i] ||
            a.dir[i] != b.dir[i] || a.spd[i] != b.spd[i] || a.psl[i] != b.psl[i] || a.prec[i] != b.prec[i])
            return false;
    }
    return true;
}

TEST_F(MosReadUaTest, UpperAirStationsInPairsAndTheirGroups) {
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report r;
    std::memset(&r, 0, sizeof r);
    const char* ids[] = {"OUN", "MPX", "DEN", "ABQ", "INL", ""};
    MOSU_report got[6];
    for (int n = 0; n < 6; ++n) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
        EXPECT_STREQ(got[n].id, ids[n]);
        EXPECT_EQ(statnum, n);
    }
    int statnum = 6;
    EXPECT_EQ(MOSU_read(ind, &r, 26, &statnum), -1);

    // Eleven rows for this model, 6 hours apart.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(got[0].hour[i], 6 * i);

    // Coded groups: pressure 12 is 1012, 98 is 998, 50 is 1050 and 51 is
    // 951; direction in tens; lifted index above 50 is negative;
    // temperatures from 51 to 99 are negative; thickness by the layer-1
    // temperature. Row 4 has a lifted index that is no number: that value
    // alone is missing.
    expect_row(got[0], 0, {M, 85, 70, 45, 12, -3, 1012, 270, 15, 5400, -5, -20, -45}, "OUN");
    expect_row(got[0], 1, {5, 80, 65, 40, -5, 3, 998, 360, 20, 4850, -20, -40, -45}, "OUN");
    expect_row(got[0], 2, {10, 75, 60, 35, 0, -45, 1050, 90, 5, 5850, 5, -40, -45}, "OUN");
    expect_row(got[0], 3, {0, 70, 55, 30, 1, 1, 951, 180, 10, 5400, 10, 5, -49}, "OUN");
    expect_row(got[0], 4, {0, 60, 50, 25, 5, M, 1010, 180, 10, 5400, 10, 5, -49}, "OUN");
    expect_row(got[0], 10, {110, 50, 40, 30, 20, 12, 1020, 300, 20, 5400, 20, 10, -30}, "OUN");
    expect_row(got[0], 11, {M, M, M, M, M, M, M, M, M, M, M, M, M}, "OUN");

    // The right-hand station is read from column 36 of the same lines.
    expect_row(got[1], 0, {M, 90, 80, 70, 20, 2, 1008, 310, 25, 5300, -1, -15, -40}, "MPX");
    expect_row(got[1], 1, {201, 41, 31, 21, 11, 3, 1011, 210, 11, 5310, 11, 1, -39}, "MPX");

    // DEN has row 0 on its first line; ABQ, beside it, only its id, so
    // that its rows start two lines on: each station tests its own part.
    expect_row(got[2], 0, {M, 50, 40, 30, 3, 4, 1015, 220, 12, 5450, 2, -10, -35}, "DEN");
    expect_row(got[3], 0, {400, 40, 30, 20, 10, 2, 1010, 200, 10, 5300, 10, 0, -40}, "ABQ");
    expect_row(got[3], 10, {410, 50, 40, 30, 20, 12, 1020, 300, 20, 5400, 20, 10, -30}, "ABQ");
    expect_row(got[4], 0, {M, 60, 50, 40, 1, 5, 1020, 40, 8, 5200, -30, -25, -20}, "INL");
    // The odd station of the last group has no part of the lines.
    for (int i = 0; i < 13; ++i) expect_row(got[5], i, {M, M, M, M, M, M, M, M, M, M, M, M, M}, "odd");
}

TEST_F(MosReadUaTest, UpperAirSameNumberAgainAndLocateOnly) {
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_NAM_UA);
    MOSU_report a, b;
    int n0 = 0, n1 = 1, n2 = 2;
    ASSERT_EQ(MOSU_read(ind, &a, 25, &n0), 0);
    EXPECT_STREQ(a.id, "OUN");
    EXPECT_EQ(a.psl[0], M);  // located only
    ASSERT_EQ(MOSU_read(ind, &a, 26, &n0), 0);
    EXPECT_STREQ(a.id, "OUN");
    EXPECT_EQ(a.psl[0], 1012);
    ASSERT_EQ(MOSU_read(ind, &b, 26, &n1), 0);
    ASSERT_EQ(MOSU_read(ind, &b, 26, &n1), 0);
    EXPECT_STREQ(b.id, "MPX");
    EXPECT_EQ(b.psl[0], 1008);
    ASSERT_EQ(MOSU_read(ind, &b, 26, &n2), 0);
    EXPECT_STREQ(b.id, "DEN");

    EXPECT_EQ(MOSU_read(-1, &b, 26, &n0), -1);
}

TEST_F(MosReadUaTest, RememberedPositionIsForgottenWhenAFileIsOpened) {
    std::string text = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    text.replace(text.find("OUN"), 3, "TOP");
    std::string other = temp_file("other.txt", "SOME OTHER PRODUCT\nWITH LINES\n\n" + text);

    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report r;
    int n0 = 0;
    ASSERT_EQ(MOSU_read(ind, &r, 26, &n0), 0);
    EXPECT_STREQ(r.id, "OUN");
    open(other, MOS_ETA_UA);
    ASSERT_EQ(MOSU_read(ind, &r, 26, &n0), 0);
    EXPECT_STREQ(r.id, "TOP");
    EXPECT_EQ(r.psl[0], 1012);
}

TEST_F(MosReadUaTest, IdLineBeforeAProductEndEndsTheStation) {
    std::string text = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    // A line group of two ids and nothing else before the first group.
    size_t at = text.find("OUN");
    text.insert(at, std::string("AAA") + std::string(33, ' ') + "BBB\n\n");
    open(temp_file("ids.txt", text), MOS_ETA_UA);
    MOSU_report r;
    const char* ids[] = {"AAA", "BBB", "OUN", "MPX"};
    for (int n = 0; n < 4; ++n) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &r, 26, &statnum), 0) << n;
        EXPECT_STREQ(r.id, ids[n]);
        if (n < 2) {
            for (int i = 0; i < 13; ++i) EXPECT_EQ(r.psl[i], M) << ids[n];
        }
    }
    EXPECT_EQ(r.psl[0], 1008);
}

// Upper-air rows are filed at the hour of their place among the lines,
// where the hour they carry agrees: a row of another hour there (rows
// swapped, given twice, a row lost before it) or whose hour is damaged is
// missing with a warning naming the station and the hour; blank lines
// between the rows, a header line missing or a blank before a line change
// nothing; a damaged group or value is missing alone; a station whose id
// does not read is passed over. Every other value is what the undamaged
// bulletin gives, and no row becomes a station.
TEST_F(MosReadUaTest, UpperAirRowsByTheirPlaceAndHour) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    const std::string r12 = "12010756035 00055 500905 85056055   12202423222 01204 122212 32120262   \n";
    const std::string r24 = "24000605025 005XX 101810 40100551   24204443424 01406 142414 34140464   \n";
    const std::string r30 = "30105453525 01507 152515 35150565   30205453525 01507 152515 35150565   \n";
    const std::string d12 = "12302423222 01204 122212 32120262   00400403020 01002 102010 30100060\n";
    const std::string oun = "OUN00857045 01297 122715 40958055   MPX";
    const std::vector<int> from4 = {4, 5, 6, 7, 8, 9, 10}, from3 = {3, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        const char* what;
        std::string from, to;  // the first `from` of the fixture becomes `to`
        std::vector<int> gone_rows;  // rows of OUN and MPX left missing
        const char* warned;
        int gone_in = 3;       // the stations (bit n of station n) gone_rows are missing in
        int refused = -1;      // the station whose id does not read, or -1
    } cases[] = {
        {"rows swapped", r24 + r30, r30 + r24, {4, 5},
         "MPX: the row in the place of hour 24 is tagged \"30\": its values are taken as missing"},
        {"row missing", r24, "", from4, "OUN: the row in the place of hour 24 is tagged \"30\""},
        {"blank line between rows", r12, r12 + "\n", {},
         "OUN: a blank line inside its upper-air rows is read past (the rows go on with \"18000705530"},
        {"blank lines in the second group", d12, d12 + "\n\n", {}, "DEN: a blank line inside its upper-air rows"},
        {"header line missing", "UPPER AIR GUIDANCE\n", "", {}, ""},
        {"a row of no hour of the bulletin", r12, r12 + "66999999999 99999 999999 99999999\n", from3,
         "OUN: the row in the place of hour 18 is tagged \"66\"", 1},
        {"a row given twice", r30, r30 + "30111111111 11111 111111 11111111\n", {6, 7, 8, 9, 10},
         "OUN: the row in the place of hour 36 is tagged \"30\"", 1},
        {"a row pushed by a blank", r12, " " + r12, {}, ""},
        {"a row pushed by two blanks", r12, "  " + r12, {}, ""},
        {"a station line pushed by a blank", oun, " " + oun, {}, ""},
        {"a row whose hour is damaged", r12, "\x1b" + r12.substr(1), {2},
         "OUN: the row in the place of hour 12 is tagged \"\\x1b2\": its values are taken as missing", 1},
        // The tag of the row of hour 18 written as another hour, a letter in
        // it, or a letter that makes it look like a station id: that row of
        // that station is missing, the row of hour 24 is read, no station
        // is made.
        {"a tag of another hour", "18000705530", "24000705530", {3},
         "OUN: the row in the place of hour 18 is tagged \"24\"", 1},
        {"a letter in a tag", "18000705530", "1x000705530", {3}, "OUN: the row in the place of hour 18 is tagged", 1},
        {"a tag that reads as an id", "18000705530", "A1000705530", {3},
         "OUN: the row in the place of hour 18 is tagged \"A1\"", 1},
        {"the right station's tag", "18203433323", "x8203433323", {3},
         "MPX: the row in the place of hour 18 is tagged \"x8\"", 2},
        {"control byte in the left id", oun, "O\x01N" + oun.substr(3), {},
         "An upper-air station whose id does not read is passed over: \"O\\x01N00857045", 3, 0},
        {"a digit glued before the right id", oun, oun.substr(0, 35) + "3MPX", {},
         "An upper-air station whose id does not read is passed over: \"3MPX00908070", 3, 1},
        {"byte above 0x7F in the right id", oun, oun.substr(0, 37) + "\xe9X", {},
         "An upper-air station whose id does not read is passed over: \"M\\xe9X00908070", 3, 1},
        {"NUL in the left id", oun, std::string("OU\0", 3) + oun.substr(3), {},
         "An upper-air station whose id does not read is passed over: \"OU\\x0000857045", 3, 0},
    };
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report want[6] = {};
    for (int n = 0; n < 6; n++) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &want[n], 26, &statnum), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = fixture;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("rows.txt", text), MOS_ETA_UA);
        testing::internal::CaptureStderr();
        MOSU_report got[7] = {};
        for (int pass = 0; pass < 2; pass++)  // read twice: told once
            for (int n = 0; n < 6; n++) {
                int statnum = n;
                ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
            }
        int statnum = 6;
        EXPECT_EQ(MOSU_read(ind, &got[6], 26, &statnum), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        for (int n = 0; n < 6; n++) {
            MOSU_report e = want[n];
            if (n == c.refused) {
                MOSU_initialize(&e);
                e.id[0] = '\0';
            }
            for (int g : c.gone_rows) {
                if ((c.gone_in >> n & 1) == 0) continue;
                for (int j = 0; j < 4; j++) e.t[g][j] = e.rh[g][j] = ZOR_MISS;
                e.vert[g] = e.li[g] = e.hght[g] = e.dir[g] = e.spd[g] = e.psl[g] = e.prec[g] = ZOR_MISS;
            }
            EXPECT_TRUE(same_ua(got[n], e)) << want[n].id;
        }
        if (c.warned[0] == '\0') {
            EXPECT_EQ(err.find(" passed over"), std::string::npos) << err;
            EXPECT_EQ(err.find(" read past"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find(c.warned), std::string::npos) << err;
            EXPECT_EQ(err.find(c.warned), err.rfind(c.warned)) << err;
        }
    }
}

// The forms the upper-air layout allows, written from the layout: two
// stations of 36 columns side by side; a station's first line its id, the
// two columns the layout passes over (anything: blanks, the hour, other
// digits) and row 0's groups, or the id alone with its rows from the next
// line on; every later line one row, its hour first. Every model's row
// count, every line end: each value as written, no warning.
TEST_F(MosReadUaTest, EveryValidUpperAirFormReadsAsItsLayoutWrites) {
    // Row i of every station: prec 10i, rh 80-i 70-i 60-i, vert i, li i,
    // psl 10+i, dir 20+i, spd i, thickness 50, t 10 05 01.
    auto row = [](int i) {
        char b[128];
        std::snprintf(b, sizeof b, "%02d%03d%02d%02d%02d %03d%02d %02d%02d%02d 50100501", 6 * i, 10 * i, 80 - i,
                      70 - i, 60 - i, i, i, 10 + i, 20 + i, i);
        return std::string(b);
    };
    auto pad = [](std::string t) {
        t.resize(36, ' ');
        return t;
    };
    struct Form {
        const char* what;
        int model, rows;
        const char* heading;
        std::string first;  // the first line of the two stations
        bool id_alone;      // the right station's first line holds its id alone
        const char* ids[2] = {"DCA", "BOS"};
    };
    const Form cases[] = {
        {"blanks in the passed-over columns", MOS_NAM_UA, 11, "FOUS61 KWNO 121200",
         pad("DCA  706050 10010 982720 40010203") + "BOS  605040 00105 200408 20707580", false},
        {"the hour and other digits there", MOS_ETA_UA, 11, "FOUS71 KWNO 121200",
         pad("DCA00706050 10010 982720 40010203") + "BOS99605040 00105 200408 20707580", false},
        {"letters there", MOS_NAM_UA, 11, "FOUS61 KWNO 121200",
         pad("DCAab706050 10010 982720 40010203") + "BOSxx605040 00105 200408 20707580", false},
        {"a letter and a blank there", MOS_NAM_UA, 11, "FOUS61 KWNO 121200",
         pad("DCAx 706050 10010 982720 40010203") + "BOS x605040 00105 200408 20707580", false},
        {"ids with digits", MOS_ETA_UA, 11, "FOUS71 KWNO 121200",
         pad("E74  706050 10010 982720 40010203") + "MI1  605040 00105 200408 20707580", false, {"E74", "MI1"}},
        {"the old model's nine rows, an id alone", MOS_NGM_UA, 9, "FOUE61 KWBC 121200",
         pad("DCA  706050 10010 982720 40010203") + "BOS", true},
        {"an id alone, letters behind it", MOS_NGM_UA, 9, "FOUE61 KWBC 121200",
         pad("DCAxy706050 10010 982720 40010203") + "BOSx", true},
    };
    for (const Form& f : cases)
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(f.what) + (end == "\n" ? ", LF" : end == "\r" ? ", CR" : ", CR LF"));
            std::string text = std::string(f.heading) + end + "UPPER AIR GUIDANCE" + end + f.first + end;
            for (int i = f.id_alone ? 0 : 1; i < f.rows; i++) {
                // The left station's row i + 1 beside the right one's row i
                // when the right one's first line holds its id alone.
                const int left = f.id_alone ? i + 1 : i;
                text += (left < f.rows ? row(left) : std::string(33, ' ')) + "   " + row(i) + end;
            }
            text += end;
            ZOR_reset_all();
            MESS_set(0, 0xC0);
            open(temp_file("forms.txt", text), f.model);
            testing::internal::CaptureStderr();
            MOSU_report got[2];
            for (int n = 0; n < 2; n++) {
                int statnum = n;
                ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
            }
            int statnum = 2;
            MOSU_report none;
            EXPECT_EQ(MOSU_read(ind, &none, 26, &statnum), -1);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_STREQ(got[0].id, f.ids[0]);
            EXPECT_STREQ(got[1].id, f.ids[1]);
            expect_row(got[0], 0, {M, 70, 60, 50, 100, 10, 998, 270, 20, 5400, 1, 2, 3}, "DCA");
            if (!f.id_alone) expect_row(got[1], 0, {M, 60, 50, 40, 1, 5, 1020, 40, 8, 5200, -30, -25, -20}, "BOS");
            for (int n = 0; n < 2; n++)
                for (int i = n == 1 && f.id_alone ? 0 : 1; i < f.rows; i++)
                    expect_row(got[n], i,
                               {10 * i, 80 - i, 70 - i, 60 - i, i, i, 1010 + i, 10 * (20 + i), i, 5500, 10, 5, 1},
                               got[n].id);
            for (int n = 0; n < 2; n++) EXPECT_EQ(got[n].psl[f.rows], M);
        }
}

// The hours a station's warnings name ("OUN: ... hour 06 ...", "hours 00,
// 06 and 12"), from the lines of `err` that begin with its id.
std::set<int> hours_named(const std::string& err, const std::string& id) {
    std::set<int> hours;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(id + ":", 0) != 0) continue;
        for (size_t at = line.find("hour"); at != std::string::npos; at = line.find("hour", at + 4)) {
            size_t q = at + 4;
            if (q < line.size() && line[q] == 's') q++;
            while (q + 3 <= line.size() && line[q] == ' ' && std::isdigit((unsigned char)line[q + 1]) &&
                   std::isdigit((unsigned char)line[q + 2])) {
                hours.insert(std::stoi(line.substr(q + 1, 2)));
                q += 3;
                if (line.compare(q, 1, ",") == 0) q++;
                else if (line.compare(q, 4, " and") == 0) q += 4;
            }
        }
    }
    return hours;
}

// The rows (hours) of a report whose values differ from another's.
std::set<int> rows_lost(const MOSU_report& got, const MOSU_report& want, bool* changed) {
    std::set<int> lost;
    for (int i = 0; i < 13; i++) {
        const int* a[] = {&got.vert[i], &got.li[i], &got.hght[i], &got.dir[i], &got.spd[i], &got.psl[i],
                          &got.prec[i], &got.t[i][1], &got.t[i][2], &got.t[i][3], &got.rh[i][1], &got.rh[i][2],
                          &got.rh[i][3]};
        const int* b[] = {&want.vert[i], &want.li[i], &want.hght[i], &want.dir[i], &want.spd[i], &want.psl[i],
                          &want.prec[i], &want.t[i][1], &want.t[i][2], &want.t[i][3], &want.rh[i][1], &want.rh[i][2],
                          &want.rh[i][3]};
        for (size_t v = 0; v < std::size(a); v++) {
            if (*a[v] == *b[v]) continue;
            if (*a[v] != ZOR_MISS) *changed = true;
            lost.insert(6 * i);
        }
    }
    return lost;
}

// Upper-air losses are told with their station and hour: every line of
// the fixture's first two groups cut at every column (at a group's
// boundary, inside a group, before the right station's part, to nothing),
// and a line's right part made blank. No value becomes another; every row
// whose values became missing is named with its hour in a warning of its
// station; a station lost (its id cut off) is told.
TEST_F(MosReadUaTest, EveryUpperAirLossIsToldWithItsHour) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report want[6] = {};
    for (int n = 0; n < 6; n++) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &want[n], 26, &statnum), 0);
    }
    // The lines of the groups of OUN/MPX and DEN/ABQ.
    std::vector<std::pair<size_t, size_t>> lines;  // start, length
    const size_t first = fixture.find("OUN00"), last = fixture.find("INL00");
    for (size_t at = first; at < last;) {
        const size_t end = fixture.find('\n', at);
        if (end > at) lines.emplace_back(at, end - at);
        at = end + 1;
    }
    std::vector<std::string> damaged;
    for (const auto& [at, len] : lines) {
        for (size_t cut = 0; cut < len; cut++) {
            std::string t = fixture;
            t.erase(at + cut, len - cut);
            damaged.push_back(t);
        }
        if (len > 40) {
            std::string t = fixture;
            t.replace(at + 36, len - 36, len - 36, ' ');
            damaged.push_back(t);
        }
    }
    int checked = 0;
    for (const std::string& text : damaged) {
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("cut.txt", text), MOS_ETA_UA);
        testing::internal::CaptureStderr();
        std::vector<MOSU_report> got;
        for (int n = 0; n < 8; n++) {
            MOSU_report r;
            int statnum = n;
            if (MOSU_read(ind, &r, 26, &statnum) != 0) break;
            if (r.id[0] != '\0') got.push_back(r);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t diff = std::mismatch(text.begin(), text.end(), fixture.begin()).first - text.begin();
        SCOPED_TRACE("damaged at byte " + std::to_string(diff) + ": \"" +
                     fixture.substr(fixture.rfind('\n', diff) + 1, 40) + "\"\n" + err);
        size_t g = 0;
        for (int n = 0; n < 6; n++) {
            if (want[n].id[0] == '\0') continue;
            if (g >= got.size() || std::strcmp(got[g].id, want[n].id) != 0) {
                // A station whose id was cut off: its rows passed over, told.
                EXPECT_TRUE(err.find("station line holds no id") != std::string::npos ||
                            err.find("whose id does not read is passed over") != std::string::npos ||
                            err.find("without a station line before them are passed over") != std::string::npos)
                    << want[n].id << " lost untold";
                continue;
            }
            const MOSU_report& r = got[g++];
            bool changed = false;
            const std::set<int> lost = rows_lost(r, want[n], &changed);
            EXPECT_FALSE(changed) << want[n].id << " holds a value the bulletin does not give";
            const std::set<int> named = hours_named(err, want[n].id);
            for (int hour : lost) EXPECT_TRUE(named.count(hour)) << want[n].id << " hour " << hour << " lost untold";
            checked++;
        }
        EXPECT_EQ(g, got.size()) << "a station made";
    }
    EXPECT_GT(checked, 1000);
}

// A first line that holds the id alone, its rows from hour 06 on the lines
// behind it: row 0 is missing (told), the others are read at their hours;
// where the first row's hour is damaged to 06 (the next row is 06 too),
// no value goes to another hour. An id of blanks or row digits (" CA",
// "DC" with a digit behind it, a line cut or pushed under the id) makes no
// station of them: the line's station is passed over, told.
TEST_F(MosReadUaTest, UpperAirFormsOfTheFirstLine) {
    auto row = [](int i) {
        char b[128];
        std::snprintf(b, sizeof b, "%02d%03d%02d%02d%02d %03d%02d %02d%02d%02d 50100501", 6 * i, 10 * i, 80 - i,
                      70 - i, 60 - i, i, i, 10 + i, 20 + i, i);
        return std::string(b);
    };
    auto pad = [](std::string t) {
        t.resize(36, ' ');
        return t;
    };
    const struct {
        const char* what;
        std::string first;       // the first line of DCA and BOS
        int skip[2];             // rows of DCA and BOS not given on the lines behind it (from row 0)
        std::string tag0[2];     // the tag of the first row line of each (empty: its own)
        std::vector<int> gone[2];  // rows missing
        const char* warned;
        const char* ids[2] = {"DCA", "BOS"};
    } cases[] = {
        {"left id alone, rows from 06", pad("DCA") + "BOS  605040 00105 200408 20707580", {1, 1}, {"", ""}, {{0}, {}},
         "DCA: its first line holds its id alone and its rows begin at hour 06: the values of hour 00 are taken as "
         "missing"},
        {"right id alone, rows from 06", pad("DCA  706050 10010 982720 40010203") + "BOS", {1, 1}, {"", ""},
         {{}, {0}}, "BOS: its first line holds its id alone and its rows begin at hour 06"},
        {"right id alone, its first row's hour damaged to 06", pad("DCA  706050 10010 982720 40010203") + "BOS",
         {1, 0}, {"", "06"}, {{}, {0}}, "BOS: the row in the place of hour 00 is tagged \"06\""},
        {"a blank for the left id's first letter", pad(" CA00706050 10010 982720 40010203") +
         "BOS  605040 00105 200408 20707580", {1, 1}, {"", ""}, {{}, {}},
         "An upper-air station whose id does not read is passed over: \"CA00706050", {"", "BOS"}},
        {"the left id's last letter lost", pad("DC00706050 10010 982720 40010203") +
         "BOS  605040 00105 200408 20707580", {1, 1}, {"", ""}, {{}, {}},
         "An upper-air station whose id does not read is passed over", {"", "BOS"}},
        {"a digit for the right id's last letter", pad("DCA  706050 10010 982720 40010203") +
         "BO0  605040 00105 200408 20707580", {1, 1}, {"", ""}, {{}, {}}, "", {"DCA", "BO0"}},
        {"a blank for the right id's first letter", pad("DCA  706050 10010 982720 40010203") +
         " OS00605040 00105 200408 20707580", {1, 1}, {"", ""}, {{}, {}},
         "An upper-air station whose id does not read is passed over", {"DCA", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = std::string("FOUS61 KWNO 121200\nUPPER AIR GUIDANCE\n") + c.first + "\n";
        for (int line = 0; line < 11; line++) {
            std::string part[2];
            for (int n = 0; n < 2; n++) {
                const int i = line + c.skip[n];
                if (i >= 11) continue;
                part[n] = row(i);
                if (line == 0 && !c.tag0[n].empty()) part[n].replace(0, 2, c.tag0[n]);
            }
            if (part[0].empty() && part[1].empty()) continue;
            text += (part[1].empty() ? part[0] : pad(part[0]) + part[1]) + "\n";
        }
        text += "\n";
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("first.txt", text), MOS_NAM_UA);
        testing::internal::CaptureStderr();
        MOSU_report got[2];
        for (int n = 0; n < 2; n++) {
            int statnum = n;
            ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.warned[0] != '\0') {
            EXPECT_NE(err.find(c.warned), std::string::npos) << err;
        }
        for (int n = 0; n < 2; n++) {
            EXPECT_STREQ(got[n].id, c.ids[n]);
            if (got[n].id[0] == '\0') continue;
            for (int i = 1; i < 11; i++) {
                const bool gone = std::count(c.gone[n].begin(), c.gone[n].end(), i) > 0;
                if (gone) {
                    EXPECT_EQ(got[n].psl[i], M) << i;
                    EXPECT_EQ(got[n].prec[i], M) << i;
                } else {
                    expect_row(got[n], i,
                               {10 * i, 80 - i, 70 - i, 60 - i, i, i, 1010 + i, 10 * (20 + i), i, 5500, 10, 5, 1},
                               got[n].id);
                }
            }
            if (std::count(c.gone[n].begin(), c.gone[n].end(), 0) > 0) {
                EXPECT_EQ(got[n].psl[0], M);
            }
        }
    }
}

// A line that begins with SOH ends the product where it stands: the
// stations behind it are not read, and told with their count and the
// first one's id.
TEST_F(MosReadUaTest, AProductEndedEarlyNamesTheStationsItLeaves) {
    std::string text = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    text.insert(text.find("INL"), "\x01");
    MESS_set(0, 0xC0);
    open(temp_file("early.txt", text), MOS_NAM_UA);
    testing::internal::CaptureStderr();
    MOSU_report r;
    for (int n = 0; n < 4; n++) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &r, 26, &statnum), 0) << n;
    }
    int statnum = 4;
    EXPECT_EQ(MOSU_read(ind, &r, 26, &statnum), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("A line that begins with SOH or ETX ends the product early: 1 upper-air station behind it is "
                       "not read, the first INL (\"INL00605040"),
              std::string::npos)
        << err;
}

// A station line whose hour columns (which the layout passes over) hold
// anything, and one group of which is damaged, still begins its two
// stations: the left one's damaged group is missing alone, the right one,
// pushed with the rest of the line, is read whole, or passed over when its
// id does not read (a word of letters and digits that begins right behind
// the left part's groups is the damaged part of the line, not a word of a
// header); a header line of words is no station line.
TEST_F(MosReadUaTest, ADamagedStationLineKeepsItsStations) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report want[2] = {};
    for (int n = 0; n < 2; n++) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &want[n], 26, &statnum), 0);
    }
    const struct {
        std::string to;
        int group;  // OUN's group of row 0 left missing
        const char* warned;
        std::string from = "OUN00857045 01297 122715";  // the part of the line damaged
        bool right_refused = false;                     // MPX's id does not read
    } cases[] = {
        {"OUN00857045 01297 122715 4095805 h9M\x01X", 3, "An upper-air station whose id does not read",
         "OUN00857045 01297 122715 40958055   MPX", true},
        {"OUN\x1b" "0857045 012979 122715", 1, "OUN: \"012979\" in the row of hour 00 does not fit its columns"},
        {"OUN0\x01" "857045 01297 1227159", 2, "OUN: \"1227159\" in the row of hour 00"},
        {"OUN0\x01" "857045 01297 12271", 2, "OUN: \"12271\" in the row of hour 00"},
        {"OUN00857045 01297e 122715", 1, "OUN: \"01297e\" in the row of hour 00"},
        // A stray byte beside the right id, both pushed a column.
        {"OUN00857045 012977 122715 40958055 \xa0 MPX", 1, "OUN: \"012977\" in the row of hour 00",
         "OUN00857045 01297 122715 40958055   MPX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = fixture;
        text.replace(text.find(c.from), c.from.size(), c.to);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("line.txt", text), MOS_ETA_UA);
        testing::internal::CaptureStderr();
        MOSU_report got[6];
        const char* ids[] = {"OUN", "MPX", "DEN", "ABQ", "INL", ""};
        for (int n = 0; n < 6; ++n) {
            int statnum = n;
            ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
            EXPECT_STREQ(got[n].id, n == 1 && c.right_refused ? "" : ids[n]);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.warned), std::string::npos) << err;
        EXPECT_EQ(err.find("STA"), std::string::npos) << err;
        if (!c.right_refused) {
            EXPECT_TRUE(same_ua(got[1], want[1]));
        }
        // OUN: row 0's damaged group missing, every other value as undamaged.
        MOSU_report e = want[0];
        if (c.group == 1) e.vert[0] = e.li[0] = ZOR_MISS;
        if (c.group == 2) e.psl[0] = e.dir[0] = e.spd[0] = ZOR_MISS;
        if (c.group == 3) e.hght[0] = e.t[0][1] = e.t[0][2] = e.t[0][3] = ZOR_MISS;
        EXPECT_TRUE(same_ua(got[0], e));
    }
}

// A station line with words of letters among its groups (the next
// product's heading glued on where the line was cut) in the left
// station's columns is no station line: the station it would begin is
// named as passed over, and the other groups are read.
TEST_F(MosReadUaTest, AStationLineWithWordsOfLettersIsPassedOverAndNamed) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    const std::string den = "DEN00504030 00304 152212 45029065   ABQ";
    for (const std::string glued : {"DEN00504030 00304 152212\x07\x03" "FOUS61 KWNO 121200",
                                    "DEN00504030 00304 15221\x03" "FOUS61 KWNO 121200"}) {
        SCOPED_TRACE(glued);
        std::string text = fixture;
        text.replace(text.find(den), den.size(), glued);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("glued.txt", text), MOS_ETA_UA);
        testing::internal::CaptureStderr();
        std::vector<std::string> ids;
        for (int n = 0;; ++n) {
            MOSU_report r;
            int statnum = n;
            if (MOSU_read(ind, &r, 26, &statnum) != 0) break;
            if (r.id[0] != '\0') ids.push_back(r.id);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ids, (std::vector<std::string>{"OUN", "MPX", "INL"}));
        EXPECT_NE(err.find("DEN: the line \"DEN00504030"), std::string::npos) << err;
    }
}

// Three groups of the left station each a column longer push the right
// station's id three columns: it is still read; the row on its first line,
// pushed with it, is missing where it does not line up, never another
// value.
TEST_F(MosReadUaTest, ARightIdPushedByThreeGrownGroupsIsRead) {
    std::string text = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report want{};
    for (int n = 0; n < 2; ++n) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &want, 26, &statnum), 0);
    }
    const std::string from = "OUN00857045 01297 122715 40958055   MPX";
    text.replace(text.find(from), from.size(), "OUN00857045 012979 1227159 409580559   MPX");
    ZOR_reset_all();
    MESS_set(0, 0xC0);
    open(temp_file("pushed.txt", text), MOS_ETA_UA);
    testing::internal::CaptureStderr();
    MOSU_report got[2];
    for (int n = 0; n < 2; ++n) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0) << n;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(got[0].id, "OUN");
    EXPECT_STREQ(got[1].id, "MPX");
    // Row 0 value by value: as undamaged, or missing; every other row as
    // undamaged.
    MOSU_report g = got[1];
    auto fill = [](int& v, int w) {
        if (v == ZOR_MISS) v = w;
    };
    for (int j = 0; j < 4; j++) {
        fill(g.t[0][j], want.t[0][j]);
        fill(g.rh[0][j], want.rh[0][j]);
    }
    fill(g.vert[0], want.vert[0]);
    fill(g.li[0], want.li[0]);
    fill(g.hght[0], want.hght[0]);
    fill(g.dir[0], want.dir[0]);
    fill(g.spd[0], want.spd[0]);
    fill(g.psl[0], want.psl[0]);
    fill(g.prec[0], want.prec[0]);
    EXPECT_TRUE(same_ua(g, want));
}

// A damaged group of an upper-air row is missing, its other groups read
// at their own columns or, behind a group that grew or shrank, at the
// shift where they line up; a value of a byte that is no digit is
// missing alone.
TEST_F(MosReadUaTest, UpperAirDamagedGroups) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ua_mos.txt");
    const std::string row = "06005806540 -0503 983620 85806055";
    const struct {
        std::string to;
        UaRow want;  // OUN's row 1
        const char* warned;
    } cases[] = {
        {"06005806540 -0503 983620 85806055", {5, 80, 65, 40, -5, 3, 998, 360, 20, 4850, -20, -40, -45}, ""},
        {"06005806540 -05x3 983620 85806055", {5, 80, 65, 40, -5, M, 998, 360, 20, 4850, -20, -40, -45},
         "OUN: \"x3\" in the row of hour 06 is no number"},
        {"06005806540 -0503 98\x01" "620 85806055", {5, 80, 65, 40, -5, 3, 998, M, 20, 4850, -20, -40, -45},
         "is no number"},
        {"06005806540 -05033 983620 85806055", {5, 80, 65, 40, M, M, 998, 360, 20, 4850, -20, -40, -45},
         "OUN: \"-05033\" in the row of hour 06 does not fit its columns: the values of its group"},
        {"06005806540 -050 983620 85806055", {5, 80, 65, 40, M, M, 998, 360, 20, 4850, -20, -40, -45},
         "does not fit its columns"},
        {"060058065400 -0503 983620 85806055", {M, M, M, M, -5, 3, 998, 360, 20, 4850, -20, -40, -45},
         "\"060058065400\""},
        {"06005806540  -0503 983620 85806055", {5, 80, 65, 40, -5, 3, 998, 360, 20, 4850, -20, -40, -45}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = fixture;
        text.replace(text.find(row), row.size(), c.to);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("groups.txt", text), MOS_ETA_UA);
        testing::internal::CaptureStderr();
        MOSU_report r;
        int statnum = 0;
        ASSERT_EQ(MOSU_read(ind, &r, 26, &statnum), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        expect_row(r, 1, c.want, "OUN");
        expect_row(r, 2, {10, 75, 60, 35, 0, -45, 1050, 90, 5, 5850, 5, -40, -45}, "OUN");
        if (c.warned[0] != '\0') {
            EXPECT_NE(err.find(c.warned), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("hour 06"), std::string::npos) << err;
        }
    }

    // Each group of the row damaged in turn: a character more or less, a
    // control byte, a byte above 0x7F or a NUL for its second character.
    // Only the values of that group may differ, and only to missing; the
    // other stations and rows are as the undamaged bulletin gives them.
    open(ZOR_TEST_DATA "/bulletins/ua_mos.txt", MOS_ETA_UA);
    MOSU_report want[2] = {};
    for (int n = 0; n < 2; n++) {
        int statnum = n;
        ASSERT_EQ(MOSU_read(ind, &want[n], 26, &statnum), 0);
    }
    const int starts[4] = {0, 12, 18, 25};
    const char* damages[] = {"more", "less", "\x01", "\xe9", "NUL"};
    for (int g = 0; g < 4; g++)
        for (const char* dm : damages) {
            SCOPED_TRACE("group " + std::to_string(g) + " " + dm);
            std::string bad = row;
            const size_t at = starts[g] + 3;
            if (std::string(dm) == "more")
                bad.insert(at, "7");
            else if (std::string(dm) == "less")
                bad.erase(at, 1);
            else
                bad[at] = std::string(dm) == "NUL" ? '\0' : dm[0];
            std::string text = fixture;
            text.replace(text.find(row), row.size(), bad);
            ZOR_reset_all();
            MESS_set(0, 0xC0);
            open(temp_file("sweep.txt", text), MOS_ETA_UA);
            MOSU_report got[2] = {};
            testing::internal::CaptureStderr();
            for (int n = 0; n < 2; n++) {
                int statnum = n;
                ASSERT_EQ(MOSU_read(ind, &got[n], 26, &statnum), 0);
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("OUN: \""), std::string::npos) << err;
            // Row 1 of OUN: each value of group g equal or missing, the others equal.
            MOSU_report e = want[0];
            auto value_group = [&](int* a, int* b, int grp) {
                if (*a != *b && !(grp == g && *a == ZOR_MISS)) ADD_FAILURE() << *a << " for " << *b << " in group " << grp;
            };
            value_group(&got[0].prec[1], &e.prec[1], 0);
            for (int j = 1; j <= 3; j++) value_group(&got[0].rh[1][j], &e.rh[1][j], 0);
            value_group(&got[0].vert[1], &e.vert[1], 1);
            value_group(&got[0].li[1], &e.li[1], 1);
            value_group(&got[0].psl[1], &e.psl[1], 2);
            value_group(&got[0].dir[1], &e.dir[1], 2);
            value_group(&got[0].spd[1], &e.spd[1], 2);
            value_group(&got[0].hght[1], &e.hght[1], 3);
            for (int j = 1; j <= 3; j++) value_group(&got[0].t[1][j], &e.t[1][j], 3);
            // Every other row of OUN, and MPX whole, as undamaged.
            for (int i = 0; i < 13; i++) {
                if (i == 1) continue;
                MOSU_report a = got[0], b = want[0];
                EXPECT_EQ(a.psl[i], b.psl[i]) << i;
                EXPECT_EQ(a.t[i][1], b.t[i][1]) << i;
                EXPECT_EQ(a.prec[i], b.prec[i]) << i;
            }
            EXPECT_TRUE(same_ua(got[1], want[1]));
        }
}

// The words of an extended tag line may be separated by tabs: the block
// is its station's, as with blanks.
TEST_F(MosReadUaTest, ExtendedTagLineWordsSeparatedByTabs) {
    open(ZOR_TEST_DATA "/bulletins/ext_mos.txt", MOS_MRFX);
    MOSM_report want;
    int n0 = 0;
    ASSERT_EQ(MOSM_read(ind, &want, 26, &n0), 0);
    std::string text = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ext_mos.txt");
    const std::string tag = "KMSP   MRF MOS GUIDANCE";
    for (const std::string to : {"KMSP\tMRF MOS GUIDANCE", "KMSP \t MRF MOS GUIDANCE"}) {
        SCOPED_TRACE(to);
        std::string t = text;
        t.replace(t.find(tag), tag.size(), to);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("tabs.txt", t), MOS_MRFX);
        testing::internal::CaptureStderr();
        MOSM_report got;
        int n = 0;
        ASSERT_EQ(MOSM_read(ind, &got, 26, &n), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("passed over"), std::string::npos) << err;
        EXPECT_STREQ(got.id, "KMSP");
        EXPECT_EQ(std::memcmp(got.t, want.t, sizeof got.t), 0);
        EXPECT_EQ(std::memcmp(got.max, want.max, sizeof got.max), 0);
    }
}

TEST_F(MosReadUaTest, ExtendedRowsDaysAndMissingValues) {
    open(ZOR_TEST_DATA "/bulletins/ext_mos.txt", MOS_MRFX);
    MOSM_report r;
    std::memset(&r, 0, sizeof r);
    int n0 = 0;
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n0), 0);
    EXPECT_STREQ(r.id, "KMSP");
    for (int d = 0; d < 8; ++d) EXPECT_EQ(r.day[d], d);

    // X/N: maximum of day 0, then minimum and maximum of days 1 to 7, then
    // the normals, copied into every day.
    EXPECT_EQ(r.max[0], 52);
    EXPECT_EQ(r.min[0], M);
    EXPECT_EQ(r.min[1], 38);
    EXPECT_EQ(r.max[1], 55);
    EXPECT_EQ(r.min[7], 46);
    EXPECT_EQ(r.max[7], 67);
    EXPECT_EQ(r.max[8], M);
    for (int d = 0; d < 9; ++d) {
        EXPECT_EQ(r.nmin[d], 30) << d;
        EXPECT_EQ(r.nmax[d], 50) << d;
    }
    // Pair rows: half 1 of day 0, then both halves of days 1 to 8; 999 is
    // missing in every row, temperatures included.
    EXPECT_EQ(r.t[0][0], M);
    EXPECT_EQ(r.t[0][1], 45);
    EXPECT_EQ(r.t[1][0], 40);
    EXPECT_EQ(r.t[1][1], 50);
    EXPECT_EQ(r.t[2][0], 42);
    EXPECT_EQ(r.t[2][1], M);
    EXPECT_EQ(r.td[2][1], M);
    EXPECT_EQ(r.t[8][1], 57);
    EXPECT_EQ(r.cover[5][1], M);
    EXPECT_EQ(r.cover[5][0], 100);
    EXPECT_EQ(r.w_spd[8][1], 21);
    EXPECT_EQ(r.pop12[0][1], 10);
    EXPECT_EQ(r.pop12[8][0], 25);
    EXPECT_EQ(r.pos12[1][0], 60);
    EXPECT_EQ(r.pos12[1][1], 39);
    // POP24: days 1 to 8.
    EXPECT_EQ(r.pop24[0], M);
    EXPECT_EQ(r.pop24[1], 30);
    EXPECT_EQ(r.pop24[2], 30);
    EXPECT_EQ(r.pop24[3], M);
    EXPECT_EQ(r.pop24[8], 50);
    char wx[8];
    MOSM_weather(&r, 1, wx);
    EXPECT_STREQ(wx, "R-");  // snow chance 49 on average
    MOSM_weather(&r, 2, wx);
    EXPECT_STREQ(wx, "S-");

    // The second station: "MN/MX", "CLD " and "P12" rows; a word that is no
    // number is missing, the rest of its row read.
    int n1 = 1;
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n1), 0);
    EXPECT_STREQ(r.id, "KDLH");
    EXPECT_EQ(r.max[0], 41);
    EXPECT_EQ(r.min[2], 22);
    EXPECT_EQ(r.max[2], 46);
    EXPECT_EQ(r.t[0][1], 20);
    EXPECT_EQ(r.t[1][0], 18);
    EXPECT_EQ(r.t[1][1], M);
    EXPECT_EQ(r.t[2][0], 19);
    EXPECT_EQ(r.t[2][1], 21);
    EXPECT_EQ(r.pop12[1][1], 30);
    EXPECT_EQ(r.cover[1][0], 50);
    EXPECT_EQ(r.nmax[0], M);

    // The same number again gives the same station; then the end.
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n1), 0);
    EXPECT_STREQ(r.id, "KDLH");
    int n2 = 2;
    EXPECT_EQ(MOSM_read(ind, &r, 26, &n2), -1);
    // After a rewind the heading is searched again.
    MOS_rewind(ind);
    int n5 = 5;
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n5), 0);
    EXPECT_STREQ(r.id, "KMSP");

    // Only the extended codes have a layout here.
    FLAG_set(FL_in_kind, MOS_GFS);
    std::strcpy(r.id, "keep");
    EXPECT_EQ(MOSM_read(ind, &r, 26, &n0), -1);
    EXPECT_STREQ(r.id, "keep");
}

// The values of an extended report, day by day, as one text to compare.
std::string ext_values(const MOSM_report& r) {
    std::string s = std::string(r.id) + ":";
    for (int d = 0; d < 9; d++) {
        for (int v : {r.max[d], r.nmax[d], r.min[d], r.nmin[d], r.pop24[d]}) s += " " + std::to_string(v);
        for (int h = 0; h < 2; h++)
            for (int v : {r.t[d][h], r.td[d][h], r.cover[d][h], r.w_spd[d][h], r.pop12[d][h], r.pos12[d][h]})
                s += " " + std::to_string(v);
        s += " |";
    }
    return s;
}

// Extended blocks with a header line missing, rows swapped or missing,
// blank lines inside, a tag line without its station or lost, no blank
// line between blocks, and words of a row damaged (a character more or
// less, a control byte, a byte above 0x7F, NUL), in the first day of two
// values too: every value is the undamaged bulletin's but those of the
// damaged word's day, which may only be missing; no row label, "FHR" or
// model name becomes a station, and no row goes on another station.
TEST_F(MosReadUaTest, ExtendedBlocksAndDamagedWords) {
    const std::string fixture = zor_test::slurp(ZOR_TEST_DATA "/bulletins/ext_mos.txt");
    const std::string xn = "X/N  52|  38  55|  40  60|";
    const std::string tmp = "TMP  45|  40  50|  42 999|  44  52|  45  53|  46  54|  47  55|  48  56|  49  57\n";
    const std::string dpt = "DPT  30|  28  31|  29 999|  30  33|  31  34|  32  35|  33  36|  34  37|  35  38\n";
    const std::string tail = "   MRF MOS GUIDANCE  12/12/2026  0000 UTC\n";
    const struct {
        const char* what;
        std::string from, to;
        std::vector<int> days;  // the days of `at` whose values may be missing
        bool no_td;             // KMSP's dew points all missing
        const char* gone;       // the station passed over, or ""
        const char* warned;
        const char* at = "KMSP";
    } cases[] = {
        {"header line missing", "MRF EXTENDED GUIDANCE\n", "", {}, false, "", ""},
        {"header lines missing", "MEXUSA\nMRF EXTENDED GUIDANCE\n", "", {}, false, "", ""},
        {"rows swapped", tmp + dpt, dpt + tmp, {}, false, "", ""},
        {"row missing", dpt, "", {}, true, "", ""},
        {"blank line inside", tmp, tmp + "\n", {}, false, "",
         "KMSP: a blank line inside its block is read past (the block goes on with \"DPT"},
        {"blank lines behind the tag line", "UTC\nFHR", "UTC\n\n\nFHR", {}, false, "", "KMSP: a blank line inside"},
        {"no blank line between blocks", "\n\nKDLH", "\nKDLH", {}, false, "", ""},
        {"tag line without its station", "KMSP   MRF MOS GUIDANCE", "       MRF MOS GUIDANCE", {}, false, "KMSP",
         "A \"MOS GUIDANCE\" line without its station id is passed over with its block"},
        {"control byte in the station id", "KMSP" + tail, "KM\x01P" + tail, {}, false, "KMSP",
         "A \"MOS GUIDANCE\" line whose station id does not read is passed over with its block: \"KM\\x01P "},
        {"a row label for the station id", "KMSP" + tail, "TMP" + tail, {}, false, "KMSP", "does not read"},
        {"tag line lost", "KDLH" + tail, "", {}, false, "KDLH",
         "Extended rows without a station line before them are passed over: \"MN/MX"},
        {"tag and blank lines lost", "\nKDLH" + tail, "FHR  24| 36  48| 60  72\n", {}, false, "KDLH",
         "Extended rows without a station line before them are passed over: \"FHR"},
        {"a digit more", xn, "X/N  52|  38  555|  40  60|", {1}, false, "", "does not fit its day"},
        {"a digit less", xn, "X/N  52|  38  5|  40  60|", {1}, false, "", "does not fit its day"},
        {"e9 more", xn, "X/N  52|  38  55e9|  40  60|", {1}, false, "", "does not fit its day"},
        {"a digit more in the first group", xn, "X/N  522|  38  55|  40  60|", {0}, false, "",
         "\"522\" in the X/N row does not fit its column"},
        {"control byte", xn, "X/N  52|  38  \x01" "5|  40  60|", {1}, false, "", "in the X/N row is no number"},
        {"byte above 0x7F", xn, "X/N  52|  38  \xe9" "5|  40  60|", {1}, false, "", "in the X/N row is no number"},
        {"NUL", xn, std::string("X/N  52|  38  ") + '\0' + "5|  40  60|", {1}, false, "", "in the X/N row is no number"},
        {"words swapped into the bar", xn, "X/N  52|  38  5|5  40  60|", {1, 2}, false, "",
         "\"  38  5\" in the X/N row does not fit its day"},
        // The first day of two values damaged: its values alone missing,
        // the later days read where the other days of the block put them.
        {"first day a digit less", "TMP  45|  40  50|", "TMP  45|  4   50|", {1}, false, "",
         "\"  4   50\" in the TMP row does not fit its day"},
        {"first day a digit more", "TMP  45|  40  50|", "TMP  45|  409 50|", {1}, false, "", "does not fit its day"},
        {"24-hour day a digit less", "POP24     |  30 |", "POP24     |  3  |", {1}, false, "", "does not fit its day"},
        {"a row of two days, the first a digit more", "MN/MX 41| 20  44|", "MN/MX 41| 209  44|", {1}, false, "",
         "\" 209  44\" in the MN/MX row does not fit its day", "KDLH"},
        {"a row of two days, the first a digit less", "TMP  20| 18  xx|", "TMP  20| 1   xx|", {1}, false, "",
         "\" 1   xx\" in the TMP row does not fit its day", "KDLH"},
    };
    open(ZOR_TEST_DATA "/bulletins/ext_mos.txt", MOS_MRFX);
    MOSM_report want[2];
    for (int n = 0; n < 2; n++) {
        int statnum = n;
        ASSERT_EQ(MOSM_read(ind, &want[n], 26, &statnum), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = fixture;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        ZOR_reset_all();
        MESS_set(0, 0xC0);
        open(temp_file("ext.txt", text), MOS_MRFX);
        testing::internal::CaptureStderr();
        std::vector<MOSM_report> got, located;
        for (int pass = 0; pass < 3; pass++) {
            std::vector<MOSM_report>& into = pass < 2 ? got : located;
            into.clear();
            MOSM_report r;
            for (int n = 0; MOSM_read(ind, &r, pass < 2 ? 26 : 25, &n) == 0 && n < 5; n++) into.push_back(r);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> ids;
        for (const MOSM_report& w : want)
            if (std::string(w.id) != c.gone) ids.push_back(w.id);
        ASSERT_EQ(got.size(), ids.size()) << err;
        ASSERT_EQ(located.size(), ids.size()) << err;
        for (size_t i = 0; i < got.size(); i++) {
            const MOSM_report& g = got[i];
            EXPECT_EQ(std::string(g.id), ids[i]);
            EXPECT_EQ(std::string(located[i].id), ids[i]);
            MOSM_report e = std::string(g.id) == "KMSP" ? want[0] : want[1];
            if (std::string(g.id) == c.at) {
                for (int d : c.days) {
                    // The damaged day: missing, or as it was.
                    for (auto f : {&MOSM_report::max, &MOSM_report::min, &MOSM_report::pop24})
                        if ((g.*f)[d] == ZOR_MISS) (e.*f)[d] = ZOR_MISS;
                    for (auto f : {&MOSM_report::t, &MOSM_report::td, &MOSM_report::cover, &MOSM_report::w_spd,
                                   &MOSM_report::pop12, &MOSM_report::pos12})
                        for (int h = 0; h < 2; h++)
                            if ((g.*f)[d][h] == ZOR_MISS) (e.*f)[d][h] = ZOR_MISS;
                }
            }
            if (c.no_td && std::string(g.id) == "KMSP")
                for (auto& h : e.td) h[0] = h[1] = ZOR_MISS;
            EXPECT_EQ(ext_values(g), ext_values(e));
        }
        if (c.warned[0] == '\0') {
            EXPECT_EQ(err.find("KMSP"), std::string::npos) << err;
            EXPECT_EQ(err.find("passed over"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find(c.warned), std::string::npos) << err;
            EXPECT_EQ(err.find(c.warned), err.rfind(c.warned)) << err;
        }
    }
}

TEST_F(MosReadUaTest, ExtendedRealBulletin) {
    std::string path = zor_test::realdata() + "/mos/pyiem_MEXNC1_winter.txt";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "real bulletins absent";
    open(path, MOS_MRF);
    MOSM_report r;
    int n = 0;
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n), 0);
    EXPECT_STREQ(r.id, "KTVK");
    EXPECT_EQ(r.max[0], 69);
    EXPECT_EQ(r.min[1], 57);
    EXPECT_EQ(r.max[1], 83);
    EXPECT_EQ(r.min[7], 47);
    EXPECT_EQ(r.max[7], 66);
    EXPECT_EQ(r.t[0][1], 67);
    EXPECT_EQ(r.t[1][0], 59);
    EXPECT_EQ(r.t[1][1], 78);
    EXPECT_EQ(r.td[7][1], 47);
    EXPECT_EQ(r.pop12[0][1], 85);
    EXPECT_EQ(r.pop12[7][0], 23);
    EXPECT_EQ(r.pop12[7][1], 33);  // "33999999": the climate columns glued behind it
    n = 1;
    ASSERT_EQ(MOSM_read(ind, &r, 26, &n), 0);
    EXPECT_STREQ(r.id, "KTWM");
    EXPECT_EQ(r.max[0], 71);
    n = 2;
    EXPECT_EQ(MOSM_read(ind, &r, 26, &n), -1);
}

}  // namespace
