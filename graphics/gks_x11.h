// The X display state and the X window devices as a whole: X error
// handlers, the size of the own window, titles, cursors and the accessors
// through which the other kernel modules reach the X display. The kernel's
// workstation calls (gks_ws.h) come with this header.
#ifndef ZOR_GKS_X11_H
#define ZOR_GKS_X11_H

#include <X11/Xlib.h>

#include "graphics.h"
#include "graphics/gks_ws.h"

// X error handlers.
int Xerror_handler(Display* dpy, XErrorEvent* error);
int XerrorIO_handler(Display* dpy);

// The own window's size and picture.
int gresize_window(int width, int height);
int gupdate_window();

// Titles, names and window-manager settings.
int gset_prog_name(const char* str);
char* gget_prog_name();
int gset_win_title(const char* str);
char* gget_win_title();
int gset_win_title_extra(const char* str);
// `str` receives at most 79 characters and its terminator.
int gget_win_title_extra(char* str);
int gset_geometry(const char* geom);
int gset_iconic(int iconic);
int gset_fixed_size();
int gset_icon_bitmap(const unsigned char* bits);
int gset_pix_mode(int mode);
int gset_refresh_callback(int val, void (*func)());

// Cursors.
int gset_cursor_type(int type);
int gset_cursor(int type);
int gget_cursor_type();

// Accessors.
int gset_win_depth(int val);
Display* gget_display();
int gget_screen();
Visual* gget_visual();
int gget_win_depth();
Window gget_root_window();
Window gget_base_window();
Window gget_draw_window();
int gset_base_window(Pixmap win);
int gset_draw_window(Window win);
GC gget_root_gc();
int gget_red_mask();
int gget_grn_mask();
int gget_blu_mask();
int gsync();
int gbell(int len);

#endif
