// Pixel zoom of the own window: the picture magnified by pixel
// replication around a point, without redrawing, up to 1024 times.
#ifndef ZOR_GKS_ZOOM_H
#define ZOR_GKS_ZOOM_H

// Largest total magnification.
#define G_MAX_ZOOM 1024

// Magnifies frame `ind` (-2 the current frame) around window pixel (x, y)
// (-1: the present centre); factor -1 keeps the magnification, below -1
// multiplies it, 1 or more sets it; flag 1 re-zooms and does nothing while
// unzoomed. 1 when the window was redrawn, 0 when nothing was done.
int gzoom(int ind, int x, int y, int factor, int flag);
// Back to the whole picture; 0.
int gunzoom();
// Forgets the zoom without redrawing; 0.
int greset_zoom();
int gget_zoom();
// Window pixel to pixel of the unzoomed picture.
float xZ_p(float x);
float yZ_p(float y);

#endif
