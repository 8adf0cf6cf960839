#ifndef ZOR_STATION_MOS_PROMPT_INTERNAL_H
#define ZOR_STATION_MOS_PROMPT_INTERNAL_H

// Forgets the prompt state so tests start clean.
void MOS_reset_prompt_module();

#endif
