// Test support for the GPH layer.
#ifndef ZOR_GKS_TOOL_INTERNAL_H
#define ZOR_GKS_TOOL_INTERNAL_H

#include "graphics.h"

// Forgets the open workstation, the panel and the default font.
void gks_tool_reset_module();

// Whether the layer holds the workstation open, and the device types.
int gks_tool_ws_open();
int gks_tool_wk_type();

// The points of GPH_circle and GPH_fcircle around (x, y) into pts (room
// for 37); returns their number.
int gks_tool_circle(float x, float y, float rad, Gpt* pts);

#endif
