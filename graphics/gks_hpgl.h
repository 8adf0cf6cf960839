// HP-GL/2 plotter output (device 5), optionally wrapped in PCL so that a
// PCL laser printer switches into its HP-GL/2 mode. All lines are drawn
// with the one pen: print colours choose a pen value, fills are shaded
// with the gray levels of the PostScript gray table.
#ifndef ZOR_GKS_HPGL_H
#define ZOR_GKS_HPGL_H

#include <cstdio>

#include "graphics.h"

// Resets the remembered state of a new file (pen value 0, solid line,
// width 1, no shading) and the PCL mode to 1.
int ghpgl_init();
// Opens the output: "|command" feeds a command, "+name" appends to a
// file, any other name creates the file. The stream, or NULL.
FILE* ghpgl_open_file(const char* filename);
// 0 plain HP-GL/2, 1 wrapped in PCL, 2 wrapped in PCL and rotated.
int ghpgl_set_pcl(int value);
// Plot rotation in degrees: 0, 90, 180 or 270.
int ghpgl_set_rotate(int value);
// Pen width in millimetres of width 1.
int ghpgl_set_base_width(float width);
// Pen value of lines, markers and text in colour `color`.
int ghpgl_set_color(int color);
// Shading of fills in colour `color` (-1 the background).
int ghpgl_set_fill_color(int color);
// Pen width of lines drawn `width` wide in colour `color`.
int ghpgl_set_width(int color, float width);
// Line pattern of line type `type`.
int ghpgl_set_type(int type);
// Writes to the output when one is open, numbers in the "C" form.
int ghpgl_printf(const char* mess, ...) __attribute__((format(printf, 1, 2)));
// A world point of the current transformation, or a point already in
// plotter units, as a pen-up move or a pen-down line.
int ghpgl_move(float x, float y);
int ghpgl_line(float x, float y);
int ghpgl_move_abs(float x, float y);
int ghpgl_line_abs(float x, float y);
// Writes the prologue; then the picture may be drawn.
int ghpgl_init_file();
// Writes the trailer and closes; -1 when nothing was open or the output
// could not be written.
int ghpgl_close_file();
// Stored settings that no HPGL output depends on.
int ghpgl_set_scale(float scale);
int ghpgl_set_colorPS(int val);
int ghpgl_get_colorPS();
int ghpgl_set_reverse(int val);

#endif
