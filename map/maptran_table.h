// The table of projection codes: one row per code with every property of
// the projection that code outside the projection files needs (its names,
// whether it maps the earth, how lines wrap at its edge, its tokens in
// grid, image and GRIB files, how diagrams are framed and zoomed). Code
// elsewhere reads the row of a domain's code instead of comparing codes;
// a new projection is one new row here and its conversion file.
#ifndef ZOR_MAPTRAN_TABLE_H
#define ZOR_MAPTRAN_TABLE_H

#include <cstddef>

#include "foundation.h"

struct MapProjOps;

// How MAP_set_limits finds the limits of a code.
enum MapLimitRule {
    MAP_LIM_CONVERT,  // conversions of (clat, clon) and (clat + dx, clon + dy)
    MAP_LIM_EARTH,    // projected centre and half extents
    MAP_LIM_PLAIN,    // clat..clat + dx, clon..clon + dy without conversion
    MAP_LIM_COUNTS,   // clat..clat + nx, clon..clon + ny; factors nx/dx, ny/dy
    MAP_LIM_REVERSED, // clat..clat + nx, -clon..ny - clon; factors as above
    MAP_LIM_AXES      // conversions of the plain axis values (factors 0)
};

// A word of domain strings. A word matches when its first n characters
// equal the entry's (case-insensitively); a word shorter than n must
// equal the entry; n 0 asks for the whole word.
struct MapProjWord {
    const char* word;
    int n;
};

// The edge of a whole-world map, where a line leaving one side comes back
// on the other.
struct MapWrap {
    double width = 0;   // shift that carries a point across the edge; 0 no edge
    double radius = 0;  // the width shrinks with height y as sqrt(1 - (y / radius)^2);
                        // 0: the same width at every height
    float edge = 0;     // |x| beyond which a contour point lies past the edge; 0 not tested
    float jump = 0;     // longest step between neighbouring contour points that does
                        // not cross the edge; 0: contours are not wrapped
    bool cut = false;   // contour pieces across the edge are left out instead of
                        // drawn again on the other side
};

// Where station reports stand on a diagram.
enum MapStationAxes {
    MAP_AXES_POSITION,  // at their own latitude and longitude
    MAP_AXES_RECORD,    // record number along the first axis, the value up the
                        // second; station ids label the first axis
    MAP_AXES_PRESSURE   // the value along the first axis, the report's pressure
                        // (kept in its latitude) up the second
};

// How a box dragged on a diagram becomes the zoomed domain.
enum MapZoomRule {
    MAP_ZOOM_CONVERT,  // both corners converted back to data values
    MAP_ZOOM_PLAIN,    // the box is the domain: corners and extents as drawn
    MAP_ZOOM_PLAIN_X   // corners converted, the first extent as drawn
};

// The frame a diagram is drawn in when its window opens.
struct MapDiagramFrame {
    float x_min, x_max, y_min, y_max;  // view offsets (PLT_set_view_offsets)
    float aspect;                    // 0: the domain's own
};

struct MapProjection {
    int code = 0;
    const char* name = "";     // printed by DOM_print; "" none; reads back to code
    MapProjWord words[3] = {}; // words of domain strings naming it
    bool earth = false;        // a map of the earth: latitude and longitude, longitudes
                               // brought into -180..180, missing refused
    MapLimitRule limits = MAP_LIM_CONVERT;
    const MapProjOps* ops = nullptr;  // nullptr: no conversion
    bool degrees = false;      // grid spacing in degrees rather than 100 km
    bool short_meridians = false;  // meridians end at the last latitude line below
                                   // 89 degrees (they meet at a pole on the map)
    MapWrap wrap = {};
    const char* token = nullptr;   // word naming it in grid and image files
    bool grid_file = false;        // grid files carry its token
    bool token_std_lat = false;    // its token carries no true latitude: only the
                                   // standard one (60 degrees toward the pole) reads back
    // Writes the token's values after the word (":%f..."); null: none.
    void (*token_values)(const Domain& d, char* buf, size_t n) = nullptr;
    int token_max_values = 0;      // values grid files accept after the word
    bool token_plon_centre = false;  // a grid-file token without values puts the
                                     // pole longitude at the written centre
    int grib1 = -1;                // GRIB 1 grid data representation type; -1 none
    int grib2 = -1;                // GRIB 2 grid definition template 3.N; -1 none
    bool pressure_axis = false;    // the second value is a pressure and runs downwards
    MapStationAxes stations = MAP_AXES_POSITION;
    MapZoomRule zoom = MAP_ZOOM_CONVERT;
    const MapDiagramFrame* frame = nullptr;  // nullptr: the plain plot frame
    float short_step = 1.2f;       // spacing of a domain given by its centre only;
                                   // 0: the two numbers are the sizes nx, ny
};

// The row of a code, or nullptr for a code the table does not know.
const MapProjection* MAP_projection(int code);
// The row of a code; a row without properties for a code the table does
// not know.
const MapProjection& MAP_proj_row(int code);
// The printed name of a code ("" none).
const char* MAP_proj_name(int code);
// True when the code maps the earth (not a diagram, pixel or no projection).
inline bool MAP_proj_is_earth(int code) { return MAP_proj_row(code).earth; }
// The code whose file token begins with the first n characters of word
// (case as written), among grid-file tokens only when grid is set; -1 none.
int MAP_token_proj(const char* word, size_t n, bool grid);
// The token of a domain as grid and image files write it, with its values
// and a trailing blank ("PS:%f "); "" when the code has no token.
void MAP_proj_token(const Domain& d, char* buf, size_t n);
// The projection of an image file's token by its first two letters, and
// the values its word carries as the image writer writes them, into *d
// (other tokens leave it).
void MAP_image_token(const char* token, Domain* d);
// The code of a GRIB grid (edition 1: data representation type; edition
// 2: grid definition template number); -9999 when no row has it.
int MAP_grib_proj(int edition, int number);

#endif
