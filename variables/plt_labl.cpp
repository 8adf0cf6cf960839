// Corner labels: the label table of the six corner slots and the label
// formats; the plot layer draws them (plot/plt_labl_draw.cpp).
#include "variables/plt_labl.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "variables/plt_labl_internal.h"

namespace {

constexpr int kLabelLen = 70;     // room of one row
constexpr int kMaxStored = 68;    // longest text a row takes
constexpr int kAppendLimit = 60;  // appended text plus position stays below
constexpr int kFormatLen = 80;    // an expanded format: 79 characters

// The label rows of every overlay, where appending goes on, the overlay
// being labelled and the time the labels show.
struct Labels {
    char labels[PLT_LABEL_NUM][PLT_OVER_NUM][kLabelLen] = {};
    int append_pos[PLT_LABEL_NUM] = {};
    int cur_over = 0;
    int num_over = 0;
    int over_base = 0;
    int label_type = 0;
    Date label_datim{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    long label_time = 0;
    char empty[1] = "";  // the row handed out for a slot that does not exist
};

Labels lb;

bool slot_ok(int lab) { return lab >= 0 && lab < PLT_LABEL_NUM; }

// Slot setter: appends for later overlays of a negative label type, else
// copies into the current overlay's row.
int label_set(int lab, const char* str) {
    if (lb.label_type < 0 && lb.cur_over > 0) return PLT_label_strcat(lab, str);
    if (lb.cur_over >= 0) return PLT_label_strcpy(lab, str);
    return 0;
}

// Appends a two-digit field, nothing when it is missing.
void put2(std::string& out, int val) {
    if (val == ZOR_MISS) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2.2d", val);
    out += buf;
}

}  // namespace

void PLT_reset_module() {
    std::memset(lb.labels, 0, sizeof lb.labels);
    std::memset(lb.append_pos, 0, sizeof lb.append_pos);
    lb.cur_over = lb.num_over = lb.over_base = lb.label_type = 0;
    lb.label_datim = Date{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    lb.label_time = 0;
}

int PLT_init_labels() {
    std::memset(lb.labels, 0, sizeof lb.labels);
    std::memset(lb.append_pos, 0, sizeof lb.append_pos);
    lb.num_over = 0;
    return 0;
}

int PLT_set_overlay(int ind) {
    lb.cur_over = ind > 5 ? 5 : ind;
    if (lb.num_over < ind) lb.num_over = ind;
    return 0;
}

int PLT_set_overlay_base(int ind) {
    lb.over_base = ind > 5 ? 5 : ind;
    if (lb.num_over < ind) lb.num_over = ind;
    return 0;
}

int PLT_get_overlay_base() { return lb.over_base; }

int PLT_set_num_overlay(int ind) {
    if (ind < 0)
        lb.num_over = -ind;
    else if (lb.num_over < ind)
        lb.num_over = ind;
    return 0;
}

int PLT_get_num_over() { return lb.num_over; }

int PLT_next_overlay() {
    if (lb.cur_over > 5) return -1;
    lb.cur_over++;
    if (lb.label_type > 0) lb.label_type++;
    if (lb.label_type < 0) lb.label_type--;
    for (int s = 0; s < PLT_LABEL_NUM; s++) lb.append_pos[s] = static_cast<int>(std::strlen(lb.labels[s][0]));
    if (lb.num_over < lb.cur_over) lb.num_over = lb.cur_over;
    return lb.cur_over;
}

int PLT_get_label_type() { return lb.label_type; }

int PLT_set_label_type(int val) {
    lb.label_type = val;
    return 0;
}

int PLT_label_up_left(const char* str) { return label_set(PLT_LABEL_UL, str); }
int PLT_label_up_center(const char* str) { return label_set(PLT_LABEL_UC, str); }
int PLT_label_up_right(const char* str) { return label_set(PLT_LABEL_UR, str); }
int PLT_label_low_left(const char* str) { return label_set(PLT_LABEL_LL, str); }
int PLT_label_low_center(const char* str) { return label_set(PLT_LABEL_LC, str); }
int PLT_label_low_right(const char* str) { return label_set(PLT_LABEL_LR, str); }

int PLT_label_strcpy(int lab, const char* str) {
    if (!slot_ok(lab) || str == nullptr || lb.cur_over < 0 || lb.cur_over > 5) return 0;
    // A text longer than a row is cut, and the user told, rather than lost.
    if (std::strlen(str) > static_cast<size_t>(kMaxStored))
        MESS_print(M_WARN, "PLT_label_strcpy: Label cut to %d characters: %s\n", kMaxStored, str);
    zor_strlcpy(lb.labels[lab][lb.cur_over], str, kMaxStored + 1);
    return 0;
}

int PLT_label_strcat(int lab, const char* str) {
    if (!slot_ok(lab) || str == nullptr) return 0;
    int pos = lb.append_pos[lab];
    if (static_cast<int>(std::strlen(str)) + pos < kAppendLimit) {
        char* row = lb.labels[lab][0];
        row[pos] = ' ';
        zor_strlcpy(row + pos + 1, str, static_cast<size_t>(kLabelLen - pos - 1));
    }
    return 0;
}

char* PLT_get_label(int lab, int over) {
    if (!slot_ok(lab) || over < 0 || over >= PLT_OVER_NUM) return lb.empty;
    return lb.labels[lab][over];
}

int PLT_label_date(Date* datim) {
    if (datim != nullptr) lb.label_datim = *datim;
    return 0;
}

int PLT_label_for_time(long val) {
    lb.label_time = val;
    return 0;
}

int PLT_label_format(const char* form, char* str) {
    std::string out;
    char buf[DATE_LABEL_LEN];
    // The date escapes write nothing for a date that is not known.
    Date date;
    DATE_init(&date);
    if (DATE_known(&lb.label_datim)) date = lb.label_datim;
    for (const char* p = form != nullptr ? form : ""; *p != '\0'; p++) {
        if (*p == '_') {
            out += ' ';
            continue;
        }
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (*++p == '\0') break;
        buf[0] = '\0';
        switch (*p) {
            case 'D':
                DATE_make_label(&date, buf);
                out += buf;
                break;
            case 'V':
                DATE_make_label_valid_time(static_cast<int>(lb.label_time), &date, buf);
                out += buf;
                break;
            case 'W': {
                // The day only: the hour is cleared in a copy, so a later
                // escape still shows it.
                Date day = date;
                day.hour = ZOR_MISS;
                DATE_make_label_valid_time(static_cast<int>(lb.label_time), &day, buf);
                out += buf;
                break;
            }
            case 'y':
                put2(out, date.year == ZOR_MISS ? ZOR_MISS : date.year % 100);
                break;
            case 'm': put2(out, date.month); break;
            case 'h': put2(out, date.hour); break;
            case 'd': put2(out, date.day); break;
            case 'n': put2(out, date.min); break;
            case 'b':
                if (date.month >= 1 && date.month <= 12) out += DATE_month(date.month);
                break;
            case 'f':
            case 'F':
                out += DATE_fhour_label(buf, static_cast<int>(lb.label_time), *p == 'F' ? 1 : 0);
                break;
            case '%': out += '%'; break;
            default: break;
        }
    }
    zor_strlcpy(str, out.c_str(), kFormatLen);
    return 0;
}

ZOR_RESET_REGISTER(501, PLT_reset_module)
