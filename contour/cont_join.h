// Joining of the contour tracer's pieces across cells: the two-point
// segments of a level into polylines, and the boundary edges of a band's
// cell polygons into polygons, each outer ring with its holes joined in
// by cuts that lie inside the band.
#ifndef ZOR_CONT_JOIN_H
#define ZOR_CONT_JOIN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics.h"

class ContJoin {
public:
    // Forgets everything; keys (levels or bands) run from 0 to keys - 1.
    void begin(int keys);
    // A segment of a level.
    void segment(int key, Gpt a, Gpt b);
    // A boundary edge of a band, from a to b with the band on one side
    // (the same side for every edge of the band).
    void edge(int key, Gpt a, Gpt b);
    // An edge that the cell on the other side may also have, reversed:
    // kept only when it has no reversed twin.
    void maybe_edge(int key, Gpt a, Gpt b);
    bool has_lines(int key) const;
    bool has_fills(int key) const;
    // The polylines of a level, closed ones ending on their first point.
    void lines(int key, const std::function<void(int, Gpt*)>& out);
    // The polygons of a band, each closed by its first point repeated. An
    // outer ring and its holes make one polygon: the holes hang from it by
    // cuts gone once each way.
    void polygons(int key, const std::function<void(int, Gpt*)>& out);

private:
    struct Seg {
        Gpt a, b;
    };
    std::vector<std::vector<Seg>> segs_, edges_, maybe_;
    size_t keys_ = 0;
};

#endif
