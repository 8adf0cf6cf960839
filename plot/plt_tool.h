// The plot layer: opening, resetting and closing a plot, the plot area,
// image dumps and the plot callbacks (the interface; opening takes the own
// X window of the environment's display, the rest does the least).
#ifndef ZOR_PLT_TOOL_H
#define ZOR_PLT_TOOL_H

#include "graphics.h"
#include "plot.h"

using PLT_callback = void (*)(int, char*, float, float);
using PLT_replot = int (*)(Domain*);

int PLT_open(float aspect);
int PLT_reset(float aspect);
int PLT_close();
int PLT_dump(int frame);
int PLT_get_view(Glim* view);
int PLT_get_full_lab();
int PLT_set_callback(PLT_callback func);
int PLT_set_zoom_func(PLT_replot func);
int PLT_set_resize_func(PLT_replot func);
int PLT_print_values(const char* str, float x, float y);
int PLT_plot_zoom(const char* str, float x, float y);
int PLT_plot_resize(const char* str, float x, float y);

#endif
