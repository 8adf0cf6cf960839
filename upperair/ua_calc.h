// Sounding diagnostics: quantities at a level and over a layer, the mean
// wind, thickness, lapse rates, static stability, precipitable water,
// freezing and wet-bulb-zero levels, maximum temperature and the theta-e
// index; lifted parcels with their energies, cap and lifted index; the
// stability indices of the 850, 700 and 500 mb levels; and helicity, shear
// and the bulk Richardson number.
//
// A sounding is an array of levels from the bottom up (pressure falling)
// and its count. Temperatures are degrees Celsius, wind speeds knots;
// -9999 marks a missing value in and out. Layer bounds are values in a
// coordinate code (100 pressure in mb, 103 height in m; see ua_merge.h);
// for pressure the bottom is the larger value. Interpolating in potential
// temperature (113, 114) fills missing temperatures of the array in place.
// Nothing here keeps state.
#ifndef ZOR_UA_CALC_H
#define ZOR_UA_CALC_H

#include "upperair.h"

// ---- Layer diagnostics ----

// Quantity `type` at a level: 1 t, 2 td, 3 relative humidity, 4 and 13
// potential temperature, 5 dew-point depression, 6 mixing ratio, 7 specific
// humidity, 8 vapour pressure, 9 wet bulb, 10 wet-bulb potential
// temperature, 11 equivalent and 12 virtual potential temperature, 14
// virtual temperature, 15 height, 16 pressure.
float variable_calc(int type, const UPA_level* lev);
// Mean of the named quantity ("temp", "dewp", "rhum", "theta", "dewd",
// "mrat", "shum", "vpres", "wetblb", "thetaw", "thetae", "thetav", "vtemp",
// "hght" or "hag", "pres") over the layer, weighted by ln p over the levels
// with a temperature; the value at the bottom when top is missing or equal.
float mean_value(const char* val, UPA_level* lev, int num, int coord, float bottom, float top);
// Mean wind of a layer: the direction of the mean vector and the mean of the
// speeds. 1 when the top has a wind, 0 when it has none or nothing could be
// averaged, -1 (wind missing) for an inverted layer or an empty sounding.
int layer_wind_mean(UPA_level* lev, int num, int coord, float bottom, float top, WIND* wind);
// Thickness (m) and lapse rates of a layer: degrees Celsius per m falling
// with height, potential temperature per m and per mb.
float thickness(UPA_level* lev, int num, int coord, float bottom, float top);
float lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top);
float theta_lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top);
float theta_pres_lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top);
// -(R T / (p theta)) d(theta)/dp at a level (m2 s-2 Pa-2), over the layer
// of the coordinate's default depths around it.
float static_stability(UPA_level* lev, int num, int coord, float level);
// Precipitable water of the whole sounding (inches).
float precip_water(UPA_level* lev, int num);
// Pressure (mb) where the temperature, or the wet bulb, first crosses 0
// degrees Celsius; -1 when the ground is below freezing; -9999 when no
// crossing is found.
float freezing_level(UPA_level* lev, int num);
float wet_bulb_zero(UPA_level* lev, int num);
// Temperature (K) at the bottom of air brought down the dry adiabat from
// `thick` above it (missing: the coordinate's default depth).
float max_temperature(UPA_level* lev, int num, int coord, float bottom, float thick);
// Theta-e index of the lowest falling layers: 0, or -1 when the first level
// with a temperature and dew point lies above 700 mb (or none has both).
int thetae_index(UPA_level* lev, int num, THETAE_params* params);

// ---- Parcels ----

// Mean mixing ratio (g/kg) and potential temperature (K) of a layer, over
// its whole depth in ln p; -1 with both -9999 when the layer has no depth.
int layer_parcel_mean(UPA_level* lev, int num, int coord, float bottom, float top, float* Wbar, float* Obar);
// Convective condensation level (mb) of the mean mixing ratio of the layer
// `thick` deep (or of the bottom's); -1 when none, -9999 when it cannot be
// computed. The mixing ratio used goes to *Wbar.
float pr_ccl(UPA_level* lev, int num, int coord, float bottom, float thick, float* Wbar);
// Buoyant energy (J/kg) of a step from point 1 to point 2 of a parcel (t)
// in an environment (t, h); -9999 when a value is missing.
float energy_calc(const UPA_level* par1, const UPA_level* par2, const UPA_level* env1, const UPA_level* env2);
// Lifts a parcel: from *blev when its pressure is given, else from the
// bottom (mixed over `thick` when above 0; the start then goes to *blev
// when given). 1 when lifted, 0 when not (the levels and energies then
// missing).
int parcel_calc(UPA_level* lev, int num, UPA_level* blev, int coord, float bottom, float thick,
                PARCEL_params* params);
// Largest excess of environment over parcel temperature from the
// condensation level up to 500 mb (degrees).
float cap_strength(UPA_level* lev, int num, int coord, float bottom, float thick);
// Environment minus parcel temperature at `top` (degrees).
float lifted_index(UPA_level* lev, int num, int coord, float bottom, float thick, float top);

// ---- Stability indices of the 850, 700 and 500 mb levels ----

float total_totals(UPA_level* lev, int num);
float vertical_totals(UPA_level* lev, int num);
float cross_totals(UPA_level* lev, int num);
float k_index(UPA_level* lev, int num);
float sweat_index(UPA_level* lev, int num);
// Static energy at 500 mb minus that at 850 mb (cal/g).
float energy_index(UPA_level* lev, int num);

// ---- Wind shear ----

// Storm-relative helicity of a layer in 100 m steps. 1 when computed, 0
// when computed with a substitute top or not at all, -1 without heights.
int helicity(UPA_level* lev, int num, int coord, float bottom, float top, const WIND* storm,
             HELICITY_params* windp);
// Hodograph shear of a layer in 500 m steps split into veering and other
// steps; storm may be NULL (it takes no part). Results as helicity.
int shear_layer(UPA_level* lev, int num, int coord, float bottom, float top, const WIND* storm,
                SHEAR_params* windp);
// Bulk shear (m/s) between the 0-500 m and 0-6000 m mean winds above the
// bottom, and the bulk Richardson number of `cape`; 0, or -1 when a mean
// wind is missing.
int bulk_richardson(UPA_level* lev, int num, int coord, float bottom, float cape, float* brn, float* shear);
// Positive helicity of the lowest 2000 m times cape / 160000.
float energy_helicity(UPA_level* lev, int num, int coord, float bottom, const WIND* storm, float cape);

#endif
