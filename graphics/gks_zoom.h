// Pixel zoom of the own window.
#ifndef ZOR_GKS_ZOOM_H
#define ZOR_GKS_ZOOM_H

int greset_zoom();
int gget_zoom();
// Window pixel to picture pixel.
float xZ_p(float x);
float yZ_p(float y);

#endif
