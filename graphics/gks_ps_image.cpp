// Raster images on the PostScript device. The image fills the current
// viewport on the paper, one image pixel a point, as hexadecimal samples
// read by "image" (gray output) or "colorimage" (colour output); what the
// image does not cover is white. Colours come from the image's own table,
// from its channel masks for direct colour, and from the plot colours only
// for a palette image without a table.
#include "graphics/gks_ps_image.h"

#include <algorithm>
#include <string>

#include "foundation/int_cast.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_tran.h"
#include "graphics/img_tool.h"
#include "graphics/colors.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

unsigned char to_byte(float v) { return zor_clamp_cast<unsigned char>(v * 255.0f, 0); }

// Gray level of a colour (0 black .. 255 white), weighted as the device's
// gray table weighs the colours of the plot.
unsigned char gray_of(float r, float g, float b) {
    return to_byte(static_cast<float>((0.9 * r + g + 0.8 * b) / 2.7));
}

// Position and width of one channel's mask.
struct Channel {
    int shift = 0;
    int bits = 0;
};

Channel channel_of(unsigned int mask) {
    Channel c;
    while (c.shift < 32 && ((mask >> c.shift) & 1U) == 0) ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1U) == 1) ++c.bits;
    return c;
}

float channel_value(unsigned int v, unsigned int mask, const Channel& c) {
    if (c.bits == 0) return 0;
    const unsigned long long top = (1ULL << c.bits) - 1;
    return static_cast<float>(((v & mask) >> c.shift)) / static_cast<float>(top);
}

// Turns pixel values of one image into samples.
class Sampler {
public:
    Sampler(const IMG_report* image, bool color) : image_(image), color_(color) {
        table_ = image->colors != nullptr && image->num_colors > 0;
        direct_ = !table_ && image->color_type == 0 && (image->depth > 8 || image->bits_pixel == 32) &&
                  (image->red | image->grn | image->blu) != 0;
        if (direct_) {
            ch_[0] = channel_of(image->red);
            ch_[1] = channel_of(image->grn);
            ch_[2] = channel_of(image->blu);
        }
    }

    // Appends the sample of pixel value v.
    void append(unsigned int v, std::string& out) const {
        float r = 0, g = 0, b = 0;
        if (table_) {
            const IMG_color& c = image_->colors[v < static_cast<unsigned>(image_->num_colors) ? v : 0];
            r = c.r;
            g = c.g;
            b = c.b;
        } else if (direct_) {
            r = channel_value(v, image_->red, ch_[0]);
            g = channel_value(v, image_->grn, ch_[1]);
            b = channel_value(v, image_->blu, ch_[2]);
        } else if (color_) {
            CLR_get_rgb(static_cast<int>(v), &r, &g, &b);
        } else {
            // A gray image: the value itself, stretched to 8 bits.
            const int depth = std::clamp(image_->depth, 1, 8);
            put(static_cast<unsigned char>(std::min(v, 255U) * 255U / ((1U << depth) - 1)), out);
            return;
        }
        if (color_) {
            put(to_byte(r), out);
            put(to_byte(g), out);
            put(to_byte(b), out);
        } else {
            put(gray_of(r, g, b), out);
        }
    }

private:
    static void put(unsigned char v, std::string& out) {
        out.push_back(kHex[v >> 4]);
        out.push_back(kHex[v & 0x0F]);
    }

    const IMG_report* image_;
    bool color_;
    bool table_ = false;
    bool direct_ = false;
    Channel ch_[3];
};

}  // namespace

int gps_image(IMG_report* image, int x, int y) {
    Grectangle vp{};
    gget_gviewport(&vp);
    const int W = vp.width, H = vp.height;
    if (image == nullptr || W <= 0 || H <= 0) return 0;
    const bool color = gps_get_colorPS() != 0;
    const bool have_pixels = image->data != nullptr && image->width > 0 && image->height > 0 &&
                             image->bytes_line > 0 && img_line_pixels(image) >= image->width;
    const int width = have_pixels ? image->width : 0;
    const int height = have_pixels ? image->height : 0;

    // The unit square, scaled to the viewport, holds the image with its
    // first row at the top.
    gps_start_drawing();
    gps_note_area((float)vp.x, (float)vp.y, (float)(vp.x + W), (float)(vp.y + H));
    gps_printf("gsave\n");
    gps_printf("%d %d translate\n", vp.x, vp.y);
    gps_printf("%d %d scale\n", W, H);
    gps_printf("/picstr %d string def\n", W);
    gps_printf("%d %d 8 [ %d 0 0 %d 0 %d ]\n", W, H, W, -H, H);
    gps_printf("{ currentfile picstr readhexstring pop }\n");
    gps_printf("%s\n", color ? "false 3 colorimage" : "image");

    const Sampler sampler(image, color);
    const char* filler = color ? "FFFFFF" : "FF";
    std::string row;
    row.reserve(static_cast<size_t>(W) * (color ? 6 : 2) + W / 80 + 2);
    for (int r = 0; r < H; ++r) {
        row.clear();
        const int src = r + y;  // image row of this output row
        const unsigned char* line =
            src >= 0 && src < height ? image->data + static_cast<size_t>(src) * image->bytes_line : nullptr;
        bool fed = false;
        for (int s = 0; s < W; ++s) {
            const int col = s + x;
            if (line != nullptr && col >= 0 && col < width)
                sampler.append(img_pixel(image, line, col), row);
            else
                row += filler;
            fed = s % 80 == 79;
            if (fed) row.push_back('\n');
        }
        if (!fed) row.push_back('\n');
        gps_printf("%s", row.c_str());
    }
    gps_printf("grestore\n");
    return 0;
}
