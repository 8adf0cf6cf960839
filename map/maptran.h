// Current map domain, limits and grid transforms and map
// projections.
#ifndef ZOR_MAPTRAN_H
#define ZOR_MAPTRAN_H

#include "graphics.h"
#include "foundation.h"

struct MAP_limits {
    float x_min;
    float x_max;
    float y_min;
    float y_max;
};

int MAP_domain(Domain* dom);
// MAP_domain, then the limits become the window of transformation 2,
// which is selected; 0.
int MAP_setup(Domain* dom);
// The window of transformation 2 (the plot area in projected units, the
// zoomed part after a zoom); 0.
int MAP_get_window(Glim* wind);
// Height of transformation 2's window: the plot's vertical extent in
// projected units.
float MAP_get_vert();
// Width of transformation 2's window.
float MAP_get_hor();
Domain* MAP_get_domain(Domain* dom);
int MAP_print_domain();
int MAP_proj(int proj);
int MAP_coord(float rlat, float rlon);
int MAP_proj_coord(float* value);
int MAP_get_proj();
float MAP_get_clat();
float MAP_get_clon();
int MAP_tran_center(float* x, float* y);
int MAP_set_limits();
int MAP_get_limits(MAP_limits* lim);
int MAP_set_view(MAP_limits* vp);
int MAP_get_up_left(float* x, float* y);
int MAP_in_domain(float x, float y);
int MAP_in_grid_domain(float x, float y);
int MAP_grid_tran(float gx, float gy, float* x, float* y);
int MAP_grid_untran(float x, float y, float* gx, float* gy);
int MAP_domain_tran(Domain* domain1, Domain* domain2, float x1, float y1, float* x2, float* y2);
int MAP_proj_str(const char* proj);

// Forward and inverse conversion in the current domain: 1, or 0 with
// -9999 in both outputs when the point cannot be shown or lies off the
// earth.
int MAP_tran(float lat, float lon, float* x, float* y);
int MAP_untran(float x, float y, float* lat, float* lon);
int MAP_tran_ep(EarthPoint ept, Point* pt);
int MAP_tran_pe(Point pt, EarthPoint* ept);

// Directions in degrees clockwise from true north or from the map's up
// direction at a projected point.
float MAP_dir_adj(float dir, float x, float y);
float MAP_undir_adj(float dir, float x, float y);
float MAP_uvdir_adj(float u, float v, float x, float y);
float MAP_dir(float x1, float y1, float x2, float y2);
// The projected point rad km from (xi, yi) on bearing dir: 1, or 0 with
// -9999 when it cannot be shown.
int MAP_offset(float xi, float yi, float dir, float rad, float* xf, float* yf);
float MAP_factor(float lat, float lon);

// Declutter grid: items of a station plot keep apart on cells of the
// current domain's grid.
int MAP_set_plot_limit(int val);
int MAP_get_plot_limit();
int MAP_plot_grid_init();
int MAP_plot_grid(float x, float y);

#endif
