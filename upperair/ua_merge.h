// Vertical interpolation of soundings in pressure, height or potential
// temperature, layer bounds, and the hydrostatic filling of missing
// temperatures, heights and pressures.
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
// heights of a pressure-ordered array (-1 when no level above the first has
// a height) and pressures of a height-ordered array.
int UPA_calc_temp(UPA_level* levels, int num);
int UPA_calc_height(UPA_level* level, int num);
int UPA_calc_press(UPA_level* level, int num);

#endif
