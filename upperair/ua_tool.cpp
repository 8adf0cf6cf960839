// Sounding records and the state of the current upper-air file.
#include "upperair/ua_tool.h"

#include <cstring>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "upperair/ua_tool_internal.h"

namespace {

// The current upper-air file as the program knows it.
struct CurrentFile {
    // Handed out by pointer through UPA_get_info and UPA_get_datim, so it can change without a
    // setter being called.
    UPA_info info{};   // its information
    // Kept apart from the date inside info: filling info leaves this one alone until UPA_set_date
    // is called, as UPA_open_file does.
    Date file_date{};  // its date
    int miss_dash = 0;
};

CurrentFile cur;

// Mandatory pressures in the order of their slots, from slot 1.
constexpr float kMandatory[] = {1000, 925, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10};

}  // namespace

void UPA_reset_module() { cur = CurrentFile{}; }
ZOR_RESET_REGISTER(1001, UPA_reset_module)

int UPA_get_miss_dash() { return cur.miss_dash; }

// Gives the live record, not a copy. The address stays the same after a reset, which assigns in
// place, but the contents are cleared.
UPA_info* UPA_get_info() { return &cur.info; }

// Marks every value missing but sets the counts to 0, so loops over the lists run zero times. The
// report's type is not touched.
int UPA_initialize(UPA_report* report) {
    if (report == nullptr) return -1;
    report->id[0] = '\0';
    report->area[0] = '\0';
    report->wmo = ZOR_MISS;
    report->time = ZOR_MISS;
    report->lat = report->lon = report->elev = ZOR_MISS_F;
    for (UPA_man& m : report->man) m = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    for (UPA_sig& s : report->sig) s = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    for (UPA_wnd& w : report->wnd) w = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    report->numman = report->numsig = report->numwnd = 0;
    return 0;
}

int UPA_level_init(UPA_level* lev) {
    if (lev == nullptr) return -1;
    *lev = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    return 0;
}

int UPA_mandatory(float p) {
    // The comparison is exact: 850 is found at index 2 and gives slot 3, while 850.5 gives 0.
    // Since slots start at 1, 0 can mean "not mandatory".
    for (int i = 0; i < static_cast<int>(sizeof kMandatory / sizeof kMandatory[0]); i++)
        if (p == kMandatory[i]) return i + 1;
    return 0;
}

char* UPA_get_datim() { return cur.info.datim; }

int UPA_set_datim(const char* str) {
    if (str == nullptr) str = "";
    zor_strlcpy(cur.info.datim, str, UPA_DATIM_LEN);
    // A label of exactly UPA_DATIM_LEN - 1 characters still fits with its null and gives no
    // warning.
    if (std::strlen(str) >= UPA_DATIM_LEN)
        MESS_print(M_WARN_C, "UPA_set_datim: date label cut to %d characters: %s\n", UPA_DATIM_LEN - 1, cur.info.datim);
    return 0;
}

int UPA_set_date(const Date* datim) {
    // A null pointer is a request to take the date from FILE_get_date instead.
    if (datim != nullptr)
        cur.file_date = *datim;
    else
        FILE_get_date(&cur.file_date);
    return 0;
}

int UPA_get_date(Date* datim) {
    if (datim != nullptr) *datim = cur.file_date;
    return 0;
}

int UPA_set_miss_dash() {
    // Nothing but UPA_reset_module turns this off again.
    cur.miss_dash = 1;
    return 0;
}
