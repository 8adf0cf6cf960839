// Line readers, byte swapping and number packing.
#ifndef ZOR_TOOLS_H
#define ZOR_TOOLS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Line readers.
int fgetline(FILE* ifile, char* string);
int fgetnline(FILE* ifile, char* string, int len);
int fgetstring(FILE* ifile, char* string, int len);
int fget_rawstring(FILE* ifile, char* string, int len);
int fskipline(FILE* ifile);

// The count of the first bytes of p[0, n) that are a or b, sixteen at a
// time (runs of line ends are looked through at the pace of a copy).
inline size_t run_of(const char* p, size_t n, char a, char b) {
    using V16 = char __attribute__((vector_size(16)));
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        V16 x;
        std::memcpy(&x, p + k, 16);
        const auto in = (x == a) | (x == b);
        unsigned long long w[2];
        std::memcpy(w, &in, 16);
        if ((w[0] & w[1]) != ~0ULL) break;
    }
    while (k < n && (p[k] == a || p[k] == b)) k++;
    return k;
}

// ---- text lines with any line end ----
// Text files come with LF, CR LF or CR-only line ends (files saved on other
// systems or from a feed). A line ends at a newline, with the carriage
// returns before it (CR LF, and the CR CR LF of the feeds), or at a carriage
// return that text follows (CR-only line ends; each further CR of a run
// ends a blank line). A run of carriage returns at the end of the file ends
// the last line.
//
// TextLineEnds finds where the lines of held bytes end, one line after the
// other. What it learns of a run of carriage returns is kept: the run is
// looked through once, and its further carriage returns are then handed
// out as blank lines without looking again, so that a file of a million
// carriage returns is read in linear time. The bytes given to find() must
// therefore begin where the line last found ended; forget() after going
// elsewhere (a seek, another stream).
class TextLineEnds {
   public:
    // Where the line that starts at p (n bytes held) ends: true with *next,
    // the bytes it takes with its line end, when the end lies among them.
    // false when the held bytes end before the line does, or inside a run
    // of carriage returns whose end is not yet known.
    bool find(const char* p, size_t n, size_t* next) {
        if (blank_crs_ > 0) {
            if (n > 0 && p[0] == '\r') {
                blank_crs_--;
                *next = 1;
                return true;
            }
            blank_crs_ = 0;
        }
        // The first CR or LF, looked for in windows that double, so that a
        // long line is looked through about twice, and a short one is not
        // searched to the end of what is held.
        size_t from = 0, window = n < kNear ? n : kNear;
        const char* cr = nullptr;
        const char* nl = nullptr;
        for (;;) {
            nl = static_cast<const char*>(std::memchr(p + from, '\n', window - from));
            const size_t upto = nl != nullptr ? (size_t)(nl - p) : window;
            cr = static_cast<const char*>(std::memchr(p + from, '\r', upto - from));
            if (cr != nullptr || nl != nullptr || window == n) break;
            from = window;
            window = n - window < window ? n : 2 * window;
        }
        if (cr == nullptr) {
            if (nl == nullptr) return false;
            *next = (size_t)(nl - p) + 1;
            return true;
        }
        const size_t at = (size_t)(cr - p);
        const size_t k = at + 1 + run_of(p + at + 1, n - at - 1, '\r', '\r');
        if (k == n) return false;
        if (p[k] == '\n') {
            *next = k + 1;
            return true;
        }
        // Text follows the run: each of its carriage returns ends a line.
        blank_crs_ = k - at - 1;
        *next = at + 1;
        return true;
    }
    void forget() { blank_crs_ = 0; }
    // Whether the byte next, where a line begins, is a carriage return of
    // a run looked through already that ends a blank line: then taken, as
    // find() would take it.
    bool take_blank_cr(char b) {
        if (blank_crs_ == 0 || b != '\r') return false;
        blank_crs_--;
        return true;
    }

   private:
    static constexpr size_t kNear = 256;
    size_t blank_crs_ = 0;  // carriage returns next, each ending a blank line
};

// The lines of a stream by TextLineEnds, read as they arrive (a line is
// handed out as soon as its end, or the end of the stream, is read). A
// stream that is no regular file (a device such as /dev/zero, a FIFO, a
// pipe) may never end: it is read up to kStreamMax bytes, and there, told
// once with its name, taken as ended.
class TextLines {
   public:
    constexpr TextLines() = default;
    constexpr explicit TextLines(FILE* f) : f_(f) {}
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;
    TextLines(TextLines&& o) noexcept { swap(o); }
    TextLines& operator=(TextLines&& o) noexcept {
        swap(o);
        return *this;
    }
    // Reads from f from here on; what was held of another stream is
    // dropped (also after a seek or rewind of the stream).
    void attach(FILE* f) {
        f_ = f;
        kind_ = Kind::unknown;
        taken_ = 0;
        clear();
    }
    void clear() {
        len_ = at_ = 0;
        ends_.forget();
    }
    // The next line as the stream holds it, its line end included: *p and
    // *n, valid until the next call; *unended when it is the stream's last
    // line and has no line end. false at the end of the stream. Blank
    // lines of a run of carriage returns, and empty lines taken from the
    // stream's buffer (a line feed alone), are handed out here, at the
    // cost of a look at a byte or two; the rest by read_raw().
    bool raw(const char** p, size_t* n, bool* unended = nullptr) {
        int c = kNothingTaken;
        if (at_ < len_) {
            if (ends_.take_blank_cr(buf_[at_])) {
                *p = buf_ + at_++;
                *n = 1;
                if (unended != nullptr) *unended = false;
                return true;
            }
        } else if (f_ != nullptr) {
            c = getc_unlocked(f_);
            if (c == '\n') {
                len_ = at_ = 0;
                *p = "\n";
                *n = 1;
                if (unended != nullptr) *unended = false;
                return true;
            }
        }
        return read_raw(p, n, unended, c);
    }
    // The next line without its line end (and without carriage returns
    // before the end of the stream); false at the end of the stream.
    bool next(std::string& line) {
        // The blank lines raw() hands out at once, made empty here at once.
        int c = kNothingTaken;
        if (at_ < len_) {
            if (ends_.take_blank_cr(buf_[at_])) {
                at_++;
                line.clear();
                return true;
            }
        } else if (f_ != nullptr) {
            c = getc_unlocked(f_);
            if (c == '\r') {
                // CR LF, or the carriage return goes in front of the bytes
                // read up to the next newline.
                const int c2 = getc_unlocked(f_);
                if (c2 != '\n') return read_next(line, c, c2);
                c = '\n';
            }
            if (c == '\n') {
                len_ = at_ = 0;
                line.clear();
                return true;
            }
        }
        return read_next(line, c);
    }
    // Bytes read from the stream and not handed out yet.
    size_t held() const { return len_ - at_; }
    // Where the next line begins in the stream: the stream's position less
    // the bytes held; -1 when the stream cannot tell (a pipe).
    long tell() const;
    // Reads from offset `at` of the stream on; false when the stream
    // cannot be positioned there.
    bool seek(long at);
    // Up to n bytes as the stream holds them from the next line on, the
    // held ones first (values stored in binary after text lines): the
    // count taken. Lines are then read from the byte after them.
    size_t bytes(void* dst, size_t n);
    // The most read from a stream that is no regular file.
    static constexpr size_t kStreamMax = size_t{256} << 20;

   private:
    static constexpr int kNothingTaken = -2;
    // raw() for every other line; `taken`: the byte raw() took from the
    // stream when nothing was held (EOF at its end), else kNothingTaken.
    // `after`: the byte taken after a carriage return taken, when raw() or
    // next() took it.
    bool read_raw(const char** p, size_t* n, bool* unended, int taken, int after = kNothingTaken);
    // next() for every other line, as read_raw() takes it.
    bool read_next(std::string& line, int taken, int after = kNothingTaken);
    // One read up to a newline into buf_, as getline reads; from a stream
    // that is no regular file no further than kStreamMax bytes in all.
    ssize_t read_line();
    void swap(TextLines& o) noexcept;

    // Whether the stream is a regular file, looked at on the first read.
    enum class Kind { unknown, file, stream };

    FILE* f_ = nullptr;
    char* buf_ = nullptr;  // getline's buffer: what the last read took from the stream
    size_t size_ = 0;
    size_t len_ = 0;       // the bytes it holds
    size_t at_ = 0;        // the first byte not handed out
    TextLineEnds ends_;
    Kind kind_ = Kind::unknown;
    size_t taken_ = 0;     // bytes read from a stream that is no regular file
};

// A text held in memory with every line end (LF, CR LF, CR-only, the CR CR
// LF of the feeds) made one LF, for readers that look for line ends
// themselves; the last line keeps having none when it had none.
std::string text_with_lf_ends(const char* p, size_t n);

// Byte order: 0 when swapped, -1 when swapping is off.
int swap_setup(int flag);
int swap_long(unsigned char* ptr);
int swap_longs(unsigned char* ptr, int num);
int swap_double(unsigned char* ptr);
int swap_short(unsigned char* ptr);
int swap_shorts(unsigned char* ptr, int num);
int fread_long_swap(unsigned char* data, FILE* ifile);
int fread_short_swap(unsigned char* data, FILE* ifile);
int fread_double_swap(unsigned char* data, FILE* ifile);
int fwrite_long_swap(const unsigned char* data, FILE* ofile);
int fwrite_short_swap(const unsigned char* data, FILE* ofile);

// Numbers.
float linear_interp(float x, float x1, float x2, float y1, float y2);
int fswap(float* x, float* y);
int float2int(float x);

// ---- WMO station numbers ----
// Station id of a WMO number into `id` (at least 7 bytes); numbers outside
// 0 to 99999 are written as the missing number. Returns 0.
int wmo_to_id(char* id, int wmo);
// WMO number of a prefixed station id: 0 when found; -1 with 99999 when no
// number maps to the id, or -1 with the number itself for five digits.
int id_to_wmo(const char* id, int* wmo);
// ---- end WMO station numbers ----

#endif
