// Text attributes and the text context.
#ifndef ZOR_GKS_TEXT_H
#define ZOR_GKS_TEXT_H

#include <X11/Xlib.h>

#include "graphics.h"

// The text primitive: the text at the point with the current text
// attributes. Stroke and server fonts are not drawn yet: nothing appears.
Gint gtext(Gpt* text_pos, const Gchar* char_string);
// Character height in world units of the current transformation.
Gint gset_char_ht(Gfloat char_ht);
// Text alignment: set (the kernel must be open) and inquire.
Gint gset_text_align(Gtext_align* text_align);
Gint ginq_text_align(Gint* err, Gtext_align* text_align);
int ginit_text(int type);
int greset_text();
int gget_text_colr();
GC gget_text_gc();
// Frees the text context (workstation close).
int gdel_text_gc();

#endif
