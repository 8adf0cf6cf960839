// GRIB product framing: the decoder state, product headers before the
// magic, the indicator section, where the next product begins, the file's
// reference date, raw product copies and edition-2 section stepping.
//
// The stream belongs to the open GRIB grid file; every operation fetches it
// through the grid file handle. Lengths read from the data are checked
// against the bytes the file holds before anything is read or sought with
// them.
#include "foundation/start_path.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"

namespace {

ZOR_CONSTINIT GribState st;
// Lends the stream of a grid-file handle (the grid layer registers it).
GRIB_stream_source stream_source = nullptr;

// Where the indicator is kept in the buffer: the magic at byte 40.
constexpr int kInd = 40;

bool magic_is(const unsigned char* m, const char* word) { return std::memcmp(m, word, 4) == 0; }

bool is_magic(const unsigned char* m) {
    return magic_is(m, "GRIB") || magic_is(m, "GRID") || magic_is(m, "BUFR");
}

long be(const unsigned char* p, int n) {
    long v = 0;
    for (int i = 0; i < n; i++) v = (v << 8) | p[i];
    return v;
}

FILE* stream() { return st.gfile != nullptr ? st.gfile->file : nullptr; }

void set_header(const char* text) {
    std::memset(st.wmo_header, 0, sizeof st.wmo_header);
    zor_strlcpy(st.wmo_header, text, sizeof st.wmo_header);
}

void mend_length(FILE* f);
void frame_by_length(FILE* f);
long sections_end(FILE* f, long start, int octet8);
long inner_product(FILE* f, long start, long end, int octet8);

// Reads the four octets behind a magic already in the buffer, and the
// rest of an edition-2 indicator; records where the product lies. The byte
// count of the last read, 0 when the indicator is cut off.
int read_indicator(FILE* f) {
    unsigned char* m = st.data + kInd;
    st.size_of = nullptr;  // a new product: the file's size taken anew
    st.prod_start = std::ftell(f) - 4;
    st.prod_len = st.stated_len = st.inner = -1;
    st.unframed = false;
    if (std::fread(m + 4, 1, 4, f) < 4) return 0;
    st.new_pos = std::ftell(f);
    st.indicator_end = st.new_pos;
    const bool grib = magic_is(m, "GRIB");
    if (m[7] == 2 && grib) {
        if (std::fread(m + 8, 1, 8, f) < 8) return 0;
        st.indicator_end = std::ftell(f);
        st.discipline = m[6];
        st.version = 2;
        // A new message: its fields take nothing from an earlier one.
        st.have_ids = st.have_gds = false;
        st.have_drs = st.bmb_in_message = false;
        st.have_bmb = false;
        std::vector<unsigned char>().swap(st.bmb);
        // Lengths of 2^62 octets and more cannot fit any file: -2.
        st.prod_len = m[8] >= 0x40 ? -2 : be(m + 8, 8);
        mend_length(f);
        return 8;
    }
    if (m[7] == 1 && grib) {
        st.version = 1;
        st.prod_len = be(m + 4, 3);
        mend_length(f);
        return 4;
    }
    if (magic_is(m, "BUFR")) {
        // Another kind of product, framed by the length it states alone
        // (its sections are not read): one product, as in edition 1.
        st.version = 1;
        st.prod_len = be(m + 4, 3);
        frame_by_length(f);
        return 4;
    }
    // Edition 0 and "GRID" products state no length; the product
    // definition follows the magic (or an eight-octet indicator). Whatever
    // edition the product before had, it is not theirs.
    st.version = 0;
    // A product that states no length is framed by its sections alone:
    // without the end marker after them (a magic cut off, say, right
    // before the next product's), or with a product that can be framed
    // among them (they run on over the products after it), it cannot be
    // framed.
    if (grib_file_size() >= 0) {
        const long here = std::ftell(f);
        const long end = sections_end(f, st.prod_start, m[7]);
        if (end > 0) st.inner = inner_product(f, st.prod_start, end, m[7] == 1 ? 1 : 0);
        st.unframed = end < 0 || st.inner >= 0;
        GRIB_seek(f, here);
    }
    return 4;
}

// Whether the n bytes at offset `pos` lie in what the stream has read
// ahead, so that reading them needs no read call (glibc: the
// bytes from _IO_read_base to _IO_read_end hold the file from `here` less
// what was consumed; not while ungetc's pushback, the backup area, is in
// use, nor with writes pending or at the end).
bool buffered(FILE* f, long pos, long n) {
#if defined(__GLIBC__)
    constexpr int kInBackup = 0x100;
    if ((f->_flags & kInBackup) != 0 || f->_IO_read_base == nullptr || f->_IO_write_ptr != f->_IO_write_base ||
        std::feof(f) || std::ferror(f))
        return false;
    const long here = std::ftell(f);
    const long lo = here - (f->_IO_read_ptr - f->_IO_read_base);
    const long hi = here + (f->_IO_read_end - f->_IO_read_ptr);
    return here >= 0 && pos >= lo && pos + n <= hi;
#else
    (void)f, (void)pos, (void)n;
    return false;
#endif
}

// Reads n bytes at offset `at` of the file into b; false when they do not
// lie within it. Bytes beyond the stream's read-ahead are read from the
// file itself: seeking the stream there would have it read a whole buffer
// again for a few octets (files of many products that cannot be framed
// would be read over and over).
bool read_at(FILE* f, long at, unsigned char* b, int n) {
    const long size = grib_file_size();
    if (at < 0 || (size >= 0 && at + n > size)) return false;
    if (size >= 0 && !buffered(f, at, n)) return pread(fileno(f), b, static_cast<size_t>(n), at) == n;
    return GRIB_seek(f, at) == 0 && std::fread(b, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
}

bool marker_at(FILE* f, long at) {
    unsigned char b[4];
    return read_at(f, at, b, 4) && std::memcmp(b, "7777", 4) == 0;
}

// The end of a product that states no length (edition 0, a "GRID"
// product) from its section lengths: the offset after its "7777", or -1
// when they do not make a product that fits the file. Its product
// definition follows the magic at `start`, or the eight-octet indicator
// when octet 8 is 1, as the decoder reads it. The stream is left anywhere.
long sections_end(FILE* f, long start, int octet8) {
    long pos = start + (octet8 == 1 ? 8 : 4);
    unsigned char b[8];
    if (!read_at(f, pos, b, 8)) return -1;
    const int flag = b[7];
    long len = be(b, 3);
    bool ok = len >= 24;
    pos += len;
    const int mins[3] = {32, 6, 11};
    const int bits[3] = {0x80, 0x40, -1};
    for (int i = 0; ok && i < 3; i++) {
        if (bits[i] > 0 && (flag & bits[i]) == 0) continue;
        ok = read_at(f, pos, b, 3) && (len = be(b, 3)) >= mins[i];
        pos += len;
    }
    return ok && marker_at(f, pos) ? pos + 4 : -1;
}

// The end of an edition-2 message at `start` from its section lengths: the
// offset after its "7777", or -1 when its sections do not make a message
// that fits the file (or run into another product's magic). The stream is
// left anywhere.
long sections_end2(FILE* f, long start) {
    long pos = start + 16;
    unsigned char b[5];
    for (int n = 0; n < 100000; n++) {
        if (!read_at(f, pos, b, 4)) return -1;
        if (std::memcmp(b, "7777", 4) == 0) return pos + 4;
        if (is_magic(b)) return -1;
        if (!read_at(f, pos, b, 5)) return -1;
        const long len = be(b, 4);
        if (len < 5 || b[4] < 1 || b[4] > 7) return -1;
        pos += len;
    }
    return -1;
}

// Whether any of the eight bytes at p is c.
bool holds_byte(const unsigned char* p, unsigned char c) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const std::uint64_t x = v ^ (0x0101010101010101ULL * c);
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// The offset of the first magic that begins at `at` or after it, before
// offset `until` (-1: anywhere up to the end of the file); -1 when none.
long magic_at(FILE* f, long at, long until = -1) {
    if (at < 0 || GRIB_seek(f, at) != 0) return -1;
    unsigned char buf[16384];
    size_t keep = 0;
    long pos = at;  // offset of buf[0]
    for (;;) {
        size_t want = sizeof buf - keep;
        // Only the bytes up to the last offset asked for and its magic.
        const long left = until + 3 - pos - static_cast<long>(keep);
        if (until >= 0 && static_cast<long>(want) > left) want = left > 0 ? static_cast<size_t>(left) : 0;
        const size_t n = want > 0 ? std::fread(buf + keep, 1, want, f) : 0;
        if (n == 0) return -1;
        const size_t have = keep + n;
        size_t i = 0;
        while (i + 4 <= have) {
            // Eight bytes at a time where none of them begins a magic.
            if (i + 11 <= have && !holds_byte(buf + i, 'G') && !holds_byte(buf + i, 'B')) {
                i += 8;
                continue;
            }
            if (is_magic(buf + i)) {
                if (until >= 0 && pos + static_cast<long>(i) >= until) return -1;
                return pos + static_cast<long>(i);
            }
            i++;
        }
        // The last bytes (fewer than a magic) begin the next window.
        keep = have - i;
        pos += static_cast<long>(i);
        std::memmove(buf, buf + i, keep);
    }
}

bool magic_from(FILE* f, long at, long until = -1) { return magic_at(f, at, until) >= 0; }

// Whether a product the decoder can frame begins at offset `at`: a magic
// whose sections end with the end marker, or whose stated length does
// ("BUFR": its stated length). The stream is left anywhere.
bool frames_at(FILE* f, long at) {
    unsigned char b[16];
    if (!read_at(f, at, b, 8) || !is_magic(b)) return false;
    const long size = grib_file_size();
    auto marked_len = [&](long len, long least) {
        return len >= least && (size < 0 || len <= size - at) && marker_at(f, at + len - 4);
    };
    if (magic_is(b, "BUFR")) return marked_len(be(b + 4, 3), 16);
    if (magic_is(b, "GRIB") && b[7] == 2) {
        if (sections_end2(f, at) > 0) return true;
        return read_at(f, at, b, 16) && b[8] < 0x40 && marked_len(be(b + 8, 8), 16);
    }
    if (sections_end(f, at, b[7]) > 0) return true;
    return magic_is(b, "GRIB") && b[7] == 1 && marked_len(be(b + 4, 3), 16);
}

// The offset of the first product the decoder can frame that begins at
// `at` or after it, before `until`; -1 when none. The stream is left
// anywhere.
long frameable_at(FILE* f, long at, long until) {
    for (long p = magic_at(f, at, until); p >= 0; p = magic_at(f, p + 1, until))
        if (frames_at(f, p)) return p;
    return -1;
}

// ---- a product's own data ----

// Bytes of a product that hold its own packed values and nothing else: a
// data section of simple packing exactly as long as its count of values
// and their width make it. No product can begin among them; the search for
// a product stretched over by another passes them unread, which leaves
// only the few bytes of the other sections to look through in most files.
struct Own {
    long from, to;
};

// The count of bits set in the n bytes of a bit map at `at`, less its
// last `unused` bits; -1 when it cannot be read.
long long set_bits(FILE* f, long at, long n, int unused) {
    if (n < 0 || GRIB_seek(f, at) != 0) return -1;
    long long count = 0;
    unsigned char b[4096];
    for (long left = n; left > 0;) {
        const size_t want = left < static_cast<long>(sizeof b) ? static_cast<size_t>(left) : sizeof b;
        if (std::fread(b, 1, want, f) != want) return -1;
        left -= static_cast<long>(want);
        if (left == 0 && unused > 0) b[want - 1] &= static_cast<unsigned char>(0xFF << std::min(unused, 8));
        for (size_t i = 0; i < want; i++) count += __builtin_popcount(b[i]);
    }
    return count;
}

// The data section of the edition 0 or 1 product whose product definition
// is at `pds`, when it is its own (simple packing of as many values as its
// grid, or its bit map, has points); none otherwise.
std::vector<Own> own_data1(FILE* f, long pds) {
    unsigned char b[11];
    if (!read_at(f, pds, b, 8)) return {};
    const int flag = b[7];
    long pos = pds + be(b, 3);
    long long points = -1;  // values packed; -1 unknown
    if ((flag & 0x80) != 0) {
        // Points of grids whose columns and rows are octets 7 to 10, not
        // thinned; spherical harmonics have none.
        if (!read_at(f, pos, b, 10)) return {};
        const long nx = be(b + 6, 2), ny = be(b + 8, 2);
        const int type = b[5];
        const bool spectral = type == 50 || type == 60 || type == 70 || type == 80;
        if (!spectral && nx != 0xFFFF && ny != 0xFFFF) points = static_cast<long long>(nx) * ny;
        pos += be(b, 3);
    }
    if ((flag & 0x40) != 0) {
        // An included bit map packs as many values as it sets bits.
        if (!read_at(f, pos, b, 6)) return {};
        const long len = be(b, 3);
        points = be(b + 4, 2) == 0 ? set_bits(f, pos + 6, len - 6, b[3]) : -1;
        pos += len;
    }
    // Grid point values, simple packing, no further flags.
    if (points < 0 || !read_at(f, pos, b, 11) || (b[3] & 0xD0) != 0) return {};
    const long len = be(b, 3);
    if ((len - 11) * 8LL - (b[3] & 0x0F) != points * b[10]) return {};
    return {{pos + 11, pos + len}};
}

// Whether the JPEG 2000 codestream from `from` ends right at `to`: its
// main header's marker segments and its tile-parts, by their own lengths,
// lead to its end marker there (a tile-part that runs to the end
// unstated proves nothing).
bool j2k_fills(FILE* f, long from, long to) {
    unsigned char b[10];
    if (!read_at(f, from, b, 2) || b[0] != 0xFF || b[1] != 0x4F) return false;
    long pos = from + 2;
    while (pos + 10 <= to) {
        if (!read_at(f, pos, b, 10) || b[0] != 0xFF) return false;
        const long len = b[1] == 0x90 ? be(b + 6, 4) : 2 + be(b + 2, 2);
        if (len < 4) return false;
        pos += len;
    }
    return pos == to - 2 && read_at(f, pos, b, 2) && b[0] == 0xFF && b[1] == 0xD9;
}

// Whether the PNG image from `from` ends right at `to`: its chunks, by
// their own lengths, lead to the end of its last chunk there.
bool png_fills(FILE* f, long from, long to) {
    unsigned char b[8];
    if (!read_at(f, from, b, 8) || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    for (long pos = from + 8; pos + 12 <= to;) {
        if (!read_at(f, pos, b, 8)) return false;
        pos += 12 + be(b, 4);
        if (std::memcmp(b + 4, "IEND", 4) == 0) return pos == to;
    }
    return false;
}

// The data sections of the edition-2 message at `start`, whose sections
// end at `end`, that are their own: as long as the count and width of
// values in the section 5 before them make them (simple and IEEE
// packing), or holding a JPEG 2000 codestream or PNG image that ends
// with them.
std::vector<Own> own_data2(FILE* f, long start, long end) {
    std::vector<Own> own;
    long want = -1;  // length of a data section after the last section 5; -1 unknown
    long tmpl = -1;  // that section's template
    unsigned char b[21];
    for (long pos = start + 16; pos < end - 4 && read_at(f, pos, b, 5);) {
        const long len = be(b, 4);
        if (len < 5) break;
        if (b[4] == 5) {
            want = tmpl = -1;
            if (len >= 21 && read_at(f, pos, b, 21)) {
                const long long n = be(b + 5, 4);
                tmpl = be(b + 9, 2);
                if (tmpl == 0) want = 5 + (n * b[19] + 7) / 8;
                if (tmpl == 4 && b[11] >= 1 && b[11] <= 3) want = 5 + n * (2 << b[11]);
            }
        } else if (b[4] == 7) {
            const bool fills = len == want || (tmpl == 40 && j2k_fills(f, pos + 5, pos + len)) ||
                               (tmpl == 41 && png_fills(f, pos + 5, pos + len));
            if (fills) own.push_back({pos + 5, pos + len});
            want = tmpl = -1;
        }
        pos += len;
    }
    return own;
}

// The offset of the first product that can be framed beginning inside the
// product at `start` whose sections end with the marker at end - 4 (its
// product definition after the magic, or after the eight-octet indicator
// when octet8 is 1; octet8 2: an edition-2 message), outside its own data;
// -1 none. The stream is left anywhere.
long inner_product(FILE* f, long start, long end, int octet8) {
    const std::vector<Own> own = octet8 == 2 ? own_data2(f, start, end)
                                             : own_data1(f, start + (octet8 == 1 ? 8 : 4));
    long from = start + 4;
    for (const Own& o : own) {
        const long p = frameable_at(f, from, o.from);
        if (p >= 0) return p;
        from = o.to;
    }
    return frameable_at(f, from, end - 4);
}

// Frames the product whose indicator was just read. Its stated length
// holds when its sections, by their own lengths, end with the end marker
// there, or when they do not and the marker stands at the stated end with
// no product that can be framed inside. Sections that end with the marker
// elsewhere replace a stated length that disagrees (too short, down to 0,
// too long, even past the end of the file while products follow): the
// stated length is kept in stated_len for the caller to report. A product
// with its end marker neither after its sections nor at its stated length
// (missing, overwritten, its sections or length damaged), or whose stated
// length runs past the start of another product, cannot be framed: where
// another magic follows its own, it is `unframed`, and the search for the
// next product resumes right after its magic, whatever its stated length
// says; where nothing follows, a stated length shorter than a product or
// past the end of the file is left to the framing, which refuses it (a
// product cut off by the end of the file), and any other is unframed too.
void mend_length(FILE* f) {
    const long size = grib_file_size();
    const long start = st.prod_start;
    st.unframed = false;
    if ((st.prod_len < 0 && st.prod_len != -2) || start < 0 || size < 0 || start > size) return;
    // A length past the end of the file (one beyond any file included).
    const long end = st.prod_len < 0 || st.prod_len > size - start ? size + 1 : start + st.prod_len;
    const long here = std::ftell(f);
    long real = st.version == 2 ? sections_end2(f, start) : sections_end(f, start, 1);
    // Sections that end with a marker only after another product's magic
    // ran on into that product (the product was cut off before it): they
    // frame nothing.
    if (real > start && real != end && magic_from(f, start + 4, real - 4)) real = -1;
    const bool follows = real < 0 || end > size ? magic_from(f, start + 4) : false;
    if (real > start) {
        if (real != end && (end <= size || follows)) {
            st.stated_len = st.prod_len;
            st.prod_len = real - start;
        } else if (real == end) {
            // Sections and length that agree can still have been stretched
            // over the product behind a lost end marker, down to its
            // marker: a product that can be framed inside is that one.
            st.inner = inner_product(f, start, end, st.version == 2 ? 2 : 1);
            if (st.inner >= 0) {
                st.stated_len = st.prod_len;
                st.unframed = true;
            }
        }
    } else {
        const bool fits = st.prod_len >= 16 && end <= size;
        // A marker at the stated end after the start of a product that can
        // be framed is that product's (the length runs on into it).
        const bool at_end = fits && marker_at(f, end - 4);
        if (at_end) st.inner = frameable_at(f, start + 4, end - 4);
        const bool marked = at_end && st.inner < 0;
        if (!marked && (follows || fits)) {
            st.stated_len = st.prod_len;
            st.unframed = true;
        }
    }
    GRIB_seek(f, here);
}

// Frames a product by its stated length alone: it holds when the end
// marker stands there and no product that can be framed begins before it;
// otherwise the product cannot be framed (`unframed`, as above).
void frame_by_length(FILE* f) {
    const long size = grib_file_size();
    const long start = st.prod_start;
    if (size < 0 || start < 0) return;
    const long here = std::ftell(f);
    const long end = start + st.prod_len;
    const bool fits = st.prod_len >= 16 && st.prod_len <= size - start;
    if (fits && marker_at(f, end - 4)) st.inner = frameable_at(f, start + 4, end - 4);
    if (!fits || !marker_at(f, end - 4) || st.inner >= 0) {
        st.stated_len = st.prod_len;
        st.unframed = true;
    }
    GRIB_seek(f, here);
}

// Whether a header read from offset `from` up to the stream's position
// took bytes of a product that can be framed (its magic begins before the
// position): then it is no header. The stream stays where it is.
bool took_magic(FILE* f, long from) {
    const long here = std::ftell(f);
    if (from < 0 || here <= from) return false;
    const bool took = frameable_at(f, from, here) >= 0;
    GRIB_seek(f, here);
    return took;
}

// The offset after the bytes from `at` on that are a trailer of a product
// header (at most n of CR, LF, ETX); never past the start of another.
long past_trailer(FILE* f, long at, int n) {
    if (n <= 0 || GRIB_seek(f, at) != 0) return at;
    for (int i = 0; i < n; i++) {
        const int c = std::getc(f);
        if (c != '\r' && c != '\n' && c != 0x03) break;
        at++;
    }
    return at;
}

}  // namespace

GribState& grib_state() { return st; }

int GRIB_seek(FILE* f, long pos) {
    if (f == nullptr) return -1;
#if defined(__GLIBC__)
    // Within what the stream has read ahead: moved there without a seek.
    if (buffered(f, pos, 0)) {
        const long lo = std::ftell(f) - (f->_IO_read_ptr - f->_IO_read_base);
        f->_IO_read_ptr = f->_IO_read_base + (pos - lo);
        return 0;
    }
#endif
    return std::fseek(f, pos, SEEK_SET) == 0 ? 0 : -1;
}

void GRIB_reset_module() { st = GribState{}; }
ZOR_RESET_REGISTER(900, GRIB_reset_module)

int GRIB_set_stream_source(GRIB_stream_source source) {
    stream_source = source;
    return 0;
}

int GRIB_ready(const char* fn) {
    if (stream_source != nullptr) return 1;
    MESS_not_initialised(fn);
    return 0;
}

GRIB_stream* grib_fetch(int grd_fd) {
    st.fetched = GRIB_stream{};
    if (!GRIB_ready("GRIB decoder")) {
        st.gfile = nullptr;
        return nullptr;
    }
    const bool open = stream_source(grd_fd, &st.fetched) == 1 && st.fetched.file != nullptr;
    st.gfile = open ? &st.fetched : nullptr;
    return st.gfile;
}

void grib_refuse(const char* fn, const char* fmt, ...) {
    char reason[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(reason, sizeof reason, fmt, ap);
    va_end(ap);
    const char* name = st.gfile != nullptr && st.gfile->name != nullptr && st.gfile->name[0] != '\0' ? st.gfile->name : "-";
    const int num = st.gfile != nullptr && st.gfile->num != nullptr ? *st.gfile->num : -1;
    MESS_print(M_WARN, "%s: %s, product %d: %s\n", fn, name, num, reason);
}

long grib_file_size() {
    FILE* f = stream();
    if (f != nullptr && f == st.size_of) return st.size;
    struct stat sb;
    if (f == nullptr || fstat(fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
    st.size_of = f;
    st.size = static_cast<long>(sb.st_size);
    return st.size;
}

long grib_product_end() {
    const long size = grib_file_size();
    if (st.prod_len >= 0 && st.prod_start >= 0) {
        const long end = st.prod_start + st.prod_len;
        return size >= 0 && end > size ? size : end;
    }
    return size;
}

bool grib_room(long n, const char* fn, const char* what) {
    FILE* f = stream();
    if (f == nullptr) return false;
    const long pos = std::ftell(f);
    const long end = grib_product_end();
    if (n < 0 || (end >= 0 && pos + n > end)) {
        grib_refuse(fn, "%s runs past the end of the %s", what,
                    st.prod_len >= 0 && st.prod_start + st.prod_len <= grib_file_size() ? "product" : "file");
        return false;
    }
    return true;
}

bool grib_read_bytes(unsigned char* buf, long n, const char* fn, const char* what) {
    if (!grib_room(n, fn, what)) return false;
    FILE* f = stream();
    if (n > 0 && std::fread(buf, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
        grib_refuse(fn, "%s is cut off", what);
        return false;
    }
    return true;
}

// ---- product headers ----

namespace {

// Whether the "GRIB" or "GRID" just read at offset `pos` is a word of text
// ("the GRIB product above"): the four octets after it are all text, where
// a product's indicator holds its edition octet (or, in edition 0, the
// first octet of its product definition's length), which is never a
// printing character. The stream is left after the magic; one that cannot
// be positioned again (a pipe) takes every magic for a product.
bool text_word_at(FILE* f, long pos) {
    const unsigned char* m = st.data + kInd;
    if (magic_is(m, "BUFR") || lseek(fileno(f), 0, SEEK_CUR) < 0) return false;
    unsigned char next[4];
    const bool read = std::fread(next, 1, 4, f) == 4;
    if (!read) std::clearerr(f);
    if (GRIB_seek(f, pos + 4) != 0) return false;
    if (!read) return false;
    for (unsigned char c : next)
        if (!std::isprint(c) && !std::isspace(c)) return false;
    return true;
}

}  // namespace

int GRIB_search(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return 0;
    FILE* f = gf->file;
    unsigned char* m = st.data + kInd;
    st.search_from = std::ftell(f);
    st.passed_marker = -1;
    const size_t first = std::fread(m, 1, 4, f);
    st.search_end = st.search_from + static_cast<long>(first);
    if (first < 4) return 0;
    // Slide a four-byte window over the stream, one byte at a time, so
    // that a magic overlapping a near miss ("GGRIB") is found. An end
    // marker passed on the way is noted: a product that cannot be
    // recognised ended there.
    long pos = st.search_from;
    while (!is_magic(m) || text_word_at(f, pos)) {
        if (st.passed_marker < 0 && std::memcmp(m, "7777", 4) == 0) st.passed_marker = pos;
        std::memmove(m, m + 1, 3);
        int c = std::getc(f);
        if (c == EOF) {
            st.search_end = pos + 4;
            return 0;
        }
        m[3] = static_cast<unsigned char>(c);
        pos++;
    }
    st.search_end = pos;
    return read_indicator(f);
}

long GRIB_find_product(int grd_fd, long at) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    // The size of this file, not of one closed before at the same address.
    st.size_of = nullptr;
    FILE* f = gf->file;
    long found = -1;
    unsigned char b[4];
    for (long p = magic_at(f, at); p >= 0 && found < 0; p = magic_at(f, p + 1))
        if (read_at(f, p, b, 4) && !magic_is(b, "BUFR") && frames_at(f, p)) found = p;
    st.size_of = nullptr;
    return found;
}

// The probes below read a header from the stream's position and then
// search for the product's magic. A header that would take bytes of a
// product the decoder can frame (a malformed one right before its magic)
// is no header: the probe gives 0 and leaves the stream where it began.

int GRIB_header_zor(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    FILE* f = gf->file;
    const long from = std::ftell(f);
    char text[31] = "";
    int r = std::fscanf(f, "%*[\r\n\x03]** %30[^\n]\n", text);
    if (r == EOF) return -1;
    if (r != 1) {
        r = std::fscanf(f, "** %30[^\n]\n", text);
        if (r == EOF) return -1;
        if (r != 1) return 0;
    }
    if (took_magic(f, from)) {
        GRIB_seek(f, from);
        return 0;
    }
    const size_t len = std::strlen(text);
    text[len > 3 ? len - 3 : 0] = '\0';
    set_header(text);
    GRIB_search(grd_fd);
    *gf->itype = GRIB_HDR_ZOR;
    return 1;
}

int GRIB_header_ldm(int grd_fd, long old_pos) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    FILE* f = gf->file;
    if (std::ftell(f) != old_pos) return 0;
    char text[31] = "";
    int r = std::fscanf(f, "\x01\r\r\n%*d\r\r\n%30[^\r\n]\r\r\n", text);
    if (r != 1 && std::ftell(f) == old_pos) r = std::fscanf(f, "\n\x03\x01\r\r\n%*d\r\r\n%30[^\r\n]\r\r\n", text);
    if (r == EOF) return -1;
    if (r != 1) return 0;
    if (took_magic(f, old_pos)) {
        GRIB_seek(f, old_pos);
        return 0;
    }
    set_header(text);
    GRIB_search(grd_fd);
    *gf->itype = GRIB_HDR_LDM;
    return 1;
}

int GRIB_header_raw(int grd_fd, long old_pos) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    *gf->itype = GRIB_HDR_RAW;
    set_header(GRIB_RAW_HEADER);
    // A failed header try may have taken the start of a raw product's
    // magic ("GRI" of "GRID", "GRIB" of "GRIB"): start again where the
    // try began.
    if (std::ftell(gf->file) != old_pos) GRIB_seek(gf->file, old_pos);
    return GRIB_search(grd_fd) > 0 ? 1 : 0;
}

int GRIB_header_old_zor(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    FILE* f = gf->file;
    long size = 0;
    int r = std::fscanf(f, "GRIB: %ld\n", &size);
    if (r == EOF) return -1;
    if (r != 1) return 0;
    // A size that no file can hold leaves no end (the next-product step
    // refuses it).
    const long here = std::ftell(f);
    st.grid_size = size >= 0 && size <= LONG_MAX - here ? size + here : -1;
    char text[31] = "";
    if (std::fscanf(f, "\x01\r\r\n%*[^\n]\n%30[^\r\n]\r\r\n", text) != 1) text[0] = '\0';
    // A heading block that took the product's magic is none: the product
    // follows the size line.
    if (took_magic(f, here)) {
        GRIB_seek(f, here);
        text[0] = '\0';
    }
    set_header(text);
    *gf->itype = GRIB_HDR_OLD_ZOR;
    GRIB_search(grd_fd);
    return 1;
}

int GRIB_header(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    // The file's size is taken once per product (and again by the step
    // to the next product), not by every section read.
    st.size_of = nullptr;
    st.data[0] = 0;
    st.search_from = st.search_end = st.passed_marker = -1;
    const long old_pos = std::ftell(gf->file);
    // Another file read in between keeps its own kind.
    if (st.prev != 0 && st.prev_file == gf->itype) *gf->itype = st.prev;
    st.prev = 0;
    int r = 0;
    switch (*gf->itype) {
    case GRIB_HDR_OLD_ZOR: r = GRIB_header_old_zor(grd_fd); break;
    case GRIB_HDR_ZOR: r = GRIB_header_zor(grd_fd); break;
    case GRIB_HDR_LDM: r = GRIB_header_ldm(grd_fd, old_pos); break;
    case GRIB_HDR_RAW: r = GRIB_header_raw(grd_fd, old_pos); break;
    default: break;
    }
    if (r == 0 && *gf->itype != GRIB_HDR_NONE) {
        // The product lacks the file's header: probe, and try the file's
        // kind again on the next call.
        if (*gf->itype != GRIB_HDR_RAW) {
            st.prev = *gf->itype;
            st.prev_file = gf->itype;
        }
        *gf->itype = GRIB_HDR_NONE;
    }
    if (*gf->itype != GRIB_HDR_NONE) return r;
    // The old own header comes before the raw scan, which would otherwise
    // take the "GRIB" of its "GRIB: " line for a magic.
    if ((r = GRIB_header_zor(grd_fd)) != 0) return r;
    if ((r = GRIB_header_ldm(grd_fd, old_pos)) != 0) return r;
    if ((r = GRIB_header_old_zor(grd_fd)) != 0) return r;
    return GRIB_header_raw(grd_fd, old_pos);
}

// ---- where the next product begins ----

int GRIB_next(int grd_fd, int where) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    FILE* f = gf->file;
    const long here = std::ftell(f);
    st.size_of = nullptr;
    const long size = grib_file_size();
    const unsigned char* m = st.data + kInd;
    const bool grib = magic_is(m, "GRIB");
    const bool by_length = (grib && (m[7] == 1 || m[7] == 2)) || magic_is(m, "BUFR");
    // Edition 0 and "GRID" products end where their sections end.
    const long sect_end = st.unframed || by_length ? -1 : sections_end(f, st.prod_start, m[7]);
    long next;
    if (st.unframed) {
        // The search for the next product resumes right after the magic of
        // a product that cannot be framed.
        next = st.prod_start + 4;
    } else if (by_length || (sect_end > 0 && *gf->itype == GRIB_HDR_OLD_ZOR)) {
        const long len = by_length ? st.prod_len : sect_end - st.prod_start;
        // The product must hold its indicator and end marker and lie within
        // the file; anything else would step backwards or past the data.
        if (len < 16 || st.prod_start < 0 || (size >= 0 && st.prod_start + len > size)) {
            MESS_print(M_WARN, "Invalid product size: %ld\n", len);
            return 0;
        }
        next = st.prod_start + len;
        // The header's trailer after the product, as far as it is there.
        int trailer = 0;
        if (*gf->itype == GRIB_HDR_ZOR) trailer = m[7] == 2 ? 4 : 1;
        if (*gf->itype == GRIB_HDR_LDM) trailer = 4;
        if (*gf->itype == GRIB_HDR_OLD_ZOR) {
            // The header's size holds when it ends at most a newline past
            // the product, with no magic in between.
            const long sized = st.grid_size + 1;
            trailer = 1;
            if (st.grid_size >= next && (size < 0 || sized <= size) && !magic_from(f, next, sized)) {
                next = sized;
                trailer = 0;
            }
        }
        next = past_trailer(f, next, trailer);
    } else if (*gf->itype == GRIB_HDR_OLD_ZOR) {
        // Without sections that end with a marker: the header's size.
        if (st.grid_size < here || (size >= 0 && st.grid_size > size)) {
            MESS_print(M_WARN, "Invalid product size: %ld\n", st.grid_size - here);
            return -1;
        }
        next = st.grid_size + 1;
    } else {
        // Any other kind than edition 0 and "GRID" products is scanned for
        // its end marker. Then the next header or magic is looked for.
        const long end = sect_end;
        GRIB_seek(f, end >= 0 ? end : here);
        int c = 0;
        if (end < 0) {
            int run = 0;
            while ((c = std::getc(f)) != EOF) {
                if (c == '7') {
                    run++;
                } else if (run >= 3) {
                    break;
                } else {
                    run = 0;
                }
            }
        } else {
            c = std::getc(f);
        }
        while (c != EOF && c != '*' && c != 0x03 && c != 'G' && c != 'B') c = std::getc(f);
        st.version = 0;
        if (c == EOF) {
            next = -1;
        } else {
            next = std::ftell(f);
            // An own header is read from its first '*'; an LDM trailer's ETX
            // is passed.
            if (c != 0x03) next--;
        }
        if (where == 0 || next < 0) GRIB_seek(f, here);
        else GRIB_seek(f, next);
        return static_cast<int>(next);
    }
    GRIB_seek(f, where != 0 ? next : here);
    return static_cast<int>(next);
}

int GRIB_get_version() { return st.version; }

long GRIB_get_stated_len() { return st.stated_len; }

bool GRIB_get_unframed() { return st.unframed; }

long GRIB_get_inner() { return st.inner; }

long GRIB_get_passed(long* from, long* to) {
    if (from != nullptr) *from = st.search_from;
    if (to != nullptr) *to = st.search_end;
    return st.passed_marker;
}

long GRIB_get_prod_len() { return st.prod_len; }

// ---- reference date, raw copies, header text ----

int GRIB_get_info(int grd_fd, GRD_info* info) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr || info == nullptr) return -1;
    unsigned char b[40];
    if (std::fread(b, 1, sizeof b, gf->file) < sizeof b) return -1;
    const int edition = st.data[kInd + 7];
    *gf->grid = edition;
    DATE_init(&info->date);
    Date& d = info->date;
    if (edition == 2) {
        d.year = b[12] * 256 + b[13];
        d.month = b[14];
        d.day = b[15];
        d.hour = b[16];
        d.min = b[17];
    } else {
        // Octet k of the product definition: edition 1 read it from octet
        // 1 on, edition 0 (whose first four octets follow the magic) from 5.
        const int first = edition == 1 ? 1 : 5;
        auto oct = [&](int k) { return static_cast<int>(b[k - first]); };
        if (edition != 1 && oct(5) == 98) *gf->grid = 10;
        int year = oct(13);
        if (year < 50) year += 2000;
        if (year < 200) year += 1900;
        d.year = year;
        d.month = oct(14) > 12 ? 1 : oct(14);
        d.day = oct(15);
        d.hour = oct(16);
        d.min = 0;
    }
    d.sec = 0;
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label(&d, label);
    zor_strlcpy(info->datim, label, sizeof info->datim);
    return 0;
}

int GRIB_get_raw(int grd_fd, char** data, int* size) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr || data == nullptr || size == nullptr) return -1;
    FILE* f = gf->file;
    st.cur_pos = gf->cur_pos;
    if (st.cur_pos < 0 || GRIB_seek(f, st.cur_pos) != 0) return -1;
    if (GRIB_header(grd_fd) < 0) return -1;
    st.new_pos = GRIB_next(grd_fd, 1);
    // Without a header the product begins at its magic: bytes before it
    // (padding after the previous product) are not part of it.
    long from = st.cur_pos;
    if (*gf->itype == GRIB_HDR_RAW && st.prod_start > from) from = st.prod_start;
    GRIB_seek(f, from);
    const long n = st.new_pos - from;
    const long left = grib_file_size() - from;
    if (st.new_pos <= 0 || n <= 0 || n > left || n > 0x7fffffffL) return -1;
    *size = static_cast<int>(n);
    if (*data == nullptr) {
        *data = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
        if (*data == nullptr) return -1;
    }
    const size_t got = std::fread(*data, 1, static_cast<size_t>(n), f);
    // The stream goes back to the product, where the grid file reader
    // expects it.
    GRIB_seek(f, st.cur_pos);
    return got > 0 ? static_cast<int>(got) : -1;
}

int GRIB_get_WMO_header(int, char* header) {
    if (header != nullptr) std::memcpy(header, st.wmo_header, GRIB_WMO_HEADER_LEN);
    return 0;
}

char GRIB_get_type(int) { return static_cast<char>(st.data[kInd + 3]); }

// ---- edition 2 sections ----

int GRIB_read_section(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return 0;
    FILE* f = gf->file;
    const long start = std::ftell(f);
    size_t n = std::fread(st.data, 1, 4, f);
    if (n == 0) return 0;
    if (n >= 2 && st.data[0] == '7' && st.data[1] == '7') {
        st.sect = -1;
        return 0;
    }
    // A cut-off header or a length that does not hold the header or runs
    // past the message ends the message with a section number that is no
    // section.
    if (n < 4 || std::fread(st.data + 4, 1, 1, f) != 1) {
        st.sect = 99;
        grib_refuse("GRIB_read_section", "section header is cut off");
        return 0;
    }
    st.slen = static_cast<int>(be(st.data, 4) > 0x7fffffffL ? 0x7fffffffL : be(st.data, 4));
    st.sect = st.data[4];
    MESS_print(M_DEBUG_D, "section: %d %d - %d\n", st.sect, st.slen, static_cast<int>(std::ftell(f)));
    const long end = grib_product_end();
    if (st.slen < 5 || (end >= 0 && start + st.slen > end)) {
        grib_refuse("GRIB_read_section", "section %d length %d %s", st.sect, st.slen,
                    st.slen < 5 ? "is below its header" : "runs past the end of the product");
        st.sect = 99;
        return 0;
    }
    return st.sect <= 8 ? 1 : 0;
}

int GRIB_get_sect() { return st.sect; }

int GRIB_get_slen() { return st.slen; }

int GRIB_skip_section(int grd_fd) {
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return 0;
    const long here = std::ftell(gf->file);
    if (st.slen > 5) {
        if (here >= 0)
            GRIB_seek(gf->file, here + st.slen - 5);
        else
            std::fseek(gf->file, st.slen - 5, SEEK_CUR);
    }
    MESS_print(M_DEBUG_D, "skip section: %d - %d\n", st.slen, static_cast<int>(std::ftell(gf->file)));
    return 1;
}
