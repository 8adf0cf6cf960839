// Test support for the display list.
#ifndef ZOR_GKS_OBJ_INTERNAL_H
#define ZOR_GKS_OBJ_INTERNAL_H

// Switches and count back to their start.
void gks_obj_reset_module();

// Calls of gnew_obj since the last ginit_objs.
int gks_obj_count();

#endif
