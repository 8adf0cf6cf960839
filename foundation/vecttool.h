// Wind and vector arithmetic: direction and speed to components and back in
// the polar convention (the direction the vector points to) and the wind
// convention (the direction the wind blows from), and the dot and cross
// products of three-component vectors. Directions are degrees clockwise from
// north (the +y axis). Pure functions: no state, no messages.
#ifndef ZOR_VECTTOOL_H
#define ZOR_VECTTOOL_H

#include "foundation.h"

// u = spd sin(dir), v = spd cos(dir); -1 with both outputs -9999 when dir or
// spd is -9999, else 0.
int polar2vect(float dir, float spd, float* u, float* v);
// Speed and the direction pointed to, from -180 to 180 (0 below a speed of
// 0.01); -1 with both outputs -9999 when u or v is -9999, else 0.
int vect2polar(float u, float v, float* dir, float* spd);
// u = -spd sin(dir), v = -spd cos(dir); -1 with both outputs -9999 when dir
// or spd is -9999, else 0.
int wind2vect(float dir, float spd, float* u, float* v);
// Speed and the direction blown from, 0 up to 360 (0 below a speed of
// 0.01); -1 with both outputs -9999 when u or v is -9999, else 0.
int vect2wind(float u, float v, float* dir, float* spd);

// u.v; -9999 when the x field of either vector is -9999.
float dot_product(VECT u, VECT v);
// *w = u x v; -1 with all of *w -9999 when the x field of either vector is
// -9999, else 0.
int cross_product(VECT u, VECT v, VECT* w);

#endif
