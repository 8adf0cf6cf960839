#ifndef ZOR_STATION_MOS_PLT_DRIVER_INTERNAL_H
#define ZOR_STATION_MOS_PLT_DRIVER_INTERNAL_H

#include "station.h"

// The data-source record as the plot driver last filled it.
const DATA_info* MOS_get_data_info();

#endif
