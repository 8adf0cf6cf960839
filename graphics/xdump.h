// XWD image files: the window dump.
#ifndef ZOR_XDUMP_H
#define ZOR_XDUMP_H

// Writes the current drawing as an XWD file: 1, or 0 when it cannot.
int XWD_dump(const char* filename);

#endif
