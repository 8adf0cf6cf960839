// Raster images on the PostScript device.
#ifndef ZOR_GKS_PS_IMAGE_H
#define ZOR_GKS_PS_IMAGE_H

#include "graphics.h"

// Writes the image into the current viewport, starting at image column x
// and row y (negative values leave white margins on the left or top); the
// rest of the viewport is white. 0.
int gps_image(IMG_report* image, int x, int y);

#endif
