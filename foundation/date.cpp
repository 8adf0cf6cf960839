// Dates and times: calendar arithmetic on the Date record (always UTC),
// month and weekday names, the current time and the label time zone.
#include "foundation/date.h"
#include "foundation/date_internal.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"

namespace {

// Name tables as text arrays, so that the tables are read-only data.
constexpr char months[][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr char months_lc[][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};
// Ten bytes fit the longest name, September, with its terminator.
constexpr char months_long[][10] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
// Indexed like tm_wday, with Sunday as 0.
constexpr char day_of_week[][4] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Entry m - 1 holds the days before month m and entry 12 the whole year, so the difference of
// neighbours is a month's length: March is 90 - 59 = 31.
const int num_day[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int num_day_leap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

// The label time zone and the record handed out by DATE_to_struct.
struct DateState {
    // Room for a space, a name of up to four characters and the terminator.
    char tz_str[6] = "Z";
    int tz_off = 0;
    // Sign given with the zone: -1 or 1, and 0 until a signed zone has been set.
    int tz_pm = 0;
    Date date_rec = {0, 0, 0, 0, 0, 0, 0, 0};
};

DateState ds;

// Division rounding down, where C++ rounds toward zero: for -1 and 4 the quotient 0 leaves a
// remainder and the signs differ, so the result is -1. leaps_before() needs this for years before
// 1.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Gregorian leap years strictly before year y (counted from year 1, extended
// backwards so that differences are right for any year).
long long leaps_before(long long y) {
    long long p = y - 1;
    return floor_div(p, 4) - floor_div(p, 100) + floor_div(p, 400);
}

// Leap days between 1970-01-01 and the first of the given month.
long long leap_days(long long year, int month) {
    // The year's own leap day counts only from March on. For March 2000 this is 484 - 477 = 7,
    // plus 1, giving 8; for January 2000 it stays 7.
    long long l = leaps_before(year) - leaps_before(1970);
    if (month > 2 && DATE_is_leap(static_cast<int>(year))) ++l;
    return l;
}

const int* month_table(int year) { return DATE_is_leap(year) ? num_day_leap : num_day; }

// Drops const only to fit the char* return types; the tables are constant, so callers must not
// write through the result.
char* as_text(const char* s) { return const_cast<char*>(s); }

}  // namespace

void DATE_reset_module() {
    // The record behind an earlier DATE_to_struct() pointer is cleared as well; the pointer itself
    // stays valid.
    ds = DateState{};
}

// ---- names and tables ----

char* DATE_month(int month) { return (month >= 1 && month <= 12) ? as_text(months[month - 1]) : as_text(""); }

char* DATE_month_lower(int month) {
    return (month >= 1 && month <= 12) ? as_text(months_lc[month - 1]) : as_text("");
}

char* DATE_month_long(int month) {
    return (month >= 1 && month <= 12) ? as_text(months_long[month - 1]) : as_text("");
}

char* DATE_weekday(int wday) { return (wday >= 0 && wday <= 6) ? as_text(day_of_week[wday]) : as_text(""); }

// Decides by as few letters as tell the months apart and gives 0 for no match; the rest of the
// text is not checked.
int DATE_decode_month(const char* str) {
    if (str == nullptr || str[0] == '\0') return 0;
    char c0 = str[0];
    char c1 = str[1];
    // The third character is read only if the second is not the terminator, so a one-letter string
    // is not overrun.
    char c2 = (c1 != '\0') ? str[2] : '\0';
    // Compares the first and third letters, both upper case or both lower case; the third is what
    // separates JUN from JUL, MAR from MAY and APR from AUG.
    auto pair = [&](char up, char up3) {
        char lo = static_cast<char>(up - 'A' + 'a');
        char lo3 = static_cast<char>(up3 - 'A' + 'a');
        return (c0 == up && c2 == up3) || (c0 == lo && c2 == lo3);
    };
    if (c0 == 'F' || c0 == 'f') return 2;
    if (c0 == 'S' || c0 == 's') return 9;
    if (c0 == 'O' || c0 == 'o') return 10;
    if (c0 == 'N' || c0 == 'n') return 11;
    if (c0 == 'D' || c0 == 'd') return 12;
    // Must come before the J..N test below, which JAN would also match and be taken for June.
    if ((c0 == 'J' && c1 == 'A') || (c0 == 'j' && c1 == 'a')) return 1;
    if (pair('J', 'N')) return 6;
    if (pair('J', 'L')) return 7;
    if (pair('M', 'R')) return 3;
    if (pair('M', 'Y')) return 5;
    if (pair('A', 'R')) return 4;
    if (pair('A', 'G')) return 8;
    return 0;
}

int DATE_init(Date* date) {
    if (date == nullptr) return -1;
    date->year = date->month = date->day = date->jday = date->wday = ZOR_MISS;
    date->hour = date->min = date->sec = ZOR_MISS;
    return 0;
}

int DATE_print(M_type level, Date* date) {
    if (date == nullptr) return -1;
    MESS_print(level, "%d/%d/%d %2.2d:%2.2d:%2.2d\n", date->year, date->month, date->day, date->hour, date->min,
               date->sec);
    return 0;
}

// ---- current time ----

long DATE_get_time(long* secs) {
    long now = static_cast<long>(std::time(nullptr));
    if (secs != nullptr) *secs = now;
    return now;
}

int DATE_get_current_gmdate(Date* date) { return DATE_get_gmdate(nullptr, date); }

int DATE_get_current_str(char* str) {
    if (str == nullptr) return -1;
    Date d;
    // Leaving here matters: a failed conversion sets the month to ZOR_MISS, which must not index
    // the month table.
    if (DATE_get_gmdate(nullptr, &d) != 0) {
        str[0] = '\0';
        return -1;
    }
    // Writes 20 characters such as "26 MAR 05  07:08:09Z", so the caller must provide at least 21
    // bytes.
    std::sprintf(str, "%2.2d %s %2.2d  %2.2d:%2.2d:%2.2dZ", d.year % 100, months[d.month - 1], d.day, d.hour, d.min,
                 d.sec);
    return 0;
}

int DATE_print_current(M_type level) {
    char str[40];
    DATE_get_current_str(str);
    MESS_print(level, "%s", str);
    return 0;
}

int DATE_get_simple_current_str(char* str) {
    if (str == nullptr) return -1;
    Date d;
    if (DATE_get_gmdate(nullptr, &d) != 0) {
        str[0] = '\0';
        return -1;
    }
    // The form is "05-07:08Z", which needs 10 bytes with the terminator.
    std::sprintf(str, "%2.2d-%2.2d:%2.2dZ", d.day, d.hour, d.min);
    return 0;
}

// ---- conversions ----

long DATE_num_sec(Date* date) {
    if (date == nullptr) return ZOR_MISS;
    // The corrections are written back into the caller's record. Years 0 to 49 become 2000 to 2049
    // and 50 to 199 gain 1900, so 26 and 126 both give 2026; a negative year becomes 1980.
    if (date->year < 0) date->year = 1980;
    if (date->year < 50) date->year += 2000;
    if (date->year < 200) date->year += 1900;
    // The month must be within 1 to 12 before it indexes num_day below.
    if (date->month < 1 || date->month > 12) date->month = 1;
    if (date->day < 0 || date->day > 31) date->day = 1;
    if (date->hour < 0 || date->hour > 23) date->hour = 0;
    if (date->min < 0 || date->min > 59) date->min = 0;
    if (date->sec < 0 || date->sec > 59) date->sec = 0;

    long long year = date->year;
    // The long long factors keep the sum from overflowing int, which the year term alone would do
    // from 2039 on. For 2000-03-01 00:00 the days are 0 + 59 + 8 + 30 * 365 = 11017, giving
    // 951868800 seconds.
    long long secs = date->sec + 60LL * date->min + 3600LL * date->hour + 86400LL * (date->day - 1) +
                     86400LL * num_day[date->month - 1] + 86400LL * leap_days(year, date->month) +
                     31536000LL * (year - 1970);
    return static_cast<long>(secs);
}

long DATE_num_sec_tm(struct tm* datim) {
    if (datim == nullptr) return ZOR_MISS;
    Date d;
    DATE_init(&d);
    // tm_year counts from 1900; DATE_num_sec() adds the 1900 back for values from 50 to 199, so
    // 126 becomes 2026.
    d.year = datim->tm_year;
    d.month = datim->tm_mon + 1;
    d.day = datim->tm_mday;
    d.hour = datim->tm_hour;
    d.min = datim->tm_min;
    d.sec = datim->tm_sec;
    return DATE_num_sec(&d);
}

namespace {

void fill_from_tm(const struct tm& t, Date* date) {
    date->year = t.tm_year + 1900;
    date->month = t.tm_mon + 1;
    date->day = t.tm_mday;
    // tm_yday counts from 0 but jday from 1, so 1 January is 1.
    date->jday = t.tm_yday + 1;
    date->wday = t.tm_wday;
    date->hour = t.tm_hour;
    date->min = t.tm_min;
    date->sec = t.tm_sec;
}

// The time of *secs, or the clock without secs.
time_t time_of(const long* secs) { return secs != nullptr ? static_cast<time_t>(*secs) : std::time(nullptr); }

// The date of *secs (the clock without secs) broken down by `convert`
// (UTC or local time); an unset date and -1 when it cannot be.
int date_of(const long* secs, Date* date, struct tm* (*convert)(const time_t*, struct tm*)) {
    if (date == nullptr) return -1;
    time_t t = time_of(secs);
    struct tm tmv;
    // The conversion returns null when the year does not fit struct tm, and tmv must not be read
    // then.
    if (convert(&t, &tmv) == nullptr) {
        DATE_init(date);
        return -1;
    }
    fill_from_tm(tmv, date);
    return 0;
}

}  // namespace

int DATE_get_gmdate(long* secs, Date* date) { return date_of(secs, date, gmtime_r); }

int DATE_get_localdate(long* secs, Date* date) { return date_of(secs, date, localtime_r); }

struct tm* DATE_get_gmtime(long* secs) {
    time_t t = time_of(secs);
    // The result lies in the C library's static storage, which a later gmtime() or localtime()
    // call may overwrite.
    return std::gmtime(&t);
}

struct tm* DATE_get_localtime(long* secs) {
    time_t t = time_of(secs);
    return std::localtime(&t);
}

// Returns the same shared record on each call, so a caller needing two dates must copy the first.
// jday and wday are not set here.
Date* DATE_to_struct(int year, int month, int day, int hour, int min) {
    ds.date_rec.year = year;
    ds.date_rec.month = month;
    ds.date_rec.day = day;
    ds.date_rec.hour = hour;
    ds.date_rec.min = min;
    ds.date_rec.sec = 0;
    return &ds.date_rec;
}

// The result is exactly 1 or 0 because callers add it to day counts. 2000 is a leap year, 1900 is
// not.
int DATE_is_leap(int year) { return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0; }

// Only the year is required: other fields may be ZOR_MISS, but one that is set must be in range.
int DATE_known(const Date* date) {
    if (date == nullptr || date->year == ZOR_MISS || date->year < 0) return 0;
    auto in = [](int v, int lo, int hi) { return v == ZOR_MISS || (v >= lo && v <= hi); };
    if (!in(date->month, 1, 12) || !in(date->hour, 0, 23) || !in(date->min, 0, 59) || !in(date->sec, 0, 59)) return 0;
    if (date->day == ZOR_MISS) return 1;
    // Without a month the day can only be checked against the longest month.
    int last = 31;
    if (date->month != ZOR_MISS) {
        // Widens short years as DATE_num_sec() does, but leaves the record alone. Year 100 means
        // 2000, whose February has 29 days, though 100 itself is no leap year.
        const int year = date->year < 50 ? date->year + 2000 : date->year < 200 ? date->year + 1900 : date->year;
        last = num_day[date->month] - num_day[date->month - 1] + (date->month == 2 ? DATE_is_leap(year) : 0);
    }
    return date->day >= 1 && date->day <= last ? 1 : 0;
}

// Day numbers start at 1 for 1970-01-01, not 0; 2000-03-01 is 1 + 59 + 8 + 10950 = 11018.
int DATE_date_days(int year, int month, int day) {
    long long months_days = (month >= 1 && month <= 12) ? num_day[month - 1] : 0;
    long long days = day + months_days + leap_days(year, month) + 365LL * (year - 1970LL);
    return static_cast<int>(days);
}

// Inverse of DATE_date_days(). Day 0 steps back to 1969 and becomes day 365, which is 31 December.
int DATE_days_date(int days, int* year, int* month, int* day) {
    int y = 1970;
    // Day numbers below 1 lie before 1970: walk back whole years first.
    while (days < 1) {
        --y;
        days += 365 + DATE_is_leap(y);
    }
    // Strictly greater, since day 365 or 366 is still the year's last day; day 366 from 1970
    // leaves 1 and gives 1 January 1971.
    while (days > 365 + DATE_is_leap(y)) {
        days -= 365 + DATE_is_leap(y);
        ++y;
    }
    const int* table = month_table(y);
    // Stops at the first month whose closing total reaches the day: day 60 is 29 February in a
    // leap year and 1 March otherwise.
    int m = 1;
    while (m < 12 && days > table[m]) ++m;
    if (year != nullptr) *year = y;
    if (month != nullptr) *month = m;
    if (day != nullptr) *day = days - table[m - 1];
    return 0;
}

// Splits 3725 into 1, 2 and 5. Hours are not wrapped at 24, and a negative count goes unchanged
// into sec with hour and min 0.
int DATE_time_date(int rsecs, int* hour, int* min, int* sec) {
    int h = 0;
    int m = 0;
    if (rsecs > 0) {
        h = rsecs / 3600;
        rsecs -= h * 3600;
        m = rsecs / 60;
        rsecs -= m * 60;
    }
    if (hour != nullptr) *hour = h;
    if (min != nullptr) *min = m;
    if (sec != nullptr) *sec = rsecs;
    return 1;
}

int DATE_julian_monday(int year, int julian, int* month, int* day) {
    int leap = DATE_is_leap(year);
    int max = 365 + leap;
    if (julian < 1) julian = 1;
    // Clamping keeps the day inside the year: 366 in an ordinary year gives 31 December.
    if (julian > max) julian = max;
    const int* table = leap ? num_day_leap : num_day;
    int m = 1;
    while (m < 12 && julian > table[m]) ++m;
    if (month != nullptr) *month = m;
    if (day != nullptr) *day = julian - table[m - 1];
    return 0;
}

int DATE_monday_julian(int year, int month, int day, int* julian) {
    // The month is clamped because it indexes the table; the day is added as given. 1 March 2024
    // gives 60 + 1 = 61.
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (julian != nullptr) *julian = month_table(year)[month - 1] + day;
    return 0;
}

// ---- label time zone ----

int DATE_set_TZ(const char* str) {
    if (str == nullptr) return -1;
    const char* p = str;
    // A zone without a sign keeps the sign set before.
    int pm = ds.tz_pm;
    if (*p == '-') {
        pm = -1;
        ++p;
    } else if (*p == '+') {
        pm = 1;
        ++p;
    }
    char name[5] = "";
    float hours = 0.0f;
    // Both parts must be read: "-EST:5" leaves EST and 5, while a name of more than four
    // characters fails at the colon.
    if (std::sscanf(p, "%4[^:]:%f", name, &hours) != 2) {
        // The previous zone stays in force.
        MESS_print(M_WARN, "Unknown time zone: %s (expected NAME:hours)\n", str);
        return -1;
    }
    // Offsets beyond a day (or not a number) fit no zone and would not fit
    // the offset in seconds either.
    if (!(hours >= -24.0f && hours <= 24.0f)) {
        MESS_print(M_WARN, "Time zone offset out of range: %s (at most 24 hours)\n", str);
        return -1;
    }
    // The state changes only from here on, after both checks, so a rejected string leaves the zone
    // whole.
    std::snprintf(ds.tz_str, sizeof(ds.tz_str), " %s", name);
    ds.tz_pm = pm;
    // Any fraction of a second is cut off; 5.5 hours give 19800. A leading minus is not applied
    // here but kept in tz_pm.
    ds.tz_off = static_cast<int>(3600.0f * hours);
    return 0;
}

int DATE_get_tz_off() { return ds.tz_off; }

// Points into the shared state, so the text changes with the next DATE_set_TZ() or reset.
char* DATE_get_tz_str() { return ds.tz_str; }

int DATE_get_tz_pm() { return ds.tz_pm; }

// ---- labels and decoding window: see date_label.cpp ----

ZOR_RESET_REGISTER(107, DATE_reset_module)
