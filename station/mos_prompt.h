// The prompt loops of the MOS plotting program.
#ifndef ZOR_STATION_MOS_PROMPT_H
#define ZOR_STATION_MOS_PROMPT_H

// Non-zero when a variable text is ready and parsed into the
// variable table; 0 when the variable loop is to end.
int MOS_prompt_variable();
int MOS_set_prompt_variable(int val);

#endif
