// Cutting of polylines and fill areas at the far rectangle (gks_far.h).
//
// A point where an edge crosses a side of the rectangle is taken from the
// edge's line, dy*x - dx*y = k, with k = a.x*b.y - a.y*b.x worked out from
// the edge's own float ends: in double each product is exact and far from
// overflow, so k carries one rounding only. The coordinate along the side
// is the side itself, and the other comes out with an error of the order
// of the rectangle's own coordinates, whatever the ends are: a line from
// -1e20 to 1e20, or from -FLT_MAX to FLT_MAX, stays where it is. (Working
// from a fraction of the edge's length instead would lose everything
// smaller than 1e-16 of that length.)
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

struct Pt {
    double x, y;
};

// The line dy*x - dx*y = k.
struct Line {
    double dx, dy, k;
};

Line line_of(const Pt& a, const Pt& b) { return {b.x - a.x, b.y - a.y, a.x * b.y - a.y * b.x}; }

// A side of the box: x (or y, when `horizontal`) at `at`; inside is the
// side where the coordinate is at least `at` (`low`) or at most `at`.
struct Side {
    bool horizontal;
    bool low;
    double at;
    double coord(const Pt& p) const { return horizontal ? p.y : p.x; }
    bool inside(const Pt& p) const { return low ? coord(p) >= at : coord(p) <= at; }
};

// Where the edge from a to b on line `l` crosses side `s` (a and b lie on
// either side of it): the other coordinate from the line, held between
// the ends' so that a line that is nearly parallel to the side stays on
// the edge.
Pt crossing(const Pt& a, const Pt& b, const Line& l, const Side& s) {
    if (s.horizontal) {
        const double x = l.dy != 0 ? (l.dx * s.at + l.k) / l.dy : a.x;
        return {std::clamp(x, std::min(a.x, b.x), std::max(a.x, b.x)), s.at};
    }
    const double y = l.dx != 0 ? (l.dy * s.at - l.k) / l.dx : a.y;
    return {s.at, std::clamp(y, std::min(a.y, b.y), std::max(a.y, b.y))};
}

Side sides(const Box& b, int i) {
    switch (i) {
    case 0: return {false, true, b.x0};
    case 1: return {false, false, b.x1};
    case 2: return {true, true, b.y0};
    default: return {true, false, b.y1};
    }
}

// The part of the segment from a to b inside the box: false when none of
// it is; *a and *b moved to where it leaves the box, and `cut_a`, `cut_b`
// set when they were.
bool segment_part(const Box& box, Pt* a, Pt* b, bool* cut_a, bool* cut_b) {
    const Line l = line_of(*a, *b);
    const Pt a0 = *a, b0 = *b;
    *cut_a = *cut_b = false;
    for (int i = 0; i < 4; i++) {
        const Side s = sides(box, i);
        const bool in_a = s.inside(*a), in_b = s.inside(*b);
        if (!in_a && !in_b) return false;
        // The crossing is taken from the original ends' line and box, so
        // that cut after cut adds no error.
        if (!in_a) {
            *a = crossing(a0, b0, l, s);
            *cut_a = true;
        }
        if (!in_b) {
            *b = crossing(a0, b0, l, s);
            *cut_b = true;
        }
    }
    return true;
}

Gpt to_gpt(const Pt& p) { return {(float)p.x, (float)p.y}; }

// A polygon's corner and the line of the edge that leaves it.
struct Corner {
    Pt p;
    Line l;
};

// One step of the polygon cut: the polygon's part on the inner side of
// side `s`. An edge keeps the line it lies on, the original edge's or the
// side's, so that every crossing is taken from a line made of float ends.
void cut_by(const std::vector<Corner>& in, std::vector<Corner>* out, const Side& s) {
    out->clear();
    // The side as a line: x = at is 1*x - 0*y = at; y = at is 0*x - (-1)*y.
    const Line side_line = s.horizontal ? Line{-1, 0, s.at} : Line{0, 1, s.at};
    for (size_t i = 0; i < in.size(); i++) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % in.size()];
        const bool in_a = s.inside(a.p), in_b = s.inside(b.p);
        if (in_a) out->push_back(a);
        if (in_a != in_b) {
            const Pt p = crossing(a.p, b.p, a.l, s);
            // Leaving, the edge goes on along the side to where the
            // polygon comes back; coming in, along the edge.
            out->push_back({p, in_a ? side_line : a.l});
        }
    }
}

}  // namespace

int gks_far_polyline(int num_pt, const Gpt* pts, GksFarPut put) {
    const Box box = far_box();
    std::vector<Gpt> run;
    int result = 0;
    auto flush = [&] {
        if (run.size() >= 2) result = put(static_cast<Gint>(run.size()), run.data());
        run.clear();
    };
    for (int i = 0; i + 1 < num_pt; i++) {
        Pt a = {pts[i].x, pts[i].y}, b = {pts[i + 1].x, pts[i + 1].y};
        bool cut_a, cut_b;
        if (!segment_part(box, &a, &b, &cut_a, &cut_b)) {
            flush();
            continue;
        }
        // A part that starts inside the segment starts a polyline of its
        // own; one from the segment's start goes on with the one before.
        if (cut_a || run.empty()) {
            flush();
            run.push_back(cut_a ? to_gpt(a) : pts[i]);
        }
        run.push_back(cut_b ? to_gpt(b) : pts[i + 1]);
        if (cut_b) flush();
    }
    flush();
    return result;
}

int gks_far_fill_area(int num_pt, const Gpt* pts, GksFarPut put) {
    const Box box = far_box();
    std::vector<Corner> poly, next;
    for (int i = 0; i < num_pt; i++) {
        const Pt a = {pts[i].x, pts[i].y}, b = {pts[(i + 1) % num_pt].x, pts[(i + 1) % num_pt].y};
        poly.push_back({a, line_of(a, b)});
    }
    for (int i = 0; i < 4; i++) {
        cut_by(poly, &next, sides(box, i));
        poly.swap(next);
    }
    if (poly.size() < 3) return 0;
    std::vector<Gpt> out;
    for (const Corner& c : poly) out.push_back(to_gpt(c.p));
    return put(static_cast<Gint>(out.size()), out.data());
}
