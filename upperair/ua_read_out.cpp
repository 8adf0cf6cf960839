// Upper-air output only: binary station records (type 41) and XML-like
// text (type 51).
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/int_cast.h"
#include "foundation/tools.h"
#include "upperair/ua_read_internal.h"

namespace {

// Doubles as the mark for values that do not fit, so a reader of the record cannot tell out of
// range from missing.
constexpr int kBinMiss = 9999;
// Length of the header made in UPA_bin_putinfo: 6 for "hh:mmZ", then XXX, the month, day and year
// in widths 3, 3, 2 and 4, with 4 blanks between them, which makes 22. The terminating null is not
// counted, as it is not written.
constexpr int kBinHeaderLen = 22;

// Nearest whole number, halves upward, also below zero.
// Both hold a value beyond an int (data may hold any) at the nearest end,
// NaN at 0.
int nearest(double x) { return zor_to_int(std::floor(x + 0.5), 0); }
int whole(double x) { return zor_to_int(x, 0); }

// A value of a binary record: 9999 for a missing input or one that 16 bits
// cannot hold.
short bin_value(float x, int (*conv)(double), double scale = 1) {
    // The missing mark has to be tested before scaling, since a scaled mark would no longer
    // compare equal and could pass as data.
    if (x == ZOR_MISS_F) return kBinMiss;
    double v = x * scale;
    // The test is negated so that NaN, for which every comparison is false, also ends up as 9999.
    // It looks at the scaled value: a latitude of 45.678 with scale 100 is 4567.8, passes, and is
    // stored as 4568 by nearest.
    if (!(std::fabs(v) < SHRT_MAX)) return kBinMiss;
    int n = conv(v);
    return static_cast<short>(n < SHRT_MIN || n > SHRT_MAX ? kBinMiss : n);
}

short bin_diff(float a, float b, int (*conv)(double)) {
    // Without this test two missing inputs would subtract to 0 and look like a real difference of
    // nothing.
    if (a == ZOR_MISS_F || b == ZOR_MISS_F) return kBinMiss;
    return bin_value(a - b, conv);
}

// A number of the header in its field, 0 when outside [lo, hi].
int header_field(int v, int lo, int hi) { return v >= lo && v <= hi ? v : 0; }

// Text for an attribute value.
std::string escaped(const char* s) {
    // Works in one pass over the input, so the ampersand of an entity just added is never escaped
    // again.
    std::string out;
    for (; *s; s++) {
        switch (*s) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *s;
        }
    }
    return out;
}

// Known values of a level as attributes.
void xml_values(FILE* f, const UPA_man& m, bool temps) {
    // Finishes a level element that the caller has begun with its pressure. A missing value leaves
    // its attribute out altogether, and temps = false drops both temperatures whatever the level
    // holds.
    if (m.h != ZOR_MISS_F) std::fprintf(f, " hght.m=\"%.0f\"", m.h);
    if (temps && m.t != ZOR_MISS_F) std::fprintf(f, " temp.C=\"%.1f\"", m.t);
    if (temps && m.td != ZOR_MISS_F) std::fprintf(f, " dewp.C=\"%.1f\"", m.td);
    if (m.dir != ZOR_MISS_F) std::fprintf(f, " wdir.deg=\"%.0f\"", m.dir);
    if (m.spd != ZOR_MISS_F) std::fprintf(f, " wspd.knt=\"%.0f\"", m.spd);
    std::fputs("/>\n", f);
}

void xml_typed(FILE* f, const char* type, const UPA_man& m, bool temps) {
    std::fprintf(f, "    <level type=\"%s\"", type);
    // Pressures below 100 keep one decimal: 70 gives "70.0", while 850 gives "850".
    std::fprintf(f, m.p < 100 ? " pres.mb=\"%.1f\"" : " pres.mb=\"%.0f\"", m.p);
    xml_values(f, m, temps);
}

}  // namespace

int UPA_bin_putinfo(FILE* ofile, const UPA_info* info) {
    const Date& d = info->date;
    char head[64];
    // A month outside 1 to 12 becomes an empty string, which the %3s below pads to three blanks,
    // so the columns after it do not move.
    const char* month = d.month >= 1 && d.month <= 12 ? DATE_month(d.month) : "";
    // header_field keeps each number within its column width; a wider one would push later fields
    // beyond the 22 bytes written.
    std::snprintf(head, sizeof head, "%2.2d:%2.2dZ XXX %3s %2d %4d", header_field(d.hour, 0, 99),
                  header_field(d.min, 0, 99), month, header_field(d.day, 0, 99), header_field(d.year, 0, 9999));
    swap_setup(2);
    if (std::fwrite(head, 1, kBinHeaderLen, ofile) != kBinHeaderLen) return -1;
    return std::ferror(ofile) ? -1 : 0;
}

int UPA_bin_write(FILE* ofile, const UPA_report* r) {
    // Bytes 0 to 4 take the identifier, 5 to 9 the WMO number, and the last two stay zero. An
    // identifier that does not begin with a letter is left out, and a short one is filled up with
    // zero bytes.
    unsigned char text[12] = {0};
    if (std::isalpha(static_cast<unsigned char>(r->id[0])))
        for (int i = 0; i < 5 && r->id[i] != '\0'; i++) text[i] = static_cast<unsigned char>(r->id[i]);
    char wmo[8];
    if (r->wmo >= 0 && r->wmo <= 99999)
        std::snprintf(wmo, sizeof wmo, "%5.5d", r->wmo);
    else
        std::snprintf(wmo, sizeof wmo, "99999");
    // Copies the five digits without their null; station 3456 is stored as "03456", and a number
    // outside 0 to 99999 as "99999".
    std::memcpy(text + 5, wmo, 5);

    // Slots follow the order of the mandatory table in ua_tool.cpp, where UPA_mandatory gives 3
    // for 850, 4 for 700 and 5 for 500.
    const UPA_man& m850 = r->man[3];
    const UPA_man& m700 = r->man[4];
    const UPA_man& m500 = r->man[5];
    // Directions are stored in tens of degrees, so 270 becomes 27.
    auto dir10 = [](float dir) { return bin_value(dir, whole, 0.1); };
    // The position in this array is the position in the record, so the zeros must stay to hold
    // their places. Temperatures and their dew point differences go through nearest (-5.5 becomes
    // -5), heights and speeds through whole. The entry after the tropopause height is the 500 mb
    // height minus that of slot 1, the 1000 mb level.
    short v[33] = {
        bin_value(r->lat, nearest, 100), bin_value(r->lon, nearest, 100),
        bin_value(m850.t, nearest), 0, bin_value(m700.t, nearest), bin_value(m500.t, nearest), 0,
        bin_value(m850.h, whole), bin_value(m700.h, whole), bin_value(m500.h, whole),
        0, 0, 0, 0, 0,
        dir10(m850.dir), dir10(m700.dir), dir10(m500.dir), 0,
        bin_value(m850.spd, whole), bin_value(m700.spd, whole), bin_value(m500.spd, whole), 0,
        bin_diff(m850.t, m850.td, nearest), bin_diff(m700.t, m700.td, nearest), bin_diff(m500.t, m500.td, nearest),
        bin_value(r->man[UPA_MAN_TROP].h, whole), bin_diff(m500.h, r->man[1].h, whole),
        static_cast<short>(r->time == ZOR_MISS || r->time < SHRT_MIN || r->time > SHRT_MAX ? kBinMiss : r->time),
        0, 0, 0, 0,
    };
    swap_setup(2);
    std::fwrite(text, 1, sizeof text, ofile);
    for (short& x : v) fwrite_short_swap(reinterpret_cast<unsigned char*>(&x), ofile);
    // The single writes go unchecked because a stream's error indicator stays set once raised;
    // this one test covers them all, and also a failure left from an earlier record.
    return std::ferror(ofile) ? -1 : 0;
}

int UPA_xml_putinfo(FILE* ofile, const UPA_info* info) {
    char datim[UPA_DATIM_LEN];
    // The precision bounds how much of the label is read, so one that fills its field without a
    // null is not overrun.
    std::snprintf(datim, sizeof datim, "%.*s", UPA_DATIM_LEN - 1, info->datim);
    // Opens the root element and leaves it open: the stations from UPA_xml_write go inside it, and
    // UPA_xml_close must follow to end it.
    std::fprintf(ofile, "<zorupa date=\"%s\">\n", escaped(datim).c_str());
    return std::ferror(ofile) ? -1 : 0;
}

// Writes one station as three lists of levels. The report is not const because the fill-ins below
// may change it, and the caller sees those changes afterwards.
int UPA_xml_write(FILE* f, UPA_report* r) {
    char id[sizeof r->id + 1];
    std::snprintf(id, sizeof id, "%.*s", static_cast<int>(sizeof r->id) - 1, r->id);
    std::fprintf(f, "<obs wmo=\"%5.5d\" id=\"%s\"", r->wmo, escaped(id).c_str());
    if (r->lat != ZOR_MISS_F) std::fprintf(f, " lat=\"%.2f\" lon=\"%.2f\"", r->lat, r->lon);
    std::fputs(">\n", f);

    std::fputs("  <mand_level>\n", f);
    if (r->man[0].p != ZOR_MISS_F) xml_typed(f, "sfc", r->man[0], true);
    // These slots are told apart by pressure alone and printed without decimals, so 70 is "70"
    // here; surface, tropopause and maximum wind carry a type instead.
    for (int k = 1; k <= 21; k++) {
        if (r->man[k].p == ZOR_MISS_F) continue;
        std::fprintf(f, "    <level pres.mb=\"%.0f\"", r->man[k].p);
        xml_values(f, r->man[k], true);
    }
    if (r->man[UPA_MAN_TROP].p != ZOR_MISS_F) xml_typed(f, "trop", r->man[UPA_MAN_TROP], true);
    if (r->man[UPA_MAN_MWND].p != ZOR_MISS_F) xml_typed(f, "mwnd", r->man[UPA_MAN_MWND], false);
    std::fputs("  </mand_level>\n", f);

    std::fputs("  <sig_level>\n", f);
    // Must come before the count is read, since filling an empty list changes what there is to
    // write.
    UPA_fill_sig_sfc(r);
    // Holds the count within the array, so a negative one writes no levels and one too large stops
    // at the last element.
    int nsig = r->numsig < 0 ? 0 : r->numsig > UPA_SIG_NUM ? UPA_SIG_NUM : r->numsig;
    for (int k = 0; k < nsig; k++) {
        const UPA_sig& s = r->sig[k];
        std::fprintf(f, s.p < 100 ? "    <level pres.mb=\"%.1f\"" : "    <level pres.mb=\"%.0f\"", s.p);
        if (s.t != ZOR_MISS_F) std::fprintf(f, " temp.C=\"%.1f\"", s.t);
        if (s.td != ZOR_MISS_F) std::fprintf(f, " dewp.C=\"%.1f\"", s.td);
        std::fputs("/>\n", f);
    }
    std::fputs("  </sig_level>\n", f);

    std::fputs("  <wnd_level>\n", f);
    UPA_fill_wnd_sfc(r);
    int nwnd = r->numwnd < 0 ? 0 : r->numwnd > UPA_WND_NUM ? UPA_WND_NUM : r->numwnd;
    for (int k = 0; k < nwnd; k++) {
        const UPA_wnd& w = r->wnd[k];
        // Wind heights are held in feet and written in metres: 10000 becomes 3048. A missing
        // height is written as the unscaled missing value, as this attribute is always present.
        std::fprintf(f, "    <level hght.m=\"%.0f\"", w.h == ZOR_MISS_F ? ZOR_MISS_F : w.h * 0.3048f);
        if (w.dir != ZOR_MISS_F) std::fprintf(f, " wdir.deg=\"%.0f\"", w.dir);
        if (w.spd != ZOR_MISS_F) std::fprintf(f, " wspd.knt=\"%.0f\"", w.spd);
        std::fputs("/>\n", f);
    }
    std::fputs("  </wnd_level>\n", f);
    std::fputs("</obs>\n", f);
    return std::ferror(f) ? -1 : 0;
}

// Writes just the closing tag of the root element; the stream itself stays open.
int UPA_xml_close(FILE* f) {
    std::fputs("</zorupa>\n", f);
    return 0;
}
