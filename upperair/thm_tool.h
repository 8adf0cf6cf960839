// The sounding analysis state: one current sounding (the significant-level
// sounding in pressure order and the wind sounding in height order, owned
// by whoever installed them), its surface, tropopause, maximum-wind and
// parcel levels, the parcel choice and the storm motion; interpolation on
// the current sounding; the analysis driver (thm_tool.cpp); installing a
// merged report (thm_tool_merge.cpp); sounding raw files (thm_tool_raw.cpp)
// and the printed analysis (thm_tool_print.cpp).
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

// ---- Merged reports (thm_tool_merge.cpp) ----
// Merges the report into the module's own arrays (station position from
// "upa.cty", or the resource city_file, when its elevation is missing),
// fills heights, pressures and winds, writes the surface, tropopause and
// maximum-wind heights back into the report and installs the sounding.
// 1 when installed; 0 (the state untouched) for a report without a
// significant-level sounding, one none of whose levels has a temperature
// (with a message), an unusable report or no memory.
int UPA_merge_report(UPA_report* report);
// Levels of sm without a wind direction take the wind of wm at their
// pressure. Returns 0.
int UPA_calc_wind(UPA_level* sm, int sm_num, UPA_level* wm, int wm_num);

// ---- Sounding raw files (thm_tool_raw.cpp) ----
// Writes the current sounding as a raw station file named by the resource
// out_file (naming convention "upa_snd" by default) for the sounding's date
// and station; 1 when written, 0 when the file cannot be opened. Reading
// one back (THERM_read_raw) is done by the station layer, which reads raw
// station files (station/raw_sound.h).
int THERM_out_raw();

// ---- The module's own sounding arrays, filled by sounding readers ----
// Levels of each array.
#define THERM_MAX_LEVELS 300
// The module's own significant-level and wind arrays of THERM_MAX_LEVELS
// levels, allocated on first use; NULL (with a message naming `who`) when
// they cannot be allocated.
UPA_level* THERM_sm_buffer(const char* who);
UPA_level* THERM_wm_buffer(const char* who);

// ---- The printed analysis (thm_tool_print.cpp), after THERM_calc ----
// Each prints at its own output levels and pauses between pages; 0.
int THERM_indices();
int THERM_sig_table();
int THERM_wind_table();
int THERM_wind();
int THERM_storm_table();

#endif
