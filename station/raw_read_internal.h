#ifndef ZOR_STATION_RAW_READ_INTERNAL_H
#define ZOR_STATION_RAW_READ_INTERNAL_H

// Closes every open raw file and empties the five slots, so tests start clean.
void RAW_reset_read_module();

#endif
