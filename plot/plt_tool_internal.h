// Test support for the plot layer.
#ifndef ZOR_PLT_TOOL_INTERNAL_H
#define ZOR_PLT_TOOL_INTERNAL_H

void PLT_tool_reset_module();

#endif
