// Test support for the pixel zoom.
#ifndef ZOR_GKS_ZOOM_INTERNAL_H
#define ZOR_GKS_ZOOM_INTERNAL_H

// No zoom.
void gks_zoom_reset_module();

// Magnifies an image in place: every pixel (col, row) of the width x
// height image takes the value that pixel (left + col / f, top + row / f)
// had. Pixels of 32, 24, 16 and 8 bits are whole bytes; at 4 bits a byte
// holds two pixels, the low half-byte the left one; at 1 bit the most
// significant bit comes first. 1 when done, 0 for another pixel size or a
// region outside the image (the image is then left as it was).
int gzoom_replicate(unsigned char* data, int width, int height, int bytes_per_line, int bits_per_pixel, int left,
                    int top, int f);

#endif
