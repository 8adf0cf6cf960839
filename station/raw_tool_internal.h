#ifndef ZOR_STATION_RAW_TOOL_INTERNAL_H
#define ZOR_STATION_RAW_TOOL_INTERNAL_H

// Forgets the raw output (the file itself is closed by the raw-file reset).
void RAW_reset_tool_module();

#endif
