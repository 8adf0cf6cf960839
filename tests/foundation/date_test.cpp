// Calendar arithmetic, names and the label time zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "foundation/date.h"
#include "foundation/date_internal.h"
#include "foundation/reset_internal.h"

namespace {

// Checks the conversions between calendar fields and counts of seconds or days, the rules for
// unset and out-of-range fields, the name tables and the label time zone. The library keeps state
// between calls, such as the zone in force, so ZOR_reset_all runs before and after each test and
// the order of tests does not matter. Most input records come from make, which marks unset fields
// with -9999. DATE_num_sec rewrites the record it is given, so a test that needs its input again
// has to pass a copy.
class DateTest : public ::testing::Test {
  protected:
    void SetUp() override { ZOR_reset_all(); }
    void TearDown() override { ZOR_reset_all(); }
};

// Day of the year and weekday stay unset here, so comparing whole records also shows whether a
// call wrote to them.
Date make(int y, int mo, int d, int h, int mi, int s) { return Date{y, mo, d, -9999, -9999, h, mi, s}; }

// Dates from an independent clock library (Python datetime): seconds, day of
// the year, weekday and day numbers, across the century years 1900, 2100 and
// 2400 where only the Gregorian rule gives the right answer.
TEST_F(DateTest, AgreesWithReferenceTable) {
    // The macro is joined to the path as adjacent string literals, so it has to expand to a quoted
    // string.
    std::ifstream in(ZOR_TEST_DATA "/foundation/dates.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        int y, mo, d, h, mi, s, jday, wday, daynum;
        long secs;
        // The columns must keep this order: date, time, seconds since 1970, day of the year,
        // weekday and day number.
        ss >> y >> mo >> d >> h >> mi >> s >> secs >> jday >> wday >> daynum;
        // Adds the table row to any failure below, since the bare numbers would not tell which
        // date went wrong.
        SCOPED_TRACE(line);
        Date date = make(y, mo, d, h, mi, s);
        EXPECT_EQ(DATE_num_sec(&date), secs);

        Date back;
        DATE_init(&back);
        // Stops the test on failure, because the fields of back mean nothing unless the conversion
        // succeeded.
        ASSERT_EQ(DATE_get_gmdate(&secs, &back), 0);
        EXPECT_EQ(back.year, y);
        EXPECT_EQ(back.month, mo);
        EXPECT_EQ(back.day, d);
        EXPECT_EQ(back.hour, h);
        EXPECT_EQ(back.min, mi);
        EXPECT_EQ(back.sec, s);
        EXPECT_EQ(back.jday, jday);
        EXPECT_EQ(back.wday, wday);

        // Day numbers start with 1 on 1970-01-01, so they are one more than the whole days passed
        // since then. Both directions are checked against the same row.
        EXPECT_EQ(DATE_date_days(y, mo, d), daynum);
        int yy = 0, mm = 0, dd = 0;
        DATE_days_date(daynum, &yy, &mm, &dd);
        EXPECT_EQ(yy, y);
        EXPECT_EQ(mm, mo);
        EXPECT_EQ(dd, d);

        int jm = 0, jd = 0, jul = 0;
        // The year has to go in with the day of the year, because after February the same day
        // falls on different dates in leap and common years.
        DATE_julian_monday(y, jday, &jm, &jd);
        EXPECT_EQ(jm, mo);
        EXPECT_EQ(jd, d);
        DATE_monday_julian(y, mo, d, &jul);
        EXPECT_EQ(jul, jday);
        ++count;
    }
    // A truncated or wrongly formatted table would otherwise pass with few or no rows compared.
    EXPECT_GT(count, 300);
}

// Checks the returned seconds and the rewritten record together. Of the short years, 26 and 49
// gain 2000, while 50, 100 and 126 gain 1900, giving 1950, 2000 and 2026. Day 0 counts in the
// seconds but stays 0 in the record: 2024-03-01 is 1709251200, and one day of 86400 less gives
// 1709164800, which is February 29.
TEST_F(DateTest, NumSecNormalisesInPlace) {
    const int U = -9999;
    struct Case {
        Date in;
        long secs;
        Date out;
    } cases[] = {
        // All unset: 1980-01-01 00:00, jday and wday untouched.
        {{U, U, U, U, U, U, U, U}, 315532800L, {1980, 1, 1, U, U, 0, 0, 0}},
        // Two-digit year, unset minute and second.
        {make(26, 12, 10, 12, U, U), 1796904000L, make(2026, 12, 10, 12, 0, 0)},
        {make(2026, 12, 10, 12, 0, 0), 1796904000L, make(2026, 12, 10, 12, 0, 0)},
        // Day 0 is the last day of the month before.
        {make(2024, 3, 0, 0, 0, 0), 1709164800L, make(2024, 3, 0, 0, 0, 0)},
        {make(49, 1, 1, 0, 0, 0), 2493072000L, make(2049, 1, 1, 0, 0, 0)},
        {make(50, 1, 1, 0, 0, 0), -631152000L, make(1950, 1, 1, 0, 0, 0)},
        {make(100, 1, 1, 0, 0, 0), 946684800L, make(2000, 1, 1, 0, 0, 0)},
        {make(126, 12, 10, 12, 0, 0), 1796904000L, make(2026, 12, 10, 12, 0, 0)},
        {make(2039, 1, 1, 0, 0, 0), 2177452800L, make(2039, 1, 1, 0, 0, 0)},
        {make(2049, 12, 31, 23, 59, 59), 2524607999L, make(2049, 12, 31, 23, 59, 59)},
        // Out-of-range fields become their first value.
        {make(2026, 13, 32, 24, 60, 60), 1767225600L, make(2026, 1, 1, 0, 0, 0)},
        {make(-5, 2, 29, 0, 0, 0), 320630400L, make(1980, 2, 29, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // The table entry is const and the call writes to its argument, so it works on a copy.
        Date d = c.in;
        SCOPED_TRACE(c.secs);
        EXPECT_EQ(DATE_num_sec(&d), c.secs);
        // Compares the records byte for byte, so a changed jday or wday fails too, not only the
        // fields printed in the message.
        EXPECT_EQ(std::memcmp(&d, &c.out, sizeof(Date)), 0)
            << d.year << "/" << d.month << "/" << d.day << " " << d.hour << ":" << d.min << ":" << d.sec;
    }
    // Year 200 and above stay as written.
    Date d = make(200, 1, 1, 0, 0, 0);
    // Called only for its effect on the record; the seconds are not of interest here.
    DATE_num_sec(&d);
    EXPECT_EQ(d.year, 200);
}

TEST_F(DateTest, TmAndStructConversions) {
    struct tm t;
    std::memset(&t, 0, sizeof(t));
    // struct tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. The
    // result equals that of the same date in the table above.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 10;
    t.tm_hour = 12;
    EXPECT_EQ(DATE_num_sec_tm(&t), 1796904000L);

    Date* r = DATE_to_struct(2026, 12, 10, 12, 30);
    EXPECT_EQ(r->year, 2026);
    EXPECT_EQ(r->min, 30);
    EXPECT_EQ(r->sec, 0);
    EXPECT_EQ(r->jday, 0);
    // The second call overwrites what r points to, so the fields of the first date have to be
    // checked before it. A caller that needs two dates must copy the first.
    EXPECT_EQ(DATE_to_struct(2000, 1, 1, 0, 0), r);  // one shared record
    EXPECT_EQ(r->year, 2000);
}

TEST_F(DateTest, DayNumbersAndDaysOfYear) {
    int y, m, d;
    EXPECT_EQ(DATE_date_days(1970, 1, 1), 1);
    EXPECT_EQ(DATE_date_days(1970, 3, 1), 60);
    struct {
        int days, y, m, d;
    } inv[] = {{1, 1970, 1, 1}, {365, 1970, 12, 31}, {366, 1971, 1, 1},
               // Below 1 walks back into earlier years.
               {0, 1969, 12, 31}, {-364, 1969, 1, 1}, {-365, 1968, 12, 31}};
    // Day 1 is 1970-01-01, so 0 is the day before it. The 365 days of 1969 take the numbers 0 down
    // to -364, and -365 falls on the last day of 1968.
    for (auto& c : inv) {
        SCOPED_TRACE(c.days);
        ASSERT_EQ(DATE_days_date(c.days, &y, &m, &d), 0);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }

    struct {
        int year, julian, m, d;
    } jm[] = {{2024, 60, 2, 29}, {2023, 60, 3, 1}, {2023, 400, 12, 31}, {2023, 0, 1, 1}, {2024, 366, 12, 31},
              {2100, 60, 3, 1}};
    // In 2023 January and February have 59 days, so day 60 is March 1; in 2024 it is February 29.
    // Days outside the year are clamped: 0 gives January 1 and 400 gives December 31.
    for (auto& c : jm) {
        SCOPED_TRACE(c.julian);
        DATE_julian_monday(c.year, c.julian, &m, &d);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
    int jul = 0;
    // 31 days of January, 29 of February and 1 of March make 61.
    DATE_monday_julian(2024, 3, 1, &jul);
    EXPECT_EQ(jul, 61);
    DATE_monday_julian(2023, 14, 1, &jul);  // month clamped to 12
    EXPECT_EQ(jul, 335);

    EXPECT_EQ(DATE_is_leap(2000), 1);
    EXPECT_EQ(DATE_is_leap(2100), 0);
    EXPECT_EQ(DATE_is_leap(2024), 1);
    EXPECT_EQ(DATE_is_leap(2023), 0);

    int h, mi, s;
    // 3725 is 1 * 3600 + 2 * 60 + 5.
    EXPECT_EQ(DATE_time_date(3725, &h, &mi, &s), 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(mi, 2);
    EXPECT_EQ(s, 5);
    // Negative seconds are not borrowed from the minutes: -5 leaves hour and minute at 0 and the
    // sign on the second.
    DATE_time_date(-5, &h, &mi, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(s, -5);
}

// A date is known when its year is set and every field set names a real
// moment; partial dates (a year, a month) are known.
TEST_F(DateTest, KnownDates) {
    const int U = -9999;
    const struct {
        Date d;
        int known;
    } cases[] = {
        {make(2026, 12, 10, 12, 30, U), 1},
        {make(2026, U, U, U, U, U), 1},
        {make(2026, 12, U, U, U, U), 1},
        {make(97, 1, 26, 12, 0, 0), 1},  // two-digit year: 1997
        {make(2024, 2, 29, 0, 0, 0), 1},
        {make(24, 2, 29, U, U, U), 1},   // 2024 by the year rules
        {make(2023, 2, 29, U, U, U), 0},
        {make(2020, 2, 30, 0, 0, U), 0},
        {make(2100, 2, 29, U, U, U), 0},
        {make(2023, 13, 1, U, U, U), 0},
        {make(2023, 4, 31, U, U, U), 0},
        {make(2026, 12, 0, U, U, U), 0},
        {make(2026, 12, 10, 24, U, U), 0},
        {make(2026, 12, 10, 12, 60, U), 0},
        {make(U, 12, 10, 12, 0, 0), 0},
        {make(-3, 1, 1, 0, 0, 0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DATE_known(&c.d), c.known) << c.d.year << "/" << c.d.month << "/" << c.d.day << " " << c.d.hour;
    EXPECT_EQ(DATE_known(nullptr), 0);
}

// Months count from 1 and weekdays from 0 for Sunday, so 5 is FRI and 7 is already out of range.
// Numbers out of range give an empty string, not a null pointer, so callers can print the result
// directly.
TEST_F(DateTest, MonthNames) {
    EXPECT_STREQ(DATE_month(1), "JAN");
    EXPECT_STREQ(DATE_month(12), "DEC");
    EXPECT_STREQ(DATE_month(0), "");
    EXPECT_STREQ(DATE_month(13), "");
    EXPECT_STREQ(DATE_month_lower(2), "feb");
    EXPECT_STREQ(DATE_month_long(9), "September");
    EXPECT_STREQ(DATE_month_long(-1), "");
    EXPECT_STREQ(DATE_weekday(5), "FRI");
    EXPECT_STREQ(DATE_weekday(7), "");

    struct {
        const char* text;
        int month;
    } cases[] = {{"JAN", 1}, {"jan", 1}, {"Jan", 0}, {"Feb", 2},  {"MAR", 3}, {"mar", 3}, {"Mar", 0},
                 {"APR", 4}, {"may", 5}, {"JUN", 6}, {"Jun", 0},  {"jul", 7}, {"AUG", 8}, {"sep", 9},
                 {"OCT", 10}, {"nov", 11}, {"dec", 12}, {"DEC", 12}, {"Dec", 12}, {"XYZ", 0}, {"", 0},
                 {"J", 0},   {"M", 0}};
    // Mixed case gives 0 for Jan, Mar and Jun, whose first letters several months share. Feb and
    // Dec have first letters of their own and still decode.
    for (auto& c : cases) EXPECT_EQ(DATE_decode_month(c.text), c.month) << c.text;
}

TEST_F(DateTest, LabelTimeZone) {
    EXPECT_STREQ(DATE_get_tz_str(), "Z");
    EXPECT_EQ(DATE_get_tz_off(), 0);
    EXPECT_EQ(DATE_get_tz_pm(), 0);

    // The offset is given in hours and kept in seconds, -5 * 3600 = -18000. The stored name gains
    // a leading blank, which the default "Z" does not have.
    EXPECT_EQ(DATE_set_TZ("EST:-5"), 0);
    EXPECT_STREQ(DATE_get_tz_str(), " EST");
    EXPECT_EQ(DATE_get_tz_off(), -18000);
    EXPECT_EQ(DATE_get_tz_pm(), 0);

    DATE_set_TZ("+EST:-5");
    EXPECT_EQ(DATE_get_tz_pm(), 1);
    DATE_set_TZ("-EST:-5");
    EXPECT_EQ(DATE_get_tz_pm(), -1);
    DATE_set_TZ("CST:-6");  // no sign: the clock style stays
    EXPECT_EQ(DATE_get_tz_pm(), -1);
    EXPECT_STREQ(DATE_get_tz_str(), " CST");
    EXPECT_EQ(DATE_get_tz_off(), -21600);

    DATE_set_TZ("XYZ:5.5");
    EXPECT_EQ(DATE_get_tz_off(), 19800);

    // Unreadable zones keep the zone in force, clock style included.
    // Offsets beyond a day, infinite or not a number used to overflow the
    // offset in seconds.
    const char* bad[] = {"EST", "", ":5", "TOOLONG:3", "+ABC", "-", "ABC:1e20", "ABC:-7.2e5", "ABC:25",
                         "ABC:inf", "ABC:nan"};
    // The zone in force is XYZ with 19800 and the style -1 left by "-EST:-5". "+ABC" would turn
    // the style to 1 if the sign took effect before the rest had been read.
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_EQ(DATE_set_TZ(b), -1);
        EXPECT_STREQ(DATE_get_tz_str(), " XYZ");
        EXPECT_EQ(DATE_get_tz_off(), 19800);
        EXPECT_EQ(DATE_get_tz_pm(), -1);
    }
}

TEST_F(DateTest, CurrentTimeTexts) {
    char str[64];
    ASSERT_EQ(DATE_get_current_str(str), 0);
    // regex_match has to cover the whole text, so stray characters before or after it fail as
    // well.
    EXPECT_TRUE(std::regex_match(str, std::regex(R"(\d\d [A-Z]{3} \d\d  \d\d:\d\d:\d\dZ)"))) << str;
    ASSERT_EQ(DATE_get_simple_current_str(str), 0);
    EXPECT_TRUE(std::regex_match(str, std::regex(R"(\d\d-\d\d:\d\dZ)"))) << str;

    long now = 0;
    long t = DATE_get_time(&now);
    EXPECT_EQ(t, now);
    Date d;
    DATE_get_current_gmdate(&d);
    long back = DATE_num_sec(&d);
    // The clock is read twice, and a second may pass in between, so the two times need not be
    // equal.
    EXPECT_LE(std::labs(back - now), 2);
}

}  // namespace
