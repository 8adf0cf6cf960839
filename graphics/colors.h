// Colour table files, colour names and attribute strings.
//
// Colour indices: -1 nothing drawn ("none", "off", "back"), -2 ends a colour
// list ("end"), 0 to 255 entries of the colour table, 500 to 508 the print
// colours that only the paper devices know.
#ifndef ZOR_COLORS_H
#define ZOR_COLORS_H

#include "graphics.h"

// Entries of the colour table and the longest colour name.
#define CLR_MAX_COLORS 256
#define CLR_NAME_LEN 19

// Loads the comma-separated list of colour table files filename (NULL or
// "": the resource color_table, else "zor.clr"); 0, or -1 when no file of
// the list opens (the table then stays as it was).
int CLR_read_table(const char* filename);
int CLR_clear_table();
// Appends a colour; its index, or -1 when the table is full.
int CLR_add(const char* name, float red, float grn, float blu);
// Colour name, "#rrggbb", "#rrrgggbbb" or index text to a colour index.
int CLR_get_ind(const char* name);
// The same for a colour given to an item whose colour is `keep` so far: a
// text that names no colour is refused with a warning (once per text and
// `what`, the resource or format it comes from, NULL for none) and gives
// `keep`, so that the item keeps its colour instead of vanishing. "none",
// "off" and "back" still give -1.
int CLR_get_ind_or(const char* name, int keep, const char* what);
// Name and components of entry ind; an index at or past the count gives
// the last entry, a negative one "" and black.
const char* CLR_get_name(int ind);
int CLR_get_rgb(int ind, float* red, float* grn, float* blu);
int CLR_get_num();
int CLR_get_num_fill();

// Relative luminance of a colour (components 0 to 1, sRGB) and the
// contrast ratio of two luminances: 1 none, 21 black on white.
double CLR_luminance(float red, float grn, float blu);
double CLR_contrast(double la, double lb);
// The contrast that a stroke needs against what lies beside it.
#define CLR_MIN_CONTRAST 3.0
// The colour index that draws colour `ind` readably on the open
// workstation's background: `ind` itself where it contrasts enough with
// the background, else the same hue darkened (on a light background) or
// lightened (on a dark one) until it does; a gray becomes black or white.
// The background, print colours and indices outside the table are their
// own answer.
int CLR_readable(int ind);

// Attribute records and strings such as "magenta:s4".
int ATTRIB_init(Gattribs* attrib);
int ATTRIB_parse(const char* str, Gattribs* attrib);
// ATTRIB_parse of a text taken from the resource resrc: a colour that is
// none is told naming the resource and its option.
int ATTRIB_parse_of(const char* str, Gattribs* attrib, const char* resrc);
// Parses def, then the resource resrc on top; 1 when the resource was set.
int ATTRIB_get(const char* resrc, const char* def, Gattribs* attrib);
int ATTRIB_update(Gattribs* attr1, const Gattribs* attr2);
int ATTRIB_print(const Gattribs* attrib);
int ATTR_parse_fill_pat(const char* str);
int ATTR_parse_marker(const char* str);

#endif
