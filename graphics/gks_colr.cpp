// The kernel's colour table and the allocation of X colours.
//
// Each of the 257 entries holds intensities 0..1 and, on the X devices,
// the pixel that draws it (-1: none yet). Colours are private read-write
// cells while the server grants them (so redefining an index recolours
// what was drawn), else shared read-only colours.
#include "graphics/gks_colr.h"
#include "graphics/gks_colr_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"

namespace {

constexpr int NUM_COLR = G_MAX_COLR + 1;

// The colour table and how it reaches the X server.
struct ColrState {
    float red[NUM_COLR] = {};
    float grn[NUM_COLR] = {};
    float blu[NUM_COLR] = {};
    int color_ind[NUM_COLR] = {};
    int max_color_ind = 0;
    int rw_colors = 1;
    int local_cmap = 0;
    int inverse = 0;
    char background[50] = "";
    Colormap def_colormap = 0;
    Colormap user_colormap = 0;
    // The index that the last galloc_colr defined (an any-index request
    // resolves to it).
    int last_ind = 0;
};
constinit ColrState cs;

// The channels of a DirectColor visual: a pixel holds, under each
// channel's mask, an entry of that channel's own part of the colour map.
// `entry` keeps, for each channel and each 8-bit intensity, the entry that
// draws it (-1 not yet asked for), from the workstation's open on.
struct DirectChannels {
    bool ready = false;   // set up for the current window
    bool direct = false;  // the window's visual is DirectColor
    int shift[3] = {};
    unsigned levels[3] = {};  // the largest entry of each channel
    int bits = 8;             // significant bits of an intensity
    int entry[3][256] = {};
};
constinit DirectChannels dc;

// Sets up `dc` for the window's visual once per open.
void direct_setup() {
    if (dc.ready) return;
    dc.ready = true;
    dc.direct = false;
    const Visual* vis = gget_visual();
    if (gget_display() == nullptr || vis == nullptr || vis->c_class != DirectColor) return;
    const unsigned long masks[3] = {vis->red_mask, vis->green_mask, vis->blue_mask};
    unsigned long all = 0;
    for (int k = 0; k < 3; k++) {
        if (masks[k] == 0 || (all & masks[k]) != 0) return;
        all |= masks[k];
        dc.shift[k] = __builtin_ctzl(masks[k]);
        const unsigned long levels = masks[k] >> dc.shift[k];
        if ((levels & (levels + 1)) != 0 || levels > 255) return;
        dc.levels[k] = static_cast<unsigned>(levels);
    }
    dc.bits = vis->bits_per_rgb >= 1 && vis->bits_per_rgb <= 16 ? vis->bits_per_rgb : 8;
    for (auto& ch : dc.entry)
        for (int& e : ch) e = -1;
    dc.direct = true;
}

// -1 stands for the background entry in the getters.
int entry(int ind) { return ind == -1 ? G_BACK_COLR : ind; }

bool in_table(int ind) { return ind >= 0 && ind <= G_BACK_COLR; }

unsigned short x_comp(float intensity) {
    if (!(intensity > 0)) return 0;
    if (intensity >= 1) return 65535;
    return (unsigned short)(65535 * intensity);
}

// Intensities of a colour of the colour table (a name, a "#" code or an
// index); false when the text names none.
bool colr_table_rgb(const char* name, float* r, float* g, float* b) {
    int ind = CLR_get_ind(name);
    if (ind < 0 || ind >= CLR_MAX_COLORS) return false;
    CLR_get_rgb(ind, r, g, b);
    return true;
}

// The server's colour of `pixel`, printed on the debugging level.
void print_server_colr(const char* what, int ind, unsigned long pixel, const XColor& req) {
    if (!MESS_check(M_DEBUG_C)) return;
    XColor got;
    got.pixel = pixel;
    XQueryColor(gget_display(), gget_colormap(), &got);
    MESS_print(M_DEBUG_C, "%s: %d %d (%.2f %.2f %.2f) (%5d %5d %5d)\n", what, ind, (int)pixel, req.red / 65535.0,
               req.green / 65535.0, req.blue / 65535.0, got.red, got.green, got.blue);
}

// The bits per channel of a TrueColor visual of `depth` whose three
// channels fill every plane (no alpha bits), each in one run of at most 16
// bits; 0 for any other visual.
int true_color_bits(const Visual* vis, int depth) {
    if (vis == nullptr || vis->c_class != TrueColor || vis->bits_per_rgb < 1 || vis->bits_per_rgb > 16) return 0;
    if (depth <= 0 || depth > 32) return 0;
    unsigned long all = 0;
    for (unsigned long m : {vis->red_mask, vis->green_mask, vis->blue_mask}) {
        if (m == 0 || (all & m) != 0) return 0;
        const unsigned long levels = m >> __builtin_ctzl(m);
        if ((levels & (levels + 1)) != 0 || levels > 0xffff) return 0;
        all |= m;
    }
    return all == (depth == 32 ? 0xffffffffUL : (1UL << depth) - 1) ? vis->bits_per_rgb : 0;
}

// A 16-bit intensity cut to `bits` bits and spread back over full scale,
// as the server rounds a channel.
unsigned short cut_to_bits(unsigned v, int bits) {
    return static_cast<unsigned short>(((v >> (16u - static_cast<unsigned>(bits))) * 65535u) / ((1u << bits) - 1u));
}

// Intensity of level i of a channel with `levels` + 1 levels, as the
// server lays them out: i / levels of full scale cut to `bits` bits.
unsigned short level_value(unsigned i, unsigned levels, int bits) {
    return cut_to_bits((i * 65535u) / levels, bits);
}

// Whether the colours of cmap are worked out here rather than asked for:
// the screen's own map of a TrueColor visual.
bool colours_known(Display* dpy, Colormap cmap) {
    const int scr = gget_screen();
    return cmap == DefaultColormap(dpy, scr) && true_color_bits(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr)) > 0;
}

// The cells of `cmap` that no client holds, taken for this one (at most
// `most`).
std::vector<unsigned long> free_cells(Display* dpy, Colormap cmap, int most) {
    std::vector<unsigned long> cells;
    unsigned long pixel = 0;
    while (static_cast<int>(cells.size()) < most && XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1))
        cells.push_back(pixel);
    return cells;
}

// Where the display's shared colour map has no room left for a colour of
// the program's own window, the window takes a colour map of its own,
// installed at once. Every cell starts with the shared map's colour; the
// cells of the colours given so far and the screen's black and white (the
// window's border, and its background until it has its own) keep theirs,
// so that nothing drawn changes; the rest are free for the picture's
// colours, and the colours given so far go back to the shared map. Said
// once. False where the window cannot (a foreign window, whose colour map
// is its owner's; a screen of fixed colours; a colour map of its own
// already).
bool take_own_map() {
    Display* dpy = gget_display();
    Visual* vis = gget_visual();
    const GKS_dev* dev = gks_dev();
    if (dpy == nullptr || vis == nullptr || cs.user_colormap != 0 || dev == nullptr || !dev->interactive ||
        gget_root_window() == 0 || (vis->c_class != PseudoColor && vis->c_class != GrayScale))
        return false;
    const int scr = gget_screen();
    const Colormap shared = gget_colormap();
    const Colormap own = XCreateColormap(dpy, RootWindow(dpy, scr), vis, AllocNone);
    std::vector<unsigned long> cells = free_cells(dpy, own, vis->map_entries);
    std::vector<XColor> colours(cells.size());
    for (size_t k = 0; k < cells.size(); k++) {
        colours[k].pixel = cells[k];
        colours[k].flags = DoRed | DoGreen | DoBlue;
    }
    if (!colours.empty()) {
        XQueryColors(dpy, shared, colours.data(), static_cast<int>(colours.size()));
        XStoreColors(dpy, own, colours.data(), static_cast<int>(colours.size()));
    }
    // The colours given so far: their cells are kept in the own map and
    // given back in the shared one (the screen's black and white, which
    // stand in for refused colours, are the server's).
    const unsigned long black = BlackPixel(dpy, scr), white = WhitePixel(dpy, scr);
    std::vector<unsigned long> given;
    for (int ind = 0; ind < NUM_COLR; ind++) {
        const int pixel = cs.color_ind[ind];
        if (pixel >= 0 && static_cast<unsigned long>(pixel) != black && static_cast<unsigned long>(pixel) != white)
            given.push_back(static_cast<unsigned long>(pixel));
    }
    std::erase_if(cells, [&](unsigned long p) {
        return p == black || p == white || std::find(given.begin(), given.end(), p) != given.end();
    });
    if (!cells.empty()) XFreeColors(dpy, own, cells.data(), static_cast<int>(cells.size()), 0);
    if (!given.empty()) XFreeColors(dpy, shared, given.data(), static_cast<int>(given.size()), 0);
    cs.user_colormap = own;
    XSetWindowColormap(dpy, gget_root_window(), own);
    XInstallColormap(dpy, own);
    XSync(dpy, False);
    MESS_print(M_WARN, "galloc_colr: the display's shared colour map is full: the window takes a colour map of its "
               "own (other windows may change colour while it is shown)\n");
    return true;
}

// A colour of the colour map for `c`: a shared one, or, where the shared
// map has no room, one of the window's own map (take_own_map). False where
// none is given.
bool alloc_colour(Display* dpy, XColor* c) {
    if (XAllocColor(dpy, gget_colormap(), c)) return true;
    return take_own_map() && XAllocColor(dpy, gget_colormap(), c);
}

// A shared colour for `c`; when the server refuses it, the screen's black
// or white pixel by the colour's intensity, with a warning.
unsigned long alloc_shared(int ind, XColor* c) {
    Display* dpy = gget_display();
    // No round trip to the server where the answer is known: the screen's
    // own colour map of a TrueColor visual.
    const int scr = gget_screen();
    if (gget_colormap() == DefaultColormap(dpy, scr) &&
        true_color_alloc(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), c))
        return c->pixel;
    if (alloc_colour(dpy, c)) return c->pixel;
    bool light = (c->red + c->green + c->blue) / 3.0 >= 32768;
    MESS_print(M_WARN, "galloc_colr: color %d (%5d %5d %5d) refused, drawn %s\n", ind, c->red, c->green, c->blue,
               light ? "white" : "black");
    c->pixel = light ? WhitePixel(dpy, gget_screen()) : BlackPixel(dpy, gget_screen());
    return c->pixel;
}

// The existing colour of 0..max nearest to the intensities.
int nearest_colr(float r, float g, float b) {
    int best = 0;
    float best_d = INFINITY;
    for (int i = 0; i <= cs.max_color_ind && i < G_MAX_COLR; i++) {
        float d = std::fabs(r - cs.red[i]) + std::fabs(g - cs.grn[i]) + std::fabs(b - cs.blu[i]);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// The level of a channel with `levels` + 1 levels nearest to v cut to the
// visual's bits per channel (the first of two as near) and its intensity,
// as the server lays the levels out: level i is i / levels of full scale
// cut to those bits.
unsigned channel_level(unsigned short v, unsigned levels, int bits, unsigned short* value) {
    // The request is first cut to the bits per channel.
    v = cut_to_bits(v, bits);
    unsigned best = 0;
    long best_d = -1;
    for (unsigned i = 0; i <= levels; i++) {
        const unsigned short level = level_value(i, levels, bits);
        const long d = std::labs(static_cast<long>(level) - static_cast<long>(v));
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
            *value = level;
        }
    }
    return best;
}

// The entry of DirectColor channel k nearest to the 16-bit intensity v
// among those the map holds now.
int nearest_entry(int k, unsigned short v) {
    Display* dpy = gget_display();
    std::vector<XColor> xc(dc.levels[k] + 1);
    for (unsigned i = 0; i <= dc.levels[k]; i++) {
        xc[i].pixel = static_cast<unsigned long>(i) << dc.shift[k];
        xc[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(dpy, gget_colormap(), xc.data(), static_cast<int>(xc.size()));
    int best = 0;
    long best_d = -1;
    for (unsigned i = 0; i <= dc.levels[k]; i++) {
        const unsigned short c = k == 0 ? xc[i].red : k == 1 ? xc[i].green : xc[i].blue;
        const long d = std::labs(static_cast<long>(c) - static_cast<long>(v));
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The entry of DirectColor channel k that draws the 8-bit intensity v:
// the intensity is cut to the channel's levels, and an entry of that
// value is shared or allocated (the other channels black, which every
// map has); where the map has no room, the nearest entry it holds. Every
// intensity of the same level gets the same entry.
int direct_entry(int k, unsigned v) {
    if (dc.entry[k][v] >= 0) return dc.entry[k][v];
    const unsigned levels = dc.levels[k];
    const unsigned level = (v * levels + 127) / 255;
    const unsigned short want = level_value(level, levels, dc.bits);
    XColor c{};
    c.flags = DoRed | DoGreen | DoBlue;
    (k == 0 ? c.red : k == 1 ? c.green : c.blue) = want;
    int e;
    if (XAllocColor(gget_display(), gget_colormap(), &c))
        e = static_cast<int>((c.pixel >> dc.shift[k]) & levels);
    else
        e = nearest_entry(k, want);
    for (unsigned u = 0; u < 256; u++)
        if ((u * levels + 127) / 255 == level) dc.entry[k][u] = e;
    return e;
}

// A DirectColor visual whose channels hold fewer entries than the colour
// table has colours: the table's colours share channel entries.
bool direct_shared() {
    direct_setup();
    if (!dc.direct) return false;
    return std::min({dc.levels[0], dc.levels[1], dc.levels[2]}) + 1 < static_cast<unsigned>(NUM_COLR);
}

}  // namespace

bool gdirect_color() {
    direct_setup();
    return dc.direct;
}

unsigned long gdirect_pixel(unsigned char r, unsigned char g, unsigned char b) {
    direct_setup();
    if (!dc.direct) return 0;
    const unsigned char v[3] = {r, g, b};
    unsigned long pixel = 0;
    for (int k = 0; k < 3; k++) pixel |= static_cast<unsigned long>(direct_entry(k, v[k])) << dc.shift[k];
    return pixel;
}

bool true_color_alloc(const Visual* vis, int depth, XColor* c) {
    const int bits = true_color_bits(vis, depth);
    if (bits == 0) return false;
    const unsigned long masks[3] = {vis->red_mask, vis->green_mask, vis->blue_mask};
    unsigned short* comps[3] = {&c->red, &c->green, &c->blue};
    unsigned short values[3];
    unsigned long pixel = 0;
    for (int k = 0; k < 3; k++) {
        const int offset = __builtin_ctzl(masks[k]);
        pixel |= static_cast<unsigned long>(
                     channel_level(*comps[k], static_cast<unsigned>(masks[k] >> offset), bits, &values[k]))
                 << offset;
    }
    for (int k = 0; k < 3; k++) *comps[k] = values[k];
    c->pixel = pixel;
    return true;
}

bool true_color_query(const Visual* vis, int depth, XColor* c) {
    const int bits = true_color_bits(vis, depth);
    if (bits == 0) return false;
    const unsigned long masks[3] = {vis->red_mask, vis->green_mask, vis->blue_mask};
    unsigned short* comps[3] = {&c->red, &c->green, &c->blue};
    for (int k = 0; k < 3; k++) {
        const int offset = __builtin_ctzl(masks[k]);
        const unsigned long levels = masks[k] >> offset;
        *comps[k] = level_value(static_cast<unsigned>((c->pixel & masks[k]) >> offset), static_cast<unsigned>(levels), bits);
    }
    return true;
}

void gks_colr_reset_module() {
    for (int i = 0; i < NUM_COLR; i++) {
        cs.red[i] = cs.grn[i] = cs.blu[i] = 0;
        cs.color_ind[i] = 0;
    }
    cs.max_color_ind = 0;
    cs.rw_colors = 1;
    cs.local_cmap = 0;
    cs.inverse = 0;
    cs.background[0] = '\0';
    cs.def_colormap = cs.user_colormap = 0;
    cs.last_ind = 0;
    dc.ready = false;
}
ZOR_RESET_REGISTER(405, gks_colr_reset_module)

int gget_rw_colors() { return cs.rw_colors; }

Gint gset_colr_rep(Gint /*ws_id*/, Gint colr_ind, Gcolr_rep* colr_rep) {
    if (!gchk_graphics()) {
        gerr_printf("gset_colr_rep", "GKS not opened\n");
        return -1;
    }
    if (colr_ind >= G_PRINT_COLR_MIN && colr_ind <= G_PRINT_COLR_MAX) return 0;
    if (!gis_valid_colr(colr_ind)) {
        gerr_printf("gset_colr_rep", "invalid color index: %d\n", colr_ind);
        return -1;
    }
    if (colr_rep == nullptr) {
        gerr_printf("gset_colr_rep", "no color representation given\n");
        return -1;
    }
    // Intensities run from 0 to 1; anything else is no colour a device has.
    auto intensity = [](float v) { return v >= 0 && v <= 1; };
    if (!intensity(colr_rep->red) || !intensity(colr_rep->green) || !intensity(colr_rep->blue)) {
        gerr_printf("gset_colr_rep", "invalid color representation: %f %f %f\n", colr_rep->red, colr_rep->green,
                    colr_rep->blue);
        return -1;
    }
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_COLR_REP, colr_ind, (int)sizeof(Gcolr_rep), colr_rep);
    galloc_colr(colr_ind, colr_rep->red, colr_rep->green, colr_rep->blue);
    if (dev->recolor) dev->recolor(cs.last_ind);
    return 0;
}

int galloc_colr(int ind, float ired, float igrn, float iblu) {
    if (ind < -1 || ind > G_BACK_COLR) return -1;
    if (ind > cs.max_color_ind) cs.max_color_ind = ind;
    if (ind == -1) {
        for (int i = 0; i < cs.max_color_ind && i < G_MAX_COLR; i++)
            if (gis_color_near(i, ired, igrn, iblu, 0)) ind = i;
        if (ind != -1) {
            MESS_print(M_DEBUG_C, "Used existing ind: %d (%.2f %.2f %.2f)\n", ind, ired, igrn, iblu);
        } else if (cs.max_color_ind + 1 < G_MAX_COLR) {
            ind = ++cs.max_color_ind;
            MESS_print(M_DEBUG_C, "Allocated new ind: %d (%.2f %.2f %.2f)\n", ind, ired, igrn, iblu);
        } else {
            // The table is full: the nearest colour it has, unchanged.
            cs.last_ind = nearest_colr(ired, igrn, iblu);
            MESS_print(M_DEBUG_C, "Used nearest ind: %d (%.2f %.2f %.2f)\n", cs.last_ind, ired, igrn, iblu);
            const GKS_dev* dev = gks_dev();
            return dev->color_value ? dev->color_value(cs.last_ind) : 1;
        }
    }
    cs.last_ind = ind;
    cs.red[ind] = ired;
    cs.grn[ind] = igrn;
    cs.blu[ind] = iblu;
    // The PostScript gray table follows every definition, on every device.
    gps_set_color_rep(ind, ired, igrn, iblu);
    const GKS_dev* dev = gks_dev();
    return dev->alloc_color ? dev->alloc_color(ind) : 1;
}

int gx_alloc_colr(int ind) {
    Display* dpy = gget_display();
    if (dpy == nullptr || !in_table(ind)) return 1;
    Colormap cmap = gget_colormap();
    XColor c;
    c.red = x_comp(cs.red[ind]);
    c.green = x_comp(cs.grn[ind]);
    c.blue = x_comp(cs.blu[ind]);
    c.flags = DoRed | DoGreen | DoBlue;
    if (direct_shared()) {
        // A cell of its own for each colour would use up the channels'
        // entries after a few dozen colours: every colour of the table is
        // made of shared entries, each channel cut to its levels.
        auto byte = [](float v) { return zor_clamp_cast<unsigned char>(std::round(255 * v), 0); };
        const unsigned long pixel = gdirect_pixel(byte(cs.red[ind]), byte(cs.grn[ind]), byte(cs.blu[ind]));
        cs.color_ind[ind] = static_cast<int>(pixel);
        print_server_colr("Allocated new RW Cells", ind, pixel, c);
        return cs.color_ind[ind];
    }
    if (cs.color_ind[ind] < 0) {
        unsigned long pixel = 0;
        if (cs.rw_colors) {
            // The server grants no cells of the screen's own map of a
            // TrueColor visual: not asked.
            Status st = 0;
            if (!colours_known(dpy, cmap)) {
                st = XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1);
                XSync(dpy, False);
            }
            MESS_print(M_DEBUG_C, "Allocated RW Cells: %d\n", (int)st);
            if (st == 0) cs.rw_colors = 0;
        }
        if (cs.rw_colors) {
            c.pixel = pixel;
            XStoreColor(dpy, cmap, &c);
            XSync(dpy, False);
            print_server_colr("Stored new RW Cells", ind, pixel, c);
        } else {
            // The allocation waits for its reply: no further sync is needed.
            pixel = alloc_shared(ind, &c);
            print_server_colr("Allocated new RW Cells", ind, pixel, c);
        }
        cs.color_ind[ind] = (int)pixel;
    } else if (cs.rw_colors) {
        c.pixel = (unsigned long)cs.color_ind[ind];
        XStoreColor(dpy, cmap, &c);
        XSync(dpy, False);
        print_server_colr("Stored RW Cells", ind, c.pixel, c);
    } else {
        cs.color_ind[ind] = (int)alloc_shared(ind, &c);
        print_server_colr("Allocated RW Cells", ind, c.pixel, c);
    }
    return cs.color_ind[ind];
}

int gpaper_alloc_colr(int ind) {
    if (in_table(ind) && cs.color_ind[ind] == -1) cs.color_ind[ind] = -2;
    return 1;
}

int gpaper_background(float r, float g, float b) {
    cs.red[G_BACK_COLR] = r;
    cs.grn[G_BACK_COLR] = g;
    cs.blu[G_BACK_COLR] = b;
    gps_set_color_rep(G_BACK_COLR, r, g, b);
    return 0;
}

int gx_color_value(int ind) { return in_table(ind) ? cs.color_ind[ind] : -1; }

int gx_recolor(int ind) {
    Display* dpy = gget_display();
    if (dpy == nullptr || !in_table(ind) || cs.color_ind[ind] < 0) return 0;
    unsigned long pixel = (unsigned long)cs.color_ind[ind];
    auto follow = [&](int current, GC gc) {
        if (entry(current) == ind && gc != nullptr) XSetForeground(dpy, gc, pixel);
    };
    follow(gget_line_colr(), gget_line_gc());
    follow(gget_text_colr(), gget_text_gc());
    follow(gget_marker_colr(), gget_marker_gc());
    follow(gget_fill_colr(), gget_fill_gc());
    return 0;
}

int gis_color_near(int ind, float ired, float igrn, float iblu, int flag) {
    if (ind == -1) return 0;
    if (flag == 1) {
        int found = -1;
        for (int i = 0; i < NUM_COLR; i++)
            if (cs.color_ind[i] == ind) found = i;
        if (found < 0) return 0;
        ind = found;
    }
    if (!in_table(ind)) return 0;
    const float d = std::fabs(ired - cs.red[ind]) + std::fabs(igrn - cs.grn[ind]) + std::fabs(iblu - cs.blu[ind]);
    return d < 0.01f ? 1 : 0;
}

int gx_own_colormap() {
    Display* dpy = gget_display();
    if (dpy == nullptr) return 0;
    if (cs.local_cmap || getenv("LOCAL_CMAP") != nullptr || getenv("zorlocal_cmap") != nullptr)
        cs.user_colormap = XCreateColormap(dpy, RootWindow(dpy, gget_screen()), gget_visual(), AllocNone);
    if (cs.user_colormap != 0) {
        XSetWindowColormap(dpy, gget_root_window(), cs.user_colormap);
        // Shown in its colours even where no window manager installs it.
        XInstallColormap(dpy, cs.user_colormap);
    }
    return 0;
}

int ginit_xcolr() {
    for (int& c : cs.color_ind) c = -1;
    dc.ready = false;
    return 0;
}

int ginit_background() {
    const char* text = RES_get("background");
    if (cs.background[0] != '\0') text = cs.background;
    if (text == nullptr && gget_display() != nullptr)
        text = XGetDefault(gget_display(), gget_prog_name(), "background");
    bool keep = false;
    if (text != nullptr && (stricmp(text, "none") == 0 || stricmp(text, "def") == 0 || stricmp(text, "over") == 0)) {
        keep = true;
        text = nullptr;
    }
    if (text != nullptr && text[0] == '\0') text = nullptr;
    const GKS_dev* dev = gks_dev();
    if (dev->background) dev->background(text, keep);
    return 1;
}

int gx_background(const char* text, bool /*keep_picture*/) {
    Display* dpy = gget_display();
    if (dpy == nullptr) return 0;
    int scr = gget_screen();
    Colormap cmap = gget_colormap();
    XColor c;
    float r, g, b;
    bool found = false;
    if (text != nullptr && colr_table_rgb(text, &r, &g, &b)) {
        c.red = x_comp(r);
        c.green = x_comp(g);
        c.blue = x_comp(b);
        found = true;
    } else if (text != nullptr) {
        found = XParseColor(dpy, cmap, text, &c) != 0;
        if (!found) {
            const char* res = RES_get("background");
            MESS_print(M_WARN, "ginit_background: unknown background color: %s%s; the default background is used\n",
                       text, res != nullptr && std::strcmp(res, text) == 0 ? " (-bg)" : "");
        }
    }
    // On the screen's own map of a TrueColor visual the answers are worked
    // out here; the colour granted is then the colour of its pixel.
    const bool known = colours_known(dpy, DefaultColormap(dpy, scr));
    if (!found) {
        c.pixel = cs.inverse ? WhitePixel(dpy, scr) : BlackPixel(dpy, scr);
        if (!known || !true_color_query(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), &c))
            XQueryColor(dpy, DefaultColormap(dpy, scr), &c);
    }
    c.flags = DoRed | DoGreen | DoBlue;
    const bool local = known && cmap == DefaultColormap(dpy, scr) &&
                       true_color_alloc(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), &c);
    if (!local && !alloc_colour(dpy, &c)) c.pixel = cs.inverse ? WhitePixel(dpy, scr) : BlackPixel(dpy, scr);
    MESS_print(M_DEBUG_C, "Allocated BG Color: %d (%5d %5d %5d)\n", (int)c.pixel, c.red, c.green, c.blue);
    if (!local) XQueryColor(dpy, gget_colormap(), &c);
    MESS_print(M_DEBUG_C, "Queried BG Color: %d (%5d %5d %5d)\n", (int)c.pixel, c.red, c.green, c.blue);
    cs.color_ind[G_BACK_COLR] = (int)c.pixel;
    cs.red[G_BACK_COLR] = c.red / 65535.0f;
    cs.grn[G_BACK_COLR] = c.green / 65535.0f;
    cs.blu[G_BACK_COLR] = c.blue / 65535.0f;
    return 0;
}

int gis_valid_colr(int ind) {
    return (ind >= -1 && ind <= G_BACK_COLR) || (ind >= G_PRINT_COLR_MIN && ind <= G_PRINT_COLR_MAX) ? 1 : 0;
}

int gget_color_ind(int ind) {
    ind = entry(ind);
    return in_table(ind) ? cs.color_ind[ind] : -1;
}

int gget_back_color() { return cs.color_ind[G_BACK_COLR]; }

int gget_color_rgb(int ind, float* r, float* g, float* b) {
    ind = entry(ind);
    if (!in_table(ind)) return 1;
    if (r) *r = cs.red[ind];
    if (g) *g = cs.grn[ind];
    if (b) *b = cs.blu[ind];
    return 1;
}

int gget_color_rgb256(int ind, int* r, int* g, int* b) {
    ind = entry(ind);
    if (!in_table(ind)) return 1;
    if (r) *r = zor_clamp_cast<unsigned char>(cs.red[ind] * 255, 0);
    if (g) *g = zor_clamp_cast<unsigned char>(cs.grn[ind] * 255, 0);
    if (b) *b = zor_clamp_cast<unsigned char>(cs.blu[ind] * 255, 0);
    return 1;
}

int gget_color_rgb_Xval(int r, int g, int b) {
    int depth = gget_win_depth();
    const int masks[3] = {gget_red_mask(), gget_grn_mask(), gget_blu_mask()};
    const int comps[3] = {r, g, b};
    int shift[3], width[3];
    unsigned long pixel = 0;
    for (int i = 0; i < 3; i++) {
        unsigned long m = (unsigned int)masks[i];
        int s = 0;
        while (s < depth && !(m & (1ul << s))) s++;
        int w = 0;
        while (s + w < depth && (m & (1ul << (s + w)))) w++;
        shift[i] = s;
        width[i] = w;
        if (w > 0) pixel |= ((unsigned long)(comps[i] & 0xffff) >> (16 - w)) << s;
    }
    MESS_print(M_DEBUG_C, "mask: %d-%d-%d %d-%d-%d %d-%d-%d\n", shift[0], 16 - width[0], (1 << width[0]) - 1, shift[1],
               16 - width[1], (1 << width[1]) - 1, shift[2], 16 - width[2], (1 << width[2]) - 1);
    return (int)pixel;
}

int gquery_xcolor(int ind) {
    ind = entry(ind);
    Display* dpy = gget_display();
    if (!cs.rw_colors || dpy == nullptr || !in_table(ind) || cs.color_ind[ind] < 0) return 0;
    XColor c;
    c.pixel = (unsigned long)cs.color_ind[ind];
    XQueryColor(dpy, gget_colormap(), &c);
    MESS_print(M_DEBUG_C, "Query X Color: %d=%d (%.2f %.2f %.2f) (%5d %5d %5d)\n", ind, cs.color_ind[ind], cs.red[ind],
               cs.grn[ind], cs.blu[ind], c.red, c.green, c.blue);
    return 0;
}

int gget_stroke_colours() {
    const GKS_dev* dev = gks_dev();
    return dev != nullptr && dev->stroke_colours != nullptr ? dev->stroke_colours() : 1;
}

float gget_printed_gray(int ind, int fill) {
    const GKS_dev* dev = gks_dev();
    return dev != nullptr && dev->printed_gray != nullptr ? dev->printed_gray(ind, fill) : -1;
}

int gget_max_colr() { return cs.max_color_ind; }

int gset_rw_colors(int ind) {
    cs.rw_colors = ind;
    return 0;
}

int gset_local_colormap(int val) {
    cs.local_cmap = val;
    return 1;
}

int gset_background(const char* back) {
    zor_strlcpy(cs.background, back != nullptr ? back : "", (int)sizeof cs.background);
    return 1;
}

int gset_inverse(int val) {
    cs.inverse = val;
    return 0;
}

int gget_inverse() { return cs.inverse; }

int gset_def_cmap(Colormap map) {
    cs.def_colormap = map;
    return 0;
}

Colormap gget_def_cmap() { return cs.def_colormap; }

int gset_user_cmap(Colormap map) {
    cs.user_colormap = map;
    return 0;
}

Colormap gget_user_cmap() { return cs.user_colormap; }

Colormap gget_colormap() { return cs.user_colormap != 0 ? cs.user_colormap : cs.def_colormap; }

int gcheck_attr_colr(const char* func, int* ind) {
    if (!gis_valid_colr(*ind)) {
        gerr_printf(func, "invalid color index: %d\n", *ind);
        return -1;
    }
    bool print = *ind >= G_PRINT_COLR_MIN && *ind <= G_PRINT_COLR_MAX;
    if (print && !gks_dev()->print_colors) {
        *ind = 1;
        print = false;
    }
    if (!print && gget_color_ind(*ind) == -1) {
        gerr_printf(func, "color index not initialized\n");
        return -1;
    }
    return 0;
}
