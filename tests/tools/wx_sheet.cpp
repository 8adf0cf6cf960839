// Draws a sheet of weather symbols and sky-cover circles through the
// graphics kernel on the device named by the resource "device" (a device
// letter, then after a comma the connection, e.g. "x,:5" for the own window
// on display :5): every symbol of the symbol file in file order, each with
// its key below it, then the sky-cover circle of every cover code with the
// code below it.
//
//   wx_sheet [-device text] [-file_path dir] [-symbols file] [-hold]
//
// The symbol file is "wx.smb" under file_path unless -symbols names another;
// one named that cannot be read, or holds no symbol that can be drawn,
// ends the run with status 1.
// It prints "drawn N symbols" when the sheet is complete; with -hold the own
// window then waits until Return is pressed in it.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "contour/wx_symb.h"
#include "contour/wx_symb_internal.h"
#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "tool_usage.h"

namespace {

constexpr float kWidth = 100, kHeight = 80;
constexpr int kSymbolColumns = 8;
constexpr int kCoverColumns = 11;
// Every cover code the circle knows, and one it does not ('?').
const char kCovers[] = "0123456789CFSBOXbosxc?";

void label(float x, float y, const std::string& text) {
    Gpt p = {x, y};
    gtext(&p, text.c_str());
}

int draw() {
    // Background 0 and foreground 1: black and white, the other way round
    // on an inverse device (paper).
    const float colours[][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0.85f, 0.2f}, {0.5f, 0.8f, 1}};
    const bool inverse = gget_inverse() != 0;
    for (int i = 0; i < 4; i++) {
        const int c = inverse && i < 2 ? 1 - i : i;
        Gcolr_rep rep = {colours[c][0], colours[c][1], colours[c][2]};
        gset_colr_rep(1, i, &rep);
    }
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    Glim win = {0, kWidth, 0, kHeight};
    Glim vp = {0, 1, 0, 0.8f};
    gset_win(1, &win);
    gset_vp(1, &vp);
    gsel_norm_tran(1);
    gset_fill_int_style(GSOLID);
    gset_char_ht(2.2f);

    std::vector<std::string> keys = wx_symb_keys();
    const float cell = kWidth / kSymbolColumns, size = 7;
    int drawn = 0;
    for (size_t i = 0; i < keys.size(); i++) {
        float cx = cell * ((float)(i % kSymbolColumns) + 0.5f);
        float top = kHeight - 4 - 14 * (float)(i / kSymbolColumns);
        gset_line_colr_ind(1);
        gset_fill_colr_ind(1);
        // Centred on the cell, the box's middle 5 units below its top.
        GPH_text_align(GCENTER_HOR, GHALF_VERT);
        drawn += WX_symb(cx, top - 5, keys[i].c_str(), size);
        // A faint frame shows the unit box.
        gset_line_colr_ind(3);
        Gpt box[5] = {{cx - size / 2, top - 5 - size / 2},
                      {cx + size / 2, top - 5 - size / 2},
                      {cx + size / 2, top - 5 + size / 2},
                      {cx - size / 2, top - 5 + size / 2},
                      {cx - size / 2, top - 5 - size / 2}};
        gpolyline(5, box);
        gset_line_colr_ind(1);
        GPH_text_align(GCENTER_HOR, GTOP_VERT);
        label(cx, top - 10, keys[i]);
    }
    const float ccell = kWidth / kCoverColumns;
    const float base = kHeight - 4 - 14 * (float)((keys.size() + kSymbolColumns - 1) / kSymbolColumns) - 2;
    for (int i = 0; kCovers[i] != '\0'; i++) {
        float cx = ccell * ((float)(i % kCoverColumns) + 0.5f);
        float cy = base - 5 - 13 * (float)(i / kCoverColumns);
        gset_line_colr_ind(1);
        gset_fill_colr_ind(2);
        WX_cloud(cx, cy, 3.2f, kCovers[i]);
        GPH_text_align(GCENTER_HOR, GTOP_VERT);
        label(cx, cy - 4.5f, std::string(1, kCovers[i]));
    }
    gupdate_window();
    gsync();
    return drawn;
}

bool is_option(const char* arg) {
    for (const char* name : {"-device", "-file_path", "-symbols"})
        if (std::strcmp(arg, name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    bool hold = false;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-hold") == 0) {
            hold = true;
        } else if (i + 1 < argc && is_option(argv[i])) {
            RES_put(argv[i] + 1, argv[i + 1]);
            i++;
        } else {
            return tool::usage("usage: wx_sheet [-device text] [-file_path dir] [-symbols file] [-hold]\n",
                               tool::asks_help(argv[i]));
        }
    }
    // A symbol file named that cannot be read (its reader says why) fails
    // the run before anything is drawn.
    const char* symbols = RES_get("symbols");
    if (symbols != nullptr && WX_symb_file(symbols) != 0) return 1;
    const char* conn = nullptr;
    int type = DEV_DISPLAY;
    if (RES_getval("device", (char*)&conn, CV_device) == 1) type = FLAG_get(FL_ws_type);
    if (gopen_gks(nullptr, 0) != 0) {
        std::fprintf(stderr, "wx_sheet: unable to open the kernel\n");
        return 4;
    }
    if (gopen_ws(1, conn, type) != 0) {
        std::fprintf(stderr, "wx_sheet: unable to open the workstation\n");
        return 4;
    }
    int drawn = draw();
    std::printf("drawn %d symbols\n", drawn);
    std::fflush(stdout);
    // A symbol file without one symbol that can be drawn fails the run.
    if (drawn == 0) std::fprintf(stderr, "wx_sheet: no symbol could be drawn\n");
    if (hold) ghold(1);
    // An output that could not be written whole is told by the close.
    const bool written = gclose_ws(1) == 0;
    gclose_gks();
    if (!written) return 4;
    return drawn > 0 ? 0 : 1;
}
