// Sounding level and layer requests: the level words of a variable item
// turned into a vertical coordinate code and bounds resolved against the
// current sounding's surface, tropopause and maximum wind; layers around a
// single level; and layer means of a quantity or of the wind for a
// station item.
//
// Coordinate codes: 100 pressure, 101 pressure layer (mb); 103 and 104
// height and height layer (m above sea level); 105 and 106 height above
// ground and its layer (given in m above ground, decoded to m above sea
// level); 113 and 114 potential temperature and its layer (K); 115 and 116
// pressure above ground and its layer (given in mb above the surface,
// decoded to pressures, the larger first).
#ifndef ZOR_UA_LAYER_H
#define ZOR_UA_LAYER_H

#include "upperair.h"
#include "variables.h"

// Decodes the item's level into *coord, *lev1, *lev2 (-9999 for a single
// level) and *thick (-9999 when none). 0 without a level type, 2 for a
// layer, 1 for a single level.
int UPA_level_decode(VAR_data* var, int* coord, float* lev1, float* lev2, float* thick);
// 1 for the maximum-temperature layer (type 101, first bound 1910), else 0.
int UPA_is_maxt(VAR_data* var);
// A layer of half-depth delta (negative: 0; 0: the type's default) around
// the item's single level for types 100, 103 and 113; 0.
int UPA_make_layer(VAR_data* var, int* coord, float* lev1, float* lev2, float delta);
// The layer mean of the quantity named by the item (a name of mean_value)
// over the current significant-level sounding; -9999 without an item. The
// station layer puts it into a station plot item (UPA_calc_layer,
// station/raw_sound.h). Both means take the lower end of the layer as its
// bottom, whichever bound the decoding gives first.
float UPA_layer_mean(VAR_data* var);
// The layer mean wind of the current wind sounding (missing when it cannot
// be computed); 0.
int UPA_calc_wind_layer(VAR_data* var, WIND* wind);

#endif
