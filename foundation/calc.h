// Meteorological point formulas in single precision: temperatures in K,
// pressures in mb, mixing ratios in g/kg, wind in m/s, heights in m and
// distances in km. Missing or out-of-range input gives -9999 (or the 0 that
// a function documents for non-positive input).
#ifndef ZOR_CALC_H
#define ZOR_CALC_H

// Vapour pressure and humidity.
float vapor_pr(float t);
float temp_vapor_pr(float e);
float mix_ratio(float temp, float pr);
float spec_hum(float temp, float pr);
float rel_hum(float t, float td);
float dew_temp(float temp, float rh);

// Comfort indices.
float wind_chill_temp(float temp, float ws);
float wind_chill_temp2(float temp, float ws);
float wind_chill(float temp, float ws);
float heat_index(float temp, float dewp);
float humiture(float temp, float dewp);
float temp_hum_index(float temp, float dewp);

// Standard atmosphere.
float sfc_pr_alt(float alt, float el);
float pres_alt(float pres);

// Adiabats and thermodynamic-diagram lines.
float pot_temp(float temp, float pr);
float virt_temp(float temp, float dewp, float pr);
float virt_pot_temp(float temp, float dewp, float pr);
float temp_on_satad(float pot, float pr);
float temp_on_dryad(float pot, float pr);
float thetae_on_satad(float temp, float pr);
float temp_on_mixrat(float w, float pr);
float conv_temp(float wbar, float pc, float pr);
float lcl_pres(float ts, float tds, float ps);
float lcl_temp(float ts, float ps, float pl);
float eq_pot_temp(float temp, float dewp, float pr);
float wet_bulb(float temp, float dewp, float pr);
float wet_bulb_pot_temp(float temp, float dewp, float pr);

// Interpolation and distance.
float interp_temp(float t1, float t2, float p1, float p2, float pr);
float calc_earth_dist(float lat1, float lon1, float lat2, float lon2);
// Great-circle distance in km between two points in degrees, in double.
double earth_dist_km(double lat1, double lon1, double lat2, double lon2);

#endif
