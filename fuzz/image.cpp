// Images: own image files, GIF, PNG and XWD, read by the image reader as
// the display and the map lists read them (whole, or its header only), and
// what was read written in every format.
//
// Input: one byte (bit 0: the header only), then the file.
//
// Oracle: an image read whole comes back from an own image file with the
// same size, and a grey image of one byte a pixel with the same bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/common.h"
#include "graphics/gif.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"

namespace {

constexpr long long kMaxCompared = 1 << 20;

void round_trip(IMG_report& img) {
    if (img.data == nullptr || img.width <= 0 || img.height <= 0 ||
        (long long)img.width * img.height > kMaxCompared)
        return;
    const std::string out = fz::path("copy.img");
    if (IMG_write(out.c_str(), &img, 0) == 0) return;
    IMG_report back;
    IMG_init(&back);
    if (IMG_read(out.c_str(), &back, 0) == 0) fz::fail("an own image file written cannot be read");
    if (back.width != img.width || back.height != img.height)
        fz::fail("a %d by %d image reads back %d by %d", img.width, img.height, back.width, back.height);
    // One byte a pixel: an image of such bytes is written as it is.
    if (img.depth == 8 && img.num_colors <= 0 && img.bytes_line == img.width && img.bits_pixel != 32 &&
        back.data != nullptr && std::memcmp(img.data, back.data, (size_t)img.width * img.height) != 0)
        fz::fail("the pixels of a %d by %d grey image read back otherwise", img.width, img.height);
    IMG_free(&back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const int type = in.take() & 1;
    const std::string file = fz::put("image", in.data, in.size);
    IMG_report img;
    IMG_init(&img);
    if (IMG_read(file.c_str(), &img, type) == 0) return 0;
    IMG_print(M_DEBUG_A, &img);
    // What was read is written again when it is small: a header may
    // promise an image of 256 MB, which the readers take (zero-filled).
    if (type == 0 && (long long)img.width * img.height <= kMaxCompared) {
        round_trip(img);
        GIF_write(fz::path("copy.gif").c_str(), &img);
        PNG_write(fz::path("copy.png").c_str(), &img);
        XWD_write(fz::path("copy.xwd").c_str(), &img);
    }
    IMG_free(&img);
    return 0;
}
