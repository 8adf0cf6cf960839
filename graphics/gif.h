// GIF files: the writer's settings and the window dump.
#ifndef ZOR_GIF_H
#define ZOR_GIF_H

// 1 interlaced rows, 0 sequential. 0.
int GIF_interlace(int val);
// 1: the background's palette entry is marked transparent. 0.
int GIF_transparent(int val);
int GIF_get_interlace();
int GIF_get_transparent();
// Writes the current drawing as a GIF file: 1, or 0 when it cannot.
int GIF_dump(const char* filename);

#endif
