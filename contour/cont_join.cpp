// Joining of the contour tracer's pieces. Neighbouring cells compute the
// points they share by the same arithmetic, so pieces meet at equal
// points: a table from each point to the pieces that start or end there
// chains them.
#include "contour/cont_join.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Points to lists of pieces: an open-addressed table of the points, each
// with the first piece of its list; next[] links the rest.
class PointTable {
public:
    // A table for n points in storage kept from one use to the next.
    PointTable(size_t n, std::vector<uint64_t>& keys, std::vector<int>& heads) : keys_(keys), heads_(heads) {
        size_t cap = 16;
        while (cap < 2 * n + 1) cap *= 2;
        keys_.assign(cap, kEmpty);
        heads_.assign(cap, -1);
        mask_ = cap - 1;
    }
    // The list head of point p, made on first use.
    int& head(Gpt p) {
        const uint64_t k = key(p);
        size_t h = (size_t)((k * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
        while (keys_[h] != k && keys_[h] != kEmpty) h = (h + 1) & mask_;
        keys_[h] = k;
        return heads_[h];
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    static uint64_t key(Gpt p) {
        float x = p.x == 0 ? 0.0f : p.x, y = p.y == 0 ? 0.0f : p.y;  // -0 is 0
        uint32_t a, b;
        std::memcpy(&a, &x, 4);
        std::memcpy(&b, &y, 4);
        return (uint64_t)a << 32 | b;
    }
    std::vector<uint64_t>& keys_;
    std::vector<int>& heads_;
    size_t mask_;
};

// Storage of the tables, kept.
constinit std::vector<uint64_t> table_keys;
constinit std::vector<int> table_heads;

bool same(Gpt a, Gpt b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void ContJoin::begin(int keys) {
    // The lists keep their memory for the next plot.
    const size_t n = keys > 0 ? (size_t)keys : 0;
    for (auto* v : {&segs_, &edges_, &maybe_}) {
        for (auto& s : *v) s.clear();
        if (v->size() < n) v->resize(n);
    }
    keys_ = n;
}

void ContJoin::segment(int key, Gpt a, Gpt b) {
    if (key >= 0 && (size_t)key < keys_ && !same(a, b)) segs_[(size_t)key].push_back({a, b});
}

void ContJoin::edge(int key, Gpt a, Gpt b) {
    if (key >= 0 && (size_t)key < keys_ && !same(a, b)) edges_[(size_t)key].push_back({a, b});
}

void ContJoin::maybe_edge(int key, Gpt a, Gpt b) {
    if (key >= 0 && (size_t)key < keys_ && !same(a, b)) maybe_[(size_t)key].push_back({a, b});
}

bool ContJoin::has_lines(int key) const { return key >= 0 && (size_t)key < keys_ && !segs_[(size_t)key].empty(); }

bool ContJoin::has_fills(int key) const {
    return key >= 0 && (size_t)key < keys_ && (!edges_[(size_t)key].empty() || !maybe_[(size_t)key].empty());
}

void ContJoin::lines(int key, const std::function<void(int, Gpt*)>& out) {
    if (!has_lines(key)) return;
    const std::vector<Seg>& s = segs_[(size_t)key];
    const size_t n = s.size();
    // End e of segment i is node 2i + e.
    PointTable table(2 * n, table_keys, table_heads);
    std::vector<int> next(2 * n);
    for (size_t i = 0; i < n; i++)
        for (int e = 0; e < 2; e++) {
            int& h = table.head(e == 0 ? s[i].a : s[i].b);
            next[2 * i + e] = h;
            h = (int)(2 * i + e);
        }
    std::vector<char> used(n, 0);
    // The unused segment with an end at p: the node of that end.
    auto take = [&](Gpt p) {
        for (int node = table.head(p); node >= 0; node = next[(size_t)node])
            if (!used[(size_t)node / 2]) return node;
        return -1;
    };
    std::vector<Gpt> line, back;
    for (size_t i = 0; i < n; i++) {
        if (used[i]) continue;
        used[i] = 1;
        line.assign({s[i].a, s[i].b});
        // On from the second end until the line comes back to its start or
        // ends; then, when it did not close, back from the first end.
        for (Gpt at = s[i].b; !(line.size() > 2 && same(at, line.front()));) {
            const int node = take(at);
            if (node < 0) break;
            used[(size_t)node / 2] = 1;
            const Seg& t = s[(size_t)node / 2];
            at = node % 2 == 0 ? t.b : t.a;
            line.push_back(at);
        }
        if (!(line.size() > 2 && same(line.back(), line.front()))) {
            back.clear();
            for (Gpt at = s[i].a;;) {
                const int node = take(at);
                if (node < 0) break;
                used[(size_t)node / 2] = 1;
                const Seg& t = s[(size_t)node / 2];
                at = node % 2 == 0 ? t.b : t.a;
                back.push_back(at);
            }
            if (!back.empty()) {
                std::reverse(back.begin(), back.end());
                line.insert(line.begin(), back.begin(), back.end());
            }
        }
        out((int)line.size(), line.data());
    }
}

namespace {

// The rings of a band: their points, each point's successor on its ring,
// and each fillable ring's first point and doubled signed area.
struct Rings {
    std::vector<Gpt> pool;        // the rings' points, then the cuts' points
    std::vector<int> link;        // the next point of each point's ring
    std::vector<int> ring_first;  // first point of each ring
    std::vector<double> ring_area;
};

// The edges of m that have no reversed twin in m, appended to e: the twins
// cancel.
template <class S>
void cancel_twins(const std::vector<S>& m, std::vector<S>& e) {
    PointTable table(m.size(), table_keys, table_heads);
    std::vector<int> next(m.size(), -1);
    std::vector<char> gone(m.size(), 0);
    for (size_t i = 0; i < m.size(); i++) {
        int& h = table.head(m[i].b);
        int twin = -1;
        for (int k = h; k >= 0; k = next[(size_t)k])
            if (!gone[(size_t)k] && same(m[(size_t)k].b, m[i].a) && same(m[(size_t)k].a, m[i].b)) {
                twin = k;
                break;
            }
        if (twin >= 0) {
            gone[(size_t)twin] = gone[i] = 1;
            continue;
        }
        int& g = table.head(m[i].a);
        next[i] = g;
        g = (int)i;
    }
    // The start points' lists above hold only edges still waiting: those
    // left over are kept.
    for (size_t i = 0; i < m.size(); i++)
        if (!gone[i]) e.push_back(m[i]);
}

// Rings: from each unused edge, on along the edges that start where the
// last one ended, until the ring's first point comes back.
template <class S>
Rings make_rings(const std::vector<S>& e) {
    const size_t n = e.size();
    PointTable table(n, table_keys, table_heads);
    std::vector<int> next(n);
    for (size_t i = 0; i < n; i++) {
        int& h = table.head(e[i].a);
        next[i] = h;
        h = (int)i;
    }
    std::vector<char> used(n, 0);
    Rings r;
    for (size_t i = 0; i < n; i++) {
        if (used[i]) continue;
        const int first = (int)r.pool.size();
        size_t cur = i;
        double area = 0;
        for (;;) {
            used[cur] = 1;
            r.pool.push_back(e[cur].a);
            area += (double)e[cur].a.x * e[cur].b.y - (double)e[cur].b.x * e[cur].a.y;
            const Gpt end = e[cur].b;
            if (same(end, e[i].a)) break;
            int& h = table.head(end);
            while (h >= 0 && used[(size_t)h]) h = next[(size_t)h];
            if (h < 0) {
                // Not closed (the edges do not balance here): closed
                // straight back to the first point.
                area += (double)end.x * e[i].a.y - (double)e[i].a.x * end.y;
                r.pool.push_back(end);
                break;
            }
            cur = (size_t)h;
        }
        const int count = (int)r.pool.size() - first;
        for (int k = 0; k < count; k++) r.link.push_back(first + (k + 1) % count);
        if (count < 3 || area == 0) {
            // Nothing to fill: the points stay unused.
            continue;
        }
        r.ring_first.push_back(first);
        r.ring_area.push_back(area);
    }
    return r;
}

// Every ring edge (by its start point) filed by the rows of a table of y
// bands, for the rays.
struct EdgeRows {
    float ylo = 0;
    double span = 1;
    size_t nb = 1;
    std::vector<std::vector<int>> rows;

    size_t bucket(double y) const {
        const double b = (y - ylo) / span * (double)nb;
        return b <= 0 ? (size_t)0 : b >= (double)nb - 1 ? nb - 1 : (size_t)b;
    }

    explicit EdgeRows(const Rings& r) {
        ylo = r.pool[(size_t)r.ring_first[0]].y;
        float yhi = ylo;
        std::vector<int> ring_edges;
        for (size_t k = 0; k < r.ring_first.size(); k++) {
            int p = r.ring_first[k];
            do {
                ylo = std::min(ylo, r.pool[(size_t)p].y);
                yhi = std::max(yhi, r.pool[(size_t)p].y);
                ring_edges.push_back(p);
                p = r.link[(size_t)p];
            } while (p != r.ring_first[k]);
        }
        nb = std::max<size_t>(1, std::min<size_t>(ring_edges.size() / 4, 1 << 16));
        span = yhi > ylo ? (double)yhi - ylo : 1;
        rows.resize(nb);
        for (int p : ring_edges) {
            const Gpt a = r.pool[(size_t)p], b = r.pool[(size_t)r.link[(size_t)p]];
            const size_t b0 = bucket(std::min(a.y, b.y)), b1 = bucket(std::max(a.y, b.y));
            for (size_t k = b0; k <= b1; k++) rows[k].push_back(p);
        }
    }
};

// A cut from a hole's leftmost point to the nearest edge on its left.
struct Cut {
    int edge;     // start point of the edge hit
    double t;     // where along it
    int hole_at;  // the hole's leftmost point
    Gpt at;       // the point hit
};

// Each hole's leftmost point looks left for the nearest edge: the cut to
// where it meets that edge lies inside the band.
std::vector<Cut> find_cuts(const Rings& r, const std::vector<size_t>& holes) {
    const EdgeRows rows(r);
    std::vector<Cut> cuts;
    for (size_t h : holes) {
        int m = r.ring_first[h], p = m;
        do {
            const Gpt q = r.pool[(size_t)p], b = r.pool[(size_t)m];
            if (q.x < b.x || (q.x == b.x && q.y < b.y)) m = p;
            p = r.link[(size_t)p];
        } while (p != r.ring_first[h]);
        const Gpt mp = r.pool[(size_t)m];
        double best = -HUGE_VAL, best_t = 0;
        int hit = -1;
        for (int s : rows.rows[rows.bucket(mp.y)]) {
            const Gpt a = r.pool[(size_t)s], b = r.pool[(size_t)r.link[(size_t)s]];
            if ((a.y > mp.y) == (b.y > mp.y)) continue;
            const double t = ((double)mp.y - a.y) / ((double)b.y - a.y);
            const double x = a.x + t * ((double)b.x - a.x);
            if (x < mp.x && x > best) {
                best = x;
                best_t = t;
                hit = s;
            }
        }
        if (hit >= 0) cuts.push_back({hit, best_t, m, Gpt{(float)best, mp.y}});
    }
    return cuts;
}

// Hangs the holes from the rings around them: cuts into one edge from its
// far end back, each put right after the edge's start point.
void make_cuts(Rings& r, std::vector<Cut> cuts) {
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return a.edge != b.edge ? a.edge < b.edge : a.t > b.t; });
    for (const Cut& c : cuts) {
        int pred = c.hole_at;
        while (r.link[(size_t)pred] != c.hole_at) pred = r.link[(size_t)pred];
        const int at = (int)r.pool.size();
        r.pool.insert(r.pool.end(), {c.at, r.pool[(size_t)c.hole_at], c.at});
        r.link.insert(r.link.end(), {c.hole_at, at + 2, r.link[(size_t)c.edge]});
        r.link[(size_t)pred] = at + 1;
        r.link[(size_t)c.edge] = at;
    }
}

}  // namespace

void ContJoin::polygons(int key, const std::function<void(int, Gpt*)>& out) {
    if (!has_fills(key)) return;
    std::vector<Seg>& e = edges_[(size_t)key];
    cancel_twins(maybe_[(size_t)key], e);
    if (e.empty()) return;
    Rings r = make_rings(e);
    if (r.ring_first.empty()) return;

    // Outer rings turn the way of the largest; holes the other way.
    size_t big = 0;
    for (size_t k = 1; k < r.ring_area.size(); k++)
        if (std::fabs(r.ring_area[k]) > std::fabs(r.ring_area[big])) big = k;
    const bool positive = r.ring_area[big] > 0;
    std::vector<size_t> holes;
    for (size_t k = 0; k < r.ring_first.size(); k++)
        if ((r.ring_area[k] > 0) != positive) holes.push_back(k);
    if (!holes.empty()) make_cuts(r, find_cuts(r, holes));

    // Each outer ring with what hangs from it.
    std::vector<char> seen(r.pool.size(), 0);
    std::vector<Gpt> poly;
    for (size_t k = 0; k < r.ring_first.size(); k++) {
        if ((r.ring_area[k] > 0) != positive || seen[(size_t)r.ring_first[k]]) continue;
        poly.clear();
        int p = r.ring_first[k];
        do {
            seen[(size_t)p] = 1;
            poly.push_back(r.pool[(size_t)p]);
            p = r.link[(size_t)p];
        } while (p != r.ring_first[k] && poly.size() <= r.pool.size());
        poly.push_back(poly.front());
        out((int)poly.size(), poly.data());
    }
}
