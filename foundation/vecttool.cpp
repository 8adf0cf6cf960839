// Wind and vector arithmetic. Trigonometry and roots run in double
// precision; every result is stored as a float.
#include "foundation/vecttool.h"

#include <cmath>

#include "foundation.h"

namespace {

constexpr double kDegToRad = 0.017453292519943334;
constexpr double kRadToDeg = 57.295779513082195;
// Below this speed a vector has no direction: it is given 0.
constexpr float kCalm = 0.01f;

bool missing(float x) { return x == ZOR_MISS_F; }

// Components of a vector of length `len` pointing to `dir` degrees.
void components(float dir, double len, float* u, float* v) {
    double a = static_cast<double>(dir) * kDegToRad;
    *u = static_cast<float>(std::sin(a) * len);
    *v = static_cast<float>(std::cos(a) * len);
}

// Length of (u, v): squares and their sum in single precision, the root in
// double, stored as a float.
float length(float u, float v) {
    float sum = u * u + v * v;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

}  // namespace

int polar2vect(float dir, float spd, float* u, float* v) {
    if (missing(dir) || missing(spd)) {
        *u = *v = ZOR_MISS_F;
        return -1;
    }
    components(dir, spd, u, v);
    return 0;
}

int wind2vect(float dir, float spd, float* u, float* v) {
    if (missing(dir) || missing(spd)) {
        *u = *v = ZOR_MISS_F;
        return -1;
    }
    components(dir, -static_cast<double>(spd), u, v);
    return 0;
}

int vect2polar(float u, float v, float* dir, float* spd) {
    if (missing(u) || missing(v)) {
        *dir = *spd = ZOR_MISS_F;
        return -1;
    }
    *spd = length(u, v);
    *dir = *spd < kCalm ? 0.0f : static_cast<float>(std::atan2(static_cast<double>(u), static_cast<double>(v)) * kRadToDeg);
    return 0;
}

int vect2wind(float u, float v, float* dir, float* spd) {
    if (missing(u) || missing(v)) {
        *dir = *spd = ZOR_MISS_F;
        return -1;
    }
    *spd = length(u, v);
    if (*spd < kCalm) {
        *dir = 0.0f;
        return 0;
    }
    double d = std::atan2(-static_cast<double>(u), -static_cast<double>(v)) * kRadToDeg;
    if (d < 0) d += 360.0;
    float f = static_cast<float>(d);
    // A direction just below 0 can round up to 360 as a float.
    *dir = f >= 360.0f ? 0.0f : f;
    return 0;
}

float dot_product(VECT u, VECT v) {
    if (missing(u.x) || missing(v.x)) return ZOR_MISS_F;
    float xy = u.x * v.x + u.y * v.y;
    return xy + u.z * v.z;
}

int cross_product(VECT u, VECT v, VECT* w) {
    if (missing(u.x) || missing(v.x)) {
        w->x = w->y = w->z = ZOR_MISS_F;
        return -1;
    }
    VECT r;
    r.x = u.y * v.z - u.z * v.y;
    r.y = u.z * v.x - u.x * v.z;
    r.z = u.x * v.y - u.y * v.x;
    *w = r;
    return 0;
}
