// The kernel core: kernel open and close, the error report, the one
// workstation (open, close, clear, hold, messages, segments), the size of
// its drawing area and its device type.
#ifndef ZOR_GKS_WS_H
#define ZOR_GKS_WS_H

#include "graphics.h"

// Kernel open and close, re-initialisation, errors.
Gint gopen_gks(const Gchar* err_f, Gint mem);
Gint gclose_gks();
Gint gemergency_close_gks();
int ginit_plot(int type);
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
int gclear_region(Glim* lim);

// Device type.
int gchk_graphics();
int gget_ws_id();
int gset_win_type(int val);
int gget_win_type();
int gtype_is_WIN();
int gtype_is_PIX();
int gtype_is_WIN_PIX();
int gtype_is_PS();
int gtype_is_HPGL();
int gtype_is_META();

#endif
