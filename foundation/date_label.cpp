// Date and forecast-time labels, and the decoding reference time with its
// window.
//
// Labels are written in the label time zone of the date module: a moment is
// shifted by the zone offset before it is broken down, and the clock style
// chooses 24-hour ("12Z"), 12-hour ("7 AM EST") or 12-hour with the UTC time
// in brackets ("7 AM EST [12Z]"). Every writer builds its text in a
// std::string and copies at most DATE_LABEL_LEN - 1 characters out.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/date_label_internal.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"

namespace {

// The model table's lookup, registered by the layer that owns the table.
DATE_model_namer model_namer = nullptr;

// The name of model number `model` into `name` (DATE_MODEL_LEN + 1 bytes);
// empty when there is none. false, with an error message for `fn`, when no
// lookup is registered (the library was not started).
bool model_name(char* name, int model, const char* fn)
{
    name[0] = '\0';
    if (model_namer == nullptr) {
        MESS_not_initialised(fn);
        return false;
    }
    if (!model_namer(name, model)) name[0] = '\0';
    return true;
}

constexpr size_t kModelMax = 9;  // model names are used up to 9 characters

// ---- decoding reference and window ----
// The reference date of decoding and the window of report times around
// it: `min_pre` to `min_post` minutes from the reference.
struct DecodeWindow {
    Date file_date = {0, 0, 0, 0, 0, 0, 0, 0};
    long long base_sec = 0;
    long long begin_sec = 0;
    long long end_sec = 0;
    int min_pre = -15;
    int min_post = 10;
};

DecodeWindow win;

// ---- small text helpers ----

int put(char* str, const std::string& text)
{
    if (text.size() >= static_cast<size_t>(DATE_LABEL_LEN))
        MESS_print(M_WARN_C, "Date label cut to %d characters: %.40s...\n", DATE_LABEL_LEN - 1, text.c_str());
    zor_strlcpy(str, text.c_str(), DATE_LABEL_LEN);
    return 0;
}

std::string model_text(const char* model)
{
    if (!model) return "";
    std::string m(model);
    if (m.size() > kModelMax) m.resize(kModelMax);
    return m;
}

// Field cleaning of the label writers.
void clean_date(Date& d)
{
    if (d.year < 0) d.year = 1980;
    if (d.month < 1 || d.month > 12) d.month = 1;
    if (d.day < 0 || d.day > 31) d.day = 1;
    if (d.hour < 0 || d.hour > 23) d.hour = 0;
    if (d.min < 0 || d.min > 59) d.min = 0;
}

int yy(int year) { return ((year % 100) + 100) % 100; }

// Hour text of a label hour; `minute_form` adds the minute. `pad` writes the
// 24-hour form with two digits ("06Z") rather than "%d" ("6Z").
std::string hour_text(int hour, int min, bool minute_form, bool pad, int utc_hour, int utc_min)
{
    const char* tz = DATE_get_tz_str();
    const int pm = DATE_get_tz_pm();
    std::string out;
    if (pm == 0) {
        if (minute_form)
            zor_appendf(out, "%2.2d%2.2d%s", hour, min, tz);
        else
            zor_appendf(out, pad ? "%2.2d%s" : "%d%s", hour, tz);
        return out;
    }
    const char* half = hour >= 12 ? "PM" : "AM";
    int h12 = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    if (minute_form)
        zor_appendf(out, "%d:%2.2d %s%s", h12, min, half, tz);
    else
        zor_appendf(out, "%d %s%s", h12, half, tz);
    if (pm == -1) {
        if (minute_form)
            zor_appendf(out, " [%2.2d%2.2dZ]", utc_hour, utc_min);
        else
            zor_appendf(out, " [%2.2dZ]", utc_hour);
    }
    return out;
}

// Breakdown of a moment in the label zone, with the UTC hour and minute of
// the moment for the bracket. `shift` false labels the moment as it is.
struct LabelTime {
    Date local;
    int utc_hour;
    int utc_min;
};

LabelTime label_time(long long secs, bool shift)
{
    LabelTime lt;
    long s = static_cast<long>(secs);
    Date utc;
    DATE_get_gmdate(&s, &utc);
    lt.utc_hour = utc.hour;
    lt.utc_min = utc.min;
    if (shift && DATE_get_tz_off() != 0) {
        long t = static_cast<long>(secs + DATE_get_tz_off());
        DATE_get_gmdate(&t, &lt.local);
    } else {
        lt.local = utc;
    }
    return lt;
}

// The time-code split of forecast labels; `minutes` when the code counts
// minutes (DATE_minute_code).
struct TimeCode {
    int t1, t2, t3, t4;
    bool minutes = false;
};

TimeCode split_code(int code)
{
    TimeCode tc;
    if (DATE_minute_code(code)) {
        tc.minutes = true;
        DATE_minute_parts(code, &tc.t1, &tc.t2, &tc.t3);
    } else if (code == ZOR_MISS) {
        tc.t1 = 0;
        tc.t2 = 0;
        tc.t3 = ZOR_MISS;
    } else {
        tc.t1 = code / 1000000;
        tc.t2 = (code % 1000000) / 1000;
        tc.t3 = code % 1000;
        if (tc.t2 == 900 || tc.t2 == 800) tc.t2 = 0;
        if (tc.t3 == 900 || tc.t3 == 800) tc.t3 = 0;
    }
    tc.t4 = tc.t1 > 5 ? tc.t2 : tc.t3;
    return tc;
}

std::string fhour_text(int fhour, int flag)
{
    std::string out;
    if (fhour > 900) {
        zor_appendf(out, "%d month", fhour - 900);
    } else if (fhour > 800) {
        zor_appendf(out, "%d day", fhour - 800);
    } else if (flag != 0 && (fhour == 12 || fhour == 24 || fhour == 36 || fhour == 48 || fhour == 60)) {
        static const char* const days[] = {"0.5 day", "1 day", "1.5 day", "2 day", "2.5 day"};
        out = days[fhour / 12 - 1];
    } else if (fhour > 60 && fhour % 24 == 0) {
        zor_appendf(out, "%d day", fhour / 24);
    } else if (fhour > 60 && fhour % 24 == 12) {
        zor_appendf(out, "%d.5 day", fhour / 24);
    } else if (fhour != 0 && fhour != ZOR_MISS) {
        zor_appendf(out, "%d hour", fhour);
    }
    return out;
}

// The forecast period text of a split code: minutes below the hour
// ("45 minute"), hours and minutes beyond ("1 h 30"), else the hour forms.
std::string time_text(const TimeCode& tc, int flag)
{
    if (!tc.minutes) return fhour_text(tc.t4, flag);
    if (tc.t4 == 0) return "";
    if (tc.t4 < 60) return zor_format("%d minute", tc.t4);
    return zor_format("%d h %2.2d", tc.t4 / 60, tc.t4 % 60);
}

// Whether a date has every field a shift in time needs. Dates without an
// hour (or day or month) are labelled as they are: a month label must not
// turn into the last day of the month before.
bool shiftable(const Date& d) { return d.month != ZOR_MISS && d.day != ZOR_MISS && d.hour != ZOR_MISS; }

std::string date_label(const Date& in)
{
    Date d = in;
    int utc_hour = d.hour, utc_min = d.min;
    if (DATE_get_tz_off() != 0 && shiftable(d)) {
        long secs = DATE_num_sec(&d);
        LabelTime lt = label_time(secs, true);
        d = lt.local;
        utc_hour = lt.utc_hour;
        utc_min = lt.utc_min;
    }
    const bool month_unset = d.month == ZOR_MISS, day_unset = d.day == ZOR_MISS;
    const bool hour_unset = d.hour == ZOR_MISS, min_unset = d.min == ZOR_MISS;
    clean_date(d);
    if (utc_hour < 0 || utc_hour > 23) utc_hour = 0;
    if (utc_min < 0 || utc_min > 59) utc_min = 0;

    std::string out;
    if (month_unset) {
        zor_appendf(out, "%2.2d", yy(d.year));
    } else if (day_unset) {
        zor_appendf(out, "%3s %2.2d", DATE_month(d.month), yy(d.year));
    } else if (hour_unset) {
        zor_appendf(out, "%2d %3s %2.2d", d.day, DATE_month(d.month), yy(d.year));
    } else {
        std::string ht = hour_text(d.hour, d.min, !min_unset, true, utc_hour, utc_min);
        zor_appendf(out, "%s %2d %3s %2.2d", ht.c_str(), d.day, DATE_month(d.month), yy(d.year));
    }
    return out;
}

// Copy of a base date cleaned for the forecast writers.
Date forecast_base(const Date* date)
{
    Date d;
    if (date)
        d = *date;
    else
        DATE_init(&d);
    if (d.hour != ZOR_MISS && (d.hour < 0 || d.hour > 23)) d.hour = 0;
    if (d.day < 1 || d.day > 31) d.day = 1;
    if (d.month < 1 || d.month > 12) d.month = 1;
    if (d.year < 0) d.year = 1980;
    return d;
}

long long base_seconds(Date d)
{
    if (d.min == ZOR_MISS) d.min = 0;
    if (d.hour == ZOR_MISS) d.hour = 0;
    return DATE_num_sec(&d);
}

// The valid moment of end hour t3 from a base moment: 801 to 899 are days
// and 901 to 999 months after it (a month keeps the day of the month, or
// the month's last day when it has fewer), other values hours; the unset
// code adds nothing.
long long valid_seconds(long long base, int t3)
{
    if (t3 == ZOR_MISS) return base;
    if (t3 > 800 && t3 < 900) return base + 86400LL * (t3 - 800);
    if (t3 > 900 && t3 < 1000) {
        long s = static_cast<long>(base);
        Date d;
        DATE_get_gmdate(&s, &d);
        const int months = d.month - 1 + (t3 - 900);
        d.year += months / 12;
        d.month = months % 12 + 1;
        static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int last = kDays[d.month - 1] + (d.month == 2 && DATE_is_leap(d.year) ? 1 : 0);
        if (d.day > last) d.day = last;
        return DATE_num_sec(&d);
    }
    return base + 3600LL * t3;
}

// The same for an end of a split code: minutes for a code in minutes.
long long valid_seconds(long long base, const TimeCode& tc, int t3)
{
    return tc.minutes ? base + 60LL * t3 : valid_seconds(base, t3);
}

// ---- decoding window helpers ----

// Resolves a step value -(100 * OO + SS) against a reference value: the
// largest multiple of SS not above the reference, plus OO. A step of 0 has
// no multiple: it is ignored with a warning and the reference kept.
int resolve_step(int value, int ref)
{
    // Negated in 64 bits: the most negative int has no int opposite.
    long long v = -static_cast<long long>(value);
    int oo = static_cast<int>(v / 100), ss = static_cast<int>(v % 100);
    if (ss == 0) {
        MESS_print(M_WARN_C, "Decoding step %d has no interval: ignored\n", value);
        return ref;
    }
    return (ref / ss) * ss + oo;
}

bool starts_cu(const char* s) { return strnicmp(s, "cu", 2) == 0 && std::strlen(s) >= 2; }

}  // namespace

void DATE_label_reset_module()
{
    win = DecodeWindow{};
}

// ---- date labels ----

// A date that is not known (DATE_known) gets no label: an empty text,
// never the first values of its fields.
int DATE_make_label(const Date* date, char* str)
{
    if (!str) return -1;
    if (!DATE_known(date)) return put(str, "");
    return put(str, date_label(*date));
}

int DATE_make_seq(Date* date, char* str)
{
    if (!str) return -1;
    if (!DATE_known(date)) {
        str[0] = '\0';
        return -1;
    }
    clean_date(*date);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4.4d%2.2d%2.2d%2.2d%2.2d", date->year, date->month, date->day, date->hour,
                  date->min);
    return put(str, buf);
}

int DATE_decode_seq(const char* str, Date* date)
{
    if (!str || !date) return -1;
    int* fields[5] = {&date->year, &date->month, &date->day, &date->hour, &date->min};
    int v[5];
    int n = std::sscanf(str, "%4d%2d%2d%2d%2d", &v[0], &v[1], &v[2], &v[3], &v[4]);
    for (int i = 0; i < n && i < 5; ++i) *fields[i] = v[i];
    return 0;
}

int DATE_decode_label(const char* str, Date* date)
{
    if (!date) return -1;
    DATE_init(date);
    if (!str) return 0;
    const size_t len = std::strlen(str);
    int hour = ZOR_MISS, min = ZOR_MISS, sec = ZOR_MISS, day = ZOR_MISS, year = ZOR_MISS;
    char mon[4] = "";
    bool found = false;

    if (std::sscanf(str, "%2dZ %2d %3s %2d", &hour, &day, mon, &year) == 4) {
        found = true;
    }
    if (!found && len >= 15) {
        const char* p = str + len - 15;
        if (std::sscanf(p, "%2d%2dZ %2d %3s %2d", &hour, &min, &day, mon, &year) == 5) {
            found = true;
            if (p[0] == ' ') std::sscanf(p, "%1d%2d", &hour, &min);  // three-digit time " 930Z"
        }
    }
    if (!found && len >= 19) {
        if (std::sscanf(str + len - 19, "%2d:%2d:%2dZ %2d %3s %2d", &hour, &min, &sec, &day, mon, &year) == 6)
            found = true;
    }
    if (!found && len >= 13) {
        min = sec = ZOR_MISS;
        if (std::sscanf(str + len - 13, "%2dZ %2d %3s %2d", &hour, &day, mon, &year) == 4) found = true;
    }
    if (!found) return 0;

    if (year <= 49) year += 2000;
    if (year <= 199) year += 1900;
    date->year = year;
    date->month = DATE_decode_month(mon);
    date->day = day;
    date->hour = hour;
    date->min = found ? min : ZOR_MISS;
    date->sec = sec;
    return 0;
}

char* DATE_fhour_label(char* str, int fhour, int flag)
{
    if (!str) return nullptr;
    put(str, fhour_text(fhour, flag));
    return str;
}

// ---- forecast labels ----

int DATE_make_label_for_time_mod(int fhour, const char* model, const Date* date, char* str)
{
    if (!str) return -1;
    const TimeCode tc = split_code(fhour);
    // Without a known base date the label is the period (in hours) and the
    // model only, as from a base time of 0 seconds.
    const bool hour_unset = DATE_known(date) && date->hour == ZOR_MISS;
    const std::string name = model_text(model);
    const bool has_model = !name.empty();

    std::string out = time_text(tc, hour_unset ? 1 : 0);
    if (tc.t4 != 0 && tc.t4 != ZOR_MISS) out += " ";
    out += name;
    if (!DATE_known(date)) {
        if (tc.t1 == 0 && (tc.t4 == 0 || tc.t4 == ZOR_MISS)) out += has_model ? " analysis" : "Analysis";
        put(str, out);
        return -1;
    }

    Date d = forecast_base(date);
    if (tc.t1 == 0 && (tc.t4 == 0 || tc.t4 == ZOR_MISS)) {
        out += has_model ? " analysis for " : "Analysis for ";
        out += date_label(d);
        return put(str, out);
    }
    const bool analysis_valid = tc.t2 > 0 && tc.t3 == 0;
    if (analysis_valid)
        out += has_model ? " analysis valid" : "Analysis valid";
    else
        out += " valid";

    long long secs = valid_seconds(base_seconds(d), tc, analysis_valid ? 0 : tc.t3);
    LabelTime lt = label_time(secs, !hour_unset);
    const Date& v = lt.local;
    if (hour_unset) {
        if (analysis_valid)
            zor_appendf(out, " %2d %3s %2d", v.day, DATE_month(v.month), yy(v.year));
        else
            zor_appendf(out, " %3s %2d %3s %2d", DATE_weekday(v.wday), v.day, DATE_month(v.month), yy(v.year));
    } else {
        std::string ht = hour_text(v.hour, v.min, tc.minutes, false, lt.utc_hour, lt.utc_min);
        if (analysis_valid)
            zor_appendf(out, " %s %2d %3s %2.2d", ht.c_str(), v.day, DATE_month(v.month), yy(v.year));
        else
            zor_appendf(out, " %s %3s %2d %3s %2.2d", ht.c_str(), DATE_weekday(v.wday), v.day, DATE_month(v.month),
                    yy(v.year));
    }
    return put(str, out);
}

int DATE_set_model_namer(DATE_model_namer namer)
{
    model_namer = namer;
    return 0;
}

int DATE_make_label_for_time(int fhour, int model, const Date* date, char* str)
{
    char name[DATE_MODEL_LEN + 1] = "";
    const bool named = model_name(name, model, "DATE_make_label_for_time");
    const int rc = DATE_make_label_for_time_mod(fhour, name, date, str);
    return named ? rc : -1;
}

int DATE_make_label_for(int fhour, int model, time_t seconds, char* str)
{
    if (!str) return -1;
    const TimeCode tc = split_code(fhour);
    char name[DATE_MODEL_LEN + 1] = "";
    const bool named = model_name(name, model, "DATE_make_label_for");

    std::string out = time_text(tc, 0);
    if (tc.t4 != 0 && tc.t4 != ZOR_MISS) out += " ";
    out += model_text(name);

    if (seconds == 0) {
        if (tc.t4 == 0) out += " analysis";
        put(str, out);
        return -1;
    }
    bool forecast = false;
    if (tc.t2 > 5 && tc.t3 == 0) {
        out += " analysis valid";
    } else if (tc.t4 == 0) {
        out += " analysis for";
    } else {
        out += " valid";
        forecast = true;
    }
    long long secs = valid_seconds(static_cast<long long>(seconds), tc, tc.t3);
    LabelTime lt = label_time(secs, true);
    const Date& v = lt.local;
    std::string ht = hour_text(v.hour, v.min, tc.minutes, true, lt.utc_hour, lt.utc_min);
    if (forecast)
        zor_appendf(out, " %s %3s %2d %3s %2.2d", ht.c_str(), DATE_weekday(v.wday), v.day, DATE_month(v.month),
                yy(v.year));
    else
        zor_appendf(out, " %s %2d %3s %2.2d", ht.c_str(), v.day, DATE_month(v.month), yy(v.year));
    const int rc = put(str, out);
    return named ? rc : -1;
}

int DATE_make_label_valid_time(int fhour, const Date* date, char* str)
{
    if (!str) return -1;
    if (!DATE_known(date)) {
        put(str, "");
        return -1;
    }
    const TimeCode tc = split_code(fhour);
    const bool hour_unset = date->hour == ZOR_MISS;
    Date d = forecast_base(date);
    long long secs = valid_seconds(base_seconds(d), tc, tc.t3);
    LabelTime lt = label_time(secs, !hour_unset);
    const Date& v = lt.local;
    std::string out;
    if (hour_unset) {
        zor_appendf(out, "%3s %2d %3s %2.2d", DATE_weekday(v.wday), v.day, DATE_month(v.month), yy(v.year));
    } else {
        std::string ht = hour_text(v.hour, v.min, tc.minutes, false, lt.utc_hour, lt.utc_min);
        zor_appendf(out, "%s %3s %2d %3s %2.2d", ht.c_str(), DATE_weekday(v.wday), v.day, DATE_month(v.month),
                yy(v.year));
    }
    return put(str, out);
}

int DATE_format_label(char* str, const char* format, int fhour, const char* model, const Date* date)
{
    if (!str || !format) return -1;
    // A date that is not known writes the fillers of unset fields.
    Date d;
    if (DATE_known(date))
        d = *date;
    else
        DATE_init(&d);
    const TimeCode tc = split_code(fhour);
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (!*p) break;  // a lone '%' at the end is dropped
        switch (*p) {
        case 'F':
            out += time_text(tc, d.hour == ZOR_MISS ? 1 : 0);
            break;
        case 'f':
            zor_appendf(out, "%d", fhour);
            break;
        case 'x':
            if (model) out += model;
            break;
        // Unset or impossible fields write fillers of the field's width.
        case 'y':
            if (d.year >= 0)
                zor_appendf(out, "%2.2d", d.year % 100);
            else
                out += "--";
            break;
        case 'm':
            if (d.month >= 1 && d.month <= 12)
                zor_appendf(out, "%2.2d", d.month);
            else
                out += "--";
            break;
        case 'M':
            if (d.month >= 1 && d.month <= 12)
                zor_appendf(out, "%3.3s", DATE_month(d.month));
            else
                out += "---";
            break;
        case 'd':
            if (d.day >= 1 && d.day <= 31)
                zor_appendf(out, "%2.2d", d.day);
            else
                out += "--";
            break;
        case 'h':
            if (d.hour >= 0 && d.hour <= 23) zor_appendf(out, "%2.2d", d.hour);
            break;
        case 'n':
            if (d.min >= 0 && d.min <= 59) zor_appendf(out, "%2.2d", d.min);
            break;
        default:
            // A '%' before any other character is dropped; that character is
            // read again as ordinary text, so a second '%' starts an escape.
            --p;
            break;
        }
    }
    return put(str, out);
}

// ---- decoding reference and window ----

int DATE_set_range(int pre, int post)
{
    win.min_pre = pre;
    win.min_post = post;
    return 0;
}

int DATE_get_datim(Date* date)
{
    if (!date) return -1;
    *date = win.file_date;
    return 0;
}

namespace {

// The forms of the resource decode_hour: "H:M[-P[+Q]]", "H[-P[+Q]]",
// ":-P+Q", "cu:cu[-P+Q]", "cu[-P+Q]", "cu-N[-P+Q]", "cu:M[-P+Q]".
// LEFT: a form followed by text it does not hold ("1e9", "12abc").
enum Kind { NONE, HM, HM_P, HM_PQ, H, H_P, H_PQ, PQ, CUCU, CUCU_PQ, CU, CU_PQ, CU_N, CU_N_PQ, CUM, CUM_PQ, BAD, LEFT };

// A decode_hour text read: its form and numbers, and for LEFT where the
// text left over begins.
struct DecodeHour {
    Kind kind = NONE;
    int a = 0, b = 0, c = 0, e = 0;
    int left = 0;
};

// Where the first `count` numbers of the scan form `form` end in `text`
// (the form read up to its count-th "%d"); -1 when they are not there.
int end_of(const char* text, const char* form, int count) {
    std::string f;
    int seen = 0;
    for (const char* p = form; *p != '\0';) {
        if (p[0] == '%' && p[1] == 'd') {
            f += "%*d";
            p += 2;
            if (++seen == count) break;
        } else {
            f += *p++;
        }
    }
    f += "%n";
    int pos = -1;
    std::sscanf(text, f.c_str(), &pos);
    return pos;
}

// The end of what the form of dh read from res (-1: not known).
int form_end(const DecodeHour& dh, const char* res) {
    auto after = [](int offset, int pos) { return pos < 0 ? -1 : offset + pos; };
    switch (dh.kind) {
        case HM: return end_of(res, "%d:%d-%d+%d", 2);
        case HM_P: return end_of(res, "%d:%d-%d+%d", 3);
        case HM_PQ: return end_of(res, "%d:%d-%d+%d", 4);
        case H: return end_of(res, "%d-%d+%d", 1);
        case H_P: return end_of(res, "%d-%d+%d", 2);
        case H_PQ: return end_of(res, "%d-%d+%d", 3);
        case PQ: return end_of(res, ":-%d+%d", 2);
        case CUCU: return 5;
        case CUCU_PQ: return after(5, end_of(res + 5, "-%d+%d", 2));
        case CU: return 2;
        case CU_PQ: return after(2, end_of(res + 2, "-%d+%d", 2));
        case CU_N: return after(2, end_of(res + 2, "-%d-%d+%d", 1));
        case CU_N_PQ: return after(2, end_of(res + 2, "-%d-%d+%d", 3));
        case CUM: return after(2, end_of(res + 2, ":%d-%d+%d", 1));
        case CUM_PQ: return after(2, end_of(res + 2, ":%d-%d+%d", 3));
        default: return -1;
    }
}

DecodeHour parse_decode_hour(const char* res) {
    DecodeHour dh;
    Kind& kind = dh.kind;
    int &a = dh.a, &b = dh.b, &c = dh.c, &e = dh.e;
    int n;
    if ((n = std::sscanf(res, "%d:%d-%d+%d", &a, &b, &c, &e)) >= 2) {
        kind = n == 2 ? HM : n == 3 ? HM_P : HM_PQ;
    } else if ((n = std::sscanf(res, "%d-%d+%d", &a, &b, &c)) >= 1) {
        kind = n == 1 ? H : n == 2 ? H_P : H_PQ;
    } else if (res[0] == ':') {
        n = std::sscanf(res, ":-%d+%d", &b, &c);
        kind = n == 2 ? PQ : BAD;
    } else if (strnicmp(res, "cu:cu", 5) == 0 && std::strlen(res) >= 5) {
        n = std::sscanf(res + 5, "-%d+%d", &b, &c);
        kind = n == 0 || n == EOF ? CUCU : n == 2 ? CUCU_PQ : BAD;
    } else if (starts_cu(res)) {
        const char* r = res + 2;
        if (r[0] == ':') {
            n = std::sscanf(r, ":%d-%d+%d", &a, &b, &c);
            kind = n == 1 ? CUM : n == 3 ? CUM_PQ : BAD;
        } else {
            int x = 0, y = 0, z = 0, u = 0, w = 0;
            int n3 = std::sscanf(r, "-%d-%d+%d", &x, &y, &z);
            int n2 = std::sscanf(r, "-%d+%d", &u, &w);
            if (n3 == EOF) n3 = 0;
            if (n2 == EOF) n2 = 0;
            if (n3 == 0 && n2 == 0) {
                kind = CU;
            } else if (n3 == 1 && n2 == 2) {
                kind = CU_PQ;
                b = u;
                c = w;
            } else if (n3 == 1 && n2 == 1) {
                kind = CU_N;
                a = x;
            } else if (n3 == 3) {
                kind = CU_N_PQ;
                a = x;
                b = y;
                c = z;
            } else {
                kind = BAD;
            }
        }
    }
    // A form read from the start of a longer text ("1e9" reads as hour 1)
    // is no form of the whole text: refused, not half taken.
    if (kind != NONE && kind != BAD) {
        int end = form_end(dh, res);
        if (end >= 0)
            while (res[end] == ' ' || res[end] == '\t') end++;
        if (end < 0 || res[end] != '\0') {
            kind = LEFT;
            dh.left = end < 0 ? 0 : end;
        }
    }
    return dh;
}

// Applies a decode_hour text: the window widths, and the decoding hour and
// minute into ovr.
// The window widths of a decode_hour text, and its decoding hour and
// minute (negative: steps back from the file date's) in *h and *m.
void decoding_time(const DecodeHour& dh, int* h, int* m) {
    const Kind kind = dh.kind;
    const int a = dh.a, b = dh.b, c = dh.c, e = dh.e;
    const int ref_hour = win.file_date.hour == ZOR_MISS ? 0 : win.file_date.hour;
    const int ref_min = win.file_date.min == ZOR_MISS ? 0 : win.file_date.min;
    switch (kind) {
    case HM: case HM_P: case HM_PQ:
        *h = a;
        *m = b;
        if (kind != HM) win.min_pre = -c;
        if (kind == HM_PQ) win.min_post = e;
        break;
    case H: case H_P: case H_PQ:
        *h = a;
        *m = 0;
        if (kind != H) win.min_pre = -b;
        if (kind == H_PQ) win.min_post = c;
        break;
    case PQ:
        win.min_pre = -b;
        win.min_post = c;
        break;
    case CUCU: case CUCU_PQ:
        *h = ref_hour;
        *m = ref_min;
        if (kind == CUCU_PQ) {
            win.min_pre = -b;
            win.min_post = c;
        }
        break;
    case CU: case CU_PQ:
        *h = ref_hour;
        *m = 0;
        if (kind == CU_PQ) {
            win.min_pre = -b;
            win.min_post = c;
        }
        break;
    case CU_N: case CU_N_PQ: {
        Date t = win.file_date;
        long secs = DATE_num_sec(&t) - 3600L * a;
        DATE_get_gmdate(&secs, &win.file_date);
        *h = win.file_date.hour;
        *m = win.file_date.min;
        if (kind == CU_N_PQ) {
            win.min_pre = -b;
            win.min_post = c;
        }
        break;
    }
    case CUM: case CUM_PQ:
        *h = ref_hour;
        *m = a;
        if (kind == CUM_PQ) {
            win.min_pre = -b;
            win.min_post = c;
        }
        break;
    default:
        break;
    }
}

void apply_decode_hour(const DecodeHour& dh, const char* res, Date* ovr) {
    // Hours, minutes and window widths far beyond any calendar use are
    // typing errors; they would also overflow when negated or scaled.
    const Kind kind = dh.kind;
    const int a = dh.a, b = dh.b, c = dh.c, e = dh.e;
    const int kMaxValue = 99999;
    const bool too_big = kind != NONE && kind != BAD && kind != LEFT &&
                         (a < -kMaxValue || a > kMaxValue || b < -kMaxValue || b > kMaxValue ||
                          c < -kMaxValue || c > kMaxValue || e < -kMaxValue || e > kMaxValue);
    if (kind == BAD) {
        // A window given by halves would apply only part of what was asked.
        MESS_print(M_WARN_C, "decode_hour: incomplete window in %s: ignored (use -P+Q)\n", res);
    } else if (kind == LEFT) {
        MESS_print(M_WARN_C, "decode_hour: %s is no decode hour (\"%s\" is left over): ignored\n", res,
                   res + dh.left);
    } else if (too_big) {
        MESS_print(M_WARN_C, "decode_hour: value out of range in %s: ignored\n", res);
    } else if (kind != NONE) {
        int h = 0, m = 0;
        const int pre = win.min_pre, post = win.min_post;
        decoding_time(dh, &h, &m);
        if (kind != PQ) {
            if (h < 0 && win.file_date.hour != ZOR_MISS) h = resolve_step(h, win.file_date.hour);
            if (m < 0 && win.file_date.min != ZOR_MISS) m = resolve_step(m, win.file_date.min);
            if (h > 23 || m > 59) {
                // No time of day: an hour past 23 or a minute past 59 would
                // be read as another time ("25" as 00 of the same day).
                MESS_print(M_WARN_C, "decode_hour: %s is no time of day (%2.2d:%2.2d; hours 0 to 23, minutes "
                           "0 to 59): ignored\n", res, h, m);
                win.min_pre = pre;
                win.min_post = post;
                return;
            }
            ovr->hour = h;
            ovr->min = m;
            MESS_print(M_MESS, "Decoding for: %2.2d:%2.2dZ\n", h, m);
        }
        if (kind != HM && kind != H && kind != CUCU && kind != CU && kind != CU_N)
            MESS_print(M_MESS, "Decoding range: %d +%d mins\n", win.min_pre, win.min_post);
    }
}

}  // namespace

int DATE_set_datim(const Date* date)
{
    if (!date) return -1;
    win.file_date = *date;
    Date ovr;
    DATE_init(&ovr);
    FILE_get_time(&ovr);

    const char* res = RES_get("decode_hour");
    if (res && *res) {
        apply_decode_hour(parse_decode_hour(res), res, &ovr);
        DATE_set_range(win.min_pre, win.min_post);
    }
    if (ovr.hour != ZOR_MISS) {
        win.file_date.hour = ovr.hour < 0 && win.file_date.hour != ZOR_MISS ? resolve_step(ovr.hour, win.file_date.hour) : ovr.hour;
    }
    if (ovr.min != ZOR_MISS) {
        win.file_date.min = ovr.min < 0 && win.file_date.min != ZOR_MISS ? resolve_step(ovr.min, win.file_date.min) : ovr.min;
    }
    if (win.file_date.min == ZOR_MISS) win.file_date.min = 0;

    win.base_sec = DATE_num_sec(&win.file_date);
    win.begin_sec = win.base_sec + 60LL * win.min_pre;
    win.end_sec = win.base_sec + 60LL * win.min_post;
    return 0;
}

int DATE_chk_range(int date)
{
    if (date == ZOR_MISS) return 0;
    int hh = date / 100, mm = date % 100;
    int d = hh - win.file_date.hour;
    if (d > 11) d -= 24;
    if (d < -11) d += 24;
    long long rtime = win.base_sec + 3600LL * d + 60LL * (mm - win.file_date.min);
    int result = (win.begin_sec <= rtime && rtime <= win.end_sec) ? 1 : 0;
    MESS_print(M_DEBUG_C, "%d %lld %lld-%lld = %d\n", date, rtime - win.base_sec, win.begin_sec - win.base_sec,
               win.end_sec - win.base_sec, result);
    return result;
}

ZOR_RESET_REGISTER(108, DATE_label_reset_module)
