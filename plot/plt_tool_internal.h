// Test support for the plot layer.
#ifndef ZOR_PLT_TOOL_INTERNAL_H
#define ZOR_PLT_TOOL_INTERNAL_H

#include "graphics.h"

// Margins, dump, border, callbacks and zoom state back to the start.
void PLT_reset_tool();
void PLT_reset_call();
// The cover of filled areas forgotten.
void PLT_reset_cover();
// Sets the plot's view as an open plot would (drawings placed against it).
void PLT_set_dis_view(const Glim& view);

#endif
