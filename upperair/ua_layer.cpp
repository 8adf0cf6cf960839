// Sounding level and layer requests on the current sounding.
#include "upperair/ua_layer.h"

#include "foundation.h"
#include "foundation/calc.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_calc.h"
#include "variables/var_tool.h"

namespace {

bool known(float x) { return x != ZOR_MISS_F; }
float kelvin(float c) { return known(c) ? c + 273.15f : ZOR_MISS_F; }

// Stored first bounds of pressure layers (type 101) and height layers
// (type 104) that name sounding features, as VAR_get_level scales them.
constexpr float kSurface = 1900;
constexpr float kMaxTemp = 1910;
constexpr float kTropPres = 1950;
constexpr float kThickBase = 2000;
constexpr float kTropHeight = 99500;

// Both bounds of a layer above a feature, or both missing when the feature
// is unknown or the second bound falls below 0.
void above_feature(float base, float second, float* lev1, float* lev2) {
    if (!known(base) || !known(second) || second < 0) {
        *lev1 = *lev2 = ZOR_MISS_F;
        return;
    }
    *lev1 = base;
    *lev2 = second;
}

// The bounds of a decoded layer as bottom and top: the larger pressure, or
// the smaller height or potential temperature, is the bottom. Decoding
// gives the larger value first, which for heights is the top.
void bottom_top(int coord, float lev1, float lev2, float* bottom, float* top) {
    bool pressure = coord == 100 || coord == 101 || coord == 102 || coord == 115 || coord == 116;
    bool swap = known(lev1) && known(lev2) && (pressure ? lev1 < lev2 : lev1 > lev2);
    *bottom = swap ? lev2 : lev1;
    *top = swap ? lev1 : lev2;
}

}  // namespace

int UPA_level_decode(VAR_data* var, int* coord, float* lev1, float* lev2, float* thick) {
    float l1 = ZOR_MISS_F, l2 = ZOR_MISS_F, th = ZOR_MISS_F;
    int c = 100, result = 1;
    const UPA_level& sfc = *THERM_get_sfc();
    const UPA_level& trop = *THERM_get_trop();
    int ltype = var != nullptr ? var->ltype : ZOR_MISS;
    switch (ltype) {
        case ZOR_MISS:
            result = 0;
            break;
        case 0:
            l1 = sfc.p;
            l2 = 500;
            result = 2;
            break;
        case 1:
            l1 = sfc.p;
            if (var->level != ZOR_MISS && var->level > 0) th = static_cast<float>(var->level);
            break;
        case 4:
            l1 = freezing_level(THERM_get_SM(), THERM_get_SM_num());
            break;
        case 5:
            l1 = lcl_pres(kelvin(sfc.t), kelvin(sfc.td), sfc.p);
            break;
        case 6:
            l1 = THERM_get_mwnd()->p;
            break;
        case 7:
            l1 = trop.p;
            break;
        default: {
            c = ltype;
            VAR_get_level(ltype, var->level, &l1, &l2);
            float sfc_h = known(sfc.h) ? sfc.h : 0;
            if (ltype == 105 && known(l1)) l1 += sfc_h;
            if (ltype == 106) {
                if (known(l1)) l1 += sfc_h;
                if (known(l2)) l2 += sfc_h;
            }
            // Amounts above the ground are pressures below the surface's,
            // the larger pressure (the smaller amount) first.
            if (ltype == 115) l1 = known(sfc.p) && known(l1) ? sfc.p - l1 : ZOR_MISS_F;
            if (ltype == 116) {
                float a = l1, b = l2;
                l1 = known(sfc.p) && known(b) ? sfc.p - b : ZOR_MISS_F;
                l2 = known(sfc.p) && known(a) ? sfc.p - a : ZOR_MISS_F;
            }
            if (ltype == 101 && (l1 == kSurface || l1 == kMaxTemp)) {
                l1 = sfc.p;
            } else if (ltype == 101 && l1 == kTropPres) {
                above_feature(trop.p, known(trop.p) ? trop.p - l2 : ZOR_MISS_F, &l1, &l2);
            } else if (ltype == 104 && l1 == kTropHeight) {
                // The tropopause needs its height as well as its pressure.
                bool ok = known(trop.p) && known(trop.h);
                above_feature(ok ? trop.h : ZOR_MISS_F, ok ? trop.h + l2 : ZOR_MISS_F, &l1, &l2);
            } else if (ltype == 101 && l1 >= kThickBase) {
                th = l1 - kThickBase;
                l1 = sfc.p;
            }
            switch (ltype) {
                case 101: case 104: case 106: case 114: case 116: result = 2; break;
                default: result = 1; break;
            }
        }
    }
    if (coord != nullptr) *coord = c;
    if (lev1 != nullptr) *lev1 = l1;
    if (lev2 != nullptr) *lev2 = l2;
    if (thick != nullptr) *thick = th;
    return result;
}

int UPA_is_maxt(VAR_data* var) {
    if (var == nullptr || var->ltype != 101) return 0;
    float l1 = ZOR_MISS_F, l2 = ZOR_MISS_F;
    VAR_get_level(var->ltype, var->level, &l1, &l2);
    return l1 == kMaxTemp ? 1 : 0;
}

int UPA_make_layer(VAR_data* var, int* /*coord*/, float* lev1, float* lev2, float delta) {
    if (var == nullptr || lev1 == nullptr || lev2 == nullptr || var->level == ZOR_MISS) return 0;
    float level = static_cast<float>(var->level);
    if (delta < 0) delta = 0;
    switch (var->ltype) {
        case 100:
            if (delta == 0) delta = 25;
            *lev1 = level - delta;
            *lev2 = level + delta;
            break;
        case 103:
        case 113:
            if (delta == 0) delta = var->ltype == 103 ? 200 : 5;
            *lev1 = level + delta;
            *lev2 = level - delta;
            break;
        default:
            break;
    }
    return 0;
}

float UPA_layer_mean(VAR_data* var) {
    if (var == nullptr) return ZOR_MISS_F;
    int coord;
    float lev1, lev2, thick;
    UPA_level_decode(var, &coord, &lev1, &lev2, &thick);
    float bottom, top;
    bottom_top(coord, lev1, lev2, &bottom, &top);
    return mean_value(var->name, THERM_get_SM(), THERM_get_SM_num(), coord, bottom, top);
}

int UPA_calc_wind_layer(VAR_data* var, WIND* wind) {
    if (wind == nullptr) return 0;
    *wind = {ZOR_MISS_F, ZOR_MISS_F};
    if (var == nullptr) return 0;
    int coord;
    float lev1, lev2, thick;
    UPA_level_decode(var, &coord, &lev1, &lev2, &thick);
    float bottom, top;
    bottom_top(coord, lev1, lev2, &bottom, &top);
    if (layer_wind_mean(THERM_get_WM(), THERM_get_WM_num(), coord, bottom, top, wind) != 1) *wind = {ZOR_MISS_F, ZOR_MISS_F};
    return 0;
}
