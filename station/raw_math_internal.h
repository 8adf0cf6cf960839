#ifndef ZOR_STATION_RAW_MATH_INTERNAL_H
#define ZOR_STATION_RAW_MATH_INTERNAL_H

// Back to the start: station buffers freed, calculator settings cleared.
void RAW_reset_math_module();

// Capacity of the station buffers (0 before RAW_init_oa_data).
int RAW_oa_limit();
// Stations the analysis receives (RAW_run_oa).
int RAW_oa_num_stats();

#endif
