// Line readers, byte swapping and number packing.
#ifndef ZOR_TOOLS_H
#define ZOR_TOOLS_H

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

// ---- text lines with any line end ----
// Text files come with LF, CR LF or CR-only line ends (files saved on other
// systems or from a feed). Where the line that starts at p (n bytes held)
// ends: true with *next, the bytes it takes with its line end, when the end
// lies among them. A line ends at a newline, with the carriage returns
// before it (CR LF, and the CR CR LF of the feeds), or at a carriage return
// that text follows (CR-only line ends; each further CR of a run ends a
// blank line). false when the held bytes end before the line does, or
// inside a run of carriage returns whose end is not yet known.
inline bool text_line_end(const char* p, size_t n, size_t* next) {
    // Lines are short: the end is looked for near the line's start first,
    // so that a file without newlines is not searched to its end for every
    // line.
    constexpr size_t kNear = 512;
    for (const size_t window : {n < kNear ? n : kNear, n}) {
        const void* nl = std::memchr(p, '\n', window);
        const size_t upto = nl != nullptr ? (size_t)((const char*)nl - p) : window;
        const void* cr = std::memchr(p, '\r', upto);
        if (cr != nullptr) {
            const size_t at = (size_t)((const char*)cr - p);
            size_t k = at;
            while (k < upto && p[k] == '\r') k++;
            if (k < upto) {
                *next = at + 1;
                return true;
            }
        }
        if (nl != nullptr) {
            *next = upto + 1;
            return true;
        }
        if (window == n) break;
    }
    return false;
}

// The lines of a stream by text_line_end, read as they arrive (a line is
// handed out as soon as its end, or the end of the stream, is read).
class TextLines {
   public:
    constexpr explicit TextLines(FILE* f = nullptr) : f_(f) {}
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;
    // Reads from f from here on; what was held of another stream is
    // dropped (also after a seek or rewind of the stream).
    void attach(FILE* f) {
        f_ = f;
        clear();
    }
    void clear() {
        rest_.clear();
        at_ = 0;
    }
    // The next line as the stream holds it, its line end included: *p and
    // *n, valid until the next call; *unended when it is the stream's last
    // line and has no line end. false at the end of the stream.
    bool raw(const char** p, size_t* n, bool* unended = nullptr);
    // The next line without its line end (and without carriage returns
    // before the end of the stream); false at the end of the stream.
    bool next(std::string& line);
    // Bytes read from the stream and not handed out yet.
    size_t held() const { return rest_.size() - at_; }

   private:
    FILE* f_;
    std::vector<char> rest_;  // what the last read took from the stream
    size_t at_ = 0;           // the first byte of rest_ not handed out
    char* buf_ = nullptr;     // getline's buffer
    size_t size_ = 0;
};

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
