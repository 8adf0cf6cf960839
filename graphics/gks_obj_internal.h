// Test support for the display list.
#ifndef ZOR_GKS_OBJ_INTERNAL_H
#define ZOR_GKS_OBJ_INTERNAL_H

struct drawobj;

// Empties the list and sets the switches and count back to their start.
void gks_obj_reset_module();

// Calls of gnew_obj since the last ginit_objs.
int gks_obj_count();

// The first object of the list (NULL when empty) and the last one (the
// fixed head when empty, NULL after a node allocation failed).
drawobj* gks_obj_first();
drawobj* gks_obj_tail();

// Makes allocation number `n` from now fail (1 the next one; 0: none).
void gks_obj_fail_alloc(int n);

#endif
