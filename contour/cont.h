// Contours: the settings of a contour plot and their sources (formats,
// plot parameters, prompts), the levels and the band table, the cell-by-cell
// tracer of lines and filled bands, grid values, line labels, highs and
// lows, the colour bar, the plot set-up and the grid contour driver.
#ifndef ZOR_CONT_H
#define ZOR_CONT_H

#include "graphics.h"
#include "grid.h"
#include "foundation.h"

// Settings (setters return 0; getters the setting).
int CONT_init();
int CONT_set_type(int ind);
int CONT_get_type();
int CONT_set_format(int type, const char* form);
int CONT_set_dash(int ind);
int CONT_set_intrvl(float value);
float CONT_get_intrvl();
int CONT_set_base(float value);
float CONT_get_base();
int CONT_set_range(float max, float min);
int CONT_set_bar_range(float max, float min);
int CONT_get_bar_range(float* max, float* min);
int CONT_set_cutoff(float max, float min);
int CONT_set_bar(int value);
int CONT_get_bar();
int CONT_set_scale(float iscale);
int CONT_set_skip(int x, int y);
int CONT_get_skip(int* x, int* y);
int CONT_set_plot_offset(float x, float y);
int CONT_get_plot_offset(float* x, float* y);
int CONT_set_label_type(int skip, int rad);
int CONT_set_label_space(int x, int y);
int CONT_set_over(int ind);
int CONT_draw_grid(int value);
int CONT_set_fill_pat(int type);
int CONT_get_fill_pat();
int CONT_reset_fill_set();
// Takes over two malloc'ed arrays of projected grid positions.
int CONT_grid(float* grx, float* gry);
int CONT_get_num_cont();
// Applies a ':'-separated contour format; -1 for NULL.
int CONT_format_decode_type(const char* format);
// Applies the line tokens (co=, wi=, st=, fp=) of the variable's format.
int CONT_format_decode_attrib(Gattribs* attr);
// Applies the contour keywords of the resource plot_param.
int CONT_param_decode();
float CONT_prompt_intrvl();
int CONT_prompt_type();

// Levels and band colours.
int CONT_set_fill_colors(const char* string, int flag);
int CONT_decode_fill_color(const char* str);
int CONT_fill_attrib_init(Gattribs* attrib);
int CONT_set_fill_attribs(const Gattribs* attrib);
int CONT_get_fill_attrib_ind(int ind, Gattribs* attrib);
int CONT_get_fill_attrib(float value, Gattribs* attrib);
int CONT_set_values(const float* values, int num);
int CONT_reset_values();
int CONT_get_values(float* values);
float CONT_calc_intrvl(float max, float min, int num);
int CONT_set_cont_ext(GRD_report* grid);

// Tracing and filling.
int CONT_draw_contour(GRD_report* grid);
int compute_dz(float level);
int compute_lines(float level);
int CONT_draw_lines(int type, int num_pt, Gpt* pts);
int int_xy(Gpt* pt, float x1, float y1, float x2, float y2, float d);

// Labels, highs and lows.
int CONT_draw_labels(GRD_report* grid);
int CONT_draw_maxmin(GRD_report* grid);

// Colour bar.
int CONT_draw_bar(int orient, const char* label);
float CONT_get_bar_value(float x, float y);
int CONT_flash_value(const char* str, float x, float y);

// Plot set-up and the grid contour driver.
int CONT_plot_setup(int plot, int ind, GRD_report* grid, Domain* domain, void (*call)(int, char*, float, float));
int CONT_draw(GRD_report* grid);
int CONT_plot_grid(GRD_report* grid, Domain* domain, void (*call)(int, char*, float, float));
int CONT_plot(Domain* domain);
void CONT_callback(int type, char* str, float x, float y);

#endif
