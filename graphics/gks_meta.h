// Metafile output (device 3) in two forms, and the player of the text form.
//
// The text metafile ("ZORMETA") holds one line-oriented record per kernel
// call, in world coordinates as the calls received them, and plays back
// into any workstation. The binary CGM ("ZORCGM-1.0") holds the polylines
// and clip rectangles of the picture in plot units, 100 to the inch.
#ifndef ZOR_GKS_META_H
#define ZOR_GKS_META_H

#include <cstdio>

#include "graphics.h"

// The form of the next metafile: 0 text, 1 CGM. Kept between opens.
int gmeta_set_type(int type);
int gmeta_get_type();
// Opens the output: "|command" feeds a command, "+name" appends to a
// file, any other name creates the file. The stream, or NULL.
FILE* gmeta_open_file(const char* filename);
// Writes the header of the current form.
int gmeta_init_file();
// Writes text into a text metafile (nothing on CGM), numbers in the "C"
// form.
int gmeta_printf(const char* mess, ...) __attribute__((format(printf, 1, 2)));
// Ends (CGM: END PICTURE, END METAFILE) and closes the output; -1 when
// none was open or it could not be written.
int gmeta_close_file();

// CGM element header of class `maj`, element `min` and parameter length
// `len`; a 16-bit `param` follows when `len` is 31 (long form) or `param`
// is positive. 0, or -1 without output.
int gcgm_control(int maj, int min, int len, int param);
// A point in plot units, or a world point of the current transformation,
// as two 16-bit integers.
int gcgm_ps_point(float x, float y);
int gcgm_point(float x, float y);
int gcgm_set_color(int color);
int gcgm_set_fill_color(int color);
int gcgm_set_width(int color, float width);
// -1 when `type` is the line type last requested, else 0.
int gcgm_set_type(int type);

// Plays a text metafile into the current workstation. 0, or -1 when the
// file could not be read or a record could not be played (each such
// record is skipped with a warning).
int gread_metafile(const char* filename);
// Plays a text metafile onto the current map, the viewport of
// transformation `tran`: the picture's own viewport of `tran` is laid onto
// it and everything the picture drew is cut to it (its labels and colour
// bar around its map left out), so that a picture recorded on the same
// domain lies on the map. A file that gives `tran` no viewport is played
// as gread_metafile plays it. The same results.
int gread_metafile_on_map(const char* filename, int tran);
// The workstation window a text metafile's picture was drawn on: its
// first WS_WIN record. 0, or -1 when the file cannot be read or holds no
// usable one.
int gmeta_ws_win(const char* filename, Glim* ws_win);

#endif
