// Internals of the contour module shared by its source files, the reset of
// its state for tests and the recorder that takes the tracer's primitives
// in place of the kernel.
#ifndef ZOR_CONT_INTERNAL_H
#define ZOR_CONT_INTERNAL_H

#include "foundation.h"
#include "graphics.h"
#include "grid.h"
#include "plot.h"

#include <string>

constexpr int CONT_MAX_BANDS = 256;
constexpr int CONT_LABEL_LEN = 10;
constexpr int CONT_NUM_VARS = 60;
// Most levels a plot draws: the colour bar has a box for each, and each
// band a colour of its own.
constexpr int CONT_MOST_LEVELS = 200;

// The state of one contour plot (settings, levels, band table, tracer).
struct ContState {
    // Settings: the shared ones (type the contour plot type, intrvl and
    // base of the levels, min and max the cut-offs, scale the factor of
    // every text size, attrib the contour line attributes the tracer
    // builds) and the contour's own.
    PLT_attribs plot{Gattribs{}, ZOR_MISS_F, 1, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS};
    int dash = 0;
    float cbase = ZOR_MISS;
    float grid_min = ZOR_MISS, grid_max = ZOR_MISS;
    int label_skip = 2;
    int ext_radius = 2;
    int x_label_space = ZOR_MISS, y_label_space = ZOR_MISS;
    int over = 0;
    int rot_label = 0;
    int draw_grid = 0;
    int x_skip = 1, y_skip = 1;
    float x_off = 0, y_off = 0;
    char num_form[10] = "";
    char format[100] = "";
    int fill_pat = ZOR_MISS;
    int plt_bar = 0;
    float bar_min = ZOR_MISS, bar_max = ZOR_MISS;
    int max_line_fact = -2;
    int mapcon = 0;
    int color_fill_set = 0;
    // Per-variable memories.
    int cont_types[CONT_NUM_VARS] = {};
    float intrvls[CONT_NUM_VARS] = {};
    int dashs[CONT_NUM_VARS] = {};
    float bases[CONT_NUM_VARS] = {};
    // Levels and bands: one slot more than bands for the end marks.
    Gattribs fill_attrib[CONT_MAX_BANDS + 1] = {};
    int color_num = ZOR_MISS;
    // The band table as it was built, while its colours are spread over
    // more bands than it has (spread: true).
    Gattribs table_attrib[CONT_MAX_BANDS + 1] = {};
    int table_num = 0;
    bool spread = false;
    // The bands of the built-in colours that took a spare colour in place
    // of the background's.
    bool spared[CONT_MAX_BANDS + 1] = {};
    float cont_value[CONT_MAX_BANDS + 1] = {};
    char cont_label[CONT_MAX_BANDS + 1][CONT_LABEL_LEN] = {};
    int num_cont = 0;
    float conlo = ZOR_MISS, conhi = ZOR_MISS;
    int temp = 0;
    // Tracer.
    float* grdx = nullptr;
    float* grdy = nullptr;
    float x_min = ZOR_MISS, x_max = ZOR_MISS;
    float vert_size = 1;
    float offset = 0;
    int con_off = 0;
    // Colour bar.
    Glim bar_lim{0, 0, 0, 0};
    float bar_inc = 0;
    // Plot set-up.
    GRD_report* grd_ptr = nullptr;
    void (*callback)(int, char*, float, float) = nullptr;
    // The run of the module's own grid contour driver: the grid it draws,
    // for its zoom and resize re-entries and its window callback, and
    // whether the request's first set-up is made (re-entries restore it).
    GRD_report* driver_grid = nullptr;
    bool driver_set = false;
};

// The module's state: one object, whose address is known when the program
// is built, so that the files holding a reference to it need no start-up
// code.
namespace cont_detail {
extern ContState state;
}
constexpr ContState& cont_state() { return cont_detail::state; }
void CONT_reset_module();

// True when explicit levels are set.
bool cont_explicit();
// Band count, at least 1 (the default colours are taken when none is built).
int cont_band_count();
// The colours of the band table as it was built, before any spread.
int cont_table_count();
// The levels of interval *iv over the data from min to max, aligned to base
// (as cont_regular_levels); an interval that gives more than
// CONT_MOST_LEVELS levels is widened, with one warning naming the interval
// used, to the smallest step of the series 1, 2, 5 times a power of ten,
// not below it, that gives no more. False when none does.
bool cont_fit_levels(float max, float min, float base, double* iv, double* conlo, double* conhi, int* num);
// Gives every one of the plot's num_cont bands a colour of its own: with
// more bands than the band table has colours, the bands are spread over
// the table in its order (between two entries a colour on the way from
// one to the other), the lowest band on its first; with as many or fewer,
// the band base is moved, where the bands would run past the table's end
// and start again at its first, by as few bands as keep them in order.
void cont_fit_colours();
// Band index of regular level `lev` aligned to base `b`.
int cont_band_of(float lev, float b);
// Builds the line-label and fill-label attribute records.
void cont_label_attribs(Gattribs* line_lab, Gattribs* fill_lab);
// Rebuilds the contour line attributes from color_cont and the fill pattern.
void cont_line_attribs(Gattribs* attr);

// Largest and smallest value that is neither missing nor NaN or infinite;
// both -9999 when there is none; -1 without values.
int cont_maxmin(const GRD_report* grid, float* max, float* min);
// The automatic interval of a field from min to max whose levels are
// aligned to base (-9999: to 0): the smallest step of the series 1, 2, 5
// times a power of ten that covers the data in at most ten bands (fewer
// when the band table has fewer colours); a maximum lying on a level, such
// as a probability of 100, starts one band more.
float cont_auto_intrvl(float max, float min, float base);
// The regular levels of interval iv over the data from min to max, aligned
// to base (-9999: to 0): the lowest level, the level just above the data
// and the number of levels; false when the interval is too small for the
// range.
bool cont_regular_levels(float max, float min, float base, double iv, double* conlo, double* conhi, int* num);
// A level or data value printed for a label by set_num with format; values
// too small for its fixed decimals (fields in SI units of 1e-5 and below)
// are printed with their significant digits instead. A value within a
// millionth of unit of 0 is 0 (the crumbs of adding intervals up); unit 0
// takes values as they are.
void cont_num(char* text, const char* format, double v, double unit, int size);
// The place (the power of ten) of the last digit that texts of levels need
// to tell neighbouring levels apart and write them as they are: regular
// levels from `first` in steps of iv (0.5 gives -1, 0.005 gives -3, 20
// gives 1), or an explicit list of n levels. An interval (or a level) that
// needs more than three digits past its first gets one digit past the
// first of the step (a third: -2).
int cont_level_place(double first, double iv);
int cont_list_place(const float* levels, int n);
// The place of the current plot's levels; false when it has none.
bool cont_plot_place(int* place);
// A level, or a value shown beside the levels (a high or a low), written
// down to 10^place: fixed with -place decimals, in exponent form for values
// below 1e-4, from 1e7 up and for places below -6.
void cont_level_text(char* text, double v, int place, int size);
// A value of a corner label: fixed with `sig` significant digits and at
// least one decimal, and the decimals down to 10^place where more are
// needed; values below 1e-4 and from 1e7 up in exponent form with as many
// significant digits as reach 10^place (at least `sig`). A width of 5.
void cont_corner_num(char* text, double v, int place, int sig, int size);
// The place of the last digit that tells lo from hi (their difference's
// first digit); a large place when they are equal.
int cont_apart_place(double lo, double hi);
// The place of the last significant digit of an interval (within the
// precision of a float).
int cont_step_place(double iv);
// Projection whose wrap CONT_draw_lines applies (0: none).
void cont_set_draw_proj(int proj);
// The lower-left label of explicit levels.
std::string cont_levels_label();

// Recorder of the tracer: with one installed, CONT_draw_lines hands every
// segment (type 12) and polygon (type 15) to it with the band index instead
// of the kernel, and no attribute reaches the kernel. NULL restores drawing.
using CONT_record_fn = void (*)(int type, int num_pt, const Gpt* pts, int band);
void CONT_set_record(CONT_record_fn fn);
bool cont_recording();
// Hands a text position to the recorder: type 20 a line label (band: the
// level index), 21 "H", 22 "L", 30 a colour bar number (the box index).
void cont_record_text(int type, const Gpt* p, int k);

#endif
