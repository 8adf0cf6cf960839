// GIF files: the first image of a GIF87a or GIF89a file is read into an
// image record; any image record is written as a GIF89a file with up to
// 256 colours, optionally interlaced and with the background transparent.
#ifndef ZOR_GIF_H
#define ZOR_GIF_H

#include <vector>

#include "graphics.h"

int GIF_interlace(int val);
int GIF_transparent(int val);
int GIF_get_interlace();
int GIF_get_transparent();
// 1 done, 0 failure; type 1 reads the header only.
int GIF_read(const char* filename, IMG_report* image, int type);
int GIF_write(const char* filename, IMG_report* image);
// Captures the drawing and writes it as a GIF file.
int GIF_dump(const char* filename);

// ---- shared with the PNG writer ----

// One entry of a reduced palette.
struct GIF_entry {
    unsigned int value;
    unsigned char r, g, b;
};

// Reduces an image to at most 256 colours: idx gets a palette index for
// every pixel of every line (padding pixels count as value 0), line after
// line, img_line_pixels(image) indices per line. *trans is the index of
// the first entry whose value is the background's pixel, -1 when none.
void GIF_reduce(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx, int* trans);

#endif
