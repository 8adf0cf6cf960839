// Test support for the GPH layer.
#ifndef ZOR_GKS_TOOL_INTERNAL_H
#define ZOR_GKS_TOOL_INTERNAL_H

// Forgets the open workstation, the panel and the default font.
void gks_tool_reset_module();

// Whether the layer holds the workstation open, and the device types.
int gks_tool_ws_open();
int gks_tool_wk_type();

#endif
