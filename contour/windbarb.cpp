// Wind barbs, arrows and tracks. Each symbol is first worked out as a list
// of polylines and filled polygons, then drawn with the kernel. Trigonometry
// runs in double precision; points are stored as floats.
#include "contour/windbarb.h"

#include <cmath>

#include "contour/windbarb_internal.h"
#include "foundation.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "map/maptran.h"

namespace {

constexpr double kDegToRad = 0.017453292519943334;
// Speeds above this are drawn as this.
constexpr float kMaxBarbSpeed = 300.0f;
// Distance between feathers along the staff, as a fraction of its length.
constexpr double kSpacing = 0.12;

bool unusable(float value) { return value == ZOR_MISS_F || !std::isfinite(value); }

Gpt point(double x, double y) { return Gpt{static_cast<float>(x), static_cast<float>(y)}; }

void line(std::vector<WindShape>& out, Gpt a, Gpt b) { out.push_back({false, {a, b}}); }

// Points along and across the staff of a barb at (x, y): S points toward
// the direction the wind comes from, Q is S turned 90 degrees clockwise.
struct Staff {
    double x, y, size;
    double sx, sy;  // S
    double qx, qy;  // Q
    // P(f) + across*size*Q.
    Gpt at(double f, double across = 0) const {
        return point(x + f * size * sx + across * size * qx, y + f * size * sy + across * size * qy);
    }
};

int draw(const std::vector<WindShape>& shapes) {
    for (const WindShape& s : shapes) {
        std::vector<Gpt> pts = s.pts;
        if (s.filled) gfill_area(static_cast<Gint>(pts.size()), pts.data());
        gpolyline(static_cast<Gint>(pts.size()), pts.data());
    }
    return 0;
}

}  // namespace

std::vector<WindShape> wind_barb_shapes(float x, float y, float dir, float spd, float size, float offset) {
    std::vector<WindShape> out;
    if (unusable(dir) || unusable(spd) || spd < 0 || spd == 0) return out;
    if (spd > kMaxBarbSpeed) spd = kMaxBarbSpeed;
    double a = static_cast<double>(dir) * kDegToRad;
    Staff st{x, y, size, std::sin(a), std::cos(a), std::cos(a), -std::sin(a)};
    line(out, point(x + offset * st.sx, y + offset * st.sy), st.at(1));
    // The speed rounded to a multiple of 5: pennants of 50, full barbs of 10
    // and a half barb of 5.
    float s = static_cast<float>(spd + 0.01);
    float s2 = s + 2.0f;
    int pennants = static_cast<int>(std::floor(s2 / 50.0));
    double rest = s - 50.0 * pennants + 2;
    int half = static_cast<int>(std::floor(rest / 5)) % 2;
    int barbs = static_cast<int>(std::floor(rest / 10));
    if (half == 1 && barbs == 0 && pennants == 0) {
        // A lone half barb stands one spacing in from the end of the staff.
        line(out, st.at(1 - kSpacing), st.at(1 - kSpacing / 2, 0.25));
        return out;
    }
    for (int c = 0; c < pennants; c++) {
        double f = 1 - kSpacing * c;
        out.push_back({true, {st.at(f), st.at(f, 0.5), st.at(f - kSpacing), st.at(f)}});
    }
    // Without pennants the first full barb starts at the end of the staff.
    int first = pennants == 0 ? -1 : pennants;
    for (int c = 0; c < barbs; c++) {
        double g = kSpacing * (c + first);
        line(out, st.at(1 - kSpacing - g), st.at(1 - g, 0.5));
    }
    if (half == 1) {
        double g = kSpacing * (barbs + first);
        line(out, st.at(1 - kSpacing - g), st.at(1 - kSpacing / 2 - g, 0.25));
    }
    return out;
}

std::vector<WindShape> wind_vect_shapes(float x, float y, float dir, float spd, float size, float arrow) {
    std::vector<WindShape> out;
    if (unusable(dir) || unusable(spd) || spd == 0) return out;
    double a = static_cast<double>(dir) * kDegToRad;
    double ux = spd * -std::sin(a), uy = spd * -std::cos(a);
    double tx = x + size * ux, ty = y + size * uy;
    Gpt tip = point(tx, ty);
    line(out, point(x, y), tip);
    if (arrow > 0) {
        double g = static_cast<double>(arrow) * size * 0.2;
        double px = uy, py = -ux;  // U turned 90 degrees clockwise
        line(out, tip, point(tx + g * (px - ux), ty + g * (py - uy)));
        line(out, tip, point(tx + g * (-px - ux), ty + g * (-py - uy)));
    }
    return out;
}

std::vector<WindShape> wind_track_shapes(float x, float y, float dir, float spd, float arrow, int maj) {
    std::vector<WindShape> out;
    if (unusable(dir) || unusable(spd) || spd == 0) return out;
    double a = static_cast<double>(dir) * kDegToRad;
    double dx = -std::sin(a), dy = -std::cos(a);
    double tx = x + spd * dx, ty = y + spd * dy;
    line(out, point(x, y), point(tx, ty));
    double e = 0.2 * arrow;
    if (maj > 0) {
        float step = spd / static_cast<float>(maj);
        for (int i = 0; i < maj; i++) {
            double kx = x + i * static_cast<double>(step) * dx, ky = y + i * static_cast<double>(step) * dy;
            line(out, point(kx - e * dy, ky + e * dx), point(kx + e * dy, ky - e * dx));
        }
    }
    if (arrow > 0) {
        Gpt tip = point(tx, ty);
        line(out, tip, point(tx + e * (dy - dx), ty + e * (-dy - dx)));
        line(out, tip, point(tx + e * (-dx - dy), ty + e * (dx - dy)));
    }
    return out;
}

int WIND_barb(float x, float y, float dir, float spd, float size, float offset) {
    std::vector<WindShape> shapes = wind_barb_shapes(x, y, dir, spd, size, offset);
    if (shapes.empty()) return -1;
    gset_fill_int_style(GSOLID);
    return draw(shapes);
}

int WIND_barb_map(float x, float y, float dir, float spd, float size, float offset) {
    return WIND_barb(x, y, MAP_dir_adj(dir, x, y), spd, size, offset);
}

namespace {

// The straight strokes of `shapes`, each as its two end points in `pts`
// (at most `max`); their number of points.
int strokes_of(const std::vector<WindShape>& shapes, Gpt* pts, int max) {
    if (pts == nullptr || max < 2) return 0;
    int n = 0;
    for (const WindShape& s : shapes)
        for (size_t k = 0; k + 1 < s.pts.size() && n + 2 <= max; k++) {
            pts[n++] = s.pts[k];
            pts[n++] = s.pts[k + 1];
        }
    return n;
}

}  // namespace

int WIND_barb_map_strokes(float x, float y, float dir, float spd, float size, float offset, Gpt* pts, int max) {
    return strokes_of(wind_barb_shapes(x, y, MAP_dir_adj(dir, x, y), spd, size, offset), pts, max);
}

int WIND_vect_map_strokes(float x, float y, float dir, float spd, float size, float arrow, Gpt* pts, int max) {
    return strokes_of(wind_vect_shapes(x, y, MAP_dir_adj(dir, x, y), spd, size, arrow), pts, max);
}

int WIND_track_strokes(float x, float y, float dir, float spd, float arrow, int maj, Gpt* pts, int max) {
    return strokes_of(wind_track_shapes(x, y, dir, spd, arrow, maj), pts, max);
}

int WIND_vect(float x, float y, float dir, float spd, float size, float arrow) {
    std::vector<WindShape> shapes = wind_vect_shapes(x, y, dir, spd, size, arrow);
    return shapes.empty() ? -1 : draw(shapes);
}

int WIND_vect_map(float x, float y, float dir, float spd, float size, float arrow) {
    return WIND_vect(x, y, MAP_dir_adj(dir, x, y), spd, size, arrow);
}

int WIND_track(float x, float y, float dir, float spd, float arrow, int maj, int /*min*/) {
    std::vector<WindShape> shapes = wind_track_shapes(x, y, dir, spd, arrow, maj);
    return shapes.empty() ? -1 : draw(shapes);
}
