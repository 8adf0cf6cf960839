// Text attributes and the text context.
#ifndef ZOR_GKS_TEXT_H
#define ZOR_GKS_TEXT_H

#include <X11/Xlib.h>

#include "graphics.h"

int ginit_text(int type);
int greset_text();
int gget_text_colr();
GC gget_text_gc();
// Frees the text context (workstation close).
int gdel_text_gc();

#endif
