// PostScript and Encapsulated PostScript output (device 4): the driver
// calls that write the picture, and the option, page and geometry rules
// that the file devices share.
#ifndef ZOR_GKS_PS_H
#define ZOR_GKS_PS_H

#include <cstdio>

#include "graphics.h"

// Opens the output: "|command" feeds a command, "+name" appends to a
// file, any other name creates the file. The stream, or NULL.
FILE* gps_open_file(const char* filename);
// Resets the remembered state of a new file (black, width 1, solid).
int gps_init();
// Page size in inches, the longer side first.
int gps_set_size(float x, float y);
// Gray level of colour `ind` from its intensities (0..1).
int gps_set_color_rep(int ind, float red, float green, float blue);
float gps_get_gray(int ind);
// Line, marker and text colour; fill colour (-1 the background).
int gps_set_color(int color);
int gps_set_fill_color(int color);
// Dots per width unit.
int gps_set_base_width(int width);
// Line width for lines drawn in colour `color`.
int gps_set_width(int color, float width);
// Dash pattern of line type `type`.
int gps_set_type(int type);
// Writes to the output when one is open, numbers in the "C" form.
int gps_printf(const char* mess, ...) __attribute__((format(printf, 1, 2)));
// A world point of the current transformation, or a point already in
// plot units, as a move or a line.
int gps_move(float x, float y);
int gps_line(float x, float y);
int gps_move_abs(float x, float y);
int gps_line_abs(float x, float y);
int gps_set_EPS(int val);
int gps_set_orient(int val);
int gps_set_scale(float val);
int gps_set_colorPS(int val);
int gps_set_reverse(int val);
int gps_get_colorPS();
// Writes the prologue; then the picture may be drawn.
int gps_init_file();
// Before a drawing that is written outside the driver's primitives (a
// raster image): begins the new page that a clear of the workstation
// asked for. 0.
int gps_start_drawing();
// The rectangle (plot units) that such a drawing covers, for the box of an
// EPS picture. 0.
int gps_note_area(float x0, float y0, float x1, float y1);
// Writes the trailer and closes; -1 when nothing was open or the output
// could not be written.
int gps_close_file();

// ---- rules shared by the file devices ----

// Page `word` (a page name, any case): its width and height in inches.
// False for a word that names no page.
bool gks_page_size(const char* word, float* width, float* height);

// When `word` is `key` followed by one separator character and a value,
// points `*value` at the value. A word that ends right after the key
// carries no value and gives false.
bool gks_option_value(const char* word, const char* key, const char** value);

// The number `value` of the page option `word` when it lies within lo..hi;
// otherwise (no number, text after it, not finite, out of range) false
// after a message naming the word, and the setting stays as it was.
bool gks_option_number(const char* word, const char* value, float lo, float hi, float* number);
// The page size "WxH" of the option `word` in inches, each side above 0
// and below 1000; otherwise false after a message.
bool gks_option_page(const char* word, const char* value, float* width, float* height);
// Tells, once in the run, that the option `word` of a file device (named
// by `device` in the message) is not known, with the options it takes.
void gks_option_unknown(const char* device, const char* word, const char* words);
// Forgets the options told of (the start of a run).
void gks_option_reset();
// Limits of the page options the file devices take: a scale of the
// picture, a base line width.
constexpr float GKS_MIN_SCALE = 0.01f, GKS_MAX_SCALE = 100;
constexpr float GKS_MAX_BASE_WIDTH = 100;

// A panel geometry ("P" or "p" and SX x SY + OX + OY) applied to the
// drawing area (y counted upwards).
void gks_panel_geometry(const char* geom, int* x, int* y, int* width, int* height);

#endif
