// Wind symbols at one point: a wind barb (staff with pennants, full and half
// barbs), a wind arrow, and a motion track with cross ticks. Directions are
// the direction the wind blows from, in degrees clockwise from the +y axis
// (map up); speeds are in the caller's unit. The symbols are drawn in world
// units of the current transformation with the caller's line and fill
// attributes. No state.
#ifndef ZOR_WINDBARB_H
#define ZOR_WINDBARB_H

#include "graphics.h"

// A wind barb at (x, y): a staff `size` long toward the direction the wind
// comes from, starting `offset` from the point, with a pennant per 50, a
// full barb per 10 and a half barb per 5 (the speed rounded to a multiple of
// 5, speeds above 300 drawn as 300). Leaves the fill interior style solid.
// 0 drawn; -1 nothing drawn (dir or spd missing, not a number or negative,
// or spd 0).
int WIND_barb(float x, float y, float dir, float spd, float size, float offset);
// WIND_barb at the map point (x, y) with dir turned from true north to the
// map's up direction there.
int WIND_barb_map(float x, float y, float dir, float spd, float size, float offset);
// The straight strokes of the barb that WIND_barb_map draws with the same
// arguments (a pennant by its edges), each as its two end points in `pts`,
// at most `max` points; the number of points (0 where it draws nothing).
int WIND_barb_map_strokes(float x, float y, float dir, float spd, float size, float offset, Gpt* pts, int max);

// An arrow from (x, y) downwind, size*spd long, with a head whose strokes
// run back at 45 degrees, 0.2*sqrt(2)*arrow of the shaft long, when arrow is
// above 0. 0 drawn; -1 nothing drawn (spd 0, dir or spd missing or not a
// number).
int WIND_vect(float x, float y, float dir, float spd, float size, float arrow);
// WIND_vect at the map point (x, y) with dir turned to the map.
int WIND_vect_map(float x, float y, float dir, float spd, float size, float arrow);
// The strokes of the arrow that WIND_vect_map draws, as WIND_barb_map_strokes
// gives a barb's.
int WIND_vect_map_strokes(float x, float y, float dir, float spd, float size, float arrow, Gpt* pts, int max);

// A track spd long (world units) downwind from (x, y) with maj cross ticks,
// 0.4*arrow long, from the start point on in steps of spd/maj, and a head
// when arrow is above 0. `min` is not used. 0 drawn; -1 nothing drawn (spd
// 0, dir or spd missing or not a number).
int WIND_track(float x, float y, float dir, float spd, float arrow, int maj, int min);
// The strokes of the track that WIND_track draws, as WIND_barb_map_strokes
// gives a barb's.
int WIND_track_strokes(float x, float y, float dir, float spd, float arrow, int maj, Gpt* pts, int max);

#endif
