// Test support for the station table.
#ifndef ZOR_CTY_TOOL_INTERNAL_H
#define ZOR_CTY_TOOL_INTERNAL_H

// Frees the table and its buffers and sets every setting back to its start.
void CTY_tool_reset_module();

#endif
