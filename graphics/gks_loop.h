// Animation frames of the own X window: up to 128 frames, each a server
// pixmap of the drawing area's size, shown in turn by the hold loop with a
// delay per frame, forwards, backwards or back and forth.
//
// Frame numbers: 0 to 127 a frame; -1 the last frame, -2 the current one,
// -3 the base picture (where a call takes it), -4 every frame but the last
// (gset_loop_delay only). Other numbers are refused.
#ifndef ZOR_GKS_LOOP_H
#define ZOR_GKS_LOOP_H

#include <X11/Xlib.h>

// Capacity of the frame store.
#define G_MAX_FRAMES 128
// Bytes of free data a frame holds.
#define G_FRAME_DATA 50

// One frame.
struct Images {
    char filename[160];
    unsigned char data[G_FRAME_DATA];
    int data_size;
    Pixmap pixmap;
    Colormap colormap;
    float delay;
    int flag;
};

int ginit_loop();
int gcreate_frame(int ind);
int gclear_frame(int ind);
int gselect_frame(int ind);
int gswitch_frame(int ind1, int ind2);
int gcopy_frame(int dest, int src);
int gdisplay_frame(int ind);
int gdelete_frame(int ind);
int gdelete_all_frames();
int gget_num_images();
int gget_cur_frame();
int gset_looping(int ind);
int gget_looping();
int gtoggle_loop(int val);
int gset_loop_direct(int ind);
int gget_loop_direct();
int gset_loop_delay(int ind, float delay);
int ginc_loop_delay(float inc);
float gget_loop_delay();
float gget_frame_delay(int ind);
int ginc_frame(int step);
int gloop_sleep();
Pixmap gget_frame_id(int ind);
int gset_frame_id(int ind, Pixmap id);
int gset_image_data(int ind, char* data, int size);
int gget_image_data(int ind, char* data);
int gprint_frame_ids();
int gset_loop_title(int val);

#endif
