// Test support for the grid tools.
#ifndef ZOR_GRD_TOOL_INTERNAL_H
#define ZOR_GRD_TOOL_INTERNAL_H

// Test support: the grid table uninitialised again, file date unset,
// refinement factor 1.
void GRD_tool_reset_module();

#endif
