// Normalisation transformations, the workstation transformation and the
// coordinate conversions every device uses.
#ifndef ZOR_GKS_TRAN_H
#define ZOR_GKS_TRAN_H

#include <X11/Xlib.h>

#include "graphics.h"

Gint gset_win(Gint tran_num, Glim* win_lim);
Gint gset_vp(Gint tran_num, Glim* vp_lim);
Gint gsel_norm_tran(Gint tran_num);
Gint gset_ws_win(Gint ws_id, Glim* ws_win_lim);
Gint gset_ws_vp(Gint ws_id, Glim* ws_vp_lim);
// The current workstation window (NDC).
int gget_ws_win(Glim* ws_win_lim);
Gint ginq_norm_tran(Gint norm_tran, Gint* err_ind, Gtran* tran);

// The normalisation transformations as a value a caller can hold: every
// window and viewport and the selected number.
struct Gtran_state {
    Glim win[G_NUM_TRAN];
    Glim vp[G_NUM_TRAN];
    Gint cur;
};
// The transformations as they are now. 0.
int ginq_tran_state(Gtran_state* state);
// Sets the transformations back to `state` through the setters (so that a
// metafile and the display list follow), changing only what differs; the
// clipping follows the selected viewport. 0, or -1 for a state that a
// setter refuses.
int gset_tran_state(const Gtran_state* state);
Gint ginq_cur_norm_tran_num(Gint* err_ind, Gint* norm_tran);
Gint ginq_disp_space_size(Gws_type ws_type, Gint* err_ind, Gdsp_size* dsp_size);
int ginit_tran(int type);
Gint gpts_in_win(Gint num_pt, Gpt* array_pt);
// The world rectangle of the current transformation that reaches two
// picture sizes beyond the workstation window on every side: whatever
// lies inside it stays well within every device's limits.
Glim gfar_win();
// Where points lie: 0 wholly beside the current window (nothing of them
// is seen), 1 inside the far rectangle, 2 reaching beyond it.
int gpts_where(Gint num_pt, const Gpt* array_pt);
// Whether every point is finite; otherwise the primitive `func` reports the
// first one that is not and the call is refused.
bool gpts_finite(const char* func, Gint num_pt, const Gpt* array_pt);
// A length in world units of the current transformation in NDC, taken
// along the axis it is largest on (a text may be turned either way).
float glen_NDC(float len);
int gget_xviewport(XRectangle* clip_rect);
int gget_gviewport(Grectangle* clip_rect);
int gprint_win();

// World (current transformation) to NDC.
float xW_NDC(float x);
float yW_NDC(float y);
// World to device pixels, rows downwards, held within -30000..30000.
float xW_p(float x);
float yW_p(float y);
// Device pixels to world.
float xp_W(float x);
float yp_W(float y);
// World to paper device units, y upwards, held within -100000..100000.
float xW_ps(float x);
float yW_ps(float y);
// NDC to device pixels and to paper units.
float xNDC_p(float x);
float yNDC_p(float y);
float xNDC_ps(float x);
float yNDC_ps(float y);
// World of transformation t1 to world of transformation t2.
float xW_trans(float x, int t1, int t2);
float yW_trans(float y, int t1, int t2);

#endif
