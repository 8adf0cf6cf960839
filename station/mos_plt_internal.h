#ifndef ZOR_STATION_MOS_PLT_INTERNAL_H
#define ZOR_STATION_MOS_PLT_INTERNAL_H

#include "foundation.h"

// State shared by the driver (which opens the bulletin file and sets the
// date and model on every entry) and the data source (which reads it).
namespace mos_plt {
extern int cvt_fd;     // the open bulletin file, -1 when none
extern int stat_num;   // reports read in the run, never reset
extern Date file_date; // date of the bulletin file; hour = cycle
extern int model;      // MOS model code (flag 4)
} // namespace mos_plt

#endif
