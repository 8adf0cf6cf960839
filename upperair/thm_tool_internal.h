// Shared within the sounding analysis module, and test support.
#ifndef ZOR_THM_TOOL_INTERNAL_H
#define ZOR_THM_TOOL_INTERNAL_H

#include "upperair.h"
#include "upperair/thm_tool.h"

// Stores the arrays (not copied) and the surface level of a sounding,
// without any analysis.
void THERM_store(const UPA_level* sfc, UPA_level* sm, int sm_num, UPA_level* wm, int wm_num);
// The parcel choice (1 surface, 2 mixed layer, 3 maximum temperature,
// 5 given level) and the mixed-layer depth in mb.
int THERM_get_par_type();
float THERM_get_par_thick();

// The date of the sounding and the mean wind of the lowest 6000 m.
const Date* THERM_get_date();
WIND THERM_get_mean6();

// Test support: the state of a program start (the own arrays freed).
void THERM_reset_module();

#endif
