// The prompt loops of the MOS plotting program.
#ifndef ZOR_STATION_MOS_PROMPT_H
#define ZOR_STATION_MOS_PROMPT_H

// 1 when a forecast-time list is ready (flag 6 holds the hour of its first
// entry), 0 when the time loop is to end.
int MOS_prompt_time();
// 1 when the program's time menu file was read into the time menu, 0 when
// it cannot be opened (the built-in rows stay).
int MOS_read_time_menu();
// Non-zero when a variable text is ready and parsed into the
// variable table; 0 when the variable loop is to end.
int MOS_prompt_variable();
int MOS_set_prompt_time(int val);
int MOS_set_prompt_variable(int val);

// The forecast-time list of the current pass (one frame per entry) and
// the variable text the plot driver draws.
int MOS_get_num_times();
const char* MOS_get_time(int p);  // NULL past the list
// Leaves forecast time p out of the list (a frame that cannot be drawn).
void MOS_drop_time(int p);
const char* MOS_get_variable();
// The answer of the forecast-time menu that gives forecast hour `hour`:
// the abbreviation of a built-in row of that hour, one the model's menu
// shows first ("e1" for 36 hours is a row of no menu, but is taken);
// NULL when no row gives it.
const char* MOS_time_word(int hour);

#endif
