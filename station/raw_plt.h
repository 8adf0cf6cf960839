// Station plot attributes, plot-format strings and the drawing of station
// items.
//
// A plot sets up its attributes once (RAW_plot_init: resources, plot
// parameters, bands); every item drawn (RAW_plot_data) starts from them,
// lays its own attributes and plot-format words over them and is drawn at
// its station as a number, text, marker, sky-cover circle, wind barb or
// arrow, motion track, weather symbol, bar or line.
//
// Plot-format words (':'-separated, case-insensitive; prefix words compare
// three characters): "%..." number format; a plot type word; position words
// ul uc ur tl tc tr cl cc cr bl bc br ll lc lr; "xy=a b"; "rs=" resource
// with attributes; "co=" colour; "fm=" number format; "hi=" height; "sc="
// scale; "wi=" width; "fo=" font; "te=" expansion; "tx=" constant text;
// "ta=" alignment letters; "mk=" marker; "sf=" or "wf=" symbol file; "mn="
// and "mx=" limits; "sk=" skip. Other words are ignored.
//
// A number format is accepted only with exactly one conversion of a number
// (d i o u x X f F e E g G a A, with flags, width and precision; "%%"
// allowed); a "z" right after the "%" drops the number's leading zero.
// Another format is refused with a warning and the built-in one used.
#ifndef ZOR_RAW_PLT_H
#define ZOR_RAW_PLT_H

#include "station.h"

int RAW_init_attrib(RAW_attribs* attr);
// Sets up the attributes of a plot with `attrib` (may be NULL) and size
// factor `sc`. 0; -1, doing nothing, when plotting is switched off.
int RAW_plot_init(Gattribs* attrib, float sc);
// Applies the station-plot words of the resource plot_param. 0.
int RAW_plot_param();
// Applies the words of `fmt` to `attr`: 0 when no word names a plot type,
// 2 after a number format, else the plot type code of the last such word.
int RAW_parse_format(RAW_attribs* attr, const char* fmt);
// The plot type that the words of `fmt` give an item, as RAW_parse_format
// returns it, without applying them (0 when no word names one).
int RAW_format_type(const char* fmt);
// 1 when `word` is a plot-format word (above), else 0.
int RAW_format_word(const char* word);
// Makes `attr` the current drawing state (colour, text, line, marker and
// fill attributes, symbol file). 0.
int RAW_set_attribs(RAW_attribs* attr);
// Lays `attr` over the attributes of the item being drawn. 0.
int RAW_set_attr(Gattribs* attr);
// With `on` not 0 the items drawn next keep the colour of their own
// attributes (one the user gave them) where value bands would colour them,
// and over colour fills wherever it stands out from them, outlined where
// it does not; with 0 (the start) the band colours win. 0.
int RAW_set_own_color(int on);
// What RAW_plot_data draws of a text: RAW_TEXT_WHOLE (the start) its
// outline, where it needs one to stand out from the bands under it, and
// then its strokes; RAW_TEXT_OUTLINE the outline only (nothing else of any
// item); RAW_TEXT_STROKES the strokes only, in the colour chosen with the
// outline. A caller that draws the stations' figures between the two
// keeps every figure whole under the texts: a figure's strokes are lost
// only under a text's own. 0.
enum { RAW_TEXT_WHOLE = 0, RAW_TEXT_OUTLINE = 1, RAW_TEXT_STROKES = 2 };
int RAW_text_layer(int layer);
// The figures at the stations' points: while on (1), RAW_item_room notes
// what the marks it measures cover at each station's point (sky-cover
// circles, symbols and markers there, barbs, arrows and tracks that leave
// it), and with 2 the texts too, where the layout puts them (needed only
// where a text may stand on its point); 0 stops noting; -1
// forgets what was noted (a new frame). A text that would stand on a
// station's point and meet a figure noted there, or a text of the station
// set before, is measured and drawn beside them instead: level with the
// station to their left, or right where it stands nearer the station
// there, away from every figure and text of other stations where such a
// place is free (the other side, or a row above or below). The drawing
// sets each text where the measuring (RAW_item_room) did. 0.
int RAW_point_figures(int on);
// Whether an item of plot type `type` and plot format `format` may draw a
// mark at its station (a marker, sky-cover circle, barb, arrow, track or
// symbol) in the plot set up by RAW_plot_init: 1, or 0 where it draws a
// text or nothing but lines and bars at most.
int RAW_may_mark(int type, const char* format);
// Whether such an item may draw a text that the layout stands on its
// station's point (no position word or offset), to be set beside the
// figures: 1, else 0.
int RAW_may_stand_on_point(int type, const char* format);

// Single settings: of the plot (interval, limits, marker) or of the item
// being drawn (scale, offsets, format), which last until the next item.
int RAW_set_intrvl(float value);
float RAW_get_intrvl();
int RAW_set_range(float mx, float mn);
int RAW_set_marker(int mark);
int RAW_set_scale(float val);
float RAW_get_scale();
int RAW_set_off(float xoff, float yoff);
// A refused format (see above) leaves the built-in one. 0, -1 when refused.
int RAW_set_format(const char* str);
const char* RAW_get_format();
// The number format of the whole plot (from the resource plot_format);
// empty when the plot takes the built-in one.
const char* RAW_get_plot_format();
// Highest and lowest value drawn by a raw-file plot since RAW_plot_init;
// -9999 when none. 0.
int RAW_get_range(float* mx, float* mn);

// While on (1), the plot is only measured, not drawn (RAW_plot_init and
// RAW_item_room, for the room the items will take): no warning is said,
// since the drawing that follows says it, and the contour layer's settings
// are left as they are. Nothing else may be drawn while it is on: the
// items' attributes, set for the first station, stay set for the others.
// 0 (the start) is drawing. 0.
int RAW_measure(int on);
// The room one item would take at its station, without drawing it: the
// box of its text or of its mark (marker, circle, barb, arrow or symbol) in
// the map's world, from the same attributes as RAW_plot_data. With *box
// set, 2 for a text and 1 for a mark; 0 where it would draw neither (station data switched off, no value,
// no colour, outside the drawing limits, a line or a bar). Value bands are
// not asked: a value they would leave out keeps its room all the same. The
// warnings of its format wait for its drawing.
int RAW_item_room(const RAW_data* data, Glim* box);
// Draws one item at its station. 0; -1 when nothing is drawn because
// station data are switched off, the value is outside the drawing limits or
// it has no colour in the value bands. The item's type takes a plot type
// named by its format; a "z" number format leaves the drawn text in `data`.
int RAW_plot_data(RAW_data* data);

#endif
