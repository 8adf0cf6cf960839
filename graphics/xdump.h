// X Window Dump files (version 7, header words big-endian): any image
// record is written as a dump; dumps are read into an image record.
#ifndef ZOR_XDUMP_H
#define ZOR_XDUMP_H

#include "graphics.h"

// 1 done, 0 failure; the record's depth holds the deepest depth accepted.
int XWD_read(const char* filename, IMG_report* image, int type);
int XWD_write(const char* filename, IMG_report* image);
// Captures the drawing and writes it as a dump.
int XWD_dump(const char* filename);

#endif
