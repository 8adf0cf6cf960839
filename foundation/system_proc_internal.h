// Test support for child processes.
#ifndef ZOR_SYSTEM_PROC_INTERNAL_H
#define ZOR_SYSTEM_PROC_INTERNAL_H

// Process table back to ten free slots, no redirections.
void ZOR_proc_reset_module();

#endif
