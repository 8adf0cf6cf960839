// The graphics kernel's drawing calls with any coordinates: lines, fill
// areas, markers and text at points far off the page, huge, or no numbers
// at all (every float is taken bit for bit from the input), under windows
// and viewports of any size, with the picture's cover of filled areas and
// the boxes lines keep off, on a PostScript, HP-GL or metafile page.
//
// Input: one byte choosing the device (PostScript, HP-GL, metafile), then
// operations: a byte choosing the call and the numbers it takes (points:
// a count byte and that many pairs of 4-byte floats).
#include <cstring>
#include <vector>

#include "fuzz/common.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"
#include "plot/plt_tool.h"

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

void operation(Reader& r) {
    switch (r.in.take() % 16) {
    case 0: {
        std::vector<Gpt> p = r.points();
        gpolyline((Gint)p.size(), p.data());
        break;
    }
    case 1: {
        std::vector<Gpt> p = r.points();
        gfill_area((Gint)p.size(), p.data());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    Reader r{{data, size}};
    if (!fz::open_ws(kDevices[r.in.take() % 4])) return 0;
    PLT_cover_clear();
    for (int k = 0; k < kMaxOps && r.in.size > 0; k++) operation(r);
    PLT_keep_off_figures(0);
    fz::close_ws();
    return 0;
}
