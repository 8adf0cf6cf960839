// Shared records of contours, vectors and symbols.
#ifndef ZOR_CONTOUR_H
#define ZOR_CONTOUR_H

// A three-component vector. For a wind, x is the eastward component u and y
// the northward component v (z unused). A vector whose x is -9999 is missing.
struct VECT {
    float x;
    float y;
    float z;
};

#endif
