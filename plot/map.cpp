// Map line files: latitude/longitude polylines in a text or a big-endian
// binary layout, drawn on the current map projection with breaks where a
// point cannot be shown and where a line wraps round the projection's edge.
#include "plot/map.h"
#include "plot/map_internal.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "plot/maptran.h"

namespace {

// Lines are built in a buffer of this many points; only longer segments
// make it grow.
constexpr size_t BUF_POINTS = 1000;
// A horizontal step longer than this between two points of a line is a
// jump across the projection's edge.
constexpr float JUMP = 20;

bool fill_lines = false;
MapLineSink sink = nullptr;
// The name of the file being drawn, for messages.
std::string map_name;

int draw(std::vector<Gpt>& line) {
    if (line.size() < 2) return 0;
    int n = (int)line.size();
    if (sink != nullptr) return sink(n, line.data(), fill_lines);
    return fill_lines ? gfill_area(n, line.data()) : gpolyline(n, line.data());
}

bool is_map_code(int proj) { return proj >= 1 && proj <= 9; }

// The shift that carries a point across the projection's edge, at the
// point's projected height y.
float wrap_shift(int proj, float y) {
    switch (proj) {
        case 2: return 360;
        case 3: return 400.31555892808814f;
        case 4: return 1000;
        case 7: {
            double r = y / 63.713;
            return r >= 1 || r <= -1 ? 0 : (float)(254.852 * std::sqrt(1 - r * r));
        }
        default: return 0;
    }
}

uint32_t be32(const unsigned char* b) {
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
}

float be_float(const unsigned char* b) {
    uint32_t u = be32(b);
    float f;
    static_assert(sizeof f == sizeof u);
    std::memcpy(&f, &u, sizeof f);
    return f;
}

struct LatLon {
    float lat;
    float lon;
};

// Reads the file's segments one at a time in the layout found at its start.
class Reader {
public:
    explicit Reader(FILE* f) : f_(f) {
        unsigned short count;
        float box[4];
        long offset;
        text_ = std::fscanf(f, "%hu %f %f %f %f %ld", &count, &box[0], &box[1], &box[2], &box[3], &offset) == 6;
        std::rewind(f);
    }

    // The next header's point count; -1 when no header can be read.
    long header() {
        if (text_) {
            unsigned short count;
            float box[4];
            long offset;
            if (std::fscanf(f_, "%hu %f %f %f %f %ld", &count, &box[0], &box[1], &box[2], &box[3], &offset) != 6)
                return -1;
            return count;
        }
        unsigned char b[22];
        if (std::fread(b, 1, sizeof b, f_) != sizeof b) return -1;
        return (long)b[0] << 8 | b[1];
    }

    // Reads n points into pts; false when the file ends first.
    bool points(long n, std::vector<LatLon>& pts) {
        pts.resize((size_t)n);
        if (text_) {
            for (LatLon& p : pts)
                if (std::fscanf(f_, "%f %f", &p.lat, &p.lon) != 2) return false;
            return true;
        }
        unsigned char b[8 * 256];
        for (long i = 0; i < n;) {
            long k = std::min<long>(n - i, 256);
            if (std::fread(b, 8, (size_t)k, f_) != (size_t)k) return false;
            for (long j = 0; j < k; j++) pts[(size_t)(i + j)] = {be_float(b + 8 * j), be_float(b + 8 * j + 4)};
            i += k;
        }
        return true;
    }

private:
    FILE* f_;
    bool text_;
};

// Draws one segment: lines break at points that cannot be shown and at
// jumps across the projection's edge, where the point is drawn shifted by
// the wrap width to finish the line and starts the next one in place.
void draw_segment(const std::vector<LatLon>& pts, int proj, std::vector<Gpt>& line) {
    line.clear();
    bool have = false;
    for (const LatLon& p : pts) {
        Gpt q;
        if (MAP_tran(p.lat, p.lon, &q.x, &q.y) != 1 || q.x == -9999) {
            if (have) draw(line);
            line.clear();
            have = false;
            continue;
        }
        if (!have) {
            line.push_back(q);
            have = true;
            continue;
        }
        float step = q.x - line.back().x;
        if (step < -JUMP || step > JUMP) {
            float w = wrap_shift(proj, q.y);
            line.push_back({step < 0 ? q.x + w : q.x - w, q.y});
            draw(line);
            line.clear();
        }
        line.push_back(q);
    }
    if (have) draw(line);
}

}  // namespace

void MAP_reset_map_module() {
    fill_lines = false;
    sink = nullptr;
    map_name.clear();
}
ZOR_RESET_REGISTER(512, MAP_reset_map_module)

void MAP_set_fill_lines(bool fill) { fill_lines = fill; }
void MAP_set_line_sink(MapLineSink s) { sink = s; }
void MAP_set_map_name(const char* name) { map_name = name != nullptr ? name : ""; }

int MAP_map(FILE* map_file) {
    const int proj = MAP_get_proj();
    if (map_file == nullptr || !is_map_code(proj)) return 1;
    Reader rd(map_file);
    std::vector<LatLon> pts;
    std::vector<Gpt> line;
    pts.reserve(BUF_POINTS);
    line.reserve(BUF_POINTS);
    for (;;) {
        long n = rd.header();
        if (n < 0) return -1;
        if (n == 0) return 0;
        if (!rd.points(n, pts)) {
            MESS_print(192, "MAP_map: Map file %s cut short inside a segment of %ld points\n",
                       map_name.empty() ? "(unnamed)" : map_name.c_str(), n);
            return -1;
        }
        draw_segment(pts, proj, line);
        // A long segment's buffers go back to their usual size.
        if (pts.capacity() > BUF_POINTS) {
            std::vector<LatLon>().swap(pts);
            std::vector<Gpt>().swap(line);
            pts.reserve(BUF_POINTS);
            line.reserve(BUF_POINTS);
        }
    }
}
