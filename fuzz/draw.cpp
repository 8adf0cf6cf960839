// The graphics kernel's drawing calls with any coordinates: lines, fill
// areas, markers and text at points far off the page, huge, or no numbers
// at all (every float is taken bit for bit from the input), under windows
// and viewports of any size, with the picture's cover of filled areas and
// the boxes lines keep off, on a PostScript, HP-GL or metafile page.
//
// Every polyline and fill area is also cut at the kernel's far rectangle
// on its own and the cut held to what it must be (see far_cut_oracle).
//
// Input: one byte choosing the device (PostScript, HP-GL, metafile), then
// operations: a byte choosing the call and the numbers it takes (points:
// a count byte and that many pairs of 4-byte floats).
//
// A first byte of 0xF0 or more draws stations instead (station_figures):
// a frame of their figures alone and the same frame with their values in
// the places the input chooses, on the metafile; every figure record of
// the first frame must be in the second (values never cut a figure).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "graphics/gks_far.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"
#include "map/maptran.h"
#include "map/region.h"
#include "plot/plt_tool.h"
#include "station/data_plt.h"
#include "variables/var_tool.h"

namespace {

const char* const kDevices[] = {"p", "h", "m", "p,color"};
constexpr int kMaxOps = 64;
constexpr int kMaxPoints = 64;

struct Reader {
    fz::Input in;
    float number() {
        float f = 0;
        unsigned char b[4] = {0, 0, 0, 0};
        for (unsigned char& c : b) c = in.take();
        std::memcpy(&f, b, sizeof f);
        return f;
    }
    std::vector<Gpt> points() {
        const int n = 1 + in.take() % kMaxPoints;
        std::vector<Gpt> p((size_t)n);
        for (Gpt& q : p) {
            q.x = number();
            q.y = number();
        }
        return p;
    }
    Glim box() {
        Glim b;
        b.x_min = number();
        b.x_max = number();
        b.y_min = number();
        b.y_max = number();
        return b;
    }
};

// ---- the far-cut oracle

// The exact sum of a few doubles as a non-overlapping expansion (each
// step adds a term with an error-free sum), then its value rounded once.
double exact_sum(const double* t, int n) {
    double e[16];
    int m = 0;
    for (int i = 0; i < n; i++) {
        double q = t[i];
        int k = 0;
        for (int j = 0; j < m; j++) {
            const double s = q + e[j], bv = s - q, err = (q - (s - bv)) + (e[j] - bv);
            if (err != 0) e[k++] = err;
            q = s;
        }
        e[k++] = q;
        m = k;
    }
    double v = 0;
    for (int j = 0; j < m; j++) v += e[j];
    return v;
}

// Twice the signed area of the triangle a, b, p, exactly up to one
// rounding: six products of floats, each exact in double, summed exactly.
double orient(const Gpt& a, const Gpt& b, const Gpt& p) {
    const double t[6] = {(double)a.x * b.y, -(double)a.y * b.x, (double)b.x * p.y,
                         -(double)b.y * p.x, (double)p.x * a.y,  -(double)p.y * a.x};
    return exact_sum(t, 6);
}

std::vector<std::vector<Gpt>> cut_parts;
Gint keep_part(Gint n, Gpt* p) {
    cut_parts.emplace_back(p, p + n);
    return 0;
}

// The cut of every segment of a polyline and of a fill area at the far
// rectangle f: each part lies in the rectangle and on its segment's line;
// an end inside the rectangle is kept as it is, and a cut one lies on the
// rectangle's edge; a segment reaching across the rectangle is kept. The
// fill's corners are its own or lie on the rectangle's edge. Within a
// small part of the rectangle's width in x and of its height in y (the
// points are floats).
void far_cut_oracle(const std::vector<Gpt>& pts, bool fill) {
    const Glim f = gfar_win();
    const double w = (double)f.x_max - f.x_min, h = (double)f.y_max - f.y_min;
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    for (const Gpt& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    auto tx = [&](const Gpt& p) { return 1e-4 * w + 1e-6 * std::fabs(p.x); };
    auto ty = [&](const Gpt& p) { return 1e-4 * h + 1e-6 * std::fabs(p.y); };
    auto in_box = [&](const Gpt& p, double sx, double sy) {
        return p.x >= f.x_min - sx && p.x <= f.x_max + sx && p.y >= f.y_min - sy && p.y <= f.y_max + sy;
    };
    auto on_edge = [&](const Gpt& p) {
        return in_box(p, tx(p), ty(p)) && (std::fabs(p.x - f.x_min) <= tx(p) || std::fabs(p.x - f.x_max) <= tx(p) ||
                                           std::fabs(p.y - f.y_min) <= ty(p) || std::fabs(p.y - f.y_max) <= ty(p));
    };
    if (fill) {
        cut_parts.clear();
        gks_far_fill_area((int)pts.size(), pts.data(), keep_part);
        if (cut_parts.size() > 1) fz::fail("fill cut into %zu parts", cut_parts.size());
        for (const auto& part : cut_parts)
            for (const Gpt& p : part) {
                const bool own = std::find_if(pts.begin(), pts.end(), [&](const Gpt& q) {
                                     return q.x == p.x && q.y == p.y;
                                 }) != pts.end();
                if (!in_box(p, tx(p), ty(p)) || (!own && !on_edge(p)))
                    fz::fail("fill corner %g,%g neither its own nor on the far rectangle %g..%g x %g..%g", p.x, p.y,
                             f.x_min, f.x_max, f.y_min, f.y_max);
            }
        return;
    }
    // The rectangle shrunk by a margin: what lies in it is surely inside.
    const double ix = 2e-4 * w, iy = 2e-4 * h;
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        const Gpt a = pts[i], b = pts[i + 1];
        const double dx = std::fabs((double)b.x - a.x), dy = std::fabs((double)b.y - a.y);
        Gpt seg[2] = {a, b};
        cut_parts.clear();
        gks_far_polyline(2, seg, keep_part);
        const bool a_in = in_box(a, -ix, -iy), b_in = in_box(b, -ix, -iy);
        if (cut_parts.empty()) {
            bool across = false;
            if (dx > 0 || dy > 0) {
                // The line crosses the shrunk rectangle and the segment
                // reaches past it on both sides.
                const Gpt c[4] = {{(float)(f.x_min + ix), (float)(f.y_min + iy)},
                                  {(float)(f.x_max - ix), (float)(f.y_min + iy)},
                                  {(float)(f.x_max - ix), (float)(f.y_max - iy)},
                                  {(float)(f.x_min + ix), (float)(f.y_max - iy)}};
                int pos = 0, neg = 0;
                for (const Gpt& q : c) {
                    const double o = orient(a, b, q);
                    pos += o > 0;
                    neg += o < 0;
                }
                const bool spans_x = std::min(a.x, b.x) < f.x_min && std::max(a.x, b.x) > f.x_max;
                const bool spans_y = std::min(a.y, b.y) < f.y_min && std::max(a.y, b.y) > f.y_max;
                across = pos > 0 && neg > 0 && (spans_x || spans_y);
            }
            if (a_in || b_in || across)
                fz::fail("segment %g,%g %g,%g lost at the far rectangle %g..%g x %g..%g", a.x, a.y, b.x, b.y,
                         f.x_min, f.x_max, f.y_min, f.y_max);
            continue;
        }
        if (cut_parts.size() != 1 || cut_parts[0].size() != 2)
            fz::fail("segment %g,%g %g,%g cut into %zu parts", a.x, a.y, b.x, b.y, cut_parts.size());
        const Gpt ends[2] = {cut_parts[0][0], cut_parts[0][1]};
        for (int e = 0; e < 2; e++) {
            const Gpt& p = ends[e];
            const Gpt& own = e == 0 ? a : b;
            const bool inside = e == 0 ? a_in : b_in;
            if (inside && (p.x != own.x || p.y != own.y))
                fz::fail("end %g,%g inside the far rectangle moved to %g,%g", own.x, own.y, p.x, p.y);
            if (!in_box(p, tx(p), ty(p))) fz::fail("cut point %g,%g outside the far rectangle", p.x, p.y);
            // On the line: within the tolerance across it in y or in x.
            const double o = std::fabs(orient(a, b, p));
            if ((dx > 0 || dy > 0) && !(o <= ty(p) * dx) && !(o <= tx(p) * dy))
                fz::fail("cut point %g,%g off the line %g,%g %g,%g", p.x, p.y, a.x, a.y, b.x, b.y);
            if ((p.x != own.x || p.y != own.y) && !on_edge(p))
                fz::fail("segment %g,%g %g,%g cut short at %g,%g inside the far rectangle", a.x, a.y, b.x, b.y, p.x,
                         p.y);
        }
    }
}

void operation(Reader& r) {
    switch (r.in.take() % 16) {
    case 0: {
        std::vector<Gpt> p = r.points();
        gpolyline((Gint)p.size(), p.data());
        far_cut_oracle(p, false);
        break;
    }
    case 1: {
        std::vector<Gpt> p = r.points();
        gfill_area((Gint)p.size(), p.data());
        far_cut_oracle(p, true);
        break;
    }
    case 2: {
        std::vector<Gpt> p = r.points();
        gpolymarker((Gint)p.size(), p.data());
        break;
    }
    case 3: {
        Gpt at = {r.number(), r.number()};
        gtext(&at, "Ab1");
        Glim box;
        ginq_text_extent(&at, "Ab1", &box);
        break;
    }
    case 4: {
        Glim w = r.box();
        gset_win(1, &w);
        gsel_norm_tran(1);
        break;
    }
    case 5: {
        Glim v = r.box();
        gset_vp(1, &v);
        gsel_norm_tran(1);
        break;
    }
    case 6: gset_char_ht(r.number()); break;
    case 7: gset_linewidth(r.number()); break;
    case 8: gset_marker_size(r.number()); break;
    case 9: {
        Gpt up = {r.number(), r.number()};
        gset_char_up_vec(&up);
        break;
    }
    case 10: gset_linetype(r.in.take() % 8); break;
    case 11: {
        gset_fill_int_style(r.in.take() % 4);
        gset_fill_style_ind(r.in.take() % 12);
        break;
    }
    case 12: {
        std::vector<Gpt> p = r.points();
        PLT_cover_fill((int)p.size(), p.data(), r.in.take() % 16);
        break;
    }
    case 13: {
        Glim box = r.box();
        int colors[8];
        PLT_cover_colors(&box, colors, 8);
        PLT_meets_kept(&box);
        break;
    }
    case 14: {
        Glim box = r.box();
        PLT_keep_figure(&box);
        PLT_keep_clear(&box);
        PLT_keep_off_figures(r.in.take() % 4);
        break;
    }
    default: {
        Glim w = r.box();
        gset_ws_win(1, &w);
        break;
    }
    }
}

// ---- station figures under their values ----

struct Station {
    float lat, lon, t, dir, spd, other;
};
struct Stations {
    std::vector<Station> all;
    size_t next = 0;
    const Station* cur = nullptr;
};
Stations stations;

int st_rewind() {
    stations.next = 0;
    return 0;
}
int st_read(void*, CTY_locate* c) {
    if (stations.next >= stations.all.size()) return -1;
    stations.cur = &stations.all[stations.next];
    std::snprintf(c->id, sizeof c->id, "K%03d", (int)stations.next++);
    MAP_tran(stations.cur->lat, stations.cur->lon, &c->x, &c->y);
    return 1;
}
int st_var(VAR_data*) { return 1; }
int st_data(void*, VAR_data* item, RAW_data* v) {
    const Station& s = *stations.cur;
    if (std::strcmp(item->name, "t") == 0) {
        v->value[0] = s.t;
    } else if (std::strcmp(item->name, "td") == 0) {
        v->value[0] = s.t - 5;
    } else if (std::strcmp(item->name, "wind") == 0) {
        v->value[0] = s.dir;
        v->value[1] = s.spd;
    } else {
        v->value[0] = s.other;
    }
    return 1;
}
int st_none(char*) { return 0; }

// The records of the figures the stations draw in metafile `name`: the
// polylines, fill areas and markers after "Stations", with their points.
std::vector<std::string> figure_records(const std::string& name) {
    std::vector<std::string> out;
    std::ifstream in(name);
    std::string line;
    bool stations_part = false, in_record = false;
    while (std::getline(in, line)) {
        const size_t lead = line.find_first_not_of(' ');
        if (lead == std::string::npos) continue;
        const std::string key = line.substr(lead, line.find(' ', lead) - lead);
        if (lead > 0 && in_record && line.find(',') != std::string::npos && !(key[0] >= 'A' && key[0] <= 'Z')) {
            out.back() += " " + line.substr(lead);
            continue;
        }
        in_record = false;
        if (key == "ME") stations_part = line.find("Stations") != std::string::npos;
        if (stations_part && (key == "PL" || key == "FA" || key == "PM")) {
            out.push_back(line.substr(lead));
            in_record = true;
        }
    }
    return out;
}

// One frame of the variable text `vars` over the stations; its figure
// records, or false where it was not drawn.
bool station_frame(const Domain& dom, const std::string& vars, std::vector<std::string>* records) {
    const std::string meta = fz::path("stations.meta");
    RES_put("device", ("m," + meta).c_str());
    if (VAR_setup(nullptr, vars.c_str()) != 1) return false;
    Domain d = dom;
    if (PLT_open(DOM_aspect(&d)) != 0) return false;
    MAP_setup(&d);
    DATA_plot_init();
    DATA_info info;
    std::memset(&info, 0, sizeof info);
    info.model = ZOR_MISS;
    info.domain = d;
    info.grd_domain = d;
    info.out_raw = st_none;
    info.out_grid = st_none;
    info.get_var = st_var;
    info.read_report = st_read;
    info.rewind = st_rewind;
    info.get_data = st_data;
    DATA_new_frame();
    DATA_keep_stations_clear(&info);
    DATA_map_underlay();
    DATA_plot_items(&info);
    // Closed as a plot that waits for nobody: in batch mode the plot would
    // go on in a background process.
    FLAG_set_batch(0);
    PLT_close();
    FLAG_set_batch(1);
    *records = figure_records(meta);
    return true;
}

void station_figures(fz::Input in) {
    static const char* const kFigures[] = {"wind::wbarb", "wind::cbarb",       "wind::dbarb", "wind::vbarb",
                                           "wind::wbarb:track", "t::value:mk=circle", "sky::cloud", "wx::symb"};
    static const char* const kWords[] = {"", ":cc", ":ul", ":ur", ":ll", ":lr", ":cl", ":cr", ":uc", ":lc"};
    const std::string empty_map = fz::put("empty.map", "");
    RES_put("map_file", empty_map.c_str());
    Domain dom;
    if (DOM_decode("ll,40,-100,21,11,1,1", &dom) != 1) return;
    stations = Stations{};
    const int n = 1 + in.take() % 6;
    for (int k = 0; k < n; k++) {
        Station s;
        s.lat = 35 + (float)(in.take() % 111) / 10;
        s.lon = -110 + (float)(in.take() % 201) / 10;
        s.t = (float)(int8_t)in.take();
        const uint8_t dir = in.take();
        s.dir = dir == 255 ? ZOR_MISS_F : (float)dir * 360 / 255;
        s.spd = (float)(in.take() % 80);
        s.other = (float)(in.take() % 101);
        stations.all.push_back(s);
    }
    std::string figures = kFigures[in.take() % 8];
    if (const uint8_t more = in.take(); more % 2 == 1) figures += std::string(",") + kFigures[more / 2 % 8];
    const std::string values = std::string("t::value") + kWords[in.take() % 10] + ",td::value" + kWords[in.take() % 10];
    std::vector<std::string> alone, with;
    if (!station_frame(dom, figures, &alone) || !station_frame(dom, figures + "," + values, &with)) return;
    for (const std::string& f : alone) {
        bool found = false;
        for (std::string& w : with)
            if (w == f) {
                w.clear();
                found = true;
                break;
            }
        if (!found) fz::fail("a figure lost under the values %s: %.80s", values.c_str(), f.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    if (size > 0 && data[0] >= 0xF0) {
        station_figures(fz::Input{data + 1, size - 1});
        return 0;
    }
    Reader r{{data, size}};
    if (!fz::open_ws(kDevices[r.in.take() % 4])) return 0;
    PLT_cover_clear();
    for (int k = 0; k < kMaxOps && r.in.size > 0; k++) operation(r);
    PLT_keep_off_figures(0);
    fz::close_ws();
    return 0;
}
