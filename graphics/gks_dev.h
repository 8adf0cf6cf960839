// The workstation interface inside the kernel: one table of operations per
// device kind. A primitive or attribute setter does its common work once
// (checks, bounding-box test, display-list record, stored value) and then
// calls the operation of the back end that the device type names at that
// moment; an operation left null does nothing on that device.
#ifndef ZOR_GKS_DEV_H
#define ZOR_GKS_DEV_H

#include "graphics.h"

struct GKS_ws;

struct GKS_dev {
    int type;           // the device type (`win_type`) served
    int init_kind;      // kind of re-initialisation after the open (ginit_plot)
    bool records;       // primitives and setters record display-list objects
    bool print_colors;  // draws the print colours 500..508 itself (else they become 1)
    bool pages;         // keeps no frames: a new frame is a new page or picture (clear)
    // The user works with the picture (the program's own window): its
    // events are handled, and it can be zoomed and animated.
    bool interactive;

    // Device part of gopen_ws with the connection items; 0, or -1 after a
    // message.
    int (*open)(int argc, char** argv);
    // Device part of gclose_ws.
    int (*close)();
    // gclear_ws: start a new picture. The file devices begin it (a new
    // page, file or picture) with the next drawing, and only when the
    // current one holds any.
    int (*clear)();
    // ghold: wait for the user.
    int (*hold)();
    // The device's part of ginit_plot with re-initialisation kind `kind`,
    // after the attribute modules'.
    int (*reinit)(int kind);
    // The last step of gopen_ws, after the attributes, background and
    // fonts are set up.
    int (*ready)();
    // gset_xsize gave the drawing area a new size.
    int (*resize)(int width, int height);

    // Primitives in world coordinates of the current transformation.
    int (*polyline)(int num_pt, const Gpt* pts);
    int (*fill_area)(int num_pt, const Gpt* pts);
    int (*clear_region)(const Glim* lim);

    // Attributes, given after they were checked and stored.
    int (*line_color)(int ind);
    int (*line_width)(float width);
    int (*line_type)(int type);
    int (*fill_color)(int ind);
    int (*fill_style)(int style);
    int (*fill_index)(int ind);

    // Colour index `ind` has new intensities in the table: give it its
    // device colour. Returns the pixel (or what galloc_colr returns there).
    int (*alloc_color)(int ind);
    // Colour index `ind` changed: attributes drawn in it follow at once.
    int (*recolor)(int ind);
    // The device colour that index `ind` already has (what galloc_colr
    // returns when the table is full and the nearest colour is taken);
    // null: 1.
    int (*color_value)(int ind);
    // The background colour, from its text (NULL: the default).
    int (*background)(const char* text, bool keep_picture);

    // Clipping of the current viewport changed.
    int (*clip)();
    // The current viewport as a rectangle in device units.
    int (*viewport)(Grectangle* rect);

    // An image (cell array) placed at x, y in the viewport as gload_image
    // says.
    int (*image)(IMG_report* image, int x, int y);
    // The same with the pixels of the background colour left out
    // (goverlay_image).
    int (*overlay_image)(IMG_report* image, const char* background, int x, int y);

    // gmessage: a message text into the picture.
    int (*message)(const char* text);
    // Text (gks_text.cpp works out the strokes). Device set-up of one
    // stroke text at world point (x, y): comment, width, colour, solid.
    int (*text_begin)(float x, float y, const char* text);
    // The strokes of one character as world points; up[i] is nonzero where
    // point i starts a new stroke (pen up). The device draws each stroke as
    // connected lines, at most 30 points at a time (a longer stroke goes on
    // from its last point).
    int (*text_char)(int npt, const Gpt* pts, const unsigned char* up);
    // The text in the loaded server font at world point (x, y), aligned,
    // with its drop shadow (X devices).
    int (*server_text)(float x, float y, const char* text);
    // Shadow copies of stroke text and markers are drawn in black (on 1)
    // and the attribute's own colour comes back (on 0).
    int (*text_shadow)(int on);
    int (*text_color)(int ind);
    int (*text_width)(float width);

    // Markers (gks_mark.cpp works out the shapes in device units). Device
    // units of marker size 1: 10 pixels, 7.2 points, 101.5 plotter units.
    float marker_unit;
    // Device set-up of a polymarker of num_pt points.
    int (*marker_begin)(int num_pt);
    // Device centre of a marker at world point (x, y).
    int (*marker_center)(float x, float y, float* cx, float* cy);
    // One stroke list of a marker in device units.
    int (*marker_stroke)(int npt, const Gpt* pts);
    int (*marker_shadow)(int on);
    int (*marker_color)(int ind);
    int (*marker_width)(float width);

    // A line, text or marker width of 0 is taken as 1.
    bool zero_width_is_one;

    // A device that keeps the calls as records of its own (text
    // metafile): every call that the display list would record as an
    // object (code, values and data of gks_obj.h) comes here instead.
    int (*record)(int code, int values, const void* data);

    // A workstation of this back end with its private state at its
    // start values, and its release; null: a workstation without state
    // of its own.
    GKS_ws* (*create)();
    void (*destroy)(GKS_ws* ws);

    // 1 when lines, markers and texts are drawn in their colours, 0 when
    // all in one (black); null: in their colours.
    int (*stroke_colours)();

    // The gray (0 black .. 1 white) the page prints colour index `ind` in
    // as a solid fill (`fill` 1, -1 the paper) or as a line, marker or
    // text (`fill` 0); -1 where it prints the colour itself. Null: every
    // colour is drawn as it is.
    float (*printed_gray)(int ind, int fill);
};

// A workstation: the operations of its back end first, then its device
// kind. A back end with state of its own derives its record from this one
// and makes it in its `create`; its operations find it as the current
// workstation.
//
// Each workstation keeps its own normalisation and workstation
// transformations (`tran`, made by gks_ws_create): a copy of the picture
// into a file sets up the transformations of its drawing area on its own
// workstation, and the window's are as they were when it is current again.
// A workstation without them (the one current when none is open) uses the
// kernel's idle set.
struct GKS_tran;
struct GKS_ws {
    const GKS_dev* dev;
    int type;
    GKS_tran* tran = nullptr;
};
// A set of transformations at the start state (unit squares,
// transformation 0, a 640 x 512 device), and its release (gks_tran.cpp).
GKS_tran* gks_tran_create();
void gks_tran_destroy(GKS_tran* tran);

// Makes a workstation of device kind `type` (not yet opened); NULL for a
// kind without a back end. Release it with gks_ws_destroy.
GKS_ws* gks_ws_create(int type);
void gks_ws_destroy(GKS_ws* ws);
// The current workstation, which the primitives and setters draw on; a
// workstation without operations when none is open.
GKS_ws* gks_ws();
// Makes `ws` the current workstation (NULL: none) and returns the one
// that was. A copy of the picture into a file draws on a workstation of
// its own this way and hands the window back afterwards.
GKS_ws* gks_ws_select(GKS_ws* ws);
// The current workstation as the record of back end `dev`, or NULL when it
// belongs to another back end.
template <class W>
W* gks_ws_as(const GKS_dev& dev) {
    GKS_ws* ws = gks_ws();
    return ws->dev == &dev ? static_cast<W*>(ws) : nullptr;
}

// The back end of the current workstation (gks_ws.cpp, which also holds
// the registry of the back ends).
const GKS_dev* gks_dev();

// The drawing area of the workstation in device units: the whole surface
// (root), the part drawn on (win) and the part's offset in it. The kernel
// keeps it; the back ends' opens fill it.
struct GKS_area {
    int root_width, root_height;
    int win_width, win_height;
    int win_x, win_y;
};
GKS_area& gks_area();

// Back ends of the X window devices (gks_x11.cpp).
extern const GKS_dev gks_dev_own_window;
extern const GKS_dev gks_dev_foreign_window;

// Back end of PostScript and EPS output (gks_ps.cpp).
extern const GKS_dev gks_dev_postscript;

// Back end of HPGL and PCL output (gks_hpgl.cpp).
extern const GKS_dev gks_dev_hpgl;

// Back end of the text metafile and CGM (gks_meta.cpp).
extern const GKS_dev gks_dev_metafile;

// X colour allocation of the X back ends (gks_colr.cpp). The own window
// may have a colormap of its own (made at its open).
int gx_alloc_colr(int ind);
int gx_recolor(int ind);
int gx_color_value(int ind);
int gx_background(const char* text, bool keep_picture);
int gx_own_colormap();

// The viewport rectangle: in pixels on the X devices, in points or
// plotter units on paper (gks_tran.cpp).
int gx_viewport(Grectangle* rect);
int gpaper_viewport(Grectangle* rect);

// Images on the X devices (gks_img.cpp).
int gx_image(IMG_report* image, int x, int y);
int gx_overlay_image(IMG_report* image, const char* background, int x, int y);

// Colours of the paper devices (gks_colr.cpp): an index without a colour
// counts as defined once it has one; the background is the paper's
// colour, given by its intensities.
int gpaper_alloc_colr(int ind);
int gpaper_background(float red, float green, float blue);

// Checks the colour index `*ind` that an attribute setter named `func`
// was given: a valid index, print colours turned into 1 where the device
// does not draw them, and a colour assigned. 0, or -1 after a message
// (gks_colr.cpp).
int gcheck_attr_colr(const char* func, int* ind);

// Largest line width, marker size and marker width the kernel takes: far
// past any picture (a marker of this size is 10000 pixels across), and
// small enough that every device's own units of it stay within the
// integers it writes them as.
constexpr float G_MAX_SIZE = 1000;
// A width or size that can be set: a finite number from 0 to G_MAX_SIZE.
inline bool gsize_fits(float v) { return v >= 0 && v <= G_MAX_SIZE; }
// A factor that may also be negative (the spacing of text): a finite
// number no further than G_MAX_SIZE from 0.
inline bool gfactor_fits(float v) { return v >= -G_MAX_SIZE && v <= G_MAX_SIZE; }

// Text and marker operations of the X back ends (gks_text.cpp,
// gks_mark.cpp).
int gx_text_char(int npt, const Gpt* pts, const unsigned char* up);
int gx_server_text(float x, float y, const char* text);
int gx_text_shadow(int on);
int gx_text_color(int ind);
int gx_text_width(float width);
int gx_marker_center(float x, float y, float* cx, float* cy);
int gx_marker_stroke(int npt, const Gpt* pts);
int gx_marker_shadow(int on);
int gx_marker_color(int ind);
int gx_marker_width(float width);

// Foreground pixel of the X devices (gks_x11.cpp).
int gget_fore_colr();

#endif
