// Installing a reported sounding: the merged significant-level and wind
// soundings with the station's position, heights, pressures and winds
// filled, handed to the sounding analysis.
#include <algorithm>
#include <vector>

#include "bulletins/cty_read.h"
#include "foundation.h"
#include "foundation/mess.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

bool known(float x) { return x != ZOR_MISS_F; }

UPA_level level_of(const UPA_man& m) { return {m.p, m.h, m.t, m.td, m.dir, m.spd}; }

// The station's elevation, WMO number and position from the upper-air city
// database; values the database does not know keep the report's.
void locate(UPA_report* r) {
    CTY_data data;
    CTY_data_init(&data);
    if (CTY_get("upa.cty", r->id, &data) != 1) return;
    if (known(data.el)) r->elev = data.el;
    // The database writes 99999 for a station without a WMO number.
    if (data.wmo != ZOR_MISS && data.wmo != 99999) r->wmo = data.wmo;
    if (known(data.lat)) r->lat = data.lat;
    if (known(data.lon)) r->lon = data.lon;
}

}  // namespace

int UPA_calc_wind(UPA_level* sm, int sm_num, UPA_level* wm, int wm_num) {
    if (sm == nullptr) return 0;
    for (int i = 0; i < sm_num; i++) {
        if (known(sm[i].dir)) continue;
        UPA_level w;
        UPA_interp(wm, wm_num, 100, sm[i].p, &w);
        sm[i].dir = w.dir;
        sm[i].spd = w.spd;
    }
    return 0;
}

int UPA_merge_report(UPA_report* report) {
    UPA_level* sm = THERM_sm_buffer("UPA_merge_report");
    UPA_level* wm = THERM_wm_buffer("UPA_merge_report");
    if (sm == nullptr || wm == nullptr || report == nullptr) return 0;
    if (report->numsig < 0 || report->numsig > UPA_SIG_NUM || report->numwnd < 0 || report->numwnd > UPA_WND_NUM) {
        MESS_print(M_ERROR, "UPA_merge_report: report %.10s has %d significant and %d wind levels (at most %d and %d)\n",
                   report->id, report->numsig, report->numwnd, UPA_SIG_NUM, UPA_WND_NUM);
        return 0;
    }

    if (!known(report->elev)) locate(report);
    UPA_print_locate(M_DEBUG_A, report);
    report->man[UPA_MAN_SFC].h = report->elev;

    // Merged apart first, so that a report without levels leaves the
    // installed sounding as it was.
    std::vector<UPA_level> sm_new(UPA_SIG_NUM + UPA_MERGE_EXTRA);
    int sm_man[UPA_MAN_NUM];
    std::fill(sm_man, sm_man + UPA_MAN_NUM, ZOR_MISS);
    int sm_num = UPA_sm_merge(report, sm_new.data(), sm_man);
    // Every figure of the analysis stands on the temperatures: a report
    // whose levels give only heights, pressures or winds (or none) would
    // print empty tables as if it had been analysed.
    if (sm_num <= 0 || UPA_temp_levels(sm_new.data(), sm_num) == 0) {
        MESS_print(M_ERROR, "UPA_merge_report: station %.10s has no level with a temperature; it is not analysed\n",
                   report->id);
        return 0;
    }

    UPA_calc_height(sm_new.data(), sm_num);
    if (sm_man[UPA_MAN_SFC] >= 0) report->man[UPA_MAN_SFC].h = sm_new[sm_man[UPA_MAN_SFC]].h;
    if (sm_man[UPA_MAN_TROP] >= 0) report->man[UPA_MAN_TROP].h = sm_new[sm_man[UPA_MAN_TROP]].h;
    if (sm_man[UPA_MAN_MWND] >= 0) {
        const UPA_level& l = sm_new[sm_man[UPA_MAN_MWND]];
        UPA_man& m = report->man[UPA_MAN_MWND];
        m.h = l.h;
        m.t = l.t;
        m.td = l.td;
    }

    int wm_man[UPA_MAN_NUM];
    std::fill(wm_man, wm_man + UPA_MAN_NUM, ZOR_MISS);
    int wm_num = UPA_wm_merge(report, wm, wm_man);
    UPA_calc_press(wm, wm_num);
    std::copy(sm_new.begin(), sm_new.begin() + sm_num, sm);
    UPA_calc_wind(sm, sm_num, wm, wm_num);

    UPA_print_report(M_DEBUG_A, report);
    UPA_level trop = level_of(report->man[UPA_MAN_TROP]);
    UPA_level mwnd = level_of(report->man[UPA_MAN_MWND]);
    THERM_set_trop(&trop);
    THERM_set_mwnd(&mwnd);
    THERM_set_data(UPA_sfc_pres(sm, sm_man), sm, sm_num, wm, wm_num);
    return 1;
}
