// X Window Dump reader and writer. Messages go to the standard error
// stream. Colour entries are written in the dump's own 12-byte form; the
// reader also takes files whose size shows 16-byte entries.
#include "graphics/xdump.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/files.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "graphics/gks_img.h"
#include "graphics/img_tool.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

constexpr int kWords = 25;
constexpr long long kMaxName = 4096;     // longest window name accepted
constexpr long long kMaxColors = 65536;  // most colour entries accepted

enum {
    W_HEADER_SIZE, W_FILE_VERSION, W_PIXMAP_FORMAT, W_PIXMAP_DEPTH, W_PIXMAP_WIDTH, W_PIXMAP_HEIGHT, W_XOFFSET, W_BYTE_ORDER,
    W_BITMAP_UNIT, W_BITMAP_BIT_ORDER, W_BITMAP_PAD, W_BITS_PER_PIXEL, W_BYTES_PER_LINE, W_VISUAL_CLASS, W_RED_MASK, W_GREEN_MASK,
    W_BLUE_MASK, W_BITS_PER_RGB, W_COLORMAP_ENTRIES, W_NCOLORS, W_WINDOW_WIDTH, W_WINDOW_HEIGHT, W_WINDOW_X, W_WINDOW_Y,
    W_WINDOW_BDRWIDTH
};

unsigned int get32(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void put32(unsigned char* p, unsigned int v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
int fail(const char* mess) {
    MESS_print(M_ERROR, "%s", mess);
    return 0;
}

// A write to the XWD file that did not reach it: the message names the
// part, the file and the reason ("No space left on device").
int write_fail(const char* part, const char* filename) {
    const int err = errno;
    MESS_print(M_ERROR, "Unable to write the %s to XWD file %s: %s\n", part, filename,
               err != 0 ? std::strerror(err) : "the write failed");
    return 0;
}

}  // namespace

namespace {

// The image record's layout from the header words.
void set_layout(IMG_report* image, const long long* h) {
    const long long width = h[W_PIXMAP_WIDTH], height = h[W_PIXMAP_HEIGHT], bpl = h[W_BYTES_PER_LINE];
    const long long bits = h[W_BITS_PER_PIXEL];
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->byte_order = static_cast<int>(h[W_BYTE_ORDER]);
    image->depth = static_cast<int>(h[W_PIXMAP_DEPTH]);
    image->bits_pixel = static_cast<int>(bits);
    image->bytes_line = static_cast<int>(bpl);
    if (h[W_VISUAL_CLASS] == 4) {
        image->color_type = 0;
        image->red = static_cast<unsigned int>(h[W_RED_MASK]);
        image->grn = static_cast<unsigned int>(h[W_GREEN_MASK]);
        image->blu = static_cast<unsigned int>(h[W_BLUE_MASK]);
    } else {
        image->color_type = 1;
    }
    image->num_colors = static_cast<int>(h[W_NCOLORS]);
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "byte_order: %d\n", image->byte_order);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    MESS_print(M_DEBUG, "bits_per_pixel: %d\n", image->bits_pixel);
    MESS_print(M_DEBUG, "color type: %d\n", image->color_type);
    MESS_print(M_DEBUG, "num_colors: %d\n", image->num_colors);
}

// Reads the colour map into the record's colours (indexed by pixel); 1, or
// 0 after a message.
int read_colors(FILE* f, IMG_report* image, const long long* h) {
    const long long bpl = h[W_BYTES_PER_LINE], height = h[W_PIXMAP_HEIGHT];
    image->colors = nullptr;
    const long long ncolors = h[W_NCOLORS];
    if (ncolors <= 0) return 1;
    // Entries are 12 bytes, or 16 when the file's size says so.
    int entry = 12;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 &&
        st.st_size == h[W_HEADER_SIZE] + ncolors * 16 + bpl * height)
        entry = 16;
    image->colors = static_cast<IMG_color*>(std::calloc(static_cast<size_t>(ncolors), sizeof(IMG_color)));
    if (image->colors == nullptr) return fail("Unable to allocate data buffer.\n");
    std::vector<unsigned char> cmap(static_cast<size_t>(ncolors * entry));
    if (std::fread(cmap.data(), 1, cmap.size(), f) != cmap.size())
        return fail("Unable to read color map from dump file.\n");
    for (long long i = 0; i < ncolors; ++i) {
        const unsigned char* e = cmap.data() + i * entry;
        unsigned int pixel = get32(e);
        if (pixel >= static_cast<unsigned long long>(ncolors)) continue;
        const unsigned char* c = e + (entry == 16 ? 8 : 4);
        image->colors[pixel] = {((c[0] << 8) | c[1]) / 65535.0f, ((c[2] << 8) | c[3]) / 65535.0f,
                                ((c[4] << 8) | c[5]) / 65535.0f};
    }
    return 1;
}

}  // namespace

int XWD_read(const char* filename, IMG_report* image, int /*type*/) {
    image->data = nullptr;
    FILE* raw = filename != nullptr ? std::fopen(filename, "r") : nullptr;
    if (raw == nullptr) return fail("Unable to open dump file\n");
    File f(raw);
    unsigned char buf[100];
    if (std::fread(buf, 1, 100, f.get()) != 100) return fail("Unable to read dump file header\n");
    long long h[kWords];
    for (int i = 0; i < kWords; ++i) h[i] = get32(buf + 4 * i);
    if (h[W_FILE_VERSION] != 7) return fail("XWD file format version mismatch\n");
    if (h[W_HEADER_SIZE] < 100) return fail("XWD header size is too small.\n");
    if (h[W_HEADER_SIZE] > 100 + kMaxName) return fail("XWD header size is too large.\n");
    if (h[W_PIXMAP_DEPTH] > image->depth) {
        MESS_print(M_ERROR, "Incorrect depth: %d > %d\n", static_cast<int>(h[W_PIXMAP_DEPTH]), image->depth);
        return 0;
    }
    const long long width = h[W_PIXMAP_WIDTH], height = h[W_PIXMAP_HEIGHT], bpl = h[W_BYTES_PER_LINE];
    const long long bits = h[W_BITS_PER_PIXEL];
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 32 || bpl * 8 < width * bits ||
        bpl * height > IMG_MAX_BYTES)
        return fail("XWD image size or line length is invalid.\n");
    if (h[W_NCOLORS] > kMaxColors) return fail("XWD colour map is too large.\n");

    const size_t name_len = static_cast<size_t>(h[W_HEADER_SIZE] - 100);
    std::vector<char> name(name_len + 1, '\0');
    if (std::fread(name.data(), 1, name_len, f.get()) != name_len)
        return fail("Unable to read window name from dump file.\n");
    zor_strlcpy(image->info, name.data(), sizeof image->info);

    set_layout(image, h);
    if (read_colors(f.get(), image, h) == 0) return 0;
    const size_t size = static_cast<size_t>(bpl * height);
    image->data = static_cast<unsigned char*>(std::malloc(size));
    if (image->data == nullptr) return fail("Unable to allocate data buffer.\n");
    if (std::fread(image->data, 1, size, f.get()) != size) return fail("Unable to read pixmap from dump file.\n");
    return 1;
}

int XWD_write(const char* filename, IMG_report* image) {
    if (filename == nullptr) return fail("Unable to open dump file\n");
    FILE_output f(filename, "wb", "XWD_write");
    if (f.get() == nullptr) return 0;
    errno = 0;
    const size_t name_len = std::strlen(image->info);
    unsigned int h[kWords] = {};
    h[W_HEADER_SIZE] = static_cast<unsigned int>(100 + name_len + 1);
    h[W_FILE_VERSION] = 7;
    h[W_PIXMAP_FORMAT] = 2;
    h[W_PIXMAP_DEPTH] = static_cast<unsigned int>(image->depth);
    h[W_PIXMAP_WIDTH] = static_cast<unsigned int>(image->width);
    h[W_PIXMAP_HEIGHT] = static_cast<unsigned int>(image->height);
    h[W_BYTE_ORDER] = static_cast<unsigned int>(image->byte_order);
    h[W_BITMAP_UNIT] = 32;
    h[W_BITMAP_BIT_ORDER] = static_cast<unsigned int>(image->byte_order);
    h[W_BITMAP_PAD] = 32;
    h[W_BITS_PER_PIXEL] = static_cast<unsigned int>(image->bits_pixel);
    h[W_BYTES_PER_LINE] = static_cast<unsigned int>(image->bytes_line);
    h[W_VISUAL_CLASS] = image->color_type != 0 ? 3 : 4;
    h[W_RED_MASK] = image->red;
    h[W_GREEN_MASK] = image->grn;
    h[W_BLUE_MASK] = image->blu;
    h[W_BITS_PER_RGB] = 8;
    h[W_COLORMAP_ENTRIES] = h[W_NCOLORS] = static_cast<unsigned int>(std::max(image->num_colors, 0));
    h[W_WINDOW_WIDTH] = static_cast<unsigned int>(image->width);
    h[W_WINDOW_HEIGHT] = static_cast<unsigned int>(image->height);
    unsigned char buf[100];
    for (int i = 0; i < kWords; ++i) put32(buf + 4 * i, h[i]);
    if (std::fwrite(buf, 1, 100, f.get()) != 100) return write_fail("header", filename);
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "byte_order: %d\n", image->byte_order);
    MESS_print(M_DEBUG, "bits_pixel: %d\n", image->bits_pixel);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    MESS_print(M_DEBUG, "num colors: %d\n", image->num_colors);
    if (std::fwrite(image->info, 1, name_len + 1, f.get()) != name_len + 1)
        return write_fail("window name", filename);
    for (int i = 0; i < image->num_colors && image->colors != nullptr; ++i) {
        unsigned char e[12] = {};
        put32(e, static_cast<unsigned int>(i));
        const float c[3] = {image->colors[i].r, image->colors[i].g, image->colors[i].b};
        for (int k = 0; k < 3; ++k) {
            unsigned int s = zor_clamp_cast<unsigned short>(65535 * c[k], 0);
            e[4 + 2 * k] = static_cast<unsigned char>(s >> 8);
            e[5 + 2 * k] = static_cast<unsigned char>(s);
        }
        e[10] = 7;
        if (std::fwrite(e, 1, 12, f.get()) != 12) return write_fail("colour map", filename);
    }
    const size_t size = static_cast<size_t>(std::max(image->bytes_line, 0)) * std::max(image->height, 0);
    if (size > 0 && (image->data == nullptr || std::fwrite(image->data, 1, size, f.get()) != size))
        return write_fail("pixels", filename);
    return f.finish() ? 1 : 0;
}

int XWD_dump(const char* filename) {
    IMG_report image;
    if (gget_image(&image) == 0) return 0;
    int ok = XWD_write(filename, &image);
    IMG_free(&image);
    return ok;
}
