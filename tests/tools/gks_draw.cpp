// Draws a fixed test picture through the graphics kernel on the device
// named by the resource "device" (as the plotting programs take it: a
// device letter, then after a comma the connection, e.g. "x,:5" for the
// own window on display :5, "w,:5,w3" for a window of another process or
// "p,FILE,options" for PostScript): a border, the line types 1 to 5, a
// coloured triangle, a pattern square, the markers 1 to 9 and the text "AB"
// in the first font of the font list (the resource "file_path" names where
// the fonts are).
//
//   gks_draw [-device text] [-geometry text] [-background text]
//            [-file_path dir] [-hold] [--gph] [--frames N] [--events]
//            [--publish file] [--pix-mode N] [--redraw]
//
// It prints "drawn" when the picture is complete; with -hold the own
// window then waits until Return is pressed in it.
//   --gph         opens the device through the GPH layer (GPH_setup, which
//                 also asks for the device when none is given and loads
//                 the colour table) instead of the kernel's calls.
//   --frames N    draws the picture into N animation frames (1 to 128),
//                 each with a bar of its own colour at the left, and shows
//                 the last one; looping stays off.
//   --events      prints "window ID" after "drawn", and every call of the
//                 input callback as "type text x y".
//   --publish f   writes the own window as the window-id file f
//                 ("+window:pixmap:WxH:0"), so another process can draw
//                 into it.
//   --pix-mode N  the pixel mode of a window of another process: 2 asks
//                 its owner for a new frame at the open, 9 tells it to
//                 quit at the close.
//   --redraw      switches the display list's recording on after the open
//                 (gset_redraw(1)); a resize of the waiting window then
//                 replays the list and prints "redrawn WxH".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "tool_usage.h"

namespace {

struct Colour {
    int ind;
    float r, g, b;
};

const Colour colours[] = {
    {0, 0, 0, 0},    {1, 1, 1, 1},       {2, 1, 0, 0},       {3, 0, 0.8f, 0},   {4, 0.2f, 0.4f, 1},
    {5, 1, 1, 0},    {6, 0, 1, 1},       {7, 1, 0, 1},       {8, 1, 0.5f, 0},   {9, 0.6f, 0.6f, 0.6f},
};

void line(float x1, float y1, float x2, float y2) {
    Gpt p[2] = {{x1, y1}, {x2, y2}};
    gpolyline(2, p);
}

void draw() {
    // On paper (and in a metafile, whose background is white paper too)
    // the border and the markers are drawn black.
    const int type = gget_win_type();
    const bool paper = type == DEV_POSTSCRIPT || type == DEV_HPGL || type == DEV_METAFILE;
    for (const Colour& c : colours) {
        Gcolr_rep rep = {c.r, c.g, c.b};
        if (paper && c.ind <= 1) rep = {1.0f - c.r, 1.0f - c.g, 1.0f - c.b};
        gset_colr_rep(1, c.ind, &rep);
    }
    // The picture is 1 by 0.8 in NDC and fills a window of that shape.
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    Glim win = {0, 100, 0, 80};
    Glim vp = {0, 1, 0, 0.8f};
    gset_win(1, &win);
    gset_vp(1, &vp);
    gsel_norm_tran(1);

    // Border.
    gset_line_colr_ind(1);
    gset_linewidth(2);
    Gpt border[5] = {{2, 2}, {98, 2}, {98, 78}, {2, 78}, {2, 2}};
    gpolyline(5, border);

    // Line types 1 to 5, each in its own colour.
    gset_linewidth(0);
    for (int t = 1; t <= 5; t++) {
        gset_linetype(t);
        gset_line_colr_ind(t + 1);
        float y = 70 - 6 * (float)(t - 1);
        line(8, y, 92, y);
    }
    gset_linetype(1);

    // Coloured triangle.
    gset_fill_int_style(GSOLID);
    gset_fill_colr_ind(8);
    Gpt tri[3] = {{10, 8}, {45, 8}, {27.5f, 38}};
    gfill_area(3, tri);

    // Pattern square: crosses over a grey square outline.
    gset_fill_colr_ind(6);
    gset_fill_int_style(GPAT);
    gset_fill_style_ind(9);
    Gpt sq[5] = {{55, 8}, {90, 8}, {90, 38}, {55, 38}, {55, 8}};
    gfill_area(5, sq);
    gset_fill_int_style(GSOLID);
    gset_line_colr_ind(9);
    gpolyline(5, sq);

    // Markers 1 to 9 in a row, and "AB" beside them.
    gset_marker_colr_ind(1);
    gset_marker_size(0.8f);
    for (int t = 1; t <= 9; t++) {
        gset_marker_type(t);
        Gpt m = {8 + 4.0f * (float)t, 42};
        gpolymarker(1, &m);
    }
    gset_text_colr_ind(5);
    gset_char_ht(3);
    Gtext_align align = {GLEFT_HOR, GHALF_VERT};
    gset_text_align(&align);
    Gpt at = {70, 42};
    gtext(&at, "AB");
    gupdate_window();
    gsync();
}

// The bar that tells frame `ind` apart.
void mark_frame(int ind) {
    gset_fill_int_style(GSOLID);
    gset_fill_colr_ind(2 + ind % 8);
    Gpt bar[4] = {{3, 40}, {7, 40}, {7, 76}, {3, 76}};
    gfill_area(4, bar);
}

void print_event(int type, char* text, float x, float y) {
    std::printf("%d %s %g %g\n", type, text, x, y);
    std::fflush(stdout);
}

bool events_shown = false;

// A resize replays the display list into the window.
void redraw_event(int type, char* text, float x, float y) {
    if (events_shown) print_event(type, text, x, y);
    if (type == 2 && std::strcmp(text, "size") == 0) {
        gobj_redraw_plot();
        std::printf("redrawn %gx%g\n", x, y);
        std::fflush(stdout);
    }
}

bool publish(const char* file) {
    FILE* f = std::fopen(file, "w");
    if (f == nullptr) return false;
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    std::fprintf(f, "+%lu:%lu:%dx%d:0\n", (unsigned long)gget_root_window(), (unsigned long)gget_base_window(),
                 width, height);
    return std::fclose(f) == 0;
}

// A whole number in lo..hi, or false.
bool number(const char* text, int lo, int hi, int* value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    *value = (int)v;
    return true;
}

// The resources the tool takes as options.
bool is_option(const char* arg) {
    for (const char* name : {"-device", "-geometry", "-background", "-file_path"})
        if (std::strcmp(arg, name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    bool hold = false, events = false, gph = false, redraw = false;
    int frames = 0, pix_mode = -9999;
    const char* publish_file = nullptr;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "-hold") == 0) {
            hold = true;
        } else if (std::strcmp(argv[i], "--gph") == 0) {
            gph = true;
        } else if (std::strcmp(argv[i], "--events") == 0) {
            events = true;
        } else if (std::strcmp(argv[i], "--redraw") == 0) {
            redraw = true;
        } else if (more && std::strcmp(argv[i], "--frames") == 0 && number(argv[i + 1], 1, G_MAX_FRAMES, &frames)) {
            i++;
        } else if (more && std::strcmp(argv[i], "--pix-mode") == 0 && number(argv[i + 1], 0, 9, &pix_mode)) {
            i++;
        } else if (more && std::strcmp(argv[i], "--publish") == 0) {
            publish_file = argv[++i];
        } else if (more && is_option(argv[i])) {
            RES_put(argv[i] + 1, argv[i + 1]);
            i++;
        } else {
            return tool::usage("usage: gks_draw [-device text] [-geometry text] [-background text] [-file_path dir] "
                               "[-hold] [--gph] [--frames N] [--events] [--publish file] [--pix-mode N] "
                               "[--redraw]\n",
                               tool::asks_help(argv[i]));
        }
    }
    if (gph) {
        Gint ws_id = 0;
        Gws_type ws_type = 0;
        Glim margins = {0, 0, 0, 0};
        GPH_setup(&ws_id, &ws_type, 0, &margins);
        draw();
        std::printf("drawn\n");
        std::fflush(stdout);
        if (hold) GPH_hold(ws_id);
        GPH_end(ws_id);
        return 0;
    }
    const char* conn = nullptr;
    int type = DEV_DISPLAY;
    if (RES_getval("device", (char*)&conn, CV_device) == 1) type = FLAG_get(FL_ws_type);
    if (gopen_gks(nullptr, 0) != 0) {
        std::fprintf(stderr, "gks_draw: unable to open the kernel\n");
        return 4;
    }
    if (pix_mode != -9999) gset_pix_mode(pix_mode);
    if (gopen_ws(1, conn, type) != 0) {
        std::fprintf(stderr, "gks_draw: unable to open the workstation\n");
        return 4;
    }
    if (redraw) gset_redraw(1);
    if (publish_file != nullptr && !publish(publish_file)) {
        std::fprintf(stderr, "gks_draw: unable to write the window-id file %s\n", publish_file);
        gclose_ws(1);
        return 4;
    }
    if (frames > 0) {
        for (int i = 0; i < frames; i++) {
            if (gcreate_frame(i) != i) {
                std::fprintf(stderr, "gks_draw: unable to create frame %d\n", i);
                gclose_ws(1);
                return 4;
            }
            gselect_frame(i);
            draw();
            mark_frame(i);
            gdisplay_frame(i);
        }
        gsync();
    } else {
        draw();
    }
    std::printf("drawn\n");
    if (events) {
        std::printf("window %lu\n", (unsigned long)gget_root_window());
        gset_mouse_callback(print_event);
    }
    if (redraw) {
        events_shown = events;
        gset_mouse_callback(redraw_event);
    }
    std::fflush(stdout);
    if (hold) ghold(1);
    int st = gclose_ws(1);
    gclose_gks();
    if (st != 0) {
        std::fprintf(stderr, "gks_draw: the picture could not be written\n");
        return 4;
    }
    return 0;
}
