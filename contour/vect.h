// Vector plot settings read by the plot layer.
#ifndef ZOR_VECT_H
#define ZOR_VECT_H

// Reference vector: 1 when it is drawn (it takes the lower-right corner). 0.
int VECT_set_vect(int value);
int VECT_get_vect();

#endif
