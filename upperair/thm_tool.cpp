// The sounding analysis state and interpolation on the current sounding.
#include "upperair/thm_tool.h"

#include <cstring>

#include "foundation/calc.h"
#include "foundation/files.h"
#include "foundation/reset_internal.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_merge.h"

namespace {

constexpr float kMiss = -9999.0f;
// A level with nothing known but a calm wind speed.
constexpr UPA_level kEmpty = {kMiss, kMiss, kMiss, kMiss, kMiss, 0.0f};

UPA_level* sm = nullptr;  // significant-level sounding, pressure order
int sm_num = 0;
UPA_level* wm = nullptr;  // wind sounding, height order
int wm_num = 0;
char id[THERM_ID_LEN];
Date file_date;
UPA_level sfc = kEmpty;
UPA_level trop = kEmpty;
UPA_level mwnd = kEmpty;
int par_type = 2;
float par_thick = 100;
UPA_level par = kEmpty;
WIND storm = {0, 0};

}  // namespace

void THERM_reset_module() {
    sm = wm = nullptr;
    sm_num = wm_num = 0;
    id[0] = '\0';
    std::memset(&file_date, 0, sizeof file_date);
    sfc = trop = mwnd = par = kEmpty;
    par_type = 2;
    par_thick = 100;
    storm = {0, 0};
}
ZOR_RESET_REGISTER(1002, THERM_reset_module)

void THERM_store(const UPA_level* s, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num) {
    if (s != nullptr) sfc = *s;
    sm = smi;
    sm_num = smi != nullptr && smi_num > 0 ? smi_num : 0;
    wm = wmi;
    wm_num = wmi != nullptr && wmi_num > 0 ? wmi_num : 0;
}

int THERM_get_par_type() { return par_type; }
float THERM_get_par_thick() { return par_thick; }

char* THERM_get_id() { return id; }

int THERM_set_date(const Date* date) {
    if (date != nullptr)
        file_date = *date;
    else
        FILE_get_date(&file_date);
    return 0;
}

int THERM_set_storm(const WIND* wind) {
    if (wind == nullptr) return -1;
    storm = *wind;
    return 0;
}

WIND THERM_get_storm() { return storm; }

UPA_level* THERM_get_SM() { return sm; }
int THERM_get_SM_num() { return sm_num; }
UPA_level* THERM_get_WM() { return wm; }
int THERM_get_WM_num() { return wm_num; }
UPA_level* THERM_get_sfc() { return &sfc; }
UPA_level* THERM_get_trop() { return &trop; }
UPA_level* THERM_get_mwnd() { return &mwnd; }
UPA_level* THERM_get_parcel() { return &par; }

int THERM_set_trop(const UPA_level* lev) {
    if (lev == nullptr) return -1;
    trop = *lev;
    return 0;
}

int THERM_set_mwnd(const UPA_level* lev) {
    if (lev == nullptr) return -1;
    mwnd = *lev;
    return 0;
}

float THERM_get_sfc_level(int ltype) {
    switch (ltype) {
        case 113:
        case 114:
            return pot_temp(sfc.t != kMiss ? sfc.t + 273.15f : kMiss, sfc.p);
        case 103:
        case 104:
            return sfc.h;
        default:
            return sfc.p;
    }
}

int UPA_sm_interp(int coord, const float* values, UPA_level* result, int num_result) {
    return UPA_interp_levels(sm, sm_num, coord, values, result, num_result);
}

int UPA_wm_interp(int coord, const float* values, UPA_level* result, int num_result) {
    return UPA_interp_levels(wm, wm_num, coord, values, result, num_result);
}
