// Polylines and fill areas that reach far beyond the picture are cut at a
// rectangle round it before any device sees them. The conversions to
// device units hold each coordinate within the device's limits on its own,
// which would turn a line to a far point toward the corner nearest to it;
// cut here, in world coordinates, every line keeps its direction up to
// where it leaves the rectangle, and what lies beyond is never seen. The
// kernel cuts those that gpts_where() finds reaching beyond it.
#ifndef ZOR_GKS_FAR_H
#define ZOR_GKS_FAR_H

#include "graphics.h"

// The parts of a polyline (a fill area) inside the rectangle, each handed
// to `put` as a primitive of its own. The result of the last `put`, 0 when
// nothing is left.
using GksFarPut = Gint (*)(Gint num_pt, Gpt* pts);
int gks_far_polyline(int num_pt, const Gpt* pts, GksFarPut put);
int gks_far_fill_area(int num_pt, const Gpt* pts, GksFarPut put);

#endif
