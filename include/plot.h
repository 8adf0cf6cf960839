// Shared records of the plot layer.
#ifndef ZOR_PLOT_H
#define ZOR_PLOT_H

#include "graphics.h"

// The settings that every kind of plot keeps in the same shape: contours,
// vectors and station items each hold one such record (station items as
// the head of their RAW_attribs, whose field order it fixes).
struct PLT_attribs {
    Gattribs attrib;  // drawing attributes: colour, width, height, expansion, style, fill, font
    float intrvl;     // interval of the levels or value bands; -9999 none
    float scale;      // size factor of what is drawn
    float base;       // value the levels or bands are aligned to
    float min;        // lower cut-off: smaller values are not drawn; -9999 none
    float max;        // upper cut-off: larger values are not drawn; -9999 none
    int type;         // plot type code
};

#endif
