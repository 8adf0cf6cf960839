// Test support for the tools module.
#ifndef ZOR_TOOLS_INTERNAL_H
#define ZOR_TOOLS_INTERNAL_H

// Swapping back to its initial state (always reverse bytes).
void TOOLS_reset_module();

#endif
