// The plot layer's window callbacks: the position and the values under the
// pointer, the rubber-band zoom and its undo, resize and timed refresh.
#include <cmath>
#include <cstring>

#include "bulletins/cty_tool.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/gks_zoom.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "plot/plt_tool.h"
#include "plot/plt_tool_internal.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

using Replot = int (*)(Domain*);

// State the callbacks in this file share between events, since each event arrives as its own call.
// A press stores its point and sets `armed`, the release that follows turns the two points into a
// new domain, and `zoom` with `unzoomed` lets a later undo go back. The three function pointers
// are the replots run for a zoom, a resize and a timed refresh.
struct Call {
    void (*callback)(int, char*, float, float) = nullptr;
    Replot zoom_func = nullptr;
    Replot resize_func = nullptr;
    Replot refresh_func = nullptr;
    // Counts the zooms made since the unzoomed picture; `unzoomed` holds a usable domain only
    // while this is not 0.
    int zoom = 0;
    Domain unzoomed{};
    int armed = 0;
    float px = 0.0f;
    float py = 0.0f;
};

Call cs;

// Busy cursor, the replot function with the domain, transformation 2 and
// the picture copied to the window.
void replot(Replot func, Domain* dom) {
    int cursor = gget_cursor_type();
    gset_cursor(8);
    // Without a function nothing is redrawn, yet the window is still updated and the cursor put
    // back.
    if (func != nullptr) func(dom);
    gsel_norm_tran(2);
    gupdate_window();
    gset_cursor(cursor);
}

// The new domain of a rubber-band box on a map: centre and spacing; false
// (with a message) when it cannot be made.
bool zoom_map(Domain* dom, float x1, float y1, float x2, float y2) {
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // Both directions must have a single point to be refused; a single row or column still has one
    // spacing to scale.
    if (dom->nx <= 1 && dom->ny <= 1) {
        MESS_print(M_WARN, "PLT_plot_zoom: Domain of one point cannot be zoomed\n");
        return false;
    }
    float lat, lon;
    // The centre is converted before `dom` is touched, so a failure leaves the caller's domain as
    // it was.
    if (!MAP_untran((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, &lat, &lon)) {
        MESS_print(M_WARN, "PLT_plot_zoom: Box centre lies off the map\n");
        return false;
    }
    // An axis of one point has no spacing of its own to scale.
    float sx = dom->nx > 1 ? w / static_cast<float>(dom->nx - 1) : 0.0f;
    float sy = dom->ny > 1 ? h / static_cast<float>(dom->ny - 1) : 0.0f;
    dom->clat = lat;
    dom->clon = lon;
    // The point counts stay and one spacing serves both directions; the larger is taken so that
    // the grid spans the whole box. With 11 by 11 points, a box 50 wide and 20 high gives 5 and 2,
    // so both become 5.
    dom->dx = dom->dy = sx > sy ? sx : sy;
    DOM_set_base_prior(h);
    return true;
}

// The new domain of a box on a diagram: its corners in data values.
bool zoom_diagram(Domain* dom, int proj, float x1, float y1, float x2, float y2) {
    const MapZoomRule rule = MAP_proj_row(proj).zoom;
    float xl = std::fmin(x1, x2), yl = std::fmin(y1, y2);
    float xu = std::fmax(x1, x2), yu = std::fmax(y1, y2);
    // The lower corner starts as plain plot coordinates, which MAP_ZOOM_PLAIN keeps; the other
    // rules overwrite it with converted values.
    float au, bu, al = xl, bl = yl;
    bool ok = MAP_untran(xu, yu, &au, &bu) != 0;
    if (rule != MAP_ZOOM_PLAIN) ok = ok && MAP_untran(xl, yl, &al, &bl) != 0;
    if (!ok) {
        MESS_print(M_WARN, "PLT_plot_zoom: Box corner cannot be converted\n");
        return false;
    }
    // A diagram's domain is anchored at the box's lower corner, not at its centre as on a map.
    dom->clat = al;
    dom->clon = bl;
    // Only MAP_ZOOM_CONVERT takes the width from converted values, while the height is converted
    // under every rule but MAP_ZOOM_PLAIN. A rule that is neither therefore mixes a plot width
    // with a converted height.
    dom->dx = rule != MAP_ZOOM_CONVERT ? xu - xl : au - al;
    dom->dy = rule == MAP_ZOOM_PLAIN ? yu - yl : bu - bl;
    return true;
}

}  // namespace

void PLT_reset_call() { cs = Call{}; }

int PLT_set_callback(void (*func)(int, char*, float, float)) {
    cs.callback = func;
    if (func != nullptr) gset_mouse_callback(func);
    return 0;
}

int PLT_set_zoom_func(int (*func)(Domain*)) {
    cs.zoom_func = func;
    return 0;
}

int PLT_set_resize_func(int (*func)(Domain*)) {
    cs.resize_func = func;
    return 0;
}

int PLT_set_refresh_func(int sec, int (*func)(Domain*)) {
    cs.refresh_func = func;
    // The timer gets PLT_plot_refresh rather than `func`, so the stored function runs through
    // replot with the current domain.
    gset_refresh_callback(sec, PLT_plot_refresh);
    return 0;
}

// Setting 0 makes the next zoom save its starting domain afresh and leaves undo nothing to do
// until then.
int PLT_set_zoom(int val) {
    cs.zoom = val;
    return 0;
}

int PLT_get_zoom() { return cs.zoom; }

int PLT_print_location(const char* event, float x, float y) {
    if (event == nullptr || std::strcmp(event, "v-Alt") != 0) return 0;
    float lat, lon;
    MAP_untran(x, y, &lat, &lon);
    MESS_print(M_PRINT_D, "Lat: %6.2f Lon: %7.2f XY: %6.2f %6.2f Pixel: %6.2f %6.2f\n", lat, lon, x, y, xW_p(x),
               yW_p(y));
    return 0;
}

int PLT_print_values(const char* event, float x, float y) {
    if (event == nullptr) return 0;
    int n = VAR_get_num();
    if (std::strcmp(event, "e-Alt") == 0) {
        if (FILE_get_num_file() == 0 && n == 1) GRD_edit_value(event, x, y, GRD_get_grid(0));
        return 0;
    }
    if (std::strcmp(event, "v-Alt") != 0) return 0;

    PLT_print_location(event, x, y);
    float lat, lon;
    MAP_untran(x, y, &lat, &lon);
    // A plot of station values names the nearest station it drew values
    // at: a nearer station of the table that it left empty has none to
    // show. Other plots name the nearest station of the table.
    bool station_items = false;
    for (int i = 0; i < n && !station_items; i++)
        station_items = (VAR_is_PLOT(i) || VAR_is_COMP(i)) && !VAR_is_type_MAP(i) && !VAR_is_type_VECT(i) &&
                        !VAR_is_type_CONT(i);
    CTY_locate loc{};
    bool found = station_items ? CTY_search_loc_data(lat, lon, &loc) == 1 : CTY_search_loc(lat, lon, &loc) == 1;
    if (found) {
        float slat, slon;
        MAP_untran(loc.x, loc.y, &slat, &slon);
        MESS_print(M_PRINT_D, "Id: %s Lat: %6.2f Lon: %7.2f ", loc.id, slat, slon);
    } else if (station_items) {
        MESS_print(M_PRINT_D, "No plotted station within 5 degrees\n");
    }
    if (FILE_get_num_file() != 0 && found) {
        MESS_print(M_PRINT_D, "\n");
        return 0;
    }
    if (n >= 2) {
        if (found) MESS_print(M_PRINT_D, "\n");
        bool station_shown = false;
        for (int i = 0; i < n; i++) {
            if (!(VAR_is_PLOT(i) || VAR_is_COMP(i)) || VAR_is_type_MAP(i)) continue;
            bool vect = VAR_is_type_VECT(i), cont = VAR_is_type_CONT(i);
            // Station text needs a station and is printed once, however many station variables
            // there are; vectors and contours are read at the pointer and need none.
            if (!vect && !cont && (!found || station_shown)) continue;
            const char* name = VAR_get_name(i);
            if (name != nullptr && name[0] != '\0')
                MESS_print(M_PRINT_D, "Var: %6.6s - ", name);
            else
                MESS_print(M_PRINT_D, "Var: #%5d - ", i);
            if (vect) {
                GRD_report* grids[21] = {};
                int end = GRD_find_param_grids(i, 2, 1, grids, nullptr);
                GRD_print_value2(x, y, grids[0], grids[1]);
                // Skips the other variables of the same vector, less one for the loop's own step:
                // with i at 2 and `end` at 4, i becomes 3 and the loop goes on at 4.
                if (end > i) i = end - 1;
            } else if (cont) {
                GRD_print_value(x, y, GRD_get_grid(i));
            } else {
                const char* text = static_cast<const char*>(CTY_get_data(loc.id));
                MESS_print(M_PRINT_D, "%s\n", text != nullptr ? text : "");
                station_shown = true;
            }
        }
    } else if (n == 1 && VAR_is_plot_CONT(0)) {
        GRD_print_value(x, y, GRD_get_grid(0));
    } else if (n == 1 && VAR_is_PLOT(0) && found) {
        const char* text = static_cast<const char*>(CTY_get_data(loc.id));
        MESS_print(M_PRINT_D, "= %s\n", text != nullptr ? text : "");
    } else if (found) {
        MESS_print(M_PRINT_D, "\n");
    }
    return 0;
}

int PLT_plot_zoom(const char* event, float x, float y) {
    if (event == nullptr) return 0;
    if (std::strcmp(event, "B1-P-Shft") == 0) {
        cs.armed = 1;
        cs.px = x;
        cs.py = y;
        gset_rubber_band(2);
        return 0;
    }
    if (cs.armed && std::strncmp(event, "B1-R", 4) == 0) {
        if (x == cs.px || y == cs.py) return -1;
        Domain dom;
        MAP_get_domain(&dom);
        int proj = MAP_get_proj();
        // Kept because the zoom functions write the new domain into `dom`.
        Domain cur = dom;
        bool ok = MAP_proj_is_earth(proj) ? zoom_map(&dom, cs.px, cs.py, x, y)
                               : zoom_diagram(&dom, proj, cs.px, cs.py, x, y);
        if (!ok) {
            cs.armed = 0;
            return -1;
        }
        DOM_print(M_MESS_A, &cur);
        // Only the first zoom saves its domain, so undo returns to the start in one step: after
        // three zooms `zoom` is 3 and `unzoomed` is still the domain before the first.
        if (cs.zoom == 0) cs.unzoomed = cur;
        cs.zoom++;
        MESS_print(M_MESS_B, "New domain: ");
        DOM_print(M_MESS_A, &dom);
        gsel_norm_tran(0);
        replot(cs.zoom_func, &dom);
        cs.armed = 0;
        return 0;
    }
    if (std::strcmp(event, "u-Alt") == 0 && gget_zoom() == 1 && cs.zoom != 0) {
        MESS_print(M_MESS_B, "Original domain: ");
        Domain dom = cs.unzoomed;
        // Gives the height the full domain spans, as zoom_map does with the box height: 11 rows 2
        // apart give 20.
        if (MAP_proj_is_earth(dom.proj)) DOM_set_base_prior(static_cast<float>(dom.ny - 1) * dom.dy);
        DOM_print(M_MESS_A, &dom);
        replot(cs.zoom_func, &dom);
        cs.armed = 0;
        cs.zoom = 0;
        return 0;
    }
    // Redraws the current domain through the zoom function, leaving the zoom count and the saved
    // domain alone.
    if (std::strcmp(event, "r-Alt") == 0) {
        Domain dom;
        MAP_get_domain(&dom);
        replot(cs.zoom_func, &dom);
        return 0;
    }
    // Any event not handled above drops a pending box, so a later release does not zoom.
    cs.armed = 0;
    return 0;
}

int PLT_plot_resize(const char* event, float, float) {
    if (event == nullptr || std::strcmp(event, "size") != 0) return 0;
    Domain dom;
    MAP_get_domain(&dom);
    gsel_norm_tran(0);
    replot(cs.resize_func, &dom);
    return 0;
}

void PLT_plot_refresh() {
    Domain dom;
    MAP_get_domain(&dom);
    gsel_norm_tran(0);
    replot(cs.refresh_func, &dom);
}

ZOR_RESET_REGISTER(503, PLT_reset_call)
