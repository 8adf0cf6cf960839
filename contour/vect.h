// Vector plot settings read by the plot layer (the vector plot module).
#ifndef ZOR_VECT_H
#define ZOR_VECT_H

#include "contour/vect_plt.h"

#endif
