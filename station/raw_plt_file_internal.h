#ifndef ZOR_STATION_RAW_PLT_FILE_INTERNAL_H
#define ZOR_STATION_RAW_PLT_FILE_INTERNAL_H

// Back to the start: header, grid output and station-table flags.
void RAW_reset_plt_file_module();

#endif
