// Test support for the plot layer.
#ifndef ZOR_PLT_TOOL_INTERNAL_H
#define ZOR_PLT_TOOL_INTERNAL_H

// Margins, dump, border, callbacks and zoom state back to the start.
void PLT_reset_tool();
void PLT_reset_call();

#endif
