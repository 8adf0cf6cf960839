// IMG image files: the window dump.
#ifndef ZOR_IMG_TOOL_H
#define ZOR_IMG_TOOL_H

// Writes the current drawing as an IMG file: 1, or 0 when it cannot.
int IMG_dump(const char* filename);

#endif
