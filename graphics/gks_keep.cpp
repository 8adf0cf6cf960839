// Boxes that polylines and fill areas keep out of: each primitive is cut
// into the parts that lie outside every box before it is recorded and
// handed to the device, so that every device draws the same gaps.
//
// The boxes are kept in normalised device coordinates and sorted into a
// coarse mesh of buckets, so that a map of a hundred thousand segments
// under a few thousand boxes looks only at the boxes near each segment.
#include "graphics/gks_keep.h"
#include "graphics/gks_keep_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/int_cast.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"

namespace {

// Buckets a side over the unit square; boxes beyond it fall into the
// buckets of its edge.
constexpr int kBuckets = 64;
// A fill area cut by many boxes at once stops being cut past this many
// parts (the rest is drawn as it stands).
constexpr size_t kMostParts = 256;

// A point in world coordinates of the current transformation and in NDC.
struct Vertex {
    double wx, wy;
    double nx, ny;
};

struct KeepState {
    std::vector<Glim> boxes;  // normalised device coordinates, ordered corners
    bool fills = false;
    // The boxes of each bucket, bucket b's from members[first[b]] to
    // members[first[b + 1]].
    std::vector<int> first;
    std::vector<int> members;
    // The last query that looked at each box, so that a box reached
    // through several buckets counts once.
    std::vector<unsigned> seen;
    unsigned query = 0;
};
KeepState ks;

// Room the cutting of a polyline works in, kept from one polyline to the
// next (a map draws thousands). Handing a part to the device may check
// events, and a callback may draw a polyline of its own before the first
// is done: each depth of such nesting has room of its own.
struct Scratch {
    std::vector<Vertex> vertices;
    std::vector<int> near;
    std::vector<std::pair<double, double>> cuts;
    std::vector<Gpt> run;
};
struct ScratchPool {
    std::vector<std::unique_ptr<Scratch>> levels;
    size_t depth = 0;
};
ScratchPool pool;

// The room of one polyline being cut, given back when it is done.
class ScratchLease {
public:
    ScratchLease() {
        if (pool.depth == pool.levels.size()) pool.levels.push_back(std::make_unique<Scratch>());
        s_ = pool.levels[pool.depth++].get();
    }
    ~ScratchLease() { pool.depth--; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() const { return *s_; }

private:
    Scratch* s_;
};

int bucket_of(double v) {
    return std::clamp(zor_to_int(std::floor(v * kBuckets), 0), 0, kBuckets - 1);
}

// The boxes that may meet the box [x0, x1] x [y0, y1] (NDC).
void candidates(double x0, double x1, double y0, double y1, std::vector<int>* out) {
    out->clear();
    if (ks.boxes.empty()) return;
    if (++ks.query == 0) {
        std::fill(ks.seen.begin(), ks.seen.end(), 0u);
        ks.query = 1;
    }
    const int c0 = bucket_of(x0), c1 = bucket_of(x1), r0 = bucket_of(y0), r1 = bucket_of(y1);
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            const int b = r * kBuckets + c;
            for (int k = ks.first[b]; k < ks.first[b + 1]; k++) {
                const int m = ks.members[static_cast<size_t>(k)];
                if (ks.seen[static_cast<size_t>(m)] == ks.query) continue;
                ks.seen[static_cast<size_t>(m)] = ks.query;
                const Glim& g = ks.boxes[static_cast<size_t>(m)];
                if (g.x_min <= x1 && x0 <= g.x_max && g.y_min <= y1 && y0 <= g.y_max) out->push_back(m);
            }
        }
}

Vertex vertex(const Gpt& p) { return {p.x, p.y, xW_NDC(p.x), yW_NDC(p.y)}; }

Vertex between(const Vertex& a, const Vertex& b, double t) {
    return {a.wx + t * (b.wx - a.wx), a.wy + t * (b.wy - a.wy), a.nx + t * (b.nx - a.nx), a.ny + t * (b.ny - a.ny)};
}

Gpt world(const Vertex& v) { return Gpt{static_cast<float>(v.wx), static_cast<float>(v.wy)}; }

// The part [*t0, *t1] of the segment from a to b that lies inside box g
// (clipped as a parametric line); false when it has no length there.
bool inside_part(const Vertex& a, const Vertex& b, const Glim& g, double* t0, double* t1) {
    double lo = 0, hi = 1;
    const double dx = b.nx - a.nx, dy = b.ny - a.ny;
    auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > hi) return false;
            lo = std::max(lo, t);
        } else {
            if (t < lo) return false;
            hi = std::min(hi, t);
        }
        return true;
    };
    if (!clip(-dx, a.nx - g.x_min) || !clip(dx, g.x_max - a.nx) || !clip(-dy, a.ny - g.y_min) ||
        !clip(dy, g.y_max - a.ny))
        return false;
    *t0 = lo;
    *t1 = hi;
    return hi > lo;
}

// One side of a box as a half-plane: the points whose coordinate along
// the axis (x or y) is at least (or at most) the bound.
struct HalfPlane {
    bool x;
    bool at_least;
    double bound;
    bool holds(const Vertex& v) const {
        const double c = x ? v.nx : v.ny;
        return at_least ? c >= bound : c <= bound;
    }
    double cross(const Vertex& a, const Vertex& b) const {
        const double ca = x ? a.nx : a.ny, cb = x ? b.nx : b.ny;
        return cb == ca ? 0 : (bound - ca) / (cb - ca);
    }
};

// The polygon cut to the half-plane (one step of Sutherland and Hodgman).
std::vector<Vertex> cut_to(const std::vector<Vertex>& poly, const HalfPlane& h) {
    std::vector<Vertex> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; i++) {
        const Vertex& a = poly[i];
        const Vertex& b = poly[(i + 1) % n];
        const bool in_a = h.holds(a), in_b = h.holds(b);
        if (in_a) out.push_back(a);
        if (in_a != in_b) out.push_back(between(a, b, h.cross(a, b)));
    }
    return out;
}

double area(const std::vector<Vertex>& poly) {
    double s = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) s += poly[j].nx * poly[i].ny - poly[i].nx * poly[j].ny;
    return std::fabs(s) / 2;
}

void bounds(const std::vector<Vertex>& poly, double* x0, double* x1, double* y0, double* y1) {
    *x0 = *y0 = INFINITY;
    *x1 = *y1 = -INFINITY;
    for (const Vertex& v : poly) {
        *x0 = std::min(*x0, v.nx);
        *x1 = std::max(*x1, v.nx);
        *y0 = std::min(*y0, v.ny);
        *y1 = std::max(*y1, v.ny);
    }
}

// The parts of a polygon outside box g: the polygon cut to the four
// regions around the box (left of it, right of it, and below and above
// it between its sides).
void outside_parts(const std::vector<Vertex>& poly, const Glim& g, std::vector<std::vector<Vertex>>* out) {
    const HalfPlane left{true, false, g.x_min}, right{true, true, g.x_max};
    const HalfPlane from_left{true, true, g.x_min}, to_right{true, false, g.x_max};
    const HalfPlane below{false, false, g.y_min}, above{false, true, g.y_max};
    const std::vector<std::vector<HalfPlane>> regions = {
        {left}, {right}, {from_left, to_right, below}, {from_left, to_right, above}};
    for (const auto& region : regions) {
        std::vector<Vertex> part = poly;
        for (const HalfPlane& h : region) {
            if (part.size() < 3) break;
            part = cut_to(part, h);
        }
        if (part.size() >= 3 && area(part) > 0) out->push_back(std::move(part));
    }
}

}  // namespace

void gks_keep_reset_module() { ks = KeepState{}; }
ZOR_RESET_REGISTER(412, gks_keep_reset_module)

int gset_keep_out(int num, const Glim* boxes, int fills) {
    if (num < 0 || (num > 0 && boxes == nullptr)) {
        gerr_printf("gset_keep_out", "invalid number of boxes: %d\n", num);
        return -1;
    }
    ks.boxes.clear();
    ks.fills = false;
    for (int i = 0; i < num; i++) {
        const Glim& b = boxes[i];
        if (!std::isfinite(b.x_min) || !std::isfinite(b.x_max) || !std::isfinite(b.y_min) || !std::isfinite(b.y_max))
            continue;
        Glim g{std::min(b.x_min, b.x_max), std::max(b.x_min, b.x_max), std::min(b.y_min, b.y_max),
               std::max(b.y_min, b.y_max)};
        if (!(g.x_max > g.x_min) || !(g.y_max > g.y_min)) continue;
        ks.boxes.push_back(g);
    }
    if (ks.boxes.empty()) return 0;
    ks.fills = fills != 0;
    // The buckets, counted first and then filled in order.
    const int cells = kBuckets * kBuckets;
    ks.first.assign(static_cast<size_t>(cells) + 1, 0);
    auto each_bucket = [](const Glim& g, auto f) {
        for (int r = bucket_of(g.y_min); r <= bucket_of(g.y_max); r++)
            for (int c = bucket_of(g.x_min); c <= bucket_of(g.x_max); c++) f(r * kBuckets + c);
    };
    for (const Glim& g : ks.boxes) each_bucket(g, [](int b) { ks.first[static_cast<size_t>(b) + 1]++; });
    for (int b = 0; b < cells; b++) ks.first[static_cast<size_t>(b) + 1] += ks.first[static_cast<size_t>(b)];
    ks.members.assign(static_cast<size_t>(ks.first[static_cast<size_t>(cells)]), 0);
    std::vector<int> next(ks.first.begin(), ks.first.end() - 1);
    for (size_t m = 0; m < ks.boxes.size(); m++)
        each_bucket(ks.boxes[m], [&](int b) { ks.members[static_cast<size_t>(next[static_cast<size_t>(b)]++)] = static_cast<int>(m); });
    ks.seen.assign(ks.boxes.size(), 0u);
    return 0;
}

int gget_keep_out() { return static_cast<int>(ks.boxes.size()); }

bool gks_keep_lines() { return !ks.boxes.empty(); }
bool gks_keep_fills() { return ks.fills && !ks.boxes.empty(); }

int gks_keep_polyline(int num_pt, Gpt* pts, GksKeepPut put) {
    if (num_pt < 2 || pts == nullptr) return 0;
    const ScratchLease room;
    std::vector<Vertex>& v = (*room).vertices;
    std::vector<int>& near = (*room).near;
    std::vector<std::pair<double, double>>& cuts = (*room).cuts;
    std::vector<Gpt>& run = (*room).run;
    v.resize(static_cast<size_t>(num_pt));
    run.clear();
    int result = 0;
    auto flush = [&] {
        if (run.size() >= 2) result = put(static_cast<Gint>(run.size()), run.data());
        run.clear();
    };
    for (int i = 0; i < num_pt; i++) v[static_cast<size_t>(i)] = vertex(pts[i]);
    // Segment by segment, each looking at the boxes of the buckets it
    // crosses; a polyline that meets none is drawn as it came.
    bool cut = false;
    for (size_t i = 0; i + 1 < v.size(); i++) {
        const Vertex& a = v[i];
        const Vertex& b = v[i + 1];
        // The parts of the segment inside boxes, in order and merged.
        cuts.clear();
        candidates(std::min(a.nx, b.nx), std::max(a.nx, b.nx), std::min(a.ny, b.ny), std::max(a.ny, b.ny), &near);
        for (int m : near) {
            double t0, t1;
            if (inside_part(a, b, ks.boxes[static_cast<size_t>(m)], &t0, &t1)) cuts.emplace_back(t0, t1);
        }
        if (cuts.empty() && !cut) continue;
        if (!cut) {
            // The segments before, whole: the run up to this one.
            cut = true;
            run.assign(pts, pts + i + 1);
        }
        std::sort(cuts.begin(), cuts.end());
        // A visible part from s to e: it goes on the run of the segment
        // before when it starts where that one ended.
        auto part = [&](double s, double e) {
            if (s > 0 || run.empty()) {
                flush();
                run.push_back(s > 0 ? world(between(a, b, s)) : pts[i]);
            }
            run.push_back(e < 1 ? world(between(a, b, e)) : pts[i + 1]);
        };
        double t = 0;
        for (const auto& [c0, c1] : cuts) {
            if (c0 > t) part(t, c0);
            flush();
            t = std::max(t, c1);
        }
        if (t < 1) part(t, 1);
    }
    if (!cut) return put(num_pt, pts);
    flush();
    return result;
}

int gks_keep_fill_area(int num_pt, Gpt* pts, GksKeepPut put) {
    if (num_pt < 1 || pts == nullptr) return 0;
    std::vector<Vertex> poly;
    poly.reserve(static_cast<size_t>(num_pt));
    for (int i = 0; i < num_pt; i++) poly.push_back(vertex(pts[i]));
    double x0, x1, y0, y1;
    bounds(poly, &x0, &x1, &y0, &y1);
    std::vector<int> near;
    candidates(x0, x1, y0, y1, &near);
    if (near.empty() || num_pt < 3) return put(num_pt, pts);
    std::vector<Gpt> out;
    std::vector<std::vector<Vertex>> parts = {poly};
    for (int m : near) {
        const Glim& g = ks.boxes[static_cast<size_t>(m)];
        std::vector<std::vector<Vertex>> next;
        for (const auto& p : parts) {
            double px0, px1, py0, py1;
            bounds(p, &px0, &px1, &py0, &py1);
            if (px1 <= g.x_min || px0 >= g.x_max || py1 <= g.y_min || py0 >= g.y_max)
                next.push_back(p);
            else
                outside_parts(p, g, &next);
        }
        parts.swap(next);
        if (parts.size() > kMostParts) break;
    }
    int result = 0;
    for (const auto& p : parts) {
        out.clear();
        for (const Vertex& q : p) out.push_back(world(q));
        result = put(static_cast<Gint>(out.size()), out.data());
    }
    return result;
}
