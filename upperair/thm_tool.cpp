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
#include "upperair/ua_calc_internal.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

using ua_calc_detail::celsius;
using ua_calc_detail::condensation;
using ua_calc_detail::kelvin;
using ua_calc_detail::known;

namespace {

// A level with nothing known but a calm wind speed.
constexpr UPA_level kEmpty = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, 0.0f};

// The parcel the analysis lifts: 1 surface, 2 mixed layer of `thick` mb,
// 3 surface with the day's maximum temperature, 5 the given level.
struct Parcel {
    int type = 2;
    float thick = 100;
    UPA_level level = kEmpty;
};

// The current sounding: its arrays (not owned unless they are the module's
// own), its special levels, the parcel choice and what the analysis found.
struct Sounding {
    UPA_level* sm = nullptr;  // significant-level sounding, pressure order
    int sm_num = 0;
    UPA_level* wm = nullptr;  // wind sounding, height order
    int wm_num = 0;
    char id[THERM_ID_LEN] = "";
    Date file_date{};
    UPA_level sfc = kEmpty;
    UPA_level trop = kEmpty;
    UPA_level mwnd = kEmpty;
    Parcel par;
    WIND mean6 = {0, 0};
    WIND storm = {0, 0};
    THERM_values values{};
    // The module's own sounding arrays, filled by the merge of a report and
    // by the reader of sounding raw files; allocated on first use.
    std::unique_ptr<UPA_level[]> own_sm;
    std::unique_ptr<UPA_level[]> own_wm;
};

Sounding snd;

UPA_level* own_buffer(std::unique_ptr<UPA_level[]>& buf, const char* who) {
    if (!buf) {
        buf.reset(new (std::nothrow) UPA_level[THERM_MAX_LEVELS]);
        if (!buf) MESS_print(M_ERROR, "%s: no memory for %d sounding levels\n", who, THERM_MAX_LEVELS);
    }
    return buf.get();
}

// Storm motion from the mean wind of the lowest 6000 m above the surface:
// 30 degrees to the right of it at three quarters of its speed.
void calc_storm(Sounding& s) {
    if (known(s.sfc.h))
        layer_wind_mean(s.wm, s.wm_num, 103, s.sfc.h, s.sfc.h + 6000, &s.mean6);
    else
        s.mean6 = {ZOR_MISS_F, ZOR_MISS_F};
    if (!known(s.mean6.dir) || !known(s.mean6.spd)) {
        s.storm = {ZOR_MISS_F, ZOR_MISS_F};
        return;
    }
    float dir = s.mean6.dir + 30;
    if (dir > 360) dir -= 360;
    s.storm = {dir, 0.75f * s.mean6.spd};
}

// Reads one parcel word: the text after "par=" is a name, and a temperature
// and dew point (degrees Celsius) after colons.
void parcel_word(const char* word, Parcel& par) {
    const char* text = std::strlen(word) > 4 ? word + 4 : "";
    char name[RES_VALUE_MAX + 1] = "";
    float t = ZOR_MISS_F, td = ZOR_MISS_F;
    int got = std::sscanf(text, "%199[^:]:%f:%f", name, &t, &td);
    if (got < 1 || stricmp(name, "sfc") == 0) {
        par.type = 1;
    } else if (stricmp(name, "maxt") == 0) {
        par.type = 3;
    } else if (stricmp(name, "layer") == 0) {
        par.type = 2;
        // Without a depth the one chosen before stays.
        if (got >= 2) {
            if (t > 0)
                par.thick = t;
            else
                MESS_print(M_WARN_C, "THERM_param: the layer of \"%s\" has no depth, it stays %g mb\n", word, par.thick);
        }
    } else {
        char* end = nullptr;
        float p = std::strtof(name, &end);
        if (end == name || *end != '\0' || !(p > 0)) {
            MESS_print(M_WARN_C, "THERM_param: unknown parcel \"%s\", the parcel stays as it was\n", word);
            return;
        }
        par.type = 5;
        // The given level's own values come from the sounding unless the
        // word gives them.
        UPA_level_init(&par.level);
        par.level.p = p;
        if (got >= 2) par.level.t = t;
        if (got >= 3) par.level.td = td;
        if (got >= 3 && td > t)
            MESS_print(M_WARN_C,
                       "THERM_param: the dew point of \"%s\" lies above its temperature, the parcel is lifted as "
                       "saturated\n",
                       word);
    }
}

// Lifts the chosen parcel through the sounding into v.parcel and returns
// the level it started from; S is the sounding at the surface pressure.
UPA_level lift_parcel(const Sounding& s, const UPA_level& S, THERM_values& v) {
    const UPA_level& sfc = s.sfc;
    UPA_level P;
    UPA_level_init(&P);
    switch (s.par.type) {
        case 1:
            parcel_calc(s.sm, s.sm_num, &P, 100, sfc.p, 0, &v.parcel);
            break;
        case 3:
            P = sfc;
            P.t = v.max_t;
            parcel_calc(s.sm, s.sm_num, &P, 100, sfc.p, s.par.thick, &v.parcel);
            break;
        case 5:
            UPA_interp(s.sm, s.sm_num, 100, s.par.level.p, &P);
            if (known(s.par.level.t)) P.t = s.par.level.t;
            if (known(s.par.level.td)) P.td = s.par.level.td;
            parcel_calc(s.sm, s.sm_num, &P, 100, sfc.p, s.par.thick, &v.parcel);
            break;
        case 2:
            parcel_calc(s.sm, s.sm_num, &P, 100, sfc.p, s.par.thick, &v.parcel);
            break;
        default:
            P = S;
            break;
    }
    return P;
}

// Every index of the sounding into s.values; the parcel level becomes the
// one lifted.
void calc_indices(Sounding& s) {
    THERM_values& v = s.values;
    UPA_level* sm = s.sm;
    const int sm_num = s.sm_num;
    const UPA_level& sfc = s.sfc;
    v.thick = thickness(sm, sm_num, 100, 1000, 500);
    v.frz = freezing_level(sm, sm_num);
    v.wb0 = wet_bulb_zero(sm, sm_num);
    v.precip = precip_water(sm, sm_num);
    v.mean_rh = mean_value("rhum", sm, sm_num, 100, sfc.p, 500);
    float tmax = max_temperature(sm, sm_num, 100, sfc.p, 150);
    v.max_t = celsius(tmax);

    UPA_level S;
    UPA_interp(sm, sm_num, 100, sfc.p, &S);
    condensation(kelvin(S.t), kelvin(S.td), S.p, &v.plcl, &v.tlcl);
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

    s.par.level = lift_parcel(s, S, v);

    UPA_level* wm = s.wm;
    const int wm_num = s.wm_num;
    float top3 = known(sfc.h) ? sfc.h + 3000 : ZOR_MISS_F;
    shear_layer(wm, wm_num, 103, sfc.h, top3, nullptr, &v.shear);
    helicity(wm, wm_num, 103, sfc.h, top3, &s.storm, &v.helicity);
    bulk_richardson(wm, wm_num, 100, sfc.p, v.parcel.Bplus, &v.brn, &v.bshear);
    v.ehi = energy_helicity(wm, wm_num, 100, sfc.p, &s.storm, v.parcel.Bplus);
}

}  // namespace

void THERM_reset_module() { snd = Sounding{}; }
ZOR_RESET_REGISTER(1002, THERM_reset_module)

void THERM_store(const UPA_level* s, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num) {
    if (s != nullptr) snd.sfc = *s;
    snd.sm = smi;
    snd.sm_num = smi != nullptr && smi_num > 0 ? smi_num : 0;
    snd.wm = wmi;
    snd.wm_num = wmi != nullptr && wmi_num > 0 ? wmi_num : 0;
}

UPA_level* THERM_sm_buffer(const char* who) { return own_buffer(snd.own_sm, who); }
UPA_level* THERM_wm_buffer(const char* who) { return own_buffer(snd.own_wm, who); }
const Date* THERM_get_date() { return &snd.file_date; }
WIND THERM_get_mean6() { return snd.mean6; }

int THERM_get_par_type() { return snd.par.type; }
float THERM_get_par_thick() { return snd.par.thick; }

char* THERM_get_id() { return snd.id; }

int THERM_set_date(const Date* date) {
    if (date != nullptr)
        snd.file_date = *date;
    else
        FILE_get_date(&snd.file_date);
    return 0;
}

int THERM_set_storm(const WIND* wind) {
    if (wind == nullptr) return -1;
    snd.storm = *wind;
    return 0;
}

WIND THERM_get_storm() { return snd.storm; }

UPA_level* THERM_get_SM() { return snd.sm; }
int THERM_get_SM_num() { return snd.sm_num; }
UPA_level* THERM_get_WM() { return snd.wm; }
int THERM_get_WM_num() { return snd.wm_num; }
UPA_level* THERM_get_sfc() { return &snd.sfc; }
UPA_level* THERM_get_trop() { return &snd.trop; }
UPA_level* THERM_get_mwnd() { return &snd.mwnd; }
UPA_level* THERM_get_parcel() { return &snd.par.level; }

int THERM_set_trop(const UPA_level* lev) {
    if (lev == nullptr) return -1;
    snd.trop = *lev;
    return 0;
}

int THERM_set_mwnd(const UPA_level* lev) {
    if (lev == nullptr) return -1;
    snd.mwnd = *lev;
    return 0;
}

float THERM_get_sfc_level(int ltype) {
    const UPA_level& sfc = snd.sfc;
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
    return UPA_interp_levels(snd.sm, snd.sm_num, coord, values, result, num_result);
}

int UPA_wm_interp(int coord, const float* values, UPA_level* result, int num_result) {
    return UPA_interp_levels(snd.wm, snd.wm_num, coord, values, result, num_result);
}

int THERM_set_id(const char* str, int val) {
    zor_strlcpy(snd.id, str != nullptr ? str : "", THERM_ID_LEN);
    snd.values.wmo = val;
    FILE_set_key('i', snd.id);
    return 0;
}

int THERM_get_wmo() { return snd.values.wmo; }

int THERM_init_values(THERM_values* v) {
    if (v == nullptr) return -1;
    v->wmo = ZOR_MISS;
    v->lat = v->lon = v->elev = ZOR_MISS_F;
    v->plcl = v->precip = v->thick = v->li = v->si = v->tt = v->k = v->sweat = ZOR_MISS_F;
    return 0;
}

THERM_values* THERM_get_values() { return &snd.values; }

int THERM_set_data(float pr, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num) {
    THERM_store(nullptr, smi, smi_num, wmi, wmi_num);
    snd.sfc.p = pr;
    THERM_param();
    THERM_init_values(&snd.values);
    UPA_interp(snd.sm, snd.sm_num, 100, pr, &snd.sfc);
    if (MESS_check(M_DEBUG_D)) {
        MESS_print(M_DEBUG_D, "SFCP: %f\n", pr);
        UPA_print_level(M_DEBUG_D, M_DEBUG_D, -1, &snd.sfc);
    }
    calc_storm(snd);
    return 0;
}

int THERM_calc_storm() {
    calc_storm(snd);
    return 0;
}

int THERM_calc() {
    calc_indices(snd);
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
            parcel_word(w, snd.par);
    }
    free_parsed_array(n, words);
    return 0;
}
