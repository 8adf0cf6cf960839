// Resource store and typed access, converters.
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/zstring.h"
#include "foundation.h"

// Checks how named text resources are stored, read back as typed values and turned into program
// state. A test puts text in with RES_put, RES_new or RES_append, then reads it through RES_get,
// RES_getvals or RES_getval, where a CV_ code picks the conversion. Other tests call RES_conv_data
// directly with a null output, because those converters leave their result in the flags, the
// message mask or the file time override. That state is shared by the whole process, so the
// fixture resets the modules before and after each test, and tests reset single modules between
// steps where an earlier value would hide the result.
class Resrc : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        // Runs after ZOR_reset_all, so the tests start with -9999 in the flags; a flag still at
        // -9999 later shows that a converter left it alone.
        FLAG_reset(-9999);
    }
    void TearDown() override { ZOR_reset_all(); }
};

TEST_F(Resrc, GetMissingAndBare) {
    EXPECT_EQ(RES_get("never"), nullptr);
    // A resource stored without a value exists and reads as an empty string, while one never
    // stored reads as NULL; callers can tell the two apart.
    RES_new(-9999, "bare", nullptr, CV_string);
    ASSERT_NE(RES_get("bare"), nullptr);
    EXPECT_STREQ(RES_get("bare"), "");
}

TEST_F(Resrc, NewAndAppend) {
    RES_new(3, "filename", "a", CV_strings);
    // Index 9 and CV_string differ on purpose from the first call's 3 and CV_strings, so the
    // checks on the record below can tell which pair was kept.
    RES_append(9, "filename", "b", CV_string);
    EXPECT_STREQ(RES_get("filename"), "a\nb");
    int c = 0;
    char** v = nullptr;
    EXPECT_EQ(RES_getvals("filename", &c, &v), 2);
    EXPECT_STREQ(v[0], "a");
    EXPECT_STREQ(v[1], "b");
    free_parsed_array(c, v);
    // The index and converter of an existing record stay.
    int index = 0;
    DEF_convert cvt = CV_none;
    RES_record(0, nullptr, nullptr, &index, &cvt);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(cvt, CV_strings);
    RES_new(-9999, "other", "a", CV_string);
    RES_append(-9999, "other", "b", CV_string);
    // The text is "a\nb" as for filename, but this record was made with CV_string, so the line
    // break does not split it and the count is 1 instead of 2.
    EXPECT_EQ(RES_getvals("other", &c, &v), 1);
    free_parsed_array(c, v);
    // Appending NULL adds neither text nor a separator.
    RES_append(-9999, "other", nullptr, CV_string);
    EXPECT_STREQ(RES_get("other"), "a\nb");
    RES_new(-9999, "novalue", nullptr, CV_string);
    // The first text appended to a resource without a value is stored alone, with no line break in
    // front.
    RES_append(-9999, "novalue", "x", CV_string);
    EXPECT_STREQ(RES_get("novalue"), "x");
}

// A directory is never a command: the store refuses a "|" value for a path
// resource wherever it comes from, with a message, and keeps what it held;
// other resources (an output device's pipe) keep their pipes.
TEST_F(Resrc, DirectoriesRefuseCommands) {
    RES_put("grid_path", "grids");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RES_put("grid_path", "|touch ran"), -1);
    EXPECT_EQ(RES_new(-9999, "file_path", "|cat", CV_path), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "grid_path (-gp): a directory is never run as a command: |touch ran\n"
              "file_path (-fp): a directory is never run as a command: |cat\n");
    EXPECT_STREQ(RES_get("grid_path"), "grids");
    EXPECT_EQ(RES_get("file_path"), nullptr);
    EXPECT_EQ(RES_refused(), 2);
    EXPECT_EQ(RES_put("device", "p,|lpr"), 0);
    EXPECT_STREQ(RES_get("device"), "p,|lpr");
    // Only a leading "|" marks a command here; "a|b" is taken as an ordinary directory name.
    EXPECT_EQ(RES_put("grid_path", "a|b"), 0);
}

TEST_F(Resrc, GetvalsCommaRules) {
    // An empty element between two commas counts, so "a,,b" gives 3, but a comma at the end opens
    // no further element, so "a,b," gives 2.
    RES_put("list", "a,,b");
    int c = 0;
    char** v = nullptr;
    EXPECT_EQ(RES_getvals("list", &c, &v), 3);
    EXPECT_STREQ(v[1], "");
    free_parsed_array(c, v);
    RES_put("list", "a,b,");
    EXPECT_EQ(RES_getvals("list", &c, &v), 2);
    free_parsed_array(c, v);
    EXPECT_EQ(RES_getvals("never", &c, &v), 0);
    // v still held the pointer freed above, so this shows that the call itself sets the array to
    // NULL when the resource is missing.
    EXPECT_EQ(v, nullptr);
    RES_put("bare", nullptr);
    EXPECT_EQ(RES_getvals("bare", &c, &v), 0);
    // Without a place for the array the count is 0 too, though the list still holds two elements.
    EXPECT_EQ(RES_getvals("list", &c, nullptr), 0);
}

TEST_F(Resrc, StoringOwnValueIsSafe) {
    RES_put("self", "value-of-some-length");
    // The new value is the pointer RES_get just returned for the same record, so the store must
    // not release or overwrite the old text before it has taken the new one.
    RES_new(-9999, "self", RES_get("self"), CV_string);
    EXPECT_STREQ(RES_get("self"), "value-of-some-length");
}

TEST_F(Resrc, CreationOrderAndList) {
    RES_put("b", "1");
    RES_put("a", nullptr);
    RES_put("b", "2");  // keeps its place
    RES_put("c", "3");
    testing::internal::CaptureStdout();
    RES_list();
    // A resource without a value is listed as its name and colon, with no blank after it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "b: 2\na:\nc: 3\n");
    EXPECT_EQ(RES_count(), 3);
}

TEST_F(Resrc, TypedInt) {
    int v = 7;
    // The 0x prefix is read as hexadecimal: 1 * 16 + 15 = 31.
    RES_put("n", "0x1F");
    EXPECT_EQ(RES_getval("n", &v, CV_int), 1);
    EXPECT_EQ(v, 31);
    RES_put("n", "-12");
    RES_getval("n", &v, CV_int);
    EXPECT_EQ(v, -12);
    RES_put("n", "abc");
    // The return value says that there was text to convert, not that it was a number: "abc" gives
    // 1 and leaves the -12 from the step before in place.
    EXPECT_EQ(RES_getval("n", &v, CV_int), 1);
    EXPECT_EQ(v, -12);
    EXPECT_EQ(RES_getval("never", &v, CV_int), 0);
    EXPECT_EQ(RES_getval("n", nullptr, CV_int), 0);
    RES_put("n", nullptr);
    // An integer needs text, so a bare resource gives 0 here, unlike the bare switch in TypedBool,
    // which gives 1 and turns on.
    EXPECT_EQ(RES_getval("n", &v, CV_int), 0);
}

TEST_F(Resrc, TypedBool) {
    // Starts at 5, neither true nor false, so the first check proves that the converter wrote the
    // 1.
    int b = 5;
    RES_put("sw", nullptr);
    EXPECT_EQ(RES_getval("sw", &b, CV_bool), 1);
    EXPECT_EQ(b, 1);
    RES_put("sw", "OFF");
    RES_getval("sw", &b, CV_bool);
    EXPECT_EQ(b, 0);
    RES_put("sw", "Yes");
    RES_getval("sw", &b, CV_bool);
    EXPECT_EQ(b, 1);
    RES_put("sw", "maybe");
    RES_getval("sw", &b, CV_bool);
    EXPECT_EQ(b, 1);
}

TEST_F(Resrc, TypedOthers) {
    // The leading number is taken and the letters after it are ignored.
    RES_put("f", "2.5mb");
    float f = 0;
    RES_getval("f", &f, CV_float);
    EXPECT_FLOAT_EQ(f, 2.5f);
    RES_put("f", "x");
    RES_getval("f", &f, CV_float);
    // Text without a number sets a float to 0, whereas CV_int keeps the old value.
    EXPECT_FLOAT_EQ(f, 0);
    int16_t s = 0;
    RES_put("s", "123");
    RES_getval("s", &s, CV_short);
    EXPECT_EQ(s, 123);
    int64_t l = 0;
    // Too large for 32 bits, so a conversion that passes through a plain int would fail here.
    RES_put("l", "123456789012");
    RES_getval("l", &l, CV_long);
    EXPECT_EQ(l, 123456789012LL);
    // CV_color writes nothing for this text; the target keeps its value.
    RES_getval("l", &l, CV_color);
    EXPECT_EQ(l, 123456789012LL);
    char* str = nullptr;
    RES_getval("l", &str, CV_string);
    // CV_string hands out the store's own pointer, not a copy, so the caller must not free it.
    EXPECT_EQ(str, RES_get("l"));
    char buf[40];
    RES_getval("l", buf, CV_strcpy);
    EXPECT_STREQ(buf, "123456789012");
    EXPECT_EQ(RES_getval("l", buf, CV_none), 1);
    // A copied file name longer than a file-name buffer is cut to fit it.
    std::string longname(300, 'n');
    RES_put("filename", longname.c_str());
    // The 160 bytes include the closing zero, which leaves room for 159 of the 300 characters.
    char name[160];
    testing::internal::CaptureStderr();
    EXPECT_EQ(RES_getval("filename", name, CV_strcpy), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut to 159"), std::string::npos);
    EXPECT_EQ(std::string(name), longname.substr(0, 159));
}

TEST_F(Resrc, TypedPath) {
    // CV_path hands out an allocated string that the caller frees. It ends in exactly one slash,
    // added only where missing, and the word NONE gives an empty path.
    char* p = nullptr;
    RES_put("dir", "/data/x");
    RES_getval("dir", &p, CV_path);
    EXPECT_STREQ(p, "/data/x/");
    free(p);
    RES_put("dir", "/data/y/");
    RES_getval("dir", &p, CV_path);
    EXPECT_STREQ(p, "/data/y/");
    free(p);
    RES_put("dir", "NONE");
    RES_getval("dir", &p, CV_path);
    EXPECT_STREQ(p, "");
    free(p);
}

TEST_F(Resrc, DeviceConverter) {
    char* conn = nullptr;
    RES_put("device", "p,out.ps");
    // The word before the comma selects the device kind, stored in FL_ws_type, and the text after
    // it becomes the connection.
    RES_getval("device", &conn, CV_device);
    EXPECT_EQ(FLAG_get(FL_ws_type), 4);
    EXPECT_STREQ(conn, "out.ps");
    // Cleared so that the last check can show that a device word without a comma leaves the
    // connection NULL.
    conn = nullptr;
    RES_put("device", "x");
    RES_getval("device", &conn, CV_device);
    EXPECT_EQ(FLAG_get(FL_ws_type), 1);
    EXPECT_EQ(conn, nullptr);
}

// Device words select a kind by their first letter, any case; anything
// else is the own window. Every kind has one row of the table.
TEST_F(Resrc, DeviceWords) {
    const struct {
        const char* word;
        int kind;
    } cases[] = {
        {"Hp", DEV_HPGL},      {"q", DEV_HPGL},       {"meta", DEV_METAFILE}, {"Ps", DEV_POSTSCRIPT},
        {"w", DEV_WINDOW},     {"d", DEV_DISPLAY},    {"x", DEV_DISPLAY},     {"", DEV_DISPLAY},
        {nullptr, DEV_DISPLAY}, {"9", DEV_DISPLAY},
    };
    for (const auto& c : cases) EXPECT_EQ(RES_set_device(c.word), c.kind) << (c.word ? c.word : "NULL");
    int n = 0;
    const DEV_word* rows = DEV_words(&n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(rows[0].kind, DEV_DISPLAY);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(DEV_kind_row(rows[i].kind), &rows[i]);
        // Each letter, used as a one-letter word, must lead back to its own row; a letter listed
        // for two kinds would fail for one of them.
        for (const char* l = rows[i].letters; *l; l++) EXPECT_EQ(DEV_word_of(std::string(1, *l).c_str()), &rows[i]);
    }
    EXPECT_EQ(DEV_kind_row(2), nullptr);
}

TEST_F(Resrc, PlotTypeAndFileParam) {
    RES_conv_data("CF", nullptr, CV_plot_type);
    EXPECT_EQ(FLAG_get(FL_plot_type), 15);
    RES_conv_data("none", nullptr, CV_plot_type);
    EXPECT_EQ(FLAG_get(FL_plot_type), 99);
    // The 99 from "none" must go first, or an unknown word that leaves the flag alone could not be
    // told from one that sets it.
    FLAG_reset(-9999);
    RES_conv_data("bogus", nullptr, CV_plot_type);
    EXPECT_EQ(FLAG_get(FL_plot_type), -9999);
    RES_conv_data("reuse", nullptr, CV_file_param);
    EXPECT_EQ(FLAG_get(FL_file_param), 3);
    RES_conv_data("app", nullptr, CV_file_param);
    EXPECT_EQ(FLAG_get(FL_file_param), 2);
    RES_conv_data("Over", nullptr, CV_file_param);
    EXPECT_EQ(FLAG_get(FL_file_param), 1);
}

// Batch lowers the message mask to 0xFF only if no message value was converted since the last
// reset. The order therefore matters: "nopage" before batch leaves 0xFFFFF, and batch before
// "nopage" leaves 0xFF.
TEST_F(Resrc, BatchLowersMaskUnlessSet) {
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_batch), 1);
    EXPECT_EQ(FLAG_get(FL_batch), 1);
    EXPECT_EQ(MESS_get(), 0xFFu);
    MESS_reset_module();
    RES_conv_data("none", nullptr, CV_mess);
    RES_conv_data(nullptr, nullptr, CV_batch);
    EXPECT_EQ(MESS_get(), 0u);
    MESS_reset_module();
    // A message value of file or paging items only, stored before batch.
    RES_conv_data("nopage", nullptr, CV_mess);
    RES_conv_data(nullptr, nullptr, CV_batch);
    EXPECT_EQ(MESS_get(), 0xFFFFFu);
    // Batch first, then the same message value.
    MESS_reset_module();
    RES_conv_data(nullptr, nullptr, CV_batch);
    RES_conv_data("nopage", nullptr, CV_mess);
    EXPECT_EQ(MESS_get(), 0xFFu);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_help), 1);
    EXPECT_EQ(FLAG_get(FL_help), 1);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_mess), 0);
}

// Joins the plot switches into one line in index order, so that a single comparison covers them
// all and a failure shows the whole set.
static std::string switches() {
    std::string s;
    for (int i = 0; i < PLOT_NUM; i++) zor_appendf(s, "%s%d", i ? " " : "", FLAG_getplot(i));
    return s;
}

TEST_F(Resrc, DrawList) {
    RES_conv_data("map,data", nullptr, CV_draw);
    // Slots 7 and 8 are the two parts named, and the last slot, 12, holds their total of 2.
    EXPECT_EQ(switches(), "0 0 0 0 0 0 0 1 1 0 0 0 2");
    FLAG_resetplot(1);
    FLAG_setplot(12, 1);
    // A list with only a minus word does not leave the other parts as they were: after a reset to
    // 1, slots 0 to 6 and 11 become 0, 7 to 10 stay on, and slot 12 becomes 4.
    RES_conv_data("-text", nullptr, CV_draw);
    EXPECT_EQ(switches(), "0 0 0 0 0 0 0 1 1 1 1 0 4");
    RES_conv_data("none", nullptr, CV_draw);
    EXPECT_EQ(FLAG_getplot(12), 0);
    RES_conv_data("text_ul", nullptr, CV_draw);
    EXPECT_EQ(switches(), "1 1 0 0 0 0 0 0 0 0 0 0 2");
    RES_conv_data("all", nullptr, CV_draw);
    // A slot can hold more than 1, so code that reads one should test for nonzero, not for 1.
    EXPECT_EQ(FLAG_getplot(0), 6);
    EXPECT_EQ(FLAG_getplot(12), 17);
    RES_conv_data("+sum,-grid,bord", nullptr, CV_draw);
    EXPECT_EQ(FLAG_getplot(PL_grid), 0);
    // A word that names no part refuses the whole list, once, by name: a
    // mistyped word must not leave a page without the parts meant.
    FLAG_resetplot(1);
    testing::internal::CaptureStderr();
    // The second list holds a good word before the bad one, and the unchanged switches show that
    // "data" was not applied either. It is given twice to prove that its message comes once.
    for (const char* list : {"bogus", "data,mpa", "data,mpa"}) {
        RES_conv_data(list, nullptr, CV_draw);
        EXPECT_EQ(switches(), "1 1 1 1 1 1 1 1 1 1 1 1 1") << list;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unknown word bogus (-dr)"), std::string::npos) << err;
    // The first and last find agree only if the text occurs at most once; the next check shows
    // that it does occur.
    EXPECT_EQ(err.find("unknown word mpa"), err.rfind("unknown word mpa")) << err;
    EXPECT_NE(err.find("unknown word mpa (-dr): the draw list is not taken"), std::string::npos) << err;
}

TEST_F(Resrc, HourForms) {
    Date d;
    // Declared by hand inside the test, so it has to be kept in step with the definition if the
    // signature changes.
    extern int RES_hour_date(const char*, Date*);
    // Plain digits are read in pairs from the right as hour, day and month, so "121518" is month
    // 12, day 15, hour 18 and "218" is day 2, hour 18. Fields not given stay at -9999.
    RES_hour_date("121518", &d);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 15);
    EXPECT_EQ(d.hour, 18);
    EXPECT_EQ(d.year, -9999);
    RES_hour_date("1218", &d);
    EXPECT_EQ(d.day, 12);
    EXPECT_EQ(d.hour, 18);
    EXPECT_EQ(d.month, -9999);
    RES_hour_date("218", &d);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.hour, 18);
    RES_hour_date("2d6:30", &d);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.hour, 6);
    EXPECT_EQ(d.min, 30);
    RES_hour_date(":45", &d);
    EXPECT_EQ(d.min, 45);
    EXPECT_EQ(d.hour, -9999);
    RES_hour_date("18", &d);
    EXPECT_EQ(d.hour, 18);
    EXPECT_EQ(d.min, -9999);
    // A minus sign goes to the first part that can carry it. With no hour or hour 0 it moves to
    // the minutes, giving -15 and -30, and a zero hour is left unset; in "-3:30" the hour takes it
    // and the minutes stay 30.
    RES_hour_date("-:15", &d);
    EXPECT_EQ(d.min, -15);
    RES_hour_date("-0:30", &d);
    EXPECT_EQ(d.hour, -9999);
    EXPECT_EQ(d.min, -30);
    RES_hour_date("-3:30", &d);
    EXPECT_EQ(d.hour, -3);
    EXPECT_EQ(d.min, 30);
    // A leading "#" marks a full date, read from the left: four digits of year, then pairs for
    // month, day, hour and minute, as far as the text goes.
    RES_hour_date("#2024", &d);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, -9999);
    RES_hour_date("#202403151230", &d);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 15);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.min, 30);
}

// A value that makes no file time (an hour past 23, a day no month has,
// text left over, no number, a value far beyond a calendar's whose
// negation used to overflow) drops the whole override with a message naming
// it, and the converter keeps it as refused for the program to end on.
TEST_F(Resrc, HourValuesThatMakeNoTimeAreRefused) {
    extern int RES_hour_date(const char*, Date*);
    // The second member is the start of the reason expected after "is refused: ". Where a text has
    // two errors the order of the checks shows: "#2026113124" has a bad day and a bad hour, and
    // the day is reported.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"-:-2147483648", "value out of range"},
        {"-0:-2147483648", "value out of range"},
        {"2147483647", "value out of range"},
        {"5:-2147483648", "value out of range"},
        {"2147483647d1:0", "value out of range"},
        {"1d-2147483648:0", "value out of range"},
        {"24", "hour 24 is past 23"},
        {"36", "hour 36 is past 23"},
        {"12:75", "minute 75 is past 59"},
        {"023012", "month 2 has no day 30"},
        {"131012", "month 13"},
        {"0012", "no month has a day 0"},
        {"3224", "no month has a day 32"},
        {"abc", "no number"},
        {"12abc", "\"abc\" is left over"},
        {"2d6:x", "\"x\" is left over"},
        {"12a4", "day and hour are 4 digits"},
        {"#2026113124", "11/2026 has no day 31"},
        {"#2026123124", "hour 24 is past 23"},
        {"#2026022900", "2/2026 has no day 29"},
        {"#abc", "no digits"},
        {"#2026121000junk", "\"junk\" is left over"},
        {"#2026121", "7 digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Date d;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RES_hour_date(c.text, &d), -1);
        // The two streams are joined, so the test does not depend on which of them carries the
        // message.
        std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(std::string("-ho \"") + c.text + "\" is refused: " + c.why), std::string::npos) << out;
        // No field may keep a part that was read before the error, or the caller would use half a
        // time.
        for (int v : {d.year, d.month, d.day, d.hour, d.min}) EXPECT_EQ(v, -9999);
    }
    testing::internal::CaptureStderr();
    RES_conv_data("36", nullptr, CV_hour);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(FILE_time_refused(), nullptr);
    EXPECT_STREQ(FILE_time_refused(), "-ho 36");
    // Clears the refused value, so the good hour that follows is judged alone.
    FILE_reset_time();
    RES_conv_data("18", nullptr, CV_hour);
    EXPECT_EQ(FILE_time_refused(), nullptr);
    Date o;
    FILE_get_time(&o);
    EXPECT_EQ(o.hour, 18);
}

TEST_F(Resrc, Program) {
    EXPECT_EQ(RES_get_prog(), nullptr);
    // Writable arrays, because argv holds char pointers and a string literal cannot be used for
    // one.
    char a0[] = "/usr/local/bin/zormos", a1[] = "-h";
    char* argv[] = {a0, a1};
    EXPECT_EQ(RES_setCL(2, argv), 1);
    EXPECT_STREQ(RES_get_prog(), a0);
    char buf[30];
    EXPECT_STREQ(RES_get_progname(buf), "zormos");
    // With no buffer given, the name comes back in allocated memory that the caller frees.
    char* p = RES_get_progname(nullptr);
    EXPECT_STREQ(p, "zormos");
    free(p);
    std::string longname = "/x/" + std::string(100, 'a');
    char* argv2[] = {longname.data()};
    RES_setCL(1, argv2);
    RES_get_progname(buf);
    // The 100-character name is cut to the 29 characters that fit in a 30-byte buffer with the
    // closing zero; the function gets no size, so callers must provide that much.
    EXPECT_EQ(strlen(buf), 29u);
}

TEST_F(Resrc, FillObj) {
    RES_defobj o;
    char out[4];
    int num = 0;
    EXPECT_EQ(RES_fill_obj(&o, "name", "env", "-na", CV_string, out, &num), 1);
    EXPECT_STREQ(o.def, "name");
    EXPECT_STREQ(o.env, "env");
    EXPECT_STREQ(o.cmd, "-na");
    EXPECT_EQ(o.cvt, CV_string);
    // The object keeps the addresses of the caller's output and count, so both must outlive its
    // use.
    EXPECT_EQ(o.out, out);
    EXPECT_EQ(o.num, &num);
}

TEST_F(Resrc, DomainConverter) {
    Domain d;
    RES_put("region", "us");
    EXPECT_EQ(RES_getval("region", &d, CV_region), 1);
    EXPECT_EQ(d.proj, 1);
    EXPECT_FLOAT_EQ(d.clat, 39);
    RES_put("plot_domain", "bogus,,x");
    // The result is 1 for this text as well, so it cannot serve as a check that a domain was
    // understood.
    EXPECT_EQ(RES_getval("plot_domain", &d, CV_domain), 1);
}

TEST_F(Resrc, HourSetsFileTimeOverride) {
    // There is no output pointer: the converter passes the time to the file module, where
    // FILE_get_time reads it back with the month still unset.
    EXPECT_EQ(RES_conv_data("2d6:30", nullptr, CV_hour), 1);
    Date d;
    FILE_get_time(&d);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.hour, 6);
    EXPECT_EQ(d.min, 30);
    EXPECT_EQ(d.month, -9999);
}
