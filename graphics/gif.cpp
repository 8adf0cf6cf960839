// GIF reader and writer with an LZW coder of our own: the decoder keeps a
// 4096-entry string table and a pixel stack; the encoder a hashed
// 4096-slot table whose collisions chain into a pool of 4096 nodes.
#include "graphics/gif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "foundation/files.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gif_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_img.h"
#include "graphics/img_tool.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

constexpr int kTable = 4096;
constexpr int kStack = 5000;

// The GIF writer's settings and its buffer.
struct GifState {
    int use_inter = 0;
    int trans = 0;
    // Palette indices of the image being written, kept from one write to the
    // next (a looping display writes one file per frame) so that writing
    // allocates no new buffer of the image's size each time.
    std::vector<unsigned char> indices;
};
constinit GifState gst;

// ---- decoder ----

struct Entry {
    int prefix;  // -1 none
    int pixel;
};

class Decoder {
public:
    Decoder(FILE* f, int code_size) : f_(f), code_size_(code_size) {
        for (int i = 0; i < kTable; ++i) table_[i] = {-1, i};
        clear_ = 1 << code_size;
        end_ = clear_ + 1;
        reset();
    }

    // Next code, or -1 when there are no more codes.
    int read_code() {
        while (bits_ < coded_size_) {
            if (pos_ >= len_) {
                if (done_) return -1;
                int n = std::getc(f_);
                if (n == EOF || n == 0) {
                    done_ = true;
                    return -1;
                }
                len_ = static_cast<int>(std::fread(block_, 1, static_cast<size_t>(n), f_));
                pos_ = 0;
                if (len_ < n) {
                    done_ = true;
                    if (len_ == 0) return -1;
                }
            }
            acc_ |= static_cast<unsigned long>(block_[pos_++]) << bits_;
            bits_ += 8;
        }
        int code = static_cast<int>(acc_ & ((1ul << coded_size_) - 1));
        acc_ >>= coded_size_;
        bits_ -= coded_size_;
        return code;
    }

    // Decodes codes until the end, pushing each string's pixels to out.
    // False when the data are damaged (a code that names no string).
    template <typename Out>
    bool decode(Out out) {
        for (;;) {
            int code = read_code();
            if (code < 0 || code == end_) return true;
            if (code == clear_) {
                reset();
                continue;
            }
            int first;
            if (prev_ < 0) {
                if (code >= clear_) return false;
                push_string(code);
                prev_ = code;
                flush(out);
                continue;
            }
            if (code < next_) {
                first = push_string(code);
            } else if (code == next_ && next_ < kTable) {
                first = first_pixel(prev_);
                push(first);
                push_string_after(prev_);
            } else {
                return false;
            }
            flush(out);
            // A full table adds nothing more until the next clear code.
            if (next_ < kTable) {
                table_[next_] = {prev_, first};
                if (next_ == mask() && coded_size_ <= 11) ++coded_size_;
                ++next_;
            }
            prev_ = code;
        }
    }

private:
    void reset() {
        coded_size_ = code_size_ + 1;
        next_ = end_ + 1;
        prev_ = -1;
    }
    int mask() const { return (1 << coded_size_) - 1; }
    int first_pixel(int code) const {
        int guard = 0;
        while (table_[code].prefix >= 0 && guard++ < kTable) code = table_[code].prefix;
        return table_[code].pixel;
    }
    void push(int p) {
        if (sp_ < kStack) stack_[sp_++] = p;
    }
    // Pushes the string of code, last pixel first; returns its first pixel.
    int push_string(int code) {
        int guard = 0;
        while (table_[code].prefix >= 0 && guard++ < kTable) {
            push(table_[code].pixel);
            code = table_[code].prefix;
        }
        push(table_[code].pixel);
        return table_[code].pixel;
    }
    // The string of code pushed below what is on the stack already.
    void push_string_after(int code) { push_string(code); }
    template <typename Out>
    void flush(Out& out) {
        while (sp_ > 0) out(stack_[--sp_]);
    }

    FILE* f_;
    int code_size_;
    int clear_ = 0, end_ = 0, coded_size_ = 0, next_ = 0, prev_ = -1;
    Entry table_[kTable];
    int stack_[kStack];
    int sp_ = 0;
    unsigned char block_[256];
    int len_ = 0, pos_ = 0;
    bool done_ = false;
    unsigned long acc_ = 0;
    int bits_ = 0;
};

// Skips data sub-blocks up to and including the zero-length one.
void skip_sub_blocks(FILE* f) {
    for (;;) {
        int n = std::getc(f);
        if (n == EOF || n == 0) return;
        if (std::fseek(f, n, SEEK_CUR) != 0) return;
    }
}

int u16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// ---- encoder ----

struct HashSlot {
    int key;   // -1 free
    int code;
    int next;  // pool node of the chain, -1 none
};

class Encoder {
public:
    Encoder(FILE* f, int code_size) : f_(f), code_size_(code_size) {
        clear_ = 1 << code_size;
        end_ = clear_ + 1;
        coded_size_ = code_size_ + 1;
        clear_table();
    }

    // Codes the first width indices of the given rows of base (lines
    // stride bytes apart), in the order the rows are listed.
    void encode(const unsigned char* base, size_t stride, int width, const std::vector<int>& rows) {
        if (width <= 0 || rows.empty()) {
            out_code(end_);
            return;
        }
        int prefix = base[static_cast<size_t>(rows[0]) * stride];
        for (size_t r = 0; r < rows.size(); ++r) {
            const unsigned char* line = base + static_cast<size_t>(rows[r]) * stride;
            for (int i = r == 0 ? 1 : 0; i < width; ++i) {
                code_pixel(line[i], prefix);
            }
        }
        out_code(prefix);
        out_code(end_);
    }

private:
    // Extends the string of prefix by index c, emitting prefix when the
    // longer string has no code yet.
    void code_pixel(int c, int& prefix) {
        int key = prefix + c * kTable;
        int slot = prefix ^ (c << 4);
        int found = -1;
        if (slots_[slot].key == key) {
            found = slots_[slot].code;
        } else {
            for (int nd = slots_[slot].next; nd >= 0; nd = nodes_[nd].next)
                if (nodes_[nd].key == key) {
                    found = nodes_[nd].code;
                    break;
                }
        }
        if (found >= 0) {
            prefix = found;
            return;
        }
        out_code(prefix);
        prefix = c;
        if (next_ >= kTable || used_nodes_ >= kTable) {
            clear_table();
        } else if (slots_[slot].key == -1) {
            slots_[slot] = {key, next_++, slots_[slot].next};
        } else {
            nodes_[used_nodes_] = {key, next_++, slots_[slot].next};
            slots_[slot].next = used_nodes_++;
        }
    }

    void clear_table() {
        out_code(clear_);
        for (auto& s : slots_) s = {-1, 0, -1};
        coded_size_ = code_size_ + 1;
        next_ = end_ + 1;
        used_nodes_ = 0;
    }
    void out_code(int code) {
        acc_ |= static_cast<unsigned long>(code) << bits_;
        bits_ += coded_size_;
        while (bits_ >= 8) {
            put_byte(static_cast<unsigned char>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
        if (next_ > (1 << coded_size_) - 1 && coded_size_ <= 11) ++coded_size_;
        if (code == end_) {
            if (bits_ > 0) put_byte(static_cast<unsigned char>(acc_ & 0xFF));
            acc_ = 0;
            bits_ = 0;
            if (len_ > 0) write_block();
        }
    }
    void put_byte(unsigned char b) {
        block_[1 + len_++] = b;
        if (len_ == 254) write_block();
    }
    void write_block() {
        block_[0] = static_cast<unsigned char>(len_);
        std::fwrite(block_, 1, static_cast<size_t>(len_) + 1, f_);
        len_ = 0;
    }

    FILE* f_;
    int code_size_;
    int clear_ = 0, end_ = 0, coded_size_ = 0, next_ = 0;
    HashSlot slots_[kTable];
    HashSlot nodes_[kTable];
    int used_nodes_ = 0;
    unsigned long acc_ = 0;
    int bits_ = 0;
    unsigned char block_[256];
    int len_ = 0;
};

// Rows of an image in the order they are stored: the four passes of an
// interlaced image, else top to bottom.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int r = 0; r < height; ++r) rows.push_back(r);
        return rows;
    }
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int r = start[p]; r < height; r += step[p]) rows.push_back(r);
    return rows;
}

}  // namespace

void gif_reset_module() {
    gst.use_inter = 0;
    gst.trans = 0;
    std::vector<unsigned char>().swap(gst.indices);
}

int GIF_interlace(int val) {
    gst.use_inter = val;
    return 0;
}

int GIF_transparent(int val) {
    gst.trans = val;
    return 0;
}

int GIF_get_interlace() { return gst.use_inter; }

int GIF_get_transparent() { return gst.trans; }

namespace {

// The logical screen of a GIF file: its size and global colour table.
struct GifScreen {
    int width, height;
    bool global;     // a global colour table follows
    int table_size;  // its entries
};

// Reads the signature (after a "** " comment line, which is skipped) and
// the logical screen descriptor; false after a message.
bool read_screen(FILE* f, GifScreen* sc) {
    unsigned char buf[16];
    if (std::fread(buf, 1, 3, f) == 3 && std::memcmp(buf, "** ", 3) == 0) {
        int c;
        while ((c = std::getc(f)) != EOF && c != '\n') {
        }
        if (std::fread(buf, 1, 3, f) != 3) buf[0] = 0;
    }
    if (std::memcmp(buf, "GIF", 3) != 0) {
        MESS_print(M_WARN, "GIF_read: Not a GIF file\n");
        return false;
    }
    if (std::fread(buf, 1, 3, f) != 3 || std::fread(buf, 1, 7, f) != 7) {
        MESS_print(M_WARN, "GIF_read: Truncated header\n");
        return false;
    }
    sc->width = u16(buf);
    sc->height = u16(buf + 2);
    sc->global = (buf[4] & 0x80) != 0;
    sc->table_size = 1 << ((buf[4] & 7) + 1);
    return true;
}

// The image record's header from the screen.
void set_header(IMG_report* image, const GifScreen& sc) {
    image->width = sc.width;
    image->height = sc.height;
    image->num_colors = sc.global ? sc.table_size : 0;
    image->depth = 8;
    image->bytes_line = sc.width;
    image->color_type = 1;
    zor_strlcpy(image->info, "GIF", sizeof image->info);
    MESS_print(M_DEBUG, "type: %s\n", "GIF");
    MESS_print(M_DEBUG, "width: %d\n", sc.width);
    MESS_print(M_DEBUG, "height: %d\n", sc.height);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
}

// Reads a colour table of n entries into the record.
bool read_colors(FILE* f, IMG_report* image, int n) {
    std::vector<unsigned char> rgb(static_cast<size_t>(n) * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) return false;
    MESS_print(M_DEBUG, "color table size: %d\n", n);
    std::free(image->colors);
    image->colors = static_cast<IMG_color*>(std::malloc(static_cast<size_t>(n) * sizeof(IMG_color)));
    if (image->colors == nullptr) return false;
    for (int i = 0; i < n; ++i)
        image->colors[i] = {rgb[3 * i] / 255.0f, rgb[3 * i + 1] / 255.0f, rgb[3 * i + 2] / 255.0f};
    image->num_colors = n;
    return true;
}

// A graphic control extension, told at debug level; false when truncated.
bool read_control_extension(FILE* f) {
    MESS_print(M_DEBUG, "Control Extension\n");
    unsigned char b[5];
    if (std::fread(b, 1, 5, f) != 5) return false;
    static const char* disposal[4] = {"No disposal specified\n", "Do not dispose. graphic left in tact\n",
                                      "Restore to background color\n", "Restore to previous image\n"};
    MESS_print(M_DEBUG, "Block size: %d\n", b[0]);
    int d = (b[1] >> 2) & 7;
    if (d < 4) MESS_print(M_DEBUG, "%s", disposal[d]);
    MESS_print(M_DEBUG, "%s", (b[1] & 2) ? "User input expected\n" : "User input not expected\n");
    MESS_print(M_DEBUG, "%s", (b[1] & 1) ? "Transparent index given\n" : "Transparent index not given\n");
    MESS_print(M_DEBUG, "Delay time: %d %.2f\n", u16(b + 2), u16(b + 2) / 100.0);
    MESS_print(M_DEBUG, "Transparent color index: %d\n", b[4]);
    // The block is 4 bytes long by rule; its size byte says how much to
    // skip when a writer made it longer.
    if (b[0] > 4) std::fseek(f, b[0] - 4, SEEK_CUR);
    skip_sub_blocks(f);
    return true;
}

// An application extension, told at debug level; false when truncated.
bool read_application_extension(FILE* f) {
    MESS_print(M_DEBUG, "Application Extension\n");
    unsigned char b[12];
    if (std::fread(b, 1, 12, f) != 12) return false;
    MESS_print(M_DEBUG, "Block size: %d\n", b[0]);
    MESS_print(M_DEBUG, "Application identifier: %8.8s\n", reinterpret_cast<char*>(b + 1));
    MESS_print(M_DEBUG, "Application authentication: %3.3s\n", reinterpret_cast<char*>(b + 9));
    if (b[0] > 11) std::fseek(f, b[0] - 11, SEEK_CUR);
    skip_sub_blocks(f);
    return true;
}

// Skips the extensions up to the first image separator; true when one is
// found.
bool find_image(FILE* f) {
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c == 0x2C) return true;
        if (c != 0x21) continue;
        MESS_print(M_DEBUG, "Graphics Control Extension\n");
        int label = std::getc(f);
        if (label == EOF) return false;
        MESS_print(M_DEBUG, "Extension Label: %2X\n", label);
        if (label == 0xF9) {
            if (!read_control_extension(f)) return false;
        } else if (label == 0xFF) {
            if (!read_application_extension(f)) return false;
        } else {
            if (label == 0xFE) MESS_print(M_DEBUG, "Comment Data\n");
            skip_sub_blocks(f);
        }
    }
    return false;
}

// Reads the first image: its descriptor, its local colour table and its
// pixels, placed in the record's data (calloc'ed to the screen's size).
// False after a message when nothing could be decoded.
bool read_frame(FILE* f, IMG_report* image, bool global) {
    unsigned char d[9];
    if (std::fread(d, 1, 9, f) != 9) {
        MESS_print(M_WARN, "GIF_read: Truncated image descriptor\n");
        return false;
    }
    const int fw = u16(d + 4), fh = u16(d + 6);
    MESS_print(M_DEBUG, "X: %3d Y: %3d W: %3d H: %3d\n", u16(d), u16(d + 2), fw, fh);
    if ((d[8] & 0x80) != 0) {
        const int n = 1 << ((d[8] & 7) + 1);
        if (global) {
            if (std::fseek(f, n * 3, SEEK_CUR) != 0) return false;
        } else if (!read_colors(f, image, n)) {
            MESS_print(M_WARN, "GIF_read: Truncated colour table\n");
            return false;
        }
    }
    const int code_size = std::getc(f);
    if (code_size < 1 || code_size > 11) {
        MESS_print(M_WARN, "GIF_read: Invalid code size %d\n", code_size);
        return false;
    }
    const std::vector<int> rows = row_order(fh, (d[8] & 0x40) != 0);
    long long count = 0;
    const long long expected = static_cast<long long>(fw) * fh;
    const int ncol = image->num_colors, width = image->width, height = image->height;
    auto out = [&](int pixel) {
        if (count >= expected) return;
        const int row = rows[static_cast<size_t>(count / fw)];
        const int col = static_cast<int>(count % fw);
        ++count;
        if (row >= height || col >= width) return;
        if ((ncol > 0 && pixel >= ncol) || pixel > 255) pixel = 0;
        image->data[static_cast<size_t>(row) * width + col] = static_cast<unsigned char>(pixel);
    };
    auto dec = std::make_unique<Decoder>(f, code_size);
    bool ok = dec->decode(out);
    if (!ok) MESS_print(M_WARN, "GIF_read: Damaged image data\n");
    if (count < expected)
        MESS_print(M_WARN, "GIF_read: Short image data: %lld of %lld pixels, the rest is zero\n", count, expected);
    return true;
}

}  // namespace

int GIF_read(const char* filename, IMG_report* image, int type) {
    FILE* raw = FILE_open(filename, "rb");
    if (raw == nullptr) {
        MESS_print(M_WARN, "GIF_read: Unable to open file\n");
        return 0;
    }
    File file(raw);
    FILE* f = file.get();
    GifScreen sc;
    if (!read_screen(f, &sc)) return 0;
    if (!img_size_ok("GIF_read", sc.width, sc.height, sc.width)) return 0;
    set_header(image, sc);
    if (type == 1) return 1;

    if (sc.global && !read_colors(f, image, sc.table_size)) {
        MESS_print(M_WARN, "GIF_read: Truncated colour table\n");
        return 0;
    }
    const size_t size = static_cast<size_t>(sc.width) * sc.height;
    image->data = static_cast<unsigned char*>(std::calloc(size, 1));
    if (image->data == nullptr) {
        MESS_print(M_WARN, "Unable to allocate data buffer.\n");
        return 0;
    }
    if (!find_image(f)) {
        MESS_print(M_WARN, "GIF_read: No image in the file\n");
        return 0;
    }
    return read_frame(f, image, sc.global) ? 1 : 0;
}

GIF_colour::GIF_colour(const IMG_report* image)
    : direct_(image->color_type == 0), colors_(image->colors), num_colors_(image->num_colors) {
    masks_[0] = image->red;
    masks_[1] = image->grn;
    masks_[2] = image->blu;
    if (!direct_) return;
    const int depth = image->bits_pixel == 32 ? 32 : image->depth;
    for (int k = 0; k < 3; ++k) img_mask_span(masks_[k], depth, &shift_[k], &bits_[k]);
}

unsigned char GIF_colour::channel(unsigned int v, int k) const {
    unsigned int c = (v & masks_[k]) >> (shift_[k] >= 32 ? 31 : shift_[k]);
    if (bits_[k] <= 8) return static_cast<unsigned char>(c << (8 - bits_[k]));
    return static_cast<unsigned char>(c >> (bits_[k] - 8));
}

void GIF_colour::rgb(unsigned int v, unsigned char* out) const {
    out[0] = out[1] = out[2] = 0;
    if (direct_) {
        for (int k = 0; k < 3; ++k) out[k] = channel(v, k);
    } else if (colors_ != nullptr && static_cast<int>(v) < num_colors_) {
        const IMG_color& c = colors_[v];
        out[0] = zor_clamp_cast<unsigned char>(255.0f * c.r, 0);
        out[1] = zor_clamp_cast<unsigned char>(255.0f * c.g, 0);
        out[2] = zor_clamp_cast<unsigned char>(255.0f * c.b, 0);
    }
}

GIF_reducer::GIF_reducer(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx,
                         int* trans_ind, bool band_only)
    : image_(*image), pal_(pal), idx_(idx), trans_(trans_ind), colour_(image), band_only_(band_only) {
    image_.data = nullptr;
    pal_.clear();
    *trans_ = -1;
    per_line_ = std::max(img_line_pixels(image), 0);
    // Every index is written by add: no need to clear them first.
    if (band_only_)
        idx_.clear();
    else
        idx_.resize(static_cast<size_t>(per_line_) * std::max(image->height, 0));
    if (image->color_type == 0) {
        auto lost = [this](int k) { return 8 - colour_.bits(k); };
        MESS_print(M_DEBUG_C, "mask: %d-%d %d-%d %d-%d\n", colour_.shift(0), lost(0), colour_.shift(1), lost(1),
                   colour_.shift(2), lost(2));
    }
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    back_ = static_cast<unsigned int>(gget_color_ind(-1));
}

GIF_reducer::~GIF_reducer() { MESS_print(M_DEBUG, "num_color: %d\n", static_cast<int>(pal_.size())); }

int GIF_reducer::index_of(unsigned int v) {
    const unsigned int slot = (v ^ (v >> 8) ^ (v >> 16)) % kMemo;
    if (memo_used_[slot] && memo_value_[slot] == v) return memo_index_[slot];
    const int index = find_or_add(v);
    memo_used_[slot] = true;
    memo_value_[slot] = v;
    memo_index_[slot] = index;
    return index;
}

int GIF_reducer::find_or_add(unsigned int v) {
    int found = -1;
    for (size_t e = 0; e < pal_.size(); ++e)
        if (pal_[e].value == v) {
            found = static_cast<int>(e);
            break;
        }
    if (found < 0 && pal_.size() < 256) {
        GIF_entry en{v, 0, 0, 0};
        unsigned char c[3];
        colour_.rgb(v, c);
        en.r = c[0];
        en.g = c[1];
        en.b = c[2];
        found = static_cast<int>(pal_.size());
        if (v == back_ && *trans_ < 0) *trans_ = found;
        pal_.push_back(en);
    }
    if (found < 0) overflowed_ = true;
    return found < 0 ? 0 : found;
}

void GIF_reducer::add(const IMG_report* band) {
    const int width = image_.width;
    // 32-bit pixels, the usual window layout, are read in place.
    const bool word = band->bits_pixel == 32;
    const bool msb = band->byte_order == 1;
    if (band_only_) idx_.resize(static_cast<size_t>(per_line_) * std::max(band->height, 0));
    for (int j = 0; j < band->height && row_ < image_.height; ++j, ++row_) {
        const unsigned char* line = band->data + static_cast<size_t>(j) * band->bytes_line;
        unsigned char* out = idx_.data() + static_cast<size_t>(band_only_ ? j : row_) * per_line_;
        int i = 0;
        if (word) {
            // Pictures are mostly runs of one value: the pixels whose four
            // bytes are those of a run's first have its index, found once.
            const int n = std::min(width, per_line_);
            while (i < n) {
                const unsigned char* b = line + static_cast<size_t>(i) * 4;
                std::uint32_t raw;
                std::memcpy(&raw, b, 4);
                const unsigned int v = msb ? (b[1] << 16) + (b[2] << 8) + b[3] : b[0] + (b[1] << 8) + (b[2] << 16);
                if (last_index_ < 0 || v != last_value_) {
                    last_index_ = index_of(v);
                    last_value_ = v;
                }
                int end = i + 1;
                for (; end < n; ++end) {
                    std::uint32_t next;
                    std::memcpy(&next, line + static_cast<size_t>(end) * 4, 4);
                    if (next != raw) break;
                }
                std::memset(out + i, last_index_, static_cast<size_t>(end - i));
                i = end;
            }
        }
        for (; i < per_line_; ++i) {
            unsigned int v = 0;
            if (i < width) {
                if (word) {
                    const unsigned char* b = line + static_cast<size_t>(i) * 4;
                    v = msb ? (b[1] << 16) + (b[2] << 8) + b[3] : b[0] + (b[1] << 8) + (b[2] << 16);
                } else {
                    v = img_pixel(band, line, i);
                }
            }
            // Pictures are mostly runs of one value.
            if (last_index_ >= 0 && v == last_value_) {
                out[i] = static_cast<unsigned char>(last_index_);
                continue;
            }
            const int found = index_of(v);
            out[i] = static_cast<unsigned char>(found);
            last_value_ = v;
            last_index_ = found;
        }
    }
}

bool GIF_reduce(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx, int* trans_ind) {
    GIF_reducer reducer(image, pal, idx, trans_ind);
    if (image->data != nullptr) reducer.add(image);
    return !reducer.overflowed();
}

namespace {

// A colour of a picture, 0xRRGGBB, and how many pixels have it.
struct Tally {
    std::uint32_t rgb;
    std::uint64_t count;
};

int channel_of(std::uint32_t rgb, int k) { return static_cast<int>((rgb >> (16 - 8 * k)) & 0xFF); }

// A box of the colour cube: the tallies [lo, hi) of a shared array.
struct Box {
    size_t lo, hi;
    int widest = 0;  // channel of the largest extent
    int extent = 0;  // that extent
};

void measure(Box& b, const std::vector<Tally>& t) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = b.lo; i < b.hi; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], channel_of(t[i].rgb, k));
            hi[k] = std::max(hi[k], channel_of(t[i].rgb, k));
        }
    b.extent = -1;
    for (int k = 0; k < 3; ++k)
        if (hi[k] - lo[k] > b.extent) {
            b.extent = hi[k] - lo[k];
            b.widest = k;
        }
}

// At most n colours standing for the tallies: the box of the largest
// extent is cut across it where half its pixels lie on either side, until
// there are n boxes or none can be cut; each box gives its pixels' mean.
std::vector<std::uint32_t> median_cut(std::vector<Tally>& t, size_t n) {
    std::vector<Box> boxes;
    if (!t.empty()) {
        boxes.push_back({0, t.size()});
        measure(boxes.back(), t);
    }
    while (boxes.size() < n) {
        Box* cut = nullptr;
        for (Box& b : boxes)
            if (b.hi - b.lo > 1 && (cut == nullptr || b.extent > cut->extent)) cut = &b;
        if (cut == nullptr) break;
        const int k = cut->widest;
        std::sort(t.begin() + static_cast<std::ptrdiff_t>(cut->lo), t.begin() + static_cast<std::ptrdiff_t>(cut->hi),
                  [k](const Tally& a, const Tally& b) { return channel_of(a.rgb, k) < channel_of(b.rgb, k); });
        std::uint64_t total = 0, run = 0;
        for (size_t i = cut->lo; i < cut->hi; ++i) total += t[i].count;
        size_t mid = cut->lo + 1;
        for (size_t i = cut->lo; i + 1 < cut->hi; ++i) {
            run += t[i].count;
            mid = i + 1;
            if (2 * run >= total) break;
        }
        Box upper = {mid, cut->hi};
        cut->hi = mid;
        measure(*cut, t);
        measure(upper, t);
        boxes.push_back(upper);
    }
    std::vector<std::uint32_t> out;
    for (const Box& b : boxes) {
        double sum[3] = {0, 0, 0}, w = 0;
        for (size_t i = b.lo; i < b.hi; ++i) {
            for (int k = 0; k < 3; ++k) sum[k] += static_cast<double>(channel_of(t[i].rgb, k)) * t[i].count;
            w += static_cast<double>(t[i].count);
        }
        std::uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k) rgb = rgb << 8 | static_cast<std::uint32_t>(std::lround(sum[k] / w));
        out.push_back(rgb);
    }
    return out;
}

}  // namespace

void GIF_reduce_nearest(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx,
                        int* trans_ind) {
    pal.clear();
    idx.clear();
    *trans_ind = -1;
    const int per_line = std::max(img_line_pixels(image), 0), height = std::max(image->height, 0);
    const int width = image->width;
    if (image->data == nullptr || per_line == 0 || height == 0) return;
    const GIF_colour colour(image);
    const unsigned int back = static_cast<unsigned int>(gget_color_ind(-1));
    auto rgb_of = [&colour](unsigned int v) {
        unsigned char c[3];
        colour.rgb(v, c);
        return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
    };
    // The pixel values as they are read (padding pixels value 0).
    auto for_each_value = [&](auto&& visit) {
        for (int j = 0; j < height; ++j) {
            const unsigned char* line = image->data + static_cast<size_t>(j) * image->bytes_line;
            for (int i = 0; i < per_line; ++i) visit(j, i, i < width ? img_pixel(image, line, i) : 0u);
        }
    };
    // The colours of the pixels other than the background's.
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    bool has_back = false;
    for_each_value([&](int, int, unsigned int v) {
        if (v == back)
            has_back = true;
        else
            ++counts[rgb_of(v)];
    });
    std::vector<Tally> tallies;
    tallies.reserve(counts.size());
    for (const auto& [rgb, n] : counts) tallies.push_back({rgb, n});
    std::sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) { return a.rgb < b.rgb; });
    const std::vector<std::uint32_t> entries = median_cut(tallies, has_back ? 255 : 256);
    constexpr unsigned int kNoValue = 0xFFFFFFFFu;
    for (std::uint32_t rgb : entries)
        pal.push_back({kNoValue, static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                       static_cast<unsigned char>(rgb)});
    if (has_back) {
        const std::uint32_t rgb = rgb_of(back);
        *trans_ind = static_cast<int>(pal.size());
        pal.push_back({back, static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                       static_cast<unsigned char>(rgb)});
    }
    // Each colour's nearest entry, found once; the background's pixels
    // keep their own entry, which no other colour takes.
    std::unordered_map<std::uint32_t, unsigned char> nearest;
    nearest.reserve(counts.size());
    for (const auto& [rgb, n] : counts) {
        int best = 0;
        long best_d = -1;
        for (size_t e = 0; e < entries.size(); ++e) {
            long d = 0;
            for (int k = 0; k < 3; ++k) {
                const long c = channel_of(rgb, k) - channel_of(entries[e], k);
                d += c * c;
            }
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = static_cast<int>(e);
            }
        }
        nearest[rgb] = static_cast<unsigned char>(best);
    }
    idx.resize(static_cast<size_t>(per_line) * height);
    for_each_value([&](int j, int i, unsigned int v) {
        idx[static_cast<size_t>(j) * per_line + i] =
            v == back ? static_cast<unsigned char>(*trans_ind) : nearest[rgb_of(v)];
    });
    MESS_print(M_DEBUG, "num_color: %d of %d\n", static_cast<int>(pal.size()), static_cast<int>(counts.size()));
}

namespace {

// Writes the reduced picture of image's size as a GIF file.
int write_gif(const char* filename, const IMG_report* image, const std::vector<GIF_entry>& pal,
              const std::vector<unsigned char>& idx, int trans_ind) {
    FILE_output file(filename, "wb", "GIF_write");
    FILE* f = file.get();
    if (f == nullptr) return 0;
    const int width = std::max(image->width, 0), height = std::max(image->height, 0);
    const int per_line = img_line_pixels(image);
    int n = 1;
    while ((1 << n) < static_cast<int>(pal.size())) ++n;
    MESS_print(M_DEBUG, "num_color+: %d\n", 1 << n);
    const int code_size = std::max(n, 2);
    MESS_print(M_DEBUG, "code_size: %d\n", code_size);

    unsigned char hdr[13] = {'G', 'I', 'F', '8', '9', 'a'};
    hdr[6] = static_cast<unsigned char>(width & 0xFF);
    hdr[7] = static_cast<unsigned char>(width >> 8);
    hdr[8] = static_cast<unsigned char>(height & 0xFF);
    hdr[9] = static_cast<unsigned char>(height >> 8);
    hdr[10] = static_cast<unsigned char>(0x80 + (n - 1) * 16 + (n - 1));
    std::fwrite(hdr, 1, 13, f);
    std::vector<unsigned char> table(static_cast<size_t>(3) << n, 0);
    for (size_t e = 0; e < pal.size(); ++e) {
        table[3 * e] = pal[e].r;
        table[3 * e + 1] = pal[e].g;
        table[3 * e + 2] = pal[e].b;
    }
    std::fwrite(table.data(), 1, table.size(), f);
    // The background is marked transparent only when some pixel has it.
    if (gst.trans && trans_ind >= 0) {
        const unsigned char gce[8] = {0x21, 0xF9, 0x04, 0x01, 0x0A, 0x00, static_cast<unsigned char>(trans_ind), 0x00};
        std::fwrite(gce, 1, 8, f);
    }
    unsigned char desc[11] = {0x2C, 0, 0, 0, 0};
    desc[5] = hdr[6];
    desc[6] = hdr[7];
    desc[7] = hdr[8];
    desc[8] = hdr[9];
    desc[9] = static_cast<unsigned char>(gst.use_inter ? 64 : 0);
    desc[10] = static_cast<unsigned char>(code_size);
    std::fwrite(desc, 1, 11, f);

    // Rows in the order they are stored. A record without pixels codes
    // as one of zero indices.
    const std::vector<int> rows = row_order(height, gst.use_inter != 0);
    auto enc = std::make_unique<Encoder>(f, code_size);
    if (!idx.empty() && per_line >= width) {
        enc->encode(idx.data(), static_cast<size_t>(per_line), width, rows);
    } else {
        const std::vector<unsigned char> zeros(static_cast<size_t>(width), 0);
        enc->encode(zeros.data(), 0, width, rows);
    }
    const unsigned char tail[2] = {0x00, 0x3B};
    std::fwrite(tail, 1, 2, f);
    return file.finish() ? 1 : 0;
}

}  // namespace

int GIF_write(const char* filename, IMG_report* image) {
    std::vector<GIF_entry> pal;
    gst.indices.clear();
    int trans_ind = -1;
    // A picture of more colours than the palette holds keeps each pixel's
    // colour as near as a palette built from it allows.
    if (image->data != nullptr && !GIF_reduce(image, pal, gst.indices, &trans_ind))
        GIF_reduce_nearest(image, pal, gst.indices, &trans_ind);
    return write_gif(filename, image, pal, gst.indices, trans_ind);
}

int GIF_dump(const char* filename) {
    IMG_report image;
    std::vector<GIF_entry> pal;
    int trans_ind = -1;
    std::unique_ptr<GIF_reducer> reducer;
    const int ok = gget_image_bands(&image, [&](const IMG_report* band) {
        if (!reducer) reducer = std::make_unique<GIF_reducer>(&image, pal, gst.indices, &trans_ind);
        reducer->add(band);
    });
    if (ok == 0) return 0;
    const bool all = !reducer || !reducer->overflowed();
    reducer.reset();
    const int written = all ? write_gif(filename, &image, pal, gst.indices, trans_ind) : 0;
    IMG_free(&image);
    // More colours than a palette holds: the drawing is read again, whole,
    // and its palette built from all its colours.
    return all ? written : gsave_image_as(filename, GIF_write);
}

ZOR_RESET_REGISTER(420, gif_reset_module)
