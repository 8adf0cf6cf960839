// Test support for the grid tools, and the one way a made description
// enters a grid.
#ifndef ZOR_GRD_TOOL_INTERNAL_H
#define ZOR_GRD_TOOL_INTERNAL_H

#include "grib.h"

// Test support: the grid table uninitialised again, file date unset,
// refinement factor 1.
void GRD_tool_reset_module();

// Puts a made description (label) into the grid. One longer than the field
// holds loses its last words whole, with a warning from `who`, never part
// of a word or of its unit.
void GRD_fit_info(GRD_report* grid, const char* label, const char* who);

#endif
