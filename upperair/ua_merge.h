// Vertical interpolation of soundings in pressure, height or potential
// temperature, layer bounds, and the hydrostatic filling of missing
// temperatures, heights and pressures (ua_merge.cpp); merging the
// mandatory, significant and wind levels of a report into merged soundings
// (ua_merge_levels.cpp).
//
// Coordinate codes: pressure 1, 100, 101, 102, 115, 116 (value -ln p);
// height 103 to 106 (h in m); potential temperature 113, 114 (K). Code 1 in
// UPA_interp_levels stands for the surface level of the sounding analysis.
#ifndef ZOR_UA_MERGE_H
#define ZOR_UA_MERGE_H

#include "upperair.h"

// Most levels UPA_interp_levels accepts.
#define UPA_INTERP_MAX 300

// Pressure of lev[*ind], or 1000 when the index is -9999 (or negative).
float UPA_sfc_pres(const UPA_level* lev, const int* ind);
// Top of a layer `thick` thick (missing: the coordinate's default) above
// `bottom`, and the bottom of one below `top`; -9999 for a missing bound.
float UPA_thick_top(int coord, float bottom, float thick);
float UPA_thick_bottom(int coord, float top, float thick);
// The level's value in the coordinate; -9999 when it has none.
float UPA_get_level(int coord, const UPA_level* level);

// Fills result[0 .. num_result - 1] with the sounding interpolated at
// values[0 .. num_result - 1]; returns the index found for the last value
// (see the source). More than UPA_INTERP_MAX levels are refused: the
// results stay missing and the index is 0.
int UPA_interp_levels(UPA_level* levels, int num_level, int coord, const float* values, UPA_level* result,
                      int num_result);
int UPA_interp(UPA_level* levels, int num_level, int coord, float value, UPA_level* result);

// Hydrostatic filling in place: missing temperatures (linear in pressure),
// heights of a pressure-ordered array, integrated from the lowest known
// height down to the bottom and up to the top (-1 when no level has a
// height to start from) and pressures of a height-ordered array.
int UPA_calc_temp(UPA_level* levels, int num);
int UPA_calc_height(UPA_level* level, int num);
int UPA_calc_press(UPA_level* level, int num);
// The levels of lev[0 .. num - 1] with a temperature at a usable pressure
// (above 0, at most UPA_MAX_PRES): the ones every figure of the sounding
// analysis stands on. A sounding without one is not analysed.
int UPA_temp_levels(const UPA_level* lev, int num);

// ---- Merging reported levels (ua_merge_levels.cpp) ----
// man_index holds at least UPA_MERGE_INDEX entries: entry k (0 to 21) is the
// merged index of mandatory slot k, 22 that of the tropopause, 23 that of
// the maximum wind; -9999 when the slot is not in the merged array. Every
// merge traces its steps at M_DEBUG_D.
#define UPA_MERGE_INDEX 24
// Room a merged array needs: numsig or numwnd plus UPA_MERGE_EXTRA levels.
#define UPA_MERGE_EXTRA 24

// The significant-level sounding (pressure order, stability-filtered) and
// the wind sounding (height order, metres) of a report; return the level
// count, 0 with a message for a report whose counts are out of range.
int UPA_sm_merge(UPA_report* report, UPA_level* merge, int* man_index);
int UPA_wm_merge(UPA_report* report, UPA_level* merge, int* man_index);
// The wind merge without the standard-atmosphere heights, the tropopause
// and the maximum wind.
int UPA_sw_merge(UPA_report* report, UPA_level* merge, int* man_index);
// Two pressure-ordered (height-ordered) arrays into out, which holds
// in1_num + in2_num levels; returns the output count.
int UPA_merge_array(UPA_level* in1, int in1_num, UPA_level* in2, int in2_num, UPA_level* out);
int UPA_wnd_merge_array(UPA_level* in1, int in1_num, UPA_level* in2, int in2_num, UPA_level* out);

#endif
