// Date and forecast-time labels in every clock style, reading labels back,
// templates, and the decoding reference time with its window.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/date.h"
#include "foundation/date_internal.h"
#include "foundation/date_label_internal.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "variables/var_tool_internal.h"

namespace {

// Marks a field as unset. It has to equal the value the date code itself uses for a missing field,
// since the decoding tests compare returned fields with it.
constexpr int U = -9999;

// Builds a date from its coarse fields to its fine ones, and every argument left out stays unset:
// mk(2026, 12) has a year and a month, while day, hour and min are -9999. Fields that are not
// parameters, such as sec, keep what DATE_init gave them, so that call has to come first.
Date mk(int y, int mo = U, int d = U, int h = U, int mi = U)
{
    Date dt;
    DATE_init(&dt);
    dt.year = y;
    dt.month = mo;
    dt.day = d;
    dt.hour = h;
    dt.min = mi;
    return dt;
}

// Zone style, resources and the decoding reference live in module state outside the fixture, so
// each test resets everything on both sides. Without that, a zone set by one test would change the
// label texts of the next.
class DateLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZOR_reset_all();
        RES_put("file_path", ZOR_TEST_DATA "/foundation");
    }
    void TearDown() override
    {
        ZOR_reset_all();
    }
    // A sentinel past the label's end shows any write beyond the bound.
    struct Buf {
        char s[DATE_LABEL_LEN + 8];
        // The fill leaves no terminator, so an expected empty label on a fresh Buf also shows that
        // the function wrote its own end of string.
        Buf() { std::memset(s, '#', sizeof s); }
    };
    // Expects a result of 0 even for dates that give an empty label; only the null output buffer,
    // checked separately, gives -1. The returned string is a copy, made before the local buffer
    // goes away.
    std::string label(const Date& d)
    {
        Buf b;
        EXPECT_EQ(DATE_make_label(&d, b.s), 0);
        return b.s;
    }
};

TEST_F(DateLabelTest, DateLabelsByFirstUnsetField)
{
    // The label stops growing at the first unset field. A one-digit day is padded with a blank ("
    // 5"), an hour with a zero ("06Z"), and a set minute turns "12Z" into "1230Z".
    struct { Date d; const char* text; } cases[] = {
        {mk(2026), "26"},
        {mk(2026, 12), "DEC 26"},
        {mk(2026, 12, 5), " 5 DEC 26"},
        {mk(2026, 12, 10, 12), "12Z 10 DEC 26"},
        {mk(2026, 12, 10, 12, 30), "1230Z 10 DEC 26"},
        {mk(2026, 12, 10, 6), "06Z 10 DEC 26"},
        // A date that is not known gets no label at all.
        {mk(U), ""},
        {mk(2026, 13, 40, 25), ""},
        {mk(2020, 2, 30, 0), ""},
    };
    for (auto& c : cases) EXPECT_EQ(label(c.d), c.text);

    // The year is given with two digits, so widening it to 2026 in the caller's struct instead of
    // in a copy would show here.
    Date d = mk(26, 12, 10, 12);
    label(d);
    EXPECT_EQ(d.year, 26) << "the caller's date is not touched";
    char* null_str = nullptr;
    EXPECT_EQ(DATE_make_label(&d, null_str), -1);
}

TEST_F(DateLabelTest, ZoneStyles)
{
    // The sign before the zone name picks the clock: '-' is a 12-hour clock with the UTC time in
    // brackets, '+' the same without the brackets, and no sign a 24-hour clock. The number after
    // the colon is the offset from UTC in hours.
    ASSERT_EQ(DATE_set_TZ("-EST:-5"), 0);
    // 00:00Z on the 10th less 5 hours is 19:00 on the 9th: the day follows the local time while
    // the brackets keep the UTC hour.
    EXPECT_EQ(label(mk(2026, 12, 10, 0, 0)), "7:00 PM EST [0000Z]  9 DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 10, 12, 30)), "7:30 AM EST [1230Z] 10 DEC 26");
    // Dates without an hour are not shifted: a month stays that month.
    EXPECT_EQ(label(mk(2026, 12)), "DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 1)), " 1 DEC 26");
    EXPECT_EQ(label(mk(2026)), "26");

    ASSERT_EQ(DATE_set_TZ("+EST:-5"), 0);
    EXPECT_EQ(label(mk(2026, 12, 10, 12, 30)), "7:30 AM EST 10 DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 10, 12)), "7:00 AM EST 10 DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 10, 17)), "12:00 PM EST 10 DEC 26");

    ASSERT_EQ(DATE_set_TZ("-UTC:0"), 0);
    // With an offset of 0 an unset minute stays out of the label ("12 PM"), whereas the -5 offset
    // above writes "7:00 AM" for the same date.
    EXPECT_EQ(label(mk(2026, 12, 10, 12)), "12 PM UTC [12Z] 10 DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 10, 0)), "12 AM UTC [00Z] 10 DEC 26");
    EXPECT_EQ(label(mk(2026, 12, 10, 15, 5)), "3:05 PM UTC [1505Z] 10 DEC 26");

    DATE_reset_module();
    ASSERT_EQ(DATE_set_TZ("CET:1"), 0);  // 24-hour clock with an offset
    // 23Z on 31 December plus one hour carries through day, month and year.
    EXPECT_EQ(label(mk(2026, 12, 31, 23)), "0000 CET  1 JAN 27");
}

TEST_F(DateLabelTest, DecodeLabels)
{
    // Words before the time are skipped, and seconds are read only from the form with colons.
    // Two-digit years are placed in a century: 99 becomes 1999, while 05 and 26 become 2005 and
    // 2026.
    struct { const char* text; int y, mo, d, h, mi, s; } cases[] = {
        {"12Z 10 DEC 26", 2026, 12, 10, 12, U, U},
        {"1230Z 10 DEC 26", 2026, 12, 10, 12, 30, U},
        {" 930Z 10 DEC 26", 2026, 12, 10, 9, 30, U},
        {"12:30:45Z 10 DEC 26", 2026, 12, 10, 12, 30, 45},
        {"GRID 12Z 10 DEC 26", 2026, 12, 10, 12, U, U},
        {"NGM MOS 0000Z  9 JAN 27", 2027, 1, 9, 0, 0, U},
        {"12Z 10 DEC 99", 1999, 12, 10, 12, U, U},
        {"12Z 10 DEC 05", 2005, 12, 10, 12, U, U},
        {"12Z 10 DEC 126", 2012, 12, 10, 12, U, U},  // a year reads at most two digits
        {"no date", U, U, U, U, U, U},
        {"", U, U, U, U, U, U},
        {"26 12 10 12", U, U, U, U, U, U},  // bare numbers are not a label
    };
    for (auto& c : cases) {
        // Every field starts as 1, so an expected -9999 proves that the decoder cleared the field
        // and did not just leave it alone. A text without a date still returns 0.
        Date d = mk(1, 1, 1, 1, 1);
        ASSERT_EQ(DATE_decode_label(c.text, &d), 0) << c.text;
        EXPECT_EQ(d.year, c.y) << c.text;
        EXPECT_EQ(d.month, c.mo) << c.text;
        EXPECT_EQ(d.day, c.d) << c.text;
        EXPECT_EQ(d.hour, c.h) << c.text;
        EXPECT_EQ(d.min, c.mi) << c.text;
        EXPECT_EQ(d.sec, c.s) << c.text;
        // These two stay unset even when a full date was read; the decoder does not work them out.
        EXPECT_EQ(d.jday, U) << c.text;
        EXPECT_EQ(d.wday, U) << c.text;
    }
    // What the writer makes, the reader takes back.
    for (Date d : {mk(2026, 12, 10, 12), mk(2026, 3, 1, 0, 5), mk(1999, 7, 4, 23, 59)}) {
        Date back;
        DATE_decode_label(label(d).c_str(), &back);
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
        EXPECT_EQ(back.hour, d.hour);
        // The first date has no minute, so this also checks that "12Z" reads back as an unset
        // minute and not as 0.
        EXPECT_EQ(back.min, d.min);
    }
}

TEST_F(DateLabelTest, PeriodTexts)
{
    // With flag 1 any multiple of 12 hours is written in days, so 12 gives "0.5 day" but 61 stays
    // in hours. With flag 0 short periods stay in hours (12) and longer ones go to days (72, 84)
    // if they divide by 12, which 66 does not. Codes 800+n and 900+n are n days and n months: 803
    // is "3 day", 906 is "6 month".
    struct { int fhour, flag; const char* text; } cases[] = {
        {12, 1, "0.5 day"}, {24, 1, "1 day"},   {36, 1, "1.5 day"},  {48, 1, "2 day"},   {60, 1, "2.5 day"},
        {61, 1, "61 hour"}, {72, 1, "3 day"},   {72, 0, "3 day"},    {84, 0, "3.5 day"}, {12, 0, "12 hour"},
        {66, 0, "66 hour"}, {-6, 0, "-6 hour"}, {906, 0, "6 month"}, {803, 0, "3 day"},  {0, 1, ""},
        {U, 0, ""},         {INT_MIN, 0, "-2147483648 hour"}};
    for (auto& c : cases) {
        Buf b;
        // The result is the caller's own buffer, so the call can be used directly as a string.
        EXPECT_EQ(DATE_fhour_label(b.s, c.fhour, c.flag), b.s);
        EXPECT_STREQ(b.s, c.text) << c.fhour << " flag " << c.flag;
    }
}

TEST_F(DateLabelTest, ForecastLabelsFromADate)
{
    const Date base = mk(2026, 12, 10, 12);
    const Date nohour = mk(2026, 12, 10);
    const Date may99 = mk(1999, 5, 4, 0), jan31 = mk(2024, 1, 31, 12);
    // A date without an hour turns the period into days ("1 day" for 24). A code of no length,
    // such as 900, and a missing forecast hour both read as an analysis. Month steps keep the day
    // if the month has it: 99 months from 31 January 2024 is April 2032, which ends on the 30th.
    // In minute codes 90 is 1 h 30 and moves 12Z to 1330Z; 1035 is 17 h 15 and moves it to 0515Z
    // on the next day.
    struct { int fhour, model; const Date* date; const char* text; } cases[] = {
        {24, 2, &base, "24 hour NGM valid 12Z FRI 11 DEC 26"},
        {6, 2, &base, "6 hour NGM valid 18Z THU 10 DEC 26"},
        {18, 2, &base, "18 hour NGM valid 6Z FRI 11 DEC 26"},
        {0, 2, &base, "NGM analysis for 12Z 10 DEC 26"},
        {0, 55, &base, "Analysis for 12Z 10 DEC 26"},  // no name for model 55
        {24, 2, &nohour, "1 day NGM valid FRI 11 DEC 26"},
        {900, 2, &base, "NGM analysis for 12Z 10 DEC 26"},
        {6012000, 2, &base, "12 hour NGM analysis valid 12Z 10 DEC 26"},
        {6012800, 2, &nohour, "0.5 day NGM analysis valid 10 DEC 26"},
        {U, 12, &base, "GFS analysis for 12Z 10 DEC 26"},
        {24, 99, &base, "24 hour ENSEMBLEM valid 12Z FRI 11 DEC 26"},  // names cut at 9
        // Day and month codes move the valid time by days and months.
        {802, 2, &may99, "2 day NGM valid 0Z THU  6 MAY 99"},
        {901, 2, &may99, "1 month NGM valid 0Z FRI  4 JUN 99"},
        {3801802, 2, &may99, "2 day NGM valid 0Z THU  6 MAY 99"},
        {901, 2, &jan31, "1 month NGM valid 12Z THU 29 FEB 24"},  // the month's last day
        {913, 2, &jan31, "13 month NGM valid 12Z FRI 28 FEB 25"},
        {999, 2, &jan31, "99 month NGM valid 12Z FRI 30 APR 32"},
        // Codes in minutes: a single time, a period ending at its minute.
        {100000090, 2, &base, "1 h 30 NGM valid 1330Z THU 10 DEC 26"},
        {100000045, 2, &base, "45 minute NGM valid 1245Z THU 10 DEC 26"},
        {103015030, 2, &base, "30 minute NGM valid 1230Z THU 10 DEC 26"},
        // A period whose ends pass 999 minutes (1020 to 1035).
        {1310201035, 2, &base, "17 h 15 NGM valid 0515Z FRI 11 DEC 26"},
    };
    for (auto& c : cases) {
        Buf b;
        EXPECT_EQ(DATE_make_label_for_time(c.fhour, c.model, c.date, b.s), 0);
        EXPECT_STREQ(b.s, c.text) << c.fhour << " model " << c.model;
    }

    // Without a known base date the label is the period and the model
    // alone, and the result -1; the valid time writes nothing.
    const Date nodate = mk(U), feb30 = mk(2020, 2, 30, 0), hour25 = mk(2026, 12, 10, 25);
    // An unset date, an impossible one (30 February, hour 25) and a null pointer are all treated
    // alike.
    struct { int fhour; const Date* date; const char* text; } dateless[] = {
        {24, &nodate, "24 hour NGM"}, {24, &feb30, "24 hour NGM"}, {0, &hour25, "NGM analysis"},
        {24, nullptr, "24 hour NGM"},
    };
    for (auto& c : dateless) {
        Buf b;
        EXPECT_EQ(DATE_make_label_for_time(c.fhour, 2, c.date, b.s), -1);
        EXPECT_STREQ(b.s, c.text) << c.fhour;
        EXPECT_EQ(DATE_make_label_valid_time(c.fhour, c.date, b.s), -1);
        // The buffer still holds the label from the call before, so the empty text shows that a
        // failing call clears it.
        EXPECT_STREQ(b.s, "");
    }

    ASSERT_EQ(DATE_set_TZ("-EST:-5"), 0);
    Buf b;
    DATE_make_label_for_time_mod(6, "NGM", &base, b.s);
    // 12Z plus 6 hours is 18Z, and less 5 hours is 1 PM on the same day.
    EXPECT_STREQ(b.s, "6 hour NGM valid 1 PM EST [18Z] THU 10 DEC 26");
    // Without an hour the valid day is not shifted into the day before.
    DATE_make_label_for_time_mod(24, "NGM", &nohour, b.s);
    EXPECT_STREQ(b.s, "1 day NGM valid FRI 11 DEC 26");
    DATE_make_label_for_time_mod(0, nullptr, &base, b.s);
    // A null model name drops the name and starts the label with a capital.
    EXPECT_STREQ(b.s, "Analysis for 7:00 AM EST [1200Z] 10 DEC 26");

    // A very long model name stays inside the label.
    std::string longname(300, 'M');
    Buf big;
    EXPECT_EQ(DATE_make_label_for_time_mod(24, longname.c_str(), &base, big.s), 0);
    EXPECT_LT(std::strlen(big.s), static_cast<size_t>(DATE_LABEL_LEN));
    EXPECT_NE(std::strstr(big.s, "24 hour MMMMMMMMM valid"), nullptr) << big.s;
}

TEST_F(DateLabelTest, ForecastLabelsFromSeconds)
{
    Date d = mk(2026, 12, 10, 12);
    time_t secs = DATE_num_sec(&d);
    // Differs from the date form in two ways: a missing forecast hour gives a plain valid time
    // instead of an analysis, and the hour has two digits. Seconds of 0 mean that there is no
    // date, which gives -1 and a label without a time.
    struct { int fhour; time_t secs; int rc; const char* text; } cases[] = {
        {24, secs, 0, "24 hour NGM valid 12Z FRI 11 DEC 26"},
        {0, secs, 0, "NGM analysis for 12Z 10 DEC 26"},
        {6012000, secs, 0, "12 hour NGM analysis valid 12Z 10 DEC 26"},
        {U, secs, 0, "NGM valid 12Z THU 10 DEC 26"},
        {18, secs, 0, "18 hour NGM valid 06Z FRI 11 DEC 26"},  // two-digit hour here
        {0, 0, -1, "NGM analysis"},
        {24, 0, -1, "24 hour NGM"},
        {802, secs, 0, "2 day NGM valid 12Z SAT 12 DEC 26"},
        {901, secs, 0, "1 month NGM valid 12Z SUN 10 JAN 27"},
        {100000090, secs, 0, "1 h 30 NGM valid 1330Z THU 10 DEC 26"},
    };
    for (auto& c : cases) {
        Buf b;
        EXPECT_EQ(DATE_make_label_for(c.fhour, 2, c.secs, b.s), c.rc);
        EXPECT_STREQ(b.s, c.text) << c.fhour;
    }
}

TEST_F(DateLabelTest, ValidTime)
{
    Buf b;
    Date base = mk(2026, 12, 10, 12);
    DATE_make_label_valid_time(24, &base, b.s);
    EXPECT_STREQ(b.s, "12Z FRI 11 DEC 26");
    DATE_make_label_valid_time(18, &base, b.s);
    EXPECT_STREQ(b.s, "6Z FRI 11 DEC 26");
    DATE_make_label_valid_time(U, &base, b.s);
    // A missing forecast hour adds nothing, so the valid time is the base time itself.
    EXPECT_STREQ(b.s, "12Z THU 10 DEC 26");
    DATE_make_label_valid_time(802, &base, b.s);
    EXPECT_STREQ(b.s, "12Z SAT 12 DEC 26");
    DATE_make_label_valid_time(902, &base, b.s);
    EXPECT_STREQ(b.s, "12Z WED 10 FEB 27");
    Date nohour = mk(2026, 12, 10);
    DATE_make_label_valid_time(24, &nohour, b.s);
    EXPECT_STREQ(b.s, "FRI 11 DEC 26");
    ASSERT_EQ(DATE_set_TZ("+EST:-5"), 0);
    DATE_make_label_valid_time(24, &nohour, b.s);
    EXPECT_STREQ(b.s, "FRI 11 DEC 26");
    DATE_make_label_valid_time(12, &base, b.s);
    // 12Z plus 12 hours is 00Z on the 11th, and less 5 hours 7 PM on the 10th, so the weekday has
    // to be taken after the zone shift.
    EXPECT_STREQ(b.s, "7 PM EST THU 10 DEC 26");
}

TEST_F(DateLabelTest, FormatTemplates)
{
    Date full = mk(2026, 3, 7, 6, 5);
    Date bare = mk(U);
    Date feb30 = mk(2020, 2, 30, 12, 0);
    // %F follows the date: hours when it has an hour, days when it does not, while %f is the bare
    // number. In "%%y" the first '%' is dropped and "%y" then gives 26. Without a valid date the
    // year, month and day give dashes, but %h and %n write nothing.
    struct { const char* fmt; int fhour; const char* model; const Date* date; const char* text; } cases[] = {
        {"%y%m%d%h%n", 24, "NGM", &full, "2603070605"},
        {"%x %F (%f) %M", 24, "NGM", &full, "NGM 24 hour (24) MAR"},
        {"%F", 24, nullptr, &bare, "1 day"},
        {"[%x]", 0, nullptr, &full, "[]"},
        // A '%' before a non-escape character is dropped and the character
        // read again, so a doubled '%' still starts an escape.
        {"100%% %q%", 0, nullptr, &full, "100 q"},
        {"%%y|%%%m", 0, nullptr, &full, "26|03"},
        // Unset fields write fillers of their width, never -9999.
        {"%y/%m/%d %M|%h%n|", 0, nullptr, &bare, "--/--/-- ---||"},
        {"%y/%m/%d %M|%h%n|", 0, nullptr, &feb30, "--/--/-- ---||"},  // no date is written in part
    };
    for (auto& c : cases) {
        Buf b;
        EXPECT_EQ(DATE_format_label(b.s, c.fmt, c.fhour, c.model, c.date), 0);
        EXPECT_STREQ(b.s, c.text) << c.fmt;
    }
    Buf b;
    EXPECT_EQ(DATE_format_label(b.s, nullptr, 0, nullptr, &full), -1);

    // A template longer than a label is cut at the bound.
    std::string longfmt(500, 'x');
    EXPECT_EQ(DATE_format_label(b.s, longfmt.c_str(), 0, nullptr, &full), 0);
    EXPECT_EQ(std::strlen(b.s), static_cast<size_t>(DATE_LABEL_LEN - 1));
    // The 500 characters are cut to DATE_LABEL_LEN - 1 plus the terminator, so this is the first
    // byte past the label's bound.
    EXPECT_EQ(b.s[DATE_LABEL_LEN], '#');
}

TEST_F(DateLabelTest, Sequences)
{
    Buf b;
    Date d = mk(26, 12, 10, 12, 30);
    EXPECT_EQ(DATE_make_seq(&d, b.s), 0);
    // The year is padded to four digits as it stands, not moved into a century: 26 gives "0026".
    EXPECT_STREQ(b.s, "002612101230");
    Date bad = mk(-3, 13, 32, 24, 60);
    EXPECT_EQ(DATE_make_seq(&bad, b.s), -1);  // no date: no sequence
    EXPECT_STREQ(b.s, "");

    Date back = mk(1, 2, 3, 4, 5);
    EXPECT_EQ(DATE_decode_seq("202612101230", &back), 0);
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 10);
    EXPECT_EQ(back.hour, 12);
    EXPECT_EQ(back.min, 30);
    Date part = mk(1, 2, 3, 4, 5);
    // Seven digits are a full year, a full month and one digit of the day, which is taken as day
    // 1.
    DATE_decode_seq("2026121", &part);
    EXPECT_EQ(part.year, 2026);
    EXPECT_EQ(part.month, 12);
    EXPECT_EQ(part.day, 1);
    EXPECT_EQ(part.hour, 4) << "fields the text does not reach stay";
    EXPECT_EQ(DATE_decode_seq(nullptr, &part), -1);
}

// ---- decoding reference and window ----

class DecodeWindowTest : public DateLabelTest {
protected:
    // Sets the reference under a decode_hour value and returns what was printed.
    std::string set(const Date& d, const char* decode_hour)
    {
        // The value must be in place before DATE_set_datim, which applies it to the date given. It
        // stays until a reset, so tests that loop over values reset before each one.
        if (decode_hour) RES_put("decode_hour", decode_hour);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        DATE_set_datim(&d);
        // Both captures have to be ended on each call, because gtest allows only one open capture
        // per stream. Output is joined with stdout first, so the order between the two streams is
        // lost.
        std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }
    // Reads back the reference in effect, which can differ from the date passed to set() once
    // decode_hour or a file time has been applied.
    Date ref()
    {
        Date d;
        DATE_get_datim(&d);
        return d;
    }
};

TEST_F(DecodeWindowTest, DefaultWindow)
{
    EXPECT_EQ(set(mk(2026, 12, 10, 12), nullptr), "");
    EXPECT_EQ(ref().min, 0);
    // Times are hhmm numbers. The default window runs from 15 minutes before the reference to 10
    // after it, both ends included: 1145 to 1210 around 12:00.
    for (int t : {1145, 1200, 1210}) EXPECT_EQ(DATE_chk_range(t), 1) << t;
    for (int t : {1144, 1211, 2400, 0}) EXPECT_EQ(DATE_chk_range(t), 0) << t;
    EXPECT_EQ(DATE_chk_range(U), 0);

    // Across midnight.
    set(mk(2026, 12, 10, 0, 5), nullptr);
    // Around 00:05 the window is 23:50 to 00:15, so its start is a larger hhmm number than its end
    // and a plain between-test would fail.
    EXPECT_EQ(DATE_chk_range(2355), 1);
    EXPECT_EQ(DATE_chk_range(2345), 0);
    EXPECT_EQ(DATE_chk_range(15), 1);
    EXPECT_EQ(DATE_chk_range(16), 0);
}

TEST_F(DecodeWindowTest, RangeTakesEffectAtTheNextReference)
{
    set(mk(2026, 12, 10, 12), nullptr);
    DATE_set_range(-30, 30);
    // The window was worked out when the reference was set, so 11:35 stays outside until the
    // reference is set again and the window becomes 1130 to 1230.
    EXPECT_EQ(DATE_chk_range(1135), 0);
    set(mk(2026, 12, 10, 12), nullptr);
    EXPECT_EQ(DATE_chk_range(1135), 1);
    EXPECT_EQ(DATE_chk_range(1230), 1);
}

TEST_F(DecodeWindowTest, CurrentHoursBackWithWindow)
{
    // Three hours back from the current hour, then a window of -20 to +5 minutes. 01:30 less 3
    // hours is 22:30 on the day before, so the day moves too and the window is 2210 to 2235.
    std::string out = set(mk(2026, 12, 10, 1, 30), "cu-3-20+5");
    EXPECT_NE(out.find("Decoding for: 22:30Z\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Decoding range: -20 +5 mins\n"), std::string::npos) << out;
    Date r = ref();
    EXPECT_EQ(r.year, 2026);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 9);
    EXPECT_EQ(r.hour, 22);
    EXPECT_EQ(r.min, 30);
    EXPECT_EQ(DATE_chk_range(2210), 1);
    EXPECT_EQ(DATE_chk_range(2209), 0);
    EXPECT_EQ(DATE_chk_range(2235), 1);
    EXPECT_EQ(DATE_chk_range(2236), 0);
}

TEST_F(DecodeWindowTest, FormsOfDecodeHour)
{
    // A bare hour, or "cu" for the current one, sets the minute to 0, while "cu-2" goes back two
    // hours and keeps minute 20. In "-306" the last two digits are the step and the rest is added:
    // 14 rounds down to 12, plus 3 is 15. "12:-15" rounds minute 20 down to 15. An unreadable
    // value keeps the reference, and the range message appears only when the value carries a
    // window.
    struct { const char* value; int hour, min, pre, post; bool range_msg; } cases[] = {
        {"12", 12, 0, -15, 10, false},
        {"12-30", 12, 0, -30, 10, true},
        {"12-30+20", 12, 0, -30, 20, true},
        {"6:45", 6, 45, -15, 10, false},
        {"6:45-5", 6, 45, -5, 10, true},
        {"6:45-5+5", 6, 45, -5, 5, true},
        {":-40+0", 14, 20, -40, 0, true},
        {"cu:cu", 14, 20, -15, 10, false},
        {"CU:CU-1+2", 14, 20, -1, 2, true},
        {"cu", 14, 0, -15, 10, false},
        {"cu-7+8", 14, 0, -7, 8, true},
        {"cu-2", 12, 20, -15, 10, false},
        {"cu:10", 14, 10, -15, 10, true},
        {"cu:10-3+4", 14, 10, -3, 4, true},
        {"-306", 15, 0, -15, 10, false},   // step of 6 hours plus 3
        {"12:-15", 12, 15, -15, 10, false},  // step of 15 minutes
        {"junk", 14, 20, -15, 10, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        ZOR_reset_all();
        std::string out = set(mk(2026, 12, 10, 14, 20), c.value);
        Date r = ref();
        EXPECT_EQ(r.hour, c.hour);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(out.find("Decoding range:") != std::string::npos, c.range_msg) << out;
        // The window is inclusive at both ends.
        int start = c.hour * 60 + c.min + c.pre, stop = c.hour * 60 + c.min + c.post;
        // The sums are in minutes of the day and are turned back into hhmm: 12:00 less 15 is 705,
        // which is 1145. No case here crosses midnight, so the sums need no wrapping.
        EXPECT_EQ(DATE_chk_range((start / 60) * 100 + start % 60), 1);
        EXPECT_EQ(DATE_chk_range((stop / 60) * 100 + stop % 60), 1);
        int after = stop + 1;
        EXPECT_EQ(DATE_chk_range((after / 60) * 100 + after % 60), 0);
    }
}

TEST_F(DecodeWindowTest, BadStepsAndPartialWindowsAreRejected)
{
    // A step without an interval keeps the reference hour.
    std::string out = set(mk(2026, 12, 10, 14), "-1500");
    // The last two digits of "-1500" give a step of 0 hours, to which no hour can be rounded.
    EXPECT_NE(out.find("no interval"), std::string::npos) << out;
    EXPECT_EQ(ref().hour, 14);

    // Partial windows, and times that no day has (they would wrap into
    // another hour of the same day): the reference and window stay.
    const struct { const char* value; const char* says; } refused[] = {
        {"cu:cu-20", "incomplete window"}, {"cu:30-20", "incomplete window"}, {"cu-3-20", "incomplete window"},
        {":-20", "incomplete window"},     {"99:99", "no time of day"},       {"25", "no time of day"},
        {"24:00-30+30", "no time of day"}, {"cu:60", "no time of day"},       {"-2306", "no time of day"},
        // A form followed by more text: not its first numbers.
        {"1e9", "1e9 is no decode hour (\"e9\" is left over)"},
        {"12abc", "(\"abc\" is left over)"},
        {"6:45-5+5x", "(\"x\" is left over)"},
        {"cu-3+", "(\"+\" is left over)"},
        {"cu:cux", "(\"x\" is left over)"},
    };
    // After a "cu" or ":" form a window needs both ends, although "12-30" alone is accepted.
    // "-2306" fails only after the arithmetic: 14 rounds down to 12, and plus 23 that is hour 35.
    for (const auto& c : refused) {
        const char* value = c.value;
        SCOPED_TRACE(value);
        ZOR_reset_all();
        out = set(mk(2026, 12, 10, 14, 20), value);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("Decoding for"), std::string::npos) << out;
        Date r = ref();
        EXPECT_EQ(r.day, 10);
        EXPECT_EQ(r.hour, 14);
        EXPECT_EQ(r.min, 20);
        // A refused value leaves the default window around the date given: 14:20 less 15 is 1405,
        // plus 10 is 1430.
        EXPECT_EQ(DATE_chk_range(1405), 1);
        EXPECT_EQ(DATE_chk_range(1404), 0);
        EXPECT_EQ(DATE_chk_range(1430), 1);
    }
}

TEST_F(DecodeWindowTest, OutOfRangeValuesAreRejected)
{
    // The most negative int as an hour step, minute step or window width
    // used to overflow when negated; such values are refused with a message.
    for (const char* value : {"-2147483648", "12:-2147483648", "-2147483648-20+30", ":-2147483648+5",
                              "12:00-30+2147483647"}) {
        SCOPED_TRACE(value);
        ZOR_reset_all();
        std::string out = set(mk(2026, 12, 10, 14, 20), value);
        // The last value is too large on the positive side: 12:00 is minute 720, and 2147483647
        // more does not fit in an int.
        EXPECT_NE(out.find("value out of range"), std::string::npos) << out;
        EXPECT_EQ(out.find("Decoding for"), std::string::npos) << out;
        Date r = ref();
        EXPECT_EQ(r.hour, 14);
        EXPECT_EQ(r.min, 20);
        EXPECT_EQ(DATE_chk_range(1405), 1);
        EXPECT_EQ(DATE_chk_range(1404), 0);
        EXPECT_EQ(DATE_chk_range(1430), 1);
    }
}

TEST_F(DecodeWindowTest, FileTimeOverride)
{
    // Only hour and minute are set; they replace 14:20 in the reference that is set afterwards, so
    // the file time has to be given first.
    Date o = mk(U, U, U, 9, 15);
    FILE_set_time(&o);
    set(mk(2026, 12, 10, 14, 20), nullptr);
    EXPECT_EQ(ref().hour, 9);
    EXPECT_EQ(ref().min, 15);
    FILE_reset_time();
}

}  // namespace
