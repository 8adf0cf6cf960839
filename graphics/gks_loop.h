// Animation frames of the own X window: the frame store and the clearing
// of frames and of the base picture.
#ifndef ZOR_GKS_LOOP_H
#define ZOR_GKS_LOOP_H

#include <X11/Xlib.h>

// Capacity of the frame store.
#define G_MAX_FRAMES 128

// One frame.
struct Images {
    char filename[160];
    unsigned char data[50];
    int data_size;
    Pixmap pixmap;
    Colormap colormap;
    float delay;
    int flag;
};

int ginit_loop();
int gclear_frame(int ind);
int gdelete_all_frames();
int gget_num_images();
int gget_cur_frame();
int gget_looping();

#endif
