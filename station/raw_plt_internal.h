#ifndef ZOR_STATION_RAW_PLT_INTERNAL_H
#define ZOR_STATION_RAW_PLT_INTERNAL_H

#include <string>

#include "station.h"

// Back to the start: attributes, line memory and range.
void RAW_reset_plt_module();

// Widens the range of values drawn by a raw-file plot (RAW_get_range) to
// `value`; a missing value changes nothing.
void RAW_add_range(float value);

// The value that the bands and the drawing limits test: a wind's speed,
// else the first value.
float RAW_band_key(const RAW_data* data);

// `value` through the number format `fmt` ("%z..." drops the leading zero):
// `integer` items pass their value truncated toward zero. An empty or
// refused format gives "%1.0f" (integer items "%d"). A value that is not
// finite gives "".
std::string RAW_format_value(const char* fmt, float value, bool integer);

// Checks a number format: exactly one conversion of a number. 1 accepted.
bool RAW_format_ok(const char* fmt);

// The attributes of the item being drawn and of the plot.
const RAW_attribs& RAW_cur_attribs();
const RAW_attribs& RAW_base_attribs();

#endif
