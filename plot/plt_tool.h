// The plot layer: the plot-area margins.
#ifndef ZOR_PLT_TOOL_H
#define ZOR_PLT_TOOL_H

// Keeps offset as the view offset (0 until set). Returns 0.
int PLT_set_view_offset(float offset);
float PLT_get_view_offset();

#endif
