// Test support for the system module.
#ifndef ZOR_SYSTEM_INTERNAL_H
#define ZOR_SYSTEM_INTERNAL_H

// Test support: timing state cleared.
void ZOR_reset_module();

// Where ZOR_exit and ZOR_exit_now go before they end the process: a
// harness that runs the program's start inside its own process (the
// command-line fuzz target) throws from here to take the run back, so that
// every status ends the run and none ends the harness. NULL (the start):
// the process ends.
using ZOR_exit_fn = void (*)(int status);
void ZOR_set_exit_hook(ZOR_exit_fn fn);

#endif
