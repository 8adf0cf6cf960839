// Soundings and raw station files: a sounding read from a raw station
// file into the analysis of the upper-air layer, and the layer mean of the
// current sounding as the value of a station plot item.
#ifndef ZOR_RAW_SOUND_H
#define ZOR_RAW_SOUND_H

#include "station.h"
#include "variables.h"

// Reads a sounding raw file (as THERM_out_raw writes it) and installs it,
// its levels taken bottom up whatever order the file lists them in, its
// significant levels without a usable pressure dropped with a warning and
// the heights it leaves out integrated from the lowest known one.
// 0 when installed; -1 with a message for a file that is not a sounding raw
// file, holds no level or more than THERM_MAX_LEVELS levels in a section,
// or lists its wind levels in no order with some that cannot be placed
// (the state then stays). A file that cannot be opened ends the program with
// status 10.
int THERM_read_raw(const char* filename);

// The layer mean of the quantity named by the item (a name of mean_value)
// over the current significant-level sounding, into data->value[0]
// (UPA_layer_mean); 0.
int UPA_calc_layer(VAR_data* var, RAW_data* data);

#endif
