// Cutting of polylines and fill areas at the far rectangle (gks_far.h).
// The cuts are worked out in double, so that coordinates up to the
// largest float meet no overflow.
#include "graphics/gks_far.h"

#include <algorithm>
#include <vector>

#include "graphics/gks_tran.h"

namespace {

struct Box {
    double x0, x1, y0, y1;
};

Box far_box() {
    const Glim g = gfar_win();
    return {g.x_min, g.x_max, g.y_min, g.y_max};
}

// The part t0..t1 (0 at a, 1 at b) of the segment from a to b inside the
// box; false when none of it is.
bool segment_part(const Box& b, const Gpt& a, const Gpt& e, double* t0, double* t1) {
    const double dx = (double)e.x - a.x, dy = (double)e.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - b.x0, b.x1 - a.x, a.y - b.y0, b.y1 - a.y};
    double lo = 0, hi = 1;
    for (int k = 0; k < 4; k++) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        if (lo > hi) return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

Gpt between(const Gpt& a, const Gpt& b, double t) {
    return {(float)(a.x + t * ((double)b.x - a.x)), (float)(a.y + t * ((double)b.y - a.y))};
}

struct Pt {
    double x, y;
};

// One step of the polygon cut: the polygon's part on the inner side of
// one edge of the box (`side` gives a point's signed distance inside).
template <class Side>
void cut_by(const std::vector<Pt>& in, std::vector<Pt>* out, Side side) {
    out->clear();
    for (size_t i = 0; i < in.size(); i++) {
        const Pt& a = in[i];
        const Pt& b = in[(i + 1) % in.size()];
        const double da = side(a), db = side(b);
        if (da >= 0) out->push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out->push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
}

}  // namespace

int gks_far_polyline(int num_pt, const Gpt* pts, GksFarPut put) {
    const Box b = far_box();
    std::vector<Gpt> run;
    int result = 0;
    auto flush = [&] {
        if (run.size() >= 2) result = put(static_cast<Gint>(run.size()), run.data());
        run.clear();
    };
    for (int i = 0; i + 1 < num_pt; i++) {
        double t0, t1;
        if (!segment_part(b, pts[i], pts[i + 1], &t0, &t1)) {
            flush();
            continue;
        }
        // A part that starts inside the segment starts a polyline of its
        // own; one from the segment's start goes on with the one before.
        if (t0 > 0 || run.empty()) {
            flush();
            run.push_back(t0 > 0 ? between(pts[i], pts[i + 1], t0) : pts[i]);
        }
        run.push_back(t1 < 1 ? between(pts[i], pts[i + 1], t1) : pts[i + 1]);
        if (t1 < 1) flush();
    }
    flush();
    return result;
}

int gks_far_fill_area(int num_pt, const Gpt* pts, GksFarPut put) {
    const Box b = far_box();
    std::vector<Pt> poly, next;
    for (int i = 0; i < num_pt; i++) poly.push_back({pts[i].x, pts[i].y});
    cut_by(poly, &next, [&](const Pt& p) { return p.x - b.x0; });
    cut_by(next, &poly, [&](const Pt& p) { return b.x1 - p.x; });
    cut_by(poly, &next, [&](const Pt& p) { return p.y - b.y0; });
    cut_by(next, &poly, [&](const Pt& p) { return b.y1 - p.y; });
    if (poly.size() < 3) return 0;
    std::vector<Gpt> out;
    for (const Pt& p : poly) out.push_back({(float)p.x, (float)p.y});
    return put(static_cast<Gint>(out.size()), out.data());
}
