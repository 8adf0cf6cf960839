// Contour plot settings read by the plot layer: the colour bar, its range,
// and the skips and offsets of the grid-value plot.
#ifndef ZOR_CONT_H
#define ZOR_CONT_H

int CONT_set_bar_range(float max, float min);
int CONT_get_bar_range(float* max, float* min);
// Colour bar setting: above 0 a colour bar is drawn. 0.
int CONT_set_bar(int value);
int CONT_get_bar();
// Column and row skip of the grid-value plot (1 and 1 at the start). 0.
int CONT_set_skip(int x, int y);
int CONT_get_skip(int* x, int* y);
// Offsets of the grid-value numbers from their points, stored unchanged. 0.
int CONT_set_plot_offset(float x, float y);
int CONT_get_plot_offset(float* x, float* y);

#endif
