// Test support of the upper-air and extended MOS decoders.
#ifndef ZOR_MOS_READ_UA_INTERNAL_H
#define ZOR_MOS_READ_UA_INTERNAL_H

// Forgets both decoders' remembered station numbers and positions.
void MOS_ua_reset_module();

#endif
