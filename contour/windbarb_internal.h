// The shapes of the wind symbols, worked out apart from drawing them.
#ifndef ZOR_WINDBARB_INTERNAL_H
#define ZOR_WINDBARB_INTERNAL_H

#include <vector>

#include "graphics.h"

// One piece of a symbol: a polyline, or a polygon that is filled and then
// outlined with the same points.
struct WindShape {
    bool filled;
    std::vector<Gpt> pts;
};

// The pieces the symbols draw, in drawing order; empty where the drawing
// call returns -1.
std::vector<WindShape> wind_barb_shapes(float x, float y, float dir, float spd, float size, float offset);
std::vector<WindShape> wind_vect_shapes(float x, float y, float dir, float spd, float size, float arrow);
std::vector<WindShape> wind_track_shapes(float x, float y, float dir, float spd, float arrow, int maj);

#endif
