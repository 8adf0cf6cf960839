// PNG writer and reader. libpng reports its errors by a long jump back to
// the calling function; the functions that set the jump point hold only
// plain locals, so nothing needing a destructor is skipped by the jump.
#include "graphics/img_png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "graphics/gif.h"
#include "graphics/gks_img.h"
#include "graphics/gks_x11.h"
#include "graphics/img_tool.h"

namespace {

// The pixels of a file go in pieces of this many bytes, as libpng cuts them.
constexpr size_t kIdatBytes = 8192;

// How both writers below pack the index rows. Drawings are runs of a few
// flat colours: run-length matching packs them nearly as tight as the
// default search, in a third of the time. It looks back one byte only, yet
// the packer moves its window and clears its hash table every window's
// length of input: the largest window and a small hash table make that
// rare and cheap, and a middling block buffer keeps the code tables few.
constexpr int kStrategy = Z_RLE;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 6;

// Palette indices of the image being written, kept from one write to the
// next so that writing allocates no new buffer of the image's size each
// time.
constinit std::vector<unsigned char> indices;

// Writes the rows: palette indices with a palette `plte` of 256 entries,
// else (plte null) RGB; 1 done, 0 when libpng fails.
int write_png(FILE* f, int width, int height, png_color* plte, png_text* text, int ntext, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, f);
    png_set_compression_strategy(png, kStrategy);
    png_set_compression_window_bits(png, kWindowBits);
    png_set_compression_mem_level(png, kMemLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 plte != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plte != nullptr) png_set_PLTE(png, info, plte, 256);
    png_set_text(png, info, text, ntext);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

// What the reader learns of a file before its pixels.
struct PngHeader {
    png_uint_32 width, height;
    int bit_depth, color_type, interlace, compression, filter;
    int channels;
    size_t rowbytes;
};

// Reads the header and asks libpng for the pixels the record takes:
// samples of 16 bits become 8; grey becomes RGB; palette pixels of 1 or 2
// bits become bytes (the record has no 2-bit layout, and its 1-bit layout
// counts bits from the least significant). Holds nothing that a jump back
// from libpng would have to release.
void read_header(png_structp png, png_infop info, PngHeader* h) {
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bit_depth, &h->color_type, &h->interlace, &h->compression,
                 &h->filter);
    MESS_print(M_DEBUG, "%d %d %d - %d %d - %d %d\n", static_cast<int>(h->width), static_cast<int>(h->height),
               h->bit_depth, h->color_type, h->interlace, h->compression, h->filter);
    if (h->bit_depth == 16) png_set_strip_16(png);
    if (h->color_type == PNG_COLOR_TYPE_GRAY || h->color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (h->bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (h->color_type == PNG_COLOR_TYPE_PALETTE && h->bit_depth < 4) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    h->channels = png_get_channels(png, info);
    h->rowbytes = png_get_rowbytes(png, info);
}

// The record's layout of the pixels libpng gives (colour type and bit
// depth after the transformations).
void set_layout(IMG_report* image, const PngHeader& h, int out_type, int out_depth) {
    image->bytes_line = static_cast<int>(h.rowbytes);
    if (out_type == PNG_COLOR_TYPE_PALETTE) {
        image->depth = out_depth;
        image->bits_pixel = out_depth;
        image->color_type = 1;
        image->red = image->grn = image->blu = 0;
    } else {
        image->depth = 3 * out_depth;
        image->bits_pixel = static_cast<int>(h.rowbytes / h.width * 8);
        image->color_type = 0;
        image->red = 0xFF0000;
        image->grn = 0xFF00;
        image->blu = 0xFF;
    }
    MESS_print(M_DEBUG, "type: %s\n", "PNG");
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
}

// The palette of a palette file: its size, and (unless only queried) its
// colours; false when they cannot be allocated.
bool read_palette(png_structp png, png_infop info, IMG_report* image, int query) {
    png_colorp plte = nullptr;
    int num = 0;
    if (png_get_PLTE(png, info, &plte, &num) == 0 || num <= 0) return true;
    image->num_colors = num;
    if (query) return true;
    MESS_print(M_DEBUG, "color table size: %d\n", num);
    image->colors = static_cast<IMG_color*>(std::malloc(static_cast<size_t>(num) * sizeof(IMG_color)));
    if (image->colors == nullptr) return false;
    for (int i = 0; i < num; ++i)
        image->colors[i] = {plte[i].red / 255.0f, plte[i].green / 255.0f, plte[i].blue / 255.0f};
    return true;
}

// Reads the header (and, with rows, the pixels); 1 done, 0 when libpng
// fails or the size is refused. colors gets the palette of a palette file.
int read_png(FILE* f, PngHeader* h, IMG_report* image, int query) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    // Set after setjmp and freed when libpng jumps back: volatile, so that
    // the jump finds the table and not a copy kept in a register.
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || end == nullptr) {
        png_destroy_read_struct(&png, &info, &end);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, &end);
        return 0;
    }
    png_init_io(png, f);
    png_set_sig_bytes(png, 8);
    read_header(png, info, h);
    const int out_type = png_get_color_type(png, info);
    const int out_depth = png_get_bit_depth(png, info);

    image->width = static_cast<int>(h->width);
    image->height = static_cast<int>(h->height);
    image->byte_order = 1;
    zor_strlcpy(image->info, "PNG", sizeof image->info);
    if (!img_size_ok("PNG_read", h->width, h->height, static_cast<long long>(h->rowbytes))) {
        png_destroy_read_struct(&png, &info, &end);
        return 0;
    }
    set_layout(image, *h, out_type, out_depth);
    if (out_type == PNG_COLOR_TYPE_PALETTE && !read_palette(png, info, image, query)) {
        png_destroy_read_struct(&png, &info, &end);
        return 0;
    }
    if (query) {
        png_destroy_read_struct(&png, &info, &end);
        return 1;
    }
    image->data = static_cast<unsigned char*>(std::calloc(h->rowbytes * h->height, 1));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h->height));
    if (image->data == nullptr || rows == nullptr) {
        MESS_print(M_WARN, "Unable to allocate data buffer.\n");
        std::free(rows);
        png_destroy_read_struct(&png, &info, &end);
        return 0;
    }
    for (png_uint_32 j = 0; j < h->height; ++j) rows[j] = image->data + j * h->rowbytes;
    png_read_image(png, rows);
    png_read_end(png, end);
    std::free(rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, &end);
    return 1;
}

}  // namespace

namespace {

// The texts a written picture carries: its title, the program and the
// time of writing.
struct PngTexts {
    char title[256];
    char soft[18] = "ZOR - Tarvex v5.0";
    char when[40];
    PngTexts() {
        zor_strlcpy(title, gget_win_title() != nullptr ? gget_win_title() : "", sizeof title);
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(when, sizeof when, "%d %b %Y %H:%M:%S GMT", &tm);
    }
};

// Writes the reduced picture of image's size as a PNG file; 1 done, 0
// failure.
// The three text chunks of every written file, as libpng takes them.
struct PngTextChunks {
    PngTexts t;
    char k_title[6] = "Title", k_soft[9] = "Software", k_time[14] = "Creation Time";
    png_text text[3];
    PngTextChunks() {
        std::memset(text, 0, sizeof text);
        text[0] = {PNG_TEXT_COMPRESSION_NONE, k_title, t.title, std::strlen(t.title), 0, nullptr, nullptr};
        text[1] = {PNG_TEXT_COMPRESSION_NONE, k_soft, t.soft, std::strlen(t.soft), 0, nullptr, nullptr};
        text[2] = {PNG_TEXT_COMPRESSION_NONE, k_time, t.when, std::strlen(t.when), 0, nullptr, nullptr};
    }
};

int write_indexed(const char* filename, const IMG_report* image, const std::vector<GIF_entry>& pal) {
    FILE_output out(filename, "wb", "PNG_write");
    FILE* f = out.get();
    if (f == nullptr) return 0;
    // Rows of width indices, per_line apart (padding pixels are coded
    // too, and left out here).
    const size_t per_line = static_cast<size_t>(img_line_pixels(image));
    png_color plte[256];
    std::memset(plte, 0, sizeof plte);
    for (size_t e = 0; e < pal.size(); ++e) plte[e] = {pal[e].r, pal[e].g, pal[e].b};

    PngTextChunks texts;
    std::vector<png_bytep> rows(static_cast<size_t>(image->height));
    for (int j = 0; j < image->height; ++j) rows[j] = indices.data() + j * per_line;
    int ok = write_png(f, image->width, image->height, plte, texts.text, 3, rows.data());
    return out.finish(ok != 0) ? 1 : 0;
}

// Writes a picture of more colours than a palette holds as RGB; 1 done,
// 0 failure.
int write_rgb(const char* filename, const IMG_report* image) {
    FILE_output out(filename, "wb", "PNG_write");
    FILE* f = out.get();
    if (f == nullptr) return 0;
    const GIF_colour colour(image);
    const size_t row = static_cast<size_t>(image->width) * 3;
    std::vector<unsigned char> pixels(row * image->height);
    std::vector<png_bytep> rows(static_cast<size_t>(image->height));
    for (int j = 0; j < image->height; ++j) {
        const unsigned char* line = image->data + static_cast<size_t>(j) * image->bytes_line;
        rows[j] = pixels.data() + j * row;
        for (int i = 0; i < image->width; ++i) colour.rgb(img_pixel(image, line, i), rows[j] + 3 * i);
    }
    PngTextChunks texts;
    int ok = write_png(f, image->width, image->height, nullptr, texts.text, 3, rows.data());
    return out.finish(ok != 0) ? 1 : 0;
}

// The pixels of a palette picture compressed as its rows come: each row
// its filter byte (none) and width indices, packed as the writer above
// packs them (run-length matching, the largest window, a middling block
// buffer).
class PngRows {
public:
    explicit PngRows(int width) : row_(static_cast<size_t>(width) + 1, 0) {
        ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, kMemLevel, kStrategy) == Z_OK;
        begun_ = ok_;
    }
    ~PngRows() {
        if (begun_) deflateEnd(&z_);
    }
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // n rows of indices, per_line apart.
    void add(const unsigned char* idx, int n, size_t per_line) {
        for (int j = 0; j < n && ok_; j++) {
            std::memcpy(row_.data() + 1, idx + static_cast<size_t>(j) * per_line, row_.size() - 1);
            put(row_.data(), row_.size(), Z_NO_FLUSH);
        }
    }
    // The compressed pixels once the last row is in; nullptr on failure.
    const std::vector<unsigned char>* finish() {
        put(nullptr, 0, Z_FINISH);
        return ok_ ? &out_ : nullptr;
    }

private:
    void put(const unsigned char* p, size_t n, int flush) {
        if (!ok_) return;
        z_.next_in = const_cast<unsigned char*>(p);
        z_.avail_in = static_cast<uInt>(n);
        for (;;) {
            if (out_.size() - used_ < kStep) out_.resize(used_ + kStep);
            z_.next_out = out_.data() + used_;
            z_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int r = deflate(&z_, flush);
            used_ = out_.size() - z_.avail_out;
            if (r == Z_STREAM_END) break;
            if (r != Z_OK && r != Z_BUF_ERROR) {
                ok_ = false;
                return;
            }
            if (flush != Z_FINISH && z_.avail_in == 0 && z_.avail_out > 0) break;
        }
        if (flush == Z_FINISH) out_.resize(used_);
    }

    static constexpr size_t kStep = 64 * 1024;
    z_stream z_{};
    bool ok_ = false, begun_ = false;
    std::vector<unsigned char> row_;
    std::vector<unsigned char> out_;
    size_t used_ = 0;
};

void put_be32(std::vector<unsigned char>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

// Writes one chunk: length, type, data and the check of type and data.
bool put_chunk(FILE* f, const char* type, const unsigned char* data, size_t n) {
    std::vector<unsigned char> head;
    put_be32(head, static_cast<uint32_t>(n));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, head.data() + 4, 4);
    if (n > 0) crc = crc32(crc, data, static_cast<uInt>(n));
    std::vector<unsigned char> tail;
    put_be32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
           (n == 0 || std::fwrite(data, 1, n, f) == n) && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

bool put_text(FILE* f, const char* key, const char* text) {
    std::vector<unsigned char> b(key, key + std::strlen(key) + 1);
    b.insert(b.end(), text, text + std::strlen(text));
    return put_chunk(f, "tEXt", b.data(), b.size());
}

// Writes a PNG file of the palette and the compressed rows: the file the
// writer above makes of the same picture, with the same chunks in the
// same order (the pixels may be cut into other pieces); 1 done, 0 failure.
int write_rows(const char* filename, const IMG_report* image, const std::vector<GIF_entry>& pal,
               const std::vector<unsigned char>& pixels) {
    FILE_output out(filename, "wb", "PNG_write");
    FILE* f = out.get();
    if (f == nullptr) return 0;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> ihdr;
    put_be32(ihdr, static_cast<uint32_t>(image->width));
    put_be32(ihdr, static_cast<uint32_t>(image->height));
    for (unsigned char c : {8, 3, 0, 0, 0}) ihdr.push_back(c);  // depth, palette, deflate, filters, no interlace
    unsigned char plte[256 * 3] = {};
    for (size_t e = 0; e < pal.size() && e < 256; ++e) {
        plte[3 * e] = pal[e].r;
        plte[3 * e + 1] = pal[e].g;
        plte[3 * e + 2] = pal[e].b;
    }
    PngTexts t;
    bool ok = std::fwrite(sig, 1, sizeof sig, f) == sizeof sig && put_chunk(f, "IHDR", ihdr.data(), ihdr.size()) &&
              put_chunk(f, "PLTE", plte, sizeof plte) && put_text(f, "Title", t.title) &&
              put_text(f, "Software", t.soft) && put_text(f, "Creation Time", t.when);
    for (size_t at = 0; ok && at < pixels.size(); at += kIdatBytes)
        ok = put_chunk(f, "IDAT", pixels.data() + at, std::min(kIdatBytes, pixels.size() - at));
    ok = ok && put_chunk(f, "IEND", nullptr, 0);
    return out.finish(ok) ? 1 : 0;
}

// Whether a picture can be written, without a word.
bool writable_quiet(const IMG_report* image) {
    return image->width > 0 && image->height > 0 && img_line_pixels(image) >= image->width;
}

// The checks of a picture before it is written; 1 when it can be.
int writable(const IMG_report* image, bool has_pixels) {
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    if (!has_pixels || image->width <= 0 || image->height <= 0) {
        MESS_print(M_WARN, "PNG_write: Empty image\n");
        return 0;
    }
    if (img_line_pixels(image) < image->width) {
        MESS_print(M_WARN, "PNG_write: Lines of %d bytes hold no %d pixels\n", image->bytes_line, image->width);
        return 0;
    }
    return 1;
}

}  // namespace

int PNG_write(const char* filename, IMG_report* image) {
    if (!writable(image, image->data != nullptr)) return 0;
    std::vector<GIF_entry> pal;
    int trans_ind;
    // A picture of more colours than a palette holds is written as RGB,
    // every pixel its own colour.
    if (!GIF_reduce(image, pal, indices, &trans_ind)) {
        MESS_print(M_DEBUG, "PNG_write: more than 256 colours, written as RGB\n");
        return write_rgb(filename, image);
    }
    return write_indexed(filename, image, pal);
}

int PNG_read(const char* filename, IMG_report* image, int type) {
    if (filename == nullptr) return 0;
    FILE* f = std::fopen(filename, "rb");
    if (f == nullptr) return 0;
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        return 0;
    }
    PngHeader h{};
    int ok = read_png(f, &h, image, type == 1);
    std::fclose(f);
    if (!ok) MESS_print(M_WARN, "PNG_read: Unable to read PNG file: %s\n", filename);
    if (ok && type != 1 && h.channels == 4 && image->bits_pixel == 32) {
        // R, G, B, A is kept as R, R, G, B.
        for (int j = 0; j < image->height; ++j) {
            unsigned char* p = image->data + static_cast<size_t>(j) * image->bytes_line;
            for (int i = 0; i < image->width; ++i, p += 4) {
                p[3] = p[2];
                p[2] = p[1];
                p[1] = p[0];
            }
        }
    }
    return ok;
}

int PNG_dump(const char* filename) {
    // The drawing is reduced and compressed band by band as it is read:
    // neither the picture nor its indices are ever held whole.
    IMG_report image;
    std::vector<GIF_entry> pal;
    std::vector<unsigned char> band_indices;
    int trans_ind = -1;
    std::unique_ptr<GIF_reducer> reducer;
    std::unique_ptr<PngRows> rows;
    int done = 0;
    const int ok = gget_image_bands(&image, [&](const IMG_report* band) {
        if (!reducer) {
            reducer = std::make_unique<GIF_reducer>(&image, pal, band_indices, &trans_ind, true);
            if (writable_quiet(&image)) rows = std::make_unique<PngRows>(image.width);
        }
        reducer->add(band);
        const int n = std::min(band->height, image.height - done);
        if (rows && n > 0) rows->add(band_indices.data(), n, static_cast<size_t>(img_line_pixels(&image)));
        done += std::max(n, 0);
    });
    if (ok == 0) return 0;
    if (reducer && reducer->overflowed()) {
        // More colours than a palette holds: the drawing is read again,
        // whole, and written as RGB.
        reducer.reset();
        IMG_free(&image);
        return gsave_image_as(filename, PNG_write);
    }
    reducer.reset();
    const std::vector<unsigned char>* pixels = rows ? rows->finish() : nullptr;
    int written = writable(&image, true);
    if (written && pixels == nullptr) {
        MESS_print(M_WARN, "PNG_write: Unable to write PNG file\n");
        written = 0;
    }
    written = written && write_rows(filename, &image, pal, *pixels);
    IMG_free(&image);
    return written;
}
