// Upper-air coded groups and text files: the groups as one table of cases,
// file-type detection, hand-written files of one rich report in every text
// type (read, and written again byte for byte), partial requests and record
// positioning, the writers' changes to the caller's report, malformed and
// fuzzed files, and the Wyoming listings through the variable-count layout.
#include "upperair/ua_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/ua_tool.h"

namespace {

constexpr float M = -9999.0f;

std::string data(const std::string& name) { return std::string(ZOR_TEST_DATA) + "/upperair/" + name; }

// The report of the hand-written files "rich.t1" to "rich.t5": 16
// mandatory levels with 925 mb, levels at 7 to 1 mb, tropopause, maximum
// wind, 30 significant levels and 30 winds, all values as the groups carry
// them.
UPA_report rich() {
    UPA_report r;
    r.type = 0;
    UPA_initialize(&r);
    std::strcpy(r.id, "ABQ");
    r.wmo = 72365;
    r.lat = 35.05f;
    r.lon = -106.62f;
    const UPA_man man[] = {
        {1013, M, 22.0f, 16.0f, 180, 10},        {1000, 110, 20.4f, 15.4f, 180, 10},
        {925, 790, 16.2f, 12.2f, 200, 15},       {850, 1490, 12.0f, 6.0f, 215, 20},
        {700, 3090, 2.2f, -8.8f, 230, 25},       {500, 5760, -12.5f, -22.5f, 245, 40},
        {400, 7400, -23.1f, -33.1f, 250, 50},    {300, 9450, -37.3f, -47.3f, 255, 65},
        {250, 10600, -45.5f, -55.5f, 260, 80},   {200, 11980, -52.7f, -62.7f, 265, 95},
        {150, 13950, -58.1f, -68.1f, 270, 105},  {100, 16590, -63.3f, -73.3f, 275, 70},
        {70, 18650, -61.5f, M, 280, 40},         {50, 20660, -57.9f, M, 285, 30},
        {30, 23880, -53.1f, M, 290, 20},         {20, 26480, -49.3f, M, 295, 15},
        {10, 31060, -43.5f, M, 300, 10},         {7, 33500, -40.1f, M, 305, 10},
        {5, 35800, -37.3f, M, 310, 15},          {3, 39400, -33.5f, M, 315, 20},
        {2, 42600, -29.7f, M, 320, 25},          {1, 48000, -21.9f, M, 325, 30},
        {215, M, -56.1f, -66.1f, 265, 90},       {180, M, M, M, 270, 110},
    };
    for (int k = 0; k < 24; k++) r.man[k] = man[k];
    r.numman = 24;
    const float sp[] = {1013, 990, 960, 930, 900, 870, 820, 780, 740, 680, 640, 600, 560, 520, 480,
                        440,  410, 370, 330, 290, 260, 230, 190, 160, 120, 90,  60,  40,  15,  8};
    const float st[] = {22.0f,  20.8f,  18.6f,  16.4f,  14.2f,  13.0f,  10.6f,  8.4f,   5.2f,   0.0f,
                        -3.1f,  -6.3f,  -9.5f,  -11.7f, -15.3f, -19.5f, -22.9f, -28.1f, -33.3f, -39.5f,
                        -44.7f, -49.9f, -55.1f, -58.3f, -62.5f, -60.7f, -58.9f, -55.3f, -50.5f, -42.1f};
    const float sd[] = {6, 6, 4, 4, 3, 5, 8, 10, 12, 15, 15, 14, 10, 3, 2, 6, 10, 10, 10, 10, 10, 10};
    for (int i = 0; i < 30; i++) r.sig[i] = {sp[i], st[i], i < 22 ? st[i] - sd[i] : M};
    r.numsig = 30;
    const int wh[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65,
                      70, 80, 90, 99};
    for (int i = 0; i < 30; i++) r.wnd[i] = {wh[i] * 1000.0f, 180.0f + 5 * i, 10.0f + 3 * i};
    r.numwnd = 30;
    return r;
}

// Expects two values equal, to float rounding of the groups' tenths.
void near(float got, float want, const std::string& what) {
    if (want == M)
        EXPECT_EQ(got, M) << what;
    else
        EXPECT_NEAR(got, want, 0.001f) << what;
}

void same_man(const UPA_man& got, const UPA_man& want, const std::string& what) {
    near(got.p, want.p, what + " p");
    near(got.h, want.h, what + " h");
    near(got.t, want.t, what + " t");
    near(got.td, want.td, what + " td");
    near(got.dir, want.dir, what + " dir");
    near(got.spd, want.spd, what + " spd");
}

const UPA_man kMissing = {M, M, M, M, M, M};

// Two reports equal field by field.
void expect_same(const UPA_report& a, const UPA_report& b, const std::string& what) {
    EXPECT_STREQ(a.id, b.id) << what;
    EXPECT_STREQ(a.area, b.area) << what;
    EXPECT_EQ(a.wmo, b.wmo) << what;
    EXPECT_EQ(a.lat, b.lat) << what;
    EXPECT_EQ(a.lon, b.lon) << what;
    EXPECT_EQ(a.elev, b.elev) << what;
    EXPECT_EQ(a.numman, b.numman) << what;
    EXPECT_EQ(a.numsig, b.numsig) << what;
    EXPECT_EQ(a.numwnd, b.numwnd) << what;
    EXPECT_EQ(std::memcmp(a.man, b.man, sizeof a.man), 0) << what;
    EXPECT_EQ(std::memcmp(a.sig, b.sig, sizeof a.sig), 0) << what;
    EXPECT_EQ(std::memcmp(a.wnd, b.wnd, sizeof a.wnd), 0) << what;
}

class UaReadTest : public testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zor_ua_read_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string put(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
        return path(name);
    }

    // Writes the reports as one file of the type; returns its name. The
    // writer's changes reach the caller's reports.
    std::string write(const std::string& name, int type, std::vector<UPA_report*> reports,
                      const char* label = "12Z 15 MAY 24") {
        int t = type;
        int fd = UPA_open(path(name).c_str(), 1, &t);
        EXPECT_GE(fd, 0);
        UPA_info info{};
        std::strcpy(info.datim, label);
        EXPECT_EQ(UPA_putinfo(fd, &info), 0);
        int n = 0;
        for (UPA_report* r : reports) EXPECT_EQ(UPA_write(fd, r, 30, &n), 0);
        EXPECT_EQ(UPA_close(fd), 0);
        return path(name);
    }

    // Opens a file for reading with detection and reads its header.
    static int open_read(const std::string& file, int want_type, UPA_info* info = nullptr) {
        int t = 0;
        int fd = UPA_open(file.c_str(), 0, &t);
        EXPECT_EQ(t, want_type) << file;
        UPA_info local;
        UPA_getinfo(fd, info != nullptr ? info : &local);
        return fd;
    }
};

// ---- groups ----

TEST_F(UaReadTest, GroupsEncodeAndDecode) {
    enum Kind { PH, TD, WD };
    const struct {
        Kind kind;
        int type;  // type of the open file (missing form)
        float a, b;
        const char* group;
        int enc;
        float da, db;  // decoded back
        int dec;
    } cases[] = {
        {PH, 4, 1000, -30, "00530", 0, 1000, -30, 0},
        {PH, 4, 1000, 110, "00110", 0, 1000, 110, 0},
        {PH, 4, 925, 790, "92790", 0, 925, 790, 0},
        {PH, 4, 850, 1490, "85490", 0, 850, 1490, 0},
        {PH, 4, 700, 3010, "70010", 0, 700, 3010, 0},
        {PH, 4, 700, 2950, "70950", 0, 700, 2950, 0},
        {PH, 4, 500, 5760, "50576", 0, 500, 5760, 0},
        {PH, 4, 300, 9450, "30945", 0, 300, 9450, 0},
        {PH, 4, 250, 10370, "25037", 0, 250, 10370, 0},
        {PH, 4, 100, 16590, "10659", 0, 100, 16590, 0},
        {PH, 4, 50, 20660, "05066", 0, 50, 20660, 0},
        {PH, 4, 10, 31060, "01106", 0, 10, 31060, 0},
        {PH, 4, 7, 33500, "-7350", 0, 7, 33500, 0},
        {PH, 4, 3, 39400, "-3940", 0, 3, 39400, 0},
        {PH, 4, 1, 48000, "-1800", 0, 1, 48000, 0},
        {PH, 4, 850, M, "85/", 0, 850, M, -1},
        {PH, 1, M, M, "99999", -1, M, M, -1},
        {PH, 4, M, M, "X", -1, M, M, -1},
        {TD, 4, 5.3f, M, "05299", 0, 5.2f, M, 0},
        {TD, 4, -5.3f, M, "05399", 0, -5.3f, M, 0},
        {TD, 4, 5.3f, -0.2f, "05250", 0, 5.2f, 0.2f, 0},     // depression 5.5: 5.0
        {TD, 4, 10.0f, 2.0f, "10058", 0, 10.0f, 2.0f, 0},    // 8.0: whole degrees
        {TD, 4, -12.5f, -15.6f, "12531", 0, -12.5f, -15.6f, 0},
        {TD, 4, 20.0f, -40.0f, "20099", 0, 20.0f, M, 0},     // 60: too large, missing
        {TD, 4, 10.0f, 12.0f, "10099", 0, 10.0f, M, 0},      // -2.0: too large, missing
        {TD, 1, M, M, "99999", -1, M, M, -1},
        {TD, 4, M, M, "X", -1, M, M, -1},
        {WD, 4, 275, 115, "27615", 0, 275, 115, 0},
        {WD, 4, 273, 20, "27520", 0, 275, 20, 0},
        {WD, 4, 90, 5, "09005", 0, 90, 5, 0},
        {WD, 4, 0, 250, "00250", 0, 0, 250, 0},
        {WD, 1, M, 10, "99999", -1, M, M, 0},
        {WD, 4, 180, M, "X", -1, M, M, -1},
    };
    for (const auto& c : cases) {
        int t = c.type;
        UPA_open(path("groups").c_str(), 1, &t);
        std::string what = std::string(c.group) + " type " + std::to_string(c.type);
        int enc = c.kind == PH ? encd_ph(c.a, c.b) : c.kind == TD ? encd_td(c.a, c.b) : encd_wd(c.a, c.b);
        EXPECT_EQ(enc, c.enc) << what;
        EXPECT_STREQ(UPA_encd_str(), c.group) << what;
        float a = 1, b = 1;
        int dec = c.kind == PH ? decd_ph(c.group, &a, &b) : c.kind == TD ? decd_td(c.group, &a, &b)
                                                                         : decd_wd(c.group, &a, &b);
        EXPECT_EQ(dec, c.dec) << what;
        near(a, c.da, what + " first");
        near(b, c.db, what + " second");
        UPA_close(0);
    }

    // Groups that decode as missing.
    const struct {
        Kind kind;
        const char* group;
    } missing[] = {{WD, "27760"}, {WD, "36510"}, {WD, "99999"}, {PH, "99123"}, {TD, "99950"}, {PH, "ab123"}};
    for (const auto& c : missing) {
        float a = 1, b = 1;
        if (c.kind == PH) decd_ph(c.group, &a, &b);
        if (c.kind == TD) decd_td(c.group, &a, &b);
        if (c.kind == WD) decd_wd(c.group, &a, &b);
        EXPECT_EQ(a, M) << c.group;
        EXPECT_EQ(b, M) << c.group;
    }
}

// ---- detection ----

TEST_F(UaReadTest, TypeDetection) {
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"ZORUPA\n12Z 15 MAY 24\n", 3},
        {"ZORUPA+\n12Z 15 MAY 24\n", 4},
        {"ZORUPAx\n12Z 15 MAY 24\n", 5},
        {"ZORUPA2\n12Z 15 MAY 24\n", 3},
        {"12Z 15 MAY 24\nABQ 00110\n14 013 22056\n", 1},
        {"00Z  4 MAY 99\nABQ 00110\n21 013 22056\n", 1},
        {"12Z 15 MAY 24\nABQ 00110\n40740 23160\n", 2},
        {"12Z 15 MAY 24\nABQ 00110\n99999 23160\n", 2},
        {"12Z 15 MAY 24\n", 1},
        // A first record whose second line is damaged or lost: the next
        // record tells.
        {"12Z 15 MAY 24\nABQ 00110\n/////\nDEN 00110\n14 013\n", 1},
        {"12Z 15 MAY 24\nABQ 00110\n2560 23160\n\nDEN 00110\n40740 23160\n", 2},
        {"12Z 15 MAY 24\nABQ 00110\nDEN 00110\n40740 23160\n", 2},
        {"12Z 15 MAY 24\nABQ 00110\n/////\n", -1},
        // A table of numbers whose first begins as an hour does: no date
        // label, no coded text.
        {"  1  1008    17 20.38   29.3\n  2  1000    92 19.03   28.1\n  3   950   534 16.14   23.5\n", -1},
        {"12Z 15 XYZ 24\nABQ 00110\n14 013 22056\n", -1},
        {"12Z 15 MAY 24\nABQ\nfoo bar\n", -1},
        {"ZORGRID\n", -1},
        {"hello\n", -1},
        {"", -1},
        {"CDF garbage that is no netCDF file\n", -1},
    };
    // The same with CR-only and CR LF line ends.
    for (const auto& c : cases)
        for (const char* end : {"\n", "\r", "\r\n"})
            EXPECT_EQ(UPA_chktype(put("detect", zor_test::with_line_ends(c.text, end)).c_str()), c.type)
                << c.text << (end[0] == '\n' ? "" : end[1] == '\n' ? " in CR LF" : " in CR");
    EXPECT_EQ(UPA_chktype(data("rich.t1").c_str()), 1);
    EXPECT_EQ(UPA_chktype(data("rich.t2").c_str()), 2);
    EXPECT_EQ(UPA_chktype(path("none").c_str()), -1);
    EXPECT_EQ(UPA_chktype("|cat /dev/null"), -1);

    int t = 0;
    EXPECT_EQ(UPA_open(put("bad", "hello\n").c_str(), 0, &t), -1);
    EXPECT_EQ(t, 0);
    t = 0;
    EXPECT_EQ(UPA_open(path("new").c_str(), 1, &t), -1);  // writing needs a type
    t = 7;
    EXPECT_EQ(UPA_open(path("new").c_str(), 1, &t), -1);
    t = 4;
    EXPECT_EQ(UPA_open(path("new").c_str(), 2, &t), -1);
    UPA_report r;
    r.type = 0;
    int n = 0;
    EXPECT_EQ(UPA_read(0, &r, 30, &n), -1);  // nothing open

    // A file that does not open leaves the open one readable.
    int fd = open_read(data("rich.t4"), 4);
    t = 0;
    EXPECT_EQ(UPA_open(path("none").c_str(), 0, &t), -1);
    t = 4;
    EXPECT_EQ(UPA_open((put("plain", "") + "/x").c_str(), 1, &t), -1);
    EXPECT_EQ(UPA_read(fd, &r, 31, &n), 0);
    EXPECT_STREQ(r.id, "ABQ");
    EXPECT_EQ(UPA_close(fd), 0);
    EXPECT_EQ(UPA_write(0, &r, 30, &n), -1);
    EXPECT_EQ(UPA_close(0), -1);
}

// ---- the rich report in every text type ----

struct Keeps {
    int type;
    std::vector<int> slots;  // mandatory slots the type carries
    int numman;
    int nsig;                // significant levels: the first nsig of the report
    std::vector<int> winds;  // indices of the report's winds, in file order
    bool station;            // WMO number and position
};

std::vector<int> range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(i);
    return v;
}

const Keeps kKeeps[] = {
    {1, {1, 3, 4, 5}, 6, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false},
    {2, {1, 3, 4, 5, 6, 7, 9, 11}, 12, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 18, 19, 20, 21, 22},
     false},
    {3, range(24), 24, 28, range(28), false},
    {4, range(24), 24, 30, range(30), false},
    {5, range(24), 24, 30, range(30), true},
};

void expect_kept(const Keeps& k, const UPA_report& got) {
    UPA_report want = rich();
    std::string type = "type " + std::to_string(k.type);
    EXPECT_STREQ(got.id, "ABQ") << type;
    EXPECT_EQ(got.wmo, k.station ? 72365 : -9999) << type;
    near(got.lat, k.station ? 35.05f : M, type + " lat");
    near(got.lon, k.station ? -106.62f : M, type + " lon");
    EXPECT_EQ(got.numman, k.numman) << type;
    for (int s = 1; s < UPA_MAN_NUM; s++) {
        bool kept = std::find(k.slots.begin(), k.slots.end(), s) != k.slots.end();
        same_man(got.man[s], kept ? want.man[s] : kMissing, type + " slot " + std::to_string(s));
    }
    // The first significant level and the wind at 0 ft are the surface.
    same_man(got.man[0], want.man[0], type + " surface");
    ASSERT_EQ(got.numsig, k.nsig) << type;
    for (int i = 0; i < k.nsig; i++) {
        std::string what = type + " sig " + std::to_string(i);
        near(got.sig[i].p, want.sig[i].p, what);
        near(got.sig[i].t, want.sig[i].t, what);
        near(got.sig[i].td, want.sig[i].td, what);
    }
    ASSERT_EQ(got.numwnd, static_cast<int>(k.winds.size())) << type;
    for (size_t i = 0; i < k.winds.size(); i++) {
        std::string what = type + " wind " + std::to_string(i);
        const UPA_wnd& w = want.wnd[k.winds[i]];
        near(got.wnd[i].h, w.h, what);
        near(got.wnd[i].dir, w.dir, what);
        near(got.wnd[i].spd, w.spd, what);
    }
}

TEST_F(UaReadTest, RichReportInEveryTextType) {
    for (const Keeps& k : kKeeps) {
        std::string golden = data("rich.t" + std::to_string(k.type));
        // Saved with CR-only or CR LF line ends, the file reads the same.
        for (const char* end : {"\r", "\r\n"}) {
            SCOPED_TRACE(end[1] == '\n' ? "CR LF" : "CR");
            UPA_info info;
            int fd = open_read(put("ends", zor_test::with_line_ends(zor_test::slurp(golden), end)), k.type, &info);
            ASSERT_GE(fd, 0);
            EXPECT_STREQ(info.datim, "12Z 15 MAY 24");
            UPA_report got;
            got.type = 3;
            int n = 0;
            ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0) << k.type;
            expect_kept(k, got);
            n = 1;
            EXPECT_EQ(UPA_read(fd, &got, 30, &n), -1);
            UPA_close(fd);
        }
        UPA_info info;
        int fd = open_read(golden, k.type, &info);
        ASSERT_GE(fd, 0);
        EXPECT_STREQ(info.datim, "12Z 15 MAY 24");
        EXPECT_EQ(info.date.year, 2024);
        EXPECT_EQ(info.date.month, 5);
        EXPECT_EQ(info.date.day, 15);
        EXPECT_EQ(info.date.hour, 12);
        UPA_report got;
        got.type = 3;
        int n = 0;
        ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0) << k.type;
        EXPECT_EQ(got.type, 3);
        expect_kept(k, got);
        n = 1;
        EXPECT_EQ(UPA_read(fd, &got, 30, &n), -1);
        UPA_close(fd);

        // Written again, the report gives the same file, and the caller's
        // report is untouched.
        UPA_report r = rich();
        std::string file = write("rich", k.type, {&r});
        EXPECT_EQ(zor_test::slurp(file), zor_test::slurp(golden)) << k.type;
        expect_same(r, rich(), "written type " + std::to_string(k.type));
    }
}

TEST_F(UaReadTest, FixedLayoutWithout925) {
    UPA_report r = rich();
    r.man[2] = kMissing;
    UPA_report full = rich();
    std::string file = write("no925", 3, {&r, &full});
    int fd = open_read(file, 3);
    UPA_report got;
    got.type = 0;
    for (int n : {0, 1}) {
        ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0);
        same_man(got.man[2], n == 0 ? kMissing : rich().man[2], "925 of record " + std::to_string(n));
        same_man(got.man[3], rich().man[3], "850 of record " + std::to_string(n));
        same_man(got.man[4], rich().man[4], "700 of record " + std::to_string(n));
    }
    // Single levels find the same slots.
    const struct {
        int rec, req;
        UPA_man want;
    } levels[] = {{0, 2, kMissing}, {0, 3, rich().man[3]}, {1, 2, rich().man[2]}, {1, 3, rich().man[3]}};
    for (const auto& c : levels) {
        ASSERT_EQ(UPA_read(fd, &got, c.req, &c.rec), 0);
        same_man(got.man[0], c.want, "record " + std::to_string(c.rec) + " level " + std::to_string(c.req));
    }
    UPA_close(fd);
}

// ---- partial requests and positioning ----

TEST_F(UaReadTest, PartialRequests) {
    UPA_report want = rich();
    for (int type : {1, 2, 3, 4, 5}) {
        int fd = open_read(data("rich.t" + std::to_string(type)), type);
        bool own = type >= 3;
        const struct {
            int req;
            UPA_man slot0;
            int numman;
        } cases[] = {
            {0, {1013, M, 22.0f, 16.0f, 180, 10}, 0},
            {1, want.man[1], 1},
            {2, own || type == 2 ? (own ? want.man[2] : kMissing) : kMissing, 1},
            {3, want.man[3], 1},
            {5, want.man[5], 1},
            {6, type != 1 ? want.man[6] : kMissing, 1},
            {8, own ? want.man[8] : kMissing, 1},
            {11, type != 1 ? want.man[11] : kMissing, 1},
            {16, own ? want.man[16] : kMissing, 1},
            {22, own ? want.man[22] : kMissing, 1},
            {23, own ? want.man[23] : kMissing, 1},
            {17, kMissing, 1},
            {99, kMissing, 1},
        };
        for (const auto& c : cases) {
            std::string what = "type " + std::to_string(type) + " request " + std::to_string(c.req);
            UPA_report got = rich();
            const int n = 0;
            ASSERT_EQ(UPA_read(fd, &got, c.req, &n), 0) << what;
            EXPECT_STREQ(got.id, "ABQ") << what;
            EXPECT_EQ(got.wmo, type == 5 ? 72365 : -9999) << what;
            same_man(got.man[0], c.slot0, what);
            same_man(got.man[1], kMissing, what + " slot 1");
            EXPECT_EQ(got.numman, c.numman) << what;
            EXPECT_EQ(got.numsig, 0) << what;
            EXPECT_EQ(got.numwnd, 0) << what;
        }
        UPA_report got;
        got.type = 0;
        const int n = 0;
        ASSERT_EQ(UPA_read(fd, &got, 31, &n), 0);
        EXPECT_STREQ(got.id, "ABQ");
        near(got.lat, type == 5 ? 35.05f : M, "station lat");
        same_man(got.man[0], kMissing, "station word only");
        UPA_close(fd);
    }
}

TEST_F(UaReadTest, RecordPositioning) {
    // Three records with levels above 10 mb, in every own layout and the
    // long old one.
    std::vector<UPA_report> reports(3, rich());
    std::strcpy(reports[0].id, "AAA");
    std::strcpy(reports[1].id, "BBB");
    std::strcpy(reports[2].id, "CCC");
    // Each with LF, CR-only and CR LF line ends.
    for (int type_end = 0; type_end < 12; type_end++) {
        const int type = 2 + type_end / 3;
        const char* end = type_end % 3 == 0 ? "\n" : type_end % 3 == 1 ? "\r" : "\r\n";
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] == '\n' ? "CR LF" : "CR");
        const std::string lf = zor_test::slurp(write("three", type, {&reports[0], &reports[1], &reports[2]}));
        int fd = open_read(put("three", zor_test::with_line_ends(lf, end)), type);
        const struct {
            int n;
            int req;
            const char* id;  // "" for the end of the file
        } steps[] = {
            {0, 30, "AAA"}, {1, 31, "BBB"}, {1, 0, "BBB"},  {2, 5, "CCC"},  {3, 30, ""},  {4, 31, ""},
            {0, 31, "AAA"}, {2, 30, "CCC"}, {2, 30, "CCC"}, {1, 23, "BBB"}, {-1, 30, ""}, {2, 0, "CCC"},
        };
        for (const auto& s : steps) {
            std::string what = "type " + std::to_string(type) + " record " + std::to_string(s.n);
            UPA_report got;
            got.type = 0;
            int n = s.n;
            int result = UPA_read(fd, &got, s.req, &n);
            EXPECT_EQ(n, s.n) << what;
            if (s.id[0] == '\0') {
                EXPECT_EQ(result, -1) << what;
                continue;
            }
            ASSERT_EQ(result, 0) << what;
            EXPECT_STREQ(got.id, s.id) << what;
        }
        // Straight after a rewind, a later record is found without reading
        // the first.
        EXPECT_EQ(UPA_rewind(fd), 0);
        UPA_report got;
        got.type = 0;
        int n = 2;
        ASSERT_EQ(UPA_read(fd, &got, 31, &n), 0);
        EXPECT_STREQ(got.id, "CCC") << type;
        UPA_close(fd);
    }
}

// ---- what the writers do to the caller's report ----

TEST_F(UaReadTest, WritersKeepTheCallersData) {
    for (int type : {1, 2, 4}) {
        std::string what = "type " + std::to_string(type);
        // A significant level at 850 mb, whose slot has a height, is left
        // out of the file but keeps its pressure in the caller's report.
        UPA_report r;
        r.type = 0;
        UPA_initialize(&r);
        std::strcpy(r.id, "XYZ");
        r.man[0] = {1000, M, 20, 10, 90, 10};
        r.man[3] = {850, 1500, 12, 2, 180, 20};
        r.sig[0] = {1000, 20, 10};
        r.sig[1] = {850, 12, 2};
        r.sig[2] = {800, 10, 0};
        r.numsig = 3;
        UPA_report copy = r;
        // An empty wind list takes the surface wind at 0 ft.
        std::string file = write("keep", type, {&r});
        EXPECT_EQ(r.numsig, 3) << what;
        EXPECT_EQ(r.sig[1].p, 850) << what;
        EXPECT_EQ(std::memcmp(r.sig, copy.sig, sizeof r.sig), 0) << what;
        ASSERT_EQ(r.numwnd, 1) << what;
        EXPECT_EQ(r.wnd[0].h, 0);
        EXPECT_EQ(r.wnd[0].dir, 90);

        int fd = open_read(file, type);
        UPA_report got;
        got.type = 0;
        int n = 0;
        ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0) << what;
        ASSERT_EQ(got.numsig, 2) << what;
        EXPECT_EQ(got.sig[1].p, 800) << what;
        EXPECT_EQ(got.wnd[0].dir, 90) << what;
        UPA_close(fd);

        // An empty significant list takes the surface.
        UPA_initialize(&r);
        std::strcpy(r.id, "XYZ");
        r.man[0] = {990, M, 20, 10, 90, 10};
        write("sfc", type, {&r});
        ASSERT_EQ(r.numsig, 1) << what;
        EXPECT_EQ(r.sig[0].p, 990);
        EXPECT_EQ(r.sig[0].t, 20);
    }

    // Type 1 cannot carry levels above 500 mb: the surface is written in
    // their place, and the caller's list stays.
    UPA_report r;
    r.type = 0;
    UPA_initialize(&r);
    std::strcpy(r.id, "XYZ");
    r.man[0] = {990, M, 20, 10, 90, 10};
    r.sig[0] = {400, -20, -30};
    r.numsig = 1;
    std::string file = write("high", 1, {&r});
    EXPECT_EQ(r.numsig, 1);
    EXPECT_EQ(r.sig[0].p, 400);
    EXPECT_NE(zor_test::slurp(file).find("\n 1 990 20060 000 00000"), std::string::npos) << zor_test::slurp(file);

    // An identifier that is no single word is refused.
    for (const char* id : {"", "A B"}) {
        std::strcpy(r.id, id);
        int t = 4;
        int fd = UPA_open(path("refused").c_str(), 1, &t);
        int n = 0;
        MESS_set(0, 0);
        testing::internal::CaptureStderr();
        MESS_set(1, 48);
        EXPECT_EQ(UPA_write(fd, &r, 30, &n), -1) << id;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("UPA_write: station identifier"), std::string::npos);
        EXPECT_EQ(n, 0);
        UPA_close(fd);
    }
}

// ---- malformed files ----

TEST_F(UaReadTest, MalformedRecordsFailWithAMessage) {
    const std::string rich4 = zor_test::slurp(data("rich.t4"));
    const std::string head4 = "ZORUPA+\n12Z 15 MAY 24\n";
    std::string bad_trop = zor_test::slurp(data("rich.t3"));
    bad_trop.replace(bad_trop.find("88215"), 2, "99");
    std::string no_dollar = rich4;
    no_dollar.replace(no_dollar.rfind('$'), 1, "");
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"short group", head4 + "ABQ 0011 20450 18010\n", "bad pressure-height group \"0011\""},
        {"letters", head4 + "ABQ 00110 2o450 18010\n", "bad temperature group \"2o450\""},
        {"long group", head4 + "ABQ 00110 204500 18010\n", "bad temperature group \"204500\""},
        {"truncated", rich4.substr(0, rich4.size() / 2), "ends before"},
        {"no end mark", no_dollar + rich4.substr(head4.size()), "bad wind height \"ABQ\""},
        {"over-long word", head4 + std::string(100, 'A') + " 00110\n", "longer than 39 characters"},
        {"bad tropopause", bad_trop, "bad tropopause group \"99215\""},
    };
    for (const auto& c : cases) {
        std::string file = put("bad", c.text);
        int t = UPA_chktype(file.c_str());
        int fd = UPA_open(file.c_str(), 0, &t);
        ASSERT_GE(fd, 0) << c.what;
        UPA_info info;
        UPA_getinfo(fd, &info);
        UPA_report r;
        r.type = 0;
        int n = 0;
        MESS_set(0, 0);
        MESS_set(1, 48);
        testing::internal::CaptureStderr();
        EXPECT_EQ(UPA_read(fd, &r, 30, &n), -1) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("UPA_read: record 0"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        UPA_close(fd);
    }

    // A bad count of the old layout, and a bad second record: the first
    // stays readable.
    std::string old = zor_test::slurp(data("rich.t1"));
    std::string second = old.substr(old.find('\n') + 1);
    second.replace(second.find("\n14 ") + 1, 2, "15");
    int fd = open_read(put("bad1", old + second), 1);
    UPA_report r;
    r.type = 0;
    MESS_set(0, 0);
    testing::internal::CaptureStderr();
    MESS_set(1, 48);
    for (int n : {1, 0}) EXPECT_EQ(UPA_read(fd, &r, 31, &n), n == 0 ? 0 : -1) << n;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("UPA_read: record 1 (station ABQ, line 7) has a bad significant count \"15\" at line 8; it is "
                       "passed over\n"),
              std::string::npos)
        << err;
    UPA_close(fd);
}

// Four records of the sample in one file of the type, their stations
// "AAA" to "DDD" (type 5: WMO numbers 72001 up), or numbers ("72001" up)
// where `numbers`; damage(k, record text) may change record k.
std::string four_records(int type, bool numbers, const std::function<std::string(int, std::string)>& damage) {
    const std::string golden = zor_test::slurp(data("rich.t" + std::to_string(type)));
    size_t body = golden.find('\n') + 1;
    if (type >= 3) body = golden.find('\n', body) + 1;
    std::string text = golden.substr(0, body);
    for (int k = 0; k < 4; k++) {
        std::string rec = golden.substr(body);
        const std::string id = numbers ? std::to_string(72001 + k) : std::string(3, static_cast<char>('A' + k));
        if (type == 5)
            rec.replace(0, rec.find(':', 6), std::to_string(72001 + k) + ":" + id);
        else
            rec.replace(0, 3, id);
        text += damage(k, rec);
    }
    return text;
}

// The lines of a record's text, each with its line end.
std::vector<std::string> lines_of(const std::string& rec) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < rec.size();) {
        size_t end = rec.find('\n', at);
        end = end == std::string::npos ? rec.size() : end + 1;
        lines.push_back(rec.substr(at, end - at));
        at = end;
    }
    return lines;
}

// One record damaged (the first, one in the middle or the last) in every
// text layout: its word, a word lost, its end mark, the record cut short.
// Every other record reads as in the undamaged file, under its own number,
// also when asked for out of order; the damaged one fails, is named once
// by its number, station word and line, and the read ends after the last.
TEST_F(UaReadTest, AMalformedRecordIsPassedOverAndTheRestRead) {
    using Damage = std::string (*)(std::string);
    const struct {
        const char* what;
        Damage damage;
        int from_type;  // the first layout it applies to
    } kinds[] = {
        {"bad word at a line start",
         [](std::string r) {
             const size_t at = r.find('\n') + 1;
             return r.replace(at, r.find(' ', at) - at, "/////");
         }, 1},
        {"word lost", [](std::string r) { return r.erase(r.find(' ') + 1, 6); }, 1},
        // Two groups lost on the second line: a whole record of wrong groups
        // reads from that line, which is no record's start.
        {"two words lost", [](std::string r) { return r.erase(r.find(" 23160 25050"), 12); }, 2},
        {"cut short",
         [](std::string r) {
             std::vector<std::string> lines = lines_of(r);
             std::string kept;
             for (size_t i = 0; i < lines.size() / 2; i++) kept += lines[i];
             return kept;
         }, 1},
        {"end mark lost", [](std::string r) { return r.erase(r.rfind('$'), 1); }, 4},
    };
    MESS_set(0, 0);
    for (int type = 1; type <= 5; type++) {
        for (bool numbers : {false, true}) {
            // Numbers are station words that data may begin with: after a
            // malformed record, the layouts without an end mark cannot tell
            // the next record from data (a separate test), and a record cut
            // short may read on into the next one as data.
            if (numbers && type < 4) continue;
            const std::string whole = four_records(type, numbers, [](int, std::string r) { return r; });
            int fd = open_read(put("whole", whole), type);
            std::vector<UPA_report> want(4);
            for (int n = 0; n < 4; n++) {
                want[n].type = 0;
                ASSERT_EQ(UPA_read(fd, &want[n], 30, &n), 0) << type << " " << n;
            }
            UPA_close(fd);
            for (const auto& kind : kinds) {
                if (type < kind.from_type) continue;
                if (numbers && std::string(kind.what) == "cut short") continue;
                for (int at = 0; at < 9; at++) {
                    // Lines ended by LF, and for one damage CR LF and CR.
                    const int bads[] = {0, 1, 3};  // the first, one in the middle, the last
                    const int bad = bads[at % 3];
                    const char* end = at < 3 ? "\n" : at < 6 ? "\r\n" : "\r";
                    if (at >= 3 && &kind != &kinds[0]) break;
                    const std::string what = "type " + std::to_string(type) + (numbers ? " numbered, " : ", ") +
                                             kind.what + ", record " + std::to_string(bad) + ", line end " +
                                             (at < 3 ? "LF" : at < 6 ? "CR LF" : "CR");
                    const std::string text = four_records(
                        type, numbers, [&](int k, std::string r) { return k == bad ? kind.damage(r) : r; });
                    std::string ended;
                    for (char c : text) c == '\n' ? ended += end : ended += c;
                    // (A damaged first record of types 1 and 2 may hide the
                    // type: given.)
                    int t = type;
                    fd = UPA_open(put("damaged", ended).c_str(), 0, &t);
                    UPA_info info;
                    UPA_getinfo(fd, &info);
                    MESS_set(1, 48);
                    testing::internal::CaptureStderr();
                    // In order, then out of order (each from the start again).
                    for (int n : {0, 1, 2, 3, 4, 3, 2, 1, 0, 2}) {
                        UPA_report got;
                        got.type = 0;
                        const int result = UPA_read(fd, &got, 30, &n);
                        if (n == bad || n == 4) {
                            EXPECT_EQ(result, -1) << what << ": read " << n;
                            EXPECT_EQ(UPA_read_fault(nullptr, 0), n == bad ? bad : -1) << what << ": read " << n;
                        } else {
                            ASSERT_EQ(result, 0) << what << ": read " << n;
                            expect_same(got, want[n], what + ": read " + std::to_string(n));
                        }
                    }
                    const std::string err = testing::internal::GetCapturedStderr();
                    const std::string id = want[bad].id;
                    // The line of its station word.
                    const std::string word = type == 5 ? std::to_string(72001 + bad) + ":" + id : id + " ";
                    int line = 0;
                    const std::vector<std::string> lines = lines_of(text);
                    for (size_t i = 0; i < lines.size() && line == 0; i++)
                        if (lines[i].find_first_not_of(' ') == lines[i].find(word)) line = static_cast<int>(i) + 1;
                    EXPECT_EQ(err.find("UPA_read: record"), err.rfind("UPA_read: record")) << what << "\n" << err;
                    EXPECT_NE(err.find("UPA_read: record " + std::to_string(bad) + " (station " + id + ", line " +
                                       std::to_string(line) + ") "),
                              std::string::npos) << what << "\n" << err;
                    EXPECT_NE(err.find("; it is passed over\n"), std::string::npos) << what << "\n" << err;
                    UPA_close(fd);
                }
            }
        }
    }
}

// In the layouts without an end mark, stations that are numbers begin
// their records with a word data lines may begin with: after a malformed
// record the next one cannot be told from data, and the file is read no
// further (told once) rather than taking data for a record. Records
// before it, and a malformed last record, read as ever.
TEST_F(UaReadTest, WithoutAnEndMarkNumberedStationsStopTheRead) {
    MESS_set(0, 0);
    for (int type = 1; type <= 3; type++) {
        for (int bad : {1, 3}) {
            const std::string what = "type " + std::to_string(type) + ", record " + std::to_string(bad);
            const std::string text = four_records(type, true, [&](int k, std::string r) {
                return k == bad ? r.replace(r.find(' ') + 1, 5, "2o450") : r;
            });
            int fd = open_read(put("damaged", text), type);
            MESS_set(1, 48);
            testing::internal::CaptureStderr();
            for (int n : {0, 1, 2, 3, 4, 0, 3}) {
                UPA_report got;
                got.type = 0;
                const int result = UPA_read(fd, &got, 31, &n);
                EXPECT_EQ(result, n < bad ? 0 : -1) << what << ": read " << n;
                if (n < bad) {
                    EXPECT_EQ(got.id, std::to_string(72001 + n)) << what;
                }
                const int fault = UPA_read_fault(nullptr, 0);
                EXPECT_EQ(fault, n < bad || (n == 4 && bad == 3) ? -1 : bad) << what << ": read " << n;
            }
            const std::string err = testing::internal::GetCapturedStderr();
            const std::string told = "UPA_read: record " + std::to_string(bad) + " (station " +
                                     std::to_string(72001 + bad) + ", line ";
            EXPECT_NE(err.find(told), std::string::npos) << what << "\n" << err;
            EXPECT_EQ(err.find("UPA_read"), err.rfind("UPA_read")) << what << "\n" << err;
            const bool stops = bad < 3;
            EXPECT_EQ(err.find("cannot be told from data") != std::string::npos, stops) << what << "\n" << err;
            EXPECT_EQ(err.find("the file is read no further\n") != std::string::npos, stops) << what << "\n" << err;
            UPA_close(fd);
        }
    }
}

TEST_F(UaReadTest, FuzzedFilesNeverCrashOrHang) {
    MESS_set(0, 0);  // the many messages are not the point here
    std::mt19937 rng(20240515);
    const std::string noise("0123456789 X$-:/.\n\t\0\xff", 21);
    for (int type = 1; type <= 5; type++) {
        const std::string golden = zor_test::slurp(data("rich.t" + std::to_string(type)));
        const std::string two = golden + golden.substr(golden.find('\n', type >= 3 ? 8 : 0) + 1);
        for (int trial = 0; trial < 100; trial++) {
            std::string text = two;
            int edits = 1 + static_cast<int>(rng() % 6);
            for (int e = 0; e < edits && !text.empty(); e++) {
                size_t at = rng() % text.size();
                switch (rng() % 4) {
                case 0:
                    text[at] = noise[rng() % noise.size()];
                    break;
                case 1:
                    text.erase(at, 1 + rng() % 12);
                    break;
                case 2:
                    text.insert(at, std::string(1 + rng() % 60, noise[rng() % noise.size()]));
                    break;
                default:
                    text.resize(at);
                }
            }
            std::string file = put("fuzz", text);
            int t = UPA_chktype(file.c_str());
            if (t < 1 || t > 5) t = type;
            int fd = UPA_open(file.c_str(), 0, &t);
            ASSERT_GE(fd, 0);
            UPA_info info;
            UPA_getinfo(fd, &info);
            UPA_report r;
            r.type = 0;
            const int reqs[] = {30, 31, 0, 5, 22, 23, 30};
            for (int k = 0; k < 12; k++) {
                int n = k % 3;
                int result = UPA_read(fd, &r, reqs[k % 7], &n);
                ASSERT_TRUE(result == 0 || result == -1);
                ASSERT_LE(r.numsig, UPA_SIG_NUM);
                ASSERT_LE(r.numwnd, UPA_WND_NUM);
            }
            UPA_close(fd);
        }
    }
}

// ---- real soundings ----

// The report the listing makes in the variable-count layout: mandatory
// rows in their slots, rows with a temperature as significant levels, winds
// of rows at whole thousands of feet.
UPA_report from_listing(const zor_test::WyomingSounding& s, const char* id) {
    UPA_report r;
    r.type = 0;
    UPA_initialize(&r);
    std::strcpy(r.id, id);
    for (const UPA_level& l : s.levels) {
        int slot = UPA_mandatory(l.p);
        if (slot != 0) r.man[slot] = {l.p, l.h, l.t, l.td, l.dir, l.spd};
        if (l.t != M) r.sig[r.numsig++] = {l.p, l.t, l.td};
        if (l.h != M && l.dir != M && l.spd != M) {
            double k = std::round(l.h / 304.8);
            if (std::fabs(l.h - k * 304.8) <= 0.5) r.wnd[r.numwnd++] = {static_cast<float>(k * 1000), l.dir, l.spd};
        }
    }
    r.numman = 19;
    return r;
}

// A read value against the listing's: temperatures to the even or odd
// tenth, dew points by their depression (tenths below 5 C, whole degrees
// up to 49 C, missing beyond).
void near_temps(float t, float td, float want_t, float want_td, const std::string& what) {
    if (want_t == M) {
        EXPECT_EQ(t, M) << what;
        return;
    }
    EXPECT_NEAR(t, want_t, 0.1001f) << what;
    float dep = want_t - want_td;
    if (want_td == M || dep >= 49 || dep < -0.9f)
        EXPECT_EQ(td, M) << what;
    else
        EXPECT_NEAR(td, want_td, dep < 5 ? 0.2001f : 1.1001f) << what;
}

TEST_F(UaReadTest, WyomingListingsThroughTheVariableLayout) {
    std::vector<zor_test::WyomingSounding> soundings;
    std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/upperair/wyoming_upa.py " + path("wyoming.upa");
    for (const std::string& f : zor_test::wyoming_files()) {
        zor_test::WyomingSounding s;
        if (!zor_test::read_wyoming(zor_test::wyoming_dir() + f, &s)) GTEST_SKIP() << "no listing " << f;
        soundings.push_back(s);
        cmd.append(" ").append(zor_test::wyoming_dir()).append(f);
    }
    std::string out;
    ASSERT_EQ(zor_test::run_command(cmd, &out), 0);
    std::string file = path("wyoming.upa");

    // The library writes the same file from the same reports.
    const char* ids[] = {"OUN", "72349", "82244"};
    std::vector<UPA_report> reports;
    std::vector<UPA_report*> ptrs;
    for (size_t i = 0; i < soundings.size(); i++) reports.push_back(from_listing(soundings[i], ids[i]));
    for (UPA_report& r : reports) ptrs.push_back(&r);
    std::string ours = write("ours.upa", 4, ptrs, "00Z  4 MAY 99");
    EXPECT_EQ(zor_test::slurp(ours), zor_test::slurp(file));

    int fd = open_read(file, 4);
    for (int n = 0; n < static_cast<int>(soundings.size()); n++) {
        UPA_report got;
        got.type = 0;
        ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0);
        EXPECT_STREQ(got.id, ids[n]);
        const zor_test::WyomingSounding& s = soundings[n];
        int sig = 0, wnd = 0;
        for (size_t i = 0; i < s.levels.size(); i++) {
            const UPA_level& l = s.levels[i];
            std::string what = std::string(ids[n]) + " " + std::to_string(l.p) + " mb";
            int slot = UPA_mandatory(l.p);
            if (slot != 0) {
                const UPA_man& m = got.man[slot];
                EXPECT_EQ(m.p, l.p) << what;
                if (l.h == M)
                    EXPECT_EQ(m.h, M) << what;
                else
                    EXPECT_NEAR(m.h, l.h, l.p > 500 ? 0.5f : 9.5f) << what;
                near_temps(m.t, m.td, l.t, l.td, what);
                if (l.dir == M || l.spd == M) {
                    EXPECT_EQ(m.dir, M) << what;
                } else {
                    EXPECT_NEAR(m.dir, l.dir, 2.5f) << what;
                    EXPECT_EQ(m.spd, l.spd) << what;
                }
            }
            // Significant levels come in order; after the first, those at a
            // mandatory pressure with a height are carried by their slot.
            if (l.t != M && (sig == 0 || slot == 0 || l.h == M)) {
                ASSERT_LT(sig, got.numsig) << what;
                const UPA_sig& g = got.sig[sig++];
                EXPECT_GE(l.p - g.p, 0) << what;
                EXPECT_LT(l.p - g.p, 1) << what;
                near_temps(g.t, g.td, l.t, l.td, what + " significant");
            }
            if (l.h != M && l.dir != M && l.spd != M) {
                double k = std::round(l.h / 304.8);
                if (std::fabs(l.h - k * 304.8) <= 0.5) {
                    ASSERT_LT(wnd, got.numwnd) << what;
                    const UPA_wnd& g = got.wnd[wnd++];
                    EXPECT_EQ(g.h, k * 1000) << what;
                    EXPECT_NEAR(g.dir, l.dir, 2.5f) << what;
                    EXPECT_EQ(g.spd, l.spd) << what;
                }
            }
        }
        EXPECT_EQ(sig, got.numsig) << ids[n];
        EXPECT_EQ(wnd, got.numwnd) << ids[n];
        EXPECT_GT(wnd, 5) << ids[n];
    }
    UPA_close(fd);
}

}  // namespace
