#ifndef ZOR_STATION_MOS_PROMPT_INTERNAL_H
#define ZOR_STATION_MOS_PROMPT_INTERNAL_H

#include "foundation.h"

// Forgets the prompt state and restores the built-in time menu so tests
// start clean.
void MOS_reset_prompt_module();

// The forecast-time menu as shown (row 0 "back"; ends at a row without name).
const MENU_item* MOS_get_time_menu();

#endif
