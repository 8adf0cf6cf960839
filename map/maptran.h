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

struct MapProjOps;
struct MapProjection;

// Room for the constants a projection makes from its domain; each
// projection file lays its own private record over it.
struct MapConst {
    alignas(double) unsigned char bytes[128];
};

// A domain and what belongs to it: the state a projection works from.
struct MapState {
    Domain dom;           // pole filled in from the centre
    MAP_limits lim;       // projected limits
    MAP_limits view;      // viewport set by set_view (skew-T and tephigram)
    double true_lat1;     // standard parallels (polar stereographic: 1 only)
    double true_lat2;
    double sat_r;         // satellite distance from the earth's centre
    double sat_r2;        // its square
    double sat_r4;        // its fourth power
    double sat_t;         // its square minus the major semi-axis squared
    double axis_ratio2;   // (minor / major semi-axis) squared
    double fx, fy;        // diagram scale factors
    MapConst k;           // the projection's constants, once made
};

// A map projection as a value: made from a domain, it holds its own copy
// of the domain, its limits and the constants of its conversions, so that
// any number of projections can be used side by side. The current-domain
// functions below (MAP_domain, MAP_tran, MAP_grid_tran ...) work on one
// such object. The constants are made on the first conversion after the
// domain changes; a projection whose parameters make no map warns once
// then and converts nothing.
class MapProjector {
public:
    // No projection: pairs pass through unchanged. Constant, for the
    // current projection; made only where it is defined.
    constexpr MapProjector();
    explicit MapProjector(const Domain& dom);

    // As MAP_domain: takes the domain (pole from the centre when missing)
    // and makes its limits; 0, or -1 for nullptr (no projection code).
    int set_domain(const Domain* dom);
    void set_proj(int proj);
    void set_pole(float rlat, float rlon);
    // New standard parallels where the projection takes them.
    void proj_coord(const float* value);
    void set_view(const MAP_limits& vp) { st_.view = vp; }
    // Remakes the limits from the domain (MAP_set_limits).
    void set_limits();

    const Domain& domain() const { return st_.dom; }
    Domain* domain_ptr() { return &st_.dom; }
    const MAP_limits& limits() const { return st_.lim; }
    const MapState& state() const { return st_; }
    // The conversions with their constants made, or nullptr when the code
    // has none or its parameters make no map.
    const MapProjOps* ops();

    // Forward and inverse conversion: 1, or 0 with -9999 in both outputs.
    int forward(float lat, float lon, float* x, float* y);
    int inverse(float x, float y, float* lat, float* lon);
    // Grid position to projected point and back: 0, or -1 with -9999.
    int grid_forward(float gx, float gy, float* x, float* y) const;
    int grid_inverse(float x, float y, float* gx, float* gy) const;
    int in_domain(float x, float y) const;
    int in_grid_domain(float x, float y) const;

    // Directions, offsets and scale as MAP_dir_adj ... MAP_factor.
    float dir_adj(float dir, float x, float y);
    float undir_adj(float dir, float x, float y);
    float uvdir_adj(float x, float y);
    float dir(float x1, float y1, float x2, float y2);
    int offset(float xi, float yi, float dir, float rad, float* xf, float* yf);
    float factor(float lat);

private:
    enum class Made { cleared, made, no_map };
    bool grid_usable() const;
    void make_const();
    bool convert(double a, double b, float* x, float* y);

    MapState st_;
    Made made_ = Made::cleared;
    const MapProjection* made_entry_ = nullptr;  // valid while made_ is made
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
