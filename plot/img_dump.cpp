// Image dumps of the plot: the drawing captured with the plot domain and
// the corner labels of the frame, written as an own image file.
#include <cstdio>

#include "foundation/zstring.h"
#include "graphics/gks_img.h"
#include "graphics/img_tool.h"
#include "map/maptran.h"
#include "plot/plt_tool.h"
#include "variables/plt_labl.h"

int IMG_dump(const char* filename) {
    IMG_report image;
    if (gget_image(&image) == 0) return 0;
    if (PLT_get_view_offset() <= 0.7f) {
        MAP_get_domain(&image.domain);
        Domain& d = image.domain;
        // The spacing is fitted to the window's pixels; a window one pixel
        // wide or high keeps it (there is no spacing to fit). The size is
        // the window's either way, so the file reads back at its size.
        if (d.nx != image.width) {
            if (d.nx > 1 && image.width > 1)
                d.dx = d.dx * static_cast<float>(d.nx - 1) / static_cast<float>(image.width - 1);
            if (d.ny > 1 && image.height > 1)
                d.dy = d.dy * static_cast<float>(d.ny - 1) / static_cast<float>(image.height - 1);
            d.nx = image.width;
            d.ny = image.height;
        }
    }
    char info[200];
    std::snprintf(info, sizeof info, "%s [%s]", PLT_get_label(0, 0), PLT_get_label(5, 0));
    zor_strlcpy(image.info, info, sizeof image.info);
    zor_strlcpy(image.datim, PLT_get_label(2, 0), sizeof image.datim);
    int ok = IMG_write(filename, &image, 0);
    IMG_free(&image);
    return ok;
}
