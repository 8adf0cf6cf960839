// Test support for the event module.
#ifndef ZOR_GKS_EVNT_INTERNAL_H
#define ZOR_GKS_EVNT_INTERNAL_H

// No callback, not waiting, not mapped.
void gks_evnt_reset_module();

#endif
