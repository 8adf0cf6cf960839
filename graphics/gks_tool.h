// The GPH layer: convenience calls over the kernel. Device set-up, the
// start of each picture, plot panels and holding; attribute records,
// simple shapes and formatted text.
#ifndef ZOR_GKS_TOOL_H
#define ZOR_GKS_TOOL_H

#include "graphics.h"

// Device set-up and panels.
int GPH_setup(Gint* ws_id, Gws_type* ws_type, float asp_ratio, Glim* offset);
int GPH_begin(Gint* ws_id, Gconn_id conn_id, Gws_type* ws_type);
int GPH_reset(Gint* ws_id, Gws_type* ws_type, float asp_ratio, Glim* offset);
int GPH_panel(Gint* ws_id, Gws_type* ws_type, float asp_ratio, Glim* offset);
int GPH_end(Gint ws_id);
int GPH_hold(Gint ws_id);
int GPH_set_win_title();
int ginq_maxview(Gws_type ws_type, Gfloat* xvp, Gfloat* yvp);
// The shape of the workstation window that the next pictures are laid out
// in (its longer side becomes 1), shown by the device as large as fits,
// for a plot that must share its frame with a picture recorded on another
// drawing area; NULL for the device's whole drawing area. 0, or -1 for a
// window without area (the setting is then left as it was).
int GPH_set_ws_win(const Glim* ws_win);
int gset_aspect(Glim* vin, Glim* vout, Gaspect asp, Gcenter center);
int GPH_set_view_size(float sx, float sy, float ox, float oy);
int GPH_get_view_size(Glim* limit);
float GPH_get_vert_win_size();
int GPH_trans(int trans);
int GPH_view(int tran, Glim* view);
int GPH_win(int tran, Glim* win);
int GPH_get_view(int tran, Glim* view);
int GPH_get_win(int tran, Glim* win);
int GPH_print_view(Glim* view);
int GPH_device_prompt(int* ws_type);
// `conn_id` receives at most FILE_NAME_LEN - 1 characters.
int gdevice_setup(const char* str, char* conn_id);

// Attribute records.
int GPH_line_attr(Gattribs* attrib);
int GPH_fill_attr(Gattribs* attrib);
int GPH_mark_attr(Gattribs* attrib, float scale);
int GPH_text_attr(Gattribs* attrib, float scale);
// Colour index `ind` on workstation 1 = red, green, blue fractions 0..1.
int GPH_set_color(int ind, float red, float grn, float blu);
int GPH_text_font(const char* str);
int GPH_set_def_font(const char* str);
int GPH_text_align(int x, int y);
int GPH_get_text_align(int* x, int* y);
int GPH_text_rotate(float rot);

// Shapes and text in world coordinates of the current transformation.
int GPH_line(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_mark(Gfloat x1, Gfloat y1);
int GPH_border(Glim* limit);
int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_frect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_circle(float x, float y, float rad);
int GPH_fcircle(float x, float y, float rad);
int GPH_pprint(Gpt* pt, const char* str);
// The formatted text is cut at 59 characters.
int GPH_pprintf(Gpt* pt, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The formatted text is cut at 99 characters.
int GPH_printf(Gfloat x1, Gfloat y1, const char* format, ...) __attribute__((format(printf, 3, 4)));

#endif
