// Test support for the loop-window messaging module.
#ifndef ZOR_MQUEUE_INTERNAL_H
#define ZOR_MQUEUE_INTERNAL_H

// Closes sockets, empties the connection table and restores the defaults
// (queue transport, offset 0, time-out 20 s, no time-out function).
void MQ_reset_module();

#endif
