// Dates and times: the calendar record, seconds and day numbers, month and
// weekday names, the current time and the label time zone.
#ifndef ZOR_DATE_H
#define ZOR_DATE_H

#include <ctime>
#include "foundation.h"

// Names and tables.
char* DATE_month(int month);
char* DATE_month_lower(int month);
char* DATE_month_long(int month);
// Weekday abbreviation "SUN".."SAT" for wday 0..6, otherwise "".
char* DATE_weekday(int wday);
int DATE_decode_month(const char* str);
int DATE_init(Date* date);
int DATE_print(M_type level, Date* date);

// Current time (UTC).
long DATE_get_time(long* secs);
int DATE_get_current_gmdate(Date* date);
int DATE_get_current_str(char* str);
int DATE_print_current(M_type level);
int DATE_get_simple_current_str(char* str);

// Conversions.
long DATE_num_sec(Date* date);
long DATE_num_sec_tm(struct tm* datim);
int DATE_get_gmdate(long* secs, Date* date);
int DATE_get_localdate(long* secs, Date* date);
struct tm* DATE_get_gmtime(long* secs);
struct tm* DATE_get_localtime(long* secs);
Date* DATE_to_struct(int year, int month, int day, int hour, int min);
int DATE_is_leap(int year);
// Whether a date is known, the one test every label and file name made
// from a date goes through: 1 when its year is set and every field that is
// set names a real moment (month 1 to 12, a day the month has, hour 0 to
// 23, minute and second 0 to 59); 0 for NULL, an unset year or a field
// that no calendar has ("2/30/2020", hour 25). Two- and three-digit years
// count by the rules of DATE_num_sec (97 is 1997, 26 is 2026). A date that
// is not known is never written as one.
int DATE_known(const Date* date);
int DATE_date_days(int year, int month, int day);
int DATE_days_date(int days, int* year, int* month, int* day);
int DATE_time_date(int rsecs, int* hour, int* min, int* sec);
int DATE_julian_monday(int year, int julian, int* month, int* day);
int DATE_monday_julian(int year, int month, int day, int* julian);

// Label time zone (dates stay UTC; only labels are shifted).
int DATE_set_TZ(const char* str);
int DATE_get_tz_off();
char* DATE_get_tz_str();
// Clock style of labels: 0 24-hour, 1 12-hour, -1 12-hour with UTC in brackets.
int DATE_get_tz_pm();

// ---- labels and decoding window ----
// Every label writer writes at most DATE_LABEL_LEN bytes (terminator
// included) into `str`; the fixed forms stay well below (about 70).
#define DATE_LABEL_LEN 100
int DATE_make_label(const Date* date, char* str);
int DATE_make_seq(Date* date, char* str);
int DATE_decode_seq(const char* str, Date* date);
int DATE_decode_label(const char* str, Date* date);
char* DATE_fhour_label(char* str, int fhour, int flag);
// Times that are not whole hours (fields of 15, 30 or 90 minutes) are
// coded in minutes, their statistic raised by DATE_MINUTE_STAT: a single
// time as DATE_MINUTE_STAT * 1,000,000 + minutes, a period as (statistic +
// DATE_MINUTE_STAT) * 1,000,000 + start * 1000 + end minute. Such a code
// never equals an hour code, and labels read it in minutes.
constexpr int DATE_MINUTE_STAT = 100;
inline bool DATE_minute_code(int code) { return code != ZOR_MISS && code / 1000000 >= DATE_MINUTE_STAT; }
// A period in minutes whose ends pass 999 (the quarter-hour fields of a
// forecast beyond 16 h 39) is coded as DATE_MINUTE_LONG + statistic *
// 100,000,000 + start * 10,000 + end minute: ends up to 9999 minutes,
// statistics up to 10. It is a minute code as well, and never equals a
// code of the forms above.
constexpr int DATE_MINUTE_LONG = 1000000000;
// The statistic, start and end minute of a minute code; a single time has
// statistic 0 and start 0.
inline void DATE_minute_parts(int code, int* stat, int* start, int* end) {
    if (code >= DATE_MINUTE_LONG) {
        const int rest = code - DATE_MINUTE_LONG;
        *stat = rest / 100000000;
        *start = rest % 100000000 / 10000;
        *end = rest % 10000;
        return;
    }
    *stat = code / 1000000 - DATE_MINUTE_STAT;
    *start = *stat == 0 ? 0 : code % 1000000 / 1000;
    *end = *stat == 0 ? code % 1000000 : code % 1000;
}
// The minute code of a period of statistic stat (1 to 10) from minute
// start to minute end; ZOR_MISS when an end passes 9999 minutes.
inline int DATE_minute_period(int stat, long long start, long long end) {
    if (stat < 1 || stat > 10 || start < 0 || end < 0 || start > 9999 || end > 9999) return ZOR_MISS;
    if (start <= 999 && end <= 999) return static_cast<int>((stat + DATE_MINUTE_STAT) * 1000000LL + start * 1000 + end);
    return static_cast<int>(DATE_MINUTE_LONG + stat * 100000000LL + start * 10000 + end);
}
// The model name of a model number for the two labels below, as the
// variables layer's model table gives it: the layer registers its lookup
// when the library starts (ZOR_init; str holds DATE_MODEL_LEN + 1 bytes;
// NULL when the number has no name). Without one the labels are made
// without a model name, with an error message, and their result is -1.
// Returns 0.
#define DATE_MODEL_LEN 40
using DATE_model_namer = char* (*)(char* str, int model);
int DATE_set_model_namer(DATE_model_namer namer);
int DATE_make_label_for(int fhour, int model, time_t seconds, char* str);
int DATE_make_label_for_time(int fhour, int model, const Date* date, char* str);
int DATE_make_label_for_time_mod(int fhour, const char* model, const Date* date, char* str);
int DATE_make_label_valid_time(int fhour, const Date* date, char* str);
int DATE_format_label(char* str, const char* format, int fhour, const char* model, const Date* date);

// Decoding reference time and window (resource decode_hour).
int DATE_set_datim(const Date* date);
int DATE_get_datim(Date* date);
int DATE_set_range(int pre, int post);
int DATE_chk_range(int date);
// ---- end labels and decoding window ----

#endif
