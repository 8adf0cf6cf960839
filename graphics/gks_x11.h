// The kernel's device state and the workstation as a whole: kernel open
// and close, the error report, workstation open and close, size, clearing,
// the hold loop, titles, cursors and the accessors through which the other
// kernel modules reach the X display.
#ifndef ZOR_GKS_X11_H
#define ZOR_GKS_X11_H

#include <X11/Xlib.h>

#include "graphics.h"

// Kernel open and close, re-initialisation, errors.
Gint gopen_gks(const Gchar* err_f, Gint mem);
Gint gclose_gks();
Gint gemergency_close_gks();
int ginit_plot(int type);
int Xerror_handler(Display* dpy, XErrorEvent* error);
int XerrorIO_handler(Display* dpy);
int gerr_printf(const char* func, const char* mess, ...) __attribute__((format(printf, 2, 3)));

// Workstation calls; the workstation is always number 1.
Gint gopen_ws(Gint ws_id, Gconn_id conn_id, Gws_type ws_type);
Gint gactivate_ws(Gint ws_id);
Gint gdeactivate_ws(Gint ws_id);
Gint gclose_ws(Gint ws_id);
Gint gclear_ws(Gint ws_id, Gclear_flag clear_flag);
Gint gmessage(Gint ws_id, const char* message);
Gint ghold(Gint ws_id);
Gint gcreate_seg(Gint seg_name);
Gint gclose_seg(Gint seg_name);
Gint gdel_seg(Gint seg_name);

// Size and drawing area.
int gset_win_size(int width, int height);
int gget_win_size(int* width, int* height);
int gget_root_size(int* width, int* height);
int gget_win_offset(int* x, int* y);
int gset_xsize(int x, int y);
int gset_xoff(int x, int y);
int gget_window_width();
int gget_window_height();
int gresize_window(int width, int height);
int gupdate_window();
int gclear_region(Glim* lim);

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

// Device tests and accessors.
int gchk_graphics();
int gget_ws_id();
int gset_win_type(int val);
int gget_win_type();
int gset_win_depth(int val);
int gtype_is_WIN();
int gtype_is_PIX();
int gtype_is_WIN_PIX();
int gtype_is_PS();
int gtype_is_HPGL();
int gtype_is_META();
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
