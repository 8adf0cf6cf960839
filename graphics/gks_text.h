// Text: the text primitive, text attributes, stroke fonts, X server fonts
// and the font list.
#ifndef ZOR_GKS_TEXT_H
#define ZOR_GKS_TEXT_H

#include <X11/Xlib.h>

#include "graphics.h"

// The text primitive and the stroke renderer.
Gint gtext(Gpt* text_pos, const Gchar* char_string);
int text(float ox, float oy, const unsigned char* string);
// The box (world coordinates of the current transformation) that the
// strokes of `char_string` cover when gtext draws it at `text_pos` with the
// current text attributes. 0; -1 when the font is no stroke font or the
// text draws no stroke.
Gint ginq_text_extent(const Gpt* text_pos, const Gchar* char_string, Glim* box);

// Text attributes.
Gint gset_char_ht(Gfloat char_ht);
Gint gset_expan(Gfloat expansion);
Gint gset_text_width(Gfloat textwidth);
Gint gset_space(Gfloat space);
Gint gset_char_space(Gfloat space);
Gint gset_char_up_vec(Gpt* char_up_vec);
Gint gset_text_align(Gtext_align* text_align);
Gint ginq_text_align(Gint* err, Gtext_align* text_align);
Gint gset_text_path(Gtext_path text_path);
Gint gset_text_colr_ind(Gint text_colr_ind);
int gset_font_drop(int ind);
int gget_font_drop();
int gset_font_drop_color(int ind);
int ginit_text(int type);
int greset_text();
int gget_text_colr();
// The stroke width of text in force.
float gget_text_width();
GC gget_text_gc();
// Frees the text context and the server font (workstation close).
int gdel_text_gc();

// Fonts and the font list.
int read_font(const char* name);
int gsetup_fonts();
int gset_font_list(const char* list);
int gget_font_index(const char* str);
Gint gset_fontprec(Gfontprec* fontprec);

#endif
