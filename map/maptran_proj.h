// The projections behind MAP_tran and MAP_untran. Each projection is one
// small file with its private constants, forward and inverse conversion and
// a set-up that checks its parameters when the constants are made; the
// table in maptran_table.cpp lists them by projection code and is the one
// place that knows the codes and their properties (maptran_table.h).
#ifndef ZOR_MAPTRAN_PROJ_H
#define ZOR_MAPTRAN_PROJ_H

#include <new>
#include <type_traits>

#include "foundation.h"
#include "map/maptran.h"
#include "map/maptran_table.h"

// Earth figure, in 100 km: the sphere's radius and the ellipsoid's
// semi-axes.
constexpr double MAP_EARTH_R = 63.7122;
constexpr double MAP_EARTH_A = 63.78137;
constexpr double MAP_EARTH_B = 63.56752;
constexpr double MAP_D2R = 0.017453292519943334;
constexpr double MAP_R2D = 57.295779513082195;
constexpr double MAP_PI = 3.1415926535898;
// Distance from the earth's centre of a satellite when the domain gives
// none, in 100 km.
constexpr double MAP_SAT_RADIUS = 421.61;

// A projection's private constants in its state: made (zeroed) by its
// set-up, read by its conversions.
template <class K>
K& MAP_make_const(MapState& st) {
    static_assert(sizeof(K) <= sizeof(MapConst::bytes) && std::is_trivially_copyable_v<K>);
    return *::new (static_cast<void*>(st.k.bytes)) K{};
}
template <class K>
const K& MAP_const(const MapState& st) {
    return *std::launder(reinterpret_cast<const K*>(st.k.bytes));
}

// Conversions of one projection. Angles in degrees, lengths in the
// projection's units; every function but take and setup gets the state
// with its constants made.
struct MapProjOps {
    // Takes this projection's parameters of a domain just made current
    // into the shared state (true latitudes, satellite radius); may be null.
    void (*take)(MapState& st);
    // Makes the constants (st.k) from the domain; false (after one
    // warning) when its parameters make no map.
    bool (*setup)(MapState& st);
    // 1 with the projected point, 0 when the point cannot be shown.
    int (*forward)(const MapState& st, double lat, double lon, double* x, double* y);
    // 1 with the position, 0 when the point lies off the earth.
    int (*inverse)(const MapState& st, double x, double y, double* lat, double* lon);
    // True direction to map-relative and back at a projected point; null:
    // unchanged.
    double (*dir_adj)(const MapState& st, double dir, double x, double y);
    double (*undir_adj)(const MapState& st, double dir, double x, double y);
    // True direction of the segment from (x1, y1) whose map direction is c;
    // null: c.
    double (*seg_dir)(const MapState& st, double c, double x1, double y1);
    // Angle by which map directions differ from true ones at (x, y), as
    // MAP_uvdir_adj reports it; null: 0.
    double (*uvdir)(const MapState& st, double x, double y);
    // Map scale factor at a latitude; null: 1.
    double (*factor)(const MapState& st, double lat);
    // New standard parallels (MAP_proj_coord); null: not taken.
    void (*proj_coord)(MapState& st, const float* value);
};

// The projection of the current domain, behind the MAP_* functions.
MapProjector& MAP_current();

// The conversions of each projection file.
extern const MapProjOps MAP_OPS_NONE;
extern const MapProjOps MAP_OPS_STERE;
extern const MapProjOps MAP_OPS_LATLON;
extern const MapProjOps MAP_OPS_MERC;
extern const MapProjOps MAP_OPS_LAMBERT;
extern const MapProjOps MAP_OPS_ORTHO;
extern const MapProjOps MAP_OPS_MOLL;
extern const MapProjOps MAP_OPS_LAEA;
extern const MapProjOps MAP_OPS_SAT;
// Diagrams and pixel positions.
extern const MapProjOps MAP_OPS_PIXEL;
extern const MapProjOps MAP_OPS_XY;
extern const MapProjOps MAP_OPS_XREV;
extern const MapProjOps MAP_OPS_LOGP;
extern const MapProjOps MAP_OPS_POLARDIAG;
extern const MapProjOps MAP_OPS_STUVE;
extern const MapProjOps MAP_OPS_SKEWT;
extern const MapProjOps MAP_OPS_TEPH;
extern const MapProjOps MAP_OPS_RTEPH;

#endif
