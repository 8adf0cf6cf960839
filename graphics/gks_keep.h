// Boxes that lines keep out of. While boxes are set, every polyline is
// drawn without its parts inside any of them, and, when asked, every fill
// area without its parts inside them: what is drawn there afterwards (the
// figures of a station's values) has no stroke under it and beside it, on
// every device alike, pen plotters and one-colour pages included.
#ifndef ZOR_GKS_KEEP_H
#define ZOR_GKS_KEEP_H

#include "graphics.h"

// Sets the boxes (normalised device coordinates) that polylines keep out
// of from now on, and fill areas too when `fills` is non-zero; a count of
// 0 ends it. Boxes that are not finite or have no area are passed over.
// 0, or -1 (with a message) for a negative count or boxes missing.
int gset_keep_out(int num, const Glim* boxes, int fills);
// The number of boxes in force (0: lines are drawn whole).
int gget_keep_out();

// For the primitives of the kernel. Whether polylines (fill areas) are cut
// now.
bool gks_keep_lines();
bool gks_keep_fills();
// The parts of a polyline or fill area (world coordinates of the current
// transformation) outside the boxes, each handed to `put` as a primitive
// of its own. The result of the last `put`, 0 when nothing is left.
using GksKeepPut = Gint (*)(Gint num_pt, Gpt* pts);
int gks_keep_polyline(int num_pt, Gpt* pts, GksKeepPut put);
int gks_keep_fill_area(int num_pt, Gpt* pts, GksKeepPut put);

#endif
