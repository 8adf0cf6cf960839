// Test support for the PostScript driver.
#ifndef ZOR_GKS_PS_INTERNAL_H
#define ZOR_GKS_PS_INTERNAL_H

// The driver as at program start; an open output is closed unwritten.
void gks_ps_reset_module();

#endif
