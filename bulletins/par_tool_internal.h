// Test support of the bulletin-file layer.
#ifndef ZOR_PAR_TOOL_INTERNAL_H
#define ZOR_PAR_TOOL_INTERNAL_H

// Closes the slot and puts every setting back to its start value.
void PAR_reset_module();

#endif
