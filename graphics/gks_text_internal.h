// Test support for the text module.
#ifndef ZOR_GKS_TEXT_INTERNAL_H
#define ZOR_GKS_TEXT_INTERNAL_H

#include <X11/Xlib.h>

#include "graphics.h"

// Attributes back to their defaults; the context, the font list and the
// loaded font are forgotten.
void gks_text_reset_module();

// While set, the strokes of each character (world points, pen-up flags)
// go to `hook` instead of the device; NULL restores the device.
void gks_text_set_stroke_hook(void (*hook)(int npt, const Gpt* pts, const unsigned char* up));
// While set, the device set-up of each stroke text (its point and the
// text as the device's comment gets it) goes to `hook` instead.
void gks_text_set_begin_hook(void (*hook)(float x, float y, const char* text));

// The loaded font and the font list.
int gks_text_font_type();
int gks_text_num_fonts();
const char* gks_text_font_name(int i);  // entry i (1-based) or NULL
int gks_text_font_width(int c);
int gks_text_font_start(int c);
int gks_text_font_value(int i);  // value i of the stroke table, -1 outside
int gks_text_font_len();
int gks_text_font_ind();
XFontStruct* gks_text_server_font();

// The stored text attributes.
float gks_text_height();
float gks_text_expan();
float gks_text_width();
float gks_text_space();
float gks_text_char_space();
void gks_text_up(float* x, float* y);

#endif
