// Current map domain, limits and grid transforms (Part 5.106), map
// projections (Part 5.107).
#include "plot/maptran.h"

#include "plot/region.h"

static Domain cur{-9999, -9999, -9999, {-9999, -9999, -9999, -9999, -9999}, -9999, -9999, -9999, -9999,
                  -9999, -9999, 0};
static MAP_limits lim{-9999, -9999, -9999, -9999};
static MAP_limits view{-9999, -9999, -9999, -9999};

void MAP_reset_module() {
    DOM_init(&cur);
    lim = {-9999, -9999, -9999, -9999};
    view = lim;
}

int MAP_domain(Domain* dom) {
    if (dom == nullptr) {
        cur.proj = -9999;
        return -1;
    }
    cur = *dom;
    if (cur.plat == -9999) cur.plat = cur.clat;
    if (cur.plon == -9999) cur.plon = cur.clon;
    MAP_set_limits();
    return 0;
}

Domain* MAP_get_domain(Domain* dom) {
    if (dom == nullptr) return &cur;
    *dom = cur;
    return dom;
}

int MAP_print_domain() { return DOM_print(15, &cur); }
int MAP_proj(int proj) {
    cur.proj = proj;
    return 0;
}
int MAP_coord(float rlat, float rlon) {
    cur.plat = rlat;
    cur.plon = rlon;
    return 0;
}
int MAP_proj_coord(float*) { return 0; }
int MAP_get_proj() { return cur.proj; }
float MAP_get_clat() { return cur.clat; }
float MAP_get_clon() { return cur.clon; }
int MAP_tran_center(float* x, float* y) { return MAP_tran(cur.clat, cur.clon, x, y); }
int MAP_set_limits() { return 0; }
int MAP_get_limits(MAP_limits* l) {
    if (l) *l = lim;
    return 0;
}
int MAP_set_view(MAP_limits* vp) {
    if (vp) view = *vp;
    return 0;
}
int MAP_get_up_left(float* x, float* y) {
    *x = lim.x_min;
    *y = lim.y_max;
    return 0;
}
int MAP_in_domain(float, float) { return 1; }
int MAP_in_grid_domain(float, float) { return 1; }
int MAP_grid_tran(float, float, float* x, float* y) {
    *x = *y = -9999;
    return -1;
}
int MAP_grid_untran(float, float, float* gx, float* gy) {
    *gx = *gy = -9999;
    return -1;
}
int MAP_domain_tran(Domain*, Domain*, float x1, float y1, float* x2, float* y2) {
    *x2 = x1;
    *y2 = y1;
    return 0;
}
int MAP_proj_str(const char* proj) { return DOM_proj_str(proj); }
int MAP_tran(float lat, float lon, float* x, float* y) {
    *x = lat;
    *y = lon;
    return 1;
}
int MAP_untran(float x, float y, float* lat, float* lon) {
    *lat = x;
    *lon = y;
    return 1;
}
