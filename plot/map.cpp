// Map line files: latitude/longitude polylines in a text or a big-endian
// binary layout, drawn on the current map projection with breaks where a
// point cannot be shown and where a line wraps round the projection's edge.
#include "foundation/start_path.h"
#include "plot/map.h"
#include "plot/map_internal.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "map/maptran.h"
#include "map/maptran_proj.h"
#include "map/maptran_table.h"
#include "plot/plt_tool.h"

namespace {

// Lines are built in a buffer of this many points; only longer segments
// make it grow.
constexpr size_t BUF_POINTS = 1000;
// A horizontal step longer than this between two points of a line is a
// jump across the projection's edge.
constexpr float JUMP = 20;

// A map line file as projected onto a map: its segments' points (x
// missing where a point cannot be shown), and what the drawing ends with.
// A map is drawn more than once a picture (under the bands, over them,
// and over them again on its casing), each time onto the same projection:
// the points are projected the first time only.
struct Projected {
    // What the points were made from: the file as it stood and the map.
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0};
    MapState map{};
    std::vector<long> counts;  // points of each whole segment, in order
    std::vector<Gpt> pts;
    int end = 0;       // the result once the segments are drawn
    long cut = -1;     // points of a segment the file ends inside, else -1
};
// The files kept at most: a map list names a few.
constexpr size_t KEPT_FILES = 4;

struct State {
    bool fill_lines = false;
    MapLineSink sink = nullptr;
    // The name of the file being drawn, for messages.
    std::string map_name;
    // Projected files, the latest last.
    std::vector<Projected> kept;
    // A file without an identity to keep it by.
    Projected once;
};
ZOR_CONSTINIT State st;

int draw(std::vector<Gpt>& line) {
    if (line.size() < 2) return 0;
    int n = (int)line.size();
    if (st.sink != nullptr) return st.sink(n, line.data(), st.fill_lines);
    return st.fill_lines ? gfill_area(n, line.data()) : gpolyline(n, line.data());
}

// The shift that carries a point across the projection's edge, at the
// point's projected height y.
float wrap_shift(int proj, float y) {
    const MapWrap& w = MAP_proj_row(proj).wrap;
    if (w.radius == 0) return (float)w.width;
    double r = y / w.radius;
    return r >= 1 || r <= -1 ? 0 : (float)(w.width * std::sqrt(1 - r * r));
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

// Draws one segment of n projected points: lines break at points that
// cannot be shown and at jumps across the projection's edge, where the
// point is drawn shifted by the wrap width to finish the line and starts
// the next one in place.
void draw_segment(const Gpt* pts, long n, int proj, std::vector<Gpt>& line) {
    line.clear();
    bool have = false;
    for (long i = 0; i < n; i++) {
        const Gpt q = pts[i];
        if (q.x == ZOR_MISS) {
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

// A file changed this recently could change again within the same file
// time (file times follow a clock that lags by up to a tick): it is
// projected anew each time.
constexpr long long SETTLE_NS = 100 * 1000000LL;

long long ns(const struct timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// The file's identity; false when it has none to go by (not a regular
// file, or changed too recently).
bool identify(FILE* f, Projected* p) {
    struct stat sb;
    if (fstat(fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode)) return false;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (ns(sb.st_ctim) >= ns(now) - SETTLE_NS || ns(sb.st_mtim) >= ns(now) - SETTLE_NS) return false;
    p->name = st.map_name;
    p->dev = sb.st_dev;
    p->ino = sb.st_ino;
    p->size = sb.st_size;
    p->mtime = sb.st_mtim;
    return true;
}

bool same_file(const Projected& a, const Projected& b) {
    return a.name == b.name && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           ns(a.mtime) == ns(b.mtime);
}

// The current map's state, its conversion constants made. Two states
// alike to the byte project every point alike.
MapState current_map() {
    MapProjector& m = MAP_current();
    m.ops();
    MapState s;
    std::memcpy(&s, &m.state(), sizeof s);
    return s;
}

// Reads the file's segments and projects their points into p.
void project_file(FILE* f, Projected* p) {
    p->counts.clear();
    p->pts.clear();
    p->end = 0;
    p->cut = -1;
    Reader rd(f);
    std::vector<LatLon> ll;
    ll.reserve(BUF_POINTS);
    for (;;) {
        long n = rd.header();
        if (n <= 0) {
            p->end = n < 0 ? -1 : 0;
            return;
        }
        if (!rd.points(n, ll)) {
            p->end = -1;
            p->cut = n;
            return;
        }
        for (const LatLon& q : ll) {
            Gpt g;
            if (MAP_tran(q.lat, q.lon, &g.x, &g.y) != 1) g.x = ZOR_MISS;
            p->pts.push_back(g);
        }
        p->counts.push_back(n);
        if (ll.capacity() > BUF_POINTS) {
            std::vector<LatLon>().swap(ll);
            ll.reserve(BUF_POINTS);
        }
    }
}

// The file projected onto the current map: kept from an earlier drawing
// when the file and the map are those it was made from.
const Projected& projected(FILE* f) {
    Projected id;
    const bool known = identify(f, &id);
    if (known) {
        id.map = current_map();
        for (size_t i = 0; i < st.kept.size(); i++) {
            Projected& k = st.kept[i];
            if (same_file(k, id) && std::memcmp(&k.map, &id.map, sizeof id.map) == 0) return k;
        }
    }
    if (!known) {
        // Drawn this once, from a buffer of its own.
        project_file(f, &st.once);
        return st.once;
    }
    if (st.kept.size() >= KEPT_FILES) st.kept.erase(st.kept.begin());
    st.kept.push_back(std::move(id));
    Projected& p = st.kept.back();
    // A binary file holds a point in every 8 bytes at most.
    p.pts.reserve((size_t)p.size / 8 + 1);
    project_file(f, &p);
    return p;
}

}  // namespace


void MAP_set_fill_lines(bool fill) { st.fill_lines = fill; }
void MAP_set_line_sink(MapLineSink s) { st.sink = s; }
void MAP_set_map_name(const char* name) { st.map_name = name != nullptr ? name : ""; }

int MAP_map(FILE* map_file) {
    const int proj = MAP_get_proj();
    if (map_file == nullptr || !MAP_proj_is_earth(proj)) return 1;
    const Projected& p = projected(map_file);
    std::vector<Gpt> line;
    line.reserve(BUF_POINTS);
    size_t at = 0;
    for (long n : p.counts) {
        draw_segment(p.pts.data() + at, n, proj, line);
        at += (size_t)n;
    }
    if (p.cut >= 0)
        MESS_print(M_WARN, "MAP_map: Map file %s cut short inside a segment of %ld points\n",
                   st.map_name.empty() ? "(unnamed)" : st.map_name.c_str(), p.cut);
    return p.end;
}

// ---- latitude and longitude lines ----

namespace {

float lalo_lat = 0, lalo_lon = 0;
int dot_space = 0, label_space = 0;
MapLabelSink label_sink = nullptr;

void put_label(float x, float y, const char* text, int hor, int ver) {
    if (label_sink != nullptr) {
        label_sink(x, y, text, hor, ver);
        return;
    }
    GPH_text_align(hor, ver);
    Gpt p{x, y};
    gtext(&p, text);
}

// Plain lines and text of the current font after the lines are drawn.
void reset_attributes() {
    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 1);
}

// A straight piece of a graticule line, always a line.
void segment(Gpt a, Gpt b) {
    std::vector<Gpt> two{a, b};
    const bool f = st.fill_lines;
    st.fill_lines = false;
    draw(two);
    st.fill_lines = f;
}

bool tran(double lat, double lon, Gpt* p) {
    return MAP_tran((float)lat, (float)lon, &p->x, &p->y) == 1 && p->x != ZOR_MISS;
}

// Labels every e degrees along a line: start is the first position.
void extra_labels(double start, double end, bool lat_varies, double fixed, const char* text, bool inclusive) {
    for (double v = start; inclusive ? v <= end : v < end; v += label_space) {
        Gpt p;
        if (lat_varies ? tran(v, fixed, &p) : tran(fixed, v, &p)) put_label(p.x, p.y, text, 2, 3);
    }
}

// One latitude circle with its label where it crosses the left edge.
void circle(double lat, const char* text, const MAP_limits& l, float o, int proj, float dlon) {
    // A wrap width that changes with height is not applied along circles.
    const float w = MAP_proj_row(proj).wrap.radius != 0 ? 0 : wrap_shift(proj, 0);
    Gpt p0{};
    bool ok0 = tran(lat, -180, &p0);
    for (int i = 0;; i++) {
        const double lon = -175 + 2.5 * i;
        if (lon > 180) break;
        Gpt p1{};
        const bool ok1 = tran(lat, lon, &p1);
        if (ok0 && ok1) {
            Gpt a = p0, b = p1;
            if (b.x - a.x < -50) {
                segment(a, {b.x + w, b.y});
                a.x -= w;
            } else if (b.x - a.x > 50) {
                segment({a.x + w, a.y}, b);
                b.x -= w;
            }
            segment(a, b);
            const float t = b.x == a.x ? -1 : (l.x_min - a.x) / (b.x - a.x);
            if (t >= 0 && t < 1) {
                const float y = b.y == a.y ? a.y : a.y + (b.y - a.y) * (l.x_min + o - a.x) / (b.x - a.x);
                if (y > l.y_min && y < l.y_max) put_label(l.x_min + o, y, text, 1, 3);
            }
        }
        p0 = p1;
        ok0 = ok1;
    }
    if (label_space != 0) {
        const int e = label_space;
        const double start = std::trunc((e * (-179 / e) - e / 2) / dlon) * dlon - dlon / 2;
        extra_labels(start, 180, false, lat, text, true);
    }
}

// One meridian with its label where it crosses the bottom edge.
void meridian(double lon, const char* text, const MAP_limits& l, float o, double lat_lo, double lat_hi,
              float dlat) {
    Gpt p0{};
    bool ok0 = tran(lat_lo, lon, &p0);
    for (int i = 1;; i++) {
        const double lat = lat_lo + (double)dlat * i;
        if (lat > lat_hi + 1e-4) break;
        Gpt p1{};
        const bool ok1 = tran(lat, lon, &p1);
        if (ok0 && ok1) {
            segment(p0, p1);
            const float t = p1.y == p0.y ? -1 : (l.y_min - p0.y) / (p1.y - p0.y);
            if (t >= 0 && t < 1) {
                const float x = p1.x == p0.x ? p0.x : p0.x + (p1.x - p0.x) * (l.y_min + o - p0.y) / (p1.y - p0.y);
                if (x > l.x_min && x < l.x_max) put_label(x, l.y_min + o, text, 2, 4);
            }
        }
        p0 = p1;
        ok0 = ok1;
    }
    if (label_space != 0) {
        const int e = label_space;
        const double start = std::trunc((e * (-89 / e) - e / 2) / dlat) * dlat - dlat / 2;
        extra_labels(start, 90, true, lon, text, false);
    }
}

// Small crosses every k degrees; a piece whose ends lie far apart crosses
// the projection's edge and is left out.
void crosses(int k) {
    for (int i = -79 / k;; i++) {
        const double lat = (double)k * i;
        if (lat >= 80) break;
        for (int j = -179 / k;; j++) {
            const double lon = (double)k * j;
            if (lon > 180) break;
            Gpt a{}, b{};
            if (tran(lat, lon - 0.1, &a) && tran(lat, lon + 0.1, &b) && std::fabs(b.x - a.x) < 5) segment(a, b);
            if (tran(lat - 0.1, lon, &a) && tran(lat + 0.1, lon, &b) && std::fabs(b.x - a.x) < 5) segment(a, b);
        }
    }
}

// The axis grid of a diagram: lines every p along the first value and q
// along the second across the domain's box, labelled below and left of
// the plot area; -1.
int MAP_diagram_grid(float p, float q) {
    if (!(p != 0) || !(q != 0) || !std::isfinite(p) || !std::isfinite(q)) {
        MESS_print(M_WARN, "MAP_lines: Diagram spacing %g,%g refused: it must not be 0\n", p, q);
        return -1;
    }
    Domain d;
    MAP_get_domain(&d);
    const MapProjection& row = MAP_proj_row(d.proj);
    double a0 = d.clat, a1 = (double)d.clat + d.dx, b0 = d.clon, b1 = (double)d.clon + d.dy;
    if (p < 0) {
        p = -p;
        a0 = p * std::trunc(d.clat / p);
    }
    if (q < 0) {
        q = -q;
        b0 = q * std::trunc(d.clon / q);
    }
    // The second value runs downwards where it is a pressure.
    const int sigma = row.pressure_axis ? -1 : 1;
    constexpr double MAX_LINES = 10000;
    if (!std::isfinite(a1 - a0) || !std::isfinite(b1 - b0) || (a1 - a0) / p > MAX_LINES ||
        std::fabs(b1 - b0) / q > MAX_LINES) {
        MESS_print(M_WARN, "MAP_lines: Diagram spacing %g,%g refused: too many lines\n", p, q);
        return -1;
    }
    auto a_at = [&](int i) { return a0 + (double)p * i; };
    auto b_at = [&](int i) { return b0 + sigma * (double)q * i; };
    gsel_norm_tran(2);
    Gpt u{}, v{};
    for (int i = 0; a_at(i) <= a1; i++)
        if (tran(a_at(i), b0, &u) && tran(a_at(i), b1, &v)) segment(u, v);
    for (int i = 0; sigma * b_at(i) < sigma * b1; i++)
        if (tran(a0, b_at(i), &u) && tran(a1, b_at(i), &v)) segment(u, v);
    // Labels in transformation 1, around the plot area.
    Glim area;
    PLT_get_view(&area);
    const float px0 = area.x_min, px1 = area.x_max, py0 = area.y_min, py1 = area.y_max;
    gsel_norm_tran(1);
    char text[40];
    if (row.stations != MAP_AXES_RECORD)
        for (int i = 0; a_at(i) <= a1; i++) {
            if (!tran(a_at(i), b0, &u)) continue;
            const float x = xW_trans(u.x, 2, 1);
            if (x >= std::min(px0, px1) && x <= std::max(px0, px1))
                put_label(x, std::min(py0, py1) - 0.01f, set_num(text, "2.2.0", (float)a_at(i), sizeof text), 2, 2);
        }
    for (int i = 0; sigma * b_at(i) <= sigma * b1; i++) {
        if (!tran(a0, b_at(i), &u)) continue;
        const float y = yW_trans(u.y, 2, 1);
        if (y >= std::min(py0, py1) && y <= std::max(py0, py1))
            put_label(std::min(px0, px1) - 0.01f, y, set_num(text, "2.2.0", (float)b_at(i), sizeof text), 3, 3);
    }
    reset_attributes();
    return -1;
}

bool bad_spacing(float v) { return v != ZOR_MISS && !(v > 0); }

// The straight pieces a graticule is drawn in: each latitude circle in
// steps of 2.5 degrees of longitude, each meridian in steps of the latitude
// spacing. A spacing so fine that a picture could not tell its lines apart
// would draw without end (a thousandth of a degree is some 10^11 pieces);
// past this bound the spacing is refused.
constexpr double MAX_GRATICULE_PIECES = 2.0e6;

double graticule_pieces(double dlat, double dlon) {
    const double circles = 2 * std::ceil(90 / dlat);
    const double meridians = 2 * std::ceil(180 / dlon);
    return circles * 144 + meridians * std::ceil(180 / dlat);
}

}  // namespace

void MAP_set_label_sink(MapLabelSink s) { label_sink = s; }

int MAP_latlon(float lat, float lon, int dt, int ex) {
    if (bad_spacing(lat) && lat != 0) {
        MESS_print(M_WARN, "MAP_latlon: Latitude spacing %g ignored\n", lat);
        lat = 0;
    }
    if (bad_spacing(lon) && lon != 0) {
        MESS_print(M_WARN, "MAP_latlon: Longitude spacing %g ignored\n", lon);
        lon = 0;
    }
    if (dt < 0) {
        MESS_print(M_WARN, "MAP_latlon: Dot spacing %d ignored\n", dt);
        dt = 0;
    }
    if (ex < 0) {
        MESS_print(M_WARN, "MAP_latlon: Label spacing %d ignored\n", ex);
        ex = 0;
    }
    lalo_lat = lat;
    lalo_lon = lon;
    dot_space = dt;
    label_space = ex;
    return 0;
}

int MAP_get_latlon(float* lat, float* lon) {
    if (lat) *lat = lalo_lat;
    if (lon) *lon = lalo_lon;
    return 0;
}

int MAP_lines(float dlat, float dlon) {
    if (dlat == ZOR_MISS || dlon == ZOR_MISS) return -1;
    const int proj = MAP_get_proj();
    if (!MAP_proj_is_earth(proj)) return MAP_diagram_grid(dlat, dlon);
    if (!(dlat > 0) || !(dlon > 0)) {
        MESS_print(M_WARN, "MAP_lines: Spacing %g,%g ignored: it must be above 0\n", dlat, dlon);
        return -1;
    }
    if (graticule_pieces(dlat, dlon) > MAX_GRATICULE_PIECES) {
        MESS_print(M_WARN, "MAP_lines: Spacing %g,%g refused: too many lines for the picture\n", dlat, dlon);
        return -1;
    }
    gsel_norm_tran(2);
    PLT_mess("Map-lalo: %.1f,%.1f", dlat, dlon);
    MAP_limits l;
    MAP_get_limits(&l);
    const float o = 0.01f * (l.x_max - l.x_min);
    char text[32];
    for (int i = 0;; i++) {
        const double lat = (double)dlat * i;
        if (lat >= 90) break;
        if (i == 0)
            std::snprintf(text, sizeof text, "EQ");
        else
            std::snprintf(text, sizeof text, "%1.0fN", lat);
        circle(lat, text, l, o, proj, dlon);
    }
    for (int i = 1;; i++) {
        const double lat = -(double)dlat * i;
        if (lat <= -90) break;
        std::snprintf(text, sizeof text, "%1.0fS", -lat);
        circle(lat, text, l, o, proj, dlon);
    }
    double lat_hi = 90;
    if (MAP_proj_row(proj).short_meridians) lat_hi = std::trunc(89 / dlat) * dlat;
    for (int i = 0;; i++) {
        const double lon = (double)dlon * i;
        if (lon > 180) break;
        if (i == 0)
            std::snprintf(text, sizeof text, "PM");
        else if (lon == 180)
            std::snprintf(text, sizeof text, "DL");
        else
            std::snprintf(text, sizeof text, "%1.0fE", lon);
        meridian(lon, text, l, o, -lat_hi, lat_hi, dlat);
    }
    for (int i = 1;; i++) {
        const double lon = -(double)dlon * i;
        if (lon <= -180) break;
        std::snprintf(text, sizeof text, "%1.0fW", -lon);
        meridian(lon, text, l, o, -lat_hi, lat_hi, dlat);
    }
    if (dot_space > 0) crosses(dot_space);
    reset_attributes();
    return 0;
}

int MAP_draw_circle(float x, float y, float rad) {
    if (x == ZOR_MISS || y == ZOR_MISS || rad == ZOR_MISS || !std::isfinite(rad)) return 0;
    std::vector<Gpt> line;
    line.reserve(49);
    for (int i = 0; i <= 48; i++) {
        Gpt p;
        if (MAP_offset(x, y, 7.5f * i, rad, &p.x, &p.y) != 1 || p.x == ZOR_MISS || p.y == ZOR_MISS) {
            // A point that cannot be shown breaks the ring.
            draw(line);
            line.clear();
            continue;
        }
        line.push_back(p);
    }
    draw(line);
    return 0;
}

void MAP_reset_map_module() {
    st = State{};
    lalo_lat = lalo_lon = 0;
    dot_space = label_space = 0;
    label_sink = nullptr;
}
ZOR_RESET_REGISTER(512, MAP_reset_map_module)
