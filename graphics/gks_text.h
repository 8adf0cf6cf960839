// Text attributes and the text context.
#ifndef ZOR_GKS_TEXT_H
#define ZOR_GKS_TEXT_H

#include <X11/Xlib.h>

#include "graphics.h"

// The text primitive and text attributes (the interface; nothing is drawn
// yet).
Gint gtext(Gpt* text_pos, const Gchar* char_string);
Gint gset_char_ht(Gfloat char_ht);
Gint gset_char_up_vec(Gpt* char_up_vec);
Gint gset_text_width(Gfloat textwidth);

int ginit_text(int type);
int greset_text();
int gget_text_colr();
GC gget_text_gc();
// Frees the text context (workstation close).
int gdel_text_gc();

#endif
