// What the contour layer lends to the plot layer below it, registered when
// the library starts: its own words of "plot_param" (grid point skip and
// offset of the plotted values, the colour bar), and whether the colour bar
// and the reference vector are on, for the corner labels they displace.
#include "contour/cont_hooks.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "contour/cont.h"
#include "contour/vect_plt.h"
#include "foundation.h"
#include "plot/plt_tool.h"
#include "plot/plt_words.h"

namespace {

using plt_words::from;
using plt_words::is;
using plt_words::read_pair;
using plt_words::starts;

// "plt_skip=X:Y", "plt_off=X:Y", "bar[=MIN:MAX]" and "nobar"; false for
// any other word.
bool param_word(const char* item) {
    if (starts(item, "plt_skip")) {
        int x = 1, y = 1;
        CONT_get_skip(&x, &y);
        read_pair(from(item, 9), "%d:%d", &x, &y);
        CONT_set_skip(x, y);
    } else if (starts(item, "plt_off")) {
        float x = 0, y = 0;
        CONT_get_plot_offset(&x, &y);
        read_pair(from(item, 8), "%f:%f", &x, &y);
        CONT_set_plot_offset(x, y);
    } else if (starts(item, "bar")) {
        CONT_set_bar(2);
        if (std::strlen(item) > 3) {
            float mx = ZOR_MISS, mn = ZOR_MISS;
            CONT_get_bar_range(&mx, &mn);
            read_pair(from(item, 4), "%f:%f", &mn, &mx);
            CONT_set_bar_range(mx, mn);
        }
    } else if (is(item, "nobar")) {
        CONT_set_bar(-2);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int CONT_register_hooks() {
    PLT_set_contour_hooks({param_word, CONT_get_bar, VECT_get_vect});
    return 0;
}
