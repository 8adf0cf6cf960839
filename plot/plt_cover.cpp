// What the colour-filled areas of the picture being drawn cover, and the
// colour that makes a value or mark drawn over them stand out.
//
// Every solid fill that a driver hands over (the bands of an analysis) is laid into a raster over the unit square of
// normalised device coordinates (one cell a little smaller than a pixel
// of a 1000-pixel window), each cell holding the colour filled there last.
// A value drawn later asks which colours lie under the box it covers; its
// own colour is kept when it stands out from all of them, else it is
// drawn in black or white, whichever stands out more, and where neither
// does (a value on the boundary of a dark and a light band) with an
// outline in the other one. A gray page is judged by what it prints: the
// bands in grays, every stroke in its black pen or its white one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>

#include "plot/plt_tool.h"
#include "plot/plt_tool_internal.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_keep.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/colors.h"

namespace {

constexpr int kCells = 1024;
// The contrast ratio a colour needs against what lies under it: the
// smallest one asked of large text and of graphical objects by the usual
// accessibility rules (1 is no contrast, 21 black on white).
constexpr double kMinContrast = CLR_MIN_CONTRAST;

// What each cell holds: 0 where nothing is filled, else the number of
// the colour filled there last, numbered in the order the colours come.
// A picture fills a few colours: a byte a cell is enough and touches half
// the memory of a 16-bit colour index. Past 255 colours the cells hold
// the colour index + 1 in 16 bits instead. The cells are taken zeroed
// from the system rather than cleared cell by cell: the rows no fill
// reaches are never touched. None while no fill is recorded in the
// picture.
//
// Each page of memory costs a fault at its first touch, which is dear on
// a virtual machine: where the system offers transparent huge pages the
// cells lie in one (mapped whole, aligned to one), so that the raster
// takes one fault instead of 256; else they come from calloc.
constexpr size_t kHugePage = size_t{2} << 20;
struct FreeCells {
    void* base = nullptr;  // the mapping that holds the cells; none: calloc's
    size_t length = 0;
    void operator()(void* p) const {
        if (base != nullptr)
            munmap(base, length);
        else
            std::free(p);
    }
};

// `bytes` of zeroed memory and the deleter that gives it back; null when
// there is none.
void* zeroed_cells(size_t bytes, FreeCells* free_cells) {
    *free_cells = FreeCells{};
#ifdef MADV_HUGEPAGE
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) {
        const auto at = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
        madvise(reinterpret_cast<void*>(at), length - kHugePage, MADV_HUGEPAGE);
        *free_cells = FreeCells{map, length};
        return reinterpret_cast<void*>(at);
    }
#endif
    return std::calloc(bytes, 1);
}
// A colour's components and its luminance, worked out once.
struct Luminance {
    float rgb[3];
    double value;
};

// The gap that lines keep around a figure, in its height.
constexpr float kFigureGap = 0.2f;

// The most colours told apart under one box.
constexpr int kUnder = 64;

struct Cover {
    std::unique_ptr<std::uint8_t[], FreeCells> narrow;
    std::unique_ptr<std::uint16_t[], FreeCells> wide;
    std::vector<int> colors;  // the colour of each number - 1, while narrow
    // The luminances of the colours compared lately, by their components.
    std::vector<Luminance> luminances;
    // Fills leave long runs of one mark along a row, a few to a row. The
    // columns where the runs of each row that is ready begin (the first
    // one 0), so that the colours under a box are gathered a run at a time
    // rather than a cell at a time: row r's are run_starts[row_first[r]]
    // on, row_runs[r] of them. A row is made ready when a box first asks
    // for it (its starts added at the end) and unready (-1) by a fill
    // across it; the starts are gathered anew when they have grown to
    // several times the cells.
    std::vector<std::uint16_t> run_starts;
    std::vector<std::int32_t> row_first;
    std::vector<std::uint16_t> row_runs;
    int background = -1;  // the index last found of the background's colour
    // The box asked for last and the colours found under it, kept for one
    // more asking (none: 0).
    Glim last_box{};
    int last_n = 0;
    int last_under[kUnder] = {};
    // The indices of black and white in the colour table (-2: not yet
    // looked up; -1: none).
    int black = -2, white = -2;
    // The index of the print colour white (-2: not yet looked up).
    int print_white = -2;
    // Room kept clear for what the picture draws later (the stations'
    // values and symbols), in normalised device coordinates.
    std::vector<Glim> kept;
    // The boxes of the figures among them (the stations' values and
    // texts), which lines keep off.
    std::vector<Glim> figures;
};
constinit Cover cover;

constexpr size_t kCellCount = static_cast<size_t>(kCells) * kCells;
constexpr size_t kNarrowColors = 255;

bool have_cells() { return cover.narrow || cover.wide; }

// The value that marks cells of `color`, making room for it; 0 when there
// is no memory for the cells.
int mark_of(int color) {
    if (cover.wide) return color + 1;
    for (size_t k = 0; k < cover.colors.size(); k++)
        if (cover.colors[k] == color) return static_cast<int>(k) + 1;
    if (!cover.narrow) {
        FreeCells free_cells;
        void* cells = zeroed_cells(kCellCount, &free_cells);
        cover.narrow = std::unique_ptr<std::uint8_t[], FreeCells>(static_cast<std::uint8_t*>(cells), free_cells);
        if (!cover.narrow) return 0;
    }
    if (cover.colors.size() < kNarrowColors) {
        cover.colors.push_back(color);
        return static_cast<int>(cover.colors.size());
    }
    // One colour too many for a byte: every cell in 16 bits from now on.
    FreeCells free_cells;
    void* cells = zeroed_cells(kCellCount * sizeof(std::uint16_t), &free_cells);
    cover.wide = std::unique_ptr<std::uint16_t[], FreeCells>(static_cast<std::uint16_t*>(cells), free_cells);
    if (!cover.wide) return 0;
    for (size_t i = 0; i < kCellCount; i++)
        if (cover.narrow[i] != 0) cover.wide[i] = static_cast<std::uint16_t>(cover.colors[cover.narrow[i] - 1] + 1);
    cover.narrow.reset();
    cover.colors.clear();
    return color + 1;
}

// The colour of a cell's mark; -1 where nothing is filled.
int color_of(int mark) {
    if (mark == 0) return -1;
    return cover.wide ? mark - 1 : cover.colors[static_cast<size_t>(mark) - 1];
}

// A cell number made from a coordinate, held to -1 .. kCells + 1 (one
// beyond either edge, which the callers cut to the viewport) before it
// becomes an int: a fill or box far off the picture, or one of a size
// past what an int counts, lies beyond the edge it is past. NaN, which
// the callers refuse before, counts as below the first cell.
int held_cell(double cell) {
    if (!(cell > -1)) return -1;
    if (cell > kCells + 1) return kCells + 1;
    return static_cast<int>(cell);
}

int cell_of(double ndc) { return held_cell(std::floor(ndc * kCells)); }

// The first cell whose centre lies at or past `ndc`.
int centre_from(double ndc) { return held_cell(std::ceil(ndc * kCells - 0.5)); }

// The cells of the current transformation's viewport: fills and the
// things drawn over them are cut at it.
void viewport_cells(int* c0, int* c1, int* r0, int* r1) {
    *c0 = *r0 = 0;
    *c1 = *r1 = kCells - 1;
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    Gtran t;
    if (ginq_norm_tran(tran, nullptr, &t) != 0) return;
    *c0 = std::max(*c0, cell_of(t.vp.x_min));
    *c1 = std::min(*c1, cell_of(t.vp.x_max));
    *r0 = std::max(*r0, cell_of(t.vp.y_min));
    *r1 = std::min(*r1, cell_of(t.vp.y_max));
}

// Adds the columns where the runs of a row of cells begin: eight bytes
// compared at once with the eight before them by one column, the columns
// looked at one by one only where they differ.
template <typename Cell>
void add_runs(const Cell* row, std::vector<std::uint16_t>* starts) {
    starts->push_back(0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(row);
    constexpr int kStep = 8 / static_cast<int>(sizeof(Cell));
    int c = 1;
    for (; c + kStep <= kCells; c += kStep) {
        std::uint64_t here, before;
        std::memcpy(&here, bytes + c * sizeof(Cell), 8);
        std::memcpy(&before, bytes + (c - 1) * sizeof(Cell), 8);
        if (here == before) continue;
        for (int k = c; k < c + kStep; k++)
            if (row[k] != row[k - 1]) starts->push_back(static_cast<std::uint16_t>(k));
    }
    for (; c < kCells; c++)
        if (row[c] != row[c - 1]) starts->push_back(static_cast<std::uint16_t>(c));
}

// The columns where the runs of row r begin, made ready when needed, and
// their number.
const std::uint16_t* runs_of(int r, int* n) {
    if (cover.row_first.empty()) {
        cover.row_first.assign(kCells, -1);
        cover.row_runs.assign(kCells, 0);
    }
    const size_t row = static_cast<size_t>(r);
    if (cover.row_first[row] < 0) {
        if (cover.run_starts.size() > 8 * kCellCount / 64) {
            // Rows made again and again by fills between boxes: start over.
            cover.run_starts.clear();
            std::fill(cover.row_first.begin(), cover.row_first.end(), -1);
        }
        const size_t first = cover.run_starts.size();
        const size_t at = row * kCells;
        if (cover.wide)
            add_runs(cover.wide.get() + at, &cover.run_starts);
        else
            add_runs(cover.narrow.get() + at, &cover.run_starts);
        cover.row_first[row] = static_cast<std::int32_t>(first);
        cover.row_runs[row] = static_cast<std::uint16_t>(cover.run_starts.size() - first);
    }
    *n = cover.row_runs[row];
    return cover.run_starts.data() + cover.row_first[row];
}

// The luminances kept at most.
constexpr size_t kLuminances = 64;

// The indices of black and white, looked up once a picture.
int black_index() {
    if (cover.black == -2) cover.black = CLR_get_ind("black");
    return cover.black;
}
int white_index() {
    if (cover.white == -2) cover.white = CLR_get_ind("white");
    return cover.white;
}

// Relative luminance of colour index `ind` (sRGB components).
double luminance(int ind) {
    float c[3] = {0, 0, 0};
    gget_color_rgb(ind, &c[0], &c[1], &c[2]);
    for (const Luminance& k : cover.luminances)
        if (k.rgb[0] == c[0] && k.rgb[1] == c[1] && k.rgb[2] == c[2]) return k.value;
    const double value = CLR_luminance(c[0], c[1], c[2]);
    if (cover.luminances.size() < kLuminances) cover.luminances.push_back({{c[0], c[1], c[2]}, value});
    return value;
}

// The luminance that colour index `ind` is seen in as a solid fill (-1:
// the background) or as a stroke: a page that prints in grays (a gray
// PostScript page) shows the gray it prints, any other device the colour.
double seen_luminance(int ind, bool fill) {
    const float gray = gget_printed_gray(ind, fill ? 1 : 0);
    if (gray < 0) return luminance(ind);
    return CLR_luminance(gray, gray, gray);
}

// Whether the page prints in grays.
bool printed_in_grays() { return gget_printed_gray(-1, 1) >= 0; }

// The white pen of a page that prints its strokes in one black pen and
// has a white one beside it (a gray PostScript page); else -1.
int print_white_pen() {
    if (!printed_in_grays()) return -1;
    if (cover.print_white == -2) cover.print_white = CLR_get_ind("pwht");
    const int pen = cover.print_white;
    return pen >= 0 && gget_printed_gray(pen, 0) == 1 ? pen : -1;
}

// The white that strokes can take: such a page's white pen, else the
// colour table's white (-1 where it has none).
int white_pen() {
    const int pen = print_white_pen();
    return pen >= 0 ? pen : white_index();
}

// Whether strokes can get an outline in another pen than their own: on a
// device that draws them in their colours, and on a page with a white pen
// beside its black one.
bool outline_pens() { return gget_stroke_colours() != 0 || print_white_pen() >= 0; }

double contrast(double la, double lb) { return CLR_contrast(la, lb); }

// The smallest contrast of strokes of colour index `ind` against the `n`
// colours under, given by their luminances.
double least_contrast(int ind, const double* under, int n) {
    double least = 21;
    double l = seen_luminance(ind, false);
    for (int k = 0; k < n; k++) least = std::min(least, contrast(l, under[k]));
    return least;
}

// The colours that lie about `box` (room for kUnder): the bands, and the
// background (-1) where none is filled; the background alone in a picture
// without fills. Their number.
int colours_under(const Glim* box, int* under) {
    // The same box asked again (the colour, then the outline of one text)
    // takes the colours found for it.
    if (box != nullptr && cover.last_n > 0 && std::memcmp(box, &cover.last_box, sizeof *box) == 0) {
        const int n = cover.last_n;
        std::copy(cover.last_under, cover.last_under + n, under);
        cover.last_n = 0;
        return n;
    }
    // The strokes' neighbourhood: the box a little larger all round.
    Glim near{};
    if (box != nullptr) {
        const float pad = 0.15f * std::min(std::fabs(box->x_max - box->x_min), std::fabs(box->y_max - box->y_min));
        near.x_min = std::min(box->x_min, box->x_max) - pad;
        near.x_max = std::max(box->x_min, box->x_max) + pad;
        near.y_min = std::min(box->y_min, box->y_max) - pad;
        near.y_max = std::max(box->y_min, box->y_max) + pad;
    }
    int n = have_cells() && box != nullptr ? PLT_cover_colors(&near, under, kUnder) : 0;
    if (n == 0) {
        under[0] = -1;
        n = 1;
    }
    if (box != nullptr) {
        cover.last_box = *box;
        cover.last_n = n;
        std::copy(under, under + n, cover.last_under);
    }
    return n;
}

// The luminances of the colours about `box` (room for kUnder); their
// number. `*bands` tells whether a band is among them.
int luminances_under(const Glim* box, double* lum, bool* bands) {
    int under[kUnder];
    const int n = colours_under(box, under);
    *bands = false;
    for (int k = 0; k < n; k++) {
        lum[k] = seen_luminance(under[k] < 0 ? -1 : under[k], true);
        *bands = *bands || under[k] >= 0;
    }
    return n;
}

// The outline that sets strokes of colour `color` apart from anything
// around them: black around a light colour, white around a dark one (on a
// gray page around what it prints them in); -1 on a device that draws
// every stroke in one pen, which has no outline to give.
int outline_for(int color) {
    const int black = black_index(), white = white_pen();
    if (black < 0 || white < 0 || !outline_pens()) return -1;
    const double l = seen_luminance(color, false);
    return contrast(seen_luminance(black, false), l) >= contrast(seen_luminance(white, false), l) ? black : white;
}

// A colour index of the background's own colour; -1 where the colour
// table has none.
int background_index() {
    float bg[3] = {0, 0, 0};
    gget_color_rgb(-1, &bg[0], &bg[1], &bg[2]);
    if (cover.background >= 0) {
        float c[3] = {-1, -1, -1};
        gget_color_rgb(cover.background, &c[0], &c[1], &c[2]);
        if (c[0] == bg[0] && c[1] == bg[1] && c[2] == bg[2]) return cover.background;
    }
    cover.background = -1;
    for (int ind = 0; ind < G_BACK_COLR; ind++) {
        if (gget_color_ind(ind) == -1) continue;
        float c[3] = {-1, -1, -1};
        gget_color_rgb(ind, &c[0], &c[1], &c[2]);
        if (c[0] == bg[0] && c[1] == bg[1] && c[2] == bg[2]) {
            cover.background = ind;
            break;
        }
    }
    return cover.background;
}

// The outline that parts strokes of colour `color` covering `box` from
// other strokes they cross, drawn before them: the colour of the one band
// under the box where the strokes stand out from it, so that the other
// strokes seem cut around them; else black or white, whichever blends
// better with what lies under the box (white on paper, black on a dark
// window) while the strokes stand out from it. -1 on a device that draws
// every stroke in one pen.
int parting_outline(int color, const Glim* box) {
    // A gray page has no pen in the gray of a band or of the paper.
    if (printed_in_grays()) return -1;
    const int fallback = outline_for(color);
    if (fallback < 0) return -1;
    int under[kUnder];
    if (colours_under(box, under) != 1) return fallback;
    const int ind = under[0] >= 0 ? under[0] : background_index();
    if (ind < 0 || contrast(luminance(ind), luminance(color)) < kMinContrast) return fallback;
    return ind;
}

// A colour the user chose for something covering `box`: kept wherever it
// stands out from what lies under the box, as on the background alone;
// where it does not over bands, `*halo` receives the outline that sets it
// apart. Where nothing is filled under the box, the colour made readable
// on the background (CLR_readable).
int own_colour(int color, const Glim* box, int* halo) {
    *halo = -1;
    if (color < 0) return color;
    // A gray page prints the user's colour in its black pen like any
    // other: its pens are chosen as for everything else over the bands.
    if (printed_in_grays()) return PLT_stand_out(color, box, halo);
    double lum[kUnder];
    bool bands = false;
    const int n = luminances_under(box, lum, &bands);
    if (least_contrast(color, lum, n) >= kMinContrast) return color;
    if (!bands) return CLR_readable(color);
    *halo = outline_for(color);
    return color;
}

}  // namespace

void PLT_reset_cover() { cover = Cover{}; }
ZOR_RESET_REGISTER(514, PLT_reset_cover)

int PLT_cover_clear() {
    cover = Cover{};
    // The figures kept off are forgotten with it.
    if (gget_keep_out() > 0) gset_keep_out(0, nullptr, 0);
    return 0;
}

int PLT_cover_fill(int num_pt, const Gpt* pts, int color) {
    if (num_pt < 3 || pts == nullptr || color < 0 || color > 65534) return 0;
    std::vector<double> x(num_pt), y(num_pt);
    double ymin = INFINITY, ymax = -INFINITY;
    for (int i = 0; i < num_pt; i++) {
        x[i] = xW_NDC(pts[i].x);
        y[i] = yW_NDC(pts[i].y);
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return 0;
        ymin = std::min(ymin, y[i]);
        ymax = std::max(ymax, y[i]);
    }
    int c0, c1, r0, r1;
    viewport_cells(&c0, &c1, &r0, &r1);
    r0 = std::max(r0, cell_of(ymin));
    r1 = std::min(r1, cell_of(ymax));
    if (r0 > r1) return 0;
    const int mark = mark_of(color);
    if (mark == 0) return 0;
    cover.last_n = 0;
    // Rows by their centres; a cell belongs to the polygon when its centre
    // lies inside (even-odd rule), so that neighbouring polygons share no
    // cell and leave none between them.
    std::vector<double> cross;
    for (int r = r0; r <= r1; r++) {
        const double yc = (r + 0.5) / kCells;
        cross.clear();
        for (int i = 0; i < num_pt; i++) {
            int j = (i + 1) % num_pt;
            if ((y[i] <= yc && yc < y[j]) || (y[j] <= yc && yc < y[i]))
                cross.push_back(x[i] + (yc - y[i]) * (x[j] - x[i]) / (y[j] - y[i]));
        }
        std::sort(cross.begin(), cross.end());
        if (!cover.row_first.empty()) cover.row_first[static_cast<size_t>(r)] = -1;
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            int a = std::max(c0, centre_from(cross[k]));
            int b = std::min(c1, centre_from(cross[k + 1]) - 1);
            const size_t row = static_cast<size_t>(r) * kCells;
            if (cover.wide)
                for (int c = a; c <= b; c++) cover.wide[row + c] = static_cast<std::uint16_t>(mark);
            else if (a <= b)
                std::memset(cover.narrow.get() + row + a, mark, static_cast<size_t>(b - a + 1));
        }
    }
    return 0;
}

int PLT_cover_colors(const Glim* box, int* colors, int max) {
    if (!have_cells() || box == nullptr) return 0;
    double x0 = xW_NDC(box->x_min), x1 = xW_NDC(box->x_max);
    double y0 = yW_NDC(box->y_min), y1 = yW_NDC(box->y_max);
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return 0;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    int c0, c1, r0, r1;
    viewport_cells(&c0, &c1, &r0, &r1);
    // The cells whose centres lie in the box; a box smaller than a cell
    // takes the cell of its centre.
    int a = centre_from(x0), b = centre_from(x1) - 1;
    int lo = centre_from(y0), hi = centre_from(y1) - 1;
    if (a > b) a = b = cell_of((x0 + x1) / 2);
    if (lo > hi) lo = hi = cell_of((y0 + y1) / 2);
    // What reaches past the viewport lies where no fill is.
    const bool beyond = a < c0 || b > c1 || lo < r0 || hi > r1;
    a = std::max(a, c0);
    b = std::min(b, c1);
    lo = std::max(lo, r0);
    hi = std::min(hi, r1);
    // The cells' marks in the order found, each once; a mark stands for
    // one colour, so they become colours at the end.
    int n = 0;
    auto add = [&](int mark) {
        for (int k = 0; k < n; k++)
            if (colors[k] == mark) return;
        if (n < max) colors[n++] = mark;
    };
    // A run adds its mark once; neighbouring rows mostly hold the same
    // runs, so a mark like the one before it is passed over at once.
    auto scan = [&](const auto* cells) {
        for (int r = lo; r <= hi; r++) {
            const auto* row = cells + static_cast<size_t>(r) * kCells;
            int runs = 0;
            const std::uint16_t* starts = runs_of(r, &runs);
            // The run that holds column a, and those that begin up to b.
            int k = static_cast<int>(std::upper_bound(starts, starts + runs, a) - starts) - 1;
            int last = -1;
            for (int c = a; k < runs && c <= b; c = ++k < runs ? starts[k] : kCells) {
                if (row[c] == last) continue;
                last = row[c];
                add(last);
            }
        }
    };
    if (cover.wide)
        scan(cover.wide.get());
    else
        scan(cover.narrow.get());
    if (beyond) add(0);
    for (int k = 0; k < n; k++) colors[k] = color_of(colors[k]);
    return n;
}

namespace {

// A box of the current transformation's world in normalised device
// coordinates, its corners in order; false where it does not map.
bool box_ndc(const Glim* box, Glim* out) {
    float x0 = xW_NDC(box->x_min), x1 = xW_NDC(box->x_max);
    float y0 = yW_NDC(box->y_min), y1 = yW_NDC(box->y_max);
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
    *out = Glim{std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
    return true;
}

}  // namespace

int PLT_keep_clear(const Glim* box) {
    Glim b;
    if (box != nullptr && box_ndc(box, &b)) cover.kept.push_back(b);
    return 0;
}

int PLT_keep_figure(const Glim* box) {
    Glim b;
    if (box != nullptr && box_ndc(box, &b)) cover.figures.push_back(b);
    return 0;
}

int PLT_keep_off_figures(int what) {
    if (what == 0 || cover.figures.empty()) return gget_keep_out() > 0 ? gset_keep_out(0, nullptr, 0) : 0;
    // A gap of a fifth of a figure's height around it: the lines seem to
    // stop short of the figures rather than touch them.
    std::vector<Glim> boxes;
    boxes.reserve(cover.figures.size());
    for (const Glim& f : cover.figures) {
        const float gap = kFigureGap * (f.y_max - f.y_min);
        boxes.push_back(Glim{f.x_min - gap, f.x_max + gap, f.y_min - gap, f.y_max + gap});
    }
    return gset_keep_out(static_cast<int>(boxes.size()), boxes.data(), (what & PLT_KEEP_FILLS) != 0 ? 1 : 0);
}

int PLT_meets_kept(const Glim* box) {
    Glim b;
    if (box == nullptr || cover.kept.empty() || !box_ndc(box, &b)) return 0;
    for (const Glim& k : cover.kept)
        if (b.x_min < k.x_max && k.x_min < b.x_max && b.y_min < k.y_max && k.y_min < b.y_max) return 1;
    return 0;
}

int PLT_background_dark() {
    // Darker than the gray that contrasts equally with black and white.
    return contrast(luminance(-1), 1.0) > contrast(luminance(-1), 0.0) ? 1 : 0;
}

int PLT_stand_out(int color, const Glim* box, int* halo) {
    if (halo != nullptr) *halo = -1;
    if (color < 0) return color;
    double colors[kUnder];
    bool bands = false;
    const int n = luminances_under(box, colors, &bands);
    double own = least_contrast(color, colors, n);
    if (own >= kMinContrast) return color;
    // On the background alone the colour's own hue, made readable there.
    if (!bands) return CLR_readable(color);
    int best = color;
    double best_contrast = own;
    int black = black_index(), white = white_pen();
    for (int ind : {black, white}) {
        if (ind < 0) continue;
        double c = least_contrast(ind, colors, n);
        if (c > best_contrast) {
            best = ind;
            best_contrast = c;
        }
    }
    // Over light and dark bands at once no colour stands out from all of
    // them: the strokes get an outline in the colour that contrasts with
    // theirs, black around white and white around black.
    // A device that draws every stroke in one pen has no outline to give.
    if (best_contrast < kMinContrast && halo != nullptr && black >= 0 && white >= 0 && outline_pens()) {
        if (best != black && best != white)
            best = least_contrast(black, colors, n) >= least_contrast(white, colors, n) ? black : white;
        *halo = best == black ? white : black;
    }
    return best;
}

int PLT_draw_standing_out(int color, const Glim* box, const std::function<void()>& draw) {
    return PLT_draw_standing_out_as(color, box, 0, draw);
}

int PLT_standing_out_colour(int color, const Glim* box, int how, int* halo) {
    *halo = -1;
    const int use = (how & PLT_OWN_COLOUR) != 0 ? own_colour(color, box, halo) : PLT_stand_out(color, box, halo);
    if ((how & PLT_OUTLINED) != 0 && *halo < 0 && use >= 0) *halo = parting_outline(use, box);
    return use;
}

int PLT_draw_standing_out_as(int color, const Glim* box, int how, const std::function<void()>& draw) {
    int halo = -1;
    const int use = PLT_standing_out_colour(color, box, how, &halo);
    return PLT_draw_in(color, use, halo, how, draw);
}

int PLT_draw_in(int color, int use, int halo, int how, const std::function<void()>& draw) {
    const int line = gget_line_colr(), text = gget_text_colr(), mark = gget_marker_colr(), fill = gget_fill_colr();
    auto colour = [](int c) {
        gset_line_colr_ind(c);
        gset_text_colr_ind(c);
        gset_marker_colr_ind(c);
        gset_fill_colr_ind(c);
    };
    if ((how & PLT_OUTLINE_ONLY) != 0 && halo < 0) return 0;
    if (halo >= 0 && (how & PLT_NO_OUTLINE) == 0) {
        // The outline: the same strokes, a device line wider on each side.
        const float lw = gget_line_width(), tw = gget_text_width(), mw = gget_marker_width();
        auto wider = [](float w) { return std::max(w, 1.0f) + 2; };
        colour(halo);
        gset_linewidth(wider(lw));
        gset_text_width(wider(tw));
        gset_marker_width(wider(mw));
        draw();
        gset_linewidth(lw);
        gset_text_width(tw);
        gset_marker_width(mw);
    }
    const bool strokes = (how & PLT_OUTLINE_ONLY) == 0;
    if (strokes && (use != color || halo >= 0)) colour(use);
    if (strokes) draw();
    if (use != color || halo >= 0) {
        gset_line_colr_ind(line);
        gset_text_colr_ind(text);
        gset_marker_colr_ind(mark);
        gset_fill_colr_ind(fill);
    }
    return 0;
}
