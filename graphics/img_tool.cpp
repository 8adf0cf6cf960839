// The raster image record, the format-sniffing reader and the own image
// files: a text header (magic, date, info, size or domain line) and one
// byte per pixel, plain or as a series of complete zlib streams of 10000
// input bytes each, which the reader inflates as they arrive.
#include "graphics/img_tool.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/domain.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gif.h"
#include "graphics/gks_img.h"
#include "graphics/gks_x11.h"
#include "graphics/img_png.h"
#include "graphics/xdump.h"

namespace {

// The map layer's projection token reader and writer (IMG_set_proj_token).
IMG_token_reader token_reader = nullptr;
IMG_token_writer token_writer = nullptr;
IMG_domain_writer domain_writer = nullptr;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

constexpr int kChunk = 10000;   // pixel bytes per zlib stream
constexpr int kWindow = 12000;  // output room of one inflate or deflate call
constexpr int kMaxWaits = 10;   // one-second waits for a file still being written
constexpr size_t kMaxLine = 4096;

// A header line without its newline (which is consumed); false at end of
// file before any character. Overlong lines keep their first kMaxLine bytes.
bool read_line(FILE* f, std::string& line) {
    line.clear();
    int c = std::getc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    return true;
}

void skip_bytes(FILE* f, long n) {
    for (long i = 0; i < n && std::getc(f) != EOF; ++i) {
    }
}

// Reads a token line ("LC:... clat clon dx dy nx ny") into the domain;
// false when the six numbers are not all there, or (with an error message)
// when no token reader is registered.
bool read_token_line(const std::string& line, Domain* d) {
    char token[200] = "";
    int used = 0;
    if (std::sscanf(line.c_str(), "%199s%n", token, &used) != 1) return false;
    float clat, clon, dx, dy;
    int nx, ny;
    if (std::sscanf(line.c_str() + used, "%f %f %f %f %d %d", &clat, &clon, &dx, &dy, &nx, &ny) != 6) return false;
    if (token_reader == nullptr) {
        MESS_not_initialised("IMG_read");
        return false;
    }
    d->clat = clat;
    d->clon = clon;
    d->dx = dx;
    d->dy = dy;
    d->nx = nx;
    d->ny = ny;
    token_reader(token, d);
    return true;
}

// Inflates the concatenated zlib streams of a compressed file into buf,
// waiting up to kMaxWaits seconds in all for data still being written.
void inflate_pixels(FILE* f, unsigned char* buf, long long expected) {
    std::vector<unsigned char> in(kChunk);
    std::vector<unsigned char> out(kWindow);
    z_stream zs{};
    bool open = false;
    long long got = 0;
    int waits = 0;
    size_t avail = 0;
    size_t pos = 0;
    for (;;) {
        if (pos >= avail) {
            avail = std::fread(in.data(), 1, in.size(), f);
            pos = 0;
        }
        if (avail == 0) {
            if (got >= expected || waits >= kMaxWaits) break;
            ++waits;
            ZOR_sleep(1.0);
            std::clearerr(f);
            continue;
        }
        bool failed = false;
        while (pos < avail) {
            if (!open) {
                zs = z_stream{};
                if (inflateInit(&zs) != Z_OK) {
                    failed = true;
                    break;
                }
                open = true;
            }
            zs.next_in = in.data() + pos;
            zs.avail_in = static_cast<uInt>(avail - pos);
            zs.next_out = out.data();
            zs.avail_out = kWindow;
            int status = inflate(&zs, Z_PARTIAL_FLUSH);
            long produced = kWindow - static_cast<long>(zs.avail_out);
            MESS_print(M_DEBUG_C, "Inflate+ %d = %d %lu = %d %lu - %lld %lld\n", status, zs.avail_in, zs.total_in,
                       zs.avail_out, zs.total_out, got + produced, expected);
            const size_t used = (avail - pos) - zs.avail_in;
            // A negative status (a damaged stream, or no progress at all)
            // ends the decompression.
            if (status < 0 || (used == 0 && produced == 0 && status != Z_STREAM_END)) {
                failed = true;
                break;
            }
            long long take = std::min<long long>(produced, std::max(0LL, expected - got));
            std::memcpy(buf + got, out.data(), static_cast<size_t>(take));
            got += take;
            pos += used;
            if (status == Z_STREAM_END) {
                inflateEnd(&zs);
                open = false;
            }
        }
        if (failed) break;
    }
    if (open) inflateEnd(&zs);
    if (got < expected)
        MESS_print(M_WARN, "IMG_read_zor: Short pixel data: %lld of %lld bytes, the rest is zero\n", got, expected);
}

// One byte per pixel of any image, padding left out.
std::vector<unsigned char> one_byte_pixels(const IMG_report* image) {
    std::vector<unsigned char> px(static_cast<size_t>(image->width) * image->height);
    const int bpp = image->bits_pixel == 32 ? 4 : image->depth == 24 ? 3 : image->depth == 16 ? 2 : 0;
    for (int j = 0; j < image->height; ++j) {
        const unsigned char* line = image->data + static_cast<size_t>(j) * image->bytes_line;
        unsigned char* o = px.data() + static_cast<size_t>(j) * image->width;
        for (int i = 0; i < image->width; ++i) {
            const unsigned char* p = line + static_cast<size_t>(i) * bpp;
            if (image->bits_pixel == 32) {
                o[i] = static_cast<unsigned char>(image->byte_order == 1 ? (p[1] + p[2] + p[3]) / 3
                                                                         : (p[0] + p[1] + p[2]) / 3);
            } else if (image->depth == 24) {
                o[i] = image->byte_order == 1 ? p[2] : p[0];
            } else if (image->depth == 16) {
                o[i] = image->byte_order == 1 ? p[1] : p[0];
            } else {
                o[i] = static_cast<unsigned char>(img_pixel(image, line, i));
            }
        }
    }
    return px;
}

}  // namespace

// ---- shared helpers ----

void img_mask_span(unsigned long mask, int depth, int* shift, int* bits) {
    int s = 0;
    while (s < depth && ((mask >> s) & 1) == 0) ++s;
    int b = 0;
    while (s + b < depth && ((mask >> (s + b)) & 1) == 1) ++b;
    *shift = s;
    *bits = b;
}

int img_line_pixels(const IMG_report* image) {
    if (image->bits_pixel == 32) return image->bytes_line / 4;
    if (image->depth <= 0) return 0;
    return static_cast<int>(static_cast<long long>(image->bytes_line) * 8 / image->depth);
}

unsigned int img_pixel(const IMG_report* image, const unsigned char* line, int i) {
    const unsigned char* b;
    if (image->bits_pixel == 32) {
        b = line + static_cast<size_t>(i) * 4;
        return image->byte_order == 1 ? (b[1] << 16) + (b[2] << 8) + b[3] : b[0] + (b[1] << 8) + (b[2] << 16);
    }
    switch (image->depth) {
        case 24:
            b = line + static_cast<size_t>(i) * 3;
            return image->byte_order == 1 ? (b[0] << 16) + (b[1] << 8) + b[2] : b[0] + (b[1] << 8) + (b[2] << 16);
        case 16:
            b = line + static_cast<size_t>(i) * 2;
            return image->byte_order == 1 ? (b[0] << 8) + b[1] : b[0] + (b[1] << 8);
        case 8:
            return line[i];
        case 4:
            return i % 2 == 0 ? line[i / 2] >> 4 : line[i / 2] & 0x0F;
        case 1:
            return (line[i / 8] >> (i % 8)) & 1;
        default:
            return 0;
    }
}

bool img_size_ok(const char* func, long long width, long long height, long long bytes_line) {
    if (width <= 0 || height <= 0 || bytes_line <= 0 || bytes_line * height > IMG_MAX_BYTES) {
        MESS_print(M_WARN, "%s: Invalid image size %lld x %lld (%lld bytes a line)\n", func, width, height, bytes_line);
        return false;
    }
    return true;
}

// ---- the record ----

int IMG_init(IMG_report* image) {
    image->source = 0;
    image->version = 0;
    image->datim[0] = '\0';
    DATE_init(&image->date);
    image->info[0] = '\0';
    image->type = 0;
    DOM_init(&image->domain);
    image->width = image->height = image->depth = 0;
    image->xres = image->yres = image->xoff = image->yoff = 0;
    image->bits_pixel = image->bytes_line = 0;
    image->byte_order = 1;
    image->color_type = 0;
    image->red = image->grn = image->blu = 0;
    image->num_colors = 0;
    image->trans_color = -1;
    image->colors = nullptr;
    image->data = nullptr;
    return 0;
}

int IMG_print(M_type lev, IMG_report* image) {
    MESS_print(lev, "Source: %d\n", image->source);
    MESS_print(lev, "Version: %d\n", image->version);
    MESS_print(lev, "Date: %s\n", image->datim);
    MESS_print(lev, "Info: %s\n", image->info);
    MESS_print(lev, "Type: %d\n", image->type);
    MESS_print(lev, "Size: %dx%d\n", image->width, image->height);
    MESS_print(lev, "Resolution: %.2fx%.2f\n", image->xres, image->yres);
    MESS_print(lev, "Offset: %.2fx%.2f\n", image->xoff, image->yoff);
    MESS_print(lev, "Depth: %d\n", image->depth);
    MESS_print(lev, "Bits per pixel: %d\n", image->bits_pixel);
    MESS_print(lev, "Bytes per line: %d\n", image->bytes_line);
    MESS_print(lev, "Bytes order: %d\n", image->byte_order);
    MESS_print(lev, "Number of colors: %d\n", image->num_colors);
    MESS_print(lev, "Tranparent colors: %d\n", image->trans_color);
    DOM_print_text(lev, &image->domain);
    return 0;
}

int IMG_copy(IMG_report* image1, IMG_report* image2) {
    *image1 = *image2;
    image1->data = nullptr;
    image1->colors = nullptr;
    if (image2->data != nullptr && image2->bytes_line > 0 && image2->height > 0) {
        size_t n = static_cast<size_t>(image2->bytes_line) * image2->height;
        image1->data = static_cast<unsigned char*>(std::malloc(n));
        if (image1->data != nullptr) std::memcpy(image1->data, image2->data, n);
    }
    if (image2->colors != nullptr && image2->num_colors > 0) {
        size_t n = static_cast<size_t>(image2->num_colors) * sizeof(IMG_color);
        image1->colors = static_cast<IMG_color*>(std::malloc(n));
        if (image1->colors != nullptr)
            std::memcpy(image1->colors, image2->colors, n);
        else
            image1->num_colors = 0;
    } else {
        image1->num_colors = 0;
    }
    return 0;
}

int IMG_free(IMG_report* image) {
    std::free(image->data);
    std::free(image->colors);
    image->data = nullptr;
    image->colors = nullptr;
    image->num_colors = 0;
    return 0;
}

// ---- reading ----

int IMG_read(const char* filename, IMG_report* image, int type) {
    FILE* raw = FILE_open(filename, "r");
    if (raw == nullptr) {
        MESS_print(M_WARN, "IMG_read: Unable to open image file: %s\n", filename != nullptr ? filename : "");
        // The record is left empty all the same.
        IMG_init(image);
        return 0;
    }
    File f(raw);
    unsigned char head[6] = {0, 0, 0, 0, 0, 0};
    size_t n = std::fread(head, 1, 6, f.get());
    IMG_init(image);
    image->depth = gget_win_depth();
    if (type == 1 && image->depth == 0) image->depth = 32;
    if (n >= 3 && std::memcmp(head, "** ", 3) == 0) {
        std::fseek(f.get(), 0, SEEK_SET);
        std::string line;
        read_line(f.get(), line);
        std::memset(head, 0, sizeof head);
        n = std::fread(head, 1, 6, f.get());
    }
    f.reset();
    int result;
    if (n >= 3 && std::memcmp(head, "GIF", 3) == 0)
        result = GIF_read(filename, image, type);
    else if (n >= 4 && std::memcmp(head + 1, "PNG", 3) == 0)
        result = PNG_read(filename, image, type);
    else if (n >= 3 && std::memcmp(head, "ZOR", 3) == 0)
        result = IMG_read_zor(filename, image, type);
    else
        result = XWD_read(filename, image, type);
    if (result == 0) IMG_free(image);
    return result;
}

int IMG_read_zor(const char* filename, IMG_report* image, int /*type*/) {
    FILE* raw = FILE_open(filename, "r");
    if (raw == nullptr) {
        MESS_print(M_WARN, "Unable to open: %s\n", filename != nullptr ? filename : "");
        return 0;
    }
    File f(raw);
    std::string line;
    if (!read_line(f.get(), line) || line.compare(0, 6, "ZORIMG") != 0) {
        MESS_print(M_WARN, "IMG_read_zor: Invalid image type\n");
        return 0;
    }
    const std::string flags = line.substr(6);
    const bool v4 = flags.find('4') != std::string::npos;
    const bool separate = flags.find('*') != std::string::npos;
    const bool zipped = flags.find('Z') != std::string::npos;

    IMG_init(image);
    image->source = 50;
    read_line(f.get(), line);
    zor_strlcpy(image->datim, line.c_str(), sizeof image->datim);
    DATE_decode_label(image->datim, &image->date);
    read_line(f.get(), line);
    zor_strlcpy(image->info, line.c_str(), sizeof image->info);

    read_line(f.get(), line);
    // One byte a pixel and no colour table: the values are shown as grey.
    image->depth = 8;
    image->color_type = 1;
    int w = 0, h = 0;
    if (v4) {
        DOM_decode_text(line.c_str(), &image->domain);
        w = image->domain.nx;
        h = image->domain.ny;
    } else if (std::sscanf(line.c_str(), "%d %d", &w, &h) == 2) {
        image->domain.nx = w;
        image->domain.ny = h;
    } else if (read_token_line(line, &image->domain)) {
        w = image->domain.nx;
        h = image->domain.ny;
    } else {
        w = h = 0;
    }
    if (!img_size_ok("IMG_read_zor", w, h, w)) return 0;
    image->width = w;
    image->height = h;
    image->bytes_line = w;

    if (flags.find('V') != std::string::npos) skip_bytes(f.get(), 1024);
    if (flags.find('C') != std::string::npos) {
        skip_bytes(f.get(), 2);
        std::getc(f.get());
        int c = std::getc(f.get());
        int count = c == EOF ? 0 : static_cast<signed char>(c);
        if (count > 0) skip_bytes(f.get(), 2L * count);
    }

    const long long size = static_cast<long long>(w) * h;
    image->data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
    if (image->data == nullptr) return 0;

    if (separate) {
        char name[160] = "";
        if (std::fscanf(f.get(), "%159s", name) != 1) return 0;
        FILE* draw = FILE_open(name, "r");
        if (draw == nullptr) return 0;
        File df(draw);
        long long got = static_cast<long long>(std::fread(image->data, 1, static_cast<size_t>(size), df.get()));
        if (got < size)
            MESS_print(M_WARN, "IMG_read_zor: Short pixel data: %lld of %lld bytes, the rest is zero\n", got, size);
    } else if (zipped) {
        inflate_pixels(f.get(), image->data, size);
    } else {
        long long got = static_cast<long long>(std::fread(image->data, 1, static_cast<size_t>(size), f.get()));
        if (got < size)
            MESS_print(M_WARN, "IMG_read_zor: Short pixel data: %lld of %lld bytes, the rest is zero\n", got, size);
    }
    return 1;
}

// ---- writing ----

int IMG_set_proj_token(IMG_token_reader read, IMG_token_writer write, IMG_domain_writer text) {
    token_reader = read;
    token_writer = write;
    domain_writer = text;
    return 0;
}

namespace {

// Whether the token line `line` gives back every field of d: each number
// as its "%f" form reads, a missing pole standing for the centre.
bool token_holds(const std::string& line, const Domain& d) {
    Domain back;
    DOM_init(&back);
    if (!read_token_line(line, &back)) return false;
    auto printed = [](float v) {
        char b[64];
        std::snprintf(b, sizeof b, "%f", static_cast<double>(v));
        return std::strtof(b, nullptr);
    };
    auto pole = [](float p, float centre) { return p == ZOR_MISS ? centre : p; };
    const float want[] = {pole(d.plat, d.clat), pole(d.plon, d.clon), d.param[0], d.param[1], d.param[2],
                          d.param[3],           d.param[4],           d.clat,     d.clon,     d.dx,
                          d.dy};
    const float got[] = {pole(back.plat, back.clat), pole(back.plon, back.clon), back.param[0], back.param[1],
                         back.param[2],              back.param[3],              back.param[4], back.clat,
                         back.clon,                  back.dx,                    back.dy};
    for (size_t i = 0; i < std::size(want); ++i)
        if (printed(want[i]) != got[i]) return false;
    return back.proj == d.proj && back.nx == d.nx && back.ny == d.ny && back.ellipse == d.ellipse;
}

}  // namespace

int IMG_write(const char* filename, IMG_report* image, int type) {
    // Without the token writer the file would lose its domain.
    if (token_writer == nullptr) {
        MESS_not_initialised("IMG_write");
        return 0;
    }
    // The size line: the plain size without a projection, else the token
    // line, or the domain string (header version 4) where the token line
    // would lose a field of the domain.
    const Domain& d = image->domain;
    std::string size_line;
    char text[400] = "";
    bool v4 = false;
    if (d.proj == ZOR_MISS) {
        size_line = std::to_string(image->width) + " " + std::to_string(image->height);
    } else {
        char token[200] = "";
        token_writer(d, token, sizeof token);
        char line[400];
        std::snprintf(line, sizeof line, "%s%f %f %f %f %d %d", token, d.clat, d.clon, d.dx, d.dy, d.nx, d.ny);
        if (token[0] == '\0') {
            size_line = std::to_string(image->width) + " " + std::to_string(image->height);
        } else {
            size_line = line;
        }
        if ((token[0] == '\0' || !token_holds(line, d)) && domain_writer != nullptr &&
            domain_writer(&d, text, sizeof text) == 1) {
            size_line = text;
            v4 = true;
        }
    }
    FILE_output f(filename, "wb", "IMG_write");
    if (f.get() == nullptr) return 0;
    const char* magic = v4 ? (type == 1 ? "ZORIMG4Z" : "ZORIMG4") : (type == 1 ? "ZORIMGZ" : "ZORIMG");
    std::fprintf(f.get(), "%s\n%s\n%s\n%s\n", magic, image->datim, image->info, size_line.c_str());

    if (image->data == nullptr || image->width <= 0 || image->height <= 0) return f.finish() ? 1 : 0;
    std::vector<unsigned char> px;
    const unsigned char* src;
    if (image->depth == 8 && image->num_colors <= 0 && image->bytes_line == image->width) {
        src = image->data;
    } else {
        px = one_byte_pixels(image);
        src = px.data();
    }
    const size_t total = static_cast<size_t>(image->width) * image->height;
    if (type != 1) {
        std::fwrite(src, 1, total, f.get());
        return f.finish() ? 1 : 0;
    }
    std::vector<unsigned char> out(compressBound(kChunk));
    for (size_t start = 0; start < total; start += kChunk) {
        size_t len = std::min<size_t>(kChunk, total - start);
        z_stream zs{};
        // Without a compressor the file would hold no pixels: a failure.
        if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) {
            MESS_print(M_WARN, "IMG_write: Unable to compress the pixels of: %s\n", filename);
            return 0;
        }
        zs.next_in = const_cast<unsigned char*>(src + start);
        zs.avail_in = static_cast<uInt>(len);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        int status = deflate(&zs, Z_FINISH);
        MESS_print(M_DEBUG_C, "Deflate+ %d = %d %lu = %d %lu\n", status, zs.avail_in, zs.total_in, zs.avail_out,
                   zs.total_out);
        std::fwrite(out.data(), 1, zs.total_out, f.get());
        deflateEnd(&zs);
    }
    return f.finish() ? 1 : 0;
}
