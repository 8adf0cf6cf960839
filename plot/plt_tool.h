// The plot layer: the frame of every plot (open, reset, panels, close),
// the plot parameters, image dumps of finished frames, and the window
// callbacks of a finished plot (location and values, zoom, resize,
// refresh).
#ifndef ZOR_PLT_TOOL_H
#define ZOR_PLT_TOOL_H

#include <functional>

#include "graphics.h"
#include "foundation.h"

// Dump kinds.
#define PLT_DUMP_NONE 0
#define PLT_DUMP_XWD 1
#define PLT_DUMP_GIF 2
#define PLT_DUMP_IMG 3
#define PLT_DUMP_PNG 4
// Longest dump name (the terminator not counted).
#define PLT_DUMP_NAME_LEN 159

// First picture of a driver run: 0, or -1 (nothing opened) when plotting is
// off (draw switch 12 is 0 or flag 11 is 99).
int PLT_open(float aspect);
// Next picture on the open device: 0, or -1 when plotting is off.
int PLT_reset(float aspect);
// Next panel of a multi-panel page (aspect 0: the current area's). 0.
int PLT_panel(float aspect);
// End of a driver run: 0, or -1 when the plot type code is 99. In batch
// mode the process first detaches (status 1 when that fails).
int PLT_close();
[[noreturn]] void PLT_exit(int val);
// Hands a formatted message (at most 79 characters) to the workstation. 0.
int PLT_mess(const char* mess, ...) __attribute__((format(printf, 1, 2)));
int PLT_border(int val);
int PLT_get_border();
int PLT_set_view_offset(float offset);
int PLT_set_view_offsets(float xn, float xx, float yn, float yx);
float PLT_get_view_offset();
int PLT_get_view_offsets(Glim* view);
int PLT_get_view(Glim* view);
int PLT_get_work_type();
int PLT_get_full_lab();
int PLT_set_bar(int val);
// Claims the colour bar: 1 for the first call after PLT_set_bar(0) while a
// colour bar is on, else 0.
int PLT_bar();
// Asks for a dump of its kind and name (empty: "zor.gif", "zor.png" or
// "zor.xwd") besides those asked for before (the same one twice is one);
// a name longer than 159 characters, or one that a dump of another kind
// has, is refused with a warning and the output status (-1). 0.
int PLT_set_dump(int type, const char* filename);
// The dump asked for last: its kind (PLT_DUMP_NONE: none), and its name
// into filename.
int PLT_get_dump(char* filename);
// Writes the image files of every dump asked for of frame (-4 every
// animation frame): 0, or -1 without a dump kind.
int PLT_dump(int frame);
// Panel layout "SXxSY+OX+OY" (a grid of panels when SX is above 1). 0.
int PLT_panel_decode(const char* str);
// Applies the resource "plot_param" (and the dump items of "out_file"). 0.
int PLT_param_decode();

// What the contour layer above lends to the plot layer, registered when
// the library starts (ZOR_init, contour/cont_hooks.cpp): the reader of its
// own words of "plot_param" (true when the word was one of them), and
// whether a colour bar and a reference vector are on (above 0), which take
// the lower corners. Until then no word is read there and neither is on,
// each with an error message. 0.
struct PltContourHooks {
    bool (*param_word)(const char* item);
    int (*bar)();
    int (*ref_vector)();
};
int PLT_set_contour_hooks(const PltContourHooks& hooks);
// Whether the contour layer has a colour bar or a reference vector on
// (above 0; -1 with an error message before it registered).
int PLT_contour_bar();
int PLT_contour_ref_vector();

// What the colour-filled areas of the picture cover, so that values and
// marks drawn over them can stand out. A new picture or frame (PLT_open,
// PLT_reset, or the driver at each frame) forgets them (0).
int PLT_cover_clear();
// Lays a solid fill of colour `color` (world points of the current
// transformation) into the cover. 0.
int PLT_cover_fill(int num_pt, const Gpt* pts, int color);
// The distinct colours under a box of the current transformation's world
// (-1 where nothing is filled), at most `max` of them; 0 when the picture
// has no fill.
int PLT_cover_colors(const Glim* box, int* colors, int max);
// Room that something drawn later in the picture takes (a station's
// values, barbs and symbols), a box of the current transformation's world,
// so that what is drawn before it under another transformation (the labels
// of an analysis) can keep off it; forgotten with the cover. 0.
int PLT_keep_clear(const Glim* box);
// 1 when a box of the current transformation's world meets room kept
// clear in the picture; else 0.
int PLT_meets_kept(const Glim* box);
// The box of a figure that the picture draws later (a station's value or
// text), in the current transformation's world: lines drawn while
// PLT_keep_off_figures is on stop a little short of it, on every device.
// Forgotten with the cover. 0.
int PLT_keep_figure(const Glim* box);
// From now on polylines (PLT_KEEP_LINES), and fill areas too
// (PLT_KEEP_FILLS), leave out their parts on and around the figures kept
// so far; 0 draws them whole again. 0, or -1 when the kernel refuses.
enum { PLT_KEEP_LINES = 1, PLT_KEEP_FILLS = 2 };
int PLT_keep_off_figures(int what);
// The colour in which something of colour `color` covering `box` stands
// out from the fills under it (and the background beside them and past
// the edge of the current viewport): `color`
// where its contrast against all of them suffices, else black or white,
// whichever contrasts more. Where neither suffices (light and dark bands
// under one box), `*halo` (when not NULL) receives the colour of an
// outline to draw around the strokes first, white around black and black
// around white; else -1. Where nothing is filled under the box (or the
// picture has none), the colour readable on the background
// (CLR_readable). A page that prints the fills in grays and the strokes in
// a black pen (a gray PostScript page) is judged by the grays it prints,
// its white pen standing for white.
int PLT_stand_out(int color, const Glim* box, int* halo = nullptr);
// Draws `draw` so that it stands out from what lies under `box`: in the
// colour of PLT_stand_out for `color` (lines, markers, texts and solid
// fills alike), first widened in the outline colour where one is needed.
// The caller's colours and widths are set back afterwards. 0.
int PLT_draw_standing_out(int color, const Glim* box, const std::function<void()>& draw);
// How PLT_draw_standing_out_as draws. PLT_OWN_COLOUR: `color` is one the
// user chose, kept over the fills wherever it stands out from them, as on
// the background alone, and where it does not the strokes get the outline
// that sets them apart (black around a light colour, white around a dark
// one) instead of another colour. PLT_OUTLINED: drawn over other strokes,
// the strokes get an outline that parts them from those: in the colour of
// the one band or the background under them (the other strokes seem cut
// around them), else black around a light colour and white around a dark
// one. Either or both; 0 is PLT_draw_standing_out. With PLT_OUTLINE_ONLY
// only the outline is drawn (nothing where there is none), with
// PLT_NO_OUTLINE only the strokes, in the colour chosen with the outline:
// a caller that draws other figures between the two parts a text from the
// background without hiding those figures under its outline.
enum { PLT_OWN_COLOUR = 1, PLT_OUTLINED = 2, PLT_OUTLINE_ONLY = 4, PLT_NO_OUTLINE = 8 };
int PLT_draw_standing_out_as(int color, const Glim* box, int how, const std::function<void()>& draw);
// The two halves of PLT_draw_standing_out_as: the colour that something
// of colour `color` covering `box` is drawn in with `how`, its outline's
// colour in `*halo` (-1 none); and the drawing in colour `use` with that
// outline (`how` as above), the caller's colours set back afterwards. A
// caller that draws an outline and its strokes apart chooses once. 0.
int PLT_standing_out_colour(int color, const Glim* box, int how, int* halo);
int PLT_draw_in(int color, int use, int halo, int how, const std::function<void()>& draw);
// 1 when the background of the picture is dark (black on the window), 0
// when it is light (white on paper).
int PLT_background_dark();

// Window callbacks.
int PLT_set_callback(void (*func)(int, char*, float, float));
int PLT_set_zoom_func(int (*func)(Domain*));
int PLT_set_resize_func(int (*func)(Domain*));
int PLT_set_refresh_func(int sec, int (*func)(Domain*));
int PLT_set_zoom(int val);
int PLT_get_zoom();
// "v-Alt": the position under the pointer at level 8. 0.
int PLT_print_location(const char* event, float x, float y);
// "v-Alt": position, nearest station and the plotted values; "e-Alt":
// edits the grid value of the one variable. 0.
int PLT_print_values(const char* event, float x, float y);
// Rubber-band zoom ("B1-P-Shft" then "B1-R"), "u-Alt" back to the domain
// before the first zoom, "r-Alt" replot: 0, or -1 for an empty box or a
// box centre off the earth.
int PLT_plot_zoom(const char* event, float x, float y);
// "size": replots the current domain with the resize function. 0.
int PLT_plot_resize(const char* event, float x, float y);
void PLT_plot_refresh();

// Applies the resource "label" and draws every label of the label table
// (variables/plt_labl.h) around the plot area: 0, or -1 (border only) when
// there is no room below the area.
int PLT_labels();

// Captures the drawing and writes it as a plain own image file, with the
// plot domain (fitted to the window's pixels) when the plot fills the
// window, and the frame's corner labels as its description and date. 1
// done, 0 failure.
int IMG_dump(const char* filename);

#endif
