// Grid calculator implementations of the thermodynamic and moisture
// functions. The formulas are the point formulas of foundation/calc
// (temperatures in K, pressures in mb, humidity in percent); this file picks
// the operands: a grid coded as a dew point is one, any other moisture
// operand is a relative humidity; a wind chill's second operand is a speed
// grid or the u component beside v; the pressure is the output's level on an
// isobaric output, else the pressure operand, else 1000 mb. Grid operands
// are converted in place to the units the formulas need and keep them.
#include <algorithm>
#include <cmath>

#include "foundation.h"
#include "foundation/calc.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

const float DEFAULT_PRESSURE = 1000.0f;

inline float at(const GRD_calc_call& c, int k, size_t i) {
    const float* d = c.data(k);
    return d != nullptr ? d[i] : c.value(k);
}

bool to_units(const GRD_calc_call& c, int k, const char* units) { return GRD_calc_units(c, k, units); }

// Operand k is a grid of the variable abbr.
bool coded(const GRD_calc_call& c, int k, const char* abbr) {
    const GRD_report* g = c.grid(k);
    if (g == nullptr) return false;
    const int code = VAR_search_var_num(abbr);
    return code > 0 && g->var == code;
}

bool is_dewpoint(const GRD_calc_call& c, int k) { return coded(c, k, "dewp"); }
bool is_speed(const GRD_calc_call& c, int k) { return coded(c, k, "wspd") || coded(c, k, "spd"); }

// The pressure (mb) of every point: the level of an isobaric output, else
// operand op when it is there (converted to mb), else 1000 mb. ok is false
// when the operand cannot be converted.
struct Pressure {
    int op = 0;
    float fixed = DEFAULT_PRESSURE;
    bool ok = true;
    float at(const GRD_calc_call& c, size_t i) const { return op > 0 ? ::at(c, op, i) : fixed; }
};

Pressure pressure(const GRD_calc_call& c, int op) {
    Pressure p;
    const GRD_report* o = c.out();
    if (o->ltype == 100) {
        p.fixed = o->level == ZOR_MISS ? ZOR_MISS_F : (float)o->level;
    } else if (op <= c.n) {
        p.op = op;
        p.ok = to_units(c, op, "mb");
    }
    return p;
}

// The moisture operand k beside the temperature: a dew point (converted to
// K) or a relative humidity in percent. ok is false when a dew point
// cannot be converted.
struct Moisture {
    int op = 0;
    bool dewpoint = false;
    bool ok = true;
    // The dew point at point i of a temperature t (K) there.
    float at(const GRD_calc_call& c, size_t i, float t) const {
        const float x = ::at(c, op, i);
        if (x == ZOR_MISS_F) return ZOR_MISS_F;
        return dewpoint ? x : dew_temp(t, x);
    }
};

Moisture moisture(const GRD_calc_call& c, int k) {
    Moisture m;
    m.op = k;
    m.dewpoint = is_dewpoint(c, k);
    if (m.dewpoint) m.ok = to_units(c, k, "K");
    return m;
}

// Writes f(i) at every point; a result that is not finite is missing.
template <class F>
void walk(const GRD_calc_call& c, F f) {
    float* o = c.ptr[0];
    const size_t n = c.points();
    for (size_t i = 0; i < n; i++) {
        const float r = f(i);
        o[i] = std::isfinite(r) ? r : ZOR_MISS_F;
    }
}

// Temperature of a parcel lifted from 850 mb (t, td in K) to 500 mb.
float parcel_500(float t, float td) {
    const float p_lcl = lcl_pres(t, td, 850.0f);
    if (p_lcl < 500.0f) {
        // Dry all the way (also when there is no condensation level).
        const float theta = pot_temp(t, 850.0f);
        return theta == ZOR_MISS_F ? ZOR_MISS_F : temp_on_dryad(theta, 500.0f);
    }
    const float t_lcl = lcl_temp(t, 850.0f, p_lcl);
    return temp_on_satad(thetae_on_satad(t_lcl, p_lcl), 500.0f);
}

// Functions of a temperature (operand 1), a moisture operand (2) and a
// pressure operand (3): wet bulb, equivalent potential, virtual and
// virtual potential temperature.
template <class F>
bool temp_moist_pres(GRD_calc_call& c, F formula) {
    if (!to_units(c, 1, "K")) return false;
    const Moisture m = moisture(c, 2);
    if (!m.ok) return false;
    const Pressure p = pressure(c, 3);
    if (!p.ok) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i);
        if (t == ZOR_MISS_F) return ZOR_MISS_F;
        const float td = m.at(c, i, t), pr = p.at(c, i);
        if (td == ZOR_MISS_F || pr == ZOR_MISS_F) return ZOR_MISS_F;
        return formula(t, td, pr);
    });
    return true;
}

// Specific humidity or mixing ratio: from a dew point [, pressure], or
// from a temperature and its relative humidity [, pressure].
bool humidity(GRD_calc_call& c, float (*formula)(float, float)) {
    if (!to_units(c, 1, "K")) return false;
    const bool dew = is_dewpoint(c, 1);
    const Pressure p = pressure(c, dew ? 2 : 3);
    if (!p.ok) return false;
    walk(c, [&](size_t i) {
        const float a = at(c, 1, i), pr = p.at(c, i);
        if (a == ZOR_MISS_F || pr == ZOR_MISS_F) return ZOR_MISS_F;
        const float td = dew ? a : (at(c, 2, i) == ZOR_MISS_F ? ZOR_MISS_F : dew_temp(a, at(c, 2, i)));
        return td == ZOR_MISS_F ? ZOR_MISS_F : formula(td, pr);
    });
    return true;
}

}  // namespace

// A wind chill of two operands needs a speed grid as the second.
bool GRD_calc_chill_check(const GRD_calc_call& c) {
    return std::min(GRD_calc_present(c), c.func->max_ops) != 2 || is_speed(c, 2);
}

// Humidity of one operand needs a dew point.
bool GRD_calc_moist_check(const GRD_calc_call& c) {
    return std::min(GRD_calc_present(c), c.func->max_ops) != 1 || is_dewpoint(c, 1);
}

namespace {

bool dewpoint(GRD_calc_call& c) {
    if (!to_units(c, 1, "K")) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i), rh = at(c, 2, i);
        return t == ZOR_MISS_F || rh == ZOR_MISS_F ? ZOR_MISS_F : dew_temp(t, rh);
    });
    return true;
}

bool relative_humidity(GRD_calc_call& c) {
    if (!to_units(c, 1, "K") || !to_units(c, 2, "K")) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i), td = at(c, 2, i);
        return t == ZOR_MISS_F || td == ZOR_MISS_F ? ZOR_MISS_F : rel_hum(t, td);
    });
    return true;
}

// Showalter index: the 500 mb temperature (operand 3) less that of a parcel
// lifted from 850 mb (temperature and moisture operands 1 and 2).
bool showalter(GRD_calc_call& c) {
    if (!to_units(c, 1, "K")) return false;
    const Moisture m = moisture(c, 2);
    if (!m.ok || !to_units(c, 3, "K")) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i), t5 = at(c, 3, i);
        if (t == ZOR_MISS_F || t5 == ZOR_MISS_F) return ZOR_MISS_F;
        const float td = m.at(c, i, t);
        if (td == ZOR_MISS_F) return ZOR_MISS_F;
        const float parcel = parcel_500(t, td);
        return parcel == ZOR_MISS_F ? ZOR_MISS_F : t5 - parcel;
    });
    return true;
}

// Wind chill of a temperature and a speed grid, or of a temperature and
// the wind's u and v.
bool chill(GRD_calc_call& c) {
    if (!to_units(c, 1, "K") || !to_units(c, 2, "m/s")) return false;
    const bool speed = is_speed(c, 2);
    if (!speed && !to_units(c, 3, "m/s")) return false;
    auto formula = c.func->op == GRD_OP_WCHILL ? wind_chill_temp : wind_chill_temp2;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i), a = at(c, 2, i), b = speed ? 0.0f : at(c, 3, i);
        if (t == ZOR_MISS_F || a == ZOR_MISS_F || b == ZOR_MISS_F) return ZOR_MISS_F;
        const float ws = speed ? a : (float)std::sqrt((double)a * a + (double)b * b);
        return formula(t, ws);
    });
    return true;
}

bool heat(GRD_calc_call& c) {
    if (!to_units(c, 1, "K")) return false;
    const Moisture m = moisture(c, 2);
    if (!m.ok) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i);
        const float td = t == ZOR_MISS_F ? ZOR_MISS_F : m.at(c, i, t);
        return td == ZOR_MISS_F ? ZOR_MISS_F : heat_index(t, td);
    });
    return true;
}

bool theta(GRD_calc_call& c) {
    if (!to_units(c, 1, "K")) return false;
    const Pressure p = pressure(c, 2);
    if (!p.ok) return false;
    walk(c, [&](size_t i) {
        const float t = at(c, 1, i), pr = p.at(c, i);
        return t == ZOR_MISS_F || pr == ZOR_MISS_F ? ZOR_MISS_F : pot_temp(t, pr);
    });
    return true;
}

// Vapour pressure: of one operand, a dew point or a temperature whose
// saturation vapour pressure is asked for; of two, a temperature and its
// relative humidity.
bool vapor(GRD_calc_call& c) {
    if (!to_units(c, 1, "K")) return false;
    const bool dew = c.n < 2 || is_dewpoint(c, 1);
    walk(c, [&](size_t i) {
        const float a = at(c, 1, i), b = c.n >= 2 ? at(c, 2, i) : 0.0f;
        if (a == ZOR_MISS_F || b == ZOR_MISS_F) return ZOR_MISS_F;
        const float td = dew ? a : dew_temp(a, b);
        return td == ZOR_MISS_F ? ZOR_MISS_F : vapor_pr(td);
    });
    return true;
}

bool pressure_altitude(GRD_calc_call& c) {
    if (!to_units(c, 1, "mb")) return false;
    walk(c, [&](size_t i) {
        const float p = at(c, 1, i);
        return p == ZOR_MISS_F ? ZOR_MISS_F : pres_alt(p);
    });
    return true;
}

}  // namespace

// 1 done; 0 refused: an unknown row, or an operand that cannot be taken
// in the units its formula needs (said by GRD_calc_units).
int GRD_calc_thermo(GRD_calc_call& c) {
    bool done = false;
    switch (c.func->op) {
        case GRD_OP_DEWP: done = dewpoint(c); break;
        case GRD_OP_RHUM: done = relative_humidity(c); break;
        case GRD_OP_WETBLB: done = temp_moist_pres(c, wet_bulb); break;
        case GRD_OP_THETAE: done = temp_moist_pres(c, eq_pot_temp); break;
        case GRD_OP_VTEMP: done = temp_moist_pres(c, virt_temp); break;
        case GRD_OP_THETAV: done = temp_moist_pres(c, virt_pot_temp); break;
        case GRD_OP_SHOW: done = showalter(c); break;
        case GRD_OP_WCHILL:
        case GRD_OP_WCHILL2: done = chill(c); break;
        case GRD_OP_HEAT: done = heat(c); break;
        case GRD_OP_THETA: done = theta(c); break;
        case GRD_OP_VAPOR: done = vapor(c); break;
        case GRD_OP_PR_ALT: done = pressure_altitude(c); break;
        case GRD_OP_SHUM: done = humidity(c, spec_hum); break;
        case GRD_OP_MIXRAT: done = humidity(c, mix_ratio); break;
        default: break;
    }
    return done ? 1 : 0;
}
