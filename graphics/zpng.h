// PNG image files: the window dump (named apart from the libpng header).
#ifndef ZOR_ZPNG_H
#define ZOR_ZPNG_H

// Writes the current drawing as a PNG file: 1, or 0 when it cannot.
int PNG_dump(const char* filename);

#endif
