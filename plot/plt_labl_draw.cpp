// Drawing of the corner labels: the texts of the resource "label" and the
// six slots of the label table around the plot area, leaving the lower
// corners to a colour bar or a vector key that the plot draws there.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/colors.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "plot/plt_tool.h"
#include "variables/plt_labl.h"

namespace {
constexpr int kFormatLen = 80;  // an expanded label format: 79 characters

// Texts of the resource "label": "ul:text" fixes a slot to its first row
// (marked in `fixed`), "ul2:text" sets the text of overlay 2.
void read_label_resource(bool fixed[PLT_LABEL_NUM]) {
    static const char* const kSlots[PLT_LABEL_NUM] = {"ul", "uc", "ur", "ll", "lc", "lr"};
    int paramc = 0;
    char** paramv = nullptr;
    if (RES_getvals("label", &paramc, &paramv) <= 0) return;
    for (int i = 0; i < paramc; i++) {
        const char* item = paramv[i];
        size_t len = std::strlen(item);
        PLT_set_overlay(0);
        const char* text = len > 3 ? item + (item[2] == ':' ? 3 : 4) : "";
        char form[kFormatLen];
        PLT_label_format(text, form);
        for (int s = 0; s < PLT_LABEL_NUM; s++) {
            if (len < 2 || strncasecmp(item, kSlots[s], 2) != 0) continue;
            if (len > 2 && item[2] == ':') {
                PLT_label_strcpy(s, form);
                fixed[s] = true;
            } else if (len > 2 && std::isdigit(static_cast<unsigned char>(item[2]))) {
                PLT_set_overlay(item[2] - '0');
                PLT_label_strcpy(s, form);
                PLT_set_overlay(0);
            }
            break;
        }
    }
    free_parsed_array(paramc, paramv);
}

// Where the rows of the labels go: the plot area, the row height, the gap
// to the area and the number of rows.
struct LabelRows {
    Glim area;
    float s;
    float g;
    int n;
};

// The rows of every slot: each row of a slot (only the first when `fixed`)
// one text, upper slots above the area, lower ones below it; the lower
// corners that a colour bar or a reference vector takes are left out.
void draw_slots(const LabelRows& rows, const bool fixed[PLT_LABEL_NUM]) {
    const Glim& area = rows.area;
    const float xsize = area.x_max - area.x_min;
    const float xs[3] = {area.x_min + 0.01f * xsize, (area.x_min + area.x_max) / 2.0f,
                         area.x_max - 0.01f * xsize};
    for (int slot = 0; slot < PLT_LABEL_NUM; slot++) {
        if (!FLAG_getplot(slot + 1)) continue;
        bool upper = slot < 3;
        if ((slot == PLT_LABEL_LL || slot == PLT_LABEL_LC) && PLT_contour_bar() >= 1) continue;
        if (slot == PLT_LABEL_LR && PLT_contour_ref_vector() >= 1) continue;
        int col = slot % 3;
        GPH_text_align(col + 1, upper ? 4 : 2);
        int count = fixed[slot] ? 1 : PLT_OVER_NUM;
        for (int r = 0; r < count; r++) {
            const char* text = PLT_get_label(slot, r);
            if (text[0] == '\0') continue;
            Gpt pt;
            pt.x = xs[col];
            float shift = static_cast<float>(PLT_get_overlay_base() + r) * rows.s;
            pt.y = upper ? area.y_max + rows.g + shift
                         : area.y_min - rows.g - static_cast<float>(rows.n - 1) * rows.s + shift;
            GPH_pprint(&pt, text);
        }
    }
}

}  // namespace

int PLT_labels() {
    bool fixed[PLT_LABEL_NUM] = {};
    read_label_resource(fixed);

    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 0);
    GPH_text_font(nullptr);
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_text", gget_inverse() ? "black" : "white", &attr);
    GPH_line_attr(&attr);
    PLT_mess("Labels");

    gsel_norm_tran(1);
    LabelRows rows;
    Glim panel;
    PLT_get_view(&rows.area);
    GPH_get_view_size(&panel);
    float ysize = rows.area.y_max - rows.area.y_min;
    float psize = PLT_get_full_lab() ? 0.06f : rows.area.y_min - panel.y_min;
    if (PLT_get_border() && FLAG_getplot(11)) GPH_border(&rows.area);
    if (psize < 0.005f) return -1;
    if (!FLAG_getplot(0)) return 0;

    const int num_over = PLT_get_num_over();
    rows.n = (PLT_get_label_type() >= 0 && num_over != 0) ? num_over : 1;
    if (rows.n > 6) rows.n = 6;
    rows.s = psize / static_cast<float>(rows.n);
    if (rows.s > 0.03f * ysize) rows.s = 0.03f * ysize;
    GPH_text_attr(&attr, 0.75f * rows.s);
    rows.g = PLT_get_full_lab() ? -(0.2f * rows.s + static_cast<float>(rows.n) * rows.s) : 0.2f * rows.s;
    draw_slots(rows, fixed);
    return 0;
}
