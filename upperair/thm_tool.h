// The sounding analysis state: one current sounding (the significant-level
// sounding in pressure order and the wind sounding in height order, owned
// by whoever installed them), its surface, tropopause, maximum-wind and
// parcel levels, the parcel choice and the storm motion; and interpolation
// on the current sounding.
#ifndef ZOR_THM_TOOL_H
#define ZOR_THM_TOOL_H

#include "foundation.h"
#include "upperair.h"

// Station id, at most 19 characters.
#define THERM_ID_LEN 20

char* THERM_get_id();
// Copies *date, or with NULL takes the date of the current file name.
int THERM_set_date(const Date* date);
int THERM_set_storm(const WIND* wind);
WIND THERM_get_storm();

UPA_level* THERM_get_SM();
int THERM_get_SM_num();
UPA_level* THERM_get_WM();
int THERM_get_WM_num();
UPA_level* THERM_get_sfc();
UPA_level* THERM_get_trop();
UPA_level* THERM_get_mwnd();
UPA_level* THERM_get_parcel();
int THERM_set_trop(const UPA_level* lev);
int THERM_set_mwnd(const UPA_level* lev);
// The surface in a level type: potential temperature (K) for 113 and 114,
// height for 103 and 104, else pressure.
float THERM_get_sfc_level(int ltype);

// UPA_interp_levels on the current significant-level or wind sounding.
int UPA_sm_interp(int coord, const float* values, UPA_level* result, int num_result);
int UPA_wm_interp(int coord, const float* values, UPA_level* result, int num_result);

// The analysis driver.
// Station id (at most 19 characters kept), WMO number and file-name key i.
int THERM_set_id(const char* str, int val);
int THERM_get_wmo();
// Sets the station fields, plcl, precip, thick, li, si, tt, k and sweat
// missing; the others stay.
int THERM_init_values(THERM_values* values);
THERM_values* THERM_get_values();
// Installs a sounding (the arrays are not copied) with surface pressure pr,
// reads the parcel words of plot_param, and derives the surface level and
// the storm motion.
int THERM_set_data(float pr, UPA_level* smi, int smi_num, UPA_level* wmi, int wmi_num);
int THERM_calc_storm();
// Computes every index of the current sounding into the values record.
int THERM_calc();
// Reads the plot_param words "page", "nopage" and "par=..." (sfc, maxt,
// layer:depth, or pressure:temperature:dew point).
int THERM_param();

#endif
