// City database files: record decoding, file lookup and station search.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/cty_read.h"
#include "bulletins/cty_read_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"

namespace {

const char* kDataDir = ZOR_TEST_DATA "/bulletins";

class CtyReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        RES_put("file_path", kDataDir);
    }
    void TearDown() override {
        ZOR_reset_all();
    }
};

TEST_F(CtyReadTest, ReadsRecordsAndPassesOverLinesThatHoldNone) {
    int fd = CTY_open(ZOR_TEST_DATA "/bulletins/stations.cty", 0, 7);
    ASSERT_GE(fd, 0);
    CTY_info info{0};
    EXPECT_EQ(CTY_getinfo(fd, &info), 0);
    EXPECT_EQ(info.dtype, 7);

    struct Expect {
        int fields;
        const char* id;
        const char* name;
        int prior;
        char mos, ua;
        float el;
        int wmo, num;
    };
    const Expect want[] = {
        {10, "KMSP", "MINNEAPOLIS", 1, '*', '*', 256, 72658, 3},
        {10, "KDLH", "DULUTH", 2, '*', '*', 432, 72745, 1},
        {10, "KRST", "ROCHESTER", 3, '*', ' ', -9999, 72644, 0},       // 9999 is missing
        {9, "KINL", "INTERNATIONAL_FALLS", 4, ' ', '*', 9000, 72747, 0},  // no count
        // the line of words in between is passed over
        {8, "KSTC", "ST_CLOUD", 5, ' ', ' ', 312, -9999, 0},  // no WMO number
        {10, "KORD", "CHICAGO", 1, '*', ' ', 201, 72530, 2},
        {10, "ENJA", "JAN_MAYEN", 0, ' ', ' ', 9, 1001, 0},
        // the line with a latitude that is no number and the blank line are passed over
        {10, "KFCM", "MINNEAPOLIS_FLYING_C", 6, ' ', ' ', 276, 99999, 0},  // name cut at 20
    };
    for (const Expect& e : want) {
        CTY_data c;
        std::memset(&c, 0x55, sizeof c);
        ASSERT_EQ(CTY_read(fd, &c), e.fields) << e.id;
        EXPECT_STREQ(c.id, e.id);
        EXPECT_STREQ(c.name, e.name);
        EXPECT_EQ(c.prior, e.prior) << e.id;
        EXPECT_EQ(c.mos, e.mos) << e.id;
        EXPECT_EQ(c.ua, e.ua) << e.id;
        EXPECT_EQ(c.el, e.el) << e.id;
        EXPECT_EQ(c.wmo, e.wmo) << e.id;
        EXPECT_EQ(c.num, e.num) << e.id;
    }
    CTY_data c;
    EXPECT_EQ(CTY_read(fd, &c), -1);
    // The state of the cut name stays the state, not the rest of the name.
    EXPECT_EQ(CTY_rewind(fd), 0);
    for (int i = 0; i < 8; ++i) ASSERT_GT(CTY_read(fd, &c), 0);
    EXPECT_STREQ(c.state, "MN");
    EXPECT_STREQ(c.region, "US");
    EXPECT_FLOAT_EQ(c.lat, 44.83f);
    EXPECT_FLOAT_EQ(c.lon, -93.46f);

    EXPECT_EQ(CTY_close(fd), 0);
    EXPECT_EQ(CTY_read(fd, &c), -1);
    EXPECT_EQ(CTY_close(fd), -1);
    EXPECT_EQ(CTY_rewind(fd), -1);
    EXPECT_EQ(CTY_getinfo(fd, &info), -1);
}

// Positions and elevations are the numbers the C library reads from their
// texts, to the last bit, whatever their form.
TEST_F(CtyReadTest, NumbersAsTheLibraryReadsThem) {
    const char* texts[] = {"38.0972", "-106.1686", "0", "-0", "-0.0", ".5", "1.", "9999", "8999.9",
                           "0.1", "1234567", "12345678", "0.00000001", "+45.5", "1e2", "89.99999",
                           "-179.99995", "16777217", "3.4028235e38", "0x1p4", "33.3333333333",
                           "44.866700000000000000000"};
    char tmpl[] = "/tmp/zor_cty_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    std::string file;
    for (const char* t : texts) file += std::string("NAME ST US KXYZ 1 ") + t + " " + t + " " + t + " 72000 0\n";
    ASSERT_EQ(write(fd, file.data(), file.size()), (ssize_t)file.size());
    close(fd);
    ASSERT_GE(CTY_open(tmpl, 0, 0), 0);
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        errno = 0;
        char* end = nullptr;
        const float want = std::strtof(t, &end);
        ASSERT_TRUE(*end == '\0' && errno == 0);
        CTY_data c;
        ASSERT_EQ(CTY_read(0, &c), 10);
        EXPECT_EQ(std::memcmp(&c.lat, &want, sizeof want), 0) << c.lat;
        EXPECT_EQ(std::memcmp(&c.lon, &want, sizeof want), 0) << c.lon;
        if (want <= 9000) {
            EXPECT_EQ(std::memcmp(&c.el, &want, sizeof want), 0) << c.el;
        }
    }
    CTY_close(0);
    unlink(tmpl);
}

TEST_F(CtyReadTest, OpenClosesThePreviousFileAndRejectsOtherAccess) {
    int fd1 = CTY_open(ZOR_TEST_DATA "/bulletins/stations.cty", 0, 0);
    ASSERT_GE(fd1, 0);
    int fd2 = CTY_open(ZOR_TEST_DATA "/bulletins/stations.cty", 0, 0);
    ASSERT_GE(fd2, 0);
    if (fd1 != fd2) {
        EXPECT_EQ(fcntl(fd1, F_GETFD), -1) << "first stream left open";
    }
    EXPECT_EQ(CTY_open(ZOR_TEST_DATA "/bulletins/stations.cty", 2, 0), -1);
    EXPECT_EQ(CTY_open(ZOR_TEST_DATA "/bulletins/no_such.cty", 0, 0), -1);
}

TEST_F(CtyReadTest, GetFindsByIdNameOrWmoNumberIgnoringCase) {
    struct Case {
        const char* key;
        const char* id;
    };
    const Case cases[] = {
        {"KMSP", "KMSP"}, {"kdlh", "KDLH"}, {"chicago", "KORD"}, {"01001", "ENJA"}, {"72644", "KRST"},
    };
    for (const Case& c : cases) {
        CTY_data d;
        ASSERT_EQ(CTY_get("stations.cty", c.key, &d), 1) << c.key;
        EXPECT_STREQ(d.id, c.id);
    }
    CTY_data d;
    std::strcpy(d.id, "keep");
    EXPECT_EQ(CTY_get("stations.cty", "1001", &d), 0);  // the number needs five digits
    EXPECT_EQ(CTY_get("stations.cty", "KXYZ", &d), 0);
    EXPECT_STREQ(d.id, "keep");
    // The file is closed after the lookup.
    EXPECT_EQ(CTY_read(0, &d), -1);

    float lat = 0, lon = 0;
    EXPECT_EQ(CTY_get_loc("stations.cty", "KORD", &lat, &lon), 1);
    EXPECT_FLOAT_EQ(lat, 41.98f);
    EXPECT_FLOAT_EQ(lon, -87.90f);
}

TEST_F(CtyReadTest, FileChoiceMissingFileAndNone) {
    int num = -5;
    // The resource wins over the argument.
    RES_put("city_file", "stations.cty");
    EXPECT_GE(CTY_open_file("no_such.cty", &num), 0);
    EXPECT_EQ(num, 480 / 59);
    RES_put("city_file", "NONE");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    num = -5;
    EXPECT_EQ(CTY_open_file("stations.cty", &num), -1);
    EXPECT_EQ(num, -5);
    CTY_data d;
    EXPECT_EQ(CTY_get("stations.cty", "KMSP", &d), 0);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");

    // A file that is missing, a directory or empty holds no station: one
    // message names it and why.
    RES_put("city_file", "");
    char dir[] = "/tmp/cty_none_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    RES_put("file_path", dir);
    const std::string d_path = dir;
    ASSERT_EQ(mkdir((d_path + "/adir").c_str(), 0755), 0);
    std::fclose(std::fopen((d_path + "/empty.cty").c_str(), "w"));
    const struct {
        const char* file;
        std::string says;
    } cases[] = {
        {"no_such.cty", "CTY_open_file: Database file not found: " + d_path + "/no_such.cty\n"},
        {"adir", "CTY_open_file: Database file " + d_path + "/adir is a directory\n"},
        {"empty.cty", "CTY_open_file: Database file " + d_path + "/empty.cty is empty\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(CTY_open_file(c.file, &num), -1) << c.file;
        EXPECT_EQ(CTY_get_loc(c.file, "KMSP", nullptr, nullptr), 0) << c.file;
        out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.says + c.says);
        EXPECT_EQ(CTY_read(0, &d), -1);
    }
    rmdir((d_path + "/adir").c_str());
    std::remove((d_path + "/empty.cty").c_str());
    rmdir(dir);
}

TEST_F(CtyReadTest, RecordEstimateIsSizeOver59AtMost4000) {
    char dir[] = "/tmp/cty_est_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    RES_put("file_path", dir);
    const struct {
        long bytes;
        int want;
    } cases[] = {{59 * 100 + 58, 100}, {59 * 4000, 4000}, {59 * 5000, 4000}};
    for (const auto& c : cases) {
        std::string path = std::string(dir) + "/big.cty";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (long i = 0; i < c.bytes; ++i) std::fputc(i % 59 == 58 ? '\n' : ' ', f);
        std::fclose(f);
        int num = 0;
        EXPECT_GE(CTY_open_file("big.cty", &num), 0);
        EXPECT_EQ(num, c.want) << c.bytes;
        CTY_close(0);
        std::remove(path.c_str());
    }
    rmdir(dir);
}

// A NUL byte in a damaged line neither hides the line's end nor glues
// the next record to it: it counts as a blank. Lines end in LF, CR LF or
// CR alike.
TEST_F(CtyReadTest, NulBytesDoNotMergeLines) {
    char dir[] = "/tmp/cty_nul_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string rec = "DULUTH MN US KDLH *2* 46.84 -92.19 432 72745 0\n";
    const struct {
        std::string text;
        int fields;
        const char* name;
        const char* id;
    } cases[] = {
        {std::string("BAD\0LINE MN US\n", 15) + rec, 10, "DULUTH", "KDLH"},
        {std::string("\0\n", 2) + rec, 10, "DULUTH", "KDLH"},
        {std::string("DULUTH\0MN US KDLH *2* 46.84 -92.19 432 72745 0\n", 47), 10, "DULUTH", "KDLH"},
        {std::string("DULUTH MN US KDLH *2* 46.84 -92.19 432 72745 0\0\n", 48), 10, "DULUTH", "KDLH"},
        {"WORDS ONLY\r" + rec.substr(0, rec.size() - 1) + "\r", 10, "DULUTH", "KDLH"},
        {"WORDS ONLY\r\n" + rec.substr(0, rec.size() - 1) + "\r\n", 10, "DULUTH", "KDLH"},
    };
    const std::string path = std::string(dir) + "/nul.cty";
    for (const auto& c : cases) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::fclose(f);
        int fd = CTY_open(path.c_str(), 0, 0);
        ASSERT_GE(fd, 0);
        CTY_data d;
        EXPECT_EQ(CTY_read(fd, &d), c.fields) << c.text.size();
        EXPECT_STREQ(d.name, c.name);
        EXPECT_STREQ(d.id, c.id);
        EXPECT_EQ(d.wmo, 72745);
        EXPECT_EQ(CTY_read(fd, &d), -1);
        CTY_close(fd);
    }
    std::remove(path.c_str());
    rmdir(dir);
}

// The converter that builds the installed city databases writes records
// that read back with their missing values, and places the MOS stations by
// its rules: the project's table first (it adds the stations the source
// lacks or places outside the US, and moves the ones it misplaces, in every
// file), else the source where the second list agrees within 10 km, else
// the second list, named on the standard error.
TEST_F(CtyReadTest, ConverterOutputReadsBack) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    char dir[] = "/tmp/cty_conv_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    auto write = [&](const char* name, const char* text) {
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    // Positions in radians, as the source gives them.
    write("stations",
          "# comment\n"
          "[kmsp]\ndescription = Minneapolis-St Paul International, MN, United States\n"
          "location = (0.7830711, -1.6269378)\n\n"
          // 40 km west of where the second list has it.
          "[kfcm]\ndescription = Flying Cloud Airport, Eden Prairie, MN, US\n"
          "location = (0.7825000, -1.6400000)\n\n"
          "[egll]\ndescription = London / Heathrow Airport, United Kingdom\n"
          "location = (0.8985000, -0.0078500)\n\n"
          // The source's own errors: Northway, Alaska, with an eastern
          // longitude; a Russian station whose ICAO letters read "US".
          "[paor]\ndescription = Northway Airport, AK, United States\n"
          "location = (1.0989757, 2.4772040)\n\n"
          "[uscc]\ndescription = Chelyabinsk-Balandino, Russia\n"
          "location = (0.9628400, 1.0716322)\n\n"
          "[rkjk]\ndescription = Kunsan Ab, Korea, South\n"
          "location = (0.6268000, 2.2099000)\n\n"
          // A MOS station whose description names no US state or country.
          "[tist]\ndescription = Charlotte Amalie St. Thomas, Cyril E. King Airport, Virgin Islands\n"
          "location = (0.3199764, -1.1341725)\n\n"
          "[aggg]\ndescription = unknown station in Solomon Islands\nlocation = None\n");
    write("table",
          "# id lat lon state region name\n"
          "PAOR 62.95 -141.93 AK US NORTHWAY   # misplaced by the source\n"
          "TIST 18.33  -64.96 VI US ST_THOMAS  # outside the US in the source\n"
          "KBBF 27.83  -96.01 TX US BRAZOS_OIL_PLATFORM\n");
    // The second list: KMSP within 10 km, KFCM 40 km east; EGLL, no MOS
    // station, is not checked.
    write("check",
          "KMSP;US;MN;44.88;-93.22;;Minneapolis\n"
          "KFCM;US;MN;44.83;-93.46;;Flying Cloud\n"
          "EGLL;GB;;10.0;10.0;;London\n"
          "bad line\n");
    const std::string out = std::string(dir) + "/etc";
    const std::string conv = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tools/make_cty.py " + std::string(dir) + " " + out;
    std::string said;
    ASSERT_EQ(zor_test::run_command(conv + " --table " + dir + "/table --check " + dir + "/check 2>&1", &said), 0)
        << said;
    EXPECT_NE(said.find("disagree on KFCM"), std::string::npos) << said;
    EXPECT_EQ(said.find("KMSP"), std::string::npos) << said;

    struct Want {
        const char* id;
        const char* name;
        const char* state;
        const char* region;
        int prior;
        double lat, lon;
        bool mos;  // in mos.cty
        bool sao;  // in sao.cty and upa.cty
    };
    // The region is the country the description names, never the ICAO
    // letters of the id. A station in the table takes the table's name,
    // state and region in mos.cty where the source has it outside the US.
    const Want want[] = {
        {"EGLL", "LONDON", "--", "GB", 1, 51.48, -0.45, false, true},
        {"KBBF", "BRAZOS_OIL_PLATFORM", "TX", "US", 1, 27.83, -96.01, true, false},
        {"KFCM", "FLYING_CLOUD_AIRPORT", "MN", "US", 6, 44.83, -93.46, true, true},
        {"KMSP", "MINNEAPOLIS-ST_PAUL", "MN", "US", 1, 44.8667, -93.2167, true, true},
        {"PAOR", "NORTHWAY_AIRPORT", "AK", "US", 1, 62.95, -141.93, true, true},
        {"RKJK", "KUNSAN_AB", "--", "KR", 1, 35.91, 126.62, false, true},
        {"TIST", "ST_THOMAS", "VI", "US", 1, 18.33, -64.96, true, false},
        {"TIST", "CHARLOTTE_AMALIE_ST.", "--", "--", 1, 18.33, -64.96, false, true},
        {"USCC", "CHELYABINSK-BALANDIN", "--", "RU", 1, 55.17, 61.40, false, true},
    };
    for (const char* file : {"sao.cty", "upa.cty", "mos.cty"}) {
        bool mos = std::strcmp(file, "mos.cty") == 0;
        ASSERT_GE(CTY_open((out + "/" + file).c_str(), 0, 0), 0) << file;
        CTY_data c;
        for (const Want& w : want) {
            if (mos ? !w.mos : !w.sao) continue;
            ASSERT_EQ(CTY_read(0, &c), 10) << file << " " << w.id;
            EXPECT_STREQ(c.id, w.id);
            EXPECT_STREQ(c.name, w.name);
            EXPECT_STREQ(c.state, w.state);
            EXPECT_STREQ(c.region, w.region);
            EXPECT_EQ(c.prior, w.prior) << file << " " << w.id;
            EXPECT_NEAR(c.lat, w.lat, 0.01) << file << " " << w.id;
            EXPECT_NEAR(c.lon, w.lon, 0.01) << file << " " << w.id;
            EXPECT_EQ(c.mos, mos ? '*' : ' ');
            EXPECT_EQ(c.el, -9999);
            EXPECT_EQ(c.wmo, 99999);
            EXPECT_EQ(c.num, 0);
        }
        EXPECT_EQ(CTY_read(0, &c), -1) << file;  // no station without a position
        CTY_close(0);
    }

    // A table that does not read stops the converter; a second list that is
    // missing is said, and the positions are the source's and the table's.
    write("bad_table", "KXXX 99.0 -100.0 -- US NOWHERE\n");
    EXPECT_EQ(zor_test::run_command(conv + " --table " + dir + "/bad_table --check " + dir + "/check 2>&1", &said), 1);
    EXPECT_NE(said.find("bad_table:1"), std::string::npos) << said;
    ASSERT_EQ(zor_test::run_command(conv + " --table " + dir + "/table --check " + dir + "/nosuch 2>&1", &said), 0);
    EXPECT_NE(said.find("not cross-checked"), std::string::npos) << said;
    CTY_data c;
    RES_put("file_path", out.c_str());
    ASSERT_EQ(CTY_get("mos.cty", "KFCM", &c), 1);
    EXPECT_NEAR(c.lon, -93.9665, 0.01);
    EXPECT_EQ(zor_test::run_command(conv + " --bogus 2>&1", &said), 2);
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
