// Raw station files: writing then reading back, reading value by value and
// by field, record positioning, the handle table, standard streams and bad
// input.
#include "station/raw_read.h"
#include "station/raw_read_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Stands for "no value" in this file and matches the number SetUp passes to FLAG_reset. It is
// exactly representable as a float, so comparing with == is reliable.
constexpr float M = -9999;
const std::string kData = ZOR_TEST_DATA "/station/raw/";
// Code 1 makes RAW_read return one value per call. In RAW_write the same code puts a whole record
// in one call, while codes 3, 4 and 5 begin a record, add a value and end it.
char* const kEvery = RAW_field_code(1);

// %g drops trailing zeros, so a latitude read from "40.00" prints as "40" and expected strings can
// stay short. It also rounds to six significant digits, so smaller differences do not show in a
// dump.
std::string num(float v) {
    if (v == M) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// One value as "index=values'text'{format}", "-" for no value and no text.
std::string value_text(const RAW_report& r) {
    // Example: type 3, value 21.3, text "21.3" and format "value" give 3=21.3'21.3'{value}. A
    // record without values is reported with type -9999 and becomes "-9999=-".
    std::string s = std::to_string(r.type) + "=";
    std::string v;
    if (r.value[0] != M) v += num(r.value[0]);
    if (r.value[1] != M) v.append(",").append(num(r.value[1]));
    if (r.data[0] != '\0') v.append("'").append(r.data).append("'");
    s += v.empty() ? "-" : v;
    if (r.format[0] != '\0') s.append("{").append(r.format).append("}");
    return s;
}

// Every record read value by value, one line per record: the id and
// position, then each value reported. Record numbers follow the raw-file
// plots (the same number until the result 0), or, with count_every, the
// sounding files (one more after every result).
std::string dump(int fd, bool count_every = false) {
    std::string out;
    RAW_report r;
    // The report is reused for the whole file and the reader may leave a member as it was (see the
    // wmo check in ValueByValue), so it starts from zeros rather than from stack contents.
    std::memset(&r, 0, sizeof r);
    int n = 0;
    bool start = true;
    // The bound turns a reader that never returns -1 into a failed comparison instead of a hanging
    // test. Real input must stay below 100000 results, counting the 0 that ends a record.
    for (int guard = 0; guard < 100000; guard++) {
        int res = RAW_read(fd, &r, kEvery, &n);
        if (res == -1) break;
        // Placed before the test for 0, so the number also grows after the end of a record. That
        // is why the other branch must not add one again when count_every is set.
        if (count_every) n++;
        // Result 0 carries no value: it closes the output line, and the next result 1 belongs to a
        // new record, whose id and position are printed first.
        if (res == 0) {
            out += "\n";
            if (!count_every) n++;
            start = true;
            continue;
        }
        EXPECT_EQ(res, 1);
        if (start) out += std::string(r.id) + "(" + num(r.lat) + " " + num(r.lon) + ")";
        start = false;
        out.append(" ").append(value_text(r));
    }
    return out;
}

// Gives a test its own temporary directory and freshly reset modules. The reset between tests
// matters: ValueByValue ends with its file still open, while FiveHandles needs all five slots of
// the handle table free.
class RawFileTest : public testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        ZOR_reset_all();
        // Fixes the missing value at the number M holds; the "-" tokens and the comparisons with M
        // depend on the two agreeing.
        FLAG_reset(-9999);
        std::string made = zor_test::make_temp_dir("zor_raw_");
        // A fatal failure in SetUp makes GoogleTest skip the test body. Otherwise dir would stay
        // empty and path() would give names relative to the working directory.
        ASSERT_FALSE(made.empty());
        dir = made;
    }
    void TearDown() override {
        // Modules are reset while the files still exist; the directory is removed last.
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) { return (dir / name).string(); }
    // Binary mode keeps the line ends exactly as given, which AnyLineEndReadsAsLf relies on for
    // its CR and CR LF texts. The length comes from the string, so a zero byte would be written
    // too.
    std::string put(const std::string& name, const std::string& text) {
        std::string p = path(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }
    // Opens a file for reading (type detection unless given); the header read.
    int open_read(const std::string& p, RAW_info* info = nullptr, int* info_result = nullptr, int type = 0) {
        // RAW_open takes a writable name and may change it, as it does with "STDN" in
        // StandardStreams, so it gets a terminated copy and p stays intact for messages.
        std::vector<char> name(p.begin(), p.end());
        name.push_back('\0');
        // The type is a by-value parameter, so the detected type is not visible to the caller;
        // tests that check it call RAW_open themselves. The default 0 asks for detection.
        int fd = RAW_open(name.data(), 0, &type);
        EXPECT_GE(fd, 0) << p;
        RAW_info local;
        // Called even when the caller wants no header data, because it moves past the header
        // lines; the first RAW_read then starts at the records.
        int res = RAW_getinfo(fd, info != nullptr ? info : &local);
        if (info_result != nullptr) *info_result = res;
        return fd;
    }
    // Opens with access 1 and type 1 but writes no header. A test that wants one calls
    // RAW_putinfo; ValueTokens leaves it out and gets a file of bare records.
    int open_write(const std::string& p) {
        std::vector<char> name(p.begin(), p.end());
        name.push_back('\0');
        int type = 1;
        return RAW_open(name.data(), 1, &type);
    }
};

RAW_info header(const char* desc) {
    RAW_info info;
    std::memset(&info, 0, sizeof info);
    // The reader turns this text into a date: WrittenFilesReadBack expects year 2024 and hour 12
    // from it. The two blanks before the 5 are part of the text compared.
    std::snprintf(info.datim, sizeof info.datim, "12Z  5 MAR 24");
    std::snprintf(info.info, sizeof info.info, "%s", desc);
    return info;
}

// Starts a report of numeric type 2 with both values missing, so a record written without setting
// a value gets the token "-". Passing M for lat and lon means no position.
RAW_report station(const char* id, float lat, float lon) {
    RAW_report r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.id, sizeof r.id, "%s", id);
    r.lat = lat;
    r.lon = lon;
    r.type = 2;
    r.value[0] = r.value[1] = M;
    return r;
}

// Changes the caller's report but leaves id and position alone, so one report serves for a whole
// record. The call must lie between write_station and end_station; the defaults mean one number,
// no text and no format of its own.
void put_value(int fd, RAW_report* r, int type, float v0, float v1 = M, const char* data = "",
               const char* format = "") {
    r->type = type;
    r->value[0] = v0;
    r->value[1] = v1;
    std::snprintf(r->data, sizeof r->data, "%s", data);
    std::snprintf(r->format, sizeof r->format, "%s", format);
    int n = 0;
    EXPECT_EQ(RAW_write(fd, r, RAW_field_code(4), &n), 1);
}

// Code 3 starts the line with the id and, if there is one, the position. It returns 0, whereas
// adding a value returns 1.
void write_station(int fd, RAW_report* r) {
    int n = 0;
    EXPECT_EQ(RAW_write(fd, r, RAW_field_code(3), &n), 0);
}

// Code 5 ends the line begun by write_station. The id, position and values in the report are not
// written again.
void end_station(int fd, RAW_report* r) {
    int n = 0;
    EXPECT_EQ(RAW_write(fd, r, RAW_field_code(5), &n), 0);
}

// ---- writing then reading ----

struct RoundTrip {
    const char* name;      // expected file in tests/data/station/raw
    const char* format;    // resource plot_format, or NULL
    // Gets an open handle and writes header and records. Closing is left to the test, which
    // compares the file's bytes after RAW_close.
    void (*write)(int fd);
    // Entries of the field list after reading back, with id and position columns counted; 0 stands
    // for a short header without a list.
    int num_field;
    const char* values;    // the records read back
};

const RoundTrip kRoundTrips[] = {
    {"rt_short.raw", nullptr,
     [](int fd) {
         RAW_info info = header("short file");
         EXPECT_EQ(RAW_putinfo(fd, &info), 0);
         int n = 0;
         RAW_report r = station("K001", 40, -100);
         // With no plot_format set the number is written with "%f", hence the text 21.500000 read
         // back beside the value 21.5.
         r.value[0] = 21.5f;
         EXPECT_EQ(RAW_write(fd, &r, RAW_field_code(1), &n), 1);
         r = station("K002", M, M);
         // Type 3 takes its token from the text, so the missing values in the report do not turn
         // it into "-".
         r.type = 3;
         std::snprintf(r.data, sizeof r.data, "RA");
         EXPECT_EQ(RAW_write(fd, &r, RAW_field_code(1), &n), 1);
     },
     0, "K001(40 -100) 0=21.5'21.500000'\nK002(- -) 0='RA'\n"},
    {"rt_latlon.raw", nullptr,
     [](int fd) {
         // Codes from 7 upwards address list entries, index = code - 7. Here id, lat and lon take
         // 7 to 9, so code 10 is index 3 and code 11 index 4, the numbers seen in the expected
         // records. The entries are set before RAW_putinfo.
         RAW_set_field_name(fd, RAW_field_code(10), "temp");
         EXPECT_EQ(RAW_set_field_info(fd, RAW_field_code(10), "air temp"), 1);
         EXPECT_EQ(RAW_set_field_fmt(fd, RAW_field_code(10), "value"), 1);
         RAW_set_field_name(fd, RAW_field_code(11), "wx");
         RAW_set_field_info(fd, RAW_field_code(11), "present weather");
         RAW_set_field_fmt(fd, RAW_field_code(11), "symb");
         RAW_info info = header("latlon file");
         EXPECT_EQ(RAW_putinfo(fd, &info), 0);
         RAW_report r = station("K001", 40, -100);
         write_station(fd, &r);
         put_value(fd, &r, 2, 21.5f);
         put_value(fd, &r, 36, M, M, "RA");
         end_station(fd, &r);
         // No position: the position fields hold "-" and the values stay
         // in their columns.
         r = station("K002", M, M);
         write_station(fd, &r);
         // The missing number still takes up a token, "-". Without it "SN" would move from column
         // 4 to column 3 and pick up the format of temp.
         put_value(fd, &r, 2, M);
         put_value(fd, &r, 36, M, M, "SN");
         end_station(fd, &r);
     },
     5, "K001(40 -100) 3=21.5'21.500000'{value} 4='RA'{symb}\nK002(- -) 3=-{value} 4='SN'{symb}\n"},
    {"rt_pressure.raw", "%.1f",
     [](int fd) {
         RAW_info info = header("!sounding");
         EXPECT_EQ(RAW_putinfo(fd, &info), 0);
         // The list "lev p temp" has a single position column. The first value is therefore column
         // 2, not 3, and the level 850 comes back in lat with lon missing.
         EXPECT_EQ(RAW_putheader(fd, "lev p temp"), 0);
         int n = 0;
         RAW_report r = station("850", 850, M);
         r.value[0] = 12.5f;
         RAW_write(fd, &r, RAW_field_code(1), &n);
         r = station("SFC", M, M);
         RAW_write(fd, &r, RAW_field_code(1), &n);
     },
     3, "850(850 -) 2=12.5'12.5'\nSFC(- -) 2=-\n"},
    {"rt_kinds.raw", nullptr,
     [](int fd) {
         RAW_info info = header("kinds");
         RAW_putinfo(fd, &info);
         RAW_report r = station("KDEN", 39.86f, -104.67f);
         write_station(fd, &r);
         // Type 22 joins two numbers with a comma in one token, so the pair uses a single column:
         // 270,15 is value 0 and the next number is value 1.
         put_value(fd, &r, 22, 270, 15);
         // Type 5 cuts the fraction towards zero, so 7.9 gives 7 and -7.9 gives -7, not -8.
         put_value(fd, &r, 5, 7.9f);
         put_value(fd, &r, 5, -7.9f);
         put_value(fd, &r, 23, 1, 2);      // no value token of its own
         // Blanks separate tokens, so the one inside the text is written as '_'. It is not turned
         // back for values: the record reads 'light_rain'.
         put_value(fd, &r, 3, M, M, "light rain");
         // A format of the report is attached to its token and returns in r.format, even though
         // this file has no field list to hold formats.
         put_value(fd, &r, 2, 21.25f, M, "", "mk=x");
         end_station(fd, &r);
     },
     0,
     "KDEN(39.86 -104.67) 0=270,15'270.000000,15.000000' 1=7'7' 2=-7'-7' 3=- 4='light_rain' "
     "5=21.25'21.250000'{mk=x}\n"},
};

// Runs two checks per case: the written bytes must equal a stored file, and reading the written
// file must give the listed records. The first catches a change that writer and reader would share
// and the second would not show.
TEST_F(RawFileTest, WrittenFilesReadBack) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        // Clears the plot_format of the previous case; otherwise "%.1f" from rt_pressure would
        // still apply to rt_kinds.
        RES_reset_module();
        if (c.format != nullptr) RES_put("plot_format", c.format);
        std::string p = path(c.name);
        int fd = open_write(p);
        ASSERT_GE(fd, 0);
        c.write(fd);
        EXPECT_EQ(RAW_close(fd), 0);
        EXPECT_EQ(zor_test::slurp(p), zor_test::slurp(kData + c.name));

        RAW_info info;
        // Starts at neither 0 nor -1, so a 0 afterwards shows that the result really was stored.
        int got = 1;
        fd = open_read(p, &info, &got);
        EXPECT_EQ(got, 0);
        EXPECT_STREQ(info.datim, "12Z  5 MAR 24");
        EXPECT_EQ(info.date.year, 2024);
        EXPECT_EQ(info.date.hour, 12);
        // The header lines hold no station count, so reading sets the missing value; info is not
        // initialised here, so the check also proves the member was written.
        EXPECT_EQ(info.num_stat, -9999);
        EXPECT_EQ(RAW_get_num_field(fd), c.num_field);
        EXPECT_EQ(dump(fd), c.values);
        RAW_close(fd);
    }
}

// Reads the stored file, so it does not depend on the writer. Entries are looked up both by code
// and by name, and descriptions must come back with blanks although a blank separates entries in
// the list.
TEST_F(RawFileTest, FieldListDescriptionsReadBackWithBlanks) {
    int fd = open_read(kData + "rt_latlon.raw");
    EXPECT_STREQ(RAW_get_field_name(fd, RAW_field_code(10)), "temp");
    EXPECT_STREQ(RAW_get_field_info(fd, RAW_field_code(10)), "air temp");
    EXPECT_STREQ(RAW_get_field_fmt(fd, "temp"), "value");
    EXPECT_STREQ(RAW_get_field_info(fd, "wx"), "present weather");
    EXPECT_STREQ(RAW_get_field_name(fd, RAW_field_code(7)), "id");
    // Five entries have indexes 0 to 4, that is codes 7 to 11, so 12 is the first code without
    // one.
    EXPECT_EQ(RAW_get_field_name(fd, RAW_field_code(12)), nullptr) << "past the last entry";
    EXPECT_EQ(RAW_get_field_info(fd, "lat"), nullptr) << "empty entry";
}

// A ':' inside a name or description would move the rest of it into the
// plot format when read back.
TEST_F(RawFileTest, ColonsInDescriptionsStayOutOfTheFormat) {
    std::string p = path("colon.raw");
    int fd = open_write(p);
    RAW_set_field_name(fd, RAW_field_code(10), "t");
    // An entry has the form name:description:format. The ':' in this description is stored as ';'
    // and stays so on reading; the change is not undone.
    RAW_set_field_info(fd, RAW_field_code(10), "Temperature - %.1f:mk=x");
    // The format is the last part of the entry, so its own colons are kept: after the first two
    // separators the rest is taken whole.
    RAW_set_field_fmt(fd, RAW_field_code(10), "value:%.1f:mk=x");
    RAW_info info = header("colon");
    RAW_putinfo(fd, &info);
    RAW_close(fd);
    fd = open_read(p);
    EXPECT_STREQ(RAW_get_field_info(fd, "t"), "Temperature - %.1f;mk=x");
    EXPECT_STREQ(RAW_get_field_fmt(fd, "t"), "value:%.1f:mk=x");
}

// The value token of each plot type, with the number format and type
// words of the resource plot_format.
TEST_F(RawFileTest, ValueTokens) {
    struct Case {
        // May hold type words as well as a number format: "barb:%.0f" makes type 2 write the pair
        // 270,15, and "value" makes type 22 write just 270.000000.
        const char* format;  // plot_format, or NULL
        int type;
        float v0, v1;
        const char* data;
        // Integer types are cut before the format is applied: 7.9 with "%.1f" gives 7.0. A number
        // too large for an int, such as 1e30, gives "-", as does a text that starts with a blank.
        const char* token;
        // Refused formats fall back to "%f". They include "%s" and "%n", which would make printf
        // take a number for a pointer, "%f%f", which wants a second argument, and the huge width
        // in "%9999f".
        const char* warning;  // part of the warning, or NULL for none
    } cases[] = {
        {nullptr, 2, 21.5f, M, "", "21.500000", nullptr},
        {nullptr, 2, M, M, "", "-", nullptr},
        {"%.1f", 2, 21.26f, M, "", "21.3", nullptr},
        {"%5.1f", 2, 3.14159f, M, "", "3.1", nullptr},
        {"%d", 2, 21.7f, M, "", "21", nullptr},
        {"%x", 2, 255, M, "", "ff", nullptr},
        {"%.2e%%", 2, 1500, M, "", "1.50e+03%", nullptr},
        {"%ld", 2, 12, M, "", "12", nullptr},
        {"%s", 2, 21.5f, M, "", "21.500000", "%s"},
        {"%n", 2, 21.5f, M, "", "21.500000", "%n"},
        {"%f%f", 2, 21.5f, M, "", "21.500000", "%f%f"},
        {"%9999f", 2, 1, M, "", "1.000000", "%9999f"},
        {"%", 2, 1, M, "", "1.000000", "%"},
        {nullptr, 5, 7.9f, M, "", "7", nullptr},
        {nullptr, 5, -7.9f, M, "", "-7", nullptr},
        {"%.1f", 5, 7.9f, M, "", "7.0", nullptr},
        {nullptr, 5, 1e30f, M, "", "-", nullptr},
        {nullptr, 22, 270, 15, "", "270.000000,15.000000", nullptr},
        {"%.0f", 32, 270, 15, "", "270,15", nullptr},
        {nullptr, 21, M, 15, "", "-", nullptr},
        {"barb:%.0f", 2, 270, 15, "", "270,15", nullptr},
        {"value", 22, 270, 15, "", "270.000000", nullptr},
        {nullptr, 1, M, M, "KDEN", "KDEN", nullptr},
        {nullptr, 4, M, M, "", "-", nullptr},
        {nullptr, 36, M, M, " RA", "-", nullptr},
        {nullptr, 31, M, M, "a b\tc", "a_b_c", nullptr},
        {nullptr, 23, 1, 2, "", "-", nullptr},
        {nullptr, 37, 1, 2, "pre", "-", nullptr},
        {nullptr, 99, 1, 2, "x", "-", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format ? c.format : "(none)") + " type " + std::to_string(c.type));
        // Both modules start afresh, so neither a plot_format nor reader state from an earlier
        // case can affect the token or the warning.
        RAW_reset_read_module();
        RES_reset_module();
        if (c.format != nullptr) RES_put("plot_format", c.format);
        std::string p = path("token.raw");
        int fd = open_write(p);
        RAW_report r = station("K1", M, M);
        write_station(fd, &r);
        // Capturing covers just the value write, so a warning expected here must come from that
        // call and not from opening or closing.
        CaptureStderr();
        put_value(fd, &r, c.type, c.v0, c.v1, c.data);
        std::string err = GetCapturedStderr();
        end_station(fd, &r);
        RAW_close(fd);
        // Without a header or field list a missing position leaves no tokens: the value follows
        // the id directly, unlike the "-" columns in rt_latlon.
        EXPECT_EQ(zor_test::slurp(p), std::string("K1 ") + c.token + "\n\n");
        if (c.warning != nullptr)
            EXPECT_NE(err.find(std::string("Number format refused, \"%f\" used instead: ") + c.warning),
                      std::string::npos)
                << err;
        else
            EXPECT_EQ(err, "");
    }
}

// ---- reading ----

const char* kRecords =
    "ZORRAW\n"
    "12Z  5 MAR 24\n"
    "!read test\n"
    "id lat lon\n"
    "temp:air_temp:value dewp::value\n"
    "wx\n"
    "$ the rest of this line is not read\n"
    "K001 40.00 -100.00 21.3 -\n"
    "K002 41.00 -101.00\n"
    "K003 42.00 -102.00 15.5:mk=x 270,15 RA\n"
    "K004 - - 1 2 3\n"
    "72469 39.75 -104.87 wx=SN temp=3 5 pres=1013.2\n"
    "\n"
    "K006 1 2 3\n";

// Columns go by order, not by name: wx=SN is the first value of its line, so it lands in column 3
// and takes the format of temp. A format on the token is added to the column's, giving value:mk=x.
// The fourth value, 1013.2, gets index 6, beyond the list.
const char* kRecordValues =
    "K001(40 -100) 3=21.3'21.3'{value} 4=-{value}\n"
    "K002(41 -101) -9999=-\n"
    "K003(42 -102) 3=15.5'15.5'{value:mk=x} 4=270,15'270,15'{value} 5='RA'\n"
    "K004(- -) 3=1'1'{value} 4=2'2'{value} 5=3'3'\n"
    "72469(39.75 -104.87) 3='SN'{value} 4=3'3'{value} 5=5'5' 6=1013.2'1013.2'\n";

TEST_F(RawFileTest, ValueByValue) {
    RAW_info info;
    int fd = open_read(put("r.raw", kRecords), &info);
    EXPECT_STREQ(info.info, "read test");
    // Three entries for id and position plus temp, dewp and wx. The list runs over two lines until
    // "$", and the rest of that line is ignored.
    EXPECT_EQ(RAW_get_num_field(fd), 6);
    EXPECT_EQ(dump(fd), kRecordValues) << "an empty line ends the records";

    // The first record, result by result.
    RAW_report r;
    // The dump left the reader at the end of the records; asking for record 0 takes it back to the
    // first one.
    int n = 0;
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_EQ(r.type, 3);
    EXPECT_FLOAT_EQ(r.value[0], 21.3f);
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_EQ(r.type, 4);
    EXPECT_EQ(r.value[0], M);
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 0);

    // A WMO number comes from an id of more than four characters.
    n = 4;
    // A mark unlike the expected number, so the next check proves that the reader set it.
    r.wmo = 7;
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_EQ(r.wmo, 72469);
    // Finishes the record. A line in progress would otherwise be continued by the next call, and
    // record 0 would not be reached.
    while (RAW_read(fd, &r, kEvery, &n) == 1) {
    }
    n = 0;
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_STREQ(r.id, "K001");
    EXPECT_EQ(r.wmo, 72469) << "left as it was for a short id";

    // A line in progress is continued whatever the record number.
    n = 3;
    EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_STREQ(r.id, "K001");
    EXPECT_EQ(r.type, 4);
    // Rewinding also drops the half-read line of K001; the dump below starts again with its first
    // value.
    EXPECT_EQ(RAW_rewind(fd), 0);

    // Counting one record more after every result reads the same values.
    EXPECT_EQ(dump(fd, true), kRecordValues);
}

// Reading by field gives one result per call and returns 0 whether or not the field is found; a
// field that is absent shows up as a missing value with no text.
TEST_F(RawFileTest, ByField) {
    int fd = open_read(put("r.raw", kRecords));
    struct Case {
        int record;
        const char* field;  // a name, or NULL for the code
        int code;
        const char* value;
    } cases[] = {
        {0, nullptr, 10, "21.3'21.3'{value}"},
        {0, "temp", 0, "21.3'21.3'{value}"},
        {0, nullptr, 11, "-{value}"},
        {2, "wx", 0, "'RA'"},
        {2, "dewp", 0, "270,15'270,15'{value}"},
        {2, "id", 0, "'K003'"},
        {2, nullptr, 2, "'K003'"},
        {2, "lat", 0, "42'42.00'"},
        {2, "lon", 0, "-102'-102.00'"},
        {4, "temp", 0, "'SN'{value}"},         // by its column
        {4, "pres", 0, "1013.2'1013.2'"},      // searched as "pres="
        {4, "rh", 0, "-"},
        {4, nullptr, 75, "-"},
        {4, nullptr, 5, "-"},
        {4, nullptr, -3, "-"},
        {1, "temp", 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field ? c.field : "code ") + std::to_string(c.code));
        RAW_report r;
        std::memset(&r, 0, sizeof r);
        int n = c.record;
        const char* field = c.field != nullptr ? c.field : RAW_field_code(c.code);
        EXPECT_EQ(RAW_read(fd, &r, field, &n), 0);
        std::string got = value_text(r);
        // The part before '=' is removed because a read by field puts a text position into type,
        // not a value index.
        EXPECT_EQ(got.substr(got.find('=') + 1), c.value);
    }
    // The type gives the column just past the token read.
    RAW_report r;
    int n = 0;
    RAW_read(fd, &r, RAW_field_code(10), &n);
    // In "K001 40.00 -100.00 21.3 -" the token 21.3 takes up positions 19 to 22 counted from 0, so
    // the column after it is 23.
    EXPECT_EQ(r.type, 23);
    // Records 0 to 4 come before the empty line. Number 5 lies past the end, and that is reported
    // as -1, unlike an absent field.
    n = 5;
    EXPECT_EQ(RAW_read(fd, &r, RAW_field_code(10), &n), -1);
}

TEST_F(RawFileTest, RecordNumbers) {
    int fd = open_read(put("r.raw", kRecords));
    RAW_report r;
    // Asked again, lower (start again) and higher (skip) record numbers.
    const std::vector<std::pair<int, const char*>> steps = {
        {2, "K003"}, {2, "K003"}, {1, "K002"}, {3, "K004"}, {3, "K004"}, {0, "K001"}, {0, "K001"}, {4, "72469"},
        {1, "K002"}};
    // The record number is honoured in any order since a read by field leaves no line in progress.
    // K002 has no temp, yet the call returns 0 and fills in the id.
    for (const auto& [record, id] : steps) {
        int n = record;
        EXPECT_EQ(RAW_read(fd, &r, "temp", &n), 0);
        EXPECT_STREQ(r.id, id) << "record " << record;
    }
    EXPECT_EQ(RAW_rewind(fd), 0);
    int n = 1;
    RAW_read(fd, &r, "temp", &n);
    EXPECT_STREQ(r.id, "K002");
}

// Files saved with CR-only or CR LF line ends read as their LF form: the
// header, the field list, every record value by value, records asked for
// again by number and by field (the reader goes back to where a line
// began), the blank line that ends the records, and the messages.
TEST_F(RawFileTest, AnyLineEndReadsAsLf) {
    // Collects what can be read from a file, messages included, in one string, so two forms of the
    // same text can be compared at once.
    auto read_all = [&](const std::string& p) {
        CaptureStderr();
        RAW_reset_read_module();
        RAW_info info;
        int got = 1;
        // The type is given as 1, not detected, so even the files with damaged headers go through
        // the raw-file path.
        int fd = open_read(p, &info, &got, 1);
        std::string out = std::to_string(got) + "|" + info.datim + "|" + info.info + "|";
        const int num = RAW_get_num_field(fd);
        out += std::to_string(num) + "|";
        for (int i = 0; i < num; i++) {
            for (const char* t : {RAW_get_field_name(fd, RAW_field_code(i + 7)),
                                  RAW_get_field_info(fd, RAW_field_code(i + 7)),
                                  RAW_get_field_fmt(fd, RAW_field_code(i + 7))})
                out.append(t != nullptr ? t : "-").append(",");
            out += ";";
        }
        out += "\n" + dump(fd);
        // The order covers the same record twice, steps back, steps forward and a number past the
        // end in the shorter files. Going back needs the right start of a line, which differs
        // between one-byte and two-byte line ends.
        for (int record : {2, 2, 1, 3, 0, 4, 1, 6}) {
            RAW_report r;
            std::memset(&r, 0, sizeof r);
            int n = record;
            const int res = RAW_read(fd, &r, RAW_field_code(10), &n);
            out += std::to_string(record) + ":" + std::to_string(res) + " " + r.id + " " + value_text(r) + "\n";
        }
        EXPECT_EQ(RAW_rewind(fd), 0);
        out += dump(fd, true);
        RAW_close(fd);
        // Ends the capture begun at the top, after RAW_close, so messages from closing are
        // included and the next call can capture again.
        return out + GetCapturedStderr();
    };
    const std::string files[] = {kRecords,
                                 zor_test::slurp(kData + "rt_latlon.raw"),
                                 zor_test::slurp(kData + "rt_pressure.raw"),
                                 zor_test::slurp(kData + "rt_kinds.raw"),
                                 zor_test::slurp(kData + "bad_tokens.raw"),
                                 zor_test::slurp(kData + "bad_nodollar.raw"),
                                 zor_test::slurp(kData + "bad_cut2.raw"),
                                 "ZORRAW\n12Z  5 MAR 24\nshort\nK001 40 -100 1\n\n\nK002 5 x\n"};
    for (const std::string& text : files) {
        SCOPED_TRACE(text.substr(0, 60));
        // slurp giving an empty text would make the comparisons below pass without testing
        // anything.
        ASSERT_NE(text, "");
        const std::string p = path("ends.raw");
        // The three forms use the same file name, so a message that contains the name cannot make
        // the results differ.
        put("ends.raw", text);
        const std::string lf = read_all(p);
        for (const char* end : {"\r", "\r\n"}) {
            put("ends.raw", zor_test::with_line_ends(text, end));
            EXPECT_EQ(read_all(p), lf) << (end[1] != '\0' ? "CR LF" : "CR");
        }
    }
}

// The short header: no field list, the position pair optional.
TEST_F(RawFileTest, ShortHeader) {
    // With no list to tell the columns, two tokens after the id count as a position only if both
    // are numbers. "40 -100" qualifies; in "5 x" and "abc 7" they stay as values 0 and 1.
    int fd = open_read(put("s.raw", "ZORRAW\n12Z  5 MAR 24\nshort\nK001 40 -100 1\nK002 5 x\nK003 abc 7\n"));
    EXPECT_EQ(RAW_get_num_field(fd), 0);
    EXPECT_EQ(dump(fd), "K001(40 -100) 0=1'1'\nK002(- -) 0=5'5' 1='x'\nK003(- -) 0='abc' 1=7'7'\n");
}

TEST_F(RawFileTest, FiveHandles) {
    std::string p = put("z.raw", "ZORRAW\n\n\n");
    std::vector<char> name(p.begin(), p.end());
    name.push_back('\0');
    int fds[5];
    for (int& fd : fds) {
        int type = 0;
        fd = RAW_open(name.data(), 0, &type);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(type, 1);
    }
    int type = 0;
    CaptureStderr();
    EXPECT_EQ(RAW_open(name.data(), 0, &type), -1);
    EXPECT_NE(GetCapturedStderr().find("RAW_open: All 5 raw files are open"), std::string::npos);
    // Leaves one free slot, so the next open has to return this same number.
    RAW_close(fds[2]);
    EXPECT_EQ(RAW_open(name.data(), 0, &type), fds[2]);

    // Handle -1 and empty slots do nothing.
    RAW_close(fds[4]);
    // Covers the failure result of RAW_open, a slot closed just before, and numbers beyond the
    // five slots.
    for (int fd : {-1, fds[4], 5, 99}) {
        RAW_report r;
        RAW_info info;
        int n = 0;
        // The result is 0, not -1, so a loop that reads until -1 does not end on such a handle;
        // dump would stop only at its guard.
        EXPECT_EQ(RAW_read(fd, &r, kEvery, &n), 0);
        EXPECT_EQ(RAW_write(fd, &r, RAW_field_code(1), &n), 0);
        EXPECT_EQ(RAW_getinfo(fd, &info), 0);
        EXPECT_EQ(RAW_putinfo(fd, &info), 0);
        EXPECT_EQ(RAW_rewind(fd), 0);
        EXPECT_EQ(RAW_close(fd), 0);
        EXPECT_EQ(RAW_get_num_field(fd), 0);
        EXPECT_EQ(RAW_get_field_name(fd, RAW_field_code(10)), nullptr);
        EXPECT_EQ(RAW_set_field_info(fd, RAW_field_code(10), "x"), 0);
    }
}

TEST_F(RawFileTest, OpenAndCheckType) {
    std::string raw = put("a.raw", "ZORRAW\n12Z  5 MAR 24\nold\nK001 1 2 3\n\n");
    std::string text = put("b.txt", "hello\n");
    std::string empty = put("c.txt", "");
    std::string none = path("missing.raw");
    EXPECT_EQ(RAW_chktype(raw.c_str()), 1);
    EXPECT_EQ(RAW_chktype(text.c_str()), 99);
    EXPECT_EQ(RAW_chktype(empty.c_str()), 99);
    EXPECT_EQ(RAW_chktype(none.c_str()), -1);

    struct Case {
        std::string file;
        // Access 0 reads, 1 writes, 2 appends and 3 is refused. fd_ok tells whether a handle is
        // expected; type_out is the type afterwards, which in the refused cases equals the one
        // passed in. Appending needs an existing raw file, so both the text file and the absent
        // one fail.
        int access, type, fd_ok, type_out;
    } cases[] = {
        {raw, 0, 0, 1, 1},   {text, 0, 0, 1, 99}, {none, 0, 0, 0, 0},  {raw, 0, 5, 0, 5},
        {raw, 3, 1, 0, 1},   {path("w.raw"), 1, 0, 0, 0},                {text, 2, 1, 0, 1},
        {none, 2, 1, 0, 1},  {raw, 2, 1, 1, 1},   {raw, 0, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " access " + std::to_string(c.access) + " type " + std::to_string(c.type));
        std::vector<char> name(c.file.begin(), c.file.end());
        name.push_back('\0');
        int type = c.type;
        int fd = RAW_open(name.data(), c.access, &type);
        EXPECT_EQ(fd >= 0, c.fd_ok == 1);
        EXPECT_EQ(type, c.type_out);
        // Also runs for the refused cases; closing -1 does nothing, as FiveHandles checks.
        RAW_close(fd);
    }
    // Appending adds records after the old ones.
    std::vector<char> name(raw.begin(), raw.end());
    name.push_back('\0');
    int type = 1;
    // Append keeps the old bytes, including the empty line, and adds no second header.
    int fd = RAW_open(name.data(), 2, &type);
    RAW_report r = station("K009", M, M);
    int n = 0;
    RAW_write(fd, &r, RAW_field_code(1), &n);
    RAW_close(fd);
    EXPECT_EQ(zor_test::slurp(raw), "ZORRAW\n12Z  5 MAR 24\nold\nK001 1 2 3\n\nK009 -\n");
    // A headerless file has no header to read or rewind.
    type = 0;
    std::vector<char> tname(text.begin(), text.end());
    tname.push_back('\0');
    fd = RAW_open(tname.data(), 0, &type);
    RAW_info info;
    // The failed header read must not use up the line: the dump below still finds "hello" as the
    // id of a record without values.
    EXPECT_EQ(RAW_getinfo(fd, &info), -1);
    EXPECT_EQ(RAW_rewind(fd), -1);
    EXPECT_EQ(dump(fd), "hello(- -) -9999=-\n");
}

TEST_F(RawFileTest, StandardStreams) {
    // "stdn": the standard input without header; the name becomes "-".
    std::string in = put("in.txt", "K001 40 -100 7\nK002 1\n");
    ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
    // A writable array, since RAW_open replaces the name with "-"; a string literal could not be
    // passed. The upper case shows that the name is matched without regard to case.
    char stdn[] = "STDN";
    int type = 1;
    int fd = RAW_open(stdn, 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(stdn, "-");
    // The type passed in was 1; the name alone decides that the input has no header.
    EXPECT_EQ(type, 99);
    EXPECT_EQ(dump(fd), "K001(40 -100) 0=7'7'\nK002(- -) 0=1'1'\n");
    RAW_close(fd);

    // "-" reads the standard input as a raw file with header.
    std::string hdr = put("in.raw", "ZORRAW\n12Z  5 MAR 24\n!stdin\nid lat lon t $\nK001 40 -100 7\n");
    // Points the standard input at the second file, from its start, whatever the first part of the
    // test left behind.
    ASSERT_NE(std::freopen(hdr.c_str(), "r", stdin), nullptr);
    char dash[] = "-";
    type = 0;
    fd = RAW_open(dash, 0, &type);
    EXPECT_EQ(type, 1);
    RAW_info info;
    EXPECT_EQ(RAW_getinfo(fd, &info), 0);
    EXPECT_EQ(dump(fd), "K001(40 -100) 3=7'7'\n");
    RAW_close(fd);

    // "std" writes to the standard output, which stays open.
    char out[] = "std";
    type = 0;
    // Capture must begin before anything is written, as the text written after RAW_close is
    // compared together with the header.
    CaptureStdout();
    fd = RAW_open(out, 1, &type);
    EXPECT_EQ(type, 1);
    RAW_info h = header("out");
    RAW_putinfo(fd, &h);
    RAW_close(fd);
    std::fputs("after\n", stdout);
    EXPECT_EQ(GetCapturedStdout(), "ZORRAW\n12Z  5 MAR 24\nout\n\nafter\n");
}

TEST_F(RawFileTest, FieldIndexesAndSetters) {
    int fd = open_write(path("f.raw"));
    // Code 12 is index 5. Setting it first makes the list six entries long and leaves the ones
    // before it empty.
    EXPECT_EQ(RAW_set_field_name(fd, RAW_field_code(12), "temp"), nullptr);
    EXPECT_EQ(RAW_get_num_field(fd), 6);
    // A leading '-' is not part of the name for lookups: "dewp" and "-dewp" both find index 6.
    RAW_set_field_name(fd, RAW_field_code(13), "-dewp");
    struct Case {
        const char* field;
        int code;
        int index;
    } cases[] = {
        {nullptr, -9999, -1}, {nullptr, 6, -1}, {nullptr, 7, 0},   {nullptr, 12, 5}, {nullptr, 75, 68},
        {nullptr, 76, -1},    {nullptr, -5, -1}, {"temp", 0, 5},   {"dewp", 0, 6},    {"-dewp", 0, 6},  {"rh", 0, -1},
    };
    // Codes 7 to 75 map to indexes 0 to 68 without regard to the list's length: 75 gives 68
    // although seven entries exist. Callers must not take the result as proof that the entry is
    // there.
    for (const Case& c : cases)
        EXPECT_EQ(RAW_get_field_ind(fd, c.field != nullptr ? c.field : RAW_field_code(c.code)), c.index)
            << (c.field ? c.field : "") << c.code;
    EXPECT_EQ(RAW_set_field_info(fd, "rh", "x"), 0) << "no such entry";
    EXPECT_EQ(RAW_set_field_fmt(fd, "temp", "value"), 1);
    EXPECT_STREQ(RAW_get_field_fmt(fd, "temp"), "value");
    EXPECT_EQ(RAW_get_field_info(fd, "temp"), nullptr);
    EXPECT_EQ(RAW_get_field_name(fd, RAW_field_code(10)), nullptr) << "an entry left empty";
}

// ---- bad input ----

TEST_F(RawFileTest, BadInput) {
    std::string long_values = "K001(40 -100)";
    // Builds 97 values with indexes 0 to 96; K002 after them shows that the reader finds the start
    // of the next line again after a very long one.
    for (int i = 0; i < 97; i++) long_values.append(" ").append(std::to_string(i)).append("=123'123'");
    long_values += "\nK002(41 -101) 0=7'7'\n";
    struct Case {
        const char* file;
        int info;            // result of RAW_getinfo
        int num_field;
        // Words such as nan, -inf and 1e999 are expected as text with no number, and so they do
        // not form a position either.
        std::string values;  // the records read back
        const char* message; // part of the warning, or NULL for none
    } cases[] = {
        {"bad_empty.raw", -1, 0, "", "RAW_getinfo: The header lines are missing"},
        {"bad_cut1.raw", -1, 0, "", "RAW_getinfo: The header lines are missing"},
        {"bad_cut2.raw", -1, 0, "", "RAW_getinfo: The header lines are missing"},
        {"bad_nodollar.raw", 0, 8, "", "The field list does not end with \"$\""},
        {"bad_many.raw", 0, 75, "K001(40 -100) 3=1'1' 4=2'2'\n", "8 field-list entries beyond 75 left out"},
        {"bad_longline.raw", 0, 0, long_values, nullptr},
        {"bad_binary.raw", 0, 0, "K0(1 40) 0=-100'-100' 1=1'1' 2=2'2' 3='\xff\x01'\nK002(41 -101) 0=3'3'\n", nullptr},
        {"bad_crlf.raw", 0, 4, "K001(40 -100) 3=21'21'{value}\nK002(41 -101) 3=22'22'{value}\n", nullptr},
        {"bad_nonfinite.raw", 0, 0,
         "K001(- -) 0='nan' 1='-inf' 2='1e999' 3=5'5'\n"
         "K002(40 -100) 0='nan' 1='-inf' 2='1e999' 3='-nan'\n"
         "K003(- -100) 0=1'1'\n",
         nullptr},
        {"bad_tokens.raw", 0, 5, "K001(40 -100) 3=1'1'\nK002(40 -100) 3=1'1' 4=2'2' 5=3'3' 6=4'4'\nK003(- -) -9999=-\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RAW_reset_read_module();
        CaptureStderr();
        RAW_info info;
        int got = 1;
        // Type 1 is forced: with detection bad_empty.raw would be opened as headerless, the case
        // EmptyFileIsHeaderless covers, and its header message would not appear.
        int fd = open_read(kData + c.file, &info, &got, 1);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(got, c.info);
        if (c.message != nullptr)
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        EXPECT_EQ(RAW_get_num_field(fd), c.num_field);
        // Also runs after a failed header read, where the dump must end at once with no records.
        EXPECT_EQ(dump(fd), c.values);
        // The date text is compared only when a header was read; after -1 the uninitialised info
        // may hold nothing useful.
        if (got == 0) {
            EXPECT_EQ(info.datim, std::string("12Z  5 MAR 24"));
        }
    }
}

// An empty file is no raw file: it is taken as headerless, which has no
// header to read.
TEST_F(RawFileTest, EmptyFileIsHeaderless) {
    std::string p = kData + "bad_empty.raw";
    EXPECT_EQ(RAW_chktype(p.c_str()), 99);
    RAW_info info;
    int got = 0;
    // Detection is left on, unlike in BadInput, so the same file now opens as type 99 and
    // RAW_getinfo fails for lack of a header.
    int fd = open_read(p, &info, &got);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(dump(fd), "");
}

// Checks that texts too long for their members are cut to what fits before the terminating zero,
// and that reading goes on correctly after the cut.
TEST_F(RawFileTest, OverlongTextsAreCut) {
    RAW_info info;
    int fd = open_read(kData + "bad_widths.raw", &info);
    EXPECT_EQ(info.datim, std::string(49, 'D'));
    // The line is cut to 49 characters with its '!' included; removing that leaves 48.
    EXPECT_EQ(info.info, std::string(48, 'I')) << "the line cut, then its '!' removed";
    ASSERT_EQ(RAW_get_num_field(fd), 7);
    EXPECT_EQ(RAW_get_field_name(fd, RAW_field_code(10)), std::string(19, 'N'));
    EXPECT_EQ(RAW_get_field_info(fd, RAW_field_code(11)), std::string(59, 'D'));
    EXPECT_EQ(RAW_get_field_fmt(fd, RAW_field_code(12)), std::string(39, 'F'));
    EXPECT_EQ(RAW_get_field_name(fd, RAW_field_code(13)), std::string(19, 'T')) << "the entry cut at 79 first";
    // The cut at 79 characters comes before the entry is split, so a description further along is
    // lost, not moved into another part.
    EXPECT_EQ(RAW_get_field_info(fd, RAW_field_code(13)), nullptr);

    RAW_report r;
    int n = 0;
    // Fatal on failure, because r is not initialised and the string checks below would read
    // undefined contents.
    ASSERT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_STREQ(r.id, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    EXPECT_EQ(r.data, std::string(29, 'x'));
    ASSERT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    EXPECT_FLOAT_EQ(r.value[0], 5);
    // The limit of 39 applies to the whole format: "f:" takes two characters and leaves room for
    // 37 of the y's.
    EXPECT_EQ(r.format, "f:" + std::string(37, 'y'));
    ASSERT_EQ(RAW_read(fd, &r, kEvery, &n), 1);
    // The third value is column 5, code 12, and takes the already cut format of that list entry.
    EXPECT_EQ(r.format, std::string(39, 'F'));
}

}  // namespace
