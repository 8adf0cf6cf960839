// Shared records of the plot frame, maps and projections.
#ifndef ZOR_PLOT_H
#define ZOR_PLOT_H

// A map or grid domain. Map units are 100 km; latitude/longitude domains use
// degrees. DOM_init sets every field to -9999 and ellipse to 0.
struct Domain {
    int proj;        // projection code (1 polar stereographic, 2 lat/lon, 3 Mercator, ...)
    float plat;      // pole or tangent point (missing: the centre)
    float plon;
    float param[5];  // projection parameters
    float clat;      // centre
    float clon;
    float dx;        // spacing
    float dy;
    int nx;          // points
    int ny;
    int ellipse;
};

// A single point on the earth (degrees) and in projected units, as the
// GRIB grid geometry passes them.
struct EarthPoint {
    float lat;
    float lon;
};

struct Point {
    float x;
    float y;
};

// Projection codes.
enum {
    PROJ_POLAR = 1,
    PROJ_LATLON = 2,
    PROJ_MERCATOR = 3,
    PROJ_LAMBERT = 4,
    PROJ_ORTHO = 5,
    PROJ_GNOMONIC = 6,
    PROJ_MOLLWEIDE = 7,
    PROJ_LAMBERT_EA = 8,
    PROJ_SATELLITE = 9,
    // Diagrams: the pair is a data value on each axis.
    PROJ_XY = 20,            // x/y
    PROJ_XZ = 21,            // x/z
    PROJ_XLOGP = 22,         // x/log-pressure
    PROJ_HODOGRAPH = 23,     // polar (hodograph)
    PROJ_CATEGORY = 24,      // category
    PROJ_XREV = 25,          // x/reversed y
    PROJ_SKEWT = 40,         // skew-T
    PROJ_STUVE = 41,         // Stuve
    PROJ_EMAGRAM = 42,       // emagram
    PROJ_TEPHIGRAM = 43,     // tephigram
    PROJ_REV_TEPHIGRAM = 44, // reversed tephigram
    PROJ_ZOOM = 50,          // zoom box
    PROJ_SIZE = 51,          // size only
    PROJ_PIXEL = 99
};

#endif
