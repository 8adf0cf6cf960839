// PNG image files: the window dump.
#ifndef ZOR_PNG_H
#define ZOR_PNG_H

// Writes the current drawing as a PNG file: 1, or 0 when it cannot.
int PNG_dump(const char* filename);

#endif
