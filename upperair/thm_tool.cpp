// The sounding analysis state, interpolation on the current sounding, and
// the analysis driver: installing a sounding with its surface and storm
// motion, and computing every index of it.
#include "upperair/thm_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

// A level with nothing known but a calm wind speed.
constexpr UPA_level kEmpty = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, 0.0f};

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
WIND mean6 = {0, 0};
WIND storm = {0, 0};
THERM_values values;
// The module's own sounding arrays, filled by the merge of a report and by
// the reader of sounding raw files; allocated on first use.
std::unique_ptr<UPA_level[]> own_sm;
std::unique_ptr<UPA_level[]> own_wm;

UPA_level* own_buffer(std::unique_ptr<UPA_level[]>& buf, const char* who) {
    if (!buf) {
        buf.reset(new (std::nothrow) UPA_level[THERM_MAX_LEVELS]);
        if (!buf) MESS_print(M_ERROR, "%s: no memory for %d sounding levels\n", who, THERM_MAX_LEVELS);
    }
    return buf.get();
}

bool known(float x) { return x != ZOR_MISS_F; }
float kelvin(float c) { return known(c) ? c + 273.15f : ZOR_MISS_F; }

// Storm motion from the mean wind of the lowest 6000 m above the surface:
// 30 degrees to the right of it at three quarters of its speed.
void calc_storm() {
    if (known(sfc.h))
        layer_wind_mean(wm, wm_num, 103, sfc.h, sfc.h + 6000, &mean6);
    else
        mean6 = {ZOR_MISS_F, ZOR_MISS_F};
    if (!known(mean6.dir) || !known(mean6.spd)) {
        storm = {ZOR_MISS_F, ZOR_MISS_F};
        return;
    }
    float dir = mean6.dir + 30;
    if (dir > 360) dir -= 360;
    storm = {dir, 0.75f * mean6.spd};
}

// Reads one parcel word: the text after "par=" is a name, and a temperature
// and dew point (degrees Celsius) after colons.
void parcel_word(const char* word) {
    const char* text = std::strlen(word) > 4 ? word + 4 : "";
    char name[RES_VALUE_MAX + 1] = "";
    float t = ZOR_MISS_F, td = ZOR_MISS_F;
    int got = std::sscanf(text, "%199[^:]:%f:%f", name, &t, &td);
    if (got < 1 || stricmp(name, "sfc") == 0) {
        par_type = 1;
    } else if (stricmp(name, "maxt") == 0) {
        par_type = 3;
    } else if (stricmp(name, "layer") == 0) {
        par_type = 2;
        // Without a depth the one chosen before stays.
        if (got >= 2) {
            if (t > 0)
                par_thick = t;
            else
                MESS_print(M_WARN_C, "THERM_param: the layer of \"%s\" has no depth, it stays %g mb\n", word, par_thick);
        }
    } else {
        char* end = nullptr;
        float p = std::strtof(name, &end);
        if (end == name || *end != '\0' || !(p > 0)) {
            MESS_print(M_WARN_C, "THERM_param: unknown parcel \"%s\", the parcel stays as it was\n", word);
            return;
        }
        par_type = 5;
        // The given level's own values come from the sounding unless the
        // word gives them.
        UPA_level_init(&par);
        par.p = p;
        if (got >= 2) par.t = t;
        if (got >= 3) par.td = td;
    }
}

}  // namespace

void THERM_reset_module() {
    sm = wm = nullptr;
    sm_num = wm_num = 0;
    id[0] = '\0';
    std::memset(&file_date, 0, sizeof file_date);
    sfc = trop = mwnd = par = kEmpty;
    par_type = 2;
    par_thick = 100;
    mean6 = storm = {0, 0};
    std::memset(&values, 0, sizeof values);
    own_sm.reset();
    own_wm.reset();
}
ZOR_RESET_REGISTER(1002, THERM_reset_module)

void THERM_store(const UPA_level* s, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num) {
    if (s != nullptr) sfc = *s;
    sm = smi;
    sm_num = smi != nullptr && smi_num > 0 ? smi_num : 0;
    wm = wmi;
    wm_num = wmi != nullptr && wmi_num > 0 ? wmi_num : 0;
}

UPA_level* THERM_sm_buffer(const char* who) { return own_buffer(own_sm, who); }
UPA_level* THERM_wm_buffer(const char* who) { return own_buffer(own_wm, who); }
const Date* THERM_get_date() { return &file_date; }
WIND THERM_get_mean6() { return mean6; }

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
            return pot_temp(sfc.t != ZOR_MISS_F ? sfc.t + 273.15f : ZOR_MISS_F, sfc.p);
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

int THERM_set_id(const char* str, int val) {
    zor_strlcpy(id, str != nullptr ? str : "", THERM_ID_LEN);
    values.wmo = val;
    FILE_set_key('i', id);
    return 0;
}

int THERM_get_wmo() { return values.wmo; }

int THERM_init_values(THERM_values* v) {
    if (v == nullptr) return -1;
    v->wmo = ZOR_MISS;
    v->lat = v->lon = v->elev = ZOR_MISS_F;
    v->plcl = v->precip = v->thick = v->li = v->si = v->tt = v->k = v->sweat = ZOR_MISS_F;
    return 0;
}

THERM_values* THERM_get_values() { return &values; }

int THERM_set_data(float pr, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num) {
    THERM_store(nullptr, smi, smi_num, wmi, wmi_num);
    sfc.p = pr;
    THERM_param();
    THERM_init_values(&values);
    UPA_interp(sm, sm_num, 100, pr, &sfc);
    if (MESS_check(M_DEBUG_D)) {
        MESS_print(M_DEBUG_D, "SFCP: %f\n", pr);
        UPA_print_level(M_DEBUG_D, M_DEBUG_D, -1, &sfc);
    }
    calc_storm();
    return 0;
}

int THERM_calc_storm() {
    calc_storm();
    return 0;
}

int THERM_calc() {
    THERM_values& v = values;
    v.thick = thickness(sm, sm_num, 100, 1000, 500);
    v.frz = freezing_level(sm, sm_num);
    v.wb0 = wet_bulb_zero(sm, sm_num);
    v.precip = precip_water(sm, sm_num);
    v.mean_rh = mean_value("rhum", sm, sm_num, 100, sfc.p, 500);
    float tmax = max_temperature(sm, sm_num, 100, sfc.p, 150);
    v.max_t = known(tmax) ? tmax - 273.15f : ZOR_MISS_F;

    UPA_level S;
    UPA_interp(sm, sm_num, 100, sfc.p, &S);
    v.plcl = lcl_pres(kelvin(S.t), kelvin(S.td), S.p);
    v.tlcl = lcl_temp(kelvin(S.t), S.p, v.plcl);
    float lapse = lapse_rate(sm, sm_num, 100, 700, 500);
    v.lapse57 = known(lapse) ? 1000 * lapse : ZOR_MISS_F;
    thetae_index(sm, sm_num, &v.thetae);

    v.ccl = pr_ccl(sm, sm_num, 100, sfc.p, 100, &v.wbar);
    v.ct = v.ccl > 0 ? conv_temp(v.wbar, v.ccl, sfc.p) : ZOR_MISS_F;
    v.li = lifted_index(sm, sm_num, 100, sfc.p, 100, 500);
    v.cap = cap_strength(sm, sm_num, 100, sfc.p, 100);
    v.si = lifted_index(sm, sm_num, 100, 850, 0, 500);
    v.tt = total_totals(sm, sm_num);
    v.k = k_index(sm, sm_num);
    v.sweat = sweat_index(sm, sm_num);
    v.ei = energy_index(sm, sm_num);

    UPA_level P;
    UPA_level_init(&P);
    switch (par_type) {
        case 1:
            parcel_calc(sm, sm_num, &P, 100, sfc.p, 0, &v.parcel);
            break;
        case 3:
            P = sfc;
            P.t = v.max_t;
            parcel_calc(sm, sm_num, &P, 100, sfc.p, par_thick, &v.parcel);
            break;
        case 5:
            UPA_interp(sm, sm_num, 100, par.p, &P);
            if (known(par.t)) P.t = par.t;
            if (known(par.td)) P.td = par.td;
            parcel_calc(sm, sm_num, &P, 100, sfc.p, par_thick, &v.parcel);
            break;
        case 2:
            parcel_calc(sm, sm_num, &P, 100, sfc.p, par_thick, &v.parcel);
            break;
        default:
            P = S;
            break;
    }
    par = P;

    float top3 = known(sfc.h) ? sfc.h + 3000 : ZOR_MISS_F;
    shear_layer(wm, wm_num, 103, sfc.h, top3, nullptr, &v.shear);
    helicity(wm, wm_num, 103, sfc.h, top3, &storm, &v.helicity);
    bulk_richardson(wm, wm_num, 100, sfc.p, v.parcel.Bplus, &v.brn, &v.bshear);
    v.ehi = energy_helicity(wm, wm_num, 100, sfc.p, &storm, v.parcel.Bplus);
    return 0;
}

int THERM_param() {
    int n = 0;
    char** words = nullptr;
    RES_getvals("plot_param", &n, &words);
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        if (w == nullptr) continue;
        if (stricmp(w, "page") == 0)
            MESS_set_page(1);
        else if (stricmp(w, "nopage") == 0)
            MESS_set_page(0);
        else if (strnicmp(w, "par", 3) == 0)
            parcel_word(w);
    }
    free_parsed_array(n, words);
    return 0;
}
