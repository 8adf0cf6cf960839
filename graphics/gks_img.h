// Raster images and the window: capture of the drawing into an image
// record, display of records and image files in the viewport (plain or
// with one colour left transparent), and saving the drawing as a file.
#ifndef ZOR_GKS_IMG_H
#define ZOR_GKS_IMG_H

#include <X11/Xlib.h>

#include <functional>

#include "graphics.h"

int gread_image_file(const char* filename, IMG_report* image);
int gquery_image_file(const char* filename, IMG_report* image);
// Allocates X colours for the colours of a palette image on a window of
// 8 bits or fewer (the record's pixels are not changed). 0.
int gsetup_image_colors(IMG_report* image, int trans);
// Fills ximg for the window's visual; ximg->data is the record's buffer
// or a new one the caller frees (when it differs from image->data).
// 1 done, 0 when no conversion exists or memory runs out.
int gset_ximage_params(IMG_report* img, XImage* ximg);
// x, y: pixels from the viewport's top-left corner; negative values count
// from its right or bottom edge to the image's.
int gload_image(IMG_report* image, int x, int y);
int gload_image_file(const char* filename, int x, int y);
// background: a colour-table name, an X colour, or NULL/"" for the
// graphics background.
int goverlay_image(IMG_report* image, const char* background, int x, int y);
int goverlay_image_file(const char* filename, const char* background, int x, int y);
// 56 GIF, 58 PNG, anything else XWD.
int gset_save_image_type(int val);
int gget_save_image_type();
int gsave_image_file(const char* filename);
// Captures the drawable; 1 done, 0 failure.
int gget_image(IMG_report* image);
// Captures the drawable whole and writes it with `write`; the writer's
// result, 0 when the capture fails.
int gsave_image_as(const char* filename, int (*write)(const char* filename, IMG_report* image));
// Captures the drawable band by band: image gets the picture's size,
// layout and colours (no pixels), and take gets every band of lines in
// turn, top first, as a record of that layout holding the band's lines
// (valid only during the call). 1 done, 0 failure.
int gget_image_bands(IMG_report* image, const std::function<void(const IMG_report* band)>& take);

#endif
