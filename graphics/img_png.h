// PNG files through libpng: any image record is written as an 8-bit
// palette PNG with title, software and time texts; palette, grey and
// true-colour PNG files are read into an image record.
#ifndef ZOR_IMG_PNG_H
#define ZOR_IMG_PNG_H

#include "graphics.h"

// 1 done, 0 failure.
int PNG_write(const char* filename, IMG_report* image);
// 1 done, 0 failure; type 1 reads the header only.
int PNG_read(const char* filename, IMG_report* image, int type);
// Captures the drawing and writes it as a PNG file.
int PNG_dump(const char* filename);

#endif
