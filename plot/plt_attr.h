// The format words that the plot kinds share for their common settings.
#ifndef ZOR_PLT_ATTR_H
#define ZOR_PLT_ATTR_H

#include "plot.h"

// Applies one word of a contour or vector format to `attr` when it is one
// of the shared number words (case-insensitive): "in=" the interval,
// "cb=" the base, "mn=" and "mx=" the cut-offs, "sc=" the scale, the number
// read from the fourth character on as far as it reads as one (0 when it
// does not). True when the word was one of them.
bool PLT_attr_word(PLT_attribs* attr, const char* word);

#endif
