// Test support for the image display module.
#ifndef ZOR_GKS_IMG_INTERNAL_H
#define ZOR_GKS_IMG_INTERNAL_H

// Saving type GIF.
void gks_img_reset_module();

#endif
