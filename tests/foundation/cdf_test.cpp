// netCDF wrapper: files written through it are checked with ncdump, files
// made by ncgen are read back through it.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "foundation/cdf.h"
#include "foundation/cdf_internal.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

// The largest single allocation while `watching` is set.
bool watching = false;
size_t largest = 0;
void note_malloc(const volatile void*, size_t n) {
    if (watching && n > largest) largest = n;
}
void note_free(const volatile void*) {}

const char* kNcdump = "/usr/bin/ncdump";
const char* kNcgen = "/usr/bin/ncgen";

std::string run_output(const std::string& cmd) {
    std::string out;
    zor_test::run_command(cmd, &out);
    return out;
}

class CdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        dir_ = zor_test::make_temp_dir("zor_cdf_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        CDF_print_errors(1);
        std::filesystem::remove_all(dir_);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    // The committed sounding CDL turned into a netCDF file by ncgen.
    std::string make_sounding() {
        std::string nc = path("sounding.nc");
        std::string cmd = std::string(kNcgen) + " -o " + nc + " " ZOR_TEST_DATA "/foundation/cdf_sounding.cdl";
        if (std::system(cmd.c_str()) != 0) return "";
        return nc;
    }

    std::string dir_;
};

TEST_F(CdfTest, WrittenFileHasHeaderAndValuesSeenByNcdump) {
    if (access(kNcdump, X_OK) != 0) GTEST_SKIP() << "ncdump not installed";
    std::string nc = path("out.nc");
    ASSERT_GE(CDF_open(nc.c_str(), 1), 0);
    EXPECT_EQ(ncopts & NC_FATAL, 0) << "library errors must never end the program";

    int d_rec = CDF_def_dim("record", 0);
    int d_lev = CDF_def_dim("level", 5);
    int d_len = CDF_def_dim("len", 8);
    ASSERT_GE(d_rec, 0);
    ASSERT_GE(d_lev, 0);
    ASSERT_GE(d_len, 0);
    EXPECT_EQ(CDF_put_glob_att("version", "1.0"), 0);

    CDF_set_shape(2, d_rec, d_len);
    int v_stn = CDF_def_char_var("stn");
    CDF_set_shape(1, d_rec);
    int v_wmo = CDF_def_long_var("wmo");
    int v_num = CDF_def_short_var("num");
    CDF_set_shape(2, d_rec, d_lev);
    int v_t = CDF_def_float_var("temp");
    int v_qc = CDF_def_byte_var("qc");
    int v_flag = CDF_def_var("flag", CDF_CHAR, 1, d_rec);
    for (int v : {v_stn, v_wmo, v_num, v_t, v_qc, v_flag}) ASSERT_GE(v, 0);

    EXPECT_EQ(CDF_put_base_att(v_t, "Temperature", "K"), 0);
    EXPECT_EQ(CDF_put_float_range_att(v_t, 150.0f, 350.0f), 0);
    EXPECT_EQ(CDF_put_fill_att(v_t), 0);
    EXPECT_EQ(CDF_put_base_att(v_wmo, "WMO number", nullptr), 0);
    EXPECT_EQ(CDF_put_long_range_att(v_wmo, 1000, 99999), 0);
    EXPECT_EQ(CDF_put_long_fill_att(v_wmo, -9999), 0);
    ASSERT_EQ(CDF_end_def(), 0);

    const char* names[3] = {"KOUN", "KABQ", "KDEN7"};
    long wmo[3] = {72357, 72365, 72469};
    float temps[3][5] = {{290.5f, 285, 280, 270, 260}, {291, 286, 281, 271, 261}, {292, 287, 282, 272, 262}};
    char qc[3][5] = {{0, 1, 2, 3, 4}, {-1, -2, -3, -4, -5}, {9, 9, 9, 9, 9}};
    for (int r = 0; r < 3; r++) {
        CDF_set_pos(1, r);
        EXPECT_EQ(CDF_put_str(v_stn, names[r]), 0);
        EXPECT_EQ(CDF_put_long(v_wmo, wmo[r]), 0);
        EXPECT_EQ(CDF_put_short(v_num, static_cast<short>(5 - r)), 0);
        EXPECT_EQ(CDF_put_char(v_flag, static_cast<char>('A' + r)), 0);
        CDF_set_range(2, r, 1, 0, 5);
        EXPECT_EQ(CDF_put_float_array(v_t, temps[r]), 0);
        EXPECT_EQ(CDF_put_byte_array(v_qc, qc[r]), 0);
    }
    // A single value overwrites one element of the slab: the fill value.
    CDF_set_pos(2, 1, 4);
    EXPECT_EQ(CDF_put_float(v_t, -9999.0f), 0);
    CDF_set_pos(2, 2, 0);
    EXPECT_EQ(CDF_put_byte(v_qc, -7), 0);
    EXPECT_EQ(CDF_close(), 0);

    std::string dump = run_output(std::string(kNcdump) + " " + nc);
    for (const char* want : {
             "record = UNLIMITED ; // (3 currently)",
             "level = 5 ;",
             "char stn(record, len) ;",
             "int wmo(record) ;",
             "short num(record) ;",
             "float temp(record, level) ;",
             "byte qc(record, level) ;",
             "char flag(record) ;",
             "temp:long_name = \"Temperature\" ;",
             "temp:units = \"K\" ;",
             "temp:valid_range = 150.f, 350.f ;",
             "temp:_FillValue = -9999.f ;",
             "wmo:long_name = \"WMO number\" ;",
             "wmo:valid_range = 1000, 99999 ;",
             "wmo:_FillValue = -9999 ;",
             ":version = \"1.0\" ;",
             "\"KOUN\",",
             "\"KDEN7\" ;",
             "wmo = 72357, 72365, 72469 ;",
             "num = 5, 4, 3 ;",
             "flag = \"ABC\" ;",
             "290.5, 285, 280, 270, 260,\n  291, 286, 281, 271, _,\n  292, 287, 282, 272, 262 ;",
             "0, 1, 2, 3, 4,\n  -1, -2, -3, -4, -5,\n  -7, 9, 9, 9, 9 ;",
         }) {
        EXPECT_NE(dump.find(want), std::string::npos) << "missing: " << want << "\n" << dump;
    }
    EXPECT_EQ(dump.find("wmo:units"), std::string::npos) << "a NULL units text writes no attribute";

    // And back through the wrapper.
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    EXPECT_EQ(CDF_get_dim_size(-1), 3);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("level")), 5);
    int r_stn = CDF_get_var("stn");
    char buf[16];
    CDF_set_pos(1, 1);
    EXPECT_EQ(CDF_get_str(r_stn, 4, buf), 1);
    EXPECT_STREQ(buf, "KABQ");
    CDF_set_pos(1, 2);
    EXPECT_EQ(CDF_get_str(r_stn, 8, buf), 1);
    EXPECT_STREQ(buf, "KDEN7");
    EXPECT_EQ(CDF_get_char(CDF_get_var("flag")), 'C');
    char att[16] = {};
    EXPECT_NE(CDF_get_glob_att("version", att), -1);
    EXPECT_STREQ(att, "1.0");
    float t[5];
    CDF_set_range(2, 2, 1, 0, 5);
    EXPECT_EQ(CDF_get_float_array(CDF_get_var("temp"), t), 0);
    EXPECT_FLOAT_EQ(t[0], 292.0f);
    EXPECT_FLOAT_EQ(t[4], 262.0f);
    EXPECT_EQ(CDF_close(), 0);
}

TEST_F(CdfTest, ReadsNcgenFileAndConvertsBetweenTypes) {
    if (access(kNcgen, X_OK) != 0) GTEST_SKIP() << "ncgen not installed";
    std::string nc = make_sounding();
    ASSERT_FALSE(nc.empty());

    CDF_print_errors(0);
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    CDF_print_errors(1);
    EXPECT_EQ(CDF_get_dim_size(-1), 2);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("staNameLen")), 6);

    int v_pr = CDF_get_var("prMan");
    int v_time = CDF_get_var("synTime");
    int v_wmo = CDF_get_var("wmoStaNum");
    int v_num = CDF_get_var("numMand");
    int v_qc = CDF_get_var("qcFlag");
    int v_stn = CDF_get_var("staName");
    for (int v : {v_pr, v_time, v_wmo, v_num, v_qc, v_stn}) ASSERT_GE(v, 0);

    // A level array of one record, into floats and (converted) doubles.
    const float want[6] = {999.5f, 925, 850, 700, -9999, 250};
    float f[6];
    double d[6];
    CDF_set_range(2, 1, 1, 0, 6);
    ASSERT_EQ(CDF_get_float_array(v_pr, f), 0);
    ASSERT_EQ(CDF_get_double_array(v_pr, d), 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(f[i], want[i]) << i;
        EXPECT_DOUBLE_EQ(d[i], want[i]) << i;
    }
    char qc[6];
    ASSERT_EQ(CDF_get_byte_array(v_qc, qc), 0);
    EXPECT_EQ(qc[0], -128);
    EXPECT_EQ(qc[1], 127);

    // Single values of every type at one position; a double read as a
    // float and a short read as a long are converted, never copied raw.
    CDF_set_pos(1, 1);
    EXPECT_DOUBLE_EQ(CDF_get_double(v_time), 1171065600.5);
    EXPECT_FLOAT_EQ(CDF_get_float(v_time), 1171065600.5f);
    EXPECT_EQ(CDF_get_long(v_wmo), 72365);
    EXPECT_EQ(CDF_get_long(v_num), 5);
    CDF_set_pos(2, 0, 4);
    EXPECT_EQ(CDF_get_byte(v_qc), -4);
    EXPECT_FLOAT_EQ(CDF_get_float(v_pr), 500.0f);

    // Strings: the position set once serves several reads.
    char s[8];
    CDF_set_pos(1, 1);
    EXPECT_EQ(CDF_get_str(v_stn, 6, s), 1);
    EXPECT_STREQ(s, "ABQ");
    EXPECT_EQ(CDF_get_str(v_stn, 2, s), 1);
    EXPECT_STREQ(s, "AB");

    char att[64] = {};
    EXPECT_NE(CDF_get_glob_att("title", att), -1);
    EXPECT_STREQ(att, "Test soundings");
    CDF_print_errors(0);
    EXPECT_EQ(CDF_get_glob_att("no_such_att", att), -1);
    EXPECT_EQ(CDF_get_var("no_such_var"), -1);
    EXPECT_EQ(CDF_get_dim("no_such_dim"), -1);
    EXPECT_EQ(CDF_close(), 0);
}

// A record count in the header that the file's bytes cannot hold (a
// damaged or hostile file) is cut to the records they can: a reader that
// goes through the records ends with the file instead of reading fill
// values a billion times. The real records still read, and one warning
// names the file.
TEST_F(CdfTest, RecordCountIsCutToWhatTheFileHolds) {
    if (access(kNcgen, X_OK) != 0) GTEST_SKIP() << "ncgen not installed";
    std::string nc = make_sounding();
    ASSERT_FALSE(nc.empty());
    const long size = static_cast<long>(std::filesystem::file_size(nc));
    FILE* f = std::fopen(nc.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const unsigned char huge[4] = {0x7f, 0xff, 0xff, 0xf0};  // numrecs of a classic file
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(huge, 1, 4, f);
    std::fclose(f);

    CDF_print_errors(0);
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    testing::internal::CaptureStderr();
    const int records = CDF_get_dim_size(-1);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("recNum")), records);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(records, 2);
    EXPECT_LE(records, size / 8);
    EXPECT_NE(said.find(nc + ": the file promises 2147483632 records"), std::string::npos) << said;
    EXPECT_EQ(said.find("promises"), said.rfind("promises")) << said;
    char s[8];
    CDF_set_pos(1, 1);
    EXPECT_EQ(CDF_get_str(CDF_get_var("staName"), 6, s), 1);
    EXPECT_STREQ(s, "ABQ");
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("level")), 6);
    EXPECT_EQ(CDF_close(), 0);
}

// Without a file (failed open) or with an absent variable, data access
// calls nothing and gives each operation's own no-op value.
TEST_F(CdfTest, NoFileOrNoVariableGivesNoOpValues) {
    CDF_print_errors(0);
    EXPECT_EQ(CDF_open(path("missing.nc").c_str(), 0), -1);
    EXPECT_EQ(CDF_open("whatever.nc", 2), -1) << "another access opens nothing and returns the current id";
    EXPECT_EQ(CDF_get_dim_size(-1), -1);

    float f[3] = {1, 2, 3};
    double d[3] = {1, 2, 3};
    char b[3] = {1, 2, 3};
    char s[8] = "keep";
    CDF_set_pos(1, 0);
    for (int var : {-1, 0}) {
        SCOPED_TRACE(var);
        EXPECT_EQ(CDF_get_float(var), -9999.0f);
        EXPECT_EQ(CDF_get_double(var), -9999.0);
        EXPECT_EQ(CDF_get_long(var), -9999);
        EXPECT_EQ(CDF_get_byte(var), -1);
        EXPECT_EQ(CDF_get_char(var), ' ');
        EXPECT_EQ(CDF_get_float_array(var, f), -1);
        EXPECT_EQ(CDF_get_double_array(var, d), -1);
        EXPECT_EQ(CDF_get_byte_array(var, b), -1);
        EXPECT_EQ(CDF_get_str(var, 4, s), 0);
        EXPECT_EQ(CDF_put_float(var, 1), 0);
        EXPECT_EQ(CDF_put_long(var, 1), 0);
        EXPECT_EQ(CDF_put_short(var, 1), 0);
        EXPECT_EQ(CDF_put_byte(var, 1), 0);
        EXPECT_EQ(CDF_put_char(var, 'a'), 0);
        EXPECT_EQ(CDF_put_float_array(var, f), 0);
        EXPECT_EQ(CDF_put_byte_array(var, b), 0);
        EXPECT_EQ(CDF_put_str(var, "abc"), 0);
    }
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(b[0], 1);

    // The same with a file open but the variable absent.
    std::string nc = make_sounding();
    ASSERT_FALSE(nc.empty());
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    int absent = CDF_get_var("tpMan");
    EXPECT_EQ(absent, -1);
    EXPECT_EQ(CDF_get_float(absent), -9999.0f);
    EXPECT_EQ(CDF_get_float_array(absent, f), -1);
    EXPECT_EQ(CDF_close(), 0);
}

// Reads the library refuses report failure and leave nothing half-filled;
// an index vector that cannot hold the request is refused before the call.
TEST_F(CdfTest, LibraryFailuresAreReportedNotSwallowed) {
    std::string nc = make_sounding();
    ASSERT_FALSE(nc.empty());
    CDF_print_errors(0);
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    int v_pr = CDF_get_var("prMan");
    int v_stn = CDF_get_var("staName");

    float f[6] = {7, 7, 7, 7, 7, 7};
    double d[6] = {7, 7, 7, 7, 7, 7};
    CDF_set_range(2, 0, 1, 3, 6);  // runs past the level dimension
    EXPECT_EQ(CDF_get_float_array(v_pr, f), -1);
    EXPECT_EQ(CDF_get_double_array(v_pr, d), -1);
    CDF_set_pos(2, 5, 0);  // record 5 of 2
    EXPECT_EQ(CDF_get_float(v_pr), -9999.0f);
    EXPECT_EQ(CDF_get_long(CDF_get_var("wmoStaNum")), -9999);

    char s[8] = "keep";
    CDF_set_pos(2, 0, 0);  // a string needs the position plus its own dimension
    EXPECT_EQ(CDF_get_str(v_stn, 3, s), 0);
    EXPECT_STREQ(s, "");
    CDF_set_pos(1, 0);
    EXPECT_EQ(CDF_get_str(v_stn, 7, s), 0) << "longer than the string dimension";
    EXPECT_EQ(CDF_get_str(v_pr, 3, s), 0) << "not a text variable";

    // Writing into a file opened read-only fails in the library.
    CDF_set_pos(2, 0, 0);
    EXPECT_EQ(CDF_put_float(v_pr, 1.0f), -1);

    // At most ten entries: longer shapes and positions are refused, and a
    // string needs a free entry behind the position.
    EXPECT_EQ(CDF_set_shape(11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(CDF_set_pos(11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(CDF_set_pos(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(CDF_put_str(v_stn, "abc"), -1);
    EXPECT_EQ(CDF_get_str(v_stn, 3, s), 0);
    EXPECT_EQ(CDF_close(), 0);
}

// Headers whose counts promise more than the file holds are refused before
// the library sees them (it allocates what they promise: 16 GB for the
// attribute values of a 45-byte file); every classic kind and netCDF-4
// still open.
TEST_F(CdfTest, DamagedHeadersAreRefusedBeforeTheLibraryAllocates) {
    if (access(kNcgen, X_OK) != 0) GTEST_SKIP() << "ncgen not installed";
    for (const char* kind : {"classic", "64-bit-offset", "64-bit-data", "nc4"}) {
        SCOPED_TRACE(kind);
        std::string nc = path("good.nc");
        std::string cmd = std::string(kNcgen) + " -k " + kind + " -o " + nc + " " ZOR_TEST_DATA
                          "/foundation/cdf_sounding.cdl";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
        EXPECT_GE(CDF_get_var("prMan"), 0);
        EXPECT_EQ(CDF_close(), 0);
    }

    auto be = [](std::initializer_list<unsigned> words) {
        std::string out;
        for (unsigned w : words)
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((w >> shift) & 0xFF);
        return out;
    };
    const std::string good = zor_test::slurp(make_sounding());
    ASSERT_GT(good.size(), 200u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"attribute values",
         std::string("CDF\x01", 4) + be({0, 0, 0, 12, 1, 1}) + std::string("a\0\0\0", 4) + be({6, 0x78000000}) +
             std::string(5, '\0'),
         "promises 2013265920 attribute values in a file of 45 bytes"},
        {"dimensions", std::string("CDF\x01", 4) + be({0, 10, 0x7FFFFFFF, 1}) + std::string("x\0\0\0", 4) + be({3}),
         "promises 2147483647 dimensions"},
        {"name", std::string("CDF\x01", 4) + be({0, 10, 1, 0x7FFFFFF0}) + std::string("x\0\0\0", 4), "name characters"},
        {"variables", std::string("CDF\x02", 4) + be({0, 0, 0, 0, 0, 11, 0x7FFFFFFF, 1}) + std::string("v\0\0\0", 4),
         "promises 2147483647 variables"},
        {"cut header", good.substr(0, 100), "its header runs past the end of its 100 bytes"},
        {"wrong list", std::string("CDF\x01", 4) + be({0, 12, 1}), "no list of dimensions"},
    };
    if (__sanitizer_install_malloc_and_free_hooks != nullptr)
        __sanitizer_install_malloc_and_free_hooks(note_malloc, note_free);
    CDF_print_errors(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string nc = path("bad.nc");
        {
            FILE* f = std::fopen(nc.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        testing::internal::CaptureStderr();
        largest = 0;
        watching = true;
        EXPECT_EQ(CDF_open(nc.c_str(), 0), -1);
        watching = false;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("CDF_open: " + nc + " is a damaged netCDF file: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_LT(largest, size_t{64} << 20);
    }
}

TEST_F(CdfTest, ErrorModeIsNeverFatal) {
    CDF_print_errors(1);
    EXPECT_EQ(ncopts, NC_VERBOSE);
    CDF_print_errors(0);
    EXPECT_EQ(ncopts, 0);
    // Even when something set the fatal bit, the next call clears it.
    ncopts = NC_FATAL | NC_VERBOSE;
    EXPECT_EQ(CDF_open(path("missing.nc").c_str(), 0), -1);
    EXPECT_EQ(ncopts & NC_FATAL, 0);
}

}  // namespace

namespace {

// The library is loaded at the first netCDF call, once per process, so the
// child runs this test alone in a fresh process.
TEST_F(CdfTest, MissingLibraryFailsEveryCallWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string nc = path("made.nc");
    EXPECT_EXIT(
        {
            setenv("ZOR_NETCDF_LIB", "/nonexistent_zor_dir/libnetcdf.so", 1);
            CDF_print_errors(1);
            bool failed = CDF_open(nc.c_str(), 1) == -1 && CDF_open(nc.c_str(), 0) == -1 && CDF_close() == -1 &&
                          CDF_def_dim("x", 2) == -1 && !std::filesystem::exists(nc);
            std::exit(failed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "netCDF library not available: /nonexistent_zor_dir/libnetcdf.so");
}

}  // namespace
